/*
 * Exercises the HTML dialog window from creation to teardown, through TestDialog and the
 * DialogTest fixture, whose resource map and work area the dialog code reads. The page's layout
 * popup sets the window's size and place, its title sets the window's title and icon, and values
 * fill <[...]> markers before the page text is kept. Tests then follow the modal run: close
 * questions asked of the page and of CanClose, a nested run that greys the owner's page with a
 * shim, a run over a Qt modal dialog, quitting, and deleting the dialog during a run. The rest
 * covers data requests, mouse and key input, the master style sheet, window timers and the shared
 * sheet's markup.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <cstdlib>

#include "htmlui/htm_ctrl.h"
#include "htmlui/testing/dialog_fixture.h"
#include "platform/htmlengine/html_selector.h"
#include "testing/event_loop_waits.h"
#include "testing/qt_test_scope.h"
#include "testing/test_waits.h"

namespace {

// True when the dialog has a page whose tree holds a div of class ShimColor. A nested modal run
// puts that div on its owner's page.
bool PageHasShim(CHTMDialog& dialog) {
    htmlengine::HtmlPage* page = dialog.Page();
    return page && htmlengine::SelectFirst(*page->Root(), "div.ShimColor") != nullptr;
}

using DialogWindow = DialogTest;

TEST_F(DialogWindow, LayoutElementPlacesTheWindow) {
    // A work area wide enough to hold every expected rectangle, including y = -1.
    workArea.work = QRect(-1000, -1000, 5000, 5000);
    QWidget parent;
    parent.setGeometry(100, 100, 600, 400);
    parent.show();
    struct Case {
        const char* name;
        const char* layout;
        QRect expected;
    } cases[] = {
        {"width and height centre over the parent", "width=200 height=100", QRect(300, 250, 200, 100)},
        {"x and y as they stand", "width=200 height=100 x=10 y=-1", QRect(10, -1, 200, 100)},
        {"sizes default to 100", "x=5 y=6", QRect(5, 6, 100, 100)},
    };
    // For centring, the parent's centre is (400, 300), so a 200 by 100 window goes to (300, 250).
    // Given x and y are used as they stand, and a missing width or height becomes 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddPage("LAYOUT", DialogPage(c.layout, "<p>x</p>"));
        TestDialog dialog("LAYOUT", &parent);
        ASSERT_TRUE(dialog.Create(&parent, false));
        EXPECT_EQ(dialog.GetRect(), c.expected);
        EXPECT_EQ(dialog.m_hwnd->geometry(), c.expected);
    }
    AddPage("NOLAYOUT", "<html><body>no layout</body></html>");
    TestDialog plain("NOLAYOUT", &parent);
    // Without a layout popup, CreateAt uses the given rectangle and Create falls back to 100 by
    // 100.
    ASSERT_TRUE(plain.CreateAt(40, 30, 100, 100));
    EXPECT_EQ(plain.m_hwnd->geometry(), QRect(40, 30, 100, 100));
    TestDialog defaults("NOLAYOUT", nullptr);
    ASSERT_TRUE(defaults.Create(nullptr, false));
    EXPECT_EQ(defaults.m_hwnd->size(), QSize(100, 100));
}

TEST_F(DialogWindow, InitialisationSetsUpTheWindowFromThePage) {
    // A 16 by 16 PNG built in memory, so that the title's icon attribute names a loadable image.
    resources.items["ICON.PNG"] = [] {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }();
    AddPage("INIT",
            "<html><head><title icon=\"ICON.PNG\">Welcome <[*prod]></title>"
            "<popup id=QMDialogLayout width=300 height=120 qmresizeable></popup></head>"
            "<body><button role=\"default-button\" id=ok>OK</button></body></html>");
    TestDialog dialog("INIT", nullptr);
    // Fills the <[*prod]> marker in the title.
    dialog.values["*prod"] = "Zephra";
    uint32_t stateAfterInit = 0;
    // Runs inside DoModal after initialisation. By then the default button is active and focused,
    // and EndDialog(1) ends the run with result 1.
    dialog.afterInit = [&] {
        stateAfterInit = CHTMElement::GetRootElement(dialog.Page()).FindChildById("ok").GetState();
        dialog.EndDialog(1);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), 1);
    EXPECT_TRUE(stateAfterInit & htmlengine::kStateActive);
    EXPECT_TRUE(stateAfterInit & htmlengine::kStateFocus);
    EXPECT_FALSE(dialog.IsWindow());
    // The marker is replaced in the stored page text, so the second Create below shows the filled
    // title.
    EXPECT_EQ(dialog.m_pageText.find("<[*prod]>"), std::string::npos);

    ASSERT_TRUE(dialog.Create(nullptr, false));  // a new window from the same page text
    EXPECT_EQ(dialog.m_hwnd->windowTitle(), "Welcome Zephra");
    EXPECT_FALSE(dialog.m_hwnd->windowIcon().isNull());
    EXPECT_EQ(dialog.m_hwnd->property("QMHTMDialog").toInt(), 1);
    EXPECT_TRUE(CHTMDialog::IsHtmlDialogWindow(dialog.m_hwnd));
    // qmresizeable in the layout popup becomes a resizeable attribute on the body, and the popup's
    // 300 by 120 sets the window size.
    EXPECT_TRUE(dialog.m_body.HasAttribute("resizeable"));
    EXPECT_EQ(dialog.m_hwnd->size(), QSize(300, 120));
    QWidget other;
    EXPECT_FALSE(CHTMDialog::IsHtmlDialogWindow(&other));
}

TEST_F(DialogWindow, MissingPageGivesABlankWindowThatStillRuns) {
    TestDialog dialog("NO_SUCH_PAGE", nullptr);
    dialog.afterInit = [&] { ADD_FAILURE() << "no page, no after-init step"; };
    QTimer::singleShot(0, &test_scope::Owner(), [&] { dialog.m_hwnd->close(); });
    // Without a page the run still happens. Closing the window gives result 2, and the after-init
    // step never runs.
    EXPECT_EQ(dialog.DoModal(nullptr), 2);
    EXPECT_TRUE(dialog.m_pageText.empty());
    EXPECT_EQ(dialog.m_style, 0x80C80000u);
}

TEST_F(DialogWindow, ClosingAsksThePageOnlyForTheCloseBox) {
    AddPage("CLOSE", DialogPage("width=200 height=100", "<p>close</p>"));
    {
        TestDialog dialog("CLOSE", nullptr);
        dialog.afterInit = [&] { dialog.EndDialog(1); };
        EXPECT_EQ(dialog.DoModal(nullptr), 1);
        // EndDialog asks no close questions.
        EXPECT_EQ(dialog.closeQuestions, 0);
    }
    {
        TestDialog dialog("CLOSE", nullptr);
        SHTMClickInfo asked;
        dialog.elementClick = [&](SHTMClickInfo& info) {
            asked = info;
            return true;
        };
        dialog.afterInit = [&] { dialog.m_hwnd->close(); };
        EXPECT_EQ(dialog.DoModal(nullptr), 2);
        EXPECT_EQ(dialog.closeQuestions, 1);
        // Closing the window asks the page once, as a click with code 8, the name "Close" and no
        // element.
        EXPECT_EQ(asked.code, 8);
        EXPECT_EQ(asked.name, "Close");
        EXPECT_TRUE(asked.element.IsEmpty());
    }
    {
        // A refusal from the page or from CanClose keeps the window; the program's close then ends it.
        TestDialog dialog("CLOSE", nullptr);
        int canCloseAsked = 0;
        bool stillOpen[2] = {false, false};
        dialog.elementClick = [](SHTMClickInfo&) { return false; };
        // Refuses only on its first call; the test expects two calls in all.
        dialog.canClose = [&] { return ++canCloseAsked > 1; };
        dialog.afterInit = [&] {
            // Neither close ends the window, because the page refuses the first and CanClose is
            // still consulted. EndDialog(7) then ends the run with its own result.
            dialog.m_hwnd->close();
            stillOpen[0] = dialog.IsWindow();
            dialog.elementClick = nullptr;
            dialog.m_hwnd->close();
            stillOpen[1] = dialog.IsWindow();
            dialog.EndDialog(7);
        };
        EXPECT_EQ(dialog.DoModal(nullptr), 7);
        EXPECT_TRUE(stillOpen[0]);
        EXPECT_TRUE(stillOpen[1]);
        EXPECT_EQ(canCloseAsked, 2);
    }
    {
        // hvdontmonitor in the layout stops the close question, and the close still gives 2.
        AddPage("NOMONITOR", DialogPage("width=200 height=100 hvdontmonitor", "<p>x</p>"));
        TestDialog dialog("NOMONITOR", nullptr);
        dialog.afterInit = [&] { dialog.m_hwnd->close(); };
        EXPECT_EQ(dialog.DoModal(nullptr), 2);
        EXPECT_EQ(dialog.closeQuestions, 0);
    }
}

TEST_F(DialogWindow, ModalDialogOverAnotherGreysItsPageWhileItRuns) {
    AddPage("OUTER", DialogPage("width=320 height=200",
                                "<p>Outer page</p><div id=\"command-bar\"><button>Close</button></div>"));
    AddPage("INNER", DialogPage("width=200 height=100", "<p>Inner</p>"));
    TestDialog outer("OUTER", nullptr);
    bool shimWhileInnerRuns = false, outerDisabledWhileInnerRuns = false, shimAfter = true;
    int innerResult = 0;
    // The inner dialog runs with the outer window as owner. While it runs, the outer page has the
    // shim and the outer window is disabled both as a widget and in m_enabled. Once the inner run
    // returns, the shim is gone.
    outer.afterInit = [&] {
        TestDialog inner("INNER", nullptr);
        inner.afterInit = [&] {
            shimWhileInnerRuns = PageHasShim(outer);
            outerDisabledWhileInnerRuns = !outer.m_hwnd->isEnabled() && !outer.m_enabled;
            if (const char* dir = std::getenv("ZEPHRA_HTMLUI_PNG_DIR")) {
                outer.m_hwnd->grab().save(QString(dir) + "/outer_with_shim.png");
            }
            inner.m_hwnd->close();
        };
        innerResult = inner.DoModal(outer.m_hwnd);
        shimAfter = PageHasShim(outer);
        outer.EndDialog(1);
    };
    EXPECT_EQ(outer.DoModal(nullptr), 1);
    EXPECT_TRUE(shimWhileInnerRuns);
    EXPECT_TRUE(outerDisabledWhileInnerRuns);
    EXPECT_FALSE(shimAfter);
    EXPECT_EQ(innerResult, 2);
}

TEST_F(DialogWindow, ModalRunIsAModalWindowOfTheProgramEvenOverAQtModalDialog) {
    struct PressCounter : htmlengine::EventHandler {
        std::vector<std::string> pressed;
        bool OnBehavior(const htmlengine::NodePtr&, htmlengine::Event& e) override {
            if (e.code == htmlengine::kButtonPress && e.target) {
                pressed.push_back(e.target->GetAttribute("id"));
            }
            return false;
        }
    } counter;
    AddPage("OVER", DialogPage("width=300 height=120", "<button id=\"first\">First</button>"));
    // A Qt dialog that is modal already, as Settings is when its "Check Now" opens a notification.
    QDialog settings;
    settings.setModal(true);
    settings.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &settings);
    TestDialog dialog("OVER", nullptr);
    bool modalWhileItRuns = false;
    bool ownerGreyed = true;
    dialog.afterInit = [&] {
        // The HTML window becomes the active modal widget, while the Qt dialog stays enabled and
        // is only blocked by the modality.
        modalWhileItRuns = QApplication::activeModalWidget() == dialog.m_hwnd.data();
        ownerGreyed = !settings.isEnabled();
        dialog.Page()->Root()->AttachHandler(&counter);
        // The click goes through Qt's event delivery, so the press recorded below shows that the
        // HTML window itself is not blocked.
        const QRect first = *dialog.Page()->BorderBox(
            *CHTMElement::GetRootElement(dialog.Page()).FindChildById("first").Element());
        // Through the window system, where a window blocked by a modal one gets nothing.
        QTest::mouseClick(dialog.m_hwnd.data(), Qt::LeftButton, Qt::NoModifier, first.center());
        dialog.Page()->Root()->DetachHandler(&counter);
        dialog.EndDialog(1);
    };
    EXPECT_EQ(dialog.DoModal(&settings), 1);
    EXPECT_TRUE(modalWhileItRuns);
    EXPECT_FALSE(ownerGreyed) << "the modality blocks it; disabling would grey it";
    EXPECT_EQ(counter.pressed, std::vector<std::string>{"first"});
    EXPECT_EQ(QApplication::activeModalWidget(), &settings) << "the Qt dialog is the modal window again";
    EXPECT_TRUE(settings.isEnabled());
}

TEST_F(DialogWindow, CloseForQuitEndsTheRunAtOnceWithThePresetResult) {
    AddPage("QUIT", DialogPage("width=200 height=100", "<p>x</p>"));
    QWidget owner;
    owner.show();
    TestDialog dialog("QUIT", &owner);
    dialog.canClose = [] { return false; };  // neither the page nor CanClose is asked
    dialog.afterInit = [&] {
        // CloseForQuit closes at once without asking the page or CanClose, even though CanClose
        // would refuse. It releases the modality and leaves the result at kResultCancel.
        dialog.CloseForQuit();
        EXPECT_FALSE(dialog.IsWindow());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    };
    EXPECT_EQ(dialog.DoModal(&owner), kResultCancel);
    EXPECT_TRUE(dialog.ClosedForQuit());
    EXPECT_EQ(dialog.closeQuestions, 0);
    EXPECT_TRUE(owner.isEnabled());
    dialog.canClose = nullptr;
    dialog.afterInit = [&] { dialog.EndDialog(1); };
    // The next run clears ClosedForQuit.
    EXPECT_EQ(dialog.DoModal(&owner), 1);
    EXPECT_FALSE(dialog.ClosedForQuit()) << "a later run starts afresh";
}

TEST_F(DialogWindow, DestroyingTheDialogDuringItsModalRunEndsTheLoop) {
    AddPage("GONE", DialogPage("width=200 height=100", "<p>x</p>"));
    QWidget owner;
    owner.show();
    auto* dialog = new TestDialog("GONE", &owner);
    // Deleting the dialog from a posted call during its own run ends the loop with 2 and
    // re-enables the owner.
    dialog->afterInit = [&] { QTimer::singleShot(0, &test_scope::Owner(), [dialog] { delete dialog; }); };
    EXPECT_EQ(dialog->DoModal(&owner), 2);
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(DialogWindow, DataRequestsServeControlsThenProgramResources) {
    class LogoControl : public CHTMCtrl {
    public:
        using CHTMCtrl::CHTMCtrl;
        bool Bind() override { return IsAttached(); }
        bool Create(int, int, int, int) override { return false; }
        // Registered controls are asked first and receive the full URL, fragment included.
        int LoadData(const std::string& url, std::optional<std::string>& data) override {
            asked = url;
            data = "control bytes";
            return 0;
        }
        std::string asked;
    };
    AddPage("DATA", DialogPage("width=200 height=100", "<p>x</p>"));
    resources.items["IDB_USERREPORTLOGO.PNG"] = "png bytes";
    resources.items["EMPTY.PNG"] = "";
    TestDialog dialog("DATA", nullptr);
    ASSERT_TRUE(dialog.Create(nullptr, false));
    int code = -1;
    // Before any control claims the name, the resource is found by name with the "#x" fragment set
    // aside, and the code is 0.
    EXPECT_EQ(dialog.HandleDataRequest("IDB_USERREPORTLOGO.PNG#x", &code), "png bytes");
    EXPECT_EQ(code, 0);
    LogoControl logo("IDB_USERREPORTLOGO.PNG", &dialog.m_hwnd);
    dialog.RegisterControl(logo);
    EXPECT_EQ(dialog.HandleDataRequest("IDB_USERREPORTLOGO.PNG#x", &code), "control bytes");
    EXPECT_EQ(logo.asked, "IDB_USERREPORTLOGO.PNG#x");
    auto common = dialog.HandleDataRequest("file://HTM_CTRL_COMMON", &code);
    ASSERT_TRUE(common);
    EXPECT_NE(common->find("div.ShimColor"), std::string::npos);
    struct Case {
        const char* url;
        int code;
    } misses[] = {{"NO_SUCH_NAME.PNG", 0},
                  {"", 1},
                  {"EMPTY.PNG", 1},
                  {"HTM_CTRL_SIZEGRIP.CUR", 0},
                  {"../x", 0},
                  {"/etc/passwd", 0},
                  {"http://h/x", 0}};
    // None of these yields data. The empty URL and the empty resource set code 1, and the others
    // set 0.
    for (const Case& c : misses) {
        SCOPED_TRACE(c.url);
        EXPECT_FALSE(dialog.HandleDataRequest(c.url, &code));
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(DialogWindow, MouseAndKeysOfTheWindowReachThePage) {
    // Records the presses and clicks of the buttons (bubbling behaviour events).
    struct ClickCounter : htmlengine::EventHandler {
        std::vector<std::string> clicked;
        bool OnBehavior(const htmlengine::NodePtr&, htmlengine::Event& e) override {
            // Records presses and clicks of buttons as they bubble up.
            if ((e.code == htmlengine::kButtonClick || e.code == htmlengine::kButtonPress) && e.target) {
                clicked.push_back((e.code == htmlengine::kButtonPress ? "press " : "click ") +
                                  e.target->GetAttribute("id"));
            }
            return false;
        }
    } counter;
    AddPage("INPUT", DialogPage("width=300 height=120",
                                "<button id=\"first\">First</button><button id=\"ok\" "
                                "role=\"default-button\">OK</button>"));
    TestDialog dialog("INPUT", nullptr);
    dialog.afterInit = [&] {
        dialog.Page()->Root()->AttachHandler(&counter);
        QRect first = *dialog.Page()->BorderBox(
            *CHTMElement::GetRootElement(dialog.Page()).FindChildById("first").Element());
        // The press and release reach the window as Qt events at the centre of "first" in window
        // coordinates. The expected log shows a press there and, after Tab and Return, a click on
        // "ok".
        QPointF centre = QRectF(first).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, dialog.m_hwnd->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, dialog.m_hwnd->mapToGlobal(centre),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.m_hwnd, &press);
        QCoreApplication::sendEvent(dialog.m_hwnd, &release);
        // The press moved the focus to the first button; Tab takes it on to OK, Enter clicks it.
        for (int key : {int(Qt::Key_Tab), int(Qt::Key_Return)}) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog.m_hwnd, &down);
        }
        dialog.Page()->Root()->DetachHandler(&counter);
        dialog.EndDialog(1);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), 1);
    EXPECT_EQ(counter.clicked, (std::vector<std::string>{"press first", "click ok"}));
}

TEST_F(DialogWindow, MasterStyleSheetIsSetAgainOnlyAfterItsHolderIsGone) {
    AddPage("SHEET", DialogPage("width=100 height=100", "<p>x</p>"));
    // Counts how often the master sheet's resource has been looked up.
    auto sheetLookups = [&] {
        return std::count(resources.asked.begin(), resources.asked.end(), "HTM_CTRL_MASTER.HTML");
    };
    auto first = std::make_unique<TestDialog>("SHEET", nullptr);
    ASSERT_TRUE(first->Create(nullptr, false));
    // first loads the sheet and second reuses it. Once first is deleted and its deferred deletions
    // run, third loads the sheet again, even though second still exists.
    EXPECT_EQ(sheetLookups(), 1);
    TestDialog second("SHEET", nullptr);
    ASSERT_TRUE(second.Create(nullptr, false));
    EXPECT_EQ(sheetLookups(), 1);
    first.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestDialog third("SHEET", nullptr);
    ASSERT_TRUE(third.Create(nullptr, false));
    EXPECT_EQ(sheetLookups(), 2);
}

TEST_F(DialogWindow, MasterStyleSheetNeedsAResourceWithText) {
    resources.items["EMPTY_SHEET.HTML"] = "";
    // A missing resource and an empty one both fail.
    EXPECT_FALSE(CHTMDialog::SetMasterStyleSheet("NO_SUCH_SHEET", &resources));
    EXPECT_FALSE(CHTMDialog::SetMasterStyleSheet("EMPTY_SHEET", &resources));
    EXPECT_TRUE(CHTMDialog::SetMasterStyleSheet("HTM_CTRL_MASTER", &resources));
}

TEST_F(DialogWindow, WindowTimersTickIntoOnTimerUntilKilled) {
    AddPage("TIMER", DialogPage("width=100 height=100", "<p>x</p>"));
    TestDialog dialog("TIMER", nullptr);
    // Without a window SetTimer fails, and with one the keep-on-top id is still refused.
    EXPECT_FALSE(dialog.SetTimer(1, 10));  // no window yet
    ASSERT_TRUE(dialog.Create(nullptr, true));
    EXPECT_FALSE(dialog.SetTimer(kKeepOnTopTimerId, 10));
    std::vector<unsigned> ticks;
    // KillTimer is called from within the third tick.
    dialog.timer = [&](unsigned id) {
        ticks.push_back(id);
        if (ticks.size() == 3) {
            dialog.KillTimer(1);
        }
    };
    ASSERT_TRUE(dialog.SetTimer(1, 5));
    QElapsedTimer waited;
    waited.start();
    while (ticks.size() < 3 && waited.elapsed() < test_waits::kWaitMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    ASSERT_TRUE(event_loop::RunTimersDueWithin(50));  // ten more ticks' time: none comes
    EXPECT_EQ(ticks, (std::vector<unsigned>{1, 1, 1}));
}

TEST_F(DialogWindow, SharedSheetAndMarkupReachThePage) {
    AddPage("SHARED",
            DialogPage("width=360 height=160 qmresizeable",
                       "<p>Library <b>3.2</b> is up to date. "
                       "<span class=\"HtmlCtrlHasContextMenu\">Units</span></p>"
                       "<div id=\"command-bar\"><button role=\"default-button\" name=\"OK\">OK</button>"
                       "<button name=\"CANCEL\">Cancel</button></div>"));
    TestDialog dialog("SHARED", nullptr);
    ASSERT_TRUE(dialog.Create(nullptr, true));
    CHTMElement root = CHTMElement::GetRootElement(dialog.Page());
    // Both the menu and the tooltip elements are present on the page.
    EXPECT_FALSE(root.FindChildById("MenuCHTMLDialog").IsEmpty());
    EXPECT_FALSE(root.FindChildById("Tooltip#QuillmoorDialog").IsEmpty());
    QImage image = dialog.m_hwnd->grab().toImage();
    // The top-middle pixel, just inside the window, shows the body colour.
    EXPECT_EQ(image.pixelColor(image.width() / 2, 5), QColor(0xF0, 0xF0, 0xF0));  // the shared body colour
    // The context-menu mark comes from the program's pictures; the size grip names a picture no
    // resource has: asked for, not found, not drawn.
    auto asked = [&](const std::string& name) {
        return std::find(resources.asked.begin(), resources.asked.end(), name) != resources.asked.end();
    };
    EXPECT_TRUE(asked("HTM_CTRL_CONTEXTMENUMARK.IMAGE"));
    EXPECT_TRUE(asked("HTM_CTRL_SIZEGRIP.CUR"));
    // The corner where a size grip would be drawn still shows the body colour.
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), QColor(0xF0, 0xF0, 0xF0));
    if (const char* dir = std::getenv("ZEPHRA_HTMLUI_PNG_DIR")) {
        image.save(QString(dir) + "/dialog.png");
    }
}

}  // namespace
