// CQuitWatchdog: a quit ends the process within its bound, whatever the user-interface thread is doing,
// but never in the midst of a write of the program's own.
// A quit (a quit signal, "Exit", Ctrl+Q or the window's close button) arms it: from the signal handler
// (ArmInSignalHandler, async-signal-safe) or from the quit command on the user-interface thread
// (Arm). The shut-down then runs on the user-interface thread as usual; when the process has not
// ended 800 ms after the first arming (5 s under the sanitizers, which slow the program several times)
// (the thread is held inside a library call and never takes the quit, the shut-down is held, or a
// library's end after main is), the watchdog's own thread ends the process with exit status 0.
//
// A write of a file of the program's own under way then (paths::CFileReplacement: settings, print
// setup, usage reports, a PDF; what the user confirmed just before the quit) is let end first: the
// watchdog waits for it, however long the disk takes, and the shut-down gets the bound again from
// there. Once the watchdog ends the process no further write begins (paths::HoldWritesForTheEnd), so
// none is cut; what a shut-down cut short does not do is remove the run's private folders and its
// instance lock, which the next start takes over as it does after a crash. A library install is
// not waited for: its journal lets the next start roll it back or finish it.
//
// One watchdog per process (the program's main owns it); without one, arming does nothing (tests
// that run the application in their own process).
#pragma once

#include <thread>

class CQuitWatchdog {
public:
    // Starts its thread; without the pipes it needs, it watches nothing and arming does nothing.
    CQuitWatchdog();
    // Without a quit, the watchdog's thread ends without ending anything; after one, it goes on
    // watching until the process has ended.
    ~CQuitWatchdog();
    CQuitWatchdog(const CQuitWatchdog&) = delete;
    CQuitWatchdog& operator=(const CQuitWatchdog&) = delete;

    // A quit was taken on the user-interface thread.
    static void Arm();
    // A quit signal came: only async-signal-safe work.
    static void ArmInSignalHandler();

private:
    static void Run(int armRead, int endRead);

    int m_armRead = -1;
    int m_armWrite = -1;
    int m_endRead = -1;
    int m_endWrite = -1;
    std::thread m_thread;
};
