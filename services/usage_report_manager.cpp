#include "services/usage_report_manager.h"

#include <sys/utsname.h>

#include <ctime>
#include <mutex>

#include "platform/http/https_client.h"
#include "platform/registry/settings_store.h"
#include "services/app_environment.h"
#include "services/http_client_manager.h"
#include "services/product_version.h"
#include "services/product_version_info.h"
#include "services/usage_report_file.h"
#include "services/workstation_guid.h"
#include "vehicles/library/object_info.h"

namespace {

constexpr int kDefaultIntervalDays = 14;
constexpr std::int64_t kSecondsPerDay = 86400;
// A first saved report looks as if delivered 13 days ago: with the 14-day interval the first
// delivery is due one day later.
constexpr int kFirstReportAge = 13 * 86400;

// Reads a value whatever its type, as its first 4 bytes little-endian; false when the key or the
// value is missing or the data is shorter than 4 bytes (`number` is then unchanged).
bool ReadRegDword(settings::Hive& hive, const std::string& keyPath, const char* name, std::uint32_t& number) {
    settings::Key key;
    settings::Value value;
    if (hive.OpenKey(keyPath, key) != settings::Result::kOk ||
        key.ReadValue(name, value) != settings::Result::kOk) {
        return false;
    }
    if (const auto* held = std::get_if<std::uint32_t>(&value)) {
        number = *held;
        return true;
    }
    std::string bytes;
    if (const auto* text = std::get_if<std::string>(&value)) {
        bytes = *text + '\0';  // a stored text carries its terminating zero
    } else if (const auto* raw = std::get_if<settings::Bytes>(&value)) {
        bytes.assign(raw->begin(), raw->end());
    }  // a value of a form the settings do not read has no bytes
    if (bytes.size() < 4) {
        return false;
    }
    number = static_cast<std::uint8_t>(bytes[0]) |
             (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[1])) << 8) |
             (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[2])) << 16) |
             (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[3])) << 24);
    return true;
}

bool WriteRegDword(settings::Hive& hive, const std::string& keyPath, const char* name, std::uint32_t number) {
    settings::Key key;
    return hive.CreateKey(keyPath, key) == settings::Result::kOk &&
           key.WriteNumber(name, number) == settings::Result::kOk;
}

std::string ReadMachineText(const std::string& keyPath, const char* name) {
    settings::Key key;
    std::string text;
    if (GetAppSettingsStore().Machine().OpenKey(keyPath, key) != settings::Result::kOk ||
        key.ReadString(name, text) != settings::Result::kOk) {
        return {};
    }
    return text;
}

// The sending task's work: deliver the loaded report and, when that worked, empty the file of its
// entries (always packed) with the delivery time as LastSend.
void SendReport(std::unique_ptr<Hv::CHvUsageReport> report, int now, const std::string& url,
                const std::atomic<bool>& cancel) {
    report->SetLastSend(now);
    std::vector<std::uint8_t> buffer;
    if (!report->Pack(buffer)) {
        return;
    }
    if (DeliverUsageReport(buffer, url, cancel)) {
        report->ClearEntries();
        report->Save(true);
    }
}

std::mutex g_consentDialogMutex;
std::function<int()> g_consentDialog;  // guarded by g_consentDialogMutex

std::unique_ptr<CHvsUsageReportManagerBase>& ManagerSlot() {
    static auto* slot = new std::unique_ptr<CHvsUsageReportManagerBase>;  // lives until the process ends
    return *slot;
}

void CountEvent(const std::string& name) {
    Hv::CHvUsageReport* report = GetUsageReportManager()->GetCurrentReport();
    if (report != nullptr) {
        report->AddCounter(name, 1);
    }
}

}  // namespace

CHvsUsageReportManagerBase::~CHvsUsageReportManagerBase() {
    StopSending();
}

void CHvsUsageReportManagerBase::StopSending() {
    m_cancelSending = true;
    if (m_sendingTask.joinable()) {
        m_sendingTask.join();
    }
    m_cancelSending = false;
}

int CHvsUsageReportManagerBase::CurrentTime() {
    return static_cast<int>(std::time(nullptr));
}

std::string CHvsUsageReportManagerBase::GetLoginPlatformText() {
    std::string machine = "unknown";
    std::string major = "0";
    utsname names{};
    if (::uname(&names) == 0) {
        machine = names.machine;
        const std::string release = names.release;
        const std::size_t digits = release.find_first_not_of("0123456789");
        if (digits != 0) {
            major = release.substr(0, digits);
        }
    }
    return GetPlatformName() + "::" + machine + "::" + major;
}

int CHvsUsageReportManagerBase::ReadConsent() {
    std::uint32_t stored = 0;
    if (!ReadRegDword(GetAppSettingsStore().User(), GetAppKey(), "HVCOLLECTUSAGE", stored)) {
        return -1;
    }
    return static_cast<int>(stored);
}

bool CHvsUsageReportManagerBase::WriteConsent(bool consent) {
    return WriteRegDword(GetAppSettingsStore().User(), GetAppKey(), "HVCOLLECTUSAGE", consent ? 1 : 0);
}

void CHvsUsageReportManagerBase::ReadConsentState() {
    m_collecting = false;
    const int stored = ReadConsent();
    if (stored == -1) {
        m_ask = true;
    } else {
        m_ask = false;
        m_collecting = stored != 0;
    }
}

bool CHvsUsageReportManagerBase::CheckConsent(IHideableWindow* window) {
    ReadConsentState();
    bool hidden = false;
    if (m_ask && window != nullptr && window->IsShown()) {
        window->Hide();
        hidden = true;
    }
    const bool result = AskConsent();
    if (hidden) {
        window->Show();
    }
    return result;
}

bool CHvsUsageReportManagerBase::AskConsent() {
    if (!m_ask) {
        return true;
    }
    const int answer = ShowUsageDialog();
    m_ask = false;
    switch (answer) {
        case kConsentAnswerLater:
            m_collecting = false;  // nothing stored: the question comes again at the next start
            return true;
        case kConsentAnswerYes:
            m_collecting = true;
            WriteConsent(true);
            return true;
        case kConsentAnswerNo:
            m_collecting = false;
            WriteConsent(false);
            return true;
        case kConsentAnswerStartupFails:
            m_collecting = false;
            return false;
        default:
            return true;
    }
}

void CHvsUsageReportManagerBase::StartSession() {
    if (!m_collecting) {
        return;
    }
    if (!m_currentReport) {
        m_currentReport = std::make_unique<Hv::CHvUsageReport>();
    }
    Hv::CHvWorkstationGUID workstation;
    workstation.Read(GetAppKey());  // stores a new id when none (or no valid one) is stored
    m_currentReport->SetWorkstationId(workstation.GetText());
    m_sessionStart = CurrentTime();
    m_currentReport->AddLogin(GetLoginPlatformText(), m_sessionStart);
    GetVersionValues();
    m_currentReport->AddCustomValue("WinXP", "No", false);
    SendIfDue();
}

void CHvsUsageReportManagerBase::SendIfDue() {
    if (!m_collecting || m_sending) {
        return;  // one delivery at a time
    }
    if (m_sendingTask.joinable()) {
        m_sendingTask.join();  // an earlier task that has ended
    }
    auto loaded = std::make_unique<Hv::CHvUsageReport>();
    loaded->SetFilePath(GetUsageReportFilePath(GetReportFolder()));
    if (loaded->GetFilePath().empty() || !loaded->Load()) {
        return;
    }
    int interval = kDefaultIntervalDays;
    std::uint32_t stored = 0;
    if (ReadRegDword(GetAppSettingsStore().Machine(), GetAppKey(), "DataCollectionInterval", stored) &&
        static_cast<int>(stored) < kDefaultIntervalDays) {
        interval = static_cast<int>(stored);
    }
    const int now = CurrentTime();
    // The age as a 32-bit signed difference, as the times are 32-bit.
    const auto age = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                               static_cast<std::uint32_t>(loaded->GetLastSend()));
    if (static_cast<std::int64_t>(age) < static_cast<std::int64_t>(interval) * kSecondsPerDay) {
        return;
    }
    const std::string url = ReadMachineText(GetAppKey(), "UsageReportUrl");
    http::InitializeHttp();  // here, on this thread, before the task starts
    m_cancelSending = false;
    m_sending = true;
    m_sendingTask = std::thread([this, report = std::move(loaded), now, url]() mutable {
        SendReport(std::move(report), now, url, m_cancelSending);
        m_sending = false;
    });
}

void CHvsUsageReportManagerBase::SaveReport() {
    StopSending();  // also when consent was withdrawn meanwhile: no task outlives the exit
    if (!m_collecting) {
        return;
    }
    if (!m_currentReport) {
        return;
    }
    std::uint32_t uncompressed = 0;
    const bool compress = !ReadRegDword(GetAppSettingsStore().Machine(), GetAppKey(),
                                        "DataCollectionUncompressed", uncompressed) ||
                          uncompressed != 1;
    const std::string path = GetUsageReportFilePath(GetReportFolder());
    if (path.empty()) {
        return;  // no user data folder: no file anywhere else
    }
    Hv::CHvUsageReport loaded;
    loaded.SetFilePath(path);
    if (loaded.Load()) {
        if (loaded.GetWorkstationId() != m_currentReport->GetWorkstationId()) {
            loaded.SetWorkstationId(m_currentReport->GetWorkstationId());
        }
        if (loaded.Merge(*m_currentReport)) {
            loaded.Save(compress);
        }
        return;
    }
    m_currentReport->SetFilePath(path);
    m_currentReport->SetLastSend(CurrentTime() - kFirstReportAge);
    m_currentReport->Save(compress);
}

std::string CHvsUsageReportManager::GetAppKey() {
    return GetAppRegistryKey();
}

std::string CHvsUsageReportManager::GetReportFolder() {
    return GetUserDataFolder(false);
}

void CHvsUsageReportManager::GetVersionValues() {
    Hv::CHvUsageReport* report = GetCurrentReport();
    if (report == nullptr) {
        return;
    }
    report->AddCustomValue("ZPHDataVer", "1", false);
    report->AddCustomValue("ZPHVer",
                           std::to_string(product_version_info::kMajor) + "." +
                               std::to_string(product_version_info::kMinor) + "." +
                               std::to_string(product_version_info::kBuild),
                           false);
    report->AddCustomValue("LibVer", GetLibraryVersionText() + "/" + GetLibraryBuildText(), false);
}

int CHvsUsageReportManager::ShowUsageDialog() {
    std::function<int()> dialog;
    {
        std::lock_guard lock(g_consentDialogMutex);
        dialog = g_consentDialog;
    }
    return dialog ? dialog() : kConsentAnswerLater;
}

void SetUsageConsentDialog(std::function<int()> dialog) {
    std::lock_guard lock(g_consentDialogMutex);
    g_consentDialog = std::move(dialog);
}

CHvsUsageReportManagerBase* GetUsageReportManager() {
    std::unique_ptr<CHvsUsageReportManagerBase>& slot = ManagerSlot();
    if (!slot) {
        slot = std::make_unique<CHvsUsageReportManager>();
    }
    return slot.get();
}

void CreateUsageReportManager() {
    SetUsageReportManager(std::make_unique<CHvsUsageReportManager>());
}

void SetUsageReportManager(std::unique_ptr<CHvsUsageReportManagerBase> manager) {
    std::unique_ptr<CHvsUsageReportManagerBase>& slot = ManagerSlot();
    slot.reset();  // the old one ends its sending task first
    slot = std::move(manager);
}

void RecordObjectUse(const CSODefObjectInfo& header) {
    CountEvent("Obj::" + header.Title + "::" + header.Name);
}

void RecordToolUse(const std::string& tool) {
    CountEvent(tool);
}

void RecordViewModeUse(int tabIndex) {
    static const char* const kModes[] = {"File", "Single", "Compare"};
    if (tabIndex >= 0 && tabIndex < 3) {
        CountEvent(kModes[tabIndex]);
    }
}

bool DeliverUsageReport(const std::vector<std::uint8_t>& buffer, const std::string& url,
                        const std::atomic<bool>& cancel) {
    if (url.empty() || cancel) {
        return false;
    }
    std::string answer;
    return Hv::Http::GetHttpClientManager().PostBytes(url, std::string(buffer.begin(), buffer.end()), answer,
                                                      cancel);
}
