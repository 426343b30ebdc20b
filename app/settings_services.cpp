/*
 * Forwards the Settings dialog's calls: the start-up check is read from the update manager and
 * written through the free SetStartupCheck, consent and collecting go to the usage report manager,
 * and Check Now calls CheckForUpdates with the two stored version texts.
 */
#include "app/settings_services.h"

#include "services/ui/check_for_update_dlg.h"
#include "services/update_check.h"
#include "services/update_service.h"
#include "services/usage_report_manager.h"

bool CProgramSettingsServices::GetStartupCheck() {
    return Hv::Http::GetUpdateManager().GetCheckAtStartup();
}

void CProgramSettingsServices::SetStartupCheck(bool check) {
    ::SetStartupCheck(check);
}

int CProgramSettingsServices::ReadConsent() {
    return GetUsageReportManager()->ReadConsent();
}

void CProgramSettingsServices::WriteConsent(bool given) {
    GetUsageReportManager()->WriteConsent(given);
}

void CProgramSettingsServices::StopCollecting() {
    GetUsageReportManager()->SetCollecting(false);
}

void CProgramSettingsServices::CheckNow(QWidget* mainWindow) {
    CheckForUpdates(true, m_programVersion, m_libraryVersion, mainWindow, nullptr);
}
