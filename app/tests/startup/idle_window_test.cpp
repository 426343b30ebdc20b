// An idle program sleeps: once its window shows a page and the work done ahead at idle has ended,
// no timer of the program or of Qt fires and no call is queued, in any of its threads, while nothing
// happens, so the process is not woken up. A timer that ticks on (a poll), however slowly, would wake
// it for nothing, and so would a thread that queues a call to the window now and then: once the timers
// that start-up and the pick set going have fired, no object of any thread holds a timer.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "app/tests/startup/startup_test_support.h"
#include "app/zephra_app.h"
#include "document/zephra_doc.h"
#include "testing/qt_object_timers.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

// Counts the timer events and queued calls delivered to any object of any thread, by the object that
// gets them, and tells how long none has come. Qt tells each event it delivers, in every thread, to the
// callbacks it keeps for tools.
class CEventWatch {
public:
    CEventWatch() {
        const std::lock_guard lock(s_mutex);
        s_watch = this;
        m_sinceLast.start();
        QInternal::registerCallback(QInternal::EventNotifyCallback, &Delivered);
    }
    ~CEventWatch() {
        QInternal::unregisterCallback(QInternal::EventNotifyCallback, &Delivered);
        const std::lock_guard lock(s_mutex);
        s_watch = nullptr;
    }
    CEventWatch(const CEventWatch&) = delete;
    CEventWatch& operator=(const CEventWatch&) = delete;

    bool QuietFor(qint64 milliseconds) const {
        const std::lock_guard lock(s_mutex);
        return m_sinceLast.elapsed() >= milliseconds;
    }
    // The timers that fired and the calls queued since the watch began, with their counts.
    std::string Delivered() const {
        const std::lock_guard lock(s_mutex);
        std::string text;
        for (const auto& [name, count] : m_delivered) {
            text += "  " + name + ": " + std::to_string(count) + "\n";
        }
        return text;
    }

private:
    // Qt's callback: `data` holds the receiver and the event; false lets the event go on.
    static bool Delivered(void** data) {
        const auto* receiver = static_cast<QObject*>(data[0]);
        const auto* event = static_cast<QEvent*>(data[1]);
        if (event->type() != QEvent::Timer && event->type() != QEvent::MetaCall) {
            return false;
        }
        const std::string name = (event->type() == QEvent::Timer ? "timer of " : "queued call to ") +
                                 test_timers::TimerOwnerName(receiver) +
                                 (receiver->thread() == qApp->thread() ? "" : " (in another thread)");
        const std::lock_guard lock(s_mutex);
        if (s_watch != nullptr) {
            ++s_watch->m_delivered[name];
            s_watch->m_sinceLast.restart();
        }
        return false;
    }

    static inline std::mutex s_mutex;
    static inline CEventWatch* s_watch = nullptr;
    QElapsedTimer m_sinceLast;
    std::map<std::string, int> m_delivered;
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
    // event or a queued call in any thread. Then no timer of any thread may be left to fire, however
    // long its interval, but for Qt's pixmap
    // cache's: while it holds pixmaps (the style's, once a window painted) it looks every 30 s for
    // those no longer used, which nothing short of not caching turns off.
    const CEventWatch watch;
    const bool quiet = QTest::qWaitFor([&] { return watch.QuietFor(3000); }, test_waits::kWaitMs);
    EXPECT_TRUE(quiet) << "timers kept firing or calls queued in the idle program for "
                       << test_waits::kWaitMs / 1000 << " s:\n"
                       << watch.Delivered();
    EXPECT_EQ(timers.Held({"QPMCache"}), "")
        << "timers that would fire in the idle program; delivered so far:\n"
        << watch.Delivered();
    app.ExitInstance();
}

}  // namespace
}  // namespace startup_test
