// Folders the program finds through the environment and the kernel rather than through settings.
//
// All results are absolute POSIX paths without a trailing "/" (except the root itself), or "" when
// the folder cannot be found. Nothing here reads a settings file.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

namespace paths {

// The longest path the program accepts anywhere (PATH_MAX less its terminating zero).
inline constexpr std::size_t kMaxPathBytes = 4095;

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// When `create` is true a missing folder is made (mode 0700, missing parents too, as CreateFolderTree
// makes them) and "" is returned when that fails. "" as well when neither variable gives an absolute
// path.
std::string UserDataHome(bool create);

// The home the user database names for the user who runs the program; "" when it names none.
std::string DatabaseHome();
// The running program's file, resolved through /proc/self/exe; "" when it cannot be read.
std::string ExecutablePath();
// The folder of ExecutablePath(), with a trailing "/"; "" when the program's file is unknown.
std::string ExecutableFolder();

// Makes the folder and every missing folder above it, one level at a time, each with `mode`, but only
// where this user may make them (WhyNotOwnFolder, own_folder.h): nothing is made in another user's
// folder. True when the folder exists as a directory afterwards; otherwise `why` (when given) says
// which folder could not be made and why ("cannot make the folder /home/ann/.local: Permission
// denied").
bool CreateFolderTree(const std::string& folder, mode_t mode, std::string* why = nullptr);

// True for an absolute path of at most kMaxPathBytes bytes with no control character and no ".."
// component; "." components and doubled slashes are allowed (they name no other place).
bool IsCleanAbsolutePath(std::string_view path);

// `folder` + "/" + `name`, without doubling a "/" that `folder` already ends in.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace paths
