// Test support: the requests to open help (TakeHelpRequest) counted by a clock of the test's own for
// the object's life, so that a test in the program's first second, or right after another test's
// request, is not refused; the program's clock again afterwards. Either way the count starts afresh.
#pragma once

#include <chrono>

#include "services/help.h"

class CHelpTestClock {
public:
    CHelpTestClock() {
        SetHelpClock([this] { return m_now; });
    }
    ~CHelpTestClock() { SetHelpClock({}); }
    CHelpTestClock(const CHelpTestClock&) = delete;
    CHelpTestClock& operator=(const CHelpTestClock&) = delete;

    // Moves the clock on past the time between two requests: the next request is taken.
    void PastTheGuard() { m_now += kHelpRepeatGuard; }

private:
    std::chrono::milliseconds m_now = kHelpRepeatGuard;  // past the program's first second
};
