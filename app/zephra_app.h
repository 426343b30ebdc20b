// CZephraApp: the program's start-up and shut-down. Start-up prepares the settings, the user data
// folder and the crash handler, hands a requested object over to an instance that runs already,
// opens the object library behind the splash, installs newer library packages, builds the main
// window with its document and view, asks for usage-data consent and runs the update check.
// Shut-down (the window closed, "Exit", or SIGTERM/SIGINT/SIGHUP) saves the usage report and
// releases the single-instance lock and socket; the user's answers were stored when given.
//
// Everything the start-up takes from outside comes in SZephraAppOptions, which main fills from the
// process's environment and tests fill with their own hives, folders and fakes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/main_frame.h"
#include "platform/registry/settings_store.h"
#include "services/product_version.h"
#include "services/update_service.h"

class CClosedWindowQuitKey;
class CHTMZPHSplash;
class CInstanceManager;
class CQuitSignals;
class CQtSettingsFolder;
class CZephraDoc;
class CZephraDocObserver;
class CZephraView;
class CTopBarLogic;
class CQtSearchTimer;
class CTopBarControls;
class CQtPagePrinter;
class CFirstPageWarmUp;
class CLibraryObjectTreeSource;
class IPdfSaveDialog;
class IOutputMessages;
class IUpgradeClipboard;
class IUpgradeKeyState;
class IUpgradeShell;
class IMessagePrompt;
class CProgramSettingsServices;
class CSettingsFaultReporter;
class QWidget;

namespace shell {
class ILauncher;
}
namespace paths {
class CRuntimeFolder;
}
namespace printengine {
class FontSet;
class QtFontFaces;
class OwnPrintDialogs;
}  // namespace printengine

struct SZephraAppOptions {
    // The machine and user hives; null: the environment's (ZEPHRA_MACHINE_CONFIG, XDG folders).
    std::unique_ptr<settings::Store> settings;
    // The runtime folder for the single-instance lock and socket that the process chose before Qt
    // started (CStartEnvironment), living longer than the application; null: start-up chooses one
    // (paths::CRuntimeFolder) from `runtimeFolder`, or from $XDG_RUNTIME_DIR when that is "".
    const paths::CRuntimeFolder* runtime = nullptr;
    QString runtimeFolder;
    // The program's arguments joined by blanks (the "selobj=" request is read from it).
    std::string commandLine;
    // The program's version; none: the program's own.
    std::optional<SFixedVersionInfo> version;
    // Desktop seams of the library installer and the shell; null: the real ones.
    IUpgradeClipboard* clipboard = nullptr;
    IUpgradeKeyState* keys = nullptr;
    IUpgradeShell* upgradeShell = nullptr;
    std::shared_ptr<shell::ILauncher> launcher;
    // The PDF save dialog; null: the program's file dialog.
    IPdfSaveDialog* pdfDialog = nullptr;
    // How long the splash holds start-up, and how long it stays at most.
    int splashWaitMilliseconds = 1000;
    int splashSeconds = 4;
    // How long the start-up's update check may wait for the service; tests that act while it waits
    // give it longer than a busy machine takes them.
    std::chrono::milliseconds updateCheckTimeLimit = Hv::Http::kUpdateCheckTimeLimit;
    // The tree's groups built while the splash waits; false leaves all of the build to the tree's
    // fill (the tests of that fill).
    bool buildTreeAhead = true;
    // The crash handler catches faults of the whole process: tests leave it out.
    bool installCrashHandler = true;
    // Called at each stage start-up reaches ("splash", "library opening", "splash wait", "splash
    // waited", "frame", "ready"), with "warm-up ended" once the first page's once-per-run work, done
    // ahead at idle, has ended (all done, or stopped by a pick), and with "quit" when the program takes
    // a quit request (a quit signal, or a request of its own); screenshots, tests and the start-up
    // benchmark hook in here.
    std::function<void(const std::string& stage)> onStage;
};

class CZephraApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNoLibraryMessage = "Could not load library!";
    // The heading of a start-up fault that is not the library's: the machine settings.
    static constexpr const char* kCannotStartMessage = "Zephra cannot start.";

    explicit CZephraApp(SZephraAppOptions options);
    ~CZephraApp() override;
    CZephraApp(const CZephraApp&) = delete;
    CZephraApp& operator=(const CZephraApp&) = delete;

    // True: the main window shows and the event loop is to run. False: start-up ended; ExitCode()
    // tells the process's exit code (0 handed over or stopped by a signal, 1 failed).
    bool InitInstance();
    // Shut-down (once): usage report, lock and socket. The process's exit code.
    int ExitInstance();
    // The About box, modal without a parent.
    void OnAppAbout();

    int ExitCode() const { return m_exitCode; }
    // A quit signal arrived: every window that runs modally ends as if cancelled (a library question
    // as "install later", the update check and its notification storing nothing); during start-up
    // start-up then ends at its next step, later the main window closes as "Exit" does once those
    // windows' loops have returned.
    void RequestQuit();

    CMainFrame* MainFrame() const { return m_frame; }
    CZephraDoc* Document() const { return m_doc.get(); }
    CZephraView* View() const { return m_view; }
    // The splash while start-up runs; null before and after.
    CHTMZPHSplash* Splash() const { return m_splash; }

private:
    friend struct SZephraAppPeer;  // the tests' view (app/testing/peers.h)
    // A quit was asked for, by RequestQuit or by a signal the event loop has not handled yet.
    bool QuitPending() const;
    bool Stopped();
    // The main window closes or a quit was requested: the work a quit stops stops at once (a read of
    // the library, the update check, the questions to the print system).
    void StopWorkForQuit();
    // Ends every window that runs modally as if cancelled; the number of their loops that end.
    int EndModalWindowsForQuit();
    // Closes the main window from the event loop once the thread's loop level is down to `loopLevel`,
    // ending meanwhile the modal windows that show.
    void CloseFrameOnceLoopsEnded(int loopLevel);
    void Stage(const std::string& name);

    // --- The steps of start-up, in the order InitInstance takes them -----------------------------
    // The process-wide services the run uses from its start: the HTTP client a quit cancels, the quit
    // signals, and the desktop opener's ends and failures brought to the main loop.
    void ConnectProcessServices();
    // The settings, the application keys and the user data folder; what could not be read is told.
    // False when a quit came meanwhile.
    bool PrepareSettingsAndFolders();
    // The crash handler, when the session has a user data folder for its files (and the options
    // ask for it).
    void InstallCrashHandler();
    // The command line's object request, the runtime folder and the single-instance lock: false when
    // the request went to the instance that runs already, or the lock could not be had (told).
    bool StartSingleInstance();
    void ShowSplash(const CModuleVersion& version);
    // A library install a crash interrupted is recovered (or told), then the library opens; false,
    // start-up ended, when it did not open or a quit came.
    bool OpenLibraryAfterRecovery(std::string& key);
    // The splash's wait, during which the tree's groups are built; the tree's source.
    std::shared_ptr<CLibraryObjectTreeSource> WaitOnSplashBuildingTheTree();
    // The usage question when no answer is stored, then the run's counting; false, start-up ended,
    // when the question failed or a quit came.
    bool StartUsageCounting();
    // The update check of start-up; false when the program was shut down or a quit came meanwhile.
    bool RunStartUpUpdateCheck(const CModuleVersion& version);
    // The process's exit code from now on, also where the quit's watchdog ends the process.
    void SetExitCode(int exitCode);
    // Ends start-up with the exit code, the splash closed. Always false.
    bool EndStartUp(int exitCode);
    // False when start-up is to end: the library did not open (reported), or a quit stopped the open
    // (`stopped`, nothing reported).
    bool OpenLibrary(std::string& key, bool& stopped);
    // Runs `work` on a thread of its own while this thread's event loop turns (the windows paint and
    // take input, a quit is taken), and sets `stop` once a quit is pending, for the work to end early;
    // the work's result.
    bool RunBesideTheEventLoop(const std::function<bool()>& work, std::atomic<bool>& stop);
    void ReportNoLibrary(const std::string& reason);
    void ReportStartUpFault(const std::string& heading, const std::string& reason);
    void RunLibraryUpgrade(const std::string& key, const CModuleVersion& version);
    void CreateFrame(const CModuleVersion& version, std::shared_ptr<CLibraryObjectTreeSource> treeSource);
    // The splash's wait, which builds the tree's groups meanwhile when a build was started ahead.
    void WaitOnSplash(CLibraryObjectTreeSource* buildingAhead);
    // Once start-up is over and the main window has been painted, starts the first page's
    // once-per-run work at idle.
    void StartFirstPageWarmUp();
    void ShowMainWindowRequested();
    bool eventFilter(QObject* watched, QEvent* event) override;

    SZephraAppOptions m_options;
    int m_exitCode = 0;
    bool m_quitRequested = false;
    bool m_closing = false;  // the main window closes, or a quit was requested
    bool m_started = false;
    bool m_shutDown = false;
    std::unique_ptr<paths::CRuntimeFolder> m_ownRuntime;  // the runtime folder start-up chose itself
    std::unique_ptr<CInstanceManager> m_instance;
    std::unique_ptr<CQtSettingsFolder> m_qtSettings;  // Qt's own dialog state, in the instance's folder
    std::unique_ptr<CQuitSignals> m_quitSignals;
    std::unique_ptr<CClosedWindowQuitKey> m_closedWindowQuitKey;
    // The desktop openers' ends reach the main loop through this object; with it go the ends not
    // yet handled when the program shuts down.
    std::unique_ptr<QObject> m_openerEnds;
    std::unique_ptr<CSettingsFaultReporter> m_settingsFaults;
    CHTMZPHSplash* m_splash = nullptr;
    std::unique_ptr<printengine::FontSet> m_fonts;
    std::unique_ptr<printengine::QtFontFaces> m_faces;
    std::unique_ptr<CZephraDoc> m_doc;
    QPointer<CMainFrame> m_frame;
    CZephraView* m_view = nullptr;
    std::unique_ptr<CQtSearchTimer> m_searchTimer;
    std::unique_ptr<CTopBarControls> m_barControls;
    std::unique_ptr<CTopBarLogic> m_barLogic;
    std::unique_ptr<printengine::OwnPrintDialogs> m_printDialogs;
    std::unique_ptr<IPdfSaveDialog> m_pdfDialog;
    std::unique_ptr<IOutputMessages> m_messages;
    std::unique_ptr<CQtPagePrinter> m_pagePrinter;
    std::unique_ptr<IMessagePrompt> m_helpPrompt;
    std::unique_ptr<CProgramSettingsServices> m_settingsServices;
    std::unique_ptr<CZephraDocObserver> m_barFollower;
    std::unique_ptr<CFirstPageWarmUp> m_firstPageWarmUp;
    bool m_framePainted = false;      // the main window has been painted once
    std::string m_notesFolder;        // temporary folder of the library's release notes; removed at the end
    bool m_installBlockTold = false;  // start-up told that an unfinished installation blocks installing
};
