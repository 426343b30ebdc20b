// Swapping staged library files into the library folder so that a failure or a crash at any point
// leaves the old library usable, and touching nothing the swap did not put there.
//
// Layout inside the library folder:
//   .upgrade-XXXXXX/           staging: the package's verified files (made by the stager, mode 0700)
//   Saved/upgrade.journal      what the swap does (swap_journal.h): per file "replace" (a live file of
//                              that name exists and is moved to Saved/) or "add" (none exists), each
//                              file stamped; "committed" once the new library is in place
//   Saved/<name>               the live files while the swap runs
//
// The journal is written (and flushed) before the first live file moves, and marked committed once
// the new library opened. At start-up, a journal not committed is rolled back (the saved files go back,
// the files moved in go), a committed one has its clean-up finished. Only files the journal stamped are
// ever removed, never through a link, and only under a journal and a Saved/ of the user who runs the
// program: a Saved/ the installer did not make (no journal, a link, another user's) is left alone,
// and it blocks installing until it is moved away.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/upgrade/swap_journal.h"
#include "app/upgrade/upgrade_file_ops.h"

struct SSwapPlan {
    std::string libraryFolder;       // absolute
    std::string stagingName;         // ".upgrade-XXXXXX", a folder inside libraryFolder
    std::vector<std::string> names;  // bare names of the staged files
};

enum class ESwapResult {
    kInstalled,      // the new files are in place (and open, unless a quit stopped the open)
    kBlocked,        // Saved/ is in the way (see InspectBackupFolder): nothing was touched
    kBackupFailed,   // Saved/ or the journal could not be made: nothing was touched
    kReplaceFailed,  // a file could not be moved: rolled back, old library reopened
    kReopenFailed,   // the new library did not open: rolled back, old library reopened
};

struct SSwapOutcome {
    ESwapResult result = ESwapResult::kInstalled;
    std::string error;  // the failed step and its cause, naming the files; "" when installed
};

// How opening the library went, for the swap.
enum class ELibraryReopen {
    kOpened,
    kFailed,
    kStopped,  // a quit request ended the open: the program is about to end
};

// Moves the staged files in. closeLibrary releases the live library before the first live file
// moves; openLibrary opens the library folder (called once for the new files, and again for the old
// ones after a rollback). A new library whose open a quit stopped was verified before: the swap
// commits it unopened. The staging folder is removed at the end whatever happened.
SSwapOutcome SwapInStagedFiles(const SSwapPlan& plan, const SUpgradeFileOps& ops,
                               const std::function<void()>& closeLibrary,
                               const std::function<ELibraryReopen()>& openLibrary);

enum class ERecovery {
    kClean,          // no Saved/ (any more)
    kUnknownBackup,  // a Saved/ the installer did not make: left alone; it blocks installing
    kNotRolledBack,  // an interrupted install that could not be undone or cleared in full: left for
                     // the next start; it blocks installing
};

struct SRecovery {
    ERecovery result = ERecovery::kClean;
    std::string saved;   // the Saved/ path
    std::string cause;   // what is in the way or went wrong, a clause that names the files; "" when clean
    std::string advice;  // what the user can do about it, a sentence; "" when clean
};

// What is at Saved/ in the library folder, without changing anything: kClean when nothing is there;
// kUnknownBackup for a Saved/ of no install of this user (a link, a file, no journal, another user's
// folder); kNotRolledBack for a journal that recovery has not carried out.
SRecovery InspectBackupFolder(const std::string& libraryFolder);

// Removes a staging folder made by this user in this run: the regular files of this user in it, then
// the folder; anything else keeps it in place.
void RemoveStagingFolder(const std::string& libraryFolder, const std::string& stagingName);

// Run at start-up before the library opens: rolls back a swap whose journal is not committed,
// finishes the clean-up of a committed one, and removes staging folders of this user that a crash
// left (only the files in them, which only this user could have put there). Anything else is left
// alone and described.
SRecovery RecoverInterruptedLibraryInstall(const std::string& libraryFolder,
                                           const SUpgradeFileOps& ops = SystemUpgradeFileOps());
