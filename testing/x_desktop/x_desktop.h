// A desktop for the tests and benchmarks that run the program as a user's desktop shows it: a virtual
// X server of a given size (Xvfb) with a window manager (openbox) on it, and a connection to it for
// input and for what the window manager records (CXInput). Both processes end with the object. Keys
// held down are not repeated. The window manager's home, configuration and cache (its log) are a
// temporary folder of the desktop's own, so it neither reads nor writes the user's.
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
    CXDesktop(int width, int height);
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
    // `environment` for a Qt program on this desktop: Qt's X11 platform on this display.
    QProcessEnvironment ForProgram(QProcessEnvironment environment) const;
    // The desktop's own connection; only while Ready().
    CXInput& Input() { return *m_input; }

private:
    // Starts the server and the window manager; true once the window manager runs.
    bool Start(int width, int height);
    void Stop();

    CTempFolder m_windowManagerHome;  // removed after both processes ended
    QProcess m_server;
    QProcess m_windowManager;
    std::unique_ptr<CXInput> m_input;
    QString m_display;
    std::string m_missing;
    std::string m_error;
    bool m_ready = false;
};
