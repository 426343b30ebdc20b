#include "app/library_upgrader.h"

#include <QCoreApplication>
#include <limits>

#include "app/upgrade/upgrade_texts.h"
#include "services/app_environment.h"
#include "widgets/dialog_units.h"
#include "widgets/message_box_dlg.h"

namespace {

// Messages of the installer: no title, exclamation icon, OK. They belong to the window the installer
// runs over (the splash at start-up), so that the window system keeps them above that top-most
// window, where they can be read and answered, as it keeps the install question.
void ShowInstallerMessage(const std::string& text, QWidget* owner) {
    ShowMessageBoxNoCheck(QString::fromStdString(text), QString(), owner);
}

}  // namespace

CLibraryUpgrader::CLibraryUpgrader(CSODefDBReader& library, std::string libraryKey, SSeams seams)
    : CSODefLibraryUpgrader(library, std::move(libraryKey), std::move(seams)) {}

CLibraryUpgrader::~CLibraryUpgrader() {
    CloseProgressWindow();
}

void CLibraryUpgrader::Run(QWidget* parent, const CModuleVersion& programVersion) {
    Run(parent, programVersion, ::GetLibraryUpgradeFolder());
}

void CLibraryUpgrader::Run(QWidget* parent, const CModuleVersion& programVersion,
                           const std::string& sharedFolder) {
    m_parent = parent;
    CloseProgressWindow();
    m_progress = new QProgressDialog(parent);
    m_progress->setWindowTitle(QString::fromLatin1(kInstallProgressCaption));
    m_progress->setCancelButton(nullptr);
    m_progress->setRange(0, 100);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setWindowModality(Qt::NonModal);
    // The window's template is 200 dialog units wide.
    m_progress->setFont(DialogFont());
    m_progress->setMinimumWidth(DialogUnitsToPixelsX(200, DialogBaseUnits(DialogFont())));
    // Shown by the first progress report only, never by the dialog's own timer.
    m_progress->setMinimumDuration(std::numeric_limits<int>::max());
    m_progress->reset();
    m_progress->hide();

    CheckSharedFolder(sharedFolder, programVersion);
    CheckClipboard(programVersion);

    CloseProgressWindow();
    m_parent = nullptr;
}

void CLibraryUpgrader::CloseProgressWindow() {
    delete m_progress.data();
    m_progress = nullptr;
}

void CLibraryUpgrader::SetProgress(int percent) {
    if (m_progress == nullptr) {
        return;
    }
    if (m_progress->isHidden()) {
        m_progress->show();
    }
    m_progress->setValue(percent);
    // Keeps the splash and the progress window painting while files are written.
    QCoreApplication::processEvents();
}

void CLibraryUpgrader::ReportNotNewer(int packageVersion, int installedVersion) {
    ShowInstallerMessage(NotNewerText(packageVersion, installedVersion), m_parent);
}

void CLibraryUpgrader::ReportNeedsNewerLibrary(int source) {
    ShowInstallerMessage(NeedsNewerLibraryText(source), m_parent);
}

void CLibraryUpgrader::ReportNeedsNewerProgram(int source, std::uint32_t requiredMajor,
                                               std::uint32_t requiredMinor) {
    ShowInstallerMessage(NeedsNewerProgramText(source, requiredMajor, requiredMinor), m_parent);
}

void CLibraryUpgrader::ReportZipError(const std::string& detail) {
    ShowInstallerMessage(ZipErrorText(detail), m_parent);
}

void CLibraryUpgrader::ReportPackageRefused(const std::string& detail) {
    ShowInstallerMessage(PackageRefusedText(detail), m_parent);
}

void CLibraryUpgrader::ReportExtractError(const std::string& folder, const std::string& cause) {
    ShowInstallerMessage(ExtractErrorText(folder, cause), m_parent);
}

void CLibraryUpgrader::ReportLoadError(const std::string& cause) {
    ShowInstallerMessage(LoadErrorText(cause), m_parent);
}

void CLibraryUpgrader::ReportInstallBlocked(const std::string& text) {
    ShowInstallerMessage(text, m_parent);
}

void CLibraryUpgrader::ReportNoInstallRights(const std::string& text) {
    ShowInstallerMessage(text, m_parent);
}

void CLibraryUpgrader::ReportNotesNotOpened(const std::string& path, const std::string& cause) {
    ShowInstallerMessage(NotesNotOpenedText(path, cause), m_parent);
}

int CLibraryUpgrader::AskInstall(int source, bool hasReleaseNotes, int packageVersion) {
    // The package was staged and checked before the question: its progress is over.
    if (m_progress != nullptr) {
        m_progress->hide();
    }
    const QString text = QString::fromStdString(AskInstallText(source, packageVersion));
    const QString title = QString::fromStdString(AskInstallTitle());
    bool checked = false;
    if (hasReleaseNotes) {
        // The box's Cancel button shows the release notes; dismissing it (Esc, the close box, the
        // desktop's close key) is "Install later", as in the box without notes.
        return AskYesNoCancel(QString::fromLatin1(kInstallNowButton),
                              QString::fromLatin1(kInstallLaterButton),
                              QString::fromLatin1(kShowReleaseNotesButton), QString(), checked, title,
                              m_parent, text, CMessageBoxDlg::kNo);
    }
    return AskOkCancel(QString::fromLatin1(kInstallNowButton), QString::fromLatin1(kInstallLaterButton),
                       QString(), checked, title, m_parent, text);
}
