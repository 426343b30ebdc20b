#include "app/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

static_assert(std::atomic<CQuitSignals::SignalSafeHook>::is_always_lock_free,
              "the signal handler reads the hook");

namespace {

constexpr std::array<int, 3> kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end as the signal handler sees it; -1 while no object owns the signals.
volatile sig_atomic_t g_writeEnd = -1;
// The owner's signal-safe hook; null for none.
std::atomic<CQuitSignals::SignalSafeHook> g_hook{nullptr};
// Set by the signal handler while an object owns the signals.
volatile sig_atomic_t g_received = 0;
int g_readEnd = -1;
std::array<struct sigaction, kQuitSignals.size()> g_previous{};

extern "C" void WriteSignalByte(int signalNumber) {
    const int savedErrno = errno;
    if (const CQuitSignals::SignalSafeHook hook = g_hook.load()) {
        hook();
    }
    const int fd = g_writeEnd;
    if (fd >= 0) {
        g_received = 1;
        const char byte = static_cast<char>(signalNumber);
        [[maybe_unused]] const ssize_t written =
            ::write(fd, &byte, 1);  // a full pipe already wakes the reader
    }
    errno = savedErrno;
}

}  // namespace

CQuitSignals::CQuitSignals(std::function<void()> onQuit, SignalSafeHook inSignalHandler, QObject* parent)
    : QObject(parent), m_onQuit(std::move(onQuit)) {
    if (g_readEnd >= 0) {
        return;  // another object owns the signals
    }
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    g_readEnd = ends[0];
    g_received = 0;
    g_writeEnd = ends[1];
    g_hook = inSignalHandler;
    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kQuitSignals.size(); ++i) {
        ::sigaction(kQuitSignals[i], &action, &g_previous[i]);
    }
    m_notifier = new QSocketNotifier(static_cast<qintptr>(g_readEnd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CQuitSignals::OnSignalByte);
}

CQuitSignals::~CQuitSignals() {
    if (!m_notifier) {
        return;
    }
    for (size_t i = 0; i < kQuitSignals.size(); ++i) {
        ::sigaction(kQuitSignals[i], &g_previous[i], nullptr);
    }
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    g_hook = nullptr;
    delete m_notifier;
    ::close(g_readEnd);
    ::close(writeEnd);
    g_readEnd = -1;
}

bool CQuitSignals::Received() const {
    return m_notifier != nullptr && g_received != 0;
}

void CQuitSignals::OnSignalByte() {
    Poll();
}

bool CQuitSignals::Poll() {
    if (!m_notifier) {
        return false;
    }
    char bytes[16];
    bool received = false;
    while (::read(g_readEnd, bytes, sizeof(bytes)) > 0) {
        received = true;
    }
    if (received && m_onQuit) {
        m_onQuit();
    }
    return received;
}
