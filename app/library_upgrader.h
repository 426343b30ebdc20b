// CLibraryUpgrader: the library installer with its windows. It answers the installer's questions
// and messages with the program's message box and shows a progress window from the first progress
// report of an installation until the run ends.
//
// Start-up runs it once, after the library opened and with the splash window as parent:
//   CDesktopUpgradeSeams desktop(userSettings);
//   CLibraryUpgrader upgrader(reader, key, desktop.Seams());
//   upgrader.Run(splash, programVersion);
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <functional>
#include <string>

#include "app/upgrade/sodef_library_upgrader.h"

class QWidget;

class CLibraryUpgrader : public CSODefLibraryUpgrader {
public:
    CLibraryUpgrader(CSODefDBReader& library, std::string libraryKey, SSeams seams);
    ~CLibraryUpgrader() override;

    // Checks the configured shared upgrade folder, then the clipboard.
    void Run(QWidget* parent, const CModuleVersion& programVersion);
    // As above with the shared folder given ("" for none).
    void Run(QWidget* parent, const CModuleVersion& programVersion, const std::string& sharedFolder);

    // The progress window while a run is on; null otherwise.
    QProgressDialog* ProgressWindow() const { return m_progress; }
    // Tells whether the program has been asked to quit (see QuitRequested); none: never.
    void SetQuitQuery(std::function<bool()> quitRequested) { m_quitRequested = std::move(quitRequested); }
    bool QuitRequested() override { return m_quitRequested && m_quitRequested(); }

    void SetProgress(int percent) override;
    void ReportNotNewer(int packageVersion, int installedVersion) override;
    void ReportNeedsNewerLibrary(int source) override;
    void ReportNeedsNewerProgram(int source, std::uint32_t requiredMajor,
                                 std::uint32_t requiredMinor) override;
    void ReportZipError(const std::string& detail) override;
    void ReportPackageRefused(const std::string& detail) override;
    void ReportExtractError(const std::string& folder, const std::string& cause) override;
    void ReportLoadError(const std::string& cause) override;
    void ReportInstallBlocked(const std::string& text) override;
    void ReportNoInstallRights(const std::string& text) override;
    void ReportNotesNotOpened(const std::string& path, const std::string& cause) override;
    int AskInstall(int source, bool hasReleaseNotes, int packageVersion) override;

private:
    void CloseProgressWindow();

    QWidget* m_parent = nullptr;
    std::function<bool()> m_quitRequested;
    QPointer<QProgressDialog> m_progress;  // owned; guarded in case the parent takes it down first
};
