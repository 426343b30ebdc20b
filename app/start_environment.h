// CStartEnvironment: what the process settles in its environment before Qt starts, because Qt and
// the libraries it loads read the environment as they start. Made before the application object and
// ended after it (main, and the test programs that start the program as zephra does).
//
// - The runtime folder (paths::CRuntimeFolder) is chosen once, for the instance lock and for Qt:
//   where $XDG_RUNTIME_DIR is not the user's own, Qt is pointed at the chosen folder too, so that it
//   never makes "runtime-<user>" in the shared temporary folder, a name another user can take first.
// - The X authority file (the one XAUTHORITY names, else ~/.Xauthority) is read in every run as a
//   settings file is (a regular file of bounded size, opened without waiting), and XAUTHORITY names a
//   copy of it in a folder of the run's own, so that what the X library reads is what was read here;
//   a file that is not taken is told in the log, and XAUTHORITY then names nothing to read.
// - A run of the super-user, whatever its environment, and a run that is another user's
//   (own_environment.h: a variable that says who runs it, the working folder or a value names another
//   user, as a super-user started with sudo -E or su without "-" finds it) keeps only the variables
//   own_environment::IsKeptAsGiven lists and drops the rest, saying in one line of the log why, and
//   what it keeps, sets and drops; it sets what it needs of its own: HOME and the per-user
//   configuration, data, cache and state folders where they are not kept (the user database's home,
//   else the run's own folder; folders of the run's own), the system's PATH, the runtime folder, a
//   fontconfig file (the system's configuration and a cache of the run's own), compose and X resource
//   files in a folder of the run's own (removed when it ends), the system's data, configuration,
//   cursor and icon folders, the cursor library's default settings, and the X authority copy; Qt does
//   not follow the desktop's settings. The program's own settings and user data folder are still
//   looked for where the started environment names them (paths::UserVariable), where the program
//   finds them another user's.
// - Programs the program starts (the desktop's opener) get the environment so settled
//   (shell::SetLaunchEnvironment), an own run's X authority file as the user gave it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace paths {
class CRuntimeFolder;
}

class CStartEnvironment {
public:
    CStartEnvironment();
    // Removes the run's own folder; the runtime folder goes as CRuntimeFolder says.
    ~CStartEnvironment();
    CStartEnvironment(const CStartEnvironment&) = delete;
    CStartEnvironment& operator=(const CStartEnvironment&) = delete;

    // Once the application object exists: in a run that keeps only its list, icon themes are looked
    // for only in folders no other user controls.
    void AfterQtStarted() const;

    const paths::CRuntimeFolder& RuntimeFolder() const { return *m_runtime; }

private:
    // The run's own folder (mode 0700) in the runtime folder, made on first use; "" when none can be.
    const std::string& OwnFolder();
    // XAUTHORITY names the copy of the X authority file, or an empty file when there is one to refuse.
    void TakeXAuthority();
    // Keeps only the variables the run needs (their relative paths looked up in `workingFolder`), and
    // sets its own.
    void KeepOnlyWhatTheRunNeeds(const std::vector<std::string>& given, const std::string& workingFolder);

    std::unique_ptr<paths::CRuntimeFolder> m_runtime;
    std::string m_foreign;    // why the run is another user's; "" when it is not
    bool m_listOnly = false;  // the run keeps only the list: the super-user's, or another user's
    std::string m_ownFolder;  // "" until made
    bool m_ownFolderTried = false;
};
