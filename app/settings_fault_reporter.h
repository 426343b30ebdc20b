// Tells the user what went wrong with the user settings file, in the program's message box and on
// standard error: a file that could not be read and was kept aside (or could not be moved, so nothing
// is saved this run), and the first write of the run that failed. Each is shown once per run; later
// failed writes are only printed.
//
// A failed write may happen anywhere (in a destructor, under the environment's lock), so it is only
// recorded there; the message shows at the next ReportPending(), or, once the program runs, from
// the event loop.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace settings {
class Hive;
}

class CSettingsFaultReporter : public QObject {
    Q_OBJECT
public:
    // Hears of the failed writes of `user` until destroyed; `user` must outlive this object.
    explicit CSettingsFaultReporter(settings::Hive& user, QObject* parent = nullptr);
    ~CSettingsFaultReporter() override;
    CSettingsFaultReporter(const CSettingsFaultReporter&) = delete;
    CSettingsFaultReporter& operator=(const CSettingsFaultReporter&) = delete;

    // Shows what has not been told yet: the unreadable file, then the first failed write. With
    // `printOnly` (the program is asked to quit) it is only printed.
    void ReportPending(bool printOnly = false);
    // From now on a failed write is shown as soon as the event loop runs, not at the next ReportPending.
    void ReportWhenTheyHappen(bool now) { m_immediate = now; }
    // Asked before each message: once it answers true (the program is asked to quit), messages are
    // only printed. None: never.
    void SetQuitQuery(std::function<bool()> quitRequested) { m_quitRequested = std::move(quitRequested); }

    // The texts of the two messages.
    static std::string UnreadableFileMessage(const settings::Hive& user);
    static std::string FailedWriteMessage(const std::string& error);

private:
    void OnWriteFailure(const std::string& error);

    settings::Hive& m_user;
    std::mutex m_mutex;                     // guards m_failedWrite: writes may fail on any thread
    std::string m_failedWrite;              // the first failed write not told yet
    bool m_loadTold = false;                // the unreadable file was told
    bool m_writeTold = false;               // a failed write was shown
    std::atomic<bool> m_immediate = false;  // failed writes show from the event loop
    std::function<bool()> m_quitRequested;  // true: messages are only printed
};
