/*
 * Tests the base control class through two small subclasses bound to elements of a little dialog
 * page. The ControlTest fixture builds and creates a TestDialog in its constructor, so each test
 * starts with the elements box, hidden, other and dup already on the page. Controls find their
 * element by id through a pointer to the dialog's window pointer, which may still be empty. The
 * tests cover the handler list and FireEvent, deferred focus, element timers, the style and state
 * setters, class edits, hiding and showing, behaviour without an element, creating markup,
 * tooltips, unbinding on destruction, and the free text and number helpers.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <climits>
#include <functional>

#include "htmlui/htm_ctrl.h"
#include "htmlui/testing/dialog_fixture.h"
#include "platform/htmlengine/testing/peers.h"
#include "testing/test_waits.h"

namespace {

// The smallest control kind: binds to its element and creates a div.
class PlainCtrl : public CHTMCtrl {
public:
    using CHTMCtrl::CHTMCtrl;
    // Binding succeeds exactly when the control has found its element. Create writes a div with
    // the control's id and the text "made", which later tests read back.
    bool Bind() override { return IsAttached(); }
    bool Create(int x, int y, int width, int height) override {
        return CreateFromMarkup("<div id=\"" + ElementId() + "\">made</div>", x, y, width, height);
    }
};

// Differs from PlainCtrl only by reporting itself as a tooltip control, the one kind SetTooltip
// accepts.
class TooltipCtrl : public PlainCtrl {
public:
    using PlainCtrl::PlainCtrl;
    bool IsTooltipControl() const override { return true; }
};

// Records the calls of its handlers.
struct Listener : CHTMCtrlEventOwner {
    std::vector<std::string> calls;
    // When true, First marks the event handled, which stops handlers added after it from running.
    bool stop = false;
    void First(CHTMCtrl&, SHTMCtrlEventArgs& args) {
        calls.push_back("first");
        args.handled = stop;
    }
    void Second(CHTMCtrl&, SHTMCtrlEventArgs&) { calls.push_back("second"); }
};

struct ControlTest : DialogTest {
    TestDialog dialog{"CTRL", nullptr};
    ControlTest() {
        AddPage("CTRL",
                "<html><head><style>#hidden { visibility: hidden; }</style></head><body>"
                "<div id=\"box\" class=\"button\">box</div><div id=\"hidden\">h</div>"
                "<input type=\"text\" id=\"other\"/><div id=\"dup\">first</div></body></html>");
        // The dialog's page exists before each test body runs, so controls built inside a test can
        // bind at once.
        EXPECT_TRUE(dialog.Create(nullptr, false));
    }
    htmlengine::HtmlPage& Page() { return *dialog.Page(); }
    CHTMElement Get(const std::string& id) {
        CHTMElement e;
        e.FindById(id, &Page());
        return e;
    }
};

TEST_F(ControlTest, HandlersAreCalledOnceInOrderUntilOneHandlesTheEvent) {
    PlainCtrl ctrl("box", &dialog.m_hwnd);
    Listener listener;
    ctrl.AddHandler(&listener, &Listener::First, 0);
    // Adding the same owner, method and key a second time is ignored, so "first" is logged only
    // once below.
    ctrl.AddHandler(&listener, &Listener::First, 0);  // the same triple again
    ctrl.AddHandler(&listener, &Listener::Second, 0);
    // Second on key 3 is a separate entry and is not called when key 0 fires.
    ctrl.AddHandler(&listener, &Listener::Second, 3);
    SHTMCtrlEventArgs args;
    // FireEvent returns true here even though no handler set handled, so its result says that
    // handlers ran for the key, not what args.handled holds.
    EXPECT_TRUE(ctrl.FireEvent(0, ctrl, args));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"first", "second"}));

    listener.calls.clear();
    listener.stop = true;
    SHTMCtrlEventArgs stopped;
    EXPECT_TRUE(ctrl.FireEvent(0, ctrl, stopped));
    // Once First sets handled, Second is not called.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"first"}));

    SHTMCtrlEventArgs none;
    // Key 5 has no handler: the call returns false and leaves the args unhandled.
    EXPECT_FALSE(ctrl.FireEvent(5, ctrl, none));
    EXPECT_FALSE(none.handled);
    EXPECT_TRUE(ctrl.HasHandlerForKey(3));

    ctrl.RemoveHandler(&listener, &Listener::First, 0);
    ctrl.RemoveHandler(&listener, &Listener::First, 0);  // nothing left to remove
    listener.calls.clear();
    SHTMCtrlEventArgs after;
    EXPECT_TRUE(ctrl.FireEvent(0, ctrl, after));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"second"}));
}

TEST_F(ControlTest, DeferredFocusArrivesOnceAfterAHundredMilliseconds) {
    PlainCtrl ctrl("box", &dialog.m_hwnd);
    // SetFocus(true) does not focus at once. Instead it arms a one-off timer on the element: at 99
    // ms of page time nothing has happened, and at 100 ms the focus arrives and the timer is gone.
    ASSERT_TRUE(ctrl.SetFocus(true));
    CHTMElement box = Get("box");
    Page().AdvanceTime(99);
    EXPECT_FALSE(box.GetState() & htmlengine::kStateFocus);
    Page().AdvanceTime(1);
    EXPECT_TRUE(box.GetState() & htmlengine::kStateFocus);
    EXPECT_FALSE(htmlengine::SHtmlPagePeer::HasTimer(Page(), *box.Element(), -1));
    // Focus moved elsewhere after the deferred focus has arrived is not taken back, even after
    // another second of page time.
    Get("other").SetFocus();
    Page().AdvanceTime(1000);
    EXPECT_FALSE(box.GetState() & htmlengine::kStateFocus);

    // SetFocus(false) gives the focus at once, with no timer.
    ASSERT_TRUE(ctrl.SetFocus(false));
    EXPECT_TRUE(box.GetState() & htmlengine::kStateFocus);
}

TEST_F(ControlTest, OtherElementTimersRunUntilTheControlLetsGo) {
    class TickingCtrl : public PlainCtrl {
    public:
        using CHTMCtrl::OnTimer;
        using PlainCtrl::PlainCtrl;
        bool OnTimer(int id) override {
            ticks.push_back(id);
            // Returning false ends the timer. Ticks one and two return true, and the third sees
            // size 3 and stops it, so 1000 ms at a 50 ms period still gives only three ticks of id
            // 4.
            return ticks.size() < 3;
        }
        std::vector<int> ticks;
    } ctrl("box", &dialog.m_hwnd);
    ctrl.StartTimer(50, 4);
    Page().AdvanceTime(1000);
    EXPECT_EQ(ctrl.ticks, (std::vector<int>{4, 4, 4}));
    ctrl.StartTimer(50, 5);
    // Stopping id 5 before any page time passes means it never ticks.
    ctrl.StopTimer(5);
    Page().AdvanceTime(1000);
    EXPECT_EQ(ctrl.ticks.size(), 3u);
}

TEST_F(ControlTest, DeferredFocusArrivesInAShownWindowWithoutFurtherInput) {
    dialog.m_hwnd->show();
    PlainCtrl ctrl("box", &dialog.m_hwnd);
    ASSERT_TRUE(ctrl.SetFocus(true));
    QElapsedTimer waited;
    waited.start();
    // This test uses no page clock. The real event loop must deliver the deferred focus within
    // kWaitMs, and afterwards no page timer is left due.
    while (!(ctrl.Element().GetState() & htmlengine::kStateFocus) && waited.elapsed() < test_waits::kWaitMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_TRUE(ctrl.Element().GetState() & htmlengine::kStateFocus);
    EXPECT_FALSE(Page().NextTimerDue());
}

TEST_F(ControlTest, SettersWriteTheElement) {
    PlainCtrl ctrl("box", &dialog.m_hwnd);
    struct Case {
        const char* name;
        std::function<bool()> set;
        const char* style;
        const char* value;
    } cases[] = {
        {"width", [&] { return ctrl.SetWidth(120); }, "width", "120dip"},
        {"height", [&] { return ctrl.SetHeight(-4); }, "height", "-4dip"},
        {"background", [&] { return ctrl.SetBackgroundColor(0xFF8000); }, "background-color",
         "rgb(0,128,255)"},
        {"no background", [&] { return ctrl.SetBackgroundColor(kNoColor); }, "background-color",
         "transparent"},
        {"text colour", [&] { return ctrl.SetTextColor(0x0000FF); }, "color", "rgb(255,0,0)"},
        {"text colour text", [&] { return ctrl.SetTextColorText("#123456"); }, "color", "#123456"},
        {"font", [&] { return ctrl.SetFontFamily("Liberation Serif"); }, "font-family", "Liberation Serif"},
        {"font size", [&] { return ctrl.SetFontSize("11pt"); }, "font-size", "11pt"},
        {"bold", [&] { return ctrl.SetBold(true, "600"); }, "font-weight", "600"},
        {"not bold", [&] { return ctrl.SetBold(false, "600"); }, "font-weight", "inherit"},
        {"italic", [&] { return ctrl.SetItalic(true); }, "font-style", "italic"},
        {"hidden", [&] { return ctrl.Show(false); }, "visibility", "hidden"},
        {"no display", [&] { return ctrl.SetDisplay(false); }, "display", "none"},
    };
    // Each setter returns true on a bound control and writes one inline style. Sizes go out in dip
    // without clamping, so -4 stays -4dip. Colours take the low byte as red: 0xFF8000 gives
    // rgb(0,128,255) and 0x0000FF gives rgb(255,0,0). kNoColor gives transparent, and
    // SetBold(false) gives inherit. Show(false) writes visibility, while SetDisplay(false) writes
    // display.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.set());
        EXPECT_EQ(ctrl.Element().GetStyle(c.style), c.value);
    }
    EXPECT_TRUE(ctrl.Enable(false));
    EXPECT_TRUE(ctrl.SetReadOnly(true));
    // Disabling and read-only together set both bits of the mask 0x180, and undoing both clears
    // them again.
    EXPECT_EQ(ctrl.Element().GetState() & 0x180u, 0x180u);
    EXPECT_TRUE(ctrl.Enable(true));
    EXPECT_TRUE(ctrl.SetReadOnly(false));
    EXPECT_EQ(ctrl.Element().GetState() & 0x180u, 0u);
    // SetText stores markup as given: entities and tags read back unchanged, and empty text is
    // accepted.
    EXPECT_TRUE(ctrl.SetText("a &amp; <b>b</b>"));
    EXPECT_EQ(ctrl.GetText(), "a &amp; <b>b</b>");
    EXPECT_TRUE(ctrl.SetText(""));
    EXPECT_EQ(ctrl.GetText(), "");
}

TEST_F(ControlTest, ModifyClassOnlyAddsANameTheClassTextLacks) {
    PlainCtrl ctrl("box", &dialog.m_hwnd);
    // ModifyClass checks the class text as a plain substring, not as a list of words, so "on"
    // inside "button" counts as present and nothing is added. SetClass replaces the whole
    // attribute.
    EXPECT_TRUE(ctrl.ModifyClass("on"));  // "button" holds "on"
    EXPECT_EQ(ctrl.Element().GetAttribute("class"), "button");
    EXPECT_TRUE(ctrl.ModifyClass("wide"));
    EXPECT_EQ(ctrl.Element().GetAttribute("class"), "button wide");
    EXPECT_TRUE(ctrl.SetClass("plain"));
    EXPECT_EQ(ctrl.Element().GetAttribute("class"), "plain");
}

TEST_F(ControlTest, ShowAfterHideGivesThePageItsOwnVisibilityBack) {
    PlainCtrl shown("box", &dialog.m_hwnd), hidden("hidden", &dialog.m_hwnd);
    // Show(true) after Show(false) drops the control's own override instead of forcing the element
    // visible. The element that the page's style sheet hides therefore stays hidden.
    for (PlainCtrl* ctrl : {&shown, &hidden}) {
        ctrl->Show(false);
        EXPECT_FALSE(Page().IsVisible(*ctrl->Element().Element()));
        ctrl->Show(true);
    }
    EXPECT_TRUE(Page().IsVisible(*shown.Element().Element()));
    EXPECT_FALSE(Page().IsVisible(*hidden.Element().Element()));
}

TEST_F(ControlTest, WithoutItsElementAControlChangesNothing) {
    PlainCtrl missing("nothere", &dialog.m_hwnd);
    QPointer<HtmlDialogWindow> noWindow;
    // There are two ways to lack an element: an id the page does not have, and a window pointer
    // that is still empty.
    PlainCtrl early("box", &noWindow);
    const std::string before = Get("box").GetOuterHtml();
    // Every call fails without touching the page, and GetText gives empty text.
    for (PlainCtrl* ctrl : {&missing, &early}) {
        EXPECT_FALSE(ctrl->IsAttached());
        EXPECT_FALSE(ctrl->Enable(false));
        EXPECT_FALSE(ctrl->Show(false));
        EXPECT_FALSE(ctrl->SetFocus(true));
        EXPECT_FALSE(ctrl->SetWidth(10));
        EXPECT_FALSE(ctrl->ModifyClass("x"));
        EXPECT_FALSE(ctrl->SetText("x"));
        EXPECT_FALSE(ctrl->SetBackgroundColor(0));
        EXPECT_FALSE(ctrl->IsActive());
        EXPECT_EQ(ctrl->GetText(), "");
    }
    EXPECT_EQ(Get("box").GetOuterHtml(), before);
    // Bound once the window exists.
    noWindow = dialog.m_hwnd;
    EXPECT_TRUE(early.IsAttached());
}

TEST_F(ControlTest, CreatePlacesNewMarkupOnceAndBindsTheFirstElementWithTheId) {
    PlainCtrl made("made", &dialog.m_hwnd);
    // Create places the markup absolutely under body, with its position and size written in dip
    // units.
    ASSERT_TRUE(made.Create(10, 20, 80, 30));
    EXPECT_EQ(made.GetText(), "made");
    EXPECT_EQ(made.Element().GetStyle("position"), "absolute");
    EXPECT_EQ(made.Element().GetStyle("left"), "10dip");
    EXPECT_EQ(made.Element().GetStyle("top"), "20dip");
    EXPECT_EQ(made.Element().GetStyle("width"), "80dip");
    EXPECT_EQ(made.Element().GetStyle("height"), "30dip");
    EXPECT_EQ(made.Element().GetParent().GetTag(), "body");

    const std::string page = CHTMElement::GetRootElement(&Page()).GetOuterHtml();
    PlainCtrl bound("box", &dialog.m_hwnd);
    ASSERT_TRUE(bound.Bind());
    // Create refuses when the control is already bound, whether by Bind or by an earlier Create,
    // and the page markup stays exactly as it was.
    EXPECT_FALSE(bound.Create(0, 0, 10, 10));
    EXPECT_FALSE(made.Create(0, 0, 10, 10));
    EXPECT_EQ(CHTMElement::GetRootElement(&Page()).GetOuterHtml(), page);

    PlainCtrl dup("dup", &dialog.m_hwnd);
    // With "dup" already on the page, Create still succeeds. The control binds the first element
    // with that id, which is the page's own, so its text reads "first".
    ASSERT_TRUE(dup.Create(0, 0, 10, 10));
    EXPECT_EQ(dup.GetText(), "first");
}

TEST_F(ControlTest, TooltipsAndActivity) {
    PlainCtrl ctrl("box", &dialog.m_hwnd), other("other", &dialog.m_hwnd);
    TooltipCtrl tooltip("Tooltip#QuillmoorDialog", &dialog.m_hwnd);
    // A control that is not a tooltip control is refused, and no titleid is written.
    EXPECT_FALSE(ctrl.SetTooltip(other));
    EXPECT_FALSE(ctrl.Element().HasAttribute("titleid"));
    // Accepting the tooltip control writes that control's id into titleid.
    EXPECT_TRUE(ctrl.SetTooltip(tooltip));
    EXPECT_EQ(ctrl.Element().GetAttribute("titleid"), "Tooltip#QuillmoorDialog");

    ctrl.m_tooltipText = "Active tip";
    EXPECT_EQ(ctrl.GetTooltipText("box"), "Active tip");
    // A disabled control is inactive. While the inactive text is empty, its tooltip falls back to
    // the active text.
    ctrl.Enable(false);
    EXPECT_FALSE(ctrl.IsActive());
    EXPECT_EQ(ctrl.GetTooltipText("box"), "Active tip");  // no inactive text set
    ctrl.m_inactiveTooltipText = "Inactive tip";
    EXPECT_EQ(ctrl.GetTooltipText("box"), "Inactive tip");
    ctrl.Enable(true);
    // Display none also makes the control inactive, and showing it again restores activity.
    ctrl.SetDisplay(false);
    EXPECT_FALSE(ctrl.IsActive());
    ctrl.SetDisplay(true);
    EXPECT_TRUE(ctrl.IsActive());
}

TEST_F(ControlTest, DestroyedControlLeavesItsElement) {
    CHTMElement box = Get("box");
    {
        PlainCtrl ctrl("box", &dialog.m_hwnd);
        // Binding attaches exactly one event handler to the element, and the destructor detaches
        // it.
        ASSERT_TRUE(ctrl.Bind());
        EXPECT_EQ(box.Element()->Handlers().size(), 1u);
    }
    EXPECT_TRUE(box.Element()->Handlers().empty());
}

TEST(ControlText, ColoursEscapingAndNumbers) {
    // The low byte is red, so 0x00FF8000 reads as red 0, green 128 and blue 255.
    EXPECT_EQ(ColorText(0x00FF8000), "rgb(0,128,255)");
    EXPECT_EQ(ColorText(kNoColor), "transparent");
    EXPECT_EQ(ColorText(0), "rgb(0,0,0)");

    QPointer<HtmlDialogWindow> none;
    PlainCtrl ctrl("x", &none);
    const std::string plain = "a < b && c > d\r\nnext  line\nlast\rend";
    // Escaping with true turns <, > and & into entities and each space into &nbsp;. Both \r\n and
    // \n become <br>, and a lone \r is dropped, so "last\rend" becomes "lastend".
    const std::string html = ctrl.EscapeText(plain, true);
    EXPECT_EQ(
        html,
        "a&nbsp;&lt;&nbsp;b&nbsp;&amp;&amp;&nbsp;c&nbsp;&gt;&nbsp;d<br>next&nbsp;&nbsp;line<br>lastend");
    // Unescaping maps &nbsp;, &lt;, &gt;, &amp; and <br> back, giving \n where \r\n stood. The
    // dropped \r does not return.
    EXPECT_EQ(ctrl.EscapeText(html, false), "a < b && c > d\nnext  line\nlastend");
    EXPECT_EQ(ctrl.EscapeText("&quot;<i>", false), "&quot;<i>");  // other entities and tags stay

    struct Case {
        const char* text;
        int value;
    } numbers[] = {{"42", 42},
                   {"  -7x", -7},
                   {"+3", 3},
                   {"abc", 0},
                   {"", 0},
                   {"1e3", 1},
                   {"- 5", 0},
                   {"99999999999", INT_MAX},
                   {"-99999999999", INT_MIN},
                   {"\t\n 12 34", 12},
                   {"2147483647", INT_MAX},
                   {"-2147483648", INT_MIN}};
    // TextToInt skips leading whitespace and reads one optional sign that must be followed
    // directly by digits. It stops at the first other character, so "1e3" gives 1. No digits gives
    // 0, "- 5" included, and values past the int range clamp to INT_MAX or INT_MIN.
    for (const Case& c : numbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ctrl.TextToInt(c.text), c.value);
    }
    EXPECT_EQ(ctrl.IntToText(-5), "-5");
    // INT_MIN is printed in full.
    EXPECT_EQ(ctrl.IntToText(INT_MIN), "-2147483648");
}

}  // namespace
