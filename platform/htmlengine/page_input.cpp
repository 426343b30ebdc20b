// User input of a page: pointer, wheel, keys and typed characters, turned into the page's events
// and their default actions (focus, button press and click, check boxes and radio buttons, links,
// menu items, text editing, Tab order). Keys act on the focused element: Enter clicks a button or
// follows a link, Space clicks a button, ticks a check box or selects a radio button.
//
// One user action reaches a button once: a pointer click gives mouse down, button press, mouse
// up and mouse click, never a button click; a button click comes only from a key or a posted
// event.
#include <algorithm>
#include <charconv>
#include <climits>

#include "platform/htmlengine/html_page.h"
#include "platform/htmlengine/html_selector.h"
#include "platform/paths/ascii_text.h"

namespace htmlengine {
namespace {

constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;

bool IsCheckable(const Node& e) {
    if (e.Tag() != "input" && e.Tag() != "widget") {
        return false;
    }
    std::string type = paths::AsciiLowered(e.GetAttribute("type"));
    return type == "checkbox" || type == "radio";
}

// An element Enter and Space press: a button, or an element the page made focusable for a
// command (a "tabindex" on a link or a block), never an input the user types or picks into.
bool IsPressable(const Node& e) {
    if (IsCheckable(e) || IsTextInput(e) || e.Tag() == "select") {
        return false;
    }
    return IsButtonLike(e) || e.HasAttribute("tabindex");
}

NodePtr ClosestIf(const NodePtr& from, bool (*pred)(const Node&)) {
    for (Node* n = from.get(); n; n = n->Parent()) {
        if (n->IsElement() && pred(*n)) {
            return n->shared_from_this();
        }
    }
    return nullptr;
}

// The check box or radio button a click on this element changes: the element itself, or for a
// label the input it names by "for", else the first such input beside it.
NodePtr CheckableFor(const NodePtr& target) {
    if (NodePtr direct = ClosestIf(target, IsCheckable)) {
        return direct;
    }
    NodePtr label = Closest(*target, "label");
    if (!label) {
        return nullptr;
    }
    std::string forId = label->GetAttribute("for");
    if (!forId.empty()) {
        NodePtr named = FindByAttribute(*label->Root(), "id", forId);
        return named && IsCheckable(*named) ? named : nullptr;
    }
    if (Node* parent = label->Parent()) {
        for (const auto& sibling : parent->Children()) {
            if (sibling->IsElement() && IsCheckable(*sibling)) {
                return sibling;
            }
        }
    }
    return nullptr;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void RemoveLastUtf8(std::string& text) {
    while (!text.empty()) {
        unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) {
            break;
        }
    }
}

Event MakeEvent(uint32_t group, uint32_t code, const NodePtr& target) {
    Event e;
    e.group = group;
    e.code = code;
    e.target = target;
    e.source = target;
    return e;
}

}  // namespace

NodePtr HtmlPage::PointTarget(int x, int y) {
    NodePtr target = ElementAt(x, y);
    if (!target) {
        target = Body() ? Body() : root_;
    }
    return target;
}

NodePtr HtmlPage::KeyTarget() const {
    NodePtr focus = focus_.lock();
    if (focus && root_ && focus->IsInside(root_.get())) {
        return focus;
    }
    NodePtr body = Body();
    return body ? body : root_;
}

void HtmlPage::SetHover(const NodePtr& element) {
    NodePtr old = hover_.lock();
    if (old == element) {
        return;
    }
    // :hover holds for the element and its ancestors.
    for (Node* n = old.get(); n; n = n->Parent()) {
        if (!element || !element->IsInside(n)) {
            n->ChangeState(0, kStateHover);
        }
    }
    for (Node* n = element.get(); n; n = n->Parent()) {
        n->ChangeState(kStateHover, 0);
    }
    hover_ = element;
}

void HtmlPage::DismissPopupsOutside(const Node* target) {
    for (auto& weak : popups_) {
        NodePtr popup = weak.lock();
        if (popup && popup->Popup() && !(target && target->IsInside(popup.get()))) {
            HidePopup(popup);
        }
    }
    std::erase_if(popups_, [](const std::weak_ptr<Node>& p) {
        NodePtr n = p.lock();
        return !n || !n->Popup();
    });
}

void HtmlPage::MouseMove(int x, int y, uint32_t modifiers) {
    if (!root_) {
        return;
    }
    NodePtr target = PointTarget(x, y);
    NodePtr oldItem = hover_.lock() ? Closest(*hover_.lock(), "menu li") : nullptr;
    SetHover(target);
    // The tooltip of a rest stays while the pointer stays on the element it rested on.
    if (NodePtr rested = restTarget_.lock(); !rested || !target->IsInside(rested.get())) {
        HideRestTooltip();
    }
    Event e = MakeEvent(kGroupMouse, kMouseMove, target);
    e.x = x;
    e.y = y;
    e.modifiers = modifiers;
    SendEvent(e);
    // Entering a menu item makes it the active one.
    NodePtr item = Closest(*target, "menu li");
    if (item && item != oldItem && !(item->State() & kStateDisabled)) {
        Event active = MakeEvent(kGroupBehavior, kMenuItemActive, item);
        SendEvent(active);
    }
    DispatchPostedEvents();
}

void HtmlPage::MouseDown(int x, int y, uint32_t modifiers) {
    if (!root_) {
        return;
    }
    NodePtr target = PointTarget(x, y);
    DismissPopupsOutside(target.get());
    pressed_ = target;
    Event down = MakeEvent(kGroupMouse, kMouseDown, target);
    down.x = x;
    down.y = y;
    down.modifiers = modifiers;
    SendEvent(down);
    if (NodePtr focusable = ClosestIf(target, IsFocusable)) {
        SetState(focusable, kStateFocus, 0);
    }
    NodePtr button = ClosestIf(target, IsButtonLike);
    if (button && !(button->State() & kStateDisabled)) {
        Event press = MakeEvent(kGroupBehavior, kButtonPress, button);
        press.x = x;
        press.y = y;
        SendEvent(press);
    }
    DispatchPostedEvents();
}

void HtmlPage::MouseUp(int x, int y, uint32_t modifiers) {
    if (!root_) {
        return;
    }
    NodePtr target = PointTarget(x, y);
    Event up = MakeEvent(kGroupMouse, kMouseUp, target);
    up.x = x;
    up.y = y;
    up.modifiers = modifiers;
    SendEvent(up);
    NodePtr pressed = pressed_.lock();
    pressed_.reset();
    // A click needs press and release on one element (or one inside the other).
    if (pressed && (target->IsInside(pressed.get()) || pressed->IsInside(target.get()))) {
        Event click = MakeEvent(kGroupMouse, kMouseClick, target);
        click.x = x;
        click.y = y;
        click.modifiers = modifiers;
        if (!SendEvent(click)) {
            ClickDefaults(target);
        }
    }
    DispatchPostedEvents();
}

void HtmlPage::Click(int x, int y, uint32_t modifiers) {
    MouseDown(x, y, modifiers);
    MouseUp(x, y, modifiers);
}

void HtmlPage::ClickDefaults(const NodePtr& target) {
    if (NodePtr box = CheckableFor(target); box && !(box->State() & kStateDisabled)) {
        bool radio = paths::EqualsIgnoringAsciiCase(box->GetAttribute("type"), "radio");
        if (radio) {
            // One radio button of a name is checked.
            std::string name = box->GetAttribute("name");
            if (!name.empty()) {
                for (const auto& other : SelectAll(*box->Root(), "[type]")) {
                    if (other != box && IsCheckable(*other) &&
                        paths::EqualsIgnoringAsciiCase(other->GetAttribute("type"), "radio") &&
                        other->GetAttribute("name") == name) {
                        other->ChangeState(0, kStateChecked);
                    }
                }
            }
            box->ChangeState(kStateChecked, 0);
        } else if (box->State() & kStateChecked) {
            box->ChangeState(0, kStateChecked);
        } else {
            box->ChangeState(kStateChecked, 0);
        }
        Event changed = MakeEvent(kGroupBehavior, kButtonStateChanged, box);
        SendEvent(changed);
        return;
    }
    if (NodePtr link = Closest(*target, "a[href]")) {
        Event e = MakeEvent(kGroupBehavior, kHyperlinkClick, link);
        SendEvent(e);
        return;
    }
    if (NodePtr item = Closest(*target, "menu li")) {
        if (!(item->State() & kStateDisabled)) {
            Event e = MakeEvent(kGroupBehavior, kMenuItemClick, item);
            SendEvent(e);
            for (Node* n = item.get(); n; n = n->Parent()) {
                if (n->Popup()) {
                    HidePopup(n->shared_from_this());
                }
            }
        }
    }
}

void HtmlPage::Wheel(int x, int y, int notches, uint32_t modifiers) {
    if (!root_ || notches == 0) {
        return;
    }
    NodePtr target = PointTarget(x, y);
    Event e = MakeEvent(kGroupMouse, kMouseWheel, target);
    e.x = x;
    e.y = y;
    e.modifiers = modifiers;
    e.buttonState = notches > 0 ? notches : kWheelDown - notches;
    if (!SendEvent(e) && target && target->Tag() == "input" &&
        paths::AsciiLowered(target->GetAttribute("type")) == "integer" &&
        !(target->State() & (kStateReadOnly | kStateDisabled))) {
        SpinInteger(target, notches);
    }
    DispatchPostedEvents();
}

void HtmlPage::SpinInteger(const NodePtr& input, int notches) {
    // An integer input steps by its "step" (1 without one) per notch, within "min" and "max".
    auto readInt = [](const std::string& text, long long fallback) {
        long long value = 0;
        const char* begin = text.data();
        const char* end = begin + text.size();
        while (begin != end && *begin == ' ') {
            ++begin;
        }
        auto [stop, error] = std::from_chars(begin, end, value);
        return error == std::errc() ? value : fallback;
    };
    const long long step = readInt(input->GetAttribute("step"), 1);
    long long value = readInt(input->EditText(), 0) + step * notches;
    value = std::clamp(value, readInt(input->GetAttribute("min"), INT_MIN),
                       readInt(input->GetAttribute("max"), INT_MAX));
    Event changing = MakeEvent(kGroupBehavior, kEditValueChanging, input);
    if (SendEvent(changing)) {
        return;
    }
    input->SetEditText(std::to_string(value));
    MarkChanged();
    Event changed = MakeEvent(kGroupBehavior, kEditValueChanged, input);
    SendEvent(changed);
}

void HtmlPage::ContextMenu(int x, int y) {
    if (!root_) {
        return;
    }
    NodePtr target = PointTarget(x, y);
    DismissPopupsOutside(nullptr);
    Event e = MakeEvent(kGroupBehavior, kContextMenuRequest, target);
    e.x = x;
    e.y = y;
    SendEvent(e);
    if (e.popup) {
        ShowPopupAt(e.popup, x, y);
    }
    DispatchPostedEvents();
}

void HtmlPage::MouseIdle(int x, int y) {
    if (!root_) {
        return;
    }
    constexpr int kTooltipOffset = 20;  // below the pointer
    NodePtr target = PointTarget(x, y);
    Event idle = MakeEvent(kGroupMouse, kMouseIdle, target);
    idle.x = x;
    idle.y = y;
    if (!SendEvent(idle)) {
        Event request = MakeEvent(kGroupBehavior, kTooltipRequest, target);
        request.x = x;
        request.y = y;
        if (NodePtr named = Closest(*target, "[titleid]")) {
            request.popup = FindByAttribute(*root_, "id", named->GetAttribute("titleid"));
        }
        NodePtr offered = request.popup;
        if (SendEvent(request) || (offered && request.popup == offered)) {
            if (request.popup && ShowPopupAt(request.popup, x, y + kTooltipOffset)) {
                KeepTooltipInView(request.popup, y);
                restTooltip_ = request.popup;
                restTarget_ = target;
            }
        }
    }
    DispatchPostedEvents();
}

void HtmlPage::KeepTooltipInView(const NodePtr& tooltip, int pointerY) {
    // Left of the point where it would stick out on the right, above it where it would stick out
    // at the bottom; clear of the pointer either way.
    constexpr int kGapAbove = 4;
    const std::optional<QRect> box = BorderBox(*tooltip);
    const std::optional<QRect> area = ShownArea(*tooltip);
    if (!box || !area) {
        return;
    }
    int left = box->left();
    if (box->right() > area->right()) {
        left = std::max(area->left(), area->right() + 1 - box->width());
    }
    int top = box->top();
    if (box->bottom() > area->bottom()) {
        top = std::max(area->top(), pointerY - kGapAbove - box->height());
    }
    if (left != box->left() || top != box->top()) {
        ShowPopupAt(tooltip, left, top);
    }
}

void HtmlPage::MouseLeave() {
    if (!root_) {
        return;
    }
    SetHover(nullptr);
    HideRestTooltip();
    DispatchPostedEvents();
}

void HtmlPage::HideRestTooltip() {
    if (NodePtr tooltip = restTooltip_.lock()) {
        HidePopup(tooltip);
    }
    restTooltip_.reset();
    restTarget_.reset();
}

void HtmlPage::KeyDown(int keyCode, uint32_t modifiers) {
    if (!root_) {
        return;
    }
    NodePtr target = KeyTarget();
    Event e = MakeEvent(kGroupKey, kKeyDown, target);
    e.keyCode = keyCode;
    e.modifiers = modifiers;
    bool handled = SendEvent(e);
    NodePtr focus = focus_.lock();
    if (!handled && focus && focus == target) {
        const bool enabled = !(focus->State() & kStateDisabled);
        const bool link = focus->Tag() == "a" && focus->HasAttribute("href");
        // Enter follows a link; Space ticks or unticks a check box and selects a radio button.
        const bool clicks = (keyCode == kKeyEnter && link) || (keyCode == kKeySpace && IsCheckable(*focus));
        // Enter and Space click a button; Enter not when a handler already posted a click for this
        // key (the dialog's default button): one key, one click.
        const bool presses =
            IsPressable(*focus) &&
            ((keyCode == kKeyEnter && !link && !PostedClickPending()) || keyCode == kKeySpace);
        if (enabled && clicks) {
            ClickDefaults(focus);
        } else if (enabled && presses) {
            Event click = MakeEvent(kGroupBehavior, kButtonClick, focus);
            SendEvent(click);
        } else if (keyCode == kKeyBackspace && IsTextInput(*focus) &&
                   !(focus->State() & (kStateReadOnly | kStateDisabled))) {
            Event changing = MakeEvent(kGroupBehavior, kEditValueChanging, focus);
            if (!SendEvent(changing)) {
                std::string text = focus->EditText();
                RemoveLastUtf8(text);
                focus->SetEditText(text);
                Event changed = MakeEvent(kGroupBehavior, kEditValueChanged, focus);
                SendEvent(changed);
            }
        }
    }
    if (!handled && keyCode == kKeyTab) {
        // Tab order is document order of the focusable elements that are shown.
        std::vector<NodePtr> order;
        for (const auto& n : SelectAll(*root_, "*")) {
            if (IsFocusable(*n) && IsVisible(*n)) {
                order.push_back(n);
            }
        }
        if (!order.empty()) {
            auto at = std::find(order.begin(), order.end(), focus);
            size_t i = at == order.end() ? 0 : static_cast<size_t>(at - order.begin());
            if (at != order.end()) {
                i = (modifiers & kModShift) ? (i + order.size() - 1) % order.size() : (i + 1) % order.size();
            }
            SetState(order[i], kStateFocus, 0);
        }
    }
    DispatchPostedEvents();
}

void HtmlPage::KeyUp(int keyCode, uint32_t modifiers) {
    if (!root_) {
        return;
    }
    Event e = MakeEvent(kGroupKey, kKeyUp, KeyTarget());
    e.keyCode = keyCode;
    e.modifiers = modifiers;
    SendEvent(e);
    DispatchPostedEvents();
}

void HtmlPage::Char(char32_t character, uint32_t modifiers) {
    if (!root_) {
        return;
    }
    NodePtr target = KeyTarget();
    Event e = MakeEvent(kGroupKey, kKeyChar, target);
    e.keyCode = static_cast<int>(character);
    e.modifiers = modifiers;
    bool handled = SendEvent(e);
    NodePtr focus = focus_.lock();
    // Handlers may change the character (a comma typed as a point).
    char32_t typed = static_cast<char32_t>(e.keyCode);
    if (!handled && focus && focus == target && IsTextInput(*focus) && typed >= kKeySpace &&
        !(focus->State() & (kStateReadOnly | kStateDisabled))) {
        Event changing = MakeEvent(kGroupBehavior, kEditValueChanging, focus);
        if (!SendEvent(changing)) {
            std::string text = focus->EditText();
            AppendUtf8(text, typed);
            focus->SetEditText(text);
            Event changed = MakeEvent(kGroupBehavior, kEditValueChanged, focus);
            SendEvent(changed);
        }
    }
    DispatchPostedEvents();
}

}  // namespace htmlengine
