// The tests' view of what the view keeps for itself: how far the first page's once-per-run work got.
#pragma once

#include <cstddef>

#include "document/view/first_page_warm_up.h"

struct SFirstPageWarmUpPeer {
    // Every step ran, or the steps stopped for a selection, and no new size of the pane waits.
    static bool IsFinished(const CFirstPageWarmUp& o) { return o.m_finished; }
    // The number of steps that ran.
    static std::size_t StepsRun(const CFirstPageWarmUp& o) { return o.m_stepsRun; }
    // The window the cursor is read on has been made and the cursor not yet read.
    static bool HoldsCursorWindow(const CFirstPageWarmUp& o) { return o.m_cursorWindow != nullptr; }
};
