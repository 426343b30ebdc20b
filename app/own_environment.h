// Whether the environment the program is started in is the running user's own, and what a run keeps
// when it is not, or when the super-user runs it. Qt, the C library and the libraries the program
// loads read files, load code, connect to sockets and run programs that variables name; a super-user
// started with another user's variables (sudo -E, su without "-") would do so as the super-user.
//
// A run is another user's by who runs it, where and what its values name: a variable that says who
// runs it (USER, LOGNAME, SUDO_USER, SUDO_UID, PKEXEC_UID, DOAS_USER) names another user; the working
// folder is another user's; or a value names a file, folder or socket of another user or one another
// user may write (paths::WhyNotOwnPath), whether by an absolute path or by a relative one (looked up in
// the working folder), whole or as any part of a list, an address or a command (between ":", ";", ",",
// "=", "|", blanks, quotes and brackets), as written or %-decoded; or a relative part climbs out of the
// folder it is looked up in (".."). Such a run, and every run of the super-user, keeps only a fixed list of
// variables (a list of what is kept, never of what is dropped), each only where its value is of the
// kind the list names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace own_environment {

// The PATH of a run that keeps only its list: the system's folders.
inline constexpr const char* kSystemPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// The process's working folder; "" when it cannot be told.
std::string WorkingFolder();

// Why the variable is not the running user's own ("NAME names /home/ann/x: /home/ann belongs to
// another user (uid 1000)"); "" when it names nothing of anybody else. Relative parts are looked up in
// `workingFolder`; where that is "" (not known), a relative part with a "/" cannot be checked and is
// named.
std::string WhyNotOwn(std::string_view name, std::string_view value, const std::string& workingFolder);

// Why a run with the variables ("NAME=value") in the working folder is another user's: the first
// variable that says another user runs it, the working folder, or the first variable that is not the
// user's own (WhyNotOwn); "" when none is.
std::string WhyAnotherUsersRun(const std::vector<std::string>& variables, const std::string& workingFolder);

// True for a variable that a run keeping only its list keeps as given (the list, in one place in
// own_environment.cpp): the display (DISPLAY), the locale's names (LANG, LANGUAGE, LC_*), the
// terminal (TERM, COLORTERM) and look settings that name no file (Qt's scale factors and font
// resolution), each without a "/"; the time zone by its name (TZ); Qt's platform when it is the local
// display's or none ("xcb", "wayland", "offscreen"); HOME and the user's XDG folders where they name a
// folder of the user's own by its absolute path; the temporary folder (TMPDIR) and the program's own
// variables (ZEPHRA_*) where they name nothing of another user; and the print service (CUPS_SERVER)
// where it is a socket of the user's own named by its absolute path.
bool IsKeptAsGiven(std::string_view name, std::string_view value, const std::string& workingFolder);

// The process's variables now, as "NAME=value".
std::vector<std::string> CurrentVariables();

}  // namespace own_environment
