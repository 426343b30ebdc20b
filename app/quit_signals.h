// CQuitSignals: the quit signals that the process's signal thread takes (CQuitSignalThread) reach the
// program through a self-pipe that a socket notifier watches, so the quit handler runs on the UI thread.
// Work that keeps the event loop from running (opening the library) cannot wait for that: a second hook
// runs on the signal thread as the signal is taken (it cancels the update check's network request at
// once), and Poll() lets such work pick the quit up as soon as it returns. One object at a time is the
// signal thread's listener; a signal the thread took before it was made (while start-up checked its
// environment) reaches it as it is made.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class CQuitSignals : public QObject {
    Q_OBJECT
public:
    // Runs on the signal thread: what it touches must be safe to touch from any thread.
    using SignalThreadHook = void (*)();

    explicit CQuitSignals(std::function<void()> onQuit, SignalThreadHook onSignalThread = nullptr,
                          QObject* parent = nullptr);
    ~CQuitSignals() override;
    CQuitSignals(const CQuitSignals&) = delete;
    CQuitSignals& operator=(const CQuitSignals&) = delete;

    // Whether the pipe is in place and a signal thread takes the signals for it.
    bool IsActive() const { return m_notifier != nullptr; }
    // Runs the quit handler now when a signal has arrived that it has not seen yet (for code that
    // kept the event loop from running); false when none has.
    bool Poll();
    // True once a quit signal has reached this object, also before the quit handler has run: work that
    // must not run the handler in its midst (opening a library, from inside SQLite) asks this to end
    // early.
    bool Received() const;

private:
    void OnSignalByte();

    std::function<void()> m_onQuit;
    QSocketNotifier* m_notifier = nullptr;
};
