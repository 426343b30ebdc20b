#include "app/quit_watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "app/quit_signal_thread.h"
#include "app/readable_or_ended.h"
#include "platform/paths/writes_under_way.h"

namespace {

// The arming pipe's write end as Arm sees it; -1 while no watchdog runs.
std::atomic<int> g_armWrite{-1};
// Set once a quit armed the watchdog.
std::atomic<bool> g_armed{false};
std::atomic<int> g_exitStatus{0};
std::atomic<CQuitWatchdog::WaitNotice> g_notice{nullptr};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEPHRA_QUIT_WATCHDOG_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEPHRA_QUIT_WATCHDOG_SANITIZED 1
#endif

#ifdef ZEPHRA_QUIT_WATCHDOG_SANITIZED
constexpr std::chrono::milliseconds kQuitBound{5000};
#else
// Within a second of the quit, with room for the process's own end after the bound.
constexpr std::chrono::milliseconds kQuitBound{800};
#endif

void Tell(const std::string& line) {
    const std::string told = "zephra: " + line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, told.data(), told.size());
}

void WriteByte(int fd) {
    const char byte = 1;
    for (;;) {
        if (::write(fd, &byte, 1) >= 0 || errno != EINTR) {
            return;  // a full pipe already wakes the reader
        }
    }
}

// Waits until `fd` can be read or `milliseconds` have passed (-1: no limit); true when it can be read.
bool Readable(int fd, int milliseconds) {
    pollfd polled{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&polled, 1, milliseconds);
        if (ready >= 0) {
            return ready > 0;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

CQuitWatchdog::CQuitWatchdog() {
    int arm[2] = {-1, -1};
    int end[2] = {-1, -1};
    if (::pipe2(arm, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    if (::pipe2(end, O_CLOEXEC) != 0) {
        ::close(arm[0]);
        ::close(arm[1]);
        return;
    }
    m_armRead = arm[0];
    m_armWrite = arm[1];
    m_endRead = end[0];
    m_endWrite = end[1];
    // Made with the quit signals blocked, as every thread of the program: they are the signal thread's
    // alone (CQuitSignalThread), never ended by their default action on this one.
    const sigset_t quitSignals = CQuitSignalThread::Signals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &quitSignals, &before);
    m_thread = std::thread([armRead = m_armRead, endRead = m_endRead] { Run(armRead, endRead); });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    g_armWrite = m_armWrite;
}

CQuitWatchdog::~CQuitWatchdog() {
    if (!m_thread.joinable()) {
        return;
    }
    if (g_armed) {
        // A quit is under way: what the process does after main (the libraries' ends, their threads
        // joined) is held to the quit's bound as well. The thread watches until the process has ended;
        // its pipes stay open for it.
        m_thread.detach();
        return;
    }
    g_armWrite = -1;
    WriteByte(m_endWrite);
    m_thread.join();
    for (const int fd : {m_armRead, m_armWrite, m_endRead, m_endWrite}) {
        ::close(fd);
    }
}

void CQuitWatchdog::Arm() {
    if (const int fd = g_armWrite.load(); fd >= 0) {
        g_armed = true;
        WriteByte(fd);
    }
}

bool CQuitWatchdog::Armed() {
    return g_armed;
}

void CQuitWatchdog::SetExitStatus(int status) {
    g_exitStatus = status;
}

void CQuitWatchdog::SetWaitNotice(WaitNotice notice) {
    g_notice = notice;
}

void CQuitWatchdog::Run(int armRead, int endRead) {
    if (!ReadableUnlessEnded(armRead, endRead)) {
        return;  // the process ends normally
    }
    // Armed: the process ends by itself within the bound, or here. A file of the program's own being
    // written then (what the user confirmed just before the quit) is written whole first, unless it
    // stalls, and the shut-down gets the bound again from there.
    const int bound = static_cast<int>(kQuitBound.count());
    if (Readable(endRead, bound)) {
        return;
    }
    bool toldTheWait = false;
    while (!paths::HoldWritesForTheEnd()) {
        if (!toldTheWait) {
            toldTheWait = true;
            Tell("the quit waits for a file of the program's own being written: " +
                 paths::DescribeWritesUnderWay());
            if (const WaitNotice notice = g_notice.load()) {
                try {
                    std::thread(notice).detach();
                } catch (const std::system_error&) {
                    // No thread to tell it on: the log has told it.
                }
            }
        }
        if (std::string stalled; !paths::WaitUntilNoWriteIsUnderWay(kStallBound, stalled)) {
            Tell("the quit gives up writing " + stalled + ": nothing of it has moved for " +
                 std::to_string(kStallBound.count() / 1000) +
                 " s (its folder does not answer); the file keeps what it held before, and the next start "
                 "removes what the write left");
            ::_exit(g_exitStatus);
        }
        if (Readable(endRead, bound)) {
            return;
        }
    }
    Tell("the quit was not taken within " + std::to_string(bound) + " ms: the program ends now");
    ::_exit(g_exitStatus);
}
