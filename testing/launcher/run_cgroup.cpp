/*
 * Finds where the cgroup v2 hierarchy is mounted, makes a run's cgroup as a child of the one this
 * process is in, and later kills and removes it. A process joins by writing to the new cgroup's
 * cgroup.procs, so every process it starts afterwards lands there too. Ending a cgroup first names
 * each process with its command line. It then kills them through cgroup.kill or one by one, waits
 * up to ten seconds for them to go, and removes the cgroups deepest first. A later run finds
 * cgroups that a killed run left by walking the whole hierarchy for their name.
 */
#include "testing/launcher/run_cgroup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "testing/process_file.h"

namespace fs = std::filesystem;

namespace run_test {
namespace {

constexpr auto kEmptyWithin = std::chrono::seconds(10);  // for a killed cgroup's processes to be gone
constexpr std::size_t kMostLooked = 20000;               // cgroups looked at for one a run left

// Where the cgroup v2 hierarchy is mounted; empty where it is not.
fs::path Hierarchy() {
    std::istringstream mounts(test_process::ReadProcessFile("/proc/self/mountinfo"));
    for (std::string line; std::getline(mounts, line);) {
        // "... <mount point> <options> - <type> <source> <options>"
        const std::size_t dash = line.find(" - ");
        std::istringstream before(line.substr(0, dash));
        // A line without " - " gives an empty type below, so it is passed over.
        std::istringstream after(dash == std::string::npos ? std::string() : line.substr(dash + 3));
        std::string field;
        std::string point;
        // The fifth field before the dash is the mount point, after the mount ID, parent ID,
        // major:minor and root.
        for (int i = 0; i < 5 && before >> field; ++i) {
            point = field;
        }
        std::string type;
        if (after >> type && type == "cgroup2") {
            return point;
        }
    }
    return {};
}

bool Write(const fs::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A short write counts as a failure, as does one that fails outright.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// The cgroup and those in it, deepest first.
std::vector<fs::path> WithThoseInIt(const fs::path& cgroup) {
    std::vector<fs::path> all{cgroup};
    std::error_code failed;
    for (fs::recursive_directory_iterator it(cgroup, failed), end; !failed && it != end;
         it.increment(failed)) {
        // Links to folders are passed over, so only real child cgroups are listed.
        if (it->is_directory(failed) && !it->is_symlink(failed)) {
            all.push_back(it->path());
        }
    }
    // The walk lists each cgroup before those in it. Reversed, every cgroup comes before its
    // parent and `cgroup` itself comes last, which is the order rmdir needs.
    std::reverse(all.begin(), all.end());
    return all;
}

}  // namespace

fs::path MakeRunCgroup(const std::string& name) {
    const fs::path hierarchy = Hierarchy();
    std::istringstream lines(test_process::ReadProcessFile("/proc/self/cgroup"));
    std::string own;
    for (std::string line; std::getline(lines, line);) {
        // The "0::" line gives this process's path in the v2 hierarchy; if there are several, the
        // last is kept.
        if (line.starts_with("0::")) {
            own = line.substr(3);
        }
    }
    if (hierarchy.empty() || own.empty()) {
        return {};
    }
    // relative_path drops the leading slash, without which `/` would replace the hierarchy:
    // "/sys/fs/cgroup", "/a/b" and "x" give "/sys/fs/cgroup/a/b/x".
    const fs::path cgroup = (hierarchy / fs::path(own).relative_path() / name).lexically_normal();
    // mkdir fails where the cgroup already exists or this user may not make it; then there is no
    // cgroup.
    return ::mkdir(cgroup.c_str(), 0755) == 0 ? cgroup : fs::path();
}

void JoinRunCgroup(const fs::path& cgroup) {
    if (!cgroup.empty()) {
        // "0" names the writing process; a failed write is ignored and the process stays where it
        // was.
        Write(cgroup / "cgroup.procs", "0");
    }
}

std::vector<std::string> EndRunCgroup(const fs::path& cgroup) {
    std::vector<std::string> found;
    if (cgroup.empty() || !fs::exists(cgroup)) {
        return found;
    }
    // Names are read before the kill, while /proc still has them: cmdline "sleep\0600\0" becomes
    // "sleep 600 ", which is trimmed to "sleep 600".
    for (const fs::path& each : WithThoseInIt(cgroup)) {
        std::istringstream processes(test_process::ReadProcessFile((each / "cgroup.procs").string()));
        for (pid_t pid = 0; processes >> pid;) {
            std::string command = test_process::ReadProcessFile("/proc/" + std::to_string(pid) + "/cmdline");
            std::replace(command.begin(), command.end(), '\0', ' ');
            while (command.ends_with(' ')) {
                command.pop_back();
            }
            found.push_back(std::to_string(pid) + " " + command);
        }
    }
    const auto until = std::chrono::steady_clock::now() + kEmptyWithin;
    // cgroup.kill (Linux 5.14) kills them all at once, those in the cgroups in it too; before it, each
    // process as it is found, until none is left.
    const bool killed = Write(cgroup / "cgroup.kill", "1");
    // Each pass lists the processes again, so without cgroup.kill a child forked before its parent
    // was killed is still found; with cgroup.kill, the loop only waits for the cgroups to empty.
    for (;;) {
        bool empty = true;
        for (const fs::path& each : WithThoseInIt(cgroup)) {
            std::istringstream processes(test_process::ReadProcessFile((each / "cgroup.procs").string()));
            for (pid_t pid = 0; processes >> pid;) {
                empty = false;
                if (!killed) {
                    ::kill(pid, SIGKILL);
                }
            }
        }
        // After ten seconds it stops waiting; cgroups that still hold processes then fail to be
        // removed and stay.
        if (empty || std::chrono::steady_clock::now() >= until) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Deepest first, so each parent no longer has children when it is removed; failures are
    // ignored.
    for (const fs::path& each : WithThoseInIt(cgroup)) {
        ::rmdir(each.c_str());
    }
    return found;
}

std::vector<std::string> EndLeftRunCgroups(const std::string& name) {
    std::vector<std::string> ended;
    const fs::path hierarchy = Hierarchy();
    if (hierarchy.empty()) {
        return ended;
    }
    std::vector<fs::path> found;
    std::error_code failed;
    std::size_t looked = 0;
    // Unreadable folders are skipped. Every entry counts, control files too, and the walk ends
    // after 19,999 of them.
    for (fs::recursive_directory_iterator
             it(hierarchy, fs::directory_options::skip_permission_denied, failed),
         end;
         !failed && it != end && ++looked < kMostLooked; it.increment(failed)) {
        if (it->is_directory(failed) && it->path().filename() == name) {
            found.push_back(it->path());
            // A match is not descended into, because EndRunCgroup ends the cgroups inside it.
            it.disable_recursion_pending();
        }
    }
    // Ending comes after the walk, so no cgroups are removed under the iterator.
    for (const fs::path& cgroup : found) {
        for (const std::string& process : EndRunCgroup(cgroup)) {
            ended.push_back(process);
        }
    }
    return ended;
}

}  // namespace run_test
