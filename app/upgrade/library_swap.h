// Installing staged library files into the library folder so that a failure or a crash at any point
// leaves the old library usable, and touching nothing the install did not put there.
//
// Layout inside the library folder:
//   .upgrade-XXXXXX/           staging: the package's verified files (mode 0700)
//   Saved/upgrade.journal      what the install does (swap_journal.h): the staging folder, recorded
//                              before it is made and stamped once made; per file "replace" (a live file
//                              of that name exists and is moved to Saved/) or "add" (none exists), each
//                              file stamped; "committed" once the new library is in place
//   Saved/<name>               the live files while the swap runs
//
// An install begins with Saved/ and its journal (BeginInstall), before anything is staged, so that a
// crash from then on leaves nothing the journal does not name. The journal lists the files before the
// first live file moves, and is marked committed once the new library opened. At start-up, a journal
// not committed is rolled back (the saved files go back, the files moved in go), a committed one has its
// clean-up finished, and the staging folder it names goes. Only what the journal stamped is ever removed
// or moved, never through a link, and only under a journal and a Saved/ of the user who runs the
// program: a Saved/ the installer did not make (no journal, a link, another user's) is left alone, and
// it blocks installing until it is moved away; a folder that merely has a staging name is never touched.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/upgrade/swap_journal.h"
#include "app/upgrade/upgrade_file_ops.h"

// The staging folder of an install, as its journal records it.
struct SStaging {
    std::string name;    // ".upgrade-XXXXXX", a folder inside the library folder
    SFolderStamp stamp;  // the folder made
};

struct SSwapPlan {
    std::string libraryFolder;       // absolute
    SStaging staging;                // made by BeginInstall
    std::vector<std::string> names;  // bare names of the staged files
};

enum class ESwapResult {
    kInstalled,      // the new files are in place (and open, unless a quit stopped the open); for
                     // BeginInstall: begun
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

// Begins an install: makes Saved/ (private) and its journal, records a new staging folder there, makes
// the folder (private) and records its stamp. kInstalled with `staging` filled; kBlocked when Saved/ is
// in the way; kBackupFailed when a step failed (what it made is removed again).
SSwapOutcome BeginInstall(const std::string& libraryFolder, const SUpgradeFileOps& ops, SStaging& staging);

// Ends an install that stops before its swap (a package that fails, a quit): removes the staging
// folder with what was staged in it, then the journal and Saved/ (which stay when the staging folder
// cannot be removed, for the next start to finish).
void AbandonInstall(const std::string& libraryFolder, const SStaging& staging, const SUpgradeFileOps& ops);

// Moves the staged files in, under the journal BeginInstall began. closeLibrary releases the live
// library before the first live file moves; openLibrary opens the library folder (called once for the
// new files, and again for the old ones after a rollback). A new library whose open a quit stopped was
// verified before: the swap commits it unopened. The staging folder is removed at the end whatever
// happened.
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

// Run at start-up before the library opens: rolls back an install whose journal is not committed,
// finishes the clean-up of a committed one, and removes the staging folder the journal names when it
// is the folder the journal stamped. Anything else is left alone and described, with what to do about
// it.
SRecovery RecoverInterruptedLibraryInstall(const std::string& libraryFolder,
                                           const SUpgradeFileOps& ops = SystemUpgradeFileOps());
