// Test support: a walk over a list through the list's own cursor operation (GetWheelGroup, NextPart,
// GetNext, ...) that ends, or fails the test naming the walk. A cursor that does not advance would
// otherwise go on for ever and hold the run until its time limit, saying nothing of the fault.
//
//   test_walks::CBoundedWalk walk("the wheel groups");
//   for (bool restart = true; walk.Step() && list.GetWheelGroup(restart, out); restart = false) { ... }
//
// Shared by the tests of every module.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

namespace test_walks {

class CBoundedWalk {
public:
    // More steps than any list a test walks has.
    static constexpr std::size_t kDefaultLimit = 100000;

    // `what` names the list in the failure; `limit` is more steps than the list can take.
    explicit CBoundedWalk(std::string what, std::size_t limit = kDefaultLimit)
        : m_what(std::move(what)), m_limit(limit) {}

    // Counts one step of the walk, to be taken before the cursor moves: false, with the test failed
    // once, when the walk has taken `limit` steps and not ended.
    bool Step() {
        if (m_steps < m_limit) {
            ++m_steps;
            return true;
        }
        if (!m_failed) {
            m_failed = true;
            ADD_FAILURE() << "the walk over " << m_what << " did not end after " << m_limit
                          << " steps: its cursor does not advance";
        }
        return false;
    }

private:
    std::string m_what;
    std::size_t m_limit;
    std::size_t m_steps = 0;
    bool m_failed = false;
};

}  // namespace test_walks
