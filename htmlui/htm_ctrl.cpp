#include "htmlui/htm_ctrl.h"

#include <algorithm>
#include <climits>

#include "htmlui/htm_dialog_window.h"
#include "htmlui/html_text.h"

namespace {

constexpr int kDeferredFocusTimer = -1;
constexpr int kDeferredFocusDelayMs = 100;

}  // namespace

std::string ColorText(HtmColor color) {
    if (color == kNoColor) {
        return "transparent";
    }
    return "rgb(" + std::to_string(color & 0xFF) + "," + std::to_string((color >> 8) & 0xFF) + "," +
           std::to_string((color >> 16) & 0xFF) + ")";
}

CHTMCtrl::CHTMCtrl(std::string elementId, const QPointer<HtmlDialogWindow>* owner)
    : m_elementId(std::move(elementId)), m_owner(owner) {}

CHTMCtrl::~CHTMCtrl() {
    m_handlers.clear();
    m_element.AttachHandler(nullptr);
}

htmlengine::HtmlPage* CHTMCtrl::OwnerPage() const {
    if (!m_owner || !*m_owner) {
        return nullptr;
    }
    return &(*m_owner)->Page();
}

bool CHTMCtrl::IsAttached() {
    if (!m_element.IsEmpty()) {
        return true;
    }
    CHTMElement found;
    if (!found.FindById(m_elementId, OwnerPage())) {
        return false;
    }
    m_element = found;
    m_element.AttachHandler(this);
    return true;
}

bool CHTMCtrl::OnTimer(const htmlengine::NodePtr& /*element*/, htmlengine::Event& event) {
    if (event.timerId == kDeferredFocusTimer) {
        m_element.SetState(htmlengine::kStateFocus, 0);
        StopTimer(kDeferredFocusTimer);
        return false;
    }
    return OnTimer(event.timerId);
}

// --- state and style setters

bool CHTMCtrl::Enable(bool enable) {
    if (!IsAttached()) {
        return false;
    }
    const uint32_t disabled = htmlengine::kStateDisabled;
    m_element.SetState(enable ? 0 : disabled, enable ? disabled : 0);
    return true;
}

bool CHTMCtrl::Show(bool show) {
    if (!IsAttached()) {
        return false;
    }
    if (show) {
        m_element.SetStyle("visibility", "");  // the page's own styles apply again
    } else {
        m_element.SetStyle("visibility", "hidden");
        m_element.Update();
    }
    return true;
}

bool CHTMCtrl::SetReadOnly(bool readOnly) {
    if (!IsAttached()) {
        return false;
    }
    const uint32_t readOnlyBit = htmlengine::kStateReadOnly;
    m_element.SetState(readOnly ? readOnlyBit : 0, readOnly ? 0 : readOnlyBit);
    return true;
}

bool CHTMCtrl::SetDisplay(bool display) {
    if (!IsAttached()) {
        return false;
    }
    m_element.SetDisplayed(display);
    return true;
}

bool CHTMCtrl::SetFocus(bool deferred) {
    if (!IsAttached()) {
        return false;
    }
    if (deferred) {
        StartTimer(kDeferredFocusDelayMs, kDeferredFocusTimer);
    } else {
        m_element.SetState(htmlengine::kStateFocus, 0);
    }
    return true;
}

bool CHTMCtrl::SetWidth(int dip) {
    return SetStyle("width", IntToText(dip) + "dip");
}

bool CHTMCtrl::SetHeight(int dip) {
    return SetStyle("height", IntToText(dip) + "dip");
}

bool CHTMCtrl::SetClass(const std::string& text) {
    return SetAttribute("class", text);
}

bool CHTMCtrl::SetBackgroundColor(HtmColor color) {
    if (!IsAttached()) {
        return false;
    }
    m_element.SetStyle("background-color", ColorText(color));
    return true;
}

bool CHTMCtrl::ModifyClass(const std::string& name) {
    if (!IsAttached()) {
        return false;
    }
    std::string classes = m_element.GetAttribute("class");
    if (classes.find(name) == std::string::npos) {
        classes += " " + name;
    }
    return SetClass(classes);
}

bool CHTMCtrl::SetTextColorText(const std::string& text) {
    return SetStyle("color", text);
}

bool CHTMCtrl::SetTextColor(HtmColor color) {
    return SetTextColorText(ColorText(color));
}

bool CHTMCtrl::SetFontFamily(const std::string& text) {
    return SetStyle("font-family", text);
}

bool CHTMCtrl::SetFontSize(const std::string& text) {
    return SetStyle("font-size", text);
}

bool CHTMCtrl::SetBold(bool bold, const std::string& weight) {
    return SetStyle("font-weight", bold ? weight : "inherit");
}

bool CHTMCtrl::SetItalic(bool italic) {
    return SetStyle("font-style", italic ? "italic" : "inherit");
}

bool CHTMCtrl::SetStyle(const std::string& name, const std::string& value) {
    if (!IsAttached()) {
        return false;
    }
    m_element.SetStyle(name, value);
    m_element.Update();
    return true;
}

bool CHTMCtrl::SetAttribute(const std::string& name, const std::string& value) {
    if (!IsAttached()) {
        return false;
    }
    m_element.SetAttribute(name, value);
    m_element.Update();
    return true;
}

// --- timers and text

void CHTMCtrl::StartTimer(int milliseconds, int id) {
    if (IsAttached()) {
        m_element.StartTimer(id, milliseconds);
    }
}

void CHTMCtrl::StopTimer(int id) {
    StartTimer(0, id);
}

bool CHTMCtrl::SetText(const std::string& html) {
    if (!IsAttached()) {
        return false;
    }
    m_element.SetHtml(html);
    m_element.Update();
    return true;
}

bool CHTMCtrl::RefreshText() {
    return SetText(GetText());
}

std::string CHTMCtrl::GetText() {
    return IsAttached() ? m_element.GetHtml() : std::string();
}

int CHTMCtrl::LoadData(const std::string& /*url*/, std::optional<std::string>& /*data*/) {
    return 0;
}

bool CHTMCtrl::SetTooltip(CHTMCtrl& tooltip) {
    if (!tooltip.IsTooltipControl()) {
        return false;
    }
    return SetAttribute("titleid", tooltip.ElementId());
}

// --- handlers

void CHTMCtrl::AddHandlerEntry(const SHTMCtrlHandler& handler) {
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end()) {
        m_handlers.push_back(handler);
    }
}

void CHTMCtrl::RemoveHandlerEntry(const SHTMCtrlHandler& handler) {
    auto it = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (it != m_handlers.end()) {
        m_handlers.erase(it);
    }
}

bool CHTMCtrl::FireEvent(int32_t key, CHTMCtrl& sender, SHTMCtrlEventArgs& args) {
    bool called = false;
    // A handler may add or remove handlers: walk a copy.
    const std::vector<SHTMCtrlHandler> handlers = m_handlers;
    for (const SHTMCtrlHandler& handler : handlers) {
        if (args.handled) {
            break;
        }
        if (handler.key == key && handler.owner && handler.function) {
            (handler.owner->*handler.function)(sender, args);
            called = true;
        }
    }
    return called;
}

bool CHTMCtrl::HasHandlerForKey(int32_t key) const {
    return std::any_of(m_handlers.begin(), m_handlers.end(),
                       [key](const SHTMCtrlHandler& h) { return h.key == key; });
}

// --- tooltip, escaping, numbers

bool CHTMCtrl::IsActive() {
    if (!IsAttached()) {
        return false;
    }
    return !(m_element.GetState() & htmlengine::kStateDisabled) && m_element.IsShown();
}

std::string CHTMCtrl::GetTooltipText(const std::string& /*key*/) {
    if (IsActive() || m_inactiveTooltipText.empty()) {
        return m_tooltipText;
    }
    return m_inactiveTooltipText;
}

std::string CHTMCtrl::EscapeText(const std::string& text, bool toHtml) {
    return toHtml ? HtmlEscape(text) : HtmlUnescape(text);
}

std::string CHTMCtrl::IntToText(int value) {
    return std::to_string(value);
}

int CHTMCtrl::TextToInt(const std::string& text) {
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) {
        return 0;
    }
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// --- creating the element

bool CHTMCtrl::InsertIntoBody(const std::string& markup) {
    if (!m_element.IsEmpty()) {
        return false;
    }
    CHTMElement body = CHTMElement::GetRootElement(OwnerPage()).FindFirst("body");
    if (body.IsEmpty()) {
        return false;
    }
    body.SetHtml(markup, 2);
    return IsAttached();
}

bool CHTMCtrl::CreateFromMarkup(const std::string& markup, int x, int y, int width, int height) {
    if (!InsertIntoBody(markup)) {
        return false;
    }
    m_element.SetStyle("position", "absolute");
    m_element.SetStyle("left", IntToText(x) + "dip");
    m_element.SetStyle("top", IntToText(y) + "dip");
    m_element.Update();
    SetWidth(width);
    SetHeight(height);
    return true;
}
