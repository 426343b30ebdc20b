// A disk that does not answer, preloaded (LD_PRELOAD) into a program a test runs: the first open of a
// file whose path ends in ZEPHRA_TEST_HELD_OPEN is held until the file ZEPHRA_TEST_HELD_OPEN_GATE
// exists (a minute at most), as on a network share that stalls, so that a test acts while the program
// waits on the open. The hold is told on standard error as it begins and ends:
//   held open: holding <path>
//   held open: let go <path>
// The settings are read as the module loads: the program may clear its environment before it opens.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// How long the gate is waited for at most: a test that never opens it does not hold the program for
// good.
constexpr int kMaxHoldMilliseconds = 60000;
constexpr long kLookEveryNanoseconds = 10'000'000;

// Plain arrays, filled as the module loads: no constructor of a global runs after that.
char g_heldName[256];
char g_gate[4096];
std::atomic<bool> g_held{false};

__attribute__((constructor)) void ReadTheSettings() {
    const char* name = std::getenv("ZEPHRA_TEST_HELD_OPEN");
    const char* gate = std::getenv("ZEPHRA_TEST_HELD_OPEN_GATE");
    if (name != nullptr && gate != nullptr && std::strlen(name) < sizeof g_heldName &&
        std::strlen(gate) < sizeof g_gate) {
        std::strcpy(g_heldName, name);
        std::strcpy(g_gate, gate);
    }
}

void Tell(const char* what, const char* path) {
    const std::string line = std::string("held open: ") + what + " " + path + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

// Holds the first open of the named file until the gate is there.
void HoldIfNamed(const char* path) {
    const std::string_view opened = path != nullptr ? path : "";
    const std::string_view held = g_heldName;
    if (held.empty() || g_gate[0] == '\0' || opened.size() < held.size() ||
        opened.substr(opened.size() - held.size()) != held || g_held.exchange(true)) {
        return;
    }
    const int savedErrno = errno;
    Tell("holding", path);
    struct stat info {};
    for (int waited = 0; ::stat(g_gate, &info) != 0 && waited < kMaxHoldMilliseconds;
         waited += static_cast<int>(kLookEveryNanoseconds / 1'000'000)) {
        timespec left{0, kLookEveryNanoseconds};
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    Tell("let go", path);
    errno = savedErrno;
}

// The mode an open that creates a file is given.
mode_t ModeOf(int flags, va_list& arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    static auto real = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, "open"));
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    HoldIfNamed(path);
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    static auto real = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, "open64"));
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    HoldIfNamed(path);
    return real(path, flags, mode);
}
