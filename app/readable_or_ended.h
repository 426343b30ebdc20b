// The wait of the quit's threads (the signal thread, the watchdog): for what they watch, or for the
// process's end without a quit.
#pragma once

#include <poll.h>

#include <cerrno>

// Waits until `fd` can be read (true) or `end` can (false: the thread is to end), again where a signal
// interrupts the wait; false too when the wait fails.
inline bool ReadableUnlessEnded(int fd, int end) {
    pollfd waited[2] = {{fd, POLLIN, 0}, {end, POLLIN, 0}};
    for (;;) {
        if (::poll(waited, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if ((waited[1].revents & POLLIN) != 0) {
            return false;
        }
        if ((waited[0].revents & POLLIN) != 0) {
            return true;
        }
    }
}
