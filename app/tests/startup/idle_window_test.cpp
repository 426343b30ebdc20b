// An idle program sleeps: once its window shows a page and the work done ahead at idle has ended,
// no timer of the program or of Qt fires while nothing happens, so the process is not woken up. A
// timer that ticks on (a poll), however slowly, would wake it for nothing: once the timers that
// start-up and the pick set going have fired, no object of the main thread holds a timer.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <map>
#include <string>

#include "app/tests/startup/startup_test_support.h"
#include "app/zephra_app.h"
#include "document/zephra_doc.h"
#include "testing/qt_object_timers.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

// Counts the timer events the application delivers, by the object that gets them, and tells how long
// none has come.
class CTimerWatch : public QObject {
public:
    CTimerWatch() {
        m_sinceLast.start();
        qApp->installEventFilter(this);
    }
    ~CTimerWatch() override { qApp->removeEventFilter(this); }
    CTimerWatch(const CTimerWatch&) = delete;
    CTimerWatch& operator=(const CTimerWatch&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            ++m_fired[test_timers::TimerOwnerName(watched)];
            m_sinceLast.restart();
        }
        return false;
    }

    bool QuietFor(qint64 milliseconds) const { return m_sinceLast.elapsed() >= milliseconds; }
    // The timers that fired since the watch began, with their counts.
    std::string Fired() const {
        std::string text;
        for (const auto& [name, count] : m_fired) {
            text += "  " + name + ": " + std::to_string(count) + "\n";
        }
        return text;
    }

private:
    QElapsedTimer m_sinceLast;
    std::map<std::string, int> m_fired;
};

using IdleWindowTest = CInstalledProgramTest;

TEST_F(IdleWindowTest, NoTimerFiresWhileNothingHappens) {
    ASSERT_TRUE(test_timers::CObjectTimers::Followed()) << "this Qt does not tell its objects to a hook";
    const test_timers::CObjectTimers timers;
    bool warmedUp = false;
    SZephraAppOptions options = m_user.Options(CInstallation::Get().Root() / "machine.json");
    options.commandLine = "selobj=" + std::to_string(kA320);
    options.onStage = [&warmedUp](const std::string& stage) {
        warmedUp = warmedUp || stage == "warm-up ended";
    };
    CZephraApp app(std::move(options));
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app.Document()->IsSelected(kA320) && warmedUp; }, test_waits::kWaitMs))
        << "the A320-200's pages did not show: selected " << app.Document()->IsSelected(kA320)
        << ", warmed up " << warmedUp;

    // What start-up and the pick set going ends on its own (each once): three seconds without a timer
    // event. Then no timer may be left to fire, however long its interval, but for Qt's pixmap
    // cache's: while it holds pixmaps (the style's, once a window painted) it looks every 30 s for
    // those no longer used, which nothing short of not caching turns off.
    const CTimerWatch watch;
    const bool quiet = QTest::qWaitFor([&] { return watch.QuietFor(3000); }, test_waits::kWaitMs);
    EXPECT_TRUE(quiet) << "timers kept firing in the idle window for " << test_waits::kWaitMs / 1000
                       << " s:\n"
                       << watch.Fired();
    EXPECT_EQ(timers.Held({"QPMCache"}), "") << "timers that would fire in the idle window; fired so far:\n"
                                             << watch.Fired();
    app.ExitInstance();
}

}  // namespace
}  // namespace startup_test
