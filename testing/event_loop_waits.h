// For Qt tests that check that something does not happen after a delay of the program's (a pending
// selection that was dropped, a timer that was stopped, a quit already taken): the test waits until
// the event loop has fired a timer of its own that is due later than the program's would be. Qt
// fires the timers that are due in the order of their deadlines, so by then the program's has had
// its turn, however loaded the machine; a fixed wait can end before the program's timer ran, and the
// test passes without having seen its case.
#pragma once

#include <QTest>
#include <QTimer>

#include "testing/test_waits.h"

namespace event_loop {

// Runs the event loop until every timer of this thread due within `milliseconds` from now has fired
// (up to a minute more). A timer of Qt's default, coarse kind may fire a twentieth of its interval late:
// give more than the program's delay (twice it, say). False when the event loop did not get there.
inline bool RunTimersDueWithin(int milliseconds) {
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    later.start(milliseconds);
    return QTest::qWaitFor([&later] { return !later.isActive(); }, milliseconds + test_waits::kWaitMs);
}

}  // namespace event_loop
