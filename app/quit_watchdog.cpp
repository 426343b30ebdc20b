#include "app/quit_watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/paths/writes_under_way.h"

namespace {

// The arming pipe's write end as the signal handler and Arm see it; -1 while no watchdog runs.
std::atomic<int> g_armWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the pipe's end");
// Set once a quit armed the watchdog.
std::atomic<bool> g_armed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets the flag");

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
    m_thread = std::thread([armRead = m_armRead, endRead = m_endRead] { Run(armRead, endRead); });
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
    ArmInSignalHandler();
}

void CQuitWatchdog::ArmInSignalHandler() {
    const int savedErrno = errno;
    if (const int fd = g_armWrite.load(); fd >= 0) {
        g_armed = true;
        WriteByte(fd);
    }
    errno = savedErrno;
}

void CQuitWatchdog::Run(int armRead, int endRead) {
    pollfd waited[2] = {{armRead, POLLIN, 0}, {endRead, POLLIN, 0}};
    for (;;) {
        if (::poll(waited, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((waited[1].revents & POLLIN) != 0) {
            return;  // the process ends normally
        }
        if ((waited[0].revents & POLLIN) != 0) {
            break;
        }
    }
    // Armed: the process ends by itself within the bound, or here. A file of the program's own being
    // written then (what the user confirmed just before the quit) is written whole first, and the
    // shut-down gets the bound again from there.
    const int bound = static_cast<int>(kQuitBound.count());
    if (Readable(endRead, bound)) {
        return;
    }
    bool toldTheWait = false;
    while (!paths::HoldWritesForTheEnd()) {
        if (!toldTheWait) {
            toldTheWait = true;
            Tell("the quit waits for a file of the program's own being written");
        }
        paths::WaitUntilNoWriteIsUnderWay();
        if (Readable(endRead, bound)) {
            return;
        }
    }
    Tell("the quit was not taken within " + std::to_string(bound) + " ms: the program ends now");
    ::_exit(0);
}
