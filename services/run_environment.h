// CRunEnvironment: what a program of Zephra (zephra, zephra-crash-report, zph-lib) settles in its
// environment before anything reads it, because the C, X, print, TLS and D-Bus libraries, Qt and the
// programs it starts read the environment as they start. Made first in main and ended last; one rule
// for every program (own_environment.h says what is kept).
//
// - A run of the super-user, whatever its environment, and a run that is another user's (a variable
//   that says who runs it, the working folder or a value names another user's, as a super-user
//   started with sudo -E or su without "-" finds it) keeps only the variables
//   own_environment::IsKeptAsGiven lists and drops the rest, saying in one short line of the log why
//   (the reason that decided first) and why each variable of the list it drops was not kept; the names
//   of all it keeps, sets and drops follow in a second line where ZEPHRA_LOG_ENVIRONMENT is set (a
//   maintainer's question). It sets what it needs of its own: the system's PATH, HOME (the
//   user database's home where the given one is not kept, else the run's own folder) and no session
//   bus (none is started for it either). A run that is another user's saves nothing for its user
//   (paths::SaveNothingInThisRun): the program's settings and user data are still looked for where
//   the started environment names them (paths::UserVariable), read there and never written.
// - A run in the user's own environment keeps it, but drops each variable through which something is
//   read, loaded, connected to or run whose value names what another user may change, or an address
//   that cannot be checked (own_environment::WhyNotKept), and says so in one line of the log.
// - A program that shows windows chooses its runtime folder once (paths::CRuntimeFolder), for Qt and
//   its own sockets: where $XDG_RUNTIME_DIR is not the user's own, Qt is pointed at the chosen folder,
//   so that it never makes "runtime-<user>" in the shared temporary folder. It reads the X authority
//   file (the one XAUTHORITY names, else ~/.Xauthority) in every run as a settings file is (a regular
//   file of bounded size, opened without waiting), and XAUTHORITY names a copy of it in a folder of
//   the run's own (in the runtime folder, removed when the run ends, and by a later start where the
//   run ended without removing it); a file that is not taken is told, and XAUTHORITY then names
//   nothing to read. A run keeping its list also gets the per-user configuration, data, cache and
//   state folders the libraries use (folders of the run's own where the user's are not kept), a
//   fontconfig file (the system's configuration and a cache of the run's own), compose and X resource
//   files of the run's own, the system's data, configuration, cursor and icon folders and the cursor
//   library's default settings.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace own_environment {
class CChecks;
}
namespace paths {
class CRuntimeFolder;
}

struct SRunEnvironmentOptions {
    const char* program = "zephra";   // names the program in its lines of the log
    bool showsWindows = true;         // settles the display's files and a runtime folder
    std::size_t socketRoomBelow = 0;  // the longest socket path kept below the runtime folder
};

class CRunEnvironment {
public:
    explicit CRunEnvironment(const SRunEnvironmentOptions& options);
    // Removes the run's own folder; the runtime folder goes as CRuntimeFolder says.
    ~CRunEnvironment();
    CRunEnvironment(const CRunEnvironment&) = delete;
    CRunEnvironment& operator=(const CRunEnvironment&) = delete;

    // True for a run that keeps only its list: the super-user's, or one that is another user's.
    bool KeepsOnlyTheList() const { return m_listOnly; }
    // In the user's own run, XAUTHORITY as the user gave it and the run kept it; nothing when it was
    // not set or not kept, and in a run that keeps only its list.
    const std::optional<std::string>& UsersXAuthority() const { return m_usersXAuthority; }
    // Why the run dropped the variable as the log told it ("DISPLAY names :5, which another user serves:
    // ..."); "" for one it kept, or dropped as off its list without more to say.
    std::string WhyDropped(const std::string& name) const;
    // The runtime folder of a program that shows windows; null for one that does not.
    const paths::CRuntimeFolder* RuntimeFolder() const { return m_runtime.get(); }

private:
    // The run's own folder (mode 0700) in the runtime folder, made on first use with its lock held for
    // the run; "" when none can be.
    const std::string& OwnFolder();
    // Removes what runs which ended left: their own folders in the runtime folder and fresh runtime
    // folders, with the temporaries of the writes they did not end.
    void RemoveFoldersOfEndedRuns() const;
    // Removes the own folders in `runtimeFolder` whose runs ended (their lock is free).
    static void RemoveOwnFoldersOfEndedRuns(const std::string& runtimeFolder);
    // XAUTHORITY names the copy of the X authority `file`, or an empty file when there is one to
    // refuse.
    void TakeXAuthority(const std::string& file);
    // Keeps only the variables of `checks` on the list, and names what it keeps and drops.
    void KeepOnlyTheList(own_environment::CChecks& checks, std::vector<std::string>& kept,
                         std::vector<std::string>& dropped);
    // Drops the variables of the user's own environment that are not kept (own_environment::WhyNotKept),
    // and says which and why.
    void DropWhatIsNotKept(own_environment::CChecks& checks);
    // The reasons of the variables a run keeping its list dropped from its list, each after "; ".
    std::string ReasonsText() const;
    // A run keeping its list: what it sets of its own (named in `set`).
    void SetWhatTheRunNeeds(std::vector<std::string>& set);
    // A run keeping its list that shows windows: the libraries' folders and files of the run's own.
    void SetTheDisplaysFiles(std::vector<std::string>& set);

    SRunEnvironmentOptions m_options;
    std::unique_ptr<paths::CRuntimeFolder> m_runtime;
    std::optional<std::string> m_usersXAuthority;  // XAUTHORITY as the user's own run kept it
    std::string m_foreign;                         // why the run is another user's; "" when it is not
    std::vector<std::pair<std::string, std::string>> m_whyDropped;  // variables dropped, each with why
    bool m_listOnly = false;   // the run keeps only the list: the super-user's, or another user's
    std::string m_ownFolder;   // "" until made
    int m_ownFolderLock = -1;  // the lock file of the run's own folder, held while it runs
    bool m_ownFolderTried = false;
};
