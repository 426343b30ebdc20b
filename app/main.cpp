// The zephra program: checks its arguments, then starts the application and runs its event loop.
//   zephra [selobj=<id> | /selobj=<id> | -selobj=<id>]
// Exit codes: 0 ended normally or handed the request over to the running instance; 1 start-up
// failed (also without a display to show the windows on); 2 an argument the program does not take
// (Qt's own options, -platform and the like, among them).
#include <QApplication>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>

#include "app/quit_signal_thread.h"
#include "app/quit_watchdog.h"
#include "app/selobj_request.h"
#include "app/start_environment.h"
#include "app/zephra_app.h"
#include "services/display_check.h"

// The quit signals are blocked before the libraries' own initialisers run, as the executable's first
// initialiser: one that comes before main waits for the signal thread main starts.
[[gnu::used, gnu::section(".preinit_array")]] static constexpr void (*kBlockQuitSignalsFirst)(
    int, char**, char**) = &CQuitSignalThread::Block;

int main(int argc, char** argv) {
    // A quit is heard from the first moment, whatever the program is doing then: the quit's watchdog,
    // which ends the process within its bound, then the thread that takes the quit signals. Every other
    // thread is made after them, with the signals blocked.
    const CQuitWatchdog watchdog;
    const CQuitSignalThread quitSignals("zephra");
    // A write past the file-size limit (RLIMIT_FSIZE) would end the process by SIGXFSZ halfway through
    // a settings or report file; ignored, the write fails with EFBIG, its temporary file is removed
    // and the failure is reported like any other.
    std::signal(SIGXFSZ, SIG_IGN);
    // The command line is the program's alone, checked before anything else reads it: Qt would take
    // its own options out of it (a platform plugin's folder, a VNC server, a style sheet to read).
    if (const std::optional<std::string> refused = FindRefusedArgument(argc, argv)) {
        std::cerr << "zephra: unknown argument \"" << *refused << "\"\n"
                  << "usage: zephra [selobj=<object id>]\n";
        return 2;
    }
    // Qt and the libraries it loads read the environment as they start.
    const CStartEnvironment environment;
    // A quit that came while the environment was checked ends the start before anything shows.
    if (CQuitSignalThread::Taken()) {
        return 0;
    }
    // Qt would abort without a display to show the windows on.
    if (const std::string missing = DescribeMissingDisplay(environment.WhyDropped("DISPLAY"));
        !missing.empty()) {
        std::cerr << "zephra: cannot start without a display: " << missing << ".\n"
                  << "Start it on a desktop, or on a virtual X server: xvfb-run zephra\n";
        return 1;
    }
    // Qt is given the program's name alone, none of its arguments.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    environment.AfterQtStarted();
    QApplication::setApplicationName(QStringLiteral("Zephra"));

    SZephraAppOptions options;
    options.commandLine = JoinCommandLine(argc, argv);
    options.runtime = &environment.RuntimeFolder();
    CZephraApp app(std::move(options));
    if (!app.InitInstance()) {
        app.ExitInstance();
        return app.ExitCode();
    }
    QApplication::exec();
    return app.ExitInstance();
}
