// Test support: a quit signal as the kernel hands one sent to the program, for tests that run the
// application in their own process. Such a process has threads of its own made before the signal
// thread, which do not block the quit signals: the signal goes to the signal thread alone (tgkill),
// which takes it as one sent to the process.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include "app/quit_signal_thread.h"

namespace app_test {

// False when no signal thread runs or the signal could not be sent.
inline bool SendQuitSignal(int number) {
    const pid_t thread = CQuitSignalThread::TakingThread();
    return thread != 0 && ::syscall(SYS_tgkill, ::getpid(), thread, number) == 0;
}

}  // namespace app_test
