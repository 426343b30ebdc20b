// Test support: a walk over a list through the list's own cursor operation (GetWheelGroup, NextPart,
// GetNext, ...) that ends, or fails the test naming the walk. A cursor that does not advance would
// otherwise go on for ever and hold the run until its time limit, saying nothing of the fault.
//
//   test_walks::CBoundedWalk walk("the wheel groups");
//   for (bool restart = true; walk.Step() && list.GetWheelGroup(restart, out); restart = false) { ... }
//
// Walks nest: when a walk fails, the walks it runs inside stop with it, without a failure of their
// own, so that one fault is told once and not once per step of every walk around it.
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

    // `what` names the list in the failure; `limit` is more steps than the list can take. The walk runs
    // inside the walks of this thread that live while it is made.
    explicit CBoundedWalk(std::string what, std::size_t limit = kDefaultLimit)
        : m_what(std::move(what)), m_limit(limit), m_outer(Innermost()) {
        Innermost() = this;
    }
    ~CBoundedWalk() { Innermost() = m_outer; }
    CBoundedWalk(const CBoundedWalk&) = delete;
    CBoundedWalk& operator=(const CBoundedWalk&) = delete;

    // Counts one step of the walk, to be taken before the cursor moves: false when the walk has
    // taken `limit` steps and not ended, with the test failed once, and from then on, as for every
    // walk it runs inside.
    bool Step() {
        if (m_stopped) {
            return false;
        }
        if (m_steps < m_limit) {
            ++m_steps;
            return true;
        }
        ADD_FAILURE() << "the walk over " << m_what << " did not end after " << m_limit
                      << " steps: its cursor does not advance";
        for (CBoundedWalk* walk = this; walk != nullptr; walk = walk->m_outer) {
            walk->m_stopped = true;
        }
        return false;
    }

private:
    // The walk made last of those that live on this thread.
    static CBoundedWalk*& Innermost() {
        thread_local CBoundedWalk* innermost = nullptr;
        return innermost;
    }

    std::string m_what;
    std::size_t m_limit;
    CBoundedWalk* m_outer;  // the walk this one runs inside; null for none
    std::size_t m_steps = 0;
    bool m_stopped = false;  // it failed, or a walk inside it did
};

}  // namespace test_walks
