/*
 * Writes a small file in one go: WriteNewFile creates the path exclusively, WriteAll loops until
 * every byte is written, then an optional fsync and close.
 */
#include "platform/paths/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace paths {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 leaves errno untouched, so EIO gives the caller a cause.
            errno = written < 0 ? errno : EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool WriteNewFile(const std::string& path, std::string_view text, ENewFileFlush flush) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    if (!WriteAll(fd, text) || (flush == ENewFileFlush::kToDisk && ::fsync(fd) != 0)) {
        // Saved because close may overwrite errno from the failing write or fsync.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    // A failing close can still report a lost write.
    return ::close(fd) == 0;
}

}  // namespace paths
