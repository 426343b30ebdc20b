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
// or below a folder it names from which something is loaded (a plugin path's sub-folders and files,
// a data folder's fonts, icons and applications). A display is read as the X library reads it and
// judged by the listener the library reaches (its socket's abstract name, its file, or TCP on this
// machine, as the kernel's list of sockets tells whose).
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
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace own_environment {

// The PATH of a run that keeps only its list: the system's folders.
inline constexpr const char* kSystemPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
// The session bus of a run that keeps only its list: none, and none started for it (a bus address
// that is set, but to none, keeps D-Bus from starting one on the display).
inline constexpr const char* kNoSessionBus = "disabled:";

// The process's working folder; "" when it cannot be told.
std::string WorkingFolder();

// Why a run with the variables ("NAME=value") in the working folder is another user's: the first
// variable that says another user runs it, the working folder, or the first variable (but PWD,
// OLDPWD and MAIL) that names something of another user's: a file, folder or socket of theirs on the
// way or at the end, a display or a listener they serve ("NAME names /home/ann/x: /home/ann belongs to
// another user (uid 1000)"), its relative parts looked up in `workingFolder`; "" when none does.
std::string WhyAnotherUsersRun(const std::vector<std::string>& variables, const std::string& workingFolder);

// For a run in the user's own environment: why the variable is not kept ("QT_PLUGIN_PATH names
// /srv/team: /srv/team may be changed by the other members of the group team (gid 1001)"); "" when it
// is kept. Only a variable through which the program or a library it loads reads a file, lists a
// folder, loads code, connects to a socket, a display or a bus, or runs a program is dropped, where
// its value names what another user may change, climbs out of where it is looked up, or cannot be
// checked (an address by an abstract name whose listener is not the user's own, or by a path or a
// name whose %-escapes do not decode, TCP, a program to run, a path in a working folder that cannot
// be told).
std::string WhyNotKept(std::string_view name, std::string_view value, const std::string& workingFolder);

// True for a variable that a run keeping only its list keeps as given (the list, in one place in
// own_environment.cpp): the display (DISPLAY) where it is one of this machine's (by its socket or
// TCP) whose listener is the user's own or the super-user's, or one nobody serves; the locale's names (LANG,
// LANGUAGE, LC_*), the terminal (TERM, COLORTERM) and look settings that name no file (Qt's scale factors and
// font resolution), each without a "/"; the time zone by its name (TZ); Qt's platform when it is the local
// display's or none ("xcb", "wayland", "offscreen"); HOME, and the user's XDG folders in a run that is not
// another user's (such a run saves nothing and points the libraries at folders of its own), where they name a
// folder of the user's own by its absolute path; the temporary folder (TMPDIR) where the user may make
// files in it; the program's own variables (ZEPHRA_*) where they name nothing another user owns or may
// change; and the print service (CUPS_SERVER) where it is a socket of the user's own named by its
// absolute path.
// `why` (where given) gets why a variable on the list is not kept ("DISPLAY names :5, which another user
// serves: ..."), "" for one that is kept or not on the list.
bool IsKeptAsGiven(std::string_view name, std::string_view value, const std::string& workingFolder,
                   bool anotherUsersRun, std::string* why = nullptr);

// The process's variables now, as "NAME=value".
std::vector<std::string> CurrentVariables();

}  // namespace own_environment
