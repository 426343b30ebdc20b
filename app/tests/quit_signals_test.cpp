// Quit signals are taken by the signal thread and reach their handler on the UI thread, from the event
// loop; the hook runs on the signal thread as the signal is taken, and a signal taken before the
// application listens reaches it as it begins to.
#include <signal.h>
#include <unistd.h>

#include <QTest>
#include <atomic>

#include "app/quit_signal_thread.h"
#include "app/quit_signals.h"
#include "app/testing/quit_signal.h"
#include "testing/event_loop_waits.h"
#include "testing/test_waits.h"
#include "widgets/testing/widget_test_support.h"

namespace {

class QuitSignalsTest : public widget_test::WidgetTest {
protected:
    void SetUp() override { ASSERT_TRUE(m_thread.IsTaking()); }
    static void Send(int number) { ASSERT_TRUE(app_test::SendQuitSignal(number)); }

    CQuitSignalThread m_thread{"quit_signals_test"};
};

TEST_F(QuitSignalsTest, EachQuitSignalRunsTheHandlerFromTheEventLoop) {
    int quits = 0;
    CQuitSignals quitSignals([&] { ++quits; });
    ASSERT_TRUE(quitSignals.IsActive());
    int expected = 0;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        Send(number);
        EXPECT_EQ(quits, expected) << "the handler ran outside the event loop";
        ++expected;
        EXPECT_TRUE(QTest::qWaitFor([&] { return quits == expected; }, test_waits::kWaitMs)) << number;
    }
}

TEST_F(QuitSignalsTest, TheHookRunsOnTheSignalThreadAndPollTakesTheQuitUpWithoutTheEventLoop) {
    static std::atomic<int> hooked{0};
    static std::atomic<pid_t> hookedOn{0};
    hooked = 0;
    int quits = 0;
    CQuitSignals quitSignals([&] { ++quits; },
                             [] {
                                 hookedOn = ::gettid();
                                 ++hooked;
                             });
    ASSERT_TRUE(quitSignals.IsActive());
    Send(SIGHUP);
    ASSERT_TRUE(test_waits::PollUntil([] { return hooked == 1; }))
        << "the hook does not run before the event loop does anything";
    EXPECT_EQ(hookedOn, CQuitSignalThread::TakingThread());
    EXPECT_TRUE(quitSignals.Received());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(quitSignals.Poll());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(quitSignals.Poll()) << "one signal, one quit";
    ASSERT_TRUE(event_loop::RunTimersDueWithin(20));  // the event loop turns: nothing is left to take
    EXPECT_EQ(quits, 1);
}

// A signal that comes while start-up checks its environment, before the application listens, is its
// first quit; one object listens at a time, and once it is gone another can.
TEST_F(QuitSignalsTest, ASignalTakenBeforeAnyoneListensReachesTheFirstListener) {
    Send(SIGTERM);
    ASSERT_TRUE(test_waits::PollUntil([] { return CQuitSignalThread::Taken(); }));
    int quits = 0;
    {
        CQuitSignals early([&] { ++quits; });
        EXPECT_TRUE(early.Received());
        EXPECT_TRUE(early.Poll());
        EXPECT_EQ(quits, 1);
    }
    {
        CQuitSignals first([&] { ++quits; });
        CQuitSignals second([] {});
        EXPECT_TRUE(first.IsActive());
        EXPECT_FALSE(second.IsActive());
        EXPECT_FALSE(first.Received()) << "the early signal was taken already";
    }
    CQuitSignals again([&] { ++quits; });
    EXPECT_TRUE(again.IsActive());
    Send(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 2; }, test_waits::kWaitMs));
}

}  // namespace

// Without a signal thread nothing listens: the signals keep their default action.
TEST(QuitSignalsWithoutTheThread, NothingListens) {
    CQuitSignals quitSignals([] {});
    EXPECT_FALSE(quitSignals.IsActive());
    EXPECT_EQ(CQuitSignalThread::TakingThread(), 0);
}
