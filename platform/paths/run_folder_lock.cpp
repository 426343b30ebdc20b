/*
 * HoldRunFolderLock creates "lock.new" exclusively, flocks it without blocking, then renames it to
 * "lock" without replacing, so any file under the final name is already held. RunOfFolderEnded
 * reports an ended run only when "lock" is a regular file whose flock it can take.
 */
#include "platform/paths/run_folder_lock.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths/known_folders.h"

namespace paths {

namespace {

constexpr const char* kLockName = "lock";
constexpr const char* kLockMaking = "lock.new";

}  // namespace

int HoldRunFolderLock(const std::string& folder) {
    const std::string making = JoinPath(folder, kLockMaking);
    const int fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, JoinPath(folder, kLockName).c_str(),
                    RENAME_NOREPLACE) != 0) {
        // errno is saved here because unlink and close may overwrite it before the caller reads
        // it.
        const int error = errno;
        ::unlink(making.c_str());
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool RunOfFolderEnded(const std::string& folder) {
    const int lock =
        ::open(JoinPath(folder, kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock < 0) {
        return false;
    }
    struct stat info {};
    const bool ended =
        ::fstat(lock, &info) == 0 && S_ISREG(info.st_mode) && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    return ended;
}

}  // namespace paths
