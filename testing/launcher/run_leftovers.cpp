/*
 * Notes when a run began and which shared temporary folders to watch, then at the run's end finds
 * and removes what this user made in them since. NoteRunBegan must run first: its stamp file holds
 * the start time in seconds and nanoseconds on the first line, then one folder per line.
 * CheckRunLeft reads the stamp back and gathers every path this user's processes hold through
 * /proc. It counts as left each entry in a watched folder that was made since the start, is owned
 * by this user and is not held. It returns 1 when it finds any and 0 otherwise, and skips the
 * search where each test had a view of its own.
 */
#include "testing/launcher/run_leftovers.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "testing/launcher/process_tree.h"
#include "testing/launcher/run_folders.h"
#include "testing/launcher/shared_view.h"
#include "testing/process_file.h"

namespace fs = std::filesystem;

namespace run_test {
namespace {

// Where a link under /proc points; "" when it cannot be read.
std::string LinkTarget(const fs::path& link) {
    char target[PATH_MAX];
    // readlink does not end the text with a NUL, so its size bounds the string; a failure (-1) or
    // an empty link gives "".
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

// The paths this user's processes hold: files and folders open, mapped or worked in, and sockets bound.
std::set<std::string> Held() {
    std::set<std::string> held;
    std::error_code failed;
    for (fs::directory_iterator it("/proc", failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        struct stat info {};
        // Only numeric names are processes, and only this effective user's processes are looked
        // at.
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            ::stat(it->path().c_str(), &info) != 0 || info.st_uid != ::geteuid()) {
            continue;
        }
        held.insert(LinkTarget(it->path() / "cwd"));
        std::error_code unreadable;
        // A process whose descriptors cannot be listed adds none.
        for (fs::directory_iterator fd(it->path() / "fd", unreadable), last; !unreadable && fd != last;
             fd.increment(unreadable)) {
            held.insert(LinkTarget(fd->path()));
        }
        std::istringstream maps(test_process::ReadProcessFile(it->path() / "maps"));
        for (std::string line; std::getline(maps, line);) {
            // A maps line ends in the mapped file's path, taken from the first " /": "... 08:01
            // 1234   /usr/lib/x.so" gives "/usr/lib/x.so"; anonymous mappings have no path.
            if (const std::size_t at = line.find(" /"); at != std::string::npos) {
                held.insert(line.substr(at + 1));
            }
        }
    }
    std::istringstream sockets(test_process::ReadProcessFile("/proc/net/unix"));
    for (std::string line; std::getline(sockets, line);) {
        // A bound socket's path is the last field of its line; abstract names, which start with
        // "@", are not taken.
        if (const std::size_t at = line.find(" /"); at != std::string::npos) {
            held.insert(line.substr(at + 1));
        }
    }
    // Drops the empty string that failed readlinks added.
    held.erase("");
    return held;
}

bool IsHeld(const std::set<std::string>& held, const std::string& path) {
    // Paths inside `path` sort together from `path/` on, so the first entry at or after it
    // decides. With {"/tmp/a/b"}, "/tmp/a" is held; with {"/tmp/ab"}, that entry is found but does
    // not start with "/tmp/a/", so "/tmp/a" is not held.
    const auto inside = held.lower_bound(path + "/");
    return held.contains(path) || (inside != held.end() && inside->starts_with(path + "/"));
}

// When the entry was made: its birth where the file system keeps it, else its last change.
timespec Made(const fs::path& path) {
    struct statx info {};
    // Uses the entry's own times, not those of what a link points to. Where statx fails, {0, 0}
    // comes back, which is before any run began, so the entry is not counted.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &info) != 0) {
        return {};
    }
    // Without a birth time, an older entry that changed since the run began also counts as made
    // since.
    const statx_timestamp made = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime;
    return {static_cast<time_t>(made.tv_sec), static_cast<long>(made.tv_nsec)};
}

}  // namespace

int NoteRunBegan(const fs::path& stamp, std::vector<fs::path> folders) {
    // With no folders given, the temporary folder, /tmp, /tmp/.X11-unix and /dev/shm are watched.
    if (folders.empty()) {
        std::error_code failed;
        if (const fs::path given = fs::temp_directory_path(failed); !failed) {
            folders.push_back(given);
        }
        folders.insert(folders.end(), {"/tmp", "/tmp/.X11-unix", "/dev/shm"});
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::ofstream out(stamp, std::ios::trunc);
    out << now.tv_sec << ' ' << now.tv_nsec << '\n';
    for (const fs::path& folder : folders) {
        out << folder.string() << '\n';
    }
    out.close();
    // Checked after close, so a failed final flush also fails the note.
    if (!out) {
        std::printf("cannot note the run's beginning in %s\n", stamp.c_str());
        return 1;
    }
    return 0;
}

int CheckRunLeft(const fs::path& stamp) {
    // Each test's launcher looked at its own view, so nothing is searched here.
    if (CSharedView::Possible()) {
        std::printf(
            "every test had a view of the shared temporary folders of its own, which its launcher "
            "looked at\n");
        return 0;
    }
    std::ifstream in(stamp);
    timespec began{};
    if (!(in >> began.tv_sec >> began.tv_nsec)) {
        std::printf("no beginning of the run noted in %s\n", stamp.c_str());
        return 1;
    }
    std::vector<fs::path> folders;
    // The first getline reads the rest of the first line, which is empty and skipped.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            folders.emplace_back(line);
        }
    }
    const std::set<std::string> held = Held();
    std::vector<std::string> left;
    for (const fs::path& folder : folders) {
        std::error_code failed;
        for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
            const fs::path& path = it->path();
            struct stat info {};
            const timespec made = Made(path);
            // Counts entries made at or after the beginning: with began {100, 500}, made {100,
            // 500} counts.
            const bool since =
                made.tv_sec > began.tv_sec || (made.tv_sec == began.tv_sec && made.tv_nsec >= began.tv_nsec);
            // Also skipped: entries this user does not own, those a running process holds, the
            // stamp itself, and a watched folder inside another, such as /tmp/.X11-unix in /tmp.
            if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid() || !since ||
                IsHeld(held, path.string()) || path == stamp ||
                std::find(folders.begin(), folders.end(), path) != folders.end()) {
                continue;
            }
            left.push_back(path.string());
        }
    }
    if (left.empty()) {
        std::printf("the tests left nothing in %zu shared temporary folders\n", folders.size());
        return 0;
    }
    // Removed before the report; the 1 returned marks the run as having left something.
    for (const std::string& path : left) {
        Remove(path);
    }
    std::printf(
        "the tests of this run left in the shared temporary folders (removed now; the tests run "
        "without a view of their own, so which test left them is not known): %s\n",
        Listed(left).c_str());
    return 1;
}

}  // namespace run_test
