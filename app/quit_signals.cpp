#include "app/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <utility>

#include "app/quit_signal_thread.h"

namespace {

// The pipe of the object that listens; -1 for none.
int g_readEnd = -1;
int g_writeEnd = -1;
// Set on the signal thread once a signal reached the object that listens.
std::atomic<bool> g_received{false};

}  // namespace

CQuitSignals::CQuitSignals(std::function<void()> onQuit, SignalThreadHook onSignalThread, QObject* parent)
    : QObject(parent), m_onQuit(std::move(onQuit)) {
    if (g_readEnd >= 0 || CQuitSignalThread::TakingThread() == 0) {
        return;  // another object listens, or no thread takes the signals
    }
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    g_received = false;
    m_notifier = new QSocketNotifier(static_cast<qintptr>(g_readEnd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CQuitSignals::OnSignalByte);
    CQuitSignalThread::SetListener([writeEnd = g_writeEnd, onSignalThread](int signalNumber) {
        if (onSignalThread != nullptr) {
            onSignalThread();
        }
        g_received = true;
        const char byte = static_cast<char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);  // a full pipe wakes the reader
    });
}

CQuitSignals::~CQuitSignals() {
    if (!m_notifier) {
        return;
    }
    // Returns once the signal thread no longer writes into the pipe.
    CQuitSignalThread::SetListener(nullptr);
    delete m_notifier;
    ::close(g_readEnd);
    ::close(g_writeEnd);
    g_readEnd = -1;
    g_writeEnd = -1;
}

bool CQuitSignals::Received() const {
    return m_notifier != nullptr && g_received;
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
