// The folders of one run of the launcher: made fresh, held while the run lives, removed after it, and
// those of a run whose launcher was killed removed by a later one, which also ends the processes that
// run left (run_cgroup.h) and what its test left in the shared temporary folders (record_notes.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace run_test {

// The run's folders: the one holding the program's temporary folder and its home, in the temporary
// folder the run was given, and its folder in /tmp. Each is held (locked) while a process of the run
// that made it lives.
struct SFolders {
    std::filesystem::path given;      // the temporary folder the run was given
    std::filesystem::path base;       // the run's folder in it
    std::filesystem::path temporary;  // the program's TMPDIR, in `base`
    std::filesystem::path home;       // the program's HOME, in `base`
    std::filesystem::path view;       // in `base`: holds the program's own view of the shared
                                      // temporary folders, where it has one (CSharedView)
    std::filesystem::path notes;      // in `base`: what the record of what the test makes in the
                                      // shared temporary folders noted, where it has one
    std::filesystem::path inTmp;      // the program's folder in /tmp (ZEPHRA_TEST_TMP)
    std::filesystem::path cgroup;     // the run's cgroup, named as `inTmp`; empty where there is none
    std::vector<int> locks;           // a descriptor of each of `base` and `inTmp`, locked
};

// What a later run ended of runs whose launcher was killed.
struct SAbandoned {
    std::vector<std::string> removed;    // their folders, removed
    std::vector<std::string> processes;  // the processes they left, ended
    std::vector<std::string> left;       // what their tests left in the shared temporary folders
};

// Makes the run's folders (`longTempFolder`: a temporary folder with a path at least 230 bytes long);
// nullopt with `error` when they cannot be made.
std::optional<SFolders> MakeFolders(bool longTempFolder, std::string& error);

// What the program left in the run's folder beside those it was given (`$TMPDIR/../x`).
std::vector<std::string> LeftInBase(const SFolders& folders);

// Removes the folder with everything in it, also folders a test left without its owner's permission to
// change them.
void Remove(const std::filesystem::path& folder);

// Ends what is left of the run: kills what is in its cgroup, and removes the cgroup and its folders.
void RemoveRun(const SFolders& folders);

// Ends what is left of this user's runs whose launcher no longer lives (killed, so that it could not):
// the processes they left (in their cgroup, or with their folder in /tmp in their environment), at
// once; their folders in the temporary folder given and in /tmp (or the folder that stands for it),
// with what their tests left in the shared temporary folders, once nothing changed in them for a minute.
SAbandoned EndAbandoned();

}  // namespace run_test
