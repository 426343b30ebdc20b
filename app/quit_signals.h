// CQuitSignals: SIGTERM, SIGINT and SIGHUP reach the program through a self-pipe that a socket
// notifier watches, so the quit handler runs on the UI thread and never inside the signal handler.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class CQuitSignals : public QObject {
    Q_OBJECT
public:
    explicit CQuitSignals(std::function<void()> onQuit, QObject* parent = nullptr);
    ~CQuitSignals() override;
    CQuitSignals(const CQuitSignals&) = delete;
    CQuitSignals& operator=(const CQuitSignals&) = delete;
};
