// Tells the user what went wrong with the user settings file, in the program's message box and on
// standard error: a file that could not be read and was kept aside (or could not be moved, so nothing
// is saved this run), settings and reports that are not saved in this run because their folders are
// another user's, and the first write of the run that failed. Each is shown once per run; later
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
    // Why the run has no user data folder, for crash and usage reports (DescribeUserDataFolderProblem);
    // told with the settings that are not saved.
    void SetUserDataFolderProblem(std::string problem) { m_dataFolderProblem = std::move(problem); }

    // The texts of the two messages.
    static std::string UnreadableFileMessage(const settings::Hive& user);
    static std::string FailedWriteMessage(const std::string& error);
    // What is not saved in this run and why: the settings (the user hive's UnsavedReason), the reports
    // (the user data folder's problem), or both. "" when both reasons are "".
    static std::string NothingSavedMessage(const std::string& settingsReason,
                                           const std::string& reportsReason);

private:
    void OnWriteFailure(const std::string& error);

    settings::Hive& m_user;
    std::mutex m_mutex;                     // guards m_failedWrite: writes may fail on any thread
    std::string m_failedWrite;              // the first failed write not told yet
    std::string m_dataFolderProblem;        // why crash and usage reports are not kept in this run
    bool m_loadTold = false;                // the unreadable file was told
    bool m_unsavedTold = false;             // what is not saved in this run was told
    bool m_writeTold = false;               // a failed write was shown
    std::atomic<bool> m_immediate = false;  // failed writes show from the event loop
    std::function<bool()> m_quitRequested;  // true: messages are only printed
};
