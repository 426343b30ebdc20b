#include "app/quit_signal_thread.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "app/quit_watchdog.h"
#include "app/readable_or_ended.h"

namespace {

std::mutex g_listenerMutex;
CQuitSignalThread::Listener g_listener;  // guarded by g_listenerMutex
int g_unheard = 0;                       // a signal taken while no listener was set; guarded likewise
std::atomic<pid_t> g_takingThread{0};
std::atomic<bool> g_someoneTakes{false};
std::atomic<bool> g_taken{false};

const char* SignalName(int number) {
    switch (number) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        default:
            return "SIGHUP";
    }
}

void TellTheSignal(const char* program, int number) {
    const std::string line = std::string(program) + ": " + SignalName(number) + " came: the program quits\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void HandOverToTheListener(int number) {
    const std::lock_guard lock(g_listenerMutex);
    if (g_listener) {
        g_listener(number);
    } else {
        g_unheard = number;
    }
}

}  // namespace

CQuitSignalThread::CQuitSignalThread(const char* program) {
    if (g_someoneTakes.exchange(true)) {
        return;
    }
    const sigset_t set = Signals();
    int end[2] = {-1, -1};
    // Blocked first: a signal that comes from here on waits for the thread instead of ending the process.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0 ||
        (m_signalFd = ::signalfd(-1, &set, SFD_CLOEXEC)) < 0 || ::pipe2(end, O_CLOEXEC) != 0) {
        if (m_signalFd >= 0) {
            ::close(m_signalFd);
            m_signalFd = -1;
        }
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        g_someoneTakes = false;
        return;
    }
    m_endRead = end[0];
    m_endWrite = end[1];
    g_taken = false;
    // Made once the thread's id is known, so that TakingThread names it from the start. The promise is
    // shared: the thread may still be inside set_value when this constructor has returned.
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> running = started->get_future();
    m_thread = std::thread([program, signalFd = m_signalFd, endRead = m_endRead, started] {
        g_takingThread = ::gettid();
        started->set_value();
        Run(program, signalFd, endRead);
    });
    running.wait();
}

CQuitSignalThread::~CQuitSignalThread() {
    if (!m_thread.joinable()) {
        return;
    }
    if (CQuitWatchdog::Armed()) {
        // The process is quitting: further signals are taken until it has ended, never by their
        // default action.
        m_thread.detach();
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_endWrite, &byte, 1);
    m_thread.join();
    g_takingThread = 0;
    for (const int fd : {m_signalFd, m_endRead, m_endWrite}) {
        ::close(fd);
    }
    const sigset_t set = Signals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    {
        const std::lock_guard lock(g_listenerMutex);
        g_unheard = 0;
    }
    g_someoneTakes = false;
}

void CQuitSignalThread::SetListener(Listener listener) {
    const std::lock_guard lock(g_listenerMutex);
    g_listener = std::move(listener);
    if (g_listener && g_unheard != 0) {
        g_listener(std::exchange(g_unheard, 0));
    }
}

bool CQuitSignalThread::Taken() {
    return g_taken;
}

sigset_t CQuitSignalThread::Signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&set, number);
    }
    return set;
}

void CQuitSignalThread::Block(int, char**, char**) {
    const sigset_t set = Signals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

pid_t CQuitSignalThread::TakingThread() {
    return g_takingThread;
}

void CQuitSignalThread::Run(const char* program, int signalFd, int endRead) {
    // Until the process ends without a quit signal.
    while (ReadableUnlessEnded(signalFd, endRead)) {
        signalfd_siginfo taken{};
        if (::read(signalFd, &taken, sizeof taken) != sizeof taken) {
            continue;
        }
        const int number = static_cast<int>(taken.ssi_signo);
        TellTheSignal(program, number);
        // From here the process ends within the quit's bound, whatever its other threads are doing.
        CQuitWatchdog::Arm();
        HandOverToTheListener(number);
        g_taken = true;
    }
}
