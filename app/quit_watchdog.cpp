#include "app/quit_watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

namespace {

// The arming pipe's write end as the signal handler and Arm see it; -1 while no watchdog runs.
std::atomic<int> g_armWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the pipe's end");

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
    m_thread = std::thread([this] { Run(); });
    g_armWrite = m_armWrite;
}

CQuitWatchdog::~CQuitWatchdog() {
    if (!m_thread.joinable()) {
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
        WriteByte(fd);
    }
    errno = savedErrno;
}

void CQuitWatchdog::Run() const {
    pollfd waited[2] = {{m_armRead, POLLIN, 0}, {m_endRead, POLLIN, 0}};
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
    // Armed: the process ends by itself within the bound, or here.
    if (Readable(m_endRead, static_cast<int>(kQuitBound.count()))) {
        return;
    }
    const std::string told = "zephra: the quit was not taken within " + std::to_string(kQuitBound.count()) +
                             " ms: the program ends now\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, told.data(), told.size());
    ::_exit(0);
}
