// A desktop for the tests and benchmarks that run the program as a user's desktop shows it: a virtual
// X server of a given size (Xvfb) with a window manager (openbox) on it, and a connection to it for
// input and for what the window manager records (CXInput). Both processes end with the object. Keys
// held down are not repeated. The window manager's home, configuration and cache (its log) are a
// temporary folder of the desktop's own, so it neither reads nor writes the user's. A desktop with
// EAccess::kCookie lets in only the clients that have the cookie of its authority file (as a user's
// desktop does), which XAUTHORITY names for the programs started on it.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>
#include <string>

#include "testing/temp_folder.h"
#include "testing/x_desktop/x_input.h"

class CXDesktop {
public:
    enum class EAccess { kOpen, kCookie };
    CXDesktop(int width, int height, EAccess access = EAccess::kOpen);
    ~CXDesktop();
    CXDesktop(const CXDesktop&) = delete;
    CXDesktop& operator=(const CXDesktop&) = delete;

    // The programs it needs that are not installed, by name ("" when all are).
    const std::string& Missing() const { return m_missing; }
    // True when the server and the window manager run; else Error() says why.
    bool Ready() const { return m_ready; }
    const std::string& Error() const { return m_error; }
    // The display's name, for DISPLAY (":12").
    const QString& Display() const { return m_display; }
    // `environment` for a Qt program on this desktop: Qt's X11 platform on this display, and the
    // authority file where the desktop has one.
    QProcessEnvironment ForProgram(QProcessEnvironment environment) const;
    // The authority file of a desktop with EAccess::kCookie; "" for an open one.
    const std::string& AuthorityFile() const { return m_authority; }
    // The desktop's own connection; only while Ready().
    CXInput& Input() { return *m_input; }

private:
    // Starts the server and the window manager; true once the window manager runs.
    bool Start(int width, int height);
    void Stop();

    CTempFolder m_windowManagerHome;  // removed after both processes ended
    std::string m_cookie;             // with EAccess::kCookie; "" for an open server
    std::string m_authority;          // the authority file in the window manager's home
    QProcess m_server;
    QProcess m_windowManager;
    std::unique_ptr<CXInput> m_input;
    QString m_display;
    std::string m_missing;
    std::string m_error;
    bool m_ready = false;
};
