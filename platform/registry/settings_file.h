// Whole-file access for the settings files: a capped read, an atomic replacement, and keeping an
// unreadable file aside. Error texts name the file and the failed step; they never quote the file's
// content.
//
// The program changes only its own settings file. A settings path that is a symbolic link stays one:
// replacing and keeping aside act on the file the link leads to (followed through every link on the
// way), but only when that is a regular file (or no file yet) in the settings folder (the folder of
// the path) or below it. A link to a folder, a device, a pipe or a file anywhere else is refused and
// left as it is, and so is what it leads to. A file is replaced only when it belongs to this user and
// its mode lets the owner write it: a read-only settings file is refused, not replaced by a writable
// one. Nothing is made, replaced or moved in a folder that is not this user's (WhyNotOwnFolder,
// platform/paths/own_folder.h), such as another user's home.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry/settings_result.h"

namespace settings {

// No settings file is read or written beyond this size.
inline constexpr std::size_t kMaxSettingsFileBytes = 4 * 1024 * 1024;

// Whether a symbolic link at the path itself is followed by a read.
enum class Links { kFollow, kRefuse };

// Reads the regular file at `path` into `text`. kNotFound when there is no file; kTooLarge when it
// holds more than `maxBytes`; kIoError for anything else that fails (not a regular file, a link at
// the path with Links::kRefuse, read error). Never blocks on a pipe or device; never allocates more
// than maxBytes + 1.
Result ReadSettingsFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error,
                        Links links = Links::kFollow);

// Why this user's settings would not be saved at `path`: the folder the file lies in, or would be made
// in, is not this user's (WhyNotOwnFolder), or the run saves nothing (paths::WhyNothingIsSaved). ""
// when it is and it does.
std::string WhyNotOwnSettingsFolder(const std::string& path);

// Replaces the file at `path` by `text` so that a reader sees either the old or the new content:
// the folder is created when missing (mode 0700, missing parents too), the text goes to a temporary
// file in that folder (mode 0600), is flushed to disk and renamed over `path`. On failure the old file
// is untouched and no temporary file is left behind; a refused file (see above) fails with an error
// that says why. A write beyond the process's file-size limit
// fails like any other (EFBIG) only when SIGXFSZ is ignored; by default that signal ends the process.
Result WriteSettingsFileAtomically(const std::string& path, std::string_view text, std::string& error);

// Moves whatever is at `path` (a file the program cannot use) to a new name beside it,
// "<name>.unreadable-<local time as YYYYMMDD-HHMMSS>", with "-2", "-3", ... appended when that name
// is taken; nothing is ever replaced. `keptPath` receives the new name. kNotFound when there is
// nothing at `path`; kIoError when the move fails or is refused (the file then stays where it was,
// and `error` says why).
Result KeepSettingsFileAside(const std::string& path, std::string& keptPath, std::string& error);

}  // namespace settings
