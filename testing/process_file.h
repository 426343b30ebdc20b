// Reading what the kernel tells of a process under /proc while that process may end at any moment: a
// file of a process that has ended reads as empty. A C++ stream read through istreambuf_iterator would
// throw from the middle of the read instead (the kernel answers ESRCH), ending the reader.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace test_process {

// The whole content of the file at `path` ("/proc/<pid>/stat", ".../cmdline", ...), or what could be
// read of it before the process ended; "" when it cannot be opened.
inline std::string ReadProcessFile(const std::string& path) {
    std::string content;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return content;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(file);
    return content;
}

}  // namespace test_process
