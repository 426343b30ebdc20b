// One page of the engine: what a dialog window shows. It owns the tree of nodes loaded from the
// page text, the focus, the element timers, the popups and the event queue, and lays out and
// paints through PageLayout.
//
// Everything runs on the thread that owns the page. Any change of the tree marks the page; the
// next paint, hit test or geometry query lays it out again. Laying out is not showing: every change
// also counts (ChangeCount), and a view is out of date while it has not been repainted since the
// count it last saw, however often the page was laid out in between. The engine fetches nothing itself:
// included markup, imported style sheets and pictures all come from the host's data request,
// and what the host does not answer is not loaded. Scripts never run; the few script methods the
// pages call are answered by CallMethod.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QRect>

#include "platform/htmlengine/css_text.h"
#include "platform/htmlengine/html_events.h"
#include "platform/htmlengine/html_node.h"
#include "platform/htmlengine/html_value.h"

class QPainter;

namespace htmlengine {

class PageLayout;

// Position of a popup relative to its anchor: below the anchor's box.
constexpr int kPopupBelowAnchor = 2;

class HtmlPage {
public:
    HtmlPage();
    ~HtmlPage();
    HtmlPage(const HtmlPage&) = delete;
    HtmlPage& operator=(const HtmlPage&) = delete;

    // --- set-up by the host
    void SetDataRequest(DataRequest request);
    void SetViewSize(int width, int height);
    // Told of every change of the page and every element timer started, so the host can repaint
    // and schedule the timers. It must not change the page itself (post that work instead).
    void SetChangeListener(std::function<void()> listener) { changeListener_ = std::move(listener); }

    // Replaces the page by the UTF-8 text; false (page left empty) with LoadError() when the
    // text is refused (over 1 MiB, nesting deeper than 256 levels, not parsable).
    bool Load(std::string_view text, std::string baseUrl = {});
    const std::string& LoadError() const { return loadError_; }
    NodePtr Root() const { return root_; }
    NodePtr Body() const;

    // --- tree edits that need the page: markup, new elements
    // Replaces the content of the element by the markup (where 0), or puts it before the first
    // child (1), after the last child (2), before the element (3) or after it (4). False when
    // the markup is refused.
    bool SetHtml(const NodePtr& element, std::string_view markup, int where = 0);
    // A new element outside the tree; null for a tag that is not a plain name.
    NodePtr CreateElement(const std::string& tag, const std::string& text = {});

    // --- states, focus and values
    // Sets and clears state bits; the focus bit moves the page's focus (with lost and got
    // events), the disabled bit announces its change.
    void SetState(const NodePtr& element, uint32_t set, uint32_t clear);
    NodePtr Focus() const { return focus_.lock(); }
    // The element's state bits, with kStateCollapsed while its own style hides it (display none).
    uint32_t StateOf(const Node& element);
    Value GetValue(const Node& element) const;
    void SetValue(const NodePtr& element, const Value& value);

    // --- layout and painting
    void MarkChanged();
    // The number of changes so far; a view painted before the last one shows an old state.
    uint64_t ChangeCount() const { return changeCount_; }
    void EnsureLayout();
    int ContentWidth();
    int ContentHeight();
    std::optional<QRect> BorderBox(const Node& element);
    // Where in the view the element can show: the view, less what its ancestors that clip their
    // overflow cut off (a popup too is painted inside them).
    std::optional<QRect> ShownArea(const Node& element);
    bool IsVisible(const Node& element);
    NodePtr ElementAt(int x, int y);
    void Paint(QPainter& painter, const QRect& clip);
    // Graphics capability of the engine.
    int GraphicsCaps() const { return 1; }
    // The markup litehtml lays out (for tests and benchmarks).
    std::string LayoutMarkup();

    // --- popups
    // Shows the element in the page below the anchor's border box; false when the anchor is
    // not laid out.
    bool ShowPopup(const NodePtr& element, const Node& anchor, int placement = kPopupBelowAnchor);
    bool ShowPopupAt(const NodePtr& element, int x, int y);
    void HidePopup(const NodePtr& element);

    // --- events
    // Sends an event through sinking and bubbling now; true when a handler handled it.
    bool SendEvent(Event& event);
    // Queues an event for DispatchPostedEvents.
    void PostEvent(Event event);
    void DispatchPostedEvents();
    // Asks the handlers of one element only (scripting calls, timers).
    bool SendToElement(const NodePtr& element, Event& event);
    // A method of the page script of an element: the handlers answer it; nothing when unhandled.
    std::optional<Value> CallScriptingMethod(const NodePtr& element, const std::string& name,
                                             std::vector<Value> args = {});
    // A script method of an element the pages call: toPixels("Ndip" | "Npx" | "Npt"),
    // setSelection(start, end) and step(n) on inputs. Anything else is undefined.
    Value CallMethod(const NodePtr& element, const std::string& name, const std::vector<Value>& args);

    // --- user input, in view pixels; each call runs the posted events at its end
    void MouseMove(int x, int y, uint32_t modifiers = 0);
    void MouseDown(int x, int y, uint32_t modifiers = 0);
    void MouseUp(int x, int y, uint32_t modifiers = 0);
    // A press and release at one point.
    void Click(int x, int y, uint32_t modifiers = 0);
    // notches > 0 up, < 0 down.
    void Wheel(int x, int y, int notches, uint32_t modifiers = 0);
    // The context-menu request (right button).
    void ContextMenu(int x, int y);
    // The pointer rests: mouse idle, then, unless handled, a tooltip request whose popup (the
    // element the target names by "titleid", or one a handler gives) shows below the point, moved
    // left or above the point where it would stick out of the view (or of an ancestor that clips
    // it). It hides when the pointer moves off the element it rested on, or leaves the view.
    void MouseIdle(int x, int y);
    // The pointer left the view: nothing is hovered, and a rest's tooltip hides.
    void MouseLeave();
    // A key by its virtual key code (13 Enter, 27 Esc, 8 Backspace, 9 Tab, ...).
    void KeyDown(int keyCode, uint32_t modifiers = 0);
    void KeyUp(int keyCode, uint32_t modifiers = 0);
    // A typed character (Unicode code point).
    void Char(char32_t character, uint32_t modifiers = 0);

    // --- element timers on the page's clock
    // Starts or restarts timer `id` of the element; 0 ms stops it.
    void SetTimer(const NodePtr& element, int id, int milliseconds);
    // Moves the clock on, firing every timer that falls due in order.
    void AdvanceTime(int milliseconds);
    int64_t Now() const { return now_; }
    // Milliseconds to the next timer; nothing without one.
    std::optional<int64_t> NextTimerDue() const;

private:
    friend struct SHtmlPagePeer;  // the tests' view (platform/htmlengine/testing/peers.h)
    struct Timer {
        std::weak_ptr<Node> element;
        int id = 0;
        int64_t due = 0;
        int interval = 0;
    };

    void MoveFocus(const NodePtr& element);
    NodePtr KeyTarget() const;
    void ClickDefaults(const NodePtr& target);
    void DismissPopupsOutside(const Node* target);
    void SpinInteger(const NodePtr& input, int notches);
    void SetHover(const NodePtr& element);
    void HideRestTooltip();
    // Moves a tooltip shown below the pointer (at `pointerY`) into the part of the view where it
    // shows.
    void KeepTooltipInView(const NodePtr& tooltip, int pointerY);
    NodePtr PointTarget(int x, int y);
    void RunContextMenuScript(Event& event);
    bool PostedClickPending() const;

    std::shared_ptr<PageLink> link_;
    std::unique_ptr<PageLayout> layout_;
    DataRequest request_;
    std::function<void()> changeListener_;
    NodePtr root_;
    std::string loadError_;
    std::string baseUrl_;
    bool usesCommonScript_ = false;
    bool changed_ = true;
    uint64_t changeCount_ = 0;  // every MarkChanged, never reset: layouts do not count as shown
    int viewWidth_ = 400, viewHeight_ = 300;
    std::weak_ptr<Node> focus_;
    std::weak_ptr<Node> hover_;
    std::weak_ptr<Node> pressed_;              // element under the pointer at the press
    std::vector<std::weak_ptr<Node>> popups_;  // shown popups, dismissed by a press outside
    std::weak_ptr<Node> restTooltip_;          // the popup a rest of the pointer showed
    std::weak_ptr<Node> restTarget_;           // the element the pointer rested on for it
    std::deque<Event> posted_;
    std::vector<Timer> timers_;
    int64_t now_ = 0;
};

// Elements a click presses, keys click and the focus can rest on.
bool IsButtonLike(const Node& element);
bool IsFocusable(const Node& element);
bool IsTextInput(const Node& element);

}  // namespace htmlengine
