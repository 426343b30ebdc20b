// Whether the environment a program of Zephra is started in is the running user's own, and what a run
// keeps. Qt, the C library and the libraries a program loads read files, load code, connect to sockets
// and run programs that variables name; a super-user started with another user's variables (sudo -E,
// su without "-") would do so as the super-user, and what another user may only change is no ground
// to load or read anything through.
//
// A run is another user's by who runs it, where and what its values name: a variable that says who
// runs it (USER, LOGNAME, SUDO_USER, SUDO_UID, PKEXEC_UID, DOAS_USER) names another user; the working
// folder is another user's (or cannot be told); or a value names a file, folder or socket that belongs
// to another user, a display or a listener another user serves, whether by an absolute path or by a
// relative one (looked up in the working folder), whole or as any part of a list, an address or a
// command (between ":", ";", ",", "=", "|", blanks, quotes and brackets), as written or %-decoded,
// or below a folder it names from which code is loaded or the programs to run are chosen (a plugin
// path's sub-folders and files, a data folder's applications and MIME types; fonts, icons and themes
// are data and decide nothing). A display is read as the X library reads it and judged by the
// listener the library reaches (its socket's abstract name, its file, or TCP on this machine, as the
// kernel's list of sockets tells whose; where the kernel does not tell, it cannot be judged).
// What the shell keeps of where it was (PWD, OLDPWD) and the mailbox (MAIL) are read by none of
// them and decide nothing. Such a run, and every run of the super-user, keeps only a fixed list of
// variables (a list of what is kept, never of what is dropped), each only where its value is of the
// kind the list names.
//
// A run in the user's own environment keeps it, but for the variables through which something is
// read, loaded, connected to or run whose value names what another user may change but does not own
// (a folder a group with another member may write, a sticky folder every user may write), climbs out
// of where it is looked up (".."), or is an address that cannot be checked (one by an abstract name
// whose listener is not the user's own, one by a path or a name whose %-escapes do not decode, TCP, a
// program to run, a name by which the X library reaches no display): each of those is dropped on its
// own. A display on another machine is the user's to choose, kept in the user's own run only. A
// variable nothing reads through decides nothing.
//
// The checks of one run are paid once (CChecks): each value is judged once, each way to a path looked
// at once, each real folder below the folders the values name listed at most once, within a bound.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths/own_folder.h"

namespace own_environment {

// The PATH of a run that keeps only its list: the system's folders.
inline constexpr const char* kSystemPath = paths::kSystemPath;
// The session bus of a run that keeps only its list: none, and none started for it (a bus address
// that is set, but to none, keeps D-Bus from starting one on the display).
inline constexpr const char* kNoSessionBus = "disabled:";

// The process's working folder; "" when it cannot be told.
std::string WorkingFolder();

// The checks of one run's environment: its variables ("NAME=value", in their order) and the working
// folder its relative paths are looked up in ("" when it cannot be told). Each variable's value is
// judged once and kept while they live, and so is what they learn of the file system
// (paths::CFolderChecks) and, once a value needs them, the kernel's lists of listening sockets. Not
// for more than one thread at a time.
class CChecks {
public:
    CChecks(std::vector<std::string> variables, std::string workingFolder);
    ~CChecks();
    CChecks(const CChecks&) = delete;
    CChecks& operator=(const CChecks&) = delete;
    const std::vector<std::string>& Variables() const;
    const std::string& WorkingFolder() const;

    struct SState;
    SState& State() { return *m_state; }

private:
    std::unique_ptr<SState> m_state;
};

// Why the run is another user's: the first variable that says another user runs it, the working
// folder, or the first variable (but PWD, OLDPWD and MAIL) that names something of another user's: a
// file, folder or socket of theirs on the way or at the end, a display or a listener they serve
// ("NAME names /home/ann/x: /home/ann belongs to another user (uid 1000)"), its relative parts looked
// up in the working folder; "" when none does.
std::string WhyAnotherUsersRun(CChecks& checks);

// For a run in the user's own environment: why the variable `index` of the checks is not kept
// ("QT_PLUGIN_PATH names /srv/team: /srv/team may be changed by the other members of the group team
// (gid 1001)"); "" when it is kept. Only a variable through which the program or a library it loads
// reads a file, lists a folder, loads code, connects to a socket, a display or a bus, or runs a program
// is dropped, where its value names what another user may change, climbs out of where it is looked
// up, or cannot be checked (an address by an abstract name whose listener is not the user's own, or by
// a path or a name whose %-escapes do not decode, TCP, a program to run, a path in a working folder
// that cannot be told).
std::string WhyNotKept(CChecks& checks, std::size_t index);

// A desktop's lists of folders hold a dozen entries; one with more than this is shortened
// (ShortenedFolderList).
inline constexpr std::size_t kMaxFolderListEntries = 256;

// For a run in the user's own environment that keeps the variable `index` of the checks: where it is
// a list of folders the libraries read entry by entry (XDG_DATA_DIRS, XDG_CONFIG_DIRS) with more than
// kMaxFolderListEntries entries, the folders it names that are there, each once and in its order,
// which is all the libraries find through it (fontconfig takes the square of a list's length to read
// it); where none is there, its first entry, which finds nothing as the list did. Nothing for any
// other variable or a shorter list.
struct SShortenedList {
    std::string list;
    std::size_t folders = 0;  // the folders there that it names
};
std::optional<SShortenedList> ShortenedFolderList(CChecks& checks, std::size_t index);

// True for the variable `index` of the checks where a run that keeps only its list keeps it as given
// (the list, in one place in own_environment.cpp): the display (DISPLAY) where it is one of this
// machine's (by its socket or TCP) whose listener is the user's own or the super-user's, or one nobody
// serves; the locale's names (LANG, LANGUAGE, LC_*), the terminal (TERM, COLORTERM) and look settings
// that name no file (Qt's scale factors and font resolution), each without a "/"; the time zone by its
// name (TZ); Qt's platform when it is the local display's or none ("xcb", "wayland", "offscreen");
// HOME, and the user's XDG folders in a run that is not another user's (such a run saves nothing and
// points the libraries at folders of its own), where they name a folder of the user's own by its
// absolute path; the temporary folder (TMPDIR) where the user may make files in it; the program's own
// variables (ZEPHRA_*) where they name nothing another user owns or may change; and the print service
// (CUPS_SERVER) where it is a socket of the user's own named by its absolute path.
// `why` (where given) gets why a variable on the list is not kept ("DISPLAY names :5, which another
// user serves: ..."), "" for one that is kept or not on the list.
bool IsKeptAsGiven(CChecks& checks, std::size_t index, bool anotherUsersRun, std::string* why = nullptr);

// The process's variables now, as "NAME=value".
std::vector<std::string> CurrentVariables();

}  // namespace own_environment
