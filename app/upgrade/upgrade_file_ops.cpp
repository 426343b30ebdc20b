#include "app/upgrade/upgrade_file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/paths/new_file.h"

namespace {

int SyncPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const int result = ::fsync(fd);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return result == 0 ? 0 : -1;
}

}  // namespace

SUpgradeFileOps SystemUpgradeFileOps() {
    SUpgradeFileOps ops;
    ops.rename = [](const std::string& from, const std::string& to) {
        return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
    };
    ops.unlink = [](const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : -1; };
    ops.mkdir = [](const std::string& path, mode_t mode) {
        return ::mkdir(path.c_str(), mode) == 0 ? 0 : -1;
    };
    ops.rmdir = [](const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : -1; };
    ops.sync = SyncPath;
    // The journal is what a crash is recovered from: on the disk before the step it records.
    ops.writeNewFile = [](const std::string& path, const std::string& text) {
        return paths::WriteNewFile(path, text, paths::ENewFileFlush::kToDisk) ? 0 : -1;
    };
    return ops;
}
