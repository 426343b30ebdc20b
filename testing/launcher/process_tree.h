// The processes below this one, as /proc tells them: every one with its command line, and the resident
// memory they hold together. Shared by the launcher and the process that watches it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace run_test {

struct SProcess {
    pid_t parent = 0;
    bool ended = false;  // a zombie, waiting to be collected
    std::string command;
};

// Every living process below this one, by pid, from one look through /proc: every process of the
// machine looked at, so that a process whose parent ended meanwhile is found too. A process that
// starts during the look may be missed; a wait for no child left makes up for it.
std::map<pid_t, SProcess> Descendants();

// Every living process this user may look into (as root: every one) whose environment, as it started,
// holds `entry` ("NAME=value"), by pid, with its command line; this process and those above it aside.
std::map<pid_t, SProcess> ProcessesWithVariable(const std::string& entry);

// The children of the process, as its threads list those they started; ended ones among them.
std::vector<pid_t> ChildrenOf(pid_t process);

// The resident memory of the processes below this one together, in bytes. Only the processes below
// this one are read, through the children each lists: cheap enough to look several times a second.
// A process that starts or ends during the look may be missed.
std::uint64_t ResidentBelow();

// "1234 sleep 600, 1240 Xvfb -displayfd 1 and 3 more": processes named for a message.
std::string Named(const std::map<pid_t, SProcess>& processes);

// Up to kShown entries separated by commas, and how many more there are.
std::string Listed(const std::vector<std::string>& entries);

}  // namespace run_test
