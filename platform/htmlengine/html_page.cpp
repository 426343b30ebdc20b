/*
 * Holds one loaded page: the tree from ParseDocument, a layout rebuilt lazily only when
 * MarkChanged has set the change flag, and the page-wide state of focus, popups, timers and queued
 * events. Every geometry query calls EnsureLayout first, so edits made through nodes or the page
 * are laid out at most once before the next paint or query. Events travel the path from the root
 * to the target in a sinking pass and then back up in a bubbling pass, stopping at the first
 * handler that claims them. Timers run on the page's own clock, which moves only through
 * AdvanceTime, and that call ends by delivering the events posted meanwhile.
 */
#include "platform/htmlengine/html_page.h"

#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/htmlengine/html_markup.h"
#include "platform/htmlengine/html_selector.h"
#include "platform/htmlengine/page_layout.h"
#include "platform/paths/ascii_text.h"

namespace htmlengine {

// Routes by event group to the handler's matching method; an unknown group is reported as not
// handled, so dispatch moves on.
bool EventHandler::Handle(const NodePtr& element, Event& event) {
    switch (event.group) {
        case kGroupMouse:
            return OnMouse(element, event);
        case kGroupKey:
            return OnKey(element, event);
        case kGroupFocus:
            return OnFocus(element, event);
        case kGroupTimer:
            return OnTimer(element, event);
        case kGroupSize:
            return OnSize(element, event);
        case kGroupBehavior:
            return OnBehavior(element, event);
        case kGroupScriptingCall:
            return OnScriptingCall(element, event);
        default:
            return false;
    }
}

bool IsTextInput(const Node& e) {
    if (e.Tag() == "textarea") {
        return true;
    }
    if (e.Tag() != "input") {
        return false;
    }
    // A missing or empty type counts as a text field; the type is compared lower-cased.
    std::string type = paths::AsciiLowered(e.GetAttribute("type"));
    return type.empty() || type == "text" || type == "password" || type == "number" || type == "search" ||
           type == "integer" || type == "decimal";
}

bool IsButtonLike(const Node& e) {
    if (e.Tag() == "button") {
        return true;
    }
    if (e.Tag() == "input") {
        std::string type = paths::AsciiLowered(e.GetAttribute("type"));
        return type == "button" || type == "submit" || type == "reset" || type == "checkbox" ||
               type == "radio";
    }
    // Checkboxes and radios count as buttons; a "widget" counts only with type checkbox.
    return e.Tag() == "widget" && paths::EqualsIgnoringAsciiCase(e.GetAttribute("type"), "checkbox");
}

bool IsFocusable(const Node& e) {
    if (!e.IsElement() || (e.State() & kStateDisabled)) {
        return false;
    }
    // A link takes the focus as a button does, so that the keyboard reaches it (Enter follows it).
    const bool link = e.Tag() == "a" && e.HasAttribute("href");
    // Disabled elements are never focusable; any "tabindex" value, even an empty one, makes an
    // element focusable.
    return IsButtonLike(e) || IsTextInput(e) || e.Tag() == "select" || link || e.HasAttribute("tabindex");
}

HtmlPage::HtmlPage() : link_(std::make_shared<PageLink>()), layout_(std::make_unique<PageLayout>()) {
    link_->page = this;
    layout_->SetViewSize(viewWidth_, viewHeight_);
}

HtmlPage::~HtmlPage() {
    // Nodes held beyond the page see no page from now on.
    link_->page = nullptr;
}

void HtmlPage::SetDataRequest(DataRequest request) {
    // The page keeps its own copy for the parsing done by Load and SetHtml; the layout gets the
    // other.
    request_ = request;
    layout_->SetDataRequest(std::move(request));
}

void HtmlPage::SetViewSize(int width, int height) {
    // Sizes below 1 are raised to 1, so 0 by -5 becomes 1 by 1.
    viewWidth_ = std::max(1, width);
    viewHeight_ = std::max(1, height);
    layout_->SetViewSize(viewWidth_, viewHeight_);
    MarkChanged();
}

bool HtmlPage::Load(std::string_view text, std::string baseUrl) {
    // The old page goes, with its focus, timers, popups and queued events.
    root_.reset();
    focus_.reset();
    hover_.reset();
    pressed_.reset();
    posted_.clear();
    timers_.clear();
    popups_.clear();
    baseUrl_ = std::move(baseUrl);
    // A fresh link: nodes of the old page no longer reach this page.
    link_->page = nullptr;
    // The new link must exist before parsing, since ParseDocument gives it to every new node.
    link_ = std::make_shared<PageLink>();
    link_->page = this;
    ParseResult parsed = ParseDocument(text, request_, link_);
    loadError_ = parsed.error;
    root_ = parsed.root;
    // The marker is looked for in the raw text; it switches on the context-menu script in
    // SendEvent.
    usesCommonScript_ = root_ && text.find("HTM_SCRIPT_COMMON") != std::string_view::npos;
    // Marked even on failure, when root_ is null and loadError_ says why.
    MarkChanged();
    return root_ != nullptr;
}

NodePtr HtmlPage::Body() const {
    if (!root_) {
        return nullptr;
    }
    // A direct child of the root is tried first; the selector search is the fallback.
    for (const auto& child : root_->Children()) {
        if (child->Tag() == "body") {
            return child;
        }
    }
    return SelectFirst(*root_, "body");
}

bool HtmlPage::SetHtml(const NodePtr& element, std::string_view markup, int where) {
    if (!element || !element->IsElement()) {
        return false;
    }
    // `where`: 0 replaces the content, 1 prepends, 2 appends, 3 inserts before the element and 4
    // after it. For 3 and 4 the new nodes go into the element's parent, so the markup is parsed in
    // the parent's context and an element without a parent is refused.
    NodePtr parent = where >= 3 ? element->ParentPtr() : element;
    if (!parent) {
        return false;
    }
    std::string error;
    auto nodes = ParseFragment(markup, parent->Tag(), request_, element->Link(), error);
    // A parse error leaves the tree untouched; for `where` 0 the old children are removed only
    // after a successful parse.
    if (!error.empty()) {
        return false;
    }
    size_t index = 0;
    switch (where) {
        case 0:
            element->RemoveAllChildren();
            index = 0;
            break;
        case 1:
            index = 0;
            break;
        case 2:
            index = element->Children().size();
            break;
        case 3:
            index = static_cast<size_t>(element->IndexInParent());
            break;
        case 4:
            index = static_cast<size_t>(element->IndexInParent()) + 1;
            break;
        default:
            return false;
    }
    for (const auto& node : nodes) {
        // The index goes up with each node, so the nodes keep their order: three nodes inserted
        // before an element at index 2 land at 2, 3 and 4.
        parent->Insert(node, index++);
    }
    MarkChanged();
    return true;
}

NodePtr HtmlPage::CreateElement(const std::string& tag, const std::string& text) {
    // Only ASCII letters, digits, '-' and '_' pass, so "menu.context" or "" gives null. The new
    // element shares the page's link but has no parent until it is inserted.
    bool plainName = !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
    if (!plainName) {
        return nullptr;
    }
    NodePtr e = Node::MakeElement(tag, link_);
    if (!text.empty()) {
        e->Append(Node::MakeText(text, link_));
    }
    return e;
}

void HtmlPage::MoveFocus(const NodePtr& element) {
    NodePtr old = focus_.lock();
    if (old == element) {
        return;
    }
    // focus_ changes before either event is sent, so handlers of the lost event already see the
    // new focus; the lost event goes out before the got event.
    focus_ = element;
    if (old) {
        old->ChangeState(0, kStateFocus);
        Event lost;
        lost.group = kGroupFocus;
        lost.code = kFocusLost;
        lost.target = old;
        SendEvent(lost);
    }
    if (element) {
        element->ChangeState(kStateFocus, 0);
        Event got;
        got.group = kGroupFocus;
        got.code = kFocusGot;
        got.target = element;
        SendEvent(got);
    }
}

void HtmlPage::SetState(const NodePtr& element, uint32_t set, uint32_t clear) {
    if (!element) {
        return;
    }
    uint32_t before = element->State();
    // The focus bit is left out of the plain change and goes through MoveFocus, so focus_ and the
    // bit stay in step; clearing focus on an element that does not hold it does nothing.
    element->ChangeState(set & ~kStateFocus, clear & ~kStateFocus);
    if (set & kStateFocus) {
        MoveFocus(element);
    } else if ((clear & kStateFocus) && focus_.lock() == element) {
        MoveFocus(nullptr);
    }
    // The event is sent only when the disabled bit really flips: before 0 and after kStateDisabled
    // XOR to that bit.
    if ((before ^ element->State()) & kStateDisabled) {
        Event e;
        e.group = kGroupBehavior;
        e.code = kDisabledStatusChanged;
        e.target = element;
        e.source = element;
        SendEvent(e);
    }
}

uint32_t HtmlPage::StateOf(const Node& element) {
    uint32_t state = element.State();
    // kStateCollapsed is added only for elements of this page, and forces a layout first.
    if (element.Page() == this) {
        EnsureLayout();
        if (layout_->IsDisplayNone(element)) {
            state |= kStateCollapsed;
        }
    }
    return state;
}

Value HtmlPage::GetValue(const Node& element) const {
    if (element.Tag() == "input" || element.Tag() == "widget") {
        std::string type = paths::AsciiLowered(element.GetAttribute("type"));
        // Checkboxes and radios report their checked bit; other inputs and widgets report the
        // edited text; other elements report all text below them.
        if (type == "checkbox" || type == "radio") {
            return Value::Bool((element.State() & kStateChecked) != 0);
        }
        return Value::Text(element.EditText());
    }
    if (element.Tag() == "textarea") {
        return Value::Text(element.EditText());
    }
    return Value::Text(element.Text());
}

void HtmlPage::SetValue(const NodePtr& element, const Value& value) {
    if (!element) {
        return;
    }
    std::string type = paths::AsciiLowered(element->GetAttribute("type"));
    if ((element->Tag() == "input" || element->Tag() == "widget") &&
        (type == "checkbox" || type == "radio")) {
        // A value without an integer reading counts as 0 and unchecks. The checked bit is set
        // through ChangeState, so no event is sent.
        bool on = value.ToInt().value_or(0) != 0;
        element->ChangeState(on ? uint32_t{kStateChecked} : 0u, on ? 0u : uint32_t{kStateChecked});
    } else if (element->Tag() == "input" || element->Tag() == "textarea") {
        element->SetEditText(value.ToText());
    } else {
        // Any other element has its children replaced by one text node.
        element->RemoveAllChildren();
        element->Append(Node::MakeText(value.ToText(), link_));
    }
}

void HtmlPage::MarkChanged() {
    changed_ = true;
    // Each call counts and calls the listener, even when a layout is already pending.
    ++changeCount_;
    if (changeListener_) {
        changeListener_();
    }
}

void HtmlPage::EnsureLayout() {
    if (!changed_) {
        return;
    }
    // The flag is cleared before the rebuild; without a root nothing is rebuilt.
    changed_ = false;
    if (root_) {
        layout_->Rebuild(*root_);
    }
}

int HtmlPage::ContentWidth() {
    EnsureLayout();
    return layout_->ContentWidth();
}

int HtmlPage::ContentHeight() {
    EnsureLayout();
    return layout_->ContentHeight();
}

std::optional<QRect> HtmlPage::BorderBox(const Node& element) {
    // Nodes of another page, or of a page that has ended, get no box.
    if (element.Page() != this) {
        return std::nullopt;
    }
    EnsureLayout();
    return layout_->BorderBox(element);
}

std::optional<QRect> HtmlPage::ShownArea(const Node& element) {
    if (element.Page() != this) {
        return std::nullopt;
    }
    EnsureLayout();
    return layout_->ShownArea(element);
}

bool HtmlPage::IsVisible(const Node& element) {
    // The tree check also rejects nodes made by CreateElement but never inserted.
    if (element.Page() != this || !root_ || !element.IsInside(root_.get())) {
        return false;
    }
    EnsureLayout();
    return layout_->IsRendered(element);
}

NodePtr HtmlPage::ElementAt(int x, int y) {
    EnsureLayout();
    return layout_->ElementAt(x, y);
}

void HtmlPage::Paint(QPainter& painter, const QRect& clip) {
    EnsureLayout();
    layout_->Paint(painter, clip);
    // The element with the keyboard focus is ringed with a dotted line just outside its box, as the
    // desktop marks the focused control, whatever colours the page gives it.
    NodePtr focus = focus_.lock();
    if (!focus || !root_ || !focus->IsInside(root_.get()) || !IsVisible(*focus)) {
        return;
    }
    // The box grows by 2 pixels at the top and left and 1 at the bottom and right: QRect(10, 10,
    // 100, 20) becomes QRect(8, 8, 103, 23). save and restore keep the clip, brush and pen from
    // reaching the caller.
    if (const std::optional<QRect> box = BorderBox(*focus); box && !box->isEmpty()) {
        painter.save();
        painter.setClipRect(clip);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1, Qt::DotLine));
        painter.drawRect(box->adjusted(-2, -2, 1, 1));
        painter.restore();
    }
}

std::string HtmlPage::LayoutMarkup() {
    return root_ ? layout_->LayoutMarkup(*root_) : std::string();
}

bool HtmlPage::ShowPopup(const NodePtr& element, const Node& anchor, int placement) {
    if (!element) {
        return false;
    }
    auto box = BorderBox(anchor);
    if (!box) {
        return false;
    }
    // Placement 2 puts the popup's top at the anchor's bottom, left edges aligned; the pages
    // ask for no other.
    (void)placement;
    // top() + height() is the first row below the anchor (QRect's bottom() is one less): an anchor
    // at (40, 100) of size 80 by 24 puts the popup at (40, 124).
    return ShowPopupAt(element, box->left(), box->top() + box->height());
}

bool HtmlPage::ShowPopupAt(const NodePtr& element, int x, int y) {
    if (!element || element->Page() != this) {
        return false;
    }
    bool wasShown = element->Popup().has_value();
    // The request and ready events go out only when the popup first shows; showing it again only
    // moves it.
    if (!wasShown) {
        // Handlers fill or adjust the popup (a menu's items) before it shows.
        Event request;
        request.group = kGroupBehavior;
        request.code = kPopupRequest;
        request.target = element;
        request.source = element;
        SendEvent(request);
    }
    element->SetPopup(Node::PopupPlace{x, y});
    // Expired entries and any earlier entry for this element are dropped, so the element appears
    // once, at the end.
    std::erase_if(popups_, [&](const std::weak_ptr<Node>& p) { return p.expired() || p.lock() == element; });
    popups_.push_back(element);
    if (!wasShown) {
        Event ready;
        ready.group = kGroupBehavior;
        ready.code = kPopupReady;
        ready.target = element;
        ready.source = element;
        SendEvent(ready);
    }
    return true;
}

void HtmlPage::HidePopup(const NodePtr& element) {
    // Hiding a popup that is not shown sends nothing.
    if (element && element->Popup()) {
        element->SetPopup(std::nullopt);
        Event dismissed;
        dismissed.group = kGroupBehavior;
        dismissed.code = kPopupDismissed;
        dismissed.target = element;
        dismissed.source = element;
        SendEvent(dismissed);
    }
}

bool HtmlPage::SendToElement(const NodePtr& element, Event& event) {
    if (!element) {
        return false;
    }
    // A copy, because handlers may attach or detach others while it runs; handlers attached during
    // the loop are not called this time.
    auto handlers = element->Handlers();
    for (EventHandler* h : handlers) {
        const auto& live = element->Handlers();
        if (std::find(live.begin(), live.end(), h) == live.end()) {
            continue;  // detached by an earlier handler
        }
        if (h->Handle(element, event)) {
            return true;
        }
    }
    return false;
}

bool HtmlPage::SendEvent(Event& event) {
    if (!event.target) {
        return false;
    }
    std::vector<NodePtr> path;
    // The path is fixed before any handler runs, so tree changes made by handlers do not change
    // the route.
    for (Node* n = event.target.get(); n; n = n->Parent()) {
        path.push_back(n->shared_from_this());
    }
    std::reverse(path.begin(), path.end());
    // Any kSinking bit the caller left in the code is dropped first; sinking runs root first with
    // the flag set, bubbling runs target first without it. On an early return during sinking the
    // code still carries kSinking.
    const uint32_t code = event.code & ~kSinking;
    NodePtr body = usesCommonScript_ ? Body() : nullptr;
    event.code = code | kSinking;
    for (const auto& node : path) {
        if (SendToElement(node, event)) {
            return true;
        }
        // Only when the body's own handlers declined and the page uses the common script; a menu
        // found by the script ends dispatch.
        if (node == body && event.group == kGroupBehavior && code == kContextMenuRequest) {
            RunContextMenuScript(event);
            if (event.popup) {
                return true;
            }
        }
    }
    event.code = code;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (SendToElement(*it, event)) {
            return true;
        }
    }
    return false;
}

void HtmlPage::RunContextMenuScript(Event& event) {
    // The pages' context-menu script: mark the target, ask the body to set the menu up, and on
    // success offer the dialog's menu element.
    NodePtr body = Body();
    if (!event.target || !body) {
        return;
    }
    // The attribute marks the target for the body's script and stays on it afterwards.
    event.target->SetAttribute("CONTEXT_MENU_ELEM", "1");
    auto answer = CallScriptingMethod(body, "SetupContextMenu");
    if (answer && answer->ToInt().value_or(0) != 0) {
        // Body() returns null without a root, so root_ is set here.
        event.popup = FindByAttribute(*root_, "id", "MenuCHTMLDialog");
    }
}

// Held until DispatchPostedEvents, which AdvanceTime calls when it ends.
void HtmlPage::PostEvent(Event event) {
    posted_.push_back(std::move(event));
}

void HtmlPage::DispatchPostedEvents() {
    // Events posted while these run wait for the next round, so a handler that posts to itself
    // cannot hold the page forever.
    size_t count = posted_.size();
    // With two events queued, where the first posts another, two are sent now and the third waits.
    // The empty check covers handlers that empty the queue, for example by calling Load.
    for (size_t i = 0; i < count && !posted_.empty(); ++i) {
        Event e = std::move(posted_.front());
        posted_.pop_front();
        SendEvent(e);
    }
}

bool HtmlPage::PostedClickPending() const {
    return std::any_of(posted_.begin(), posted_.end(), [](const Event& e) {
        // kSinking is masked, so a click queued with either form of the code counts.
        return e.group == kGroupBehavior && (e.code & ~kSinking) == kButtonClick;
    });
}

std::optional<Value> HtmlPage::CallScriptingMethod(const NodePtr& element, const std::string& name,
                                                   std::vector<Value> args) {
    Event e;
    e.group = kGroupScriptingCall;
    e.target = element;
    e.name = name;
    e.args = std::move(args);
    // Only the element's own handlers are asked, with no sinking or bubbling; no handler claiming
    // the call gives nullopt.
    if (!SendToElement(element, e)) {
        return std::nullopt;
    }
    return e.result;
}

Value HtmlPage::CallMethod(const NodePtr& element, const std::string& name, const std::vector<Value>& args) {
    if (!element) {
        return {};
    }
    if (name == "toPixels" && !args.empty()) {
        std::string text = args[0].ToText();
        double number = 0;
        const char* begin = text.data();
        const char* end = text.data() + text.size();
        while (begin < end && *begin == ' ') {
            ++begin;
        }
        // Leading spaces are skipped and from_chars reads the number; the rest of the text is the
        // unit, compared lower-cased.
        auto r = std::from_chars(begin, end, number);
        if (r.ec != std::errc() || !std::isfinite(number)) {
            return {};
        }
        std::string unit = paths::AsciiLowered(std::string_view(r.ptr, static_cast<size_t>(end - r.ptr)));
        double px;
        if (unit.empty() || unit == "dip" || unit == "px") {
            px = number;
        } else if (unit == "pt") {
            // Points become pixels at 96/72 and are rounded half away from zero: "9pt" gives 12
            // and "10.5pt" gives 14. Other units such as "em" give an empty Value.
            px = number * 96.0 / 72.0;
        } else {
            return {};
        }
        // The limit keeps the rounded result well inside int64_t.
        if (std::fabs(px) > 1e9) {
            return {};
        }
        return Value::Int(static_cast<int64_t>(std::lround(px)));
    }
    if ((name == "setSelection" || name == "step") && IsTextInput(*element)) {
        if (name == "setSelection") {
            int64_t a = args.size() > 0 ? args[0].ToInt().value_or(0) : 0;
            int64_t b = args.size() > 1 ? args[1].ToInt().value_or(0) : 0;
            // Ends are clamped to 0 through INT32_MAX (-5 becomes 0) and are not reordered. "step"
            // changes nothing and reports true for text inputs.
            auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
            element->SetSelection(clampInt(a), clampInt(b));
        }
        return Value::Bool(true);
    }
    return {};
}

void HtmlPage::SetTimer(const NodePtr& element, int id, int milliseconds) {
    if (!element) {
        return;
    }
    // A timer is known by its element and id together.
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.id == id && t.element.lock() == element; });
    // Zero or a negative delay stops the timer, so every stored interval is positive.
    if (milliseconds <= 0) {
        if (it != timers_.end()) {
            timers_.erase(it);
        }
        return;
    }
    if (it != timers_.end()) {
        // Restarting counts from the page clock's current value, not from the old due time.
        it->due = now_ + milliseconds;
        it->interval = milliseconds;
    } else {
        timers_.push_back(Timer{element, id, now_ + milliseconds, milliseconds});
    }
    // The host is told so it can reschedule; the page is not marked changed.
    if (changeListener_) {
        changeListener_();
    }
}

std::optional<int64_t> HtmlPage::NextTimerDue() const {
    std::optional<int64_t> next;
    for (const auto& t : timers_) {
        // Overdue timers report a wait of 0; no timers gives nullopt.
        int64_t wait = std::max<int64_t>(0, t.due - now_);
        if (!next || wait < *next) {
            next = wait;
        }
    }
    return next;
}

void HtmlPage::AdvanceTime(int milliseconds) {
    // A negative step counts as 0.
    const int64_t until = now_ + std::max(0, milliseconds);
    for (;;) {
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers_.end() || next->due > until) {
            break;
        }
        // The clock stands at each timer's due time while it fires, so a timer a handler starts
        // counts from there.
        now_ = next->due;
        NodePtr element = next->element.lock();
        int id = next->id;
        int64_t due = next->due;
        if (!element) {
            // Timers whose element no longer exists are dropped without an event.
            timers_.erase(next);
            continue;
        }
        Event e;
        e.group = kGroupTimer;
        e.target = element;
        e.timerId = id;
        bool keep = SendToElement(element, e);
        // The handler may have stopped or restarted this timer: only an untouched one follows
        // the answer.
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.id == id && t.element.lock() == element; });
        if (it != timers_.end() && it->due == due) {
            if (keep) {
                // With a positive interval a kept timer always moves forward, so the loop ends: a
                // 100 ms timer due at 100, advanced 250 from 0, fires at 100 and 200, then waits
                // at 300 while the clock ends at 250.
                it->due += it->interval;
            } else {
                timers_.erase(it);
            }
        }
    }
    now_ = until;
    DispatchPostedEvents();
}

}  // namespace htmlengine
