// Quit signals reach their handler on the UI thread, after the signal handler returned.
#include <QTest>
#include <atomic>
#include <csignal>

#include "app/quit_signals.h"
#include "testing/event_loop_waits.h"
#include "testing/test_waits.h"
#include "widgets/testing/widget_test_support.h"

namespace {

class QuitSignalsTest : public widget_test::WidgetTest {};

TEST_F(QuitSignalsTest, EachQuitSignalRunsTheHandlerFromTheEventLoop) {
    int quits = 0;
    CQuitSignals quitSignals([&] { ++quits; });
    ASSERT_TRUE(quitSignals.IsActive());
    int expected = 0;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::raise(number), 0);
        EXPECT_EQ(quits, expected) << "the handler ran inside the signal handler";
        ++expected;
        EXPECT_TRUE(QTest::qWaitFor([&] { return quits == expected; }, test_waits::kWaitMs)) << number;
    }
}

TEST_F(QuitSignalsTest, TheSignalSafeHookRunsInTheHandlerAndPollTakesTheQuitUpWithoutTheEventLoop) {
    static std::atomic<int> hooked{0};
    hooked = 0;
    int quits = 0;
    CQuitSignals quitSignals([&] { ++quits; }, [] { ++hooked; });
    ASSERT_TRUE(quitSignals.IsActive());
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_EQ(hooked, 1) << "the hook runs inside the signal handler, before the event loop does anything";
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(quitSignals.Poll());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(quitSignals.Poll()) << "one signal, one quit";
    ASSERT_TRUE(event_loop::RunTimersDueWithin(20));  // the event loop turns: nothing is left to take
    EXPECT_EQ(quits, 1);
}

TEST_F(QuitSignalsTest, OneObjectOwnsTheSignalsAndItsEndRestoresTheHandlersBefore) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        int quits = 0;
        CQuitSignals first([&] { ++quits; });
        CQuitSignals second([] {});
        EXPECT_TRUE(first.IsActive());
        EXPECT_FALSE(second.IsActive());
        struct sigaction now {};
        ::sigaction(SIGHUP, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_IGN);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);

    // The signals can be owned again once the first owner is gone.
    int quits = 0;
    CQuitSignals again([&] { ++quits; });
    EXPECT_TRUE(again.IsActive());
    ::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, test_waits::kWaitMs));
}

}  // namespace
