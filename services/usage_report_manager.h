// The usage report manager: decides whether usage statistics are collected on this workstation, asks
// the user once for consent, counts the run's events into the current report, adds that report to
// the report file at exit, and delivers the file's report on a worker thread when the last delivery
// is old enough.
//
// Settings: user value HVCOLLECTUSAGE (1 yes, 0 no, missing undecided) and HVID (the workstation
// id); machine values DataCollectionInterval (days between deliveries, can only shorten 14),
// DataCollectionUncompressed (exactly 1: the file is styled text) and UsageReportUrl (the https
// address deliveries go to; without it nothing leaves the machine). The report file lives in the
// user data folder.
//
// Threads: everything runs on the user-interface thread except the sending task, a std::thread that
// owns the report it loaded. SaveReport cancels that task's transfer and joins it before it loads,
// merges and saves the file, so neither overwrites the other's file; the destructor does the same.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/usage_report.h"

class CSODefObjectInfo;

// Consent dialog results.
enum EUsageConsentAnswer : int {
    kConsentAnswerStartupFails = 0,  // start-up ends (no button of the dialog gives it)
    kConsentAnswerLater = 1,         // "Remind Me Later", or the dialog ended without a choice
    kConsentAnswerYes = 2,
    kConsentAnswerNo = 3,
};

// A window the consent question hides while it is shown (the splash window).
class IHideableWindow {
public:
    virtual ~IHideableWindow() = default;
    virtual bool IsShown() const = 0;
    virtual void Hide() = 0;
    virtual void Show() = 0;
};

class CHvsUsageReportManagerBase {
public:
    CHvsUsageReportManagerBase() = default;
    // Cancels and joins a running sending task; deletes the current report.
    virtual ~CHvsUsageReportManagerBase();
    CHvsUsageReportManagerBase(const CHvsUsageReportManagerBase&) = delete;
    CHvsUsageReportManagerBase& operator=(const CHvsUsageReportManagerBase&) = delete;

    virtual std::string GetAppKey() = 0;
    virtual std::string GetReportFolder() = 0;
    virtual std::string GetPlatformName() = 0;
    // Adds the version custom values to the current report.
    virtual void GetVersionValues() = 0;
    // Shows the consent dialog modally; its result (EUsageConsentAnswer).
    virtual int ShowUsageDialog() = 0;

    // Reads the stored consent and, when it is undecided, asks (hiding `window` meanwhile). False
    // only when the dialog answers kConsentAnswerStartupFails.
    bool CheckConsent(IHideableWindow* window);
    // Starts the run's report (when collecting) and, when a delivery is due, the sending task.
    void StartSession();
    // At exit: ends a running sending task, then adds the run's report to the report file (when still
    // collecting).
    void SaveReport();

    // HVCOLLECTUSAGE, or -1 when it is missing.
    int ReadConsent();
    // Stores HVCOLLECTUSAGE as 1 or 0; true when stored.
    bool WriteConsent(bool consent);
    void ReadConsentState();
    bool AskConsent();
    void SendIfDue();

    Hv::CHvUsageReport* GetCurrentReport() const { return m_currentReport.get(); }
    void SetCollecting(bool collecting) { m_collecting = collecting; }

    // "<platform>::<machine>::<kernel major>", from uname: "Linux::x86_64::6".
    std::string GetLoginPlatformText();

protected:
    // Seconds since 1970 as a 32-bit number.
    virtual int CurrentTime();

private:
    friend struct SUsageManagerPeer;  // the tests' view (services/testing/peers.h)
    void StopSending();

    std::unique_ptr<Hv::CHvUsageReport> m_currentReport;  // null until the run's report starts
    bool m_collecting = false;                            // consent holds for this run
    bool m_ask = false;                                   // undecided: the dialog is to be shown
    std::thread m_sendingTask;                            // the running or finished sending task
    std::atomic<bool> m_sending{false};                   // cleared by the task at its end
    std::atomic<bool> m_cancelSending{false};             // raised: the task's transfer ends
    int m_sessionStart = 0;                               // the run's start time
};

// The program's manager: the application key, the user data folder, "Linux", the program's and the
// library's versions, and the consent dialog installed by the user interface.
class CHvsUsageReportManager : public CHvsUsageReportManagerBase {
public:
    std::string GetAppKey() override;
    std::string GetReportFolder() override;
    std::string GetPlatformName() override { return "Linux"; }
    void GetVersionValues() override;
    // The installed consent dialog's answer; without one kConsentAnswerLater (nothing is stored or
    // collected).
    int ShowUsageDialog() override;
};

// The consent dialog of the user interface (installed at start-up; null removes it).
void SetUsageConsentDialog(std::function<int()> dialog);

// The process's manager, created on first use.
CHvsUsageReportManagerBase* GetUsageReportManager();
// Replaces the manager by a fresh CHvsUsageReportManager.
void CreateUsageReportManager();
// Replaces the manager by the given one (tests install managers of their own).
void SetUsageReportManager(std::unique_ptr<CHvsUsageReportManagerBase> manager);

// Usage events: each adds 1 to a counter of the current report, when there is one.
// "Obj::" + the second designation text + "::" + the first (Title, then Name).
void RecordObjectUse(const CSODefObjectInfo& header);
// "Print", "PDF".
void RecordToolUse(const std::string& tool);
// Tab 0 "File", 1 "Single", 2 "Compare"; other indexes count nothing.
void RecordViewModeUse(int tabIndex);

// Sends the packed report bytes by HTTPS POST to `url`; false when `url` is empty, the transfer
// fails, the answer's status is not 200, or `cancel` is raised.
bool DeliverUsageReport(const std::vector<std::uint8_t>& buffer, const std::string& url,
                        const std::atomic<bool>& cancel);
