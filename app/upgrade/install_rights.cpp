#include "app/upgrade/install_rights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/paths/known_folders.h"

std::string WhyCannotInstallInto(const std::string& libraryFolder, const std::vector<std::string>& names) {
    // Staging, the Saved folder and the renames all make or change names in the folder.
    if (::faccessat(AT_FDCWD, libraryFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return "this user may not write in the library folder " + libraryFolder + " (" +
               std::generic_category().message(errno) + ")";
    }
    struct stat folder {};
    if (::stat(libraryFolder.c_str(), &folder) != 0) {
        return "cannot inspect the library folder " + libraryFolder + " (" +
               std::generic_category().message(errno) + ")";
    }
    const uid_t self = ::geteuid();
    if ((folder.st_mode & S_ISVTX) == 0 || self == 0 || folder.st_uid == self) {
        return {};
    }
    // In a sticky folder only a file's owner may move it aside or replace it.
    for (const std::string& name : names) {
        const std::string path = paths::JoinPath(libraryFolder, name);
        struct stat file {};
        if (::lstat(path.c_str(), &file) == 0 && file.st_uid != self) {
            return path + " belongs to another user (uid " + std::to_string(file.st_uid) +
                   "), and in the library folder only its owner may replace it";
        }
    }
    return {};
}
