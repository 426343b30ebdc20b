// How a dialog answers the events of its page: mouse hooks and hover tooltips, Enter and Esc,
// buttons named after dialog results, menu items, links, tooltip requests, the page's call for a
// context menu and the commands of that menu.
#include <QString>
#include <array>
#include <charconv>

#include "htmlui/htm_dialog.h"
#include "htmlui/html_text.h"
#include "platform/shell/shell_open.h"

namespace {

using htmlengine::Event;
using htmlengine::kSinking;

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr const char* kContextMenuMark = "CONTEXT_MENU_ELEM";
constexpr const char* kMainClickName = "MAINCLICKELEMENT";

struct NamedResult {
    const char* name;
    int result;
};
constexpr std::array<NamedResult, 9> kNamedResults{{{"OK", 1},
                                                    {"CANCEL", 2},
                                                    {"ABORT", 3},
                                                    {"RETRY", 4},
                                                    {"IGNORE", 5},
                                                    {"YES", 6},
                                                    {"NO", 7},
                                                    {"CLOSE", 8},
                                                    {"HELP", 9}}};

bool SameNoCase(const std::string& a, const char* b) {
    return QString::fromStdString(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

void ReplaceEvery(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Posts a button click to the first element matching the selector under the body.
void ClickButton(const CHTMElement& body, const char* selector) {
    CHTMElement button = body.FindFirst(selector);
    if (button.IsEmpty()) {
        return;
    }
    Event click;
    click.group = htmlengine::kGroupBehavior;
    click.code = htmlengine::kButtonClick;
    click.target = button.Element();
    click.source = button.Element();
    button.PostEvent(std::move(click));
}

// The "QMID" of an element read as an unsigned 64-bit decimal and printed again.
std::string QmidText(const CHTMElement& element) {
    const std::string text = element.GetAttribute("QMID");
    uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return std::to_string(value);
}

}  // namespace

bool CHTMDialog::OnMouse(const htmlengine::NodePtr& /*element*/, Event& event) {
    const QPoint point(event.x, event.y);
    switch (event.code) {
        case kSinking | htmlengine::kMouseClick:
            OnMainClick();
            return false;
        case kSinking | htmlengine::kMouseDown:
            OnMouseDown(point);
            return false;
        case kSinking | htmlengine::kMouseUp:
            OnMouseUp(point);
            return false;
        case kSinking | htmlengine::kMouseIdle:
            return m_showTooltips && ShowHoverTooltip(event);
        default:
            return false;
    }
}

bool CHTMDialog::OnKey(const htmlengine::NodePtr& /*element*/, Event& event) {
    if (event.code != htmlengine::kKeyDown) {
        return false;
    }
    // Enter on a link follows the link (the page does that); the default button is not pressed too.
    const bool onLink = event.target && event.target->Tag() == "a" && event.target->HasAttribute("href");
    if (event.keyCode == kKeyEnter && !onLink) {
        ClickButton(m_body, "[role='default-button']");
    } else if (event.keyCode == kKeyEscape) {
        ClickButton(m_body, "[role='cancel-button']");
    }
    return false;  // the key still reaches the page
}

bool CHTMDialog::OnButtonPress(Event& event) {
    CHTMElement target(event.target);
    const std::string name = target.GetAttribute("name");
    if (!m_dontMonitor) {
        SHTMClickInfo info{target, 0, {}};
        if (!OnElementClick(info)) {
            return true;
        }
    }
    bool listed = false;
    if (SameNoCase(name, kMainClickName)) {
        OnMainClick();
        listed = true;
    }
    for (const NamedResult& entry : kNamedResults) {
        if (SameNoCase(name, entry.name)) {
            m_result = entry.result;
            listed = true;
        }
    }
    if (listed && m_hwnd) {
        m_hwnd->PostCloseRequest(0);  // the close asks OnElementClick once more (code 8)
    }
    return false;
}

bool CHTMDialog::OnBehavior(const htmlengine::NodePtr& /*element*/, Event& event) {
    switch (event.code) {
        case kSinking | htmlengine::kButtonPress:
            return OnButtonPress(event);
        case htmlengine::kTooltipRequest: {
            if (event.popup) {
                return false;
            }
            if (QString::fromStdString(m_tooltip.Title()).trimmed().isEmpty() || !m_tooltip.IsAttached()) {
                return false;
            }
            event.popup = m_tooltip.Element().Element();
            return true;
        }
        case kSinking | htmlengine::kContextMenuRequest:
            m_contextMenuPoint = QPoint(event.x, event.y);
            return false;
        case kSinking | htmlengine::kMenuItemClick:
            if (!m_dontMonitor) {
                SHTMClickInfo info{CHTMElement(event.target), 0, {}};
                if (!OnElementClick(info)) {
                    return true;
                }
            }
            return false;
        case kSinking | htmlengine::kHyperlinkClick: {
            const std::string href = CHTMElement(event.target).GetAttribute("href");
            if (href.empty()) {
                return false;
            }
            // Only web addresses and the program's own files are opened; everything else is
            // refused by the opener, and the user is told. Handled either way, so the page never
            // navigates.
            shell::GetShellOpener().OpenOrTell(href, "Can not open the link:");
            return true;
        }
        default:
            return false;
    }
}

bool CHTMDialog::OnScriptingCall(const htmlengine::NodePtr& /*element*/, Event& event) {
    if (!SameNoCase(event.name, "SetupContextMenu")) {
        return false;
    }
    CHTMElement marked = m_body.FindFirst(std::string("[") + kContextMenuMark + "='1']");
    if (marked.IsEmpty()) {
        return false;
    }
    marked.RemoveAttribute(kContextMenuMark);
    event.result = htmlengine::Value::Bool(SetupContextMenu(marked));
    return true;
}

bool CHTMDialog::SetupContextMenu(const CHTMElement& element) {
    CHTMCtrl* control = ControlForElement(element);
    for (CHTMElement at = element; !control;) {
        at = at.GetParent();
        at = at.IsEmpty() ? at : at.GetParent("[id]");
        if (at.IsEmpty()) {
            return false;
        }
        control = ControlForElement(at);
    }
    if (!control->AllowContextMenu(m_contextMenuPoint)) {
        return false;
    }
    m_menu.m_menuText = control->ElementId();
    SHTMContextMenuState state;
    control->GetContextMenuState(state);
    std::vector<SHTMContextMenuEntry> items;
    if (!OnFillContextMenu(control->ElementId(), state, items)) {
        return false;
    }
    if (items.empty()) {
        return true;
    }
    m_menu.RemoveAll();
    for (const SHTMContextMenuEntry& entry : items) {
        if (entry.text == "-") {
            m_menu.AppendSeparator();
            continue;
        }
        SHTMMenuItem* item = m_menu.AppendItem();
        m_menu.SetItemText(item, entry.text);
        item->commandId = entry.commandId;
        if (entry.checked) {
            m_menu.CheckItem(item);
        }
        if (entry.disabled) {
            m_menu.DisableItem(item);
        }
    }
    m_menu.RefreshText();
    return true;
}

void CHTMDialog::OnMenuItemCommand(CHTMCtrl& /*sender*/, SHTMCtrlEventArgs& args) {
    auto* menuArgs = dynamic_cast<SHTMMenuCtrlEventArgs*>(&args);
    if (!menuArgs || !menuArgs->item) {
        return;
    }
    CHTMCtrl* control = nullptr;
    for (const SHTMCtrlEntry& entry : m_controls) {
        if (entry.control && entry.elementId == m_menu.m_menuText) {
            control = entry.control;
            break;
        }
    }
    if (!control) {
        return;
    }
    SHTMContextMenuCommand command{menuArgs->item->commandId, {}};
    if (control->GetContextMenuState(command.state)) {
        OnMenuCommand(control->ElementId(), command);
    }
}

bool CHTMDialog::ShowHoverTooltip(const Event& event) {
    m_tooltip.SetTitle("");
    CHTMElement element = CHTMElement::ElementAtPoint(Page(), QPoint(event.x, event.y));
    if (element.IsEmpty()) {
        element = CHTMElement(event.target);
    }
    if (element.IsEmpty()) {
        return false;
    }
    if (CHTMElement self = element.GetParent("[SELFTOOLTIP]"); !self.IsEmpty()) {
        std::string title = self.GetAttribute("alt");
        if (title.empty()) {
            title = self.GetAttribute("tooltip");
        }
        if (!title.empty()) {
            m_tooltip.SetTexts(title, "");
        }
        return false;
    }
    if (!element.GetParent("[SELFIMAGETOOLTIP]").IsEmpty()) {
        return false;
    }
    CHTMElement withId = element.GetParent("[id]");
    std::string key = withId.IsEmpty() ? std::string() : withId.GetAttribute("id");
    if (CHTMElement property = element.GetParent(".PropertyCtrl"); !property.IsEmpty()) {
        if (property == withId) {
            CHTMElement row = element.GetParent("tr");
            key = row.IsEmpty() ? std::string("0") : QmidText(row);
        }
        element = property;
    } else if (CHTMElement select = element.GetParent("select"); !select.IsEmpty()) {
        if (CHTMElement qmid = element.GetParent("[QMID]"); !qmid.IsEmpty()) {
            element = qmid;
        }
        if (element.HasAttribute("QMID")) {
            key = element.GetAttribute("QMID");
        }
        element = select;
    } else if (CHTMElement menuButton = element.GetParent("div.PushButtonMenuCtrl"); !menuButton.IsEmpty()) {
        element = menuButton;
    } else if (CHTMElement toolbar = element.GetParent("div[toolbar]"); !toolbar.IsEmpty()) {
        element = toolbar;
    } else if (CHTMElement grid = element.GetParent("div.DataGridView"); !grid.IsEmpty()) {
        if (CHTMElement row = element.GetParent("div[QMID]"); !row.IsEmpty()) {
            element = row;
        }
        if (element.HasAttribute("QMID")) {
            key = element.GetAttribute("QMID");
        }
    } else if (CHTMElement tree = element.GetParent(".Tree"); !tree.IsEmpty()) {
        if (CHTMElement item = element.GetParent("[QMID]"); !item.IsEmpty()) {
            key = item.GetAttribute("QMID");
        }
        element = tree;
    }
    CHTMCtrl* control = ControlForElement(element);
    while (!control) {
        element = element.GetParent();
        element = element.IsEmpty() ? element : element.GetParent("[id]");
        if (element.IsEmpty()) {
            return true;
        }
        control = ControlForElement(element);
    }
    std::string text = HtmlEscape(control->GetTooltipText(key));
    ReplaceEvery(text, "&gt;", ">");
    ReplaceEvery(text, "&lt;", "<");
    ReplaceEvery(text, "<-", "&lt;-");
    ReplaceEvery(text, "->", "-&gt;");
    if (text.empty()) {
        return true;
    }
    if (text == "DontHandleTooltip") {
        return false;
    }
    m_tooltip.SetTexts(text, "");
    return false;
}
