// Whether the environment the program is started in is the running user's own, and what a run keeps of
// one that is not. Qt, the C library and the libraries the program loads read files, load code, connect
// to sockets and run programs that variables name; a super-user started with another user's variables
// (sudo -E, su without "-") would do so as the super-user. So every variable is looked at: whatever a
// value names by an absolute path (the whole value, or any part of a list, an address or a command
// between ":", ";", ",", "=", "|" and blanks) must belong to the running user or the super-user, on the
// whole way to it (paths::WhyNotOwnPath), and no part may climb out of the folder it is looked up in
// (".."). A run whose environment fails anywhere keeps only what it needs (a list of what is kept,
// never of what is dropped), each only when its value names nothing of another user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace own_environment {

// The PATH of a run that is not in its own environment: the system's folders.
inline constexpr const char* kSystemPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// Why the variable is not the running user's own ("NAME names /home/ann/x: /home/ann belongs to
// another user (uid 1000)"); "" when it names nothing of anybody else.
std::string WhyNotOwn(std::string_view name, std::string_view value);

// The first of the variables ("NAME=value") that is not the user's own, as WhyNotOwn says; "" when all
// are.
std::string WhyNotOwnEnvironment(const std::vector<std::string>& variables);

// True for a variable that a run not in its own environment keeps as it is given: the display
// (DISPLAY), the locale's names (LANG, LANGUAGE, LC_*; names, not paths), the terminal (TERM,
// COLORTERM), the time zone by its name (TZ, not a file), Qt's platform by a plain name ("xcb",
// "wayland", "offscreen"), the temporary folder (TMPDIR) and the program's own variables (ZEPHRA_*),
// each only when it names nothing of another user.
bool IsKeptAsGiven(std::string_view name, std::string_view value);

// The process's variables now, as "NAME=value".
std::vector<std::string> CurrentVariables();

}  // namespace own_environment
