// A program that tells the state it was started in, for the tests of how the program starts others (the
// desktop's opener, the crash reporter): the descriptors it holds open beyond standard input, output and
// error, and the signals it starts with blocked and ignored. A shell cannot stand in for it: it unblocks
// every signal as it starts.
//   zephra_started_state <file> [...]
// Writes <file>.state whole (as <file>.state.tmp, then renamed), one line each:
//   fd <n> -> <what it names>
//   blocked <mask>     the blocked signals, as /proc/self/status gives them (hexadecimal)
//   ignored <mask>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zephra_started_state <file>\n");
        return 64;
    }
    std::ostringstream state;
    // Listed before anything else is opened; the listing's own descriptor is left out.
    DIR* folder = ::opendir("/proc/self/fd");
    const int own = folder != nullptr ? ::dirfd(folder) : -1;
    while (dirent* entry = folder != nullptr ? ::readdir(folder) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd <= 2 || fd == own) {
            continue;
        }
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        [[maybe_unused]] const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        state << "fd " << fd << " -> " << target << "\n";
    }
    if (folder != nullptr) {
        ::closedir(folder);
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0) {
            state << "blocked " << line.substr(line.find_first_not_of(" \t", 7)) << "\n";
        } else if (line.rfind("SigIgn:", 0) == 0) {
            state << "ignored " << line.substr(line.find_first_not_of(" \t", 7)) << "\n";
        }
    }
    const std::string file = std::string(argv[1]) + ".state";
    std::ofstream(file + ".tmp") << state.str();
    return std::rename((file + ".tmp").c_str(), file.c_str()) == 0 ? 0 : 1;
}
