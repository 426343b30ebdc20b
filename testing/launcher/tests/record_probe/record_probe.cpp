// What a call a test makes while the launcher's record works on it (CCreationRecord) gets from a signal:
// nothing, as from a signal while a file system works on a call. The probe makes a folder with many
// entries in its own temporary folder and renames it into a shared folder on a thread of its own: the
// launcher makes that rename itself, then notes each entry the folder holds before it answers, and
// meanwhile, once the folder is there, the probe signals that thread (a handler without SA_RESTART,
// under which a signal interrupts a call that waits) until the call returns.
//
//   zephra_record_probe <folder> <entries> <to>
//
// Prints "signalled while the launcher worked on the call" or "not signalled" (the call returned
// before the probe saw the folder there), then "renamed" or "rename failed: <error>".
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_signals{0};

void Count(int) {
    g_signals.fetch_add(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zephra_record_probe <folder> <entries> <to>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
        std::ofstream(folder / ("entry-" + std::to_string(i)));
    }
    struct sigaction counted {};
    counted.sa_handler = Count;  // no SA_RESTART
    sigaction(SIGUSR1, &counted, nullptr);

    std::atomic<pid_t> renaming{0};
    std::atomic<bool> done{false};
    int result = 0;
    int error = 0;
    std::thread thread([&] {
        renaming = static_cast<pid_t>(::syscall(SYS_gettid));
        // The call itself: a library's rename may try again on EINTR.
        result = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, argv[1], AT_FDCWD, argv[3], 0));
        error = errno;
        done = true;
    });
    bool signalled = false;
    std::error_code failed;
    while (!done) {
        if (renaming != 0 && std::filesystem::exists(std::filesystem::symlink_status(argv[3], failed))) {
            signalled = true;
            ::syscall(SYS_tgkill, ::getpid(), renaming.load(), SIGUSR1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    thread.join();
    std::printf("%s\n", signalled ? "signalled while the launcher worked on the call" : "not signalled");
    if (result == 0) {
        std::printf("renamed\n");
    } else {
        std::printf("rename failed: %s\n", std::strerror(error));
    }
    return result == 0 && signalled ? 0 : 1;
}
