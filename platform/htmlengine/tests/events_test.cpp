#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>

#include "platform/htmlengine/testing/page_fixture.h"
#include "platform/htmlengine/testing/page_image.h"
#include "platform/htmlengine/testing/peers.h"

namespace htmlengine {
namespace {

using testing::LoadedPage;

// Writes "<name> <group letter> <code in hex>" for every event it sees; handles the codes it is
// told to.
class Recorder : public EventHandler {
public:
    Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    std::vector<uint32_t> handle;  // codes (with phase) answered as handled

    bool OnMouse(const NodePtr&, Event& e) override { return Record('m', e); }
    bool OnKey(const NodePtr&, Event& e) override { return Record('k', e); }
    bool OnFocus(const NodePtr&, Event& e) override { return Record('f', e); }
    bool OnBehavior(const NodePtr&, Event& e) override { return Record('b', e); }

private:
    bool Record(char group, const Event& e) {
        char code[16];
        std::snprintf(code, sizeof code, "%x", e.code);
        log_.push_back(name_ + " " + group + " " + code);
        return std::find(handle.begin(), handle.end(), e.code) != handle.end();
    }
    std::string name_;
    std::vector<std::string>& log_;
};

std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& part) {
    std::vector<std::string> out;
    for (const auto& line : log) {
        if (line.find(part) != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

constexpr const char* kNested = R"(<html><body>
<div id="outer"><div id="inner"><button id="btn" style="width:80px;height:30px">Go</button></div></div>
<input type="text" id="txt" value="1"/>
<div id="box"><input type="checkbox" id="chk"/><label id="lab">Agree</label></div>
<button id="def" role="default-button">OK</button>
</body></html>)";

struct NestedPage : LoadedPage {
    std::vector<std::string> log;
    Recorder body{"body", log}, outer{"outer", log}, btn{"btn", log};
    NestedPage() : LoadedPage(kNested) {
        page.Body()->AttachHandler(&body);
        Find("#outer")->AttachHandler(&outer);
        Find("#btn")->AttachHandler(&btn);
    }
    QPoint Centre(const char* selector) {
        auto box = page.BorderBox(*Find(selector));
        EXPECT_TRUE(box) << selector;
        return box ? box->center() : QPoint();
    }
};

TEST(Events, PointerClickSinksThenBubblesThroughNestedHandlers) {
    NestedPage p;
    QPoint c = p.Centre("#btn");
    p.page.Click(c.x(), c.y());
    std::vector<std::string> pointer;
    for (const auto& line : p.log) {
        if (line.find(" f ") == std::string::npos) {
            pointer.push_back(line);
        }
    }
    EXPECT_EQ(pointer,
              (std::vector<std::string>{
                  "body m 8004", "outer m 8004", "btn m 8004", "btn m 4",  "outer m 4",  "body m 4",  //
                  "body b 8001", "outer b 8001", "btn b 8001", "btn b 1",  "outer b 1",  "body b 1",  //
                  "body m 8003", "outer m 8003", "btn m 8003", "btn m 3",  "outer m 3",  "body m 3",  //
                  "body m 80ff", "outer m 80ff", "btn m 80ff", "btn m ff", "outer m ff", "body m ff"}));
}

TEST(Events, AHandledEventStopsBothPhases) {
    NestedPage p;
    p.outer.handle = {kSinking | kButtonPress};
    QPoint c = p.Centre("#btn");
    p.page.Click(c.x(), c.y());
    EXPECT_EQ(Only(p.log, " b "), (std::vector<std::string>{"body b 8001", "outer b 8001"}));
}

TEST(Events, OneClickAtAButtonsCentreReachesItOnce) {
    NestedPage p;
    QPoint c = p.Centre("#btn");
    ASSERT_EQ(p.page.ElementAt(c.x(), c.y()), p.Find("#btn"));
    p.page.Click(c.x(), c.y());
    EXPECT_EQ(Only(p.log, "btn m 80ff").size(), 1u);
    EXPECT_EQ(Only(p.log, "btn m ff").size(), 1u);
    // A pointer click is never also a button click.
    EXPECT_TRUE(Only(p.log, "btn b 8000").empty());
    EXPECT_TRUE(Only(p.log, "btn b 0").empty());
    // It took the focus.
    EXPECT_EQ(p.page.Focus(), p.Find("#btn"));
}

TEST(Events, PressAndReleaseOnDifferentElementsIsNoClick) {
    NestedPage p;
    QPoint c = p.Centre("#btn");
    QPoint other = p.Centre("#def");
    p.page.MouseDown(c.x(), c.y());
    p.page.MouseUp(other.x(), other.y());
    EXPECT_TRUE(Only(p.log, "ff").empty());
}

TEST(Events, EnterOnAFocusedButtonClicksItOnce) {
    NestedPage p;
    p.page.SetState(p.Find("#btn"), kStateFocus, 0);
    p.log.clear();
    p.page.KeyDown(13);
    EXPECT_EQ(Only(p.log, "btn b"), (std::vector<std::string>{"btn b 8000", "btn b 0"}));
    EXPECT_EQ(Only(p.log, "btn k"), (std::vector<std::string>{"btn k 8000", "btn k 0"}));
}

// A handler that posts a click to the default button on Enter, as the dialogs do.
class DefaultButtonPoster : public EventHandler {
public:
    explicit DefaultButtonPoster(HtmlPage& page) : page_(page) {}
    bool OnKey(const NodePtr&, Event& e) override {
        if (e.code == kKeyDown && e.keyCode == 13) {
            Event click;
            click.group = kGroupBehavior;
            click.code = kButtonClick;
            click.target = SelectFirst(*page_.Root(), "[role='default-button']");
            click.source = click.target;
            page_.PostEvent(click);
        }
        return false;
    }

private:
    HtmlPage& page_;
};

TEST(Events, EnterGivesOneClickWhenTheDialogPostsOneForItsDefaultButton) {
    NestedPage p;
    std::vector<std::string> defLog;
    Recorder def("def", defLog);
    p.Find("#def")->AttachHandler(&def);
    DefaultButtonPoster poster(p.page);
    p.page.Body()->AttachHandler(&poster);
    p.page.SetState(p.Find("#btn"), kStateFocus, 0);
    p.page.KeyDown(13);
    EXPECT_TRUE(Only(p.log, "btn b").empty());
    EXPECT_EQ(Only(defLog, " b "), (std::vector<std::string>{"def b 8000", "def b 0"}));
}

TEST(Events, FocusMovesWithLostAndGotEvents) {
    NestedPage p;
    std::vector<std::string> txtLog;
    Recorder txt("txt", txtLog);
    p.Find("#txt")->AttachHandler(&txt);
    p.page.SetState(p.Find("#btn"), kStateFocus, 0);
    EXPECT_EQ(Only(p.log, "btn f"), (std::vector<std::string>{"btn f 8002", "btn f 2"}));
    p.log.clear();
    p.page.SetState(p.Find("#txt"), kStateFocus, 0);
    EXPECT_EQ(Only(p.log, "btn f"), (std::vector<std::string>{"btn f 8003", "btn f 3"}));
    EXPECT_EQ(Only(txtLog, " f "), (std::vector<std::string>{"txt f 8002", "txt f 2"}));
    EXPECT_FALSE(p.Find("#btn")->State() & kStateFocus);
    EXPECT_TRUE(p.Find("#txt")->State() & kStateFocus);
    // Setting the bit again on the focused element sends nothing.
    txtLog.clear();
    p.page.SetState(p.Find("#txt"), kStateFocus, 0);
    EXPECT_TRUE(txtLog.empty());
}

TEST(Events, ClickOnALabelTogglesItsCheckBoxAndAnnouncesTheChange) {
    NestedPage p;
    std::vector<std::string> boxLog;
    Recorder box("box", boxLog);
    p.Find("#box")->AttachHandler(&box);
    QPoint label = p.Centre("#lab");
    p.page.Click(label.x(), label.y());
    EXPECT_TRUE(p.Find("#chk")->State() & kStateChecked);
    EXPECT_EQ(Only(boxLog, "box b 8002").size(), 1u);
    QPoint chk = p.Centre("#chk");
    p.page.Click(chk.x(), chk.y());
    EXPECT_FALSE(p.Find("#chk")->State() & kStateChecked);
    EXPECT_EQ(Only(boxLog, "box b 8002").size(), 2u);
    // A handler that handles the click keeps the box as it is.
    box.handle = {kSinking | kMouseClick};
    p.page.Click(chk.x(), chk.y());
    EXPECT_FALSE(p.Find("#chk")->State() & kStateChecked);
}

TEST(Events, WheelCarriesNotchesUpOrTenThousandPlusNotchesDown) {
    NestedPage p;
    struct Wheel : EventHandler {
        std::vector<int> states;
        bool OnMouse(const NodePtr&, Event& e) override {
            if (e.code == kMouseWheel) {
                states.push_back(e.buttonState);
            }
            return false;
        }
    } wheel;
    p.Find("#txt")->AttachHandler(&wheel);
    QPoint c = p.Centre("#txt");
    p.page.Wheel(c.x(), c.y(), 2);
    p.page.Wheel(c.x(), c.y(), -3);
    EXPECT_EQ(wheel.states, (std::vector<int>{2, 10003}));
}

TEST(Events, WheelSpinsIntegerInputsWithinTheirLimits) {
    LoadedPage p(
        "<html><body><input id='n' type='integer' value='8' style='width:80px' step='2' max='11'/>"
        "<input id='t' type='text' value='8'/></body></html>");
    QPoint n = p.page.BorderBox(*p.Find("#n"))->center();
    p.page.Wheel(n.x(), n.y(), 1);
    EXPECT_EQ(p.page.GetValue(*p.Find("#n")).ToText(), "10");
    p.page.Wheel(n.x(), n.y(), 1);  // 12 is above the maximum
    EXPECT_EQ(p.page.GetValue(*p.Find("#n")).ToText(), "11");
    p.page.Wheel(n.x(), n.y(), -3);
    EXPECT_EQ(p.page.GetValue(*p.Find("#n")).ToText(), "5");
    QPoint t = p.page.BorderBox(*p.Find("#t"))->center();
    p.page.Wheel(t.x(), t.y(), 1);  // plain text inputs do not spin
    EXPECT_EQ(p.page.GetValue(*p.Find("#t")).ToText(), "8");
}

TEST(Events, TypedCharactersEditTheFocusedTextInput) {
    NestedPage p;
    struct CommaToPoint : EventHandler {
        bool OnKey(const NodePtr&, Event& e) override {
            if (e.code == (kSinking | kKeyChar) && e.keyCode == ',') {
                e.keyCode = '.';
            }
            return false;
        }
    } comma;
    NodePtr txt = p.Find("#txt");
    txt->AttachHandler(&comma);
    p.page.SetState(txt, kStateFocus, 0);
    p.page.Char(',');
    p.page.Char('5');
    p.page.Char(U'\u00B0');
    EXPECT_EQ(p.page.GetValue(*txt).ToText(), "1.5\xC2\xB0");
    p.page.KeyDown(8);
    EXPECT_EQ(p.page.GetValue(*txt).ToText(), "1.5");
    p.page.SetState(txt, kStateReadOnly, 0);
    p.page.Char('7');
    EXPECT_EQ(p.page.GetValue(*txt).ToText(), "1.5");
}

TEST(Events, TabMovesTheFocusInDocumentOrder) {
    NestedPage p;
    p.page.KeyDown(9);
    EXPECT_EQ(p.page.Focus(), p.Find("#btn"));
    p.page.KeyDown(9);
    EXPECT_EQ(p.page.Focus(), p.Find("#txt"));
    p.page.KeyDown(9, kModShift);
    EXPECT_EQ(p.page.Focus(), p.Find("#btn"));
}

class TimerCounter : public EventHandler {
public:
    std::vector<std::pair<int64_t, int>> fired;  // (clock, id)
    int stopAfter = 1000;
    HtmlPage* page = nullptr;
    bool stopItself = false;
    bool OnTimer(const NodePtr& element, Event& e) override {
        fired.emplace_back(page->Now(), e.timerId);
        if (stopItself) {
            page->SetTimer(element, e.timerId, 0);
            return false;
        }
        return static_cast<int>(fired.size()) < stopAfter;
    }
};

TEST(Timers, FireOnThePagesClockUntilTheirHandlerLetsGo) {
    NestedPage p;
    TimerCounter counter;
    counter.page = &p.page;
    counter.stopAfter = 3;
    NodePtr btn = p.Find("#btn");
    btn->AttachHandler(&counter);
    p.page.SetTimer(btn, 7, 100);
    p.page.AdvanceTime(99);
    EXPECT_TRUE(counter.fired.empty());
    p.page.AdvanceTime(1);
    p.page.AdvanceTime(1000);
    EXPECT_EQ(counter.fired, (std::vector<std::pair<int64_t, int>>{{100, 7}, {200, 7}, {300, 7}}));
    EXPECT_FALSE(SHtmlPagePeer::HasTimer(p.page, *btn, 7));
}

TEST(Timers, AStoppedOrRestartedTimerFollowsItsLastSetting) {
    NestedPage p;
    TimerCounter counter;
    counter.page = &p.page;
    counter.stopItself = true;
    NodePtr btn = p.Find("#btn");
    btn->AttachHandler(&counter);
    p.page.SetTimer(btn, -1, 100);
    p.page.SetTimer(btn, 2, 50);
    p.page.SetTimer(btn, 2, 0);  // stopped before it fires
    p.page.AdvanceTime(500);
    EXPECT_EQ(counter.fired, (std::vector<std::pair<int64_t, int>>{{100, -1}}));
    EXPECT_FALSE(p.page.NextTimerDue());
    // A timer of an element that is gone fires no more.
    NodePtr orphan = p.page.CreateElement("div");
    p.page.SetTimer(orphan, 1, 10);
    orphan.reset();
    p.page.AdvanceTime(20);
    EXPECT_FALSE(p.page.NextTimerDue());
}

TEST(Timers, TheHostHearsOfChangesAndStartedTimersButNotOfLayouts) {
    NestedPage p;
    int told = 0;
    p.page.SetChangeListener([&] { ++told; });
    p.page.EnsureLayout();
    htmlengine::PaintPageImage(p.page);
    EXPECT_EQ(told, 0);
    NodePtr btn = p.Find("#btn");
    btn->SetAttribute("class", "x");
    EXPECT_EQ(told, 1);
    p.page.SetTimer(btn, 3, 100);
    EXPECT_EQ(told, 2);
    p.page.SetTimer(btn, 3, 0);  // stopping needs no schedule
    EXPECT_EQ(told, 2);
}

TEST(Methods, ThePagesScriptMethodsAndUnknownNames) {
    NestedPage p;
    NodePtr txt = p.Find("#txt");
    EXPECT_EQ(p.page.CallMethod(txt, "toPixels", {Value::Text("100dip")}), Value::Int(100));
    EXPECT_EQ(p.page.CallMethod(txt, "toPixels", {Value::Text("7px")}), Value::Int(7));
    EXPECT_EQ(p.page.CallMethod(txt, "toPixels", {Value::Text("12pt")}), Value::Int(16));
    EXPECT_TRUE(p.page.CallMethod(txt, "toPixels", {Value::Text("wide")}).IsUndefined());
    EXPECT_TRUE(p.page.CallMethod(txt, "toPixels", {}).IsUndefined());
    EXPECT_TRUE(p.page.CallMethod(txt, "doSomething", {Value::Int(1)}).IsUndefined());
    EXPECT_TRUE(p.page.CallMethod(nullptr, "toPixels", {Value::Text("1dip")}).IsUndefined());
    p.page.CallMethod(txt, "setSelection", {Value::Int(0), Value::Int(0x7FFFFFFF)});
    EXPECT_EQ(txt->Selection(), (std::pair<int, int>{0, 0x7FFFFFFF}));
    EXPECT_TRUE(p.page.CallMethod(p.Find("#btn"), "setSelection", {Value::Int(0)}).IsUndefined());
    EXPECT_EQ(p.page.GraphicsCaps(), 1);
}

// The body's side of the context-menu script: answers SetupContextMenu for a marked element.
class ContextMenuHost : public EventHandler {
public:
    explicit ContextMenuHost(HtmlPage& page) : page_(page) {}
    std::string marked;
    bool answer = true;
    bool OnScriptingCall(const NodePtr&, Event& e) override {
        if (e.name != "SetupContextMenu") {
            return false;
        }
        NodePtr m = SelectFirst(*page_.Root(), "[CONTEXT_MENU_ELEM='1']");
        if (!m) {
            return false;
        }
        m->RemoveAttribute("CONTEXT_MENU_ELEM");
        marked = m->GetAttribute("id");
        e.result = Value::Bool(answer);
        return true;
    }

private:
    HtmlPage& page_;
};

TEST(Events, ContextMenuRequestOfAPageWithTheCommonScriptShowsTheDialogsMenu) {
    const char* page =
        "<html><head><script src='HTM_SCRIPT_COMMON'></script></head><body>"
        "<button id='b' style='width:60px;height:20px'>x</button>"
        "<menu.context id='MenuCHTMLDialog'><li>Copy</li></menu></body></html>";
    LoadedPage p(page);
    ContextMenuHost host(p.page);
    p.page.Body()->AttachHandler(&host);
    auto box = p.page.BorderBox(*p.Find("#b"));
    ASSERT_TRUE(box);
    p.page.ContextMenu(box->center().x(), box->center().y());
    EXPECT_EQ(host.marked, "b");
    NodePtr menu = p.Find("#MenuCHTMLDialog");
    ASSERT_TRUE(menu->Popup());
    EXPECT_EQ(menu->Popup()->y, box->center().y());
    EXPECT_TRUE(p.page.IsVisible(*menu));
    // A press outside the menu closes it.
    p.page.MouseDown(1, 299);
    EXPECT_FALSE(menu->Popup());
    // A refused set-up shows nothing.
    host.answer = false;
    p.page.ContextMenu(box->center().x(), box->center().y());
    EXPECT_FALSE(menu->Popup());
}

TEST(Events, ContextMenuWithoutTheCommonScriptIsLeftToHandlers) {
    LoadedPage p("<html><body><p id='x'>text</p><menu.context id='MenuCHTMLDialog'></menu></body></html>");
    ContextMenuHost host(p.page);
    p.page.Body()->AttachHandler(&host);
    p.page.ContextMenu(5, 5);
    EXPECT_TRUE(host.marked.empty());
    EXPECT_FALSE(p.Find("#MenuCHTMLDialog")->Popup());
}

TEST(Events, PostedEventsWaitForTheQueue) {
    NestedPage p;
    Event e;
    e.group = kGroupBehavior;
    e.code = kButtonClick;
    e.target = p.Find("#btn");
    p.page.PostEvent(e);
    EXPECT_TRUE(p.log.empty());
    p.page.DispatchPostedEvents();
    EXPECT_EQ(Only(p.log, "btn b"), (std::vector<std::string>{"btn b 8000", "btn b 0"}));
}

}  // namespace
}  // namespace htmlengine

namespace htmlengine {
namespace {

// Gives the tooltip element on a tooltip request, as the dialogs do when they have a text.
class TooltipHost : public EventHandler {
public:
    NodePtr tip;
    int requests = 0;
    bool OnBehavior(const NodePtr&, Event& e) override {
        if (e.code != kTooltipRequest) {
            return false;
        }
        ++requests;
        if (e.popup || !tip) {
            return false;
        }
        e.popup = tip;
        return true;
    }
};

TEST(Events, AResolvingPointerAsksForATooltipAndShowsTheOneGiven) {
    testing::LoadedPage p(
        "<html><body><button id='b' style='width:60px;height:20px'>x</button>"
        "<button id='n' titleid='named' style='width:60px;height:20px'>y</button>"
        "<popup id='tip'>Tip</popup><popup id='named'>Named</popup></body></html>");
    TooltipHost host;
    p.page.Body()->AttachHandler(&host);
    auto b = p.page.BorderBox(*p.Find("#b"));
    p.page.MouseIdle(b->center().x(), b->center().y());
    EXPECT_EQ(host.requests, 1);
    EXPECT_FALSE(p.Find("#tip")->Popup());
    host.tip = p.Find("#tip");
    p.page.MouseIdle(b->center().x(), b->center().y());
    ASSERT_TRUE(p.Find("#tip")->Popup());
    EXPECT_GT(p.Find("#tip")->Popup()->y, b->center().y());
    // An element naming its tooltip gets that one; the host leaves such a request alone.
    auto n = p.page.BorderBox(*p.Find("#n"));
    p.page.MouseIdle(n->center().x(), n->center().y());
    EXPECT_TRUE(p.Find("#named")->Popup());
}

// A rest's tooltip stays while the pointer moves on the element it rested on, and hides when it
// moves onto another element or leaves the view.
TEST(Events, ARestsTooltipHidesWhenThePointerMovesOffItsElement) {
    testing::LoadedPage p(
        "<html><body><button id='b' style='width:60px;height:20px'>x</button>"
        "<button id='c' style='width:60px;height:20px'>y</button><popup id='tip'>Tip</popup></body></html>");
    TooltipHost host;
    p.page.Body()->AttachHandler(&host);
    host.tip = p.Find("#tip");
    const QRect b = *p.page.BorderBox(*p.Find("#b"));
    const QRect c = *p.page.BorderBox(*p.Find("#c"));
    p.page.MouseIdle(b.center().x(), b.center().y());
    ASSERT_TRUE(host.tip->Popup());
    p.page.MouseMove(b.center().x() + 5, b.center().y());
    EXPECT_TRUE(host.tip->Popup()) << "still on the element";
    p.page.MouseMove(c.center().x(), c.center().y());
    EXPECT_FALSE(host.tip->Popup()) << "on another element";
    p.page.MouseIdle(c.center().x(), c.center().y());
    ASSERT_TRUE(host.tip->Popup());
    p.page.MouseLeave();
    EXPECT_FALSE(host.tip->Popup()) << "out of the view";
    EXPECT_FALSE(p.Find("#c")->State() & kStateHover);
}

// A rest's tooltip stays where it shows, inside the view and the body that clips it: left of the
// pointer at the right edge, above it at the bottom, never under it.
TEST(Events, ARestsTooltipStaysInTheView) {
    testing::LoadedPage p(
        "<html><body style='margin:0;padding:10px;height:280px;overflow:hidden'>"
        "<div id='all' style='height:280px'></div>"
        "<popup id='tip' style='width:150px;height:40px'>Tip</popup></body></html>");
    TooltipHost host;
    p.page.Body()->AttachHandler(&host);
    host.tip = p.Find("#tip");
    const QRect view(10, 10, 380, 280);  // the body's content box
    for (const QPoint at : {QPoint(20, 20), QPoint(390, 20), QPoint(20, 290), QPoint(390, 290)}) {
        p.page.MouseMove(at.x(), at.y());
        p.page.MouseIdle(at.x(), at.y());
        ASSERT_TRUE(host.tip->Popup()) << at.x() << "," << at.y();
        const QRect box = *p.page.BorderBox(*host.tip);
        EXPECT_TRUE(view.contains(box)) << at.x() << "," << at.y() << ": " << box.x() << "," << box.y();
        EXPECT_FALSE(box.contains(at)) << at.x() << "," << at.y();
    }
}

}  // namespace
}  // namespace htmlengine

namespace htmlengine {
namespace {

// Space on the focused element: a button is clicked, a check box ticked and unticked, a radio button
// selected (its group cleared), an element made focusable for a command clicked; in a text input
// it is typed. Enter on such an element clicks it too, and follows a link.
TEST(Events, SpaceAndEnterActOnTheFocusedControl) {
    testing::LoadedPage p(
        "<html><body><button id='btn'>Go</button><input type='checkbox' id='chk'/>"
        "<input type='radio' name='g' id='a' checked/><input type='radio' name='g' id='b'/>"
        "<a id='more' tabindex='0'>More...</a><a id='link' href='notes.html'>Notes</a>"
        "<input type='text' id='txt'/><button id='off' disabled>Off</button></body></html>");
    std::vector<std::string> log;
    Recorder btn("btn", log), chk("chk", log), more("more", log), link("link", log), txt("txt", log),
        off("off", log);
    for (auto& [selector, recorder] : std::vector<std::pair<const char*, Recorder*>>{{"#btn", &btn},
                                                                                     {"#chk", &chk},
                                                                                     {"#more", &more},
                                                                                     {"#link", &link},
                                                                                     {"#txt", &txt},
                                                                                     {"#off", &off}}) {
        p.Find(selector)->AttachHandler(recorder);
    }
    const auto press = [&](const char* selector, int key) {
        p.page.SetState(p.Find(selector), kStateFocus, 0);
        log.clear();
        p.page.KeyDown(key);
        if (key == 32) {
            p.page.Char(U' ');
        }
        return log;
    };
    EXPECT_EQ(Only(press("#btn", 32), "btn b"), (std::vector<std::string>{"btn b 8000", "btn b 0"}));
    EXPECT_EQ(Only(press("#more", 32), "more b"), (std::vector<std::string>{"more b 8000", "more b 0"}));
    EXPECT_EQ(Only(press("#more", 13), "more b"), (std::vector<std::string>{"more b 8000", "more b 0"}));
    EXPECT_EQ(Only(press("#link", 13), "link b"), (std::vector<std::string>{"link b 8080", "link b 80"}));
    EXPECT_EQ(Only(press("#chk", 32), "chk b"), (std::vector<std::string>{"chk b 8002", "chk b 2"}));
    EXPECT_TRUE(p.Find("#chk")->State() & kStateChecked);
    press("#chk", 32);
    EXPECT_FALSE(p.Find("#chk")->State() & kStateChecked);
    press("#b", 32);
    EXPECT_TRUE(p.Find("#b")->State() & kStateChecked);
    EXPECT_FALSE(p.Find("#a")->State() & kStateChecked);
    EXPECT_TRUE(Only(press("#txt", 32), "txt b 0").empty()) << "a blank typed, nothing clicked";
    EXPECT_EQ(p.Find("#txt")->EditText(), " ");
    p.page.SetState(p.Find("#off"), kStateFocus, 0);
    EXPECT_TRUE(Only(press("#off", 32), "off b").empty());
}

// The focused control is ringed with a dotted line just outside its box; nothing is drawn there
// while the focus is elsewhere.
TEST(Render, TheFocusedControlIsRinged) {
    testing::LoadedPage p(
        "<html><body style='background:white'><button id='btn' style='margin:20px;border:none;"
        "background:#00688C'>OK</button><input type='radio' id='yes' style='margin:20px'/></body></html>");
    const auto ringPixels = [&](const char* selector) {
        const QImage image = htmlengine::PaintPageImage(p.page);
        const QRect box = *p.page.BorderBox(*p.Find(selector));
        int dark = 0;
        for (int x = box.left() - 2; x <= box.right() + 2; ++x) {
            for (const int y : {box.top() - 2, box.bottom() + 2}) {
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return dark;
    };
    EXPECT_EQ(ringPixels("#btn"), 0);
    EXPECT_EQ(ringPixels("#yes"), 0);
    p.page.SetState(p.Find("#btn"), kStateFocus, 0);
    EXPECT_GT(ringPixels("#btn"), p.page.BorderBox(*p.Find("#btn"))->width() / 2);
    p.page.SetState(p.Find("#yes"), kStateFocus, 0);
    EXPECT_EQ(ringPixels("#btn"), 0);
    EXPECT_GT(ringPixels("#yes"), 5);
}

TEST(Events, ARadioButtonClickChecksItAndClearsItsGroup) {
    testing::LoadedPage p(
        "<html><body><input type='radio' name='g' id='a' checked/>"
        "<widget type='radio' name='g' id='b'/><input type='radio' name='other' id='c' checked/>"
        "</body></html>");
    auto b = p.page.BorderBox(*p.Find("#b"));
    ASSERT_TRUE(b);
    p.page.Click(b->center().x(), b->center().y());
    EXPECT_TRUE(p.Find("#b")->State() & kStateChecked);
    EXPECT_FALSE(p.Find("#a")->State() & kStateChecked);
    EXPECT_TRUE(p.Find("#c")->State() & kStateChecked);
}

}  // namespace
}  // namespace htmlengine

namespace htmlengine {
namespace {

TEST(Events, MenuPopupsAnnounceThemselvesAndTheirItems) {
    testing::LoadedPage p(
        "<html><body><button id='b' style='width:60px;height:20px'>x</button>"
        "<menu.context id='m'><li id='one'>One</li><li id='two'>Two</li></menu></body></html>");
    std::vector<std::string> log;
    struct MenuLog : EventHandler {
        std::vector<std::string>* log;
        bool OnBehavior(const NodePtr&, Event& e) override {
            if (!(e.code & kSinking)) {
                log->push_back(std::to_string(e.code) + " " + e.target->GetAttribute("id"));
            }
            return false;
        }
    } menuLog;
    menuLog.log = &log;
    p.page.Body()->AttachHandler(&menuLog);
    NodePtr menu = p.Find("#m");
    ASSERT_TRUE(p.page.ShowPopup(menu, *p.Find("#b")));
    p.page.ShowPopup(menu, *p.Find("#b"));  // shown already: no second request
    auto two = p.page.BorderBox(*p.Find("#two"));
    ASSERT_TRUE(two);
    p.page.MouseMove(two->center().x(), two->center().y());
    p.page.MouseMove(two->center().x() + 1, two->center().y());  // same item: nothing new
    p.page.Click(two->center().x(), two->center().y());
    EXPECT_EQ(log, (std::vector<std::string>{"7 m", "8 m", "10 two", "11 two", "9 m"}));
    EXPECT_FALSE(menu->Popup());
}

}  // namespace
}  // namespace htmlengine
