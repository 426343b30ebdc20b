// CListWalk: the bound of a walk over a list through the list's cursor operation (GetWheelGroup,
// NextPart, GetNextUnit, Next, ...). A walk over n entries takes n + 1 steps at most: one per entry
// and one that finds the end. A cursor that does not advance would walk for ever, growing whatever the
// walk fills; past the bound that internal fault ends the program with a message naming the walk and
// the list, where it would otherwise hang with nothing said.
//
//   CListWalk walk("CSODefCalcTruck::PoseWheels", "the wheel groups of a gear list");
//   for (bool restart = true; walk.Step(list.sets.size()) && list.GetWheelGroup(restart, group);
//        restart = false) { ... }
#pragma once

#include <cstddef>

class CListWalk {
public:
    // `walk` names the function that walks, `list` the list it walks; both outlive the object.
    CListWalk(const char* walk, const char* list) : m_walk(walk), m_list(list) {}

    // Counts one step, taken before each call of the cursor operation, over a list that holds
    // `entries` now: true, so that it stands in the walk's condition; past entries + 1 steps the
    // message, and the program aborts.
    bool Step(std::size_t entries) {
        if (++m_steps > entries + 1) {
            Fail(entries);
        }
        return true;
    }

private:
    [[noreturn]] void Fail(std::size_t entries) const;

    const char* m_walk;
    const char* m_list;
    std::size_t m_steps = 0;
};
