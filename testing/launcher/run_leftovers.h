// What the tests of a whole CTest run left in the shared temporary folders, where the launcher cannot
// give each test a view of its own (CSharedView) and so cannot tell which test left it: the run's first
// test notes when the run began, its last names what this user made there since that no process holds
// (a file open, mapped or a folder in use, a socket listened on), fails for it and removes it.
#pragma once

#include <filesystem>
#include <vector>

namespace run_test {

// Notes in `stamp` when the run began and the folders to look at: `folders`, or when none are given the
// temporary folder the run was given, /tmp, /tmp/.X11-unix and /dev/shm. The launcher's result.
int NoteRunBegan(const std::filesystem::path& stamp, std::vector<std::filesystem::path> folders);

// Names and removes what this user made in the folders `stamp` notes since it was written and nothing
// holds; 1 when there was such a thing, 0 when not or when every test had a view of its own.
int CheckRunLeft(const std::filesystem::path& stamp);

}  // namespace run_test
