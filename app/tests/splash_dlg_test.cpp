// The start-up splash: its page, its countdown, a click, and the wait that keeps events flowing.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "app/splash_dlg.h"
#include "app/testing/peers.h"
#include "htmlui/htm_element.h"
#include "htmlui/testing/fixed_work_area.h"
#include "testing/test_waits.h"
#include "widgets/testing/widget_test_support.h"

namespace {

class SplashTest : public widget_test::WidgetTest {
protected:
    static CHTMElement Element(CHTMSplashDlg& splash, const std::string& id) {
        return CHTMElement::GetRootElement(splash.Page()).FindChildById(id);
    }
    static void Settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
};

// Counts the quit events that reach the application.
class QuitCounter : public QObject {
public:
    int quits = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        quits += event->type() == QEvent::Quit ? 1 : 0;
        return false;
    }
};

TEST_F(SplashTest, TheProgramsSplashShowsAtOnceWithPictureAndVersion) {
    CHTMZPHSplash splash("3.2.7.15");
    ASSERT_TRUE(splash.IsWindow());
    EXPECT_TRUE(splash.IsVisible());
    EXPECT_EQ(SSplashPeer::Countdown(splash), 8);
    EXPECT_EQ(splash.m_hwnd->size(), QSize(720, 392));
    const Qt::WindowFlags flags = splash.m_hwnd->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Element(splash, "versionInfo").GetText(), "3.2.7.15");
    EXPECT_EQ(Element(splash, "versionInfo").GetStyle("left"), "116dip");
    EXPECT_EQ(Element(splash, "clickArea").GetStyle("width"), "720dip");
    EXPECT_EQ(splash.m_hwnd->windowTitle(), "Splash Dialog");

    // The picture fills the window: its dark top edge, not the page's plain background colour.
    Settle();
    const QImage shot = splash.m_hwnd->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(720, 392));
    EXPECT_EQ(shot.pixelColor(360, 2).name(), QColor(0x0d, 0x27, 0x40).name());
    if (const char* folder = std::getenv("ZEPHRA_SCREENSHOT_DIR")) {
        shot.save(QString::fromLocal8Bit(folder) + "/splash.png");
    }
}

// On a screen smaller than the picture (1024x768 at 150 %: 683 x 512 layout pixels) the splash
// shrinks as a whole, picture and click area with it, and stays on the screen.
TEST_F(SplashTest, OnAScreenSmallerThanThePictureItShrinksWhole) {
    FixedWorkArea area;
    area.work = area.desktop = QRect(0, 0, 683, 512);
    SetWorkAreaSource(&area);
    {
        CHTMZPHSplash splash("3.2.7.15");
        const QSize shrunk(681, 392 * 681 / 720);
        EXPECT_EQ(splash.m_hwnd->size(), shrunk);
        EXPECT_TRUE(area.work.contains(splash.m_hwnd->geometry()));
        EXPECT_EQ(Element(splash, "clickArea").GetStyle("width"), "681dip");
        Settle();
        // The picture fills the window to its far corner: its light bottom edge, not the page's
        // plain background colour.
        const QImage shot = splash.m_hwnd->grab().toImage();
        ASSERT_EQ(shot.size(), shrunk);
        EXPECT_NE(shot.pixelColor(shrunk.width() - 2, shrunk.height() - 2).name(),
                  QColor(0x1b, 0x44, 0x69).name());
    }
    SetWorkAreaSource(nullptr);
}

TEST_F(SplashTest, WithoutAClickItHidesOnTheNinthTick) {
    CHTMZPHSplash splash("3.2");
    // The ticks are the test's own: the window's timer, which a tick's pumping of events could let
    // fire on a slow machine, is stopped.
    splash.KillTimer(CHTMSplashDlg::kCountdownTimerId);
    for (int tick = 1; tick <= 8; ++tick) {
        splash.OnTimer(CHTMSplashDlg::kCountdownTimerId);
        ASSERT_TRUE(splash.IsVisible()) << "tick " << tick;
        EXPECT_EQ(SSplashPeer::Countdown(splash), 8 - tick);
    }
    splash.OnTimer(CHTMSplashDlg::kCountdownTimerId);
    EXPECT_FALSE(splash.IsVisible());
    EXPECT_EQ(SSplashPeer::Countdown(splash), -1);
    EXPECT_TRUE(splash.IsWindow());  // hidden, not closed
}

TEST_F(SplashTest, CountdownsOfZeroAndOfNoTime) {
    CHTMZPHSplash splash("3.2");
    // Zero seconds: the first real tick of the window timer hides it.
    splash.Show(true, 0);
    EXPECT_EQ(SSplashPeer::Countdown(splash), 0);
    EXPECT_TRUE(splash.IsVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.IsVisible(); }, test_waits::kWaitMs));

    // Minus one second counts nothing and never hides it; lower values stop at -1.
    splash.Show(true, -1);
    EXPECT_EQ(SSplashPeer::Countdown(splash), -1);
    for (int tick = 0; tick < 20; ++tick) {
        splash.OnTimer(CHTMSplashDlg::kCountdownTimerId);
    }
    EXPECT_TRUE(splash.IsVisible());
    splash.Show(true, -1000);
    EXPECT_EQ(SSplashPeer::Countdown(splash), -1);
    splash.Show(false, 4);
    EXPECT_FALSE(splash.IsVisible());
    EXPECT_EQ(SSplashPeer::Countdown(splash), -1);
}

TEST_F(SplashTest, AClickHidesItStopsTheCountdownAndClosesTheWindow) {
    auto splash = std::make_unique<CHTMZPHSplash>("3.2");
    Settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash->m_hwnd, test_waits::kWaitMs));
    QTest::mouseClick(splash->m_hwnd, Qt::LeftButton, Qt::NoModifier, QPoint(40, 370));  // anywhere
    EXPECT_FALSE(splash->IsVisible());
    EXPECT_EQ(SSplashPeer::Countdown(*splash), -1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash->IsWindow(); }, test_waits::kWaitMs));
    splash->OnTimer(CHTMSplashDlg::kCountdownTimerId);  // a late tick changes nothing
    EXPECT_EQ(SSplashPeer::Countdown(*splash), -1);
    splash.reset();  // the start-up's end still destroys the object cleanly
    Settle();
}

TEST_F(SplashTest, TheWaitKeepsEventsFlowingTakesItsFullTimeAndDropsQuitRequests) {
    CHTMZPHSplash splash("3.2");
    splash.Show(true, 0);  // hides on the first tick, which only the wait can deliver
    QuitCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    // Both quit requests come from the event loop, which only the wait runs: they come while it waits.
    bool posted = false;
    bool asked = false;
    QTimer::singleShot(0, &test_scope::Owner(), [&posted] {
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        posted = true;
    });
    QTimer::singleShot(0, &test_scope::Owner(), [&asked] {
        QCoreApplication::quit();
        asked = true;
    });
    splash.SetWaitMilliseconds(700);
    QElapsedTimer clock;
    clock.start();
    splash.WaitAndPump();
    const qint64 waited = clock.elapsed();
    Settle();
    QCoreApplication::instance()->removeEventFilter(&counter);
    EXPECT_TRUE(posted && asked) << "the quit requests came during the wait";
    EXPECT_FALSE(splash.IsVisible());
    EXPECT_TRUE(splash.IsWindow());  // a quit taken by the application would have closed it
    EXPECT_EQ(counter.quits, 0);
    EXPECT_GE(waited, 700);
}

// Work given to the wait takes the place of its sleep, a slice at a time: an event that comes meanwhile
// is handled between two slices, the work is not asked again once it is done, and the wait keeps its
// length.
TEST_F(SplashTest, TheWaitDoesItsWorkInSlicesWithEventsBetweenAndKeepsItsLength) {
    CHTMZPHSplash splash("3.2");
    bool timerFired = false;
    int slices = 0;
    int sliceAfterTimer = 0;  // the first slice that found the timer's event handled
    QTimer::singleShot(0, &test_scope::Owner(), [&timerFired] { timerFired = true; });
    splash.SetIdleWork([&](const QDeadlineTimer& until) {
        ++slices;
        if (timerFired && sliceAfterTimer == 0) {
            sliceAfterTimer = slices;
        }
        while (!until.hasExpired()) {
        }
        return slices == 5;
    });
    splash.SetWaitMilliseconds(300);
    QElapsedTimer clock;
    clock.start();
    splash.WaitAndPump();
    const qint64 waited = clock.elapsed();
    EXPECT_EQ(slices, 5);
    EXPECT_EQ(sliceAfterTimer, 2) << "the event waited for the work to end";
    EXPECT_GE(waited, 300);
}

}  // namespace
