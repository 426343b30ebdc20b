// CQuitSignals: SIGTERM, SIGINT and SIGHUP reach the program through a self-pipe that a socket
// notifier watches, so the quit handler runs on the UI thread and never inside the signal handler.
// One object at a time: while it lives it owns the three signals; its destruction restores the
// handlers that were installed before.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class CQuitSignals : public QObject {
    Q_OBJECT
public:
    explicit CQuitSignals(std::function<void()> onQuit, QObject* parent = nullptr);
    ~CQuitSignals() override;
    CQuitSignals(const CQuitSignals&) = delete;
    CQuitSignals& operator=(const CQuitSignals&) = delete;

    // Whether the pipe and the signal handlers are in place.
    bool IsActive() const { return m_notifier != nullptr; }

private:
    void OnSignalByte();

    std::function<void()> m_onQuit;
    QSocketNotifier* m_notifier = nullptr;
};
