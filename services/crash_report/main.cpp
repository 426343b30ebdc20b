// zephra-crash-report <report file>: shows the crash report the crash handler left. Sends nothing.
// It settles its environment as zephra does (CRunEnvironment): started by hand as the super-user or in
// another user's environment, it keeps only the list of what it needs.
#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdio>
#include <string>

#include "services/crash_report/crash_report_data.h"
#include "services/crash_report/crash_report_dialog.h"
#include "services/display_check.h"
#include "services/run_environment.h"

int main(int argc, char** argv) {
    // Its standard output and error are the crashed program's: a reader of theirs that is gone (a pipe
    // the program's starter closed when the program ended) must not end the report with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zephra-crash-report <report file>\n");
        return 2;
    }
    // The C, X and D-Bus libraries and Qt read the environment as they start.
    const CRunEnvironment environment({"zephra-crash-report", true, 0});
    if (const std::string missing = DescribeMissingDisplay(environment.WhyDropped("DISPLAY"));
        !missing.empty()) {
        std::fprintf(stderr, "zephra-crash-report: cannot show the report without a display: %s.\n",
                     missing.c_str());
        return 1;
    }
    // The platform theme and style that follow the desktop read the user's files as they start.
    QApplication::setDesktopSettingsAware(!environment.KeepsOnlyTheList());
    // Qt is given the program's name alone: the report file is no option of Qt's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    SCrashReport report;
    std::string error;
    if (!LoadCrashReport(argv[1], report, error)) {
        QMessageBox::warning(nullptr, "Zephra crash report", QString::fromStdString(error));
        return 1;
    }
    CCrashReportDialog dialog(report);
    dialog.exec();
    return 0;
}
