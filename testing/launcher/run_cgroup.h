// A cgroup of the run's own (cgroup v2), which holds every process the test starts wherever it goes (a
// session of its own, a double fork, an environment of its own): one write to it ends them all, also
// once every process of the launcher was killed, by the next run that finds it. Made where this user
// may make one: as root, or where the cgroup this user's processes are in was handed to them (a
// desktop session's); elsewhere there is none, and the processes of a run whose launcher was killed
// are found by the run's folder in their environment (ZEPHRA_TEST_TMP).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace run_test {

// Makes the cgroup `name` beside this process's own (in it); empty where this user may make none.
std::filesystem::path MakeRunCgroup(const std::string& name);

// Moves the calling process into `cgroup`, before it starts the program; only calls that may be made
// after fork().
void JoinRunCgroup(const std::filesystem::path& cgroup);

// Kills every process in `cgroup` and in the cgroups in it, and removes them once they are empty; the
// processes it found, named ("1234 sleep 600").
std::vector<std::string> EndRunCgroup(const std::filesystem::path& cgroup);

// Ends the cgroups named `name` a run left anywhere in the hierarchy (its launcher killed) as
// EndRunCgroup does; the processes it found.
std::vector<std::string> EndLeftRunCgroups(const std::string& name);

}  // namespace run_test
