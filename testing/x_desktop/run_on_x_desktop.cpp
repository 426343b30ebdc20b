// Runs a program on a desktop of its own (CXDesktop: Xvfb with openbox, keys not repeated) and ends
// with its exit status; the desktop ends with it. The program gets the display in DISPLAY and Qt's
// X11 platform; it shares this program's standard input and output.
//   run_on_x_desktop <width>x<height> <program> [<argument>...]
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

#include "testing/x_desktop/x_desktop.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QRegularExpressionMatch size =
        QRegularExpression("^(\\d+)x(\\d+)$").match(arguments.isEmpty() ? QString() : arguments.takeFirst());
    if (!size.hasMatch() || arguments.isEmpty()) {
        std::fprintf(stderr, "usage: run_on_x_desktop <width>x<height> <program> [<argument>...]\n");
        return 2;
    }
    CXDesktop desktop(size.captured(1).toInt(), size.captured(2).toInt());
    if (!desktop.Ready()) {
        std::fprintf(stderr, "run_on_x_desktop: %s\n", desktop.Error().c_str());
        return 1;
    }
    QProcess program;
    program.setProcessEnvironment(desktop.ForProgram(QProcessEnvironment::systemEnvironment()));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setInputChannelMode(QProcess::ForwardedInputChannel);
    program.start(arguments.takeFirst(), arguments);
    if (!program.waitForFinished(-1) || program.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "run_on_x_desktop: %s\n", program.errorString().toLocal8Bit().constData());
        return 1;
    }
    return program.exitCode();
}
