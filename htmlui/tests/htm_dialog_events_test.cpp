/*
 * Checks how a dialog answers events raised by its page: clicks on named buttons, Enter on a
 * default button, hyperlink clicks, context menus and hover tooltips. EventDialog overrides the
 * dialog hooks to record what it is asked. The fixture's Open builds the page, registers the
 * button and check box before Create, and points the global shell opener at a fake launcher, a log
 * sink and a teller that all collect into the fixture. The destructor puts back a spawning
 * launcher and empty sinks, so later tests run without these fakes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "htmlui/htm_button_ctrl.h"
#include "htmlui/htm_check_box_ctrl.h"
#include "htmlui/testing/dialog_fixture.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/testing/opener_peer.h"

namespace {

// Records each launch's arguments instead of starting anything, and returns an empty launch
// result.
struct FakeLauncher : shell::ILauncher {
    std::vector<std::vector<std::string>> launched;
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler) override {
        launched.push_back(argv);
        return {};
    }
};

// A dialog recording what the page's events asked of it.
class EventDialog : public TestDialog {
public:
    using TestDialog::TestDialog;
    int mainClicks = 0;
    std::vector<int> clickCodes;
    std::vector<SHTMContextMenuEntry> menuItems;
    bool fillAnswer = true;
    std::vector<std::pair<std::string, SHTMContextMenuCommand>> commands;
    CHTMButtonCtrl button{"btn", &m_hwnd};
    CHTMCheckBoxCtrl box{"box", &m_hwnd};

    void OnMainClick() override { ++mainClicks; }
    // Logs the click code and then lets the base dialog decide, so the named-button behaviour is
    // unchanged.
    bool OnElementClick(SHTMClickInfo& info) override {
        clickCodes.push_back(info.code);
        return TestDialog::OnElementClick(info);
    }
    bool OnFillContextMenu(const std::string&, SHTMContextMenuState&,
                           std::vector<SHTMContextMenuEntry>& items) override {
        items = menuItems;
        // fillAnswer is what the dialog reports back to the menu code, and tests may change it.
        return fillAnswer;
    }
    bool OnMenuCommand(const std::string& id, SHTMContextMenuCommand& command) override {
        commands.emplace_back(id, command);
        return true;
    }
};

// The names decide behaviour: Ok and MainClickElement are acted on by the dialog, while Other and
// the unnamed button are not. The ids "btn" and "box" match the registered controls, and the
// SELFTOOLTIP span carries its own tip in alt.
const char* kBody =
    "<button id='btn' name='Ok' style='width:80px;height:24px'>OK</button>"
    "<button id='main' name='MainClickElement' style='width:80px;height:24px'>Main</button>"
    "<button id='plain' name='Other' style='width:80px;height:24px'>Plain</button>"
    "<button id='unnamed' style='width:80px;height:24px'>Unnamed</button>"
    "<div id='box'><input type='checkbox'/><label>Remember</label></div>"
    "<p id='para'>text <span id='inner'>inner</span></p>"
    "<span id='self' SELFTOOLTIP alt='own tip'>self</span>";

struct DialogEventsTest : DialogTest {
    EventDialog dialog{"EVT", nullptr};
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    std::vector<std::string> log;
    std::vector<std::string> told;  // what the user was told

    void Open(const std::string& body = kBody) {
        AddPage("EVT", DialogPage("width=400 height=300",
                                  "<script src='HTM_SCRIPT_COMMON'></script><div>" + body + "</div>"));
        // Controls are registered before Create so that they bind when the page is built.
        dialog.RegisterControl(dialog.button);
        dialog.RegisterControl(dialog.box);
        ASSERT_TRUE(dialog.Create(nullptr, false));
        Page().SetViewSize(400, 300);
        // The opener is global, which is why the fixture's destructor restores it.
        shell::GetShellOpener().SetLauncher(launcher);
        shell::SShellOpenerPeer::SetLogSink(shell::GetShellOpener(),
                                            [this](const std::string& line) { log.push_back(line); });
        shell::GetShellOpener().SetTeller([this](const std::string& text) { told.push_back(text); });
    }
    ~DialogEventsTest() override {
        shell::GetShellOpener().SetLauncher(std::make_shared<shell::SpawnLauncher>());
        shell::SShellOpenerPeer::SetLogSink(shell::GetShellOpener(), [](const std::string&) {});
        shell::GetShellOpener().SetTeller(nullptr);
    }
    htmlengine::HtmlPage& Page() { return *dialog.Page(); }
    CHTMElement Get(const std::string& id) { return CHTMElement::GetRootElement(&Page()).FindChildById(id); }
    void ClickOn(const std::string& id) {
        const QPoint at = Page().BorderBox(*Get(id).Element())->center();
        Page().Click(at.x(), at.y());
    }
    // Five short rounds of the event loop let posted clicks and closes run before the checks.
    void Settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
};

TEST_F(DialogEventsTest, OkInAnyCaseSetsResultAndClosesAskingPressThenClose) {
    Open();
    ClickOn("btn");
    Settle();
    EXPECT_EQ(dialog.m_result, 1);
    EXPECT_FALSE(dialog.IsWindow());
    // Code 0 comes for the press, then code 8 when the window asks to close. The result is 1, and
    // the window is gone once Settle has run.
    EXPECT_EQ(dialog.clickCodes, (std::vector<int>{0, 8}));
}

TEST_F(DialogEventsTest, MainClickElementCallsHookAndKeepsResult) {
    Open();
    ClickOn("main");
    Settle();
    // MainClickElement calls OnMainClick but leaves the result at kResultCancel, yet the window
    // still closes.
    EXPECT_EQ(dialog.m_result, kResultCancel);
    EXPECT_EQ(dialog.mainClicks, 2);  // the press and the mouse click
    EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(DialogEventsTest, OtherNamesNeitherSetResultNorClose) {
    Open();
    ClickOn("plain");
    ClickOn("unnamed");
    Settle();
    EXPECT_TRUE(dialog.IsWindow());
    EXPECT_EQ(dialog.m_result, kResultCancel);
}

TEST_F(DialogEventsTest, DontMonitorSkipsQuestionsButNamedButtonsClose) {
    Open();
    // With m_dontMonitor set, OnElementClick is never called, but the Ok button still closes the
    // window.
    dialog.m_dontMonitor = true;
    ClickOn("btn");
    Settle();
    EXPECT_TRUE(dialog.clickCodes.empty());
    EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(DialogEventsTest, EnterClicksTheDefaultButtonOnlyWhenThereIsOne) {
    Open();
    struct Counter : CHTMCtrlEventOwner {
        int n = 0;
        void Hit(CHTMCtrl&, SHTMCtrlEventArgs&) { ++n; }
    } counter;
    dialog.button.AddHandler(&counter, &Counter::Hit, 0);
    // No element has the default-button role yet, so Enter does nothing.
    Page().KeyDown(13);
    Settle();
    EXPECT_EQ(counter.n, 0);
    EXPECT_TRUE(dialog.IsWindow());
    // Setting the role on the live element is enough. The next Enter posts a click that fires the
    // button's key-0 handlers once and marks it pushed.
    dialog.button.Element().SetAttribute("role", "default-button");
    Page().KeyDown(13);
    Settle();
    EXPECT_EQ(counter.n, 1);
    EXPECT_EQ(dialog.button.Element().GetAttribute("state"), "pushed");
    EXPECT_TRUE(dialog.IsWindow());  // a posted click is no press: no close
}

TEST_F(DialogEventsTest, LinksOnlyOpenWebAddressesAndAreAlwaysHandled) {
    Open("<a id='link' href=''>x</a>");
    struct Case {
        const char* href;
        bool opened;
    };
    for (const Case& c :
         {Case{"https://example.org/a", true}, Case{"moreinfo", false}, Case{"javascript:x", false},
          Case{"file:///etc/passwd", false}, Case{"-rf", false}}) {
        SCOPED_TRACE(c.href);
        launcher->launched.clear();
        // Only the https address reaches the launcher, as its last argument. The plain name,
        // javascript:, file: and "-rf" are refused, and each refusal is both logged and told, four
        // in all.
        Get("link").SetAttribute("href", c.href);
        htmlengine::Event event;
        event.group = htmlengine::kGroupBehavior;
        event.code = htmlengine::kHyperlinkClick;
        event.target = Get("link").Element();
        event.source = event.target;
        // A non-empty href counts as handled whether or not it was opened.
        EXPECT_TRUE(Page().SendEvent(event));
        ASSERT_EQ(launcher->launched.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(launcher->launched[0].back(), c.href);
        }
    }
    EXPECT_EQ(log.size(), 4u) << "each refusal is logged";
    ASSERT_EQ(told.size(), 4u) << "and told";
    // told[2] belongs to the third refused address, the file: one.
    EXPECT_EQ(told[2],
              "Can not open the link:\n/etc/passwd\n\nIt is not opened: file outside the program's folders.");
    Get("link").SetAttribute("href", "");
    htmlengine::Event empty;
    empty.group = htmlengine::kGroupBehavior;
    empty.code = htmlengine::kHyperlinkClick;
    empty.target = Get("link").Element();
    // An empty href is not handled.
    EXPECT_FALSE(Page().SendEvent(empty));
}

TEST_F(DialogEventsTest, ContextMenuCommandsReachOnlyControlsWithAState) {
    Open();
    // The page body offers no SetupContextMenu scripting method.
    EXPECT_FALSE(Page().CallScriptingMethod(Page().Body(), "SetupContextMenu").has_value());
    // In the built markup the leading separator is dropped. "A & B" loses its & and both spaces
    // become &nbsp;. "C", with both flags true, carries status='checked' and disabled.
    dialog.menuItems = {{"-", 0}, {"A & B", 11}, {"-", 0}, {"C", 12, true, true}};
    // Checking the box beforehand gives the menu state check 1, which comes back with the command.
    dialog.box.SetCheck(true);
    const QPoint at = Page().BorderBox(*dialog.box.m_label.Element())->center();
    Page().ContextMenu(at.x(), at.y());
    // m_menuText holds the id of the control the menu was opened on.
    EXPECT_EQ(dialog.m_menu.m_menuText, "box");
    const std::string markup = dialog.m_menu.GetText();
    EXPECT_NE(markup.find(">A&nbsp;&nbsp;B</li><hr QMID="), std::string::npos) << markup;
    EXPECT_NE(markup.find(" status='checked'  disabled "), std::string::npos) << markup;
    EXPECT_EQ(markup.find("<hr"), markup.rfind("<hr"));  // the leading separator is dropped
    CHTMElement item = dialog.m_menu.Element().FindFirst("li");
    ASSERT_FALSE(item.IsEmpty());
    EXPECT_TRUE(dialog.m_menu.Element().IsShown());
    const QPoint itemAt = Page().BorderBox(*item.Element())->center();
    // Clicking the first item sends command 11 to OnMenuCommand with the box's id.
    Page().Click(itemAt.x(), itemAt.y());
    ASSERT_EQ(dialog.commands.size(), 1u);
    EXPECT_EQ(dialog.commands[0].first, "box");
    EXPECT_EQ(dialog.commands[0].second.commandId, 11);
    EXPECT_EQ(dialog.commands[0].second.state.check, 1);

    // The button has no context-menu state: its menu opens but commands go nowhere. An empty
    // list keeps the old items while the menu names the new control.
    dialog.menuItems.clear();
    const QPoint buttonAt = Page().BorderBox(*Get("btn").Element())->center();
    // With an empty list the old markup stays, but the menu now names "btn". The button has no
    // menu state, so clicking an item sends no command.
    Page().ContextMenu(buttonAt.x(), buttonAt.y());
    EXPECT_EQ(dialog.m_menu.m_menuText, "btn");
    EXPECT_EQ(dialog.m_menu.GetText(), markup);
    item = dialog.m_menu.Element().FindFirst("li");
    const QPoint again = Page().BorderBox(*item.Element())->center();
    Page().Click(again.x(), again.y());
    EXPECT_EQ(dialog.commands.size(), 1u);
}

TEST_F(DialogEventsTest, HoverShowsControlTooltipsWhenAsked) {
    // Set before Open so that the registered controls get the shared tooltip's id in titleid.
    dialog.m_showTooltips = true;
    Open();
    dialog.box.m_tooltipText = "Keep <b>this</b> -> there";
    EXPECT_EQ(dialog.box.Element().GetAttribute("titleid"), "Tooltip#QuillmoorDialog");
    const QPoint at = Page().BorderBox(*dialog.box.m_label.Element())->center();
    Page().MouseIdle(at.x(), at.y());
    // The control's text is escaped with its tags kept: spaces become &nbsp;, and the > of "->"
    // becomes &gt;.
    EXPECT_EQ(dialog.m_tooltip.Title(), "Keep&nbsp;<b>this</b>&nbsp;-&gt;&nbsp;there");
    const QPoint self = Page().BorderBox(*Get("self").Element())->center();
    Page().MouseIdle(self.x(), self.y());
    // An element marked SELFTOOLTIP shows its own alt text.
    EXPECT_EQ(dialog.m_tooltip.Title(), "own tip");
    const QPoint para = Page().BorderBox(*Get("inner").Element())->center();
    Page().MouseIdle(para.x(), para.y());  // no control up the tree: nothing shown
    EXPECT_EQ(dialog.m_tooltip.Title(), "");
}

// Answers the key it is asked with, so the hover rules show which key they chose.
class KeyEchoCtrl : public CHTMCtrl {
public:
    using CHTMCtrl::CHTMCtrl;
    bool Bind() override { return IsAttached(); }
    bool Create(int, int, int, int) override { return false; }
    // Returns "key " plus the key it is given, so the tooltip title shows which key the hover
    // rules picked.
    std::string GetTooltipText(const std::string& key) override { return "key " + key; }
};

TEST_F(DialogEventsTest, HoverRulesChooseTheElementAndKey) {
    dialog.m_showTooltips = true;
    KeyEchoCtrl tree("tree", &dialog.m_hwnd), grid("grid", &dialog.m_hwnd), props("props", &dialog.m_hwnd),
        list("list", &dialog.m_hwnd);
    for (CHTMCtrl* c : std::initializer_list<CHTMCtrl*>{&tree, &grid, &props, &list}) {
        dialog.RegisterControl(*c);
    }
    // Each widget kind keeps its key in QMID on a different element: a child div of the tree and
    // of the grid, the row of the property table, and the option itself. The row's "0099" arrives
    // as 99.
    Open(
        "<div id='tree' class='Tree'><div QMID='41'><span id='t1'>node</span></div></div>"
        "<div id='grid' class='DataGridView'><div QMID='7'><span id='g1'>cell</span></div></div>"
        "<table id='props' class='PropertyCtrl'><tr QMID='0099'><td>row</td></tr></table>"
        "<select id='list'><option id='o1' QMID='5'>opt</option></select>");
    struct Case {
        const char* hovered;
        const char* title;
    };
    for (const Case& c : {Case{"#t1", "key&nbsp;41"}, Case{"#g1", "key&nbsp;7"}, Case{"td", "key&nbsp;99"},
                          Case{"#o1", "key&nbsp;5"}}) {
        SCOPED_TRACE(c.hovered);
        htmlengine::Event idle;
        idle.group = htmlengine::kGroupMouse;
        idle.code = htmlengine::kMouseIdle;
        idle.target = CHTMElement::GetRootElement(&Page()).FindFirst(c.hovered).Element();
        idle.x = -100;  // nothing there: the target counts
        idle.y = -100;
        Page().SendEvent(idle);
        EXPECT_EQ(dialog.m_tooltip.Title(), c.title);
    }
}

}  // namespace
