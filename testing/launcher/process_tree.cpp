/*
 * Finds the processes below the current one by reading /proc. Descendants reads every process's
 * stat once into a pid-to-parent map and walks that map down from getpid(), so a process that lost
 * its parent is still found. ResidentBelow walks the other way, following each thread's children
 * lists from this process, and reads only the subtree. ProcessesWithVariable scans every readable
 * environ file instead, and leaves out this process and those above it. Named and Listed turn the
 * results into text for a message.
 */
#include "testing/launcher/process_tree.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "testing/process_file.h"

namespace fs = std::filesystem;

namespace run_test {
namespace {

// With 23 entries, Listed shows the first 20, then " and 3 more".
constexpr std::size_t kShown = 20;  // entries listed at most

}  // namespace

std::map<pid_t, SProcess> Descendants() {
    std::map<pid_t, SProcess> all;
    std::error_code failed;
    // A failure to read /proc ends the loop quietly through the error code; names that are not all
    // digits, such as self, are not processes and are skipped.
    for (fs::directory_iterator it("/proc", failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = test_process::ReadProcessFile(it->path() / "stat");
        // The command name in stat is in parentheses and may itself hold spaces or ')'. Fields are
        // therefore read after the last ')': the state first, then the parent pid. For "42 (a) b)
        // S 7 ...", the state is S and the parent is 7.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        all[static_cast<pid_t>(std::stol(name))] = {static_cast<pid_t>(parent), state == "Z", {}};
    }
    std::map<pid_t, SProcess> found;
    // Depth-first from this process. emplace fails for a pid already found, so that pid is not
    // queued again and a loop of parent links cannot run forever.
    std::vector<pid_t> parents{::getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const auto& [pid, process] : all) {
            if (process.parent == parent && found.emplace(pid, process).second) {
                parents.push_back(pid);
            }
        }
    }
    // Zombies are dropped only after the walk, so only living processes are returned.
    std::erase_if(found, [](const auto& entry) { return entry.second.ended; });
    for (auto& [pid, process] : found) {
        process.command = test_process::ReadProcessFile("/proc/" + std::to_string(pid) + "/cmdline");
        // cmdline separates arguments with NULs. "sleep\0600\0" becomes "sleep 600" once the NULs
        // are spaces and the trailing space is trimmed.
        std::replace(process.command.begin(), process.command.end(), '\0', ' ');
        while (!process.command.empty() && process.command.back() == ' ') {
            process.command.pop_back();
        }
    }
    return found;
}

std::map<pid_t, SProcess> ProcessesWithVariable(const std::string& entry) {
    std::set<pid_t> above;
    // Climbs the parent chain. It stops at pid 1, at a pid already seen, or where stat cannot be
    // parsed, because the parent is then read as 0.
    for (pid_t pid = ::getpid(); pid > 1 && above.insert(pid).second;) {
        const std::string stat = test_process::ReadProcessFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        std::istringstream fields(close == std::string::npos ? std::string() : stat.substr(close + 1));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        pid = static_cast<pid_t>(parent);
    }
    // The entry must match a whole variable. environ separates variables with NULs, and a NUL is
    // put before the file, so every variable is framed by NULs. "A=1" then matches neither "XA=1"
    // nor "A=10".
    const std::string marked = std::string(1, '\0') + entry + '\0';
    std::map<pid_t, SProcess> found;
    std::error_code failed;
    for (fs::directory_iterator it("/proc", failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        const std::string environment = '\0' + test_process::ReadProcessFile(it->path() / "environ");
        if (above.contains(pid) || environment.find(marked) == std::string::npos) {
            continue;
        }
        SProcess process;
        process.command = test_process::ReadProcessFile(it->path() / "cmdline");
        std::replace(process.command.begin(), process.command.end(), '\0', ' ');
        while (!process.command.empty() && process.command.back() == ' ') {
            process.command.pop_back();
        }
        found.emplace(pid, process);
    }
    return found;
}

std::vector<pid_t> ChildrenOf(pid_t process) {
    std::vector<pid_t> children;
    std::error_code failed;
    for (fs::directory_iterator it("/proc/" + std::to_string(process) + "/task", failed), end;
         !failed && it != end; it.increment(failed)) {
        std::istringstream listed(test_process::ReadProcessFile(it->path() / "children"));
        for (long child = 0; listed >> child;) {
            children.push_back(static_cast<pid_t>(child));
        }
    }
    return children;
}

// statm gives sizes in pages, and its second field counts resident pages. For example, 300
// resident pages with 4096-byte pages give 1228800 bytes.
std::uint64_t ResidentBelow() {
    static const std::uint64_t kPage = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    std::uint64_t total = 0;
    std::set<pid_t> seen;
    std::vector<pid_t> parents{::getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const pid_t child : ChildrenOf(parent)) {
            // A pid listed by two threads, or reached twice, is counted once.
            if (!seen.insert(child).second) {
                continue;
            }
            std::istringstream pages(
                test_process::ReadProcessFile("/proc/" + std::to_string(child) + "/statm"));
            std::uint64_t size = 0;
            std::uint64_t resident = 0;
            // A process whose statm could not be parsed adds nothing, but its children are still
            // walked.
            if (pages >> size >> resident) {
                total += resident * kPage;
            }
            parents.push_back(child);
        }
    }
    return total;
}

std::string Named(const std::map<pid_t, SProcess>& processes) {
    std::vector<std::string> named;
    for (const auto& [pid, process] : processes) {
        named.push_back(std::to_string(pid) + " " + process.command);
    }
    return Listed(named);
}

std::string Listed(const std::vector<std::string>& entries) {
    std::string text;
    // Entries after the first kShown are only counted.
    for (std::size_t i = 0; i < entries.size() && i < kShown; ++i) {
        text += (i == 0 ? "" : ", ") + entries[i];
    }
    if (entries.size() > kShown) {
        text += " and " + std::to_string(entries.size() - kShown) + " more";
    }
    return text;
}

}  // namespace run_test
