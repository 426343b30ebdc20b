#include "testing/x_desktop/x_desktop.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include "testing/test_waits.h"

CXDesktop::CXDesktop(int width, int height) {
    for (const char* program : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            m_missing += (m_missing.empty() ? "" : " ") + std::string(program);
        }
    }
    if (!m_missing.empty()) {
        m_error = "not installed: " + m_missing;
        return;
    }
    if (!m_windowManagerHome.Ok()) {
        m_error = "no temporary folder for the window manager's home";
        return;
    }
    // While other servers start and stop beside it, openbox at times cannot open a server that has
    // just announced itself; a desktop that does not come up is started afresh, up to three times.
    for (int attempt = 0; attempt < 3 && !m_ready; ++attempt) {
        Stop();
        m_ready = Start(width, height);
    }
    if (m_ready) {
        m_input->SetKeyRepeat(false);
    }
}

CXDesktop::~CXDesktop() {
    Stop();
}

QProcessEnvironment CXDesktop::ForProgram(QProcessEnvironment environment) const {
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", m_display);
    environment.remove("WAYLAND_DISPLAY");
    return environment;
}

bool CXDesktop::Start(int width, int height) {
    // The server picks a display no other server holds and writes its number on its standard output
    // once it takes connections.
    m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0",
                            QStringLiteral("%1x%2x24").arg(width).arg(height), "-nolisten", "tcp"});
    const QDeadlineTimer serverDeadline(test_waits::kWaitMs);
    QByteArray announced;
    while (!announced.contains('\n') &&
           m_server.waitForReadyRead(static_cast<int>(serverDeadline.remainingTime()))) {
        announced += m_server.readAllStandardOutput();
    }
    if (!announced.contains('\n')) {
        m_error += "Xvfb did not start: " + m_server.readAllStandardError().toStdString() + "\n";
        return false;
    }
    m_display = ":" + QString::fromLatin1(announced.left(announced.indexOf('\n')).trimmed());
    m_input = std::make_unique<CXInput>(m_display);
    if (!m_input->IsOpen()) {
        m_error += "no X server with the test extension at " + m_display.toStdString() + "\n";
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", m_display);
    const QString home = QString::fromStdString(m_windowManagerHome.Path().string());
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_STATE_HOME", home + "/.local/state");
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.start("openbox", {"--sm-disable"});
    // Up to a minute for openbox to announce itself on the root window, unless it ends first.
    const QDeadlineTimer windowManagerDeadline(test_waits::kWaitMs);
    while (!m_input->WindowManagerRuns()) {
        if (windowManagerDeadline.hasExpired() || m_windowManager.waitForFinished(20) ||
            m_windowManager.state() == QProcess::NotRunning) {
            m_error += "openbox did not start on " + m_display.toStdString() + ": " +
                       m_windowManager.readAll().toStdString() +
                       "\nXvfb: " + m_server.readAllStandardError().toStdString() + "\n";
            return false;
        }
    }
    return true;
}

void CXDesktop::Stop() {
    m_input.reset();
    for (QProcess* process : {&m_windowManager, &m_server}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(test_waits::kWaitMs)) {
                process->kill();
                process->waitForFinished(test_waits::kWaitMs);
            }
        }
    }
}
