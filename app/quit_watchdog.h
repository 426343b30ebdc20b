// CQuitWatchdog: a quit ends the process within its bound, whatever the user-interface thread is doing,
// but never in the midst of a write of the program's own that is getting on.
// A quit (a quit signal, taken by CQuitSignalThread, "Exit", Ctrl+Q or the window's close button) arms
// it. The shut-down then runs on the user-interface thread as usual; when the process has not ended
// 800 ms after the first arming (5 s under the sanitizers, which slow the program several times) (the
// thread is held inside a library call or asleep in the kernel and never takes the quit, the shut-down
// is held, or a library's end after main is), the watchdog's own thread ends the process with the exit
// status the program's own quit would have given (SetExitStatus: 0, or 1 once start-up has failed).
//
// A write of a file of the program's own under way then (paths::CFileReplacement: settings, print
// setup, usage reports, a PDF; what the user confirmed just before the quit) is let end first: the
// watchdog waits for it however long a slow disk takes, tells the user on the program's windows that it
// is saving and will end (SetWaitNotice), and the shut-down gets the bound again from there. A write that
// makes no progress at all for kStallBound (its folder stopped answering, as a network share that went
// away) is given up: the process ends, the log names the write, the file keeps what it held before, and
// the next start removes the temporary the write left. Once the watchdog ends the process no further
// write begins (paths::HoldWritesForTheEnd), so none is cut; what a shut-down cut short does not do is
// remove the run's private folders and its instance lock, which the next start takes over as it does
// after a crash. A library install is not waited for: its journal lets the next start roll it back or
// finish it.
//
// One watchdog per process (the program's main makes it before anything else but the quit signals'
// thread); without one, arming does nothing (tests that run the application in their own process).
#pragma once

#include <chrono>
#include <thread>

class CQuitWatchdog {
public:
    // How long a write under way may make no progress at all before the quit gives it up. A step of a
    // file of the program's size (a flush, a rename) ends within seconds on a local disk, even a slow USB
    // stick; ten seconds with no step ended and the writing thread never running is a folder that stopped
    // answering, whose own time-outs (a network file system's) run to minutes.
    static constexpr std::chrono::milliseconds kStallBound{10000};

    // Starts its thread; without the pipes it needs, it watches nothing and arming does nothing.
    CQuitWatchdog();
    // Without a quit, the watchdog's thread ends without ending anything; after one, it goes on
    // watching until the process has ended.
    ~CQuitWatchdog();
    CQuitWatchdog(const CQuitWatchdog&) = delete;
    CQuitWatchdog& operator=(const CQuitWatchdog&) = delete;

    // A quit was taken; from any thread.
    static void Arm();
    // Whether a quit has armed it.
    static bool Armed();
    // The exit status the program's own quit gives now; the watchdog ends the process with it.
    static void SetExitStatus(int status);
    // Called once, on a thread of its own, when the quit begins to wait for a write: it tells the user.
    // It must not use what only the user-interface thread may (that thread is mostly the one held by the
    // write), and the quit does not wait for it. Null for none.
    using WaitNotice = void (*)();
    static void SetWaitNotice(WaitNotice notice);

private:
    static void Run(int armRead, int endRead);

    int m_armRead = -1;
    int m_armWrite = -1;
    int m_endRead = -1;
    int m_endWrite = -1;
    std::thread m_thread;
};
