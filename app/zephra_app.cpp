#include "app/zephra_app.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "app/about_dialog.h"
#include "app/closed_window_quit_key.h"
#include "app/instance_manager.h"
#include "app/left_form.h"
#include "app/library_upgrader.h"
#include "app/main_frame.h"
#include "app/object_tree_ctrl.h"
#include "app/qt_upgrade_seams.h"
#include "app/quit_signals.h"
#include "app/quit_wait_notice.h"
#include "app/quit_watchdog.h"
#include "app/selobj_request.h"
#include "app/settings_fault_reporter.h"
#include "app/settings_services.h"
#include "app/splash_dlg.h"
#include "app/upgrade/library_swap.h"
#include "app/upgrade/upgrade_texts.h"
#include "document/object_use.h"
#include "document/view/first_page_warm_up.h"
#include "document/view/obj_history_dlg.h"
#include "document/view/qt_page_printer.h"
#include "document/view/rtf_view_ctrl.h"
#include "document/view/top_bar_controls.h"
#include "document/view/view_output.h"
#include "document/view/view_top_bar_logic.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "htmlui/htm_dialog.h"
#include "platform/paths/runtime_folder.h"
#include "platform/printengine/font_set.h"
#include "platform/printengine/qt/print_dialogs.h"
#include "platform/printengine/qt/qt_fonts.h"
#include "platform/registry/settings_store.h"
#include "platform/shell/shell_open.h"
#include "services/app_environment.h"
#include "services/crash_handler.h"
#include "services/help.h"
#include "services/http_client_manager.h"
#include "services/ui/check_for_update_dlg.h"
#include "services/ui/usage_consent_dlg.h"
#include "services/update_check.h"
#include "services/update_service.h"
#include "services/usage_report_manager.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/object_tree.h"
#include "widgets/message_box_dlg.h"
#include "widgets/qt_settings_folder.h"

namespace {

constexpr const char* kLibraryKeyValue = "LibraryKey";
constexpr Qt::CursorShape kPagesBuiltCursor = Qt::WaitCursor;  // while the pages are built

// The top bar follows every change of the document. Where the view rebuilds the pages, the rebuild
// refreshes it, so it is refreshed once per pick rather than twice.
class CTopBarFollower : public CZephraDocObserver {
public:
    CTopBarFollower(CTopBarLogic& logic, std::function<bool()> viewRebuilds)
        : m_logic(logic), m_viewRebuilds(std::move(viewRebuilds)) {}
    void OnDocumentUpdate(int hint) override {
        if (!(HintRebuildsPages(hint) && m_viewRebuilds())) {
            m_logic.UpdateTopBar();
        }
    }

private:
    CTopBarLogic& m_logic;
    std::function<bool()> m_viewRebuilds;
};

// The HTTP client as the quit signal's handler reaches it.
Hv::Http::CHvHttpClientManager* g_httpClient = nullptr;

void PrintError(const std::string& text) {
    std::cerr << "zephra: " << text << '\n';
}

// Help that cannot be opened is told in the program's message box.
class CMessageBoxPrompt : public IMessagePrompt {
public:
    void ShowWarning(const std::string& text) override {
        ShowMessageBoxNoCheck(QString::fromStdString(text), QString::fromStdString(GetProductName()));
    }
};

// "<major>.<library version>.<library build>", the library's version as the update service knows it.
std::string LibraryQueryVersion(const std::optional<SFixedVersionInfo>& version) {
    if (!version) {
        return GetLibraryQueryVersion();
    }
    return std::to_string(version->productVersionMS >> 16) + "." + GetLibraryVersionText() + "." +
           GetLibraryBuildText();
}

}  // namespace

CZephraApp::CZephraApp(SZephraAppOptions options) : m_options(std::move(options)) {}

CZephraApp::~CZephraApp() {
    ExitInstance();
}

void CZephraApp::Stage(const std::string& name) {
    if (m_options.onStage) {
        m_options.onStage(name);
    }
}

bool CZephraApp::QuitPending() const {
    return m_quitRequested || (m_quitSignals && m_quitSignals->Received());
}

bool CZephraApp::Stopped() {
    // A signal that came while a step kept the event loop from running (opening the library) is
    // taken up here.
    if (m_quitSignals) {
        m_quitSignals->Poll();
    }
    if (!m_quitRequested) {
        return false;
    }
    SetExitCode(0);
    return true;
}

void CZephraApp::RequestQuit() {
    Stage("quit");
    m_quitRequested = true;
    StopWorkForQuit();
    // Every window that runs modally is answered as if cancelled ("later" for a question that offers
    // it): during start-up the program goes on to its next step, where it ends; later the windows'
    // loops end, and then the main window closes as "Exit" does. Each of these windows runs a loop of
    // its own.
    const int loopLevel = QThread::currentThread()->loopLevel();
    const int endedLoops = EndModalWindowsForQuit();
    if (m_started && m_frame) {
        CloseFrameOnceLoopsEnded(std::max(0, loopLevel - endedLoops));
    }
}

void CZephraApp::StopWorkForQuit() {
    // From here the process ends within the quit's bound, also should the shut-down be held.
    CQuitWatchdog::Arm();
    m_closing = true;
    Hv::Http::GetHttpClientManager().Cancel();
    if (m_pagePrinter) {
        m_pagePrinter->Stop();
    }
}

int CZephraApp::EndModalWindowsForQuit() {
    int endedLoops = 0;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (CHTMDialog* html = CHTMDialog::DialogForWindow(modal)) {
            html->CloseForQuit();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(QDialog::Rejected);
        } else if (!modal->close()) {
            break;
        }
        if (QApplication::activeModalWidget() == modal) {
            break;  // it stays until its loop has ended
        }
        ++endedLoops;
    }
    return endedLoops;
}

void CZephraApp::CloseFrameOnceLoopsEnded(int loopLevel) {
    // Shut-down deletes the windows and the document, which code below a window's loop still uses
    // until that loop has returned: a dialog made on the stack of a handler and owned by a pane (the
    // Settings dialog) would be deleted a second time, and the handler would go on with a window that
    // is gone. A modal window that shows after the quit was taken (the update notification of a check
    // whose answer had come just before) ends the same way, or its loop would hold the others. A loop
    // that does not end within the limit (none is known) does not keep the program from ending.
    constexpr int kPollMilliseconds = 5;
    constexpr int kGiveUpMilliseconds = 3000;
    auto* poll = new QTimer(this);
    poll->setInterval(kPollMilliseconds);
    connect(poll, &QTimer::timeout, this, [this, poll, loopLevel, waited = 0]() mutable {
        waited += kPollMilliseconds;
        EndModalWindowsForQuit();
        if (QThread::currentThread()->loopLevel() > loopLevel && waited < kGiveUpMilliseconds) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (m_frame) {
            m_frame->close();
        }
    });
    poll->start();
}

bool CZephraApp::InitInstance() {
    // The steps of start-up in their order; a step that ends start-up has set the exit code.
    ConnectProcessServices();
    if (!PrepareSettingsAndFolders()) {
        return false;
    }
    InstallCrashHandler();
    if (!StartSingleInstance()) {
        return false;
    }

    const CModuleVersion version = m_options.version ? CModuleVersion(m_options.version) : CModuleVersion();
    ShowSplash(version);
    if (Stopped()) {
        return EndStartUp(0);
    }
    std::string key;
    if (!OpenLibraryAfterRecovery(key)) {
        return false;
    }

    HV::CFaultSenderHandler::SetProductInfo(kZephraProductCode, GetProductName(), version.GetVersionText(),
                                            GetUserDataFolder(true), GetSupportAddress());

    std::shared_ptr<CLibraryObjectTreeSource> treeSource = WaitOnSplashBuildingTheTree();
    if (Stopped()) {
        return EndStartUp(0);
    }

    RunLibraryUpgrade(key, version);
    if (Stopped()) {
        return EndStartUp(0);
    }

    CreateFrame(version, std::move(treeSource));
    // The main window is there to be used: the splash goes, not only once the checks below end.
    delete m_splash;
    m_splash = nullptr;
    Stage("frame");

    if (!StartUsageCounting() || !RunStartUpUpdateCheck(version)) {
        return false;
    }
    m_started = true;
    m_settingsFaults->ReportPending();
    m_settingsFaults->ReportWhenTheyHappen(true);
    Stage("ready");
    StartFirstPageWarmUp();
    return true;
}

void CZephraApp::SetExitCode(int exitCode) {
    m_exitCode = exitCode;
    CQuitWatchdog::SetExitStatus(exitCode);
}

bool CZephraApp::EndStartUp(int exitCode) {
    delete m_splash;
    m_splash = nullptr;
    SetExitCode(exitCode);
    return false;
}

void CZephraApp::ConnectProcessServices() {
    // A quit signal also cancels, on the signal thread as it is taken, the request the update check's
    // worker waits on, so that the check ends at once. The client exists before a signal can reach it.
    g_httpClient = &Hv::Http::GetHttpClientManager();
    // A run starts from the defaults, also after an earlier run in this process (tests): that run
    // cancelled the client as it ended and left its update settings behind.
    g_httpClient->Resume();
    Hv::Http::GetUpdateManager() = Hv::Http::CHvAutomaticUpdateManager();
    // The signal thread has armed the quit's watchdog, which ends the process should the user-interface
    // thread not take the quit within its bound.
    m_quitSignals = std::make_unique<CQuitSignals>([this] { RequestQuit(); }, [] { g_httpClient->Cancel(); });
    // A quit that waits for a write says so on the program's windows, which the write keeps from
    // painting.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        CQuitWatchdog::SetWaitNotice(ShowTheQuitWaitsOnTheWindows);
    }
    // Opening through the desktop never waits for the opener: its end comes to the main loop, and a
    // failure is told in the program's message box whenever it comes.
    shell::ShellOpener& opener = shell::GetShellOpener();
    m_openerEnds = std::make_unique<QObject>();
    opener.SetPoster([ends = m_openerEnds.get()](std::function<void()> work) {
        QMetaObject::invokeMethod(ends, std::move(work), Qt::QueuedConnection);
    });
    opener.SetTeller([](const std::string& text) {
        ShowMessageBoxNoCheck(QString::fromStdString(text), QString::fromStdString(GetProductName()));
    });
}

bool CZephraApp::PrepareSettingsAndFolders() {
    // Settings and folders. A user settings file that could not be read, or a write to it that
    // failed, is told before anything else.
    if (m_options.settings) {
        SetAppSettingsStore(std::move(m_options.settings));
    }
    m_settingsFaults = std::make_unique<CSettingsFaultReporter>(GetAppSettingsStore().User());
    // A quit while one message shows ends the start-up there: the next one is only printed.
    m_settingsFaults->SetQuitQuery([this] { return QuitPending(); });
    OpenAppRegistryKeys();
    InitUserDataFolder();
    m_settingsFaults->SetUserDataFolderProblem(DescribeUserDataFolderProblem());
    m_settingsFaults->ReportPending();
    return !Stopped();
}

void CZephraApp::InstallCrashHandler() {
    // The crash handler, when the session has a user data folder for its files.
    if (m_options.installCrashHandler) {
        if (GetUserDataFolder(false).empty()) {
            const std::string problem = DescribeUserDataFolderProblem();
            PrintError("crash reports are not kept in this session" +
                       (problem.empty() ? std::string(": there is no user data folder") : ": " + problem) +
                       "; a fault will not be reported");
        } else if (!HV::CFaultSenderHandler::SetPaths(GetCrashDumpPath(), GetCrashIniPath()) ||
                   !HV::CFaultSenderHandler::Install()) {
            PrintError("the crash handler could not be installed; a fault will not be reported");
        }
    }
}

bool CZephraApp::StartSingleInstance() {
    // A requested object: for this instance's left pane once it is up, or for the instance that runs
    // already.
    const std::uint32_t requested = ParseSelobjRequest(m_options.commandLine);
    RequestedObjectId().store(requested);

    // $XDG_RUNTIME_DIR when it is the user's own; else a folder only the user can make, else a fresh one.
    const paths::CRuntimeFolder* runtime = m_options.runtime;
    if (runtime == nullptr) {
        m_ownRuntime = std::make_unique<paths::CRuntimeFolder>(
            m_options.runtimeFolder.isEmpty() ? qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString()
                                              : m_options.runtimeFolder.toStdString(),
            CInstanceManager::kSocketPathBelowFolder);
        runtime = m_ownRuntime.get();
    }
    if (runtime->Kind() == paths::CRuntimeFolder::EKind::kHome) {
        PrintError(runtime->Why() + "; the instance lock is kept in " + runtime->Path());
    } else if (runtime->Kind() == paths::CRuntimeFolder::EKind::kFresh) {
        PrintError(runtime->Why() + "; the instance lock is kept in " + runtime->Path() +
                   ", a folder of this run alone: a later start does not hand its request over to this "
                   "instance but runs on its own");
    }
    m_instance = std::make_unique<CInstanceManager>(QString::fromStdString(runtime->Path()));
    QString error;
    switch (m_instance->Start(requested, &error)) {
        case CInstanceManager::Role::Primary:
            break;
        case CInstanceManager::Role::HandedOver:
            SetExitCode(0);
            return false;
        case CInstanceManager::Role::Failed:
            if (runtime->Kind() == paths::CRuntimeFolder::EKind::kNone) {
                error = QString::fromStdString(
                    "There is no runtime folder for the instance lock: " + runtime->Why() + ".");
            }
            SetExitCode(1);
            PrintError(std::string(kCannotStartMessage) + " " + error.toStdString());
            ShowMessageBoxNoCheck(QString::fromLatin1(kCannotStartMessage) + "\n\n" + error,
                                  QString::fromStdString(GetProductName()));
            return false;
    }
    m_instance->SetActivateHandler([this] {
        if (m_frame) {
            m_frame->LeftForm().TakeHandOverRequest();
        }
        ShowMainWindowRequested();
    });
    // Qt's own dialogs, never the desktop's (which keep files of their own in the home), and their
    // state in a private folder of the run.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_qtSettings = std::make_unique<CQtSettingsFolder>(m_instance->FolderPath().toStdString());
    return true;
}

void CZephraApp::ShowSplash(const CModuleVersion& version) {
    m_splash = new CHTMZPHSplash(version.GetVersionText());
    if (m_options.splashSeconds != 4) {
        m_splash->Show(true, m_options.splashSeconds);
    }
    Stage("splash");
}

bool CZephraApp::OpenLibraryAfterRecovery(std::string& key) {
    // A library install that a crash interrupted is rolled back or finished before the library opens.
    // One that cannot be is told now, with its cause and what to do: the library may be missing.
    // A DataPath that names no folder is told when the library opens; there is nothing to recover.
    const std::string libraryFolder = GetLibraryFolder();
    if (!libraryFolder.empty() && DescribeCommonDataFolderProblem().empty()) {
        const SRecovery recovery = RecoverInterruptedLibraryInstall(libraryFolder);
        if (recovery.result != ERecovery::kClean) {
            const std::string text = InstallBlockedText(recovery);
            PrintError(text);
            if (recovery.result == ERecovery::kNotRolledBack) {
                m_installBlockTold = true;
                m_splash->Show(false, 0);
                ShowMessageBoxNoCheck(QString::fromStdString(text), QStringLiteral("Zephra"));
                if (Stopped()) {
                    return EndStartUp(0);
                }
            }
        }
    }
    bool stopped = false;
    Stage("library opening");
    if (!OpenLibrary(key, stopped)) {
        // A quit request that stopped the open ends start-up as asked; a library that failed, failed,
        // also where a quit ends its message: start-up had failed before the quit came.
        return EndStartUp(stopped ? 0 : 1);
    }
    return true;
}

std::shared_ptr<CLibraryObjectTreeSource> CZephraApp::WaitOnSplashBuildingTheTree() {
    // The tree's table is read from the library alone: its groups are built while the splash waits.
    auto treeSource = std::make_shared<CLibraryObjectTreeSource>();
    if (m_options.buildTreeAhead) {
        treeSource->BuildAhead(MakeLeftPaneFilter(false));
    }
    Stage("splash wait");
    WaitOnSplash(m_options.buildTreeAhead ? treeSource.get() : nullptr);
    Stage("splash waited");
    return treeSource;
}

bool CZephraApp::StartUsageCounting() {
    // Usage data: consent, then the run's counting.
    SetUsageConsentDialog(RunUsageConsentDialog);
    if (!GetUsageReportManager()->CheckConsent(nullptr)) {
        delete m_frame.data();
        return EndStartUp(1);
    }
    GetUsageReportManager()->StartSession();
    // Every selection of the document counts as a use of its object in the run's report.
    SetObjectUseRecorder(RecordObjectUse);
    if (Stopped()) {
        delete m_frame.data();
        return EndStartUp(0);
    }
    return true;
}

bool CZephraApp::RunStartUpUpdateCheck(const CModuleVersion& version) {
    // The update check of start-up; it asks nobody unless the installation names an update host. The
    // windows keep answering while it waits: the main window closed meanwhile has shut the program down.
    Hv::Http::GetHttpClientManager().Bind(std::string());
    CheckForUpdates(false, version.GetVersionText(), LibraryQueryVersion(m_options.version), m_frame, nullptr,
                    m_options.updateCheckTimeLimit);
    if (m_shutDown) {
        return false;
    }
    if (Stopped()) {
        delete m_frame.data();
        return false;
    }
    return true;
}

void CZephraApp::StartFirstPageWarmUp() {
    // After the window's first paint, so that it neither delays start-up nor that paint.
    if (!m_started || !m_framePainted || m_firstPageWarmUp || m_view == nullptr || m_shutDown) {
        return;
    }
    m_firstPageWarmUp = std::make_unique<CFirstPageWarmUp>(*m_view, *m_doc, kPagesBuiltCursor);
    connect(m_firstPageWarmUp.get(), &CFirstPageWarmUp::Finished, this, [this] { Stage("warm-up ended"); });
    m_firstPageWarmUp->Start();
}

bool CZephraApp::OpenLibrary(std::string& key, bool& stopped) {
    // Without a common data folder there is no library folder: a relative one would be the current
    // folder, and whatever library lies there is not the installation's.
    const std::string problem = DescribeCommonDataFolderProblem();
    if (!problem.empty()) {
        ReportStartUpFault(kCannotStartMessage, problem);
        return false;
    }
    settings::Key machine;
    if (GetAppSettingsStore().Machine().OpenKey(GetAppRegistryKey(), machine) == settings::Result::kOk &&
        machine.ReadString(kLibraryKeyValue, key) == settings::Result::kWrongType) {
        // A key that is no text (a number, say) is not the library's key: no key at all would be tried.
        const std::string file = GetAppSettingsStore().Machine().FilePath();
        ReportStartUpFault(kCannotStartMessage,
                           std::string("The machine setting \"") + kLibraryKeyValue +
                               "\" is not a text: the key is written between double quotes.\nIt is read from "
                               "the machine settings" +
                               (file.empty() ? std::string() : " file " + file) + ", key " +
                               GetAppRegistryKey() + ".");
        return false;
    }
    // No key set: the library is opened as an unencrypted one.
    CSODefDBReader& reader = CSODefDBReader::Instance();
    // A large library takes a while to open: it opens on a thread of its own while the splash goes on
    // painting and taking input, and a quit, taken on this thread, stops it from inside.
    const std::string folder = GetLibraryFolder();
    std::atomic<bool> stop{false};
    reader.SetStopCheck([&stop] { return stop.load(); });
    const bool opened =
        RunBesideTheEventLoop([&reader, &folder, &key] { return reader.OpenLibrary(folder, key); }, stop);
    reader.SetStopCheck(nullptr);
    // So does a definition that takes long to expand, whoever reads it (a pick, the tree's labels), also
    // once the main window closes.
    reader.SetReadStopCheck([this] { return QuitPending() || m_closing; });
    if (opened) {
        return true;
    }
    stopped = reader.GetOpenError() == ELibraryOpenError::kStopped;
    if (stopped) {
        return false;
    }
    std::string reason = reader.GetErrorText();
    if (reader.GetOpenError() == ELibraryOpenError::kKeyDoesNotFit ||
        reader.GetOpenError() == ELibraryOpenError::kNoKey) {
        // Where the key comes from, as start-up names the other machine settings.
        const std::string file = GetAppSettingsStore().Machine().FilePath();
        reason += std::string("\nThe key is the machine setting \"") + kLibraryKeyValue +
                  "\", read from the machine settings" + (file.empty() ? std::string() : " file " + file) +
                  ", key " + GetAppRegistryKey() + ".";
    }
    ReportNoLibrary(reason);
    return false;
}

bool CZephraApp::RunBesideTheEventLoop(const std::function<bool()>& work, std::atomic<bool>& stop) {
    // A quit that came before the work begins stops it at its first look.
    stop.store(QuitPending());
    std::atomic<bool> done{false};
    bool result = false;
    QObject waker;  // takes the end of the work to this thread
    std::thread worker([&] {
        result = work();
        done.store(true);
        QMetaObject::invokeMethod(
            &waker, [] {}, Qt::QueuedConnection);
    });
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (QuitPending()) {
            stop.store(true);
        }
    }
    worker.join();
    return result;
}

void CZephraApp::ReportNoLibrary(const std::string& reason) {
    ReportStartUpFault(kNoLibraryMessage, reason);
}

void CZephraApp::ReportStartUpFault(const std::string& heading, const std::string& reason) {
    // Start-up has failed from here, also for a quit that ends the process while the message shows.
    SetExitCode(1);
    PrintError(heading + " " + reason);
    // The splash is top-most: it steps aside so that the message can be read.
    m_splash->Show(false, 0);
    ShowMessageBoxNoCheck(QString::fromStdString(heading) + "\n\n" + QString::fromStdString(reason),
                          QStringLiteral("Zephra"));
}

void CZephraApp::WaitOnSplash(CLibraryObjectTreeSource* buildingAhead) {
    m_splash->SetWaitMilliseconds(m_options.splashWaitMilliseconds);
    // A quit during the wait ends start-up at once, not when the wait has run out.
    m_splash->SetStopQuery([this] { return QuitPending(); });
    if (buildingAhead != nullptr) {
        // Only the groups: the ranked entries expand every definition, and one may take longer than
        // a slice.
        m_splash->SetIdleWork([buildingAhead](const QDeadlineTimer& until) {
            int read = 0;
            int total = 0;
            buildingAhead->BuildStep([&] { return until.hasExpired() || buildingAhead->GroupsBuilt(); }, read,
                                     total);
            return buildingAhead->GroupsBuilt();
        });
    }
    m_splash->WaitAndPump();
    m_splash->SetIdleWork(nullptr);
    m_splash->SetStopQuery(nullptr);
}

void CZephraApp::RunLibraryUpgrade(const std::string& key, const CModuleVersion& version) {
    CDesktopUpgradeSeams desktop;
    CSODefLibraryUpgrader::SSeams seams = desktop.Seams();
    if (m_options.clipboard != nullptr) {
        seams.clipboard = m_options.clipboard;
    }
    if (m_options.keys != nullptr) {
        seams.keys = m_options.keys;
    }
    if (m_options.upgradeShell != nullptr) {
        seams.shell = m_options.upgradeShell;
    }
    seams.userSettings = &GetAppSettingsStore().User();
    CLibraryUpgrader upgrader(CSODefDBReader::Instance(), key, seams);
    // A quit while a question shows answers it "install later" and asks nothing more; one while the
    // new library is extracted or opened stops the install (the signal is seen there before the event
    // loop runs again).
    upgrader.SetQuitQuery([this] { return QuitPending(); });
    if (m_installBlockTold) {
        upgrader.SetInstallBlockTold();
    }
    upgrader.Run(m_splash->m_hwnd, version);
    // The release notes it wrote stay for the desktop's viewer until the program ends.
    m_notesFolder = upgrader.NotesFolder();
}

void CZephraApp::CreateFrame(const CModuleVersion& version,
                             std::shared_ptr<CLibraryObjectTreeSource> treeSource) {
    std::string error;
    m_fonts = printengine::FontSet::Load(&error);
    if (m_fonts) {
        m_faces = printengine::QtFontFaces::Load(*m_fonts, &error);
    }
    if (!m_fonts || !m_faces) {
        PrintError("the page fonts could not be loaded: " + error);
    }
    if (m_options.launcher) {
        shell::GetShellOpener().SetLauncher(m_options.launcher);
    }

    settings::Hive& userHive = GetAppSettingsStore().User();
    m_doc = std::make_unique<CZephraDoc>(userHive);
    m_view = m_faces ? new CZephraView(*m_doc, *m_fonts, *m_faces) : nullptr;
    m_frame = new CMainFrame(*m_doc, m_view, version.GetVersionText(), std::move(treeSource));
    m_frame->installEventFilter(this);
    CMainFrame& frame = *m_frame;
    // Ctrl+Q typed into a dialog whose OK was still writing is the main window's Ctrl+Q.
    m_closedWindowQuitKey = std::make_unique<CClosedWindowQuitKey>(this, [this] {
        if (m_frame) {
            m_frame->LeftForm().OnFileCommand(CLeftForm::ID_APP_EXIT);
        }
    });

    // The top bar's controls answer to the document's top-bar logic.
    m_searchTimer = std::make_unique<CQtSearchTimer>();
    m_barControls = std::make_unique<CTopBarControls>(frame.TopBar());
    m_barLogic = std::make_unique<CTopBarLogic>(*m_doc, *m_barControls, *m_searchTimer);
    m_barLogic->SetViewModeRecorder(RecordViewModeUse);
    // "H" shows for a helicopter too, so the window tells the history of whatever is selected.
    m_barLogic->SetHistoryOpener([this] { OpenObjectHistory(m_doc->GetSelectedObjects(), m_frame); });
    CTopBarControls::Connect(frame.TopBar(), *m_barLogic);
    m_barFollower = std::make_unique<CTopBarFollower>(*m_barLogic, [this] { return m_view != nullptr; });
    m_doc->AddObserver(m_barFollower.get());

    // Printing, printer setup and PDF of the view's pages go through the program's dialogs.
    m_printDialogs = std::make_unique<printengine::OwnPrintDialogs>(m_frame, AskPrintOnStoppedQueue);
    IPdfSaveDialog* pdfDialog = m_options.pdfDialog;
    if (pdfDialog == nullptr) {
        m_pdfDialog = std::make_unique<CQtPdfSaveDialog>(m_frame, userHive);
        pdfDialog = m_pdfDialog.get();
    }
    m_messages = std::make_unique<CQtOutputMessages>(m_frame);
    SDocumentOutput output;
    if (m_faces) {
        m_pagePrinter = std::make_unique<CQtPagePrinter>(*m_faces, *m_printDialogs);
        output.printer = m_pagePrinter.get();
    }
    output.pdfDialog = pdfDialog;
    output.messages = m_messages.get();
    m_doc->SetOutput(output);
    m_helpPrompt = std::make_unique<CMessageBoxPrompt>();
    SetHelpPrompt(m_helpPrompt.get());

    // The page assembly builds into the print-engine document the view opens for every rebuild. The
    // view and the top-bar logic answer their own hooks (the view holds a page asked for while the
    // pages are built until they are complete); only the wait cursor is the program's.
    m_doc->Hooks().waitCursor = [](bool busy) {
        if (busy) {
            QApplication::setOverrideCursor(kPagesBuiltCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    };
    if (m_view != nullptr) {
        m_view->SetPageBuilder([this](printengine::PrintDocument& pages) {
            m_doc->m_hVpeDoc = &pages;
            m_doc->BuildPages(SPageMargins{});
        });
        m_view->SetZoomComboRefresher([this] { m_barLogic->RefreshZoomCombo(); });
    }

    // The left form's File-tab commands.
    CLeftForm& form = frame.LeftForm();
    form.SetSupportHost(CRtfViewCtrl::ReadSupportHost(GetAppSettingsStore().Machine()));
    form.SetCommandHandler(CLeftForm::ID_ABOUT, [this] { OnAppAbout(); });

    m_settingsServices = std::make_unique<CProgramSettingsServices>(version.GetVersionText(),
                                                                    LibraryQueryVersion(m_options.version));
    SetSettingsServices(m_settingsServices.get());

    m_barLogic->UpdateTopBar();
    m_doc->UpdateAllViews(HINT_SELECTION_CHANGED);
    m_frame->PlaceOnScreen(QSize(1280, 860));
    m_frame->show();
    // The keyboard starts in the tree, where the user picks an airplane.
    frame.LeftForm().Tree().setFocus(Qt::OtherFocusReason);
}

void CZephraApp::ShowMainWindowRequested() {
    if (!m_frame) {
        return;
    }
    if (m_frame->isMinimized()) {
        m_frame->showNormal();
    }
    m_frame->show();
    m_frame->raise();
    m_frame->activateWindow();
}

bool CZephraApp::eventFilter(QObject* watched, QEvent* event) {
    // The event's type first: the window is still watched while Qt deletes it (on close), when it is
    // no longer a CMainFrame and comparing it with m_frame would take it for one.
    if (event->type() == QEvent::Paint && watched == m_frame && !m_framePainted) {
        m_framePainted = true;
        StartFirstPageWarmUp();
    }
    if (event->type() == QEvent::Close && watched == m_frame) {
        // Exit, Ctrl+Q and the window manager's close end the program as a quit signal does: what
        // a quit stops stops now, not only once the shut-down has come to it. The window goes away
        // after its close event has been handled; then the shut-down runs.
        StopWorkForQuit();
        QTimer::singleShot(0, this, [this] {
            ExitInstance();
            QCoreApplication::quit();  // nothing outside the event loop
        });
    }
    return QObject::eventFilter(watched, event);
}

int CZephraApp::ExitInstance() {
    if (m_shutDown) {
        return m_exitCode;
    }
    m_shutDown = true;
    CSODefDBReader::Instance().SetReadStopCheck(nullptr);
    delete m_splash;
    m_splash = nullptr;
    m_closedWindowQuitKey.reset();
    if (m_frame) {
        m_frame->removeEventFilter(this);
    }
    // Its steps use the view and the document.
    m_firstPageWarmUp.reset();
    if (m_doc && m_barFollower) {
        m_doc->RemoveObserver(m_barFollower.get());
    }
    SetSettingsServices(nullptr);
    SetHelpPrompt(nullptr);
    // Ends of openers still running are only logged from here on; those not yet handled go with the
    // object they were posted to, before what their handlers use.
    shell::GetShellOpener().SetPoster(nullptr);
    shell::GetShellOpener().SetTeller(nullptr);
    m_openerEnds.reset();
    // The window, its panes and the view go first: they observe the document.
    delete m_frame.data();
    m_view = nullptr;
    if (m_doc) {
        m_doc->SetOutput({});
    }
    m_pagePrinter.reset();
    m_barLogic.reset();
    m_barControls.reset();
    m_searchTimer.reset();
    m_barFollower.reset();
    // A settings write that failed is still told, unless the program was asked to quit (nobody may
    // be there to answer).
    m_doc.reset();
    // The tree's table outlives the panes and the document that read and build it; its room goes now.
    SObjTreeTable::Instance().Release();
    if (m_settingsFaults) {
        m_settingsFaults->ReportWhenTheyHappen(false);
        m_settingsFaults->ReportPending(m_quitRequested);
        m_settingsFaults.reset();
    }
    SetObjectUseRecorder(nullptr);
    // Also an update check of start-up that still waits: the shut-down may run from its wait.
    Hv::Http::GetHttpClientManager().Cancel();
    if (m_started) {
        GetUsageReportManager()->SaveReport();
    }
    m_qtSettings.reset();
    if (m_instance) {
        m_instance->Release();
    }
    m_instance.reset();
    m_ownRuntime.reset();
    m_quitSignals.reset();
    if (!m_notesFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_notesFolder, ignored);
        m_notesFolder.clear();
    }
    return m_exitCode;
}

void CZephraApp::OnAppAbout() {
    RunAboutBox(nullptr);
}
