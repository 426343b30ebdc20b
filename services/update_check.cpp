#include "services/update_check.h"

#include <cstdio>
#include <ctime>

#include "platform/shell/shell_open.h"
#include "services/app_environment.h"
#include "services/http_client_manager.h"
#include "services/product_version.h"
#include "services/product_version_info.h"

namespace Hv::Http {

namespace {

void OpenLink(const std::string& link) {
    if (shell::IsAcceptableWebUrl(link)) {
        shell::GetShellOpener().Open(link);  // a link the desktop cannot open is not reported
    }
}

// An offer that is available, as long as it is active or inactive offers are shown.
template <class Offer>
void DropInactive(Offer& offer, bool showInactive) {
    if (offer.available && !offer.active && !showInactive) {
        offer.available = false;
    }
}

template <class Offer>
void DropDismissed(Offer& offer, std::int64_t dismissedTime) {
    if (offer.available && static_cast<std::int64_t>(offer.date) < dismissedTime) {
        offer.available = false;
    }
}

}  // namespace

bool CHvCheckForUpdatePresenter::Check(int product, const std::string& version, const std::string& language,
                                       bool manual, UpdateClock::time_point deadline) {
    CHvAutomaticUpdateManager& manager = GetUpdateManager();
    m_product = product;
    m_answered = false;
    if (!manual && (!manager.GetCheckAtStartup() || manager.GetAutomaticUpdatesDisabled())) {
        return false;
    }
    CHvAutomaticUpdateResult result = manager.QueryUpdates(product, version, language, deadline);
    DropInactive(result.upgrade, manager.GetShowInactiveUpdates());
    DropInactive(result.update, manager.GetShowInactiveUpdates());
    if (!result.upgrade.available && !result.update.available) {
        return false;
    }
    if (!manual) {
        DropDismissed(result.upgrade, manager.GetDismissedTime());
        DropDismissed(result.update, manager.GetDismissedTime());
    }
    if ((!result.upgrade.available && !result.update.available) || m_view == nullptr) {
        return false;
    }
    m_view->SetPresenter(this);
    m_result = result;
    m_view->FillData(result.update.available, result.update.name, result.upgrade.available,
                     result.upgrade.name, manager.GetCheckAtStartup(), manual);
    m_answered = m_view->RunModal();
    return true;
}

void CHvCheckForUpdatePresenter::OpenUpgrade() {
    OpenLink(m_result.upgrade.link);
}

void CHvCheckForUpdatePresenter::OpenUpdate() {
    OpenLink(m_result.update.link);
}

bool CHvCheckForUpdatePresenter::GetStartupCheck() {
    return m_view != nullptr && m_view->GetStartupCheck();
}

}  // namespace Hv::Http

namespace {

// Control characters of a logged setting become "?", and a long one is cut.
std::string Printable(const std::string& text) {
    constexpr std::size_t kMaxLogged = 80;
    std::string printable;
    for (const char c : text.substr(0, kMaxLogged)) {
        const auto byte = static_cast<unsigned char>(c);
        printable += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return text.size() > kMaxLogged ? printable + "..." : printable;
}

// True when the check may ask the service; an address the installation names but that is refused
// is logged, so that the one who set it learns why nothing is asked.
bool HasUsableUpdateAddress(const Hv::Http::CHvAutomaticUpdateManager& manager) {
    const Hv::Http::EUpdateAddress address = manager.GetUpdateAddress();
    if (address == Hv::Http::EUpdateAddress::kTooLong) {
        std::fprintf(stderr, "zephra: update check: the update address is refused: %s\n",
                     Hv::Http::UpdateAddressText(address));
    } else if (address == Hv::Http::EUpdateAddress::kNotAHostName) {
        std::fprintf(stderr, "zephra: update check: the update address \"%s\" is refused: %s\n",
                     Printable(manager.GetUpdateHost()).c_str(), Hv::Http::UpdateAddressText(address));
    }
    return address == Hv::Http::EUpdateAddress::kUsable;
}

bool CheckOne(int product, bool manual, const std::string& version, ICheckForUpdateUi& ui,
              Hv::Http::UpdateClock::time_point deadline) {
    Hv::Http::CHvAutomaticUpdateManager& manager = Hv::Http::GetUpdateManager();
    manager.ReadSettings(GetAppRegistryKey());
    const std::unique_ptr<ICheckForUpdateView> view = ui.CreateView();
    Hv::Http::CHvCheckForUpdatePresenter presenter(view.get());
    if (!presenter.Check(product, version, "ENG", manual, deadline)) {
        return false;
    }
    if (presenter.WasAnswered()) {
        manager.SetCheckAtStartup(view->GetStartupCheck());
        manager.WriteStartupFlag();
    }
    return true;
}

}  // namespace

bool CheckForUpdates(bool manual, const std::string& programVersion, const std::string& libraryVersion,
                     ICheckForUpdateUi& ui) {
    const auto deadline = Hv::Http::UpdateClock::now() + Hv::Http::kUpdateCheckTimeLimit;
    Hv::Http::CHvAutomaticUpdateManager& manager = Hv::Http::GetUpdateManager();
    manager.ReadSettings(GetAppRegistryKey());
    const bool asks = manual || (manager.GetCheckAtStartup() && !manager.GetAutomaticUpdatesDisabled());
    if (asks && !HasUsableUpdateAddress(manager)) {
        if (manual) {
            ui.ShowNoUpdateAddress();
        }
        return true;
    }
    bool shown = CheckProgramUpdate(manual, programVersion, ui, deadline);
    if (!shown) {
        shown = CheckLibraryUpdate(manual, libraryVersion, ui, deadline);
    }
    // A check that the program's quit cut short found nothing worth telling.
    if (manual && !shown && !Hv::Http::GetHttpClientManager().IsCancelled()) {
        ui.ShowNoUpdatesFound();
    }
    return true;
}

bool CheckProgramUpdate(bool manual, const std::string& version, ICheckForUpdateUi& ui,
                        Hv::Http::UpdateClock::time_point deadline) {
    return CheckOne(Hv::Http::kProgramProductCode, manual, version, ui, deadline);
}

bool CheckLibraryUpdate(bool manual, const std::string& version, ICheckForUpdateUi& ui,
                        Hv::Http::UpdateClock::time_point deadline) {
    return CheckOne(Hv::Http::kLibraryProductCode, manual, version, ui, deadline);
}

void SetStartupCheck(bool check) {
    Hv::Http::CHvAutomaticUpdateManager& manager = Hv::Http::GetUpdateManager();
    if (manager.GetKeyPath().empty()) {
        manager.ReadSettings(GetAppRegistryKey());
    }
    manager.SetCheckAtStartup(check);
    manager.WriteStartupFlag();
}

void DismissUpdates() {
    Hv::Http::CHvAutomaticUpdateManager& manager = Hv::Http::GetUpdateManager();
    if (manager.GetKeyPath().empty()) {
        manager.ReadSettings(GetAppRegistryKey());
    }
    manager.WriteDismissed(static_cast<std::int64_t>(std::time(nullptr)));
}

std::string GetProgramQueryVersion() {
    return CModuleVersion().GetVersionText();
}

std::string GetLibraryQueryVersion() {
    return std::to_string(product_version_info::kMajor) + "." + GetLibraryVersionText() + "." +
           GetLibraryBuildText();
}
