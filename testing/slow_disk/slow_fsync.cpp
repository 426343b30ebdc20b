// A slow disk, preloaded (LD_PRELOAD) into a program a test runs: each fsync and fdatasync of a regular
// file is held ZEPHRA_TEST_SLOW_FSYNC_MS milliseconds before it goes to the system, as on a network
// home or a USB stick. A hold is told on standard error as it begins and ends, so that the test acts
// while the write is under way:
//   slow disk: holding the flush of <path>
//   slow disk: flushed <path>
// The setting is read as the module loads: the program may clear its environment before it writes.
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long g_holdMilliseconds = 0;

__attribute__((constructor)) void ReadTheSetting() {
    if (const char* value = std::getenv("ZEPHRA_TEST_SLOW_FSYNC_MS")) {
        g_holdMilliseconds = std::strtol(value, nullptr, 10);
    }
}

void Tell(const char* what, int fd) {
    char path[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    const std::string line = std::string("slow disk: ") + what + " " + (length > 0 ? path : "?") + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

// Holds a flush of a regular file; a folder's is let through at once.
template <typename Flush>
int Held(int fd, const char* name) {
    static auto real = reinterpret_cast<Flush>(::dlsym(RTLD_NEXT, name));
    struct stat info {};
    if (g_holdMilliseconds <= 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return real(fd);
    }
    const int savedErrno = errno;
    Tell("holding the flush of", fd);
    timespec left{g_holdMilliseconds / 1000, (g_holdMilliseconds % 1000) * 1000000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = savedErrno;
    const int result = real(fd);
    Tell("flushed", fd);
    return result;
}

}  // namespace

extern "C" int fsync(int fd) {
    return Held<int (*)(int)>(fd, "fsync");
}

extern "C" int fdatasync(int fd) {
    return Held<int (*)(int)>(fd, "fdatasync");
}
