/*
 * Sets up and tears down a virtual X desktop for tests. The constructor checks that Xvfb and
 * openbox can be found and, for EAccess::kCookie, writes an authority file holding a random
 * 16-byte cookie. It then calls Stop and Start up to three times until Start reports success.
 * Start launches Xvfb, reads the display number it prints, opens a CXInput connection to that
 * display, then launches openbox with its home and XDG folders inside the desktop's temporary
 * folder and waits until the root window shows that openbox runs. Stop drops the connection first,
 * then ends openbox before Xvfb.
 */
#include "testing/x_desktop/x_desktop.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <fstream>
#include <random>

#include "testing/test_waits.h"

namespace {

// An X authority file with one entry: `cookie` (MIT-MAGIC-COOKIE-1) for any address and display.
std::string AuthorityWithCookie(const std::string& cookie) {
    // Each field is a two-byte big-endian length followed by the bytes: the 18-byte
    // "MIT-MAGIC-COOKIE-1" gets 0x00 0x12, and a 16-byte cookie gets 0x00 0x10.
    const auto field = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xFF)} +
               bytes;
    };
    return std::string("\xFF\xFF", 2) + field("") + field("") + field("MIT-MAGIC-COOKIE-1") + field(cookie);
}

}  // namespace

CXDesktop::CXDesktop(int width, int height, EAccess access) {
    for (const char* program : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            m_missing += (m_missing.empty() ? "" : " ") + std::string(program);
        }
    }
    // A missing program ends construction here, with m_ready false and no process started.
    if (!m_missing.empty()) {
        m_error = "not installed: " + m_missing;
        return;
    }
    if (!m_windowManagerHome.Ok()) {
        m_error = "no temporary folder for the window manager's home";
        return;
    }
    if (access == EAccess::kCookie) {
        // Each draw from random_device is cut to its low byte, 16 times, so the cookie is always
        // 16 bytes.
        std::random_device random;
        for (int i = 0; i < 16; ++i) {
            m_cookie += static_cast<char>(random() & 0xFF);
        }
        m_authority = m_windowManagerHome.File("Xauthority");
        // The file has to exist before Start, because Xvfb is given it with -auth.
        std::ofstream(m_authority, std::ios::binary) << AuthorityWithCookie(m_cookie);
    }
    // While other servers start and stop beside it, openbox at times cannot open a server that has
    // just announced itself; a desktop that does not come up is started afresh, up to three times.
    for (int attempt = 0; attempt < 3 && !m_ready; ++attempt) {
        // Stop ends whatever a failed attempt left running; on the first pass nothing runs and it
        // does nothing. Since Start appends to m_error, the errors of every attempt are kept.
        Stop();
        m_ready = Start(width, height);
    }
    if (m_ready) {
        // m_input is set even by a failed Start, so key repeat is only turned off once the desktop
        // is ready.
        m_input->SetKeyRepeat(false);
    }
}

CXDesktop::~CXDesktop() {
    Stop();
}

QProcessEnvironment CXDesktop::ForProgram(QProcessEnvironment environment) const {
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // m_display stays empty until Start has read the server's announcement.
    environment.insert("DISPLAY", m_display);
    environment.remove("WAYLAND_DISPLAY");
    if (!m_authority.empty()) {
        environment.insert("XAUTHORITY", QString::fromStdString(m_authority));
    }
    return environment;
}

bool CXDesktop::Start(int width, int height) {
    // The server picks a display no other server holds and writes its number on its standard output
    // once it takes connections.
    QStringList arguments = {
        "-displayfd", "1",  "-screen", "0", QStringLiteral("%1x%2x24").arg(width).arg(height),
        "-nolisten",  "tcp"};
    if (!m_authority.empty()) {
        arguments << "-auth" << QString::fromStdString(m_authority);
    }
    m_server.start("Xvfb", arguments);
    const QDeadlineTimer serverDeadline(test_waits::kWaitMs);
    QByteArray announced;
    // remainingTime shrinks with every pass, so all the reads together wait at most kWaitMs.
    // waitForReadyRead returns false on timeout or when Xvfb ends, which stops the loop without a
    // newline.
    while (!announced.contains('\n') &&
           m_server.waitForReadyRead(static_cast<int>(serverDeadline.remainingTime()))) {
        announced += m_server.readAllStandardOutput();
    }
    if (!announced.contains('\n')) {
        m_error += "Xvfb did not start: " + m_server.readAllStandardError().toStdString() + "\n";
        return false;
    }
    // An announcement of "12\n" gives the display ":12".
    m_display = ":" + QString::fromLatin1(announced.left(announced.indexOf('\n')).trimmed());
    // For an open desktop m_cookie is empty, and CXInput then connects without setting its own
    // authorization.
    m_input = std::make_unique<CXInput>(m_display, m_cookie);
    if (!m_input->IsOpen()) {
        m_error += "no X server with the test extension at " + m_display.toStdString() + "\n";
        return false;
    }
    QProcessEnvironment environment = ForProgram(QProcessEnvironment::systemEnvironment());
    // openbox keeps DISPLAY and XAUTHORITY from ForProgram but not the Qt platform setting.
    environment.remove("QT_QPA_PLATFORM");
    const QString home = QString::fromStdString(m_windowManagerHome.Path().string());
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_STATE_HOME", home + "/.local/state");
    m_windowManager.setProcessEnvironment(environment);
    // Output and errors are merged, so readAll on failure returns everything openbox printed.
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.start("openbox", {"--sm-disable"});
    // Up to a minute for openbox to announce itself on the root window, unless it ends first.
    const QDeadlineTimer windowManagerDeadline(test_waits::kWaitMs);
    while (!m_input->WindowManagerRuns()) {
        // waitForFinished(20) also acts as a 20 ms pause between checks of the root window, and it
        // returns true if openbox has exited.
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
    // The connection is closed before its server is terminated.
    m_input.reset();
    for (QProcess* process : {&m_windowManager, &m_server}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            // terminate sends SIGTERM; a process still running after kWaitMs is killed and waited
            // for again.
            if (!process->waitForFinished(test_waits::kWaitMs)) {
                process->kill();
                process->waitForFinished(test_waits::kWaitMs);
            }
        }
    }
}
