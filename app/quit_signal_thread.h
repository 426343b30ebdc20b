// CQuitSignalThread: the quit signals (SIGTERM, SIGINT, SIGHUP) are taken by a thread of their own from
// the moment this object is made, the first thing main does. It blocks them in the calling thread, and so
// in every thread made after it, and its thread reads them from a signalfd and waits on nothing else.
// Whatever the other threads are doing (the window's thread asleep in the kernel on a folder that stopped
// answering, or start-up still checking its environment before the application exists), a quit signal
// is taken at once: it is told in the log, it arms the quit's watchdog (CQuitWatchdog), which ends the
// process within its bound, and it is handed to the listener the application set (CQuitSignals), which
// takes the quit on the window's thread. A signal taken while no listener is set waits for the next one.
//
// The programs the process starts get the signals unblocked again (shell::SpawnLauncher, the crash
// handler). A signal sent to one thread alone (raise) stays with that thread: the quit signals come from
// outside, to the process.
//
// One per process. Without a quit, its end stops its thread and unblocks the signals in the calling
// thread; after one, the thread goes on taking signals until the process has ended.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <thread>

class CQuitSignalThread {
public:
    // `program` names the program in its line of the log. Without the descriptors it needs, or beside
    // another one, it takes nothing and the signals keep their default action.
    explicit CQuitSignalThread(const char* program);
    ~CQuitSignalThread();
    CQuitSignalThread(const CQuitSignalThread&) = delete;
    CQuitSignalThread& operator=(const CQuitSignalThread&) = delete;

    // Whether this object's thread takes the signals.
    bool IsTaking() const { return m_thread.joinable(); }
    // Whether the thread has taken a quit signal (and handed it to the listener, or kept it for the next).
    static bool Taken();

    // Runs on the signal thread for each quit signal taken (for a signal taken before it was set: at
    // once, on the calling thread). Null removes it; the call returns once no call to the one before
    // runs.
    using Listener = std::function<void(int signalNumber)>;
    static void SetListener(Listener listener);
    // SIGTERM, SIGINT and SIGHUP.
    static sigset_t Signals();
    // Blocks them in the calling thread. The program's executable runs it before the libraries' own
    // initialisers (kBlockQuitSignalsFirst), so that a signal that comes while they run, before main,
    // waits for the signal thread too.
    static void Block(int, char**, char**);
    // The kernel's id of the thread that takes the signals, 0 while none does: a signal sent to that
    // thread alone (tgkill) is taken as one sent to the process.
    static pid_t TakingThread();

private:
    static void Run(const char* program, int signalFd, int endRead);

    int m_signalFd = -1;
    int m_endRead = -1;
    int m_endWrite = -1;
    std::thread m_thread;
};
