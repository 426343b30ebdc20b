// CQuitWatchdog: a quit ends the process within its bound, whatever the user-interface thread is doing.
// A quit (a quit signal, "Exit", Ctrl+Q or the window's close button) arms it: from the signal handler
// (ArmInSignalHandler, async-signal-safe) or from the quit command on the user-interface thread
// (Arm). The shut-down then runs on the user-interface thread as usual; when the process has not
// ended 800 ms after the first arming (5 s under the sanitizers, which slow the program several times) (the
// thread is held inside a library call and never takes the quit, or the shut-down is held), the watchdog's
// own thread ends the process with exit status 0.
//
// Ending the process there leaves no file half-written: every file the program writes (settings,
// usage reports, crash records, PDFs) is written whole into a temporary file beside it, flushed and
// then renamed over its name, so an end at any moment leaves either the file before or the file
// after; what a shut-down cut short does not do is remove the run's private folders and its
// instance lock, which the next start takes over as it does after a crash.
//
// One watchdog per process (the program's main owns it); without one, arming does nothing (tests
// that run the application in their own process).
#pragma once

#include <thread>

class CQuitWatchdog {
public:
    // Starts its thread; without the pipes it needs, it watches nothing and arming does nothing.
    CQuitWatchdog();
    // The process ends normally: the watchdog's thread ends without ending anything.
    ~CQuitWatchdog();
    CQuitWatchdog(const CQuitWatchdog&) = delete;
    CQuitWatchdog& operator=(const CQuitWatchdog&) = delete;

    // A quit was taken on the user-interface thread.
    static void Arm();
    // A quit signal came: only async-signal-safe work.
    static void ArmInSignalHandler();

private:
    void Run() const;

    int m_armRead = -1;
    int m_armWrite = -1;
    int m_endRead = -1;
    int m_endWrite = -1;
    std::thread m_thread;
};
