// The update and usage services the Settings dialog edits: the start-up check of the update
// settings, the stored usage consent, and "Check Now" through the update notification.
#pragma once

#include <string>

#include "app/settings_dialog.h"

class CProgramSettingsServices : public ISettingsServices {
public:
    // The version texts "Check Now" asks the update service about.
    CProgramSettingsServices(std::string programVersion, std::string libraryVersion)
        : m_programVersion(std::move(programVersion)), m_libraryVersion(std::move(libraryVersion)) {}

    bool GetStartupCheck() override;
    void SetStartupCheck(bool check) override;
    int ReadConsent() override;
    void WriteConsent(bool given) override;
    void StopCollecting() override;
    void CheckNow(QWidget* mainWindow) override;

private:
    std::string m_programVersion;
    std::string m_libraryVersion;
};
