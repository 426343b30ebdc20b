// The environment variables that name the user's folders (HOME, XDG_CONFIG_HOME and the like), as the
// program was started with them. Before Qt starts, the program may point the libraries it loads away
// from a home that is not the running user's, by changing these variables for the process; the
// program's own settings and user data folder are still looked for where the user's environment
// names them, and found to be another user's.
#pragma once

#include <optional>
#include <string>

namespace paths {

// The variable as the program was started with it: the value KeepUserVariable kept, else the
// current one; nothing when it is not set.
std::optional<std::string> UserVariable(const std::string& name);
// Keeps the current value of `name` (or that it is not set) as the user's, before the program
// changes it. Called before any other thread runs.
void KeepUserVariable(const std::string& name);

// A run in another user's environment saves nothing for its user, wherever the variables point:
// `why` says why the run is another user's. Called before any other thread runs.
void SaveNothingInThisRun(const std::string& why);
// Why this run saves nothing (SaveNothingInThisRun); "" when it saves what it saves.
const std::string& WhyNothingIsSaved();

}  // namespace paths
