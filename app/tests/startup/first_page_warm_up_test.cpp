// The first page's once-per-run work, done at idle after start-up: it waits for the main window's
// first paint, stops for a pick that comes first, changes no pixel of the page, and a quit while
// steps are left ends it with the window.
#include <QGuiApplication>
#include <QPaintEvent>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/testing/peers.h"
#include "app/tests/startup/startup_test_support.h"
#include "document/view/first_page_warm_up.h"
#include "document/view/testing/peers.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "platform/printengine/qt/testing/peers.h"
#include "testing/event_loop_waits.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

// Tells whether the window it watches has been painted.
class CPaintSeen : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
    bool painted = false;
};

// A program in this process that records the start-up stages it reports and, per stage, whether the
// main window had been painted by then.
class CWatchedProgram {
public:
    explicit CWatchedProgram(SZephraAppOptions options) {
        options.onStage = [this](const std::string& stage) {
            if (stage == "frame") {
                m_app->MainFrame()->installEventFilter(&m_seen);
            }
            stages.push_back(stage);
            paintedAt.push_back(m_seen.painted);
        };
        m_app = std::make_unique<CZephraApp>(std::move(options));
    }
    CZephraApp& App() { return *m_app; }
    bool Start() { return m_app->InitInstance(); }
    bool WaitForPaint() {
        return QTest::qWaitFor([this] { return m_seen.painted; }, test_waits::kWaitMs);
    }
    bool Reported(const std::string& stage) const {
        return std::find(stages.begin(), stages.end(), stage) != stages.end();
    }
    std::vector<std::string> stages;
    std::vector<bool> paintedAt;

private:
    CPaintSeen m_seen;
    std::unique_ptr<CZephraApp> m_app;
};

// The preview's page as it shows now, down to the footer (whose print time changes by the minute).
QImage PageAboveFooter(CZephraView& view) {
    const QRect page = view.Preview().PageBox().intersected(view.Preview().viewport()->rect());
    const QImage shown = view.Preview().viewport()->grab().toImage();
    return shown.copy(page.adjusted(0, 0, 0, -page.height() / 10));
}

// Picks the A320-200 in the tree as the user does and waits until its General page is painted.
QImage PickA320(CZephraApp& app) {
    CZephraView& view = *app.View();
    CPaintSeen pagePainted;
    view.Preview().viewport()->installEventFilter(&pagePainted);
    EXPECT_TRUE(ClickDownTo(app.MainFrame()->LeftForm().Tree(), "A320-200"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.Document()->IsSelected(kA320); }, test_waits::kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.Preview().isVisible() && pagePainted.painted; },
                                test_waits::kWaitMs));
    view.Preview().viewport()->removeEventFilter(&pagePainted);
    return PageAboveFooter(view);
}

using FirstPageWarmUpTest = CInstalledProgramTest;

TEST_F(FirstPageWarmUpTest, RunsAfterTheFirstPaintAndLeavesThePageAsItIsWithout) {
    QImage prepared;
    {
        CWatchedProgram program(m_user.Options(CInstallation::Get().Root() / "machine.json"));
        ASSERT_TRUE(program.Start());
        ASSERT_NE(program.App().View(), nullptr);
        ASSERT_TRUE(program.WaitForPaint());
        const qsizetype windows = QGuiApplication::allWindows().size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.Reported("warm-up ended"); }, test_waits::kWaitMs));
        ASSERT_NE(SZephraAppPeer::FirstPageWarmUp(program.App()), nullptr);
        EXPECT_EQ(SFirstPageWarmUpPeer::StepsRun(*SZephraAppPeer::FirstPageWarmUp(program.App())),
                  CFirstPageWarmUp::StepCount());
        EXPECT_EQ(QGuiApplication::allWindows().size(), windows) << "the window the cursor was read on stays";
        EXPECT_EQ(program.stages.back(), "warm-up ended");
        EXPECT_TRUE(program.paintedAt.back()) << "the work waits for the window's first paint";
        EXPECT_FALSE(program.App().Document()->HasSelection());
        EXPECT_FALSE(program.App().View()->Preview().isVisible()) << "nothing is shown before a pick";
        // The preview's canvas is made at the size the preview takes, and the first page keeps it.
        printengine::PagePreview& preview = program.App().View()->Preview();
        const QSize canvas = printengine::SPagePreviewPeer::CanvasSize(preview);
        EXPECT_FALSE(canvas.isEmpty()) << "the canvas is prepared ahead";
        prepared = PickA320(program.App());
        const double ratio = preview.devicePixelRatioF();
        EXPECT_EQ(canvas, QSize(qRound(preview.contentsRect().width() * ratio),
                                qRound(preview.contentsRect().height() * ratio)));
        EXPECT_EQ(printengine::SPagePreviewPeer::CanvasSize(preview), canvas)
            << "the first page paints into the prepared canvas";
    }
    CSODefDBReader::Instance().Close();

    // The same pick before anything was done ahead: the work stops, and the page is the same.
    CUserFolders otherUser;
    CWatchedProgram program(otherUser.Options(CInstallation::Get().Root() / "machine.json"));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForPaint());
    CPaintSeen pagePainted;
    program.App().View()->Preview().viewport()->installEventFilter(&pagePainted);
    ASSERT_TRUE(program.App().Document()->SelectObject(kA320, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.Reported("warm-up ended"); }, test_waits::kWaitMs));
    ASSERT_NE(SZephraAppPeer::FirstPageWarmUp(program.App()), nullptr);
    EXPECT_LT(SFirstPageWarmUpPeer::StepsRun(*SZephraAppPeer::FirstPageWarmUp(program.App())),
              CFirstPageWarmUp::StepCount());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagePainted.painted; }, test_waits::kWaitMs))
        << "the page is not painted";
    program.App().View()->Preview().viewport()->removeEventFilter(&pagePainted);
    const QImage unprepared = PageAboveFooter(*program.App().View());
    ASSERT_FALSE(prepared.isNull());
    ASSERT_EQ(prepared.size(), unprepared.size());
    EXPECT_TRUE(prepared == unprepared) << "the page differs where glyphs were rasterised ahead";
}

// A new size of the window (maximised, say) takes a new canvas and zoom: once the zoom has followed
// it, the canvas is made again at the size the preview takes now, before any pick.
TEST_F(FirstPageWarmUpTest, ANewSizeOfTheWindowIsPreparedForAgain) {
    CWatchedProgram program(m_user.Options(CInstallation::Get().Root() / "machine.json"));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForPaint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.Reported("warm-up ended"); }, test_waits::kWaitMs));
    printengine::PagePreview& preview = program.App().View()->Preview();
    const QSize before = printengine::SPagePreviewPeer::CanvasSize(preview);
    CMainFrame& frame = *program.App().MainFrame();
    frame.resize(frame.size() + QSize(300, 200));
    const auto ends = [&] {
        return std::count(program.stages.begin(), program.stages.end(), "warm-up ended");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends() == 2; }, test_waits::kWaitMs));
    const double ratio = preview.devicePixelRatioF();
    EXPECT_EQ(printengine::SPagePreviewPeer::CanvasSize(preview),
              QSize(qRound(preview.contentsRect().width() * ratio),
                    qRound(preview.contentsRect().height() * ratio)));
    EXPECT_NE(printengine::SPagePreviewPeer::CanvasSize(preview), before);
    EXPECT_FALSE(program.App().Document()->HasSelection());
}

// Picks an airplane (as the document takes a pick) at the turn of the event loop after the step that
// made the window the busy cursor is read on, before the step that reads the cursor on it.
class CPickBetweenTheCursorSteps : public QObject {
public:
    explicit CPickBetweenTheCursorSteps(CZephraApp& app) : m_app(app) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const CFirstPageWarmUp* warmUp = SZephraAppPeer::FirstPageWarmUp(m_app);
        if (!picked && warmUp != nullptr && watched == warmUp && event->type() == QEvent::MetaCall &&
            SFirstPageWarmUpPeer::HoldsCursorWindow(*warmUp)) {
            picked = m_app.Document()->SelectObject(kA320, false);
        }
        return false;
    }
    bool picked = false;

private:
    CZephraApp& m_app;
};

// A pick that stops the steps between the window made for the cursor and the cursor read on it lets
// that window go; a new size of the window after it runs the steps again, the window made again
// before the cursor is read on it (not the one let go), and every step runs.
TEST_F(FirstPageWarmUpTest, ANewSizeAfterAPickBetweenTheCursorStepsRunsThemAgain) {
    CWatchedProgram program(m_user.Options(CInstallation::Get().Root() / "machine.json"));
    CPickBetweenTheCursorSteps pick(program.App());
    QCoreApplication::instance()->installEventFilter(&pick);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForPaint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.Reported("warm-up ended"); }, test_waits::kWaitMs));
    QCoreApplication::instance()->removeEventFilter(&pick);
    ASSERT_TRUE(pick.picked) << "the steps ended before the window for the cursor was made";
    const CFirstPageWarmUp& warmUp = *SZephraAppPeer::FirstPageWarmUp(program.App());
    EXPECT_FALSE(SFirstPageWarmUpPeer::HoldsCursorWindow(warmUp)) << "the window made for the cursor stays";
    const qsizetype windows = QGuiApplication::allWindows().size();
    CMainFrame& frame = *program.App().MainFrame();
    frame.resize(frame.size() + QSize(300, 200));
    const auto ends = [&] {
        return std::count(program.stages.begin(), program.stages.end(), "warm-up ended");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends() == 2; }, test_waits::kWaitMs));
    EXPECT_EQ(SFirstPageWarmUpPeer::StepsRun(warmUp), CFirstPageWarmUp::StepCount());
    EXPECT_EQ(QGuiApplication::allWindows().size(), windows) << "the window the cursor was read on stays";
    EXPECT_TRUE(program.App().Document()->IsSelected(kA320));
}

TEST_F(FirstPageWarmUpTest, EndsWithTheWindowOnAQuit) {
    CWatchedProgram program(m_user.Options(CInstallation::Get().Root() / "machine.json"));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForPaint());
    // "Exit" while steps are left: the glyphs wait for the zoom to follow the window's new size.
    ASSERT_NE(SZephraAppPeer::FirstPageWarmUp(program.App()), nullptr);
    ASSERT_FALSE(SFirstPageWarmUpPeer::IsFinished(*SZephraAppPeer::FirstPageWarmUp(program.App())));
    program.App().MainFrame()->close();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return SZephraAppPeer::IsShutDown(program.App()); }, test_waits::kWaitMs));
    EXPECT_EQ(SZephraAppPeer::FirstPageWarmUp(program.App()), nullptr);
    EXPECT_EQ(program.App().ExitCode(), 0);
    // The steps it had left never run on the window and view that are gone.
    ASSERT_TRUE(event_loop::RunTimersDueWithin(3 * CZephraView::kResizeZoomDelayMs));
    EXPECT_FALSE(program.Reported("warm-up ended"));
}

}  // namespace
}  // namespace startup_test
