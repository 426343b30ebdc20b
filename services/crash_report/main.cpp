// zephra-crash-report <report file>: shows the crash report the crash handler left. Sends nothing.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "services/crash_report/crash_report_data.h"
#include "services/crash_report/crash_report_dialog.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zephra-crash-report <report file>\n");
        return 2;
    }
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
