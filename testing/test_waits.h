// Test support: how long a test waits for a condition (a window shown, a process ended, a timer fired,
// a file written) before it fails naming what it waited for. A minute: what takes a moment on a quiet
// machine gets it many times over on a busy one, and a test checks what happened, never how long it
// took (the times are the benchmarks' figures, bench/). Shared by the tests of every module.
#pragma once

#include <chrono>
#include <thread>

namespace test_waits {

inline constexpr int kWaitMs = 60000;
inline constexpr std::chrono::milliseconds kWait{kWaitMs};

// Looks at `condition` every 10 ms until it holds, for up to kWait; whether it held. For tests without
// an event loop (a Qt test waits with QTest::qWaitFor, which goes on handling events).
template <class TCondition>
bool PollUntil(TCondition&& condition) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace test_waits
