// CStartEnvironment: what the process settles in its environment before Qt starts, because Qt and
// the libraries it loads read the environment as they start. Made before the application object and
// ended after it (main, and the test programs that start the program as zephra does).
//
// - The runtime folder (paths::CRuntimeFolder) is chosen once, for the instance lock and for Qt:
//   where $XDG_RUNTIME_DIR is not the user's own, Qt is pointed at the chosen folder too, so that it
//   never makes "runtime-<user>" in the shared temporary folder, a name another user can take first.
// - In a home that is not the running user's (a super-user started with another user's HOME or XDG
//   folders, sudo -E), nothing there steers Qt or the libraries it loads: fontconfig takes the
//   system's configuration and a cache of the run's own; the per-user configuration, data, cache and
//   state folders, the compose and X resource files point into a folder of the run's own; HOME names
//   the running user's own home; the X authority file where the X library would have looked for it is
//   taken as a copy in the run's folder, and only when it is a regular file of bounded size (else the
//   log says why); cursors and icon themes come from the system's folders; the platform theme, style,
//   plugin folders, session manager and the files the environment names for Qt, the C library and
//   the libraries the program loads to read (logging rules, character set converters, locale and time
//   zone data, certificates, ...) are not taken, and Qt does not follow the desktop's settings. The
//   program's own settings and user data folder are still looked for where the user's environment
//   names them (paths::UserVariable), where the program finds them another user's.
#pragma once

#include <memory>
#include <string>

namespace paths {
class CRuntimeFolder;
}

class CStartEnvironment {
public:
    CStartEnvironment();
    // Removes the run's own folder for the libraries; the runtime folder goes as CRuntimeFolder says.
    ~CStartEnvironment();
    CStartEnvironment(const CStartEnvironment&) = delete;
    CStartEnvironment& operator=(const CStartEnvironment&) = delete;

    // Once the application object exists: in a home that is not the user's, icon themes are looked
    // for only in folders no other user controls.
    void AfterQtStarted() const;

    const paths::CRuntimeFolder& RuntimeFolder() const { return *m_runtime; }
    // Why the home is not the running user's, naming the folder in the way; "" when it is.
    const std::string& ForeignHome() const { return m_foreignHome; }

private:
    void KeepLibrariesFromHome();
    // XAUTHORITY names `copy` (a file of the run's own folder; "" for none) holding the X authority
    // file the environment names, else ~/.Xauthority, when that is a regular file of bounded size;
    // otherwise it is left unset, and the log says why.
    void TakeXAuthority(const std::string& copy) const;

    std::unique_ptr<paths::CRuntimeFolder> m_runtime;
    std::string m_foreignHome;
    std::string m_libraryFolder;  // the run's own folder for the libraries' files; "" when none
};
