#include "app/upgrade/library_swap.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/paths/known_folders.h"

namespace {

// No journal of this program is larger: one line per package entry.
constexpr std::size_t kMaxJournalBytes = 64 * 1024;
// Names tried for a new staging folder before the install gives up.
constexpr int kStagingNameAttempts = 16;

std::string SystemReason(int error) {
    return std::generic_category().message(error);
}

// "cannot <step> <path>: <the system's reason>"
std::string Failed(const std::string& step, const std::string& path, int error) {
    return "cannot " + step + " " + path + ": " + SystemReason(error);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The first thing that kept a rollback or a clean-up from finishing, and what the user can do about it.
struct SFault {
    std::string cause;   // a clause that names the files
    std::string advice;  // a sentence or two
};

// Keeps the first fault of a run of steps.
void Note(SFault& fault, const std::string& cause, const std::string& advice) {
    if (fault.cause.empty()) {
        fault = {cause, advice};
    }
}

// What the user can do, by what stands in the way. `saved` is the Saved/ path.
std::string LibraryFolderOf(const std::string& saved) {
    return std::filesystem::path(saved).parent_path().string();
}
// A Saved/ the installer cannot use, or one that holds what it did not put there.
std::string MoveAsideAdvice(const std::string& saved) {
    return "Move " + saved + " out of the library folder, then start Zephra again.";
}
std::string OwnerAdvice(const std::string& saved) {
    return "Ask its owner to start Zephra, which finishes an interrupted installation of theirs, or to "
           "move " +
           saved + " out of the library folder.";
}
// A step the system refused, while the saved files are known to be the installer's.
std::string RetryAdvice(const std::string& saved) {
    return "Once that is mended, start Zephra again: it undoes the installation then. Or put the files in " +
           saved + " back into " + LibraryFolderOf(saved) + " by hand and remove " + saved + ".";
}
// A clean-up the system refused after the installation was finished or undone.
std::string CleanUpRetryAdvice(const std::string& saved, bool committed) {
    return std::string(committed ? "The new library is in place"
                                 : "The library from before it is back in place") +
           ": once that is mended, start Zephra again, which clears " + saved + ", or remove " + saved +
           " by hand.";
}
// A saved file whose stamp the journal does not give (a journal of an earlier version of Zephra).
std::string CheckThenPutBackAdvice(const std::string& saved) {
    return "Check the files in " + saved +
           ": if they are the library files from before the installation, "
           "put them back into " +
           LibraryFolderOf(saved) + " by hand. Then remove " + saved + " and start Zephra again.";
}
// A file in Saved/ under a saved name that is not the file the installation saved there.
std::string NotTheSavedFileAdvice(const std::string& saved, bool committed) {
    return committed ? "The new library is in place. Move " + saved +
                           " out of the library folder, then start Zephra again."
                     : "It is not put back, since it is not the library file from before the installation. "
                       "Move " +
                           saved +
                           " out of the library folder, then start Zephra again; if the library does not "
                           "open then, install it again.";
}
// A file in the library folder under a saved name that the installation did not put there.
std::string LiveFileTakenAdvice(const std::string& live, const std::string& backup,
                                const std::string& saved) {
    return "To go back to the library from before the installation, move " + live +
           " out of the library folder: Zephra puts " + backup + " back at its next start. To keep " + live +
           ", move " + saved + " out of the library folder instead.";
}
// A staging folder that holds what the installation did not put there.
std::string StagingAdvice(const std::string& staging) {
    return "Move " + staging + " out of the library folder, then start Zephra again.";
}

// The names in a folder (not "." and ".."); false when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return true;
}

// True for a regular file of this user at `path` (a link is not one).
bool IsOwnRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// Reads the journal at `path`: a regular file of this user, never through a link, and no larger than a
// journal of this program. False with the cause otherwise.
bool ReadJournal(const std::string& path, std::string& text, std::string& cause) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        cause = Failed("read the journal", path, errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok || !S_ISREG(info.st_mode)) {
        cause = "its journal " + path + " is not a file";
    } else if (info.st_uid != ::geteuid()) {
        cause = "its journal " + path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    } else if (static_cast<std::uint64_t>(info.st_size) > kMaxJournalBytes) {
        cause = "its journal " + path + " is larger than any journal of this program";
    }
    ok = cause.empty();
    char chunk[4096];
    while (ok && text.size() <= kMaxJournalBytes) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            cause = Failed("read the journal", path, errno);
            ok = false;
        }
        if (got <= 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

// Writes the journal whole to a new name and renames it into place (`placed`: the rename happened, so
// the journal in place is this one), flushing Saved/ after. False with the error when a step failed.
bool WriteJournal(const std::string& saved, const SSwapJournal& journal, const SUpgradeFileOps& ops,
                  bool& placed, std::string& error) {
    const std::string temp = paths::JoinPath(saved, kJournalTempName);
    const std::string path = paths::JoinPath(saved, kJournalFileName);
    placed = false;
    if (ops.writeNewFile(temp, FormatJournal(journal)) != 0) {
        error = Failed("write the journal", temp, errno);
        ops.unlink(temp);  // this run's own, maybe half written
        return false;
    }
    if (ops.rename(temp, path) != 0) {
        error = Failed("put the journal in place at", path, errno);
        ops.unlink(temp);
        return false;
    }
    placed = true;
    if (ops.sync(saved) != 0) {
        error = Failed("flush", saved, errno);
        return false;
    }
    return true;
}

// Puts the saved files back and removes the files moved in, touching only what the journal stamped:
// a file that has taken a name of the journal since stays, a saved file whose stamp the journal does
// not give stays, and a saved file whose place is taken by such a file stays saved (false, with the
// fault). Safe to repeat: each step looks first.
bool RollBack(const std::string& folder, const std::string& saved, const SSwapJournal& journal,
              const SUpgradeFileOps& ops, SFault& fault) {
    bool ok = true;
    for (const SSwappedFile& file : journal.replaced) {
        const std::string backup = paths::JoinPath(saved, file.name);
        if (!Exists(backup)) {
            continue;  // never moved, or already back
        }
        if (!file.saved.known) {
            Note(fault,
                 "its journal, of an earlier version of Zephra, does not tell whether " + backup +
                     " is the file the installation saved there",
                 CheckThenPutBackAdvice(saved));
            ok = false;
            continue;
        }
        if (!IsStampedFile(backup, file.saved)) {
            Note(fault, backup + " is not the file the installation saved there",
                 NotTheSavedFileAdvice(saved, false));
            ok = false;
            continue;
        }
        const std::string live = paths::JoinPath(folder, file.name);
        if (Exists(live) && !IsStampedFile(live, file.movedIn)) {
            Note(fault,
                 live + " is not the file the installation put there, so " + backup + " cannot go back",
                 LiveFileTakenAdvice(live, backup, saved));
            ok = false;
            continue;
        }
        // Over the file moved in, if it is there: the live name never goes missing.
        if (ops.rename(backup, live) != 0) {
            Note(fault, Failed("move back", backup, errno), RetryAdvice(saved));
            ok = false;
        }
    }
    for (const SSwappedFile& file : journal.added) {
        const std::string added = paths::JoinPath(folder, file.name);
        if (Exists(added) && IsStampedFile(added, file.movedIn) && ops.unlink(added) != 0) {
            Note(fault, Failed("remove", added, errno), RetryAdvice(saved));
            ok = false;
        }
    }
    if (ops.sync(folder) != 0) {
        Note(fault, Failed("flush", folder, errno), RetryAdvice(saved));
        ok = false;
    }
    return ok;
}

// Removes the staging folder the journal names, when it is the one the installer made: a folder with
// the journal's stamp, of this user, with the regular files of this user in it (only this user could
// have put anything there). A folder the journal recorded before making it (no stamp yet) is removed
// only when it is an empty folder of this user: a crash between making and stamping it leaves nothing
// more. A staging folder of an earlier version's journal (no stamp) stays: nothing proves it the
// installer's. True when no staging folder of the install is left.
bool RemoveRecordedStaging(const std::string& folder, const SSwapJournal& journal, const SUpgradeFileOps& ops,
                           SFault& fault) {
    if (!IsStagingName(journal.stagingName)) {
        return true;
    }
    const std::string staging = paths::JoinPath(folder, journal.stagingName);
    struct stat info {};
    if (::lstat(staging.c_str(), &info) != 0) {
        return true;  // never made, or gone
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return true;  // not the installer's: left alone
    }
    if (journal.staging.known) {
        if (static_cast<std::uint64_t>(info.st_dev) != journal.staging.device ||
            static_cast<std::uint64_t>(info.st_ino) != journal.staging.inode) {
            return true;  // another folder has taken its name: left alone
        }
        std::vector<std::string> names;
        if (!ListFolder(staging, names)) {
            Note(fault, Failed("list", staging, errno), StagingAdvice(staging));
            return false;
        }
        for (const std::string& name : names) {
            const std::string path = paths::JoinPath(staging, name);
            if (IsOwnRegularFile(path) && ops.unlink(path) != 0) {
                Note(fault, Failed("remove", path, errno), StagingAdvice(staging));
                return false;
            }
        }
    } else if (journal.format < kJournalFormat) {
        return true;
    }
    if (ops.rmdir(staging) != 0) {
        const bool others = errno == ENOTEMPTY || errno == EEXIST;
        if (!journal.staging.known && others) {
            return true;  // not the empty folder a crash leaves: left alone
        }
        Note(fault,
             others ? staging + " holds files the installation did not put there"
                    : Failed("remove", staging, errno),
             StagingAdvice(staging));
        return false;
    }
    return true;
}

// Removes what the journal stamped in Saved/, then the journal, then Saved/ itself. Anything else in
// Saved/ stays, and Saved/ with it (false, with the fault). `committed`: the new library is in place;
// otherwise the old one is back.
bool CleanUp(const std::string& saved, const SSwapJournal& journal, bool committed,
             const SUpgradeFileOps& ops, SFault& fault) {
    bool ok = true;
    for (const SSwappedFile& file : journal.replaced) {
        const std::string backup = paths::JoinPath(saved, file.name);
        if (!Exists(backup)) {
            continue;
        }
        if (!IsStampedFile(backup, file.saved)) {
            Note(fault, backup + " is not the file the installation saved there",
                 NotTheSavedFileAdvice(saved, committed));
            ok = false;
        } else if (ops.unlink(backup) != 0) {
            Note(fault, Failed("remove", backup, errno), CleanUpRetryAdvice(saved, committed));
            ok = false;
        }
    }
    if (!ok) {
        return false;  // the journal stays: it still names what is to be done
    }
    // The new journal of a step that a crash cut short, as this user wrote it.
    const std::string temp = paths::JoinPath(saved, kJournalTempName);
    if (IsOwnRegularFile(temp)) {
        ops.unlink(temp);
    }
    const std::string journalPath = paths::JoinPath(saved, kJournalFileName);
    if (ops.unlink(journalPath) != 0) {
        Note(fault, Failed("remove the journal", journalPath, errno), CleanUpRetryAdvice(saved, committed));
        return false;
    }
    if (ops.rmdir(saved) != 0) {
        if (errno == ENOTEMPTY || errno == EEXIST) {
            Note(fault, saved + " holds files the installation did not put there", MoveAsideAdvice(saved));
        } else {
            Note(fault, Failed("remove", saved, errno), CleanUpRetryAdvice(saved, committed));
        }
        return false;
    }
    return true;
}

SRecovery Recovery(ERecovery result, const std::string& saved, std::string cause, std::string advice) {
    if (result == ERecovery::kClean) {
        return SRecovery{result, saved, {}, {}};
    }
    return SRecovery{result, saved, std::move(cause), std::move(advice)};
}

// ".upgrade-" and six letters or digits from the system's random source.
std::string RandomStagingName() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;  // a name the system could not randomise is still refused by mkdir when taken
        }
    }
    std::string name = kStagingFolderPrefix;
    for (const unsigned char byte : bytes) {
        name += kLetters[byte % (sizeof kLetters - 1)];
    }
    return name;
}

}  // namespace

SRecovery InspectBackupFolder(const std::string& libraryFolder) {
    const std::string saved = paths::JoinPath(libraryFolder, kBackupFolderName);
    struct stat info {};
    if (::lstat(saved.c_str(), &info) != 0) {
        return errno == ENOENT ? Recovery(ERecovery::kClean, saved, {}, {})
                               : Recovery(ERecovery::kUnknownBackup, saved, Failed("inspect", saved, errno),
                                          MoveAsideAdvice(saved));
    }
    if (S_ISLNK(info.st_mode)) {
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(saved, ignored).string();
        return Recovery(ERecovery::kUnknownBackup, saved, saved + " is a link to " + target,
                        MoveAsideAdvice(saved));
    }
    if (!S_ISDIR(info.st_mode)) {
        return Recovery(ERecovery::kUnknownBackup, saved, saved + " is not a folder", MoveAsideAdvice(saved));
    }
    const std::string journal = paths::JoinPath(saved, kJournalFileName);
    struct stat journalInfo {};
    const bool hasJournal = ::lstat(journal.c_str(), &journalInfo) == 0;
    const bool hidden = !hasJournal && errno == EACCES;  // the installer makes Saved/ private
    if (info.st_uid != ::geteuid()) {
        const std::string owner = "another user (uid " + std::to_string(info.st_uid) + ")";
        if (hasJournal) {
            return Recovery(ERecovery::kNotRolledBack, saved,
                            "it was started by " + owner + ", and only Zephra run as that user may finish it",
                            "Ask that user to start Zephra, which finishes it.");
        }
        return Recovery(ERecovery::kUnknownBackup, saved, saved + " belongs to " + owner,
                        hidden ? OwnerAdvice(saved) : MoveAsideAdvice(saved));
    }
    if (!hasJournal) {
        return Recovery(ERecovery::kUnknownBackup, saved, saved + " holds no journal of an installation",
                        MoveAsideAdvice(saved));
    }
    return Recovery(
        ERecovery::kNotRolledBack, saved, "its journal " + journal + " has not been carried out",
        "Start Zephra again: it finishes the installation at start-up, or says what keeps it from "
        "doing so.");
}

SRecovery RecoverInterruptedLibraryInstall(const std::string& libraryFolder, const SUpgradeFileOps& ops) {
    SRecovery found = InspectBackupFolder(libraryFolder);
    const std::string saved = found.saved;
    if (found.result == ERecovery::kUnknownBackup) {
        // A folder of this user that is empty, or holds only a journal of this user still being written,
        // is what an install of this user leaves when cut short just after making the folder or just
        // before removing it; removing them removes nothing else. Anything more keeps it.
        struct stat info {};
        std::vector<std::string> names;
        const std::string temp = paths::JoinPath(saved, kJournalTempName);
        const auto ownTempOnly = [&] {
            return names.size() == 1 && names[0] == kJournalTempName && IsOwnRegularFile(temp);
        };
        if (::lstat(saved.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
            ListFolder(saved, names) && (names.empty() || ownTempOnly()) &&
            (names.empty() || ops.unlink(temp) == 0) && ops.rmdir(saved) == 0) {
            found = Recovery(ERecovery::kClean, saved, {}, {});
        }
        return found;
    }
    if (found.result != ERecovery::kNotRolledBack) {
        return found;
    }
    struct stat info {};
    if (::lstat(saved.c_str(), &info) != 0 || info.st_uid != ::geteuid()) {
        return found;  // another user's: left for them
    }
    const std::string journalPath = paths::JoinPath(saved, kJournalFileName);
    std::string text;
    std::string cause;
    SSwapJournal journal;
    if (!ReadJournal(journalPath, text, cause)) {
        return Recovery(ERecovery::kNotRolledBack, saved, cause, CheckThenPutBackAdvice(saved));
    }
    if (!ParseJournal(text, journal)) {
        return Recovery(ERecovery::kNotRolledBack, saved,
                        "its journal " + journalPath + " is not one this program can carry out",
                        CheckThenPutBackAdvice(saved));
    }
    // The staging folder goes before the journal that names it: a crash in between leaves it named.
    SFault fault;
    const bool undone = journal.committed || RollBack(libraryFolder, saved, journal, ops, fault);
    const bool staged = RemoveRecordedStaging(libraryFolder, journal, ops, fault);
    const bool done = undone && staged && CleanUp(saved, journal, journal.committed, ops, fault);
    return done ? Recovery(ERecovery::kClean, saved, {}, {})
                : Recovery(ERecovery::kNotRolledBack, saved, fault.cause, fault.advice);
}

SSwapOutcome BeginInstall(const std::string& libraryFolder, const SUpgradeFileOps& ops, SStaging& staging) {
    staging = {};
    const std::string saved = paths::JoinPath(libraryFolder, kBackupFolderName);
    if (const SRecovery blocked = InspectBackupFolder(libraryFolder); blocked.result != ERecovery::kClean) {
        return {ESwapResult::kBlocked, blocked.cause};
    }
    if (ops.mkdir(saved, 0700) != 0) {
        return {ESwapResult::kBackupFailed, Failed("create the backup folder", saved, errno)};
    }
    const auto fail = [&](std::string error) {
        AbandonInstall(libraryFolder, staging, ops);
        return SSwapOutcome{ESwapResult::kBackupFailed, std::move(error)};
    };
    // The name goes into the journal before the folder is made, and the stamp once it is made: a crash
    // at any point leaves no staging folder that the journal does not name.
    SSwapJournal journal;
    std::string error;
    bool placed = false;
    for (int attempt = 0; attempt < kStagingNameAttempts && !staging.stamp.known; ++attempt) {
        staging.name = RandomStagingName();
        journal.stagingName = staging.name;
        if (!WriteJournal(saved, journal, ops, placed, error)) {
            return fail(error);
        }
        if (ops.sync(libraryFolder) != 0) {
            return fail(Failed("flush", libraryFolder, errno));
        }
        const std::string path = paths::JoinPath(libraryFolder, staging.name);
        if (ops.mkdir(path, 0700) != 0) {
            if (errno == EEXIST) {
                continue;  // a name someone has: another one
            }
            return fail(Failed("create a staging folder in", libraryFolder, errno));
        }
        const std::optional<SFolderStamp> stamp = FolderStampOf(path);
        if (!stamp) {
            return fail(Failed("inspect", path, errno));
        }
        staging.stamp = *stamp;
    }
    if (!staging.stamp.known) {
        staging = {};  // the last name tried is someone else's
        return fail("cannot create a staging folder in " + libraryFolder + ": every name tried is taken");
    }
    journal.staging = staging.stamp;
    if (!WriteJournal(saved, journal, ops, placed, error)) {
        return fail(error);
    }
    return {};
}

void AbandonInstall(const std::string& libraryFolder, const SStaging& staging, const SUpgradeFileOps& ops) {
    const std::string saved = paths::JoinPath(libraryFolder, kBackupFolderName);
    SSwapJournal journal;
    journal.stagingName = staging.name;
    journal.staging = staging.stamp;
    SFault ignored;
    if (!RemoveRecordedStaging(libraryFolder, journal, ops, ignored)) {
        return;  // the journal stays and names it: the next start tries again, and tells what stops it
    }
    // Saved/ was made by this install: only the journal's own files can be in it.
    for (const char* name : {kJournalTempName, kJournalFileName}) {
        if (const std::string path = paths::JoinPath(saved, name); IsOwnRegularFile(path)) {
            ops.unlink(path);
        }
    }
    ops.rmdir(saved);
}

SSwapOutcome SwapInStagedFiles(const SSwapPlan& plan, const SUpgradeFileOps& ops,
                               const std::function<void()>& closeLibrary,
                               const std::function<ELibraryReopen()>& openLibrary) {
    const std::string& folder = plan.libraryFolder;
    const std::string staging = paths::JoinPath(folder, plan.staging.name);
    const std::string saved = paths::JoinPath(folder, kBackupFolderName);
    SSwapOutcome outcome;
    const auto fail = [&](ESwapResult result, std::string error) {
        AbandonInstall(folder, plan.staging, ops);
        return SSwapOutcome{result, std::move(error)};
    };

    SSwapJournal journal;
    journal.stagingName = plan.staging.name;
    journal.staging = plan.staging.stamp;
    for (const std::string& name : plan.names) {
        SSwappedFile file{name, {}, {}};
        const std::string live = paths::JoinPath(folder, name);
        const std::string staged = paths::JoinPath(staging, name);
        struct stat info {};
        const bool exists = ::lstat(live.c_str(), &info) == 0;
        // Only files and links are replaced; a folder (or a pipe, a device) under a package file's
        // name stays untouched, and so does everything else.
        if (exists && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
            return fail(ESwapResult::kBackupFailed, live + " is not a file, so it is not replaced");
        }
        struct stat stagedInfo {};
        const std::optional<SFileStamp> movedIn = StampOf(staged);
        if (::lstat(staged.c_str(), &stagedInfo) != 0 || !S_ISREG(stagedInfo.st_mode) || !movedIn) {
            return fail(ESwapResult::kBackupFailed, Failed("read the staged file", staged, errno));
        }
        file.movedIn = *movedIn;
        if (exists) {
            const std::optional<SFileStamp> old = StampOf(live);
            if (!old) {
                return fail(ESwapResult::kBackupFailed, Failed("read", live, errno));
            }
            file.saved = *old;
        }
        (exists ? journal.replaced : journal.added).push_back(file);
    }

    // The journal names every file before one moves: if it cannot be written, nothing live has been
    // touched.
    std::string error;
    bool placed = false;
    if (!WriteJournal(saved, journal, ops, placed, error) || ops.sync(folder) != 0) {
        if (error.empty()) {
            error = Failed("flush", folder, errno);
        }
        return fail(ESwapResult::kBackupFailed, error);
    }

    closeLibrary();
    for (const SSwappedFile& file : journal.replaced) {
        const std::string live = paths::JoinPath(folder, file.name);
        if (error.empty() && ops.rename(live, paths::JoinPath(saved, file.name)) != 0) {
            error = Failed("move aside", live, errno);
        }
    }
    if (error.empty() && ops.sync(saved) != 0) {
        error = Failed("flush", saved, errno);
    }
    for (const std::string& name : plan.names) {
        const std::string staged = paths::JoinPath(staging, name);
        if (error.empty() && ops.rename(staged, paths::JoinPath(folder, name)) != 0) {
            error = Failed("move in", staged, errno);
        }
    }
    if (error.empty() && ops.sync(folder) != 0) {
        error = Failed("flush", folder, errno);
    }

    ELibraryReopen opened = ELibraryReopen::kFailed;
    if (error.empty()) {
        opened = openLibrary();
        if (opened != ELibraryReopen::kFailed) {
            // The commit: once the committed journal is in place, the new library stays, whatever the
            // clean-up does (a failed flush after it included: the next start finds it committed).
            journal.committed = true;
            std::string commitError;
            WriteJournal(saved, journal, ops, placed, commitError);
            if (!placed) {
                journal.committed = false;
                error = commitError;
            }
        }
    }

    // What a failed clean-up leaves, the next start clears.
    SFault fault;
    if (journal.committed) {
        if (RemoveRecordedStaging(folder, journal, ops, fault)) {
            CleanUp(saved, journal, true, ops, fault);
        }
        return outcome;
    }
    outcome.result = error.empty() ? ESwapResult::kReopenFailed : ESwapResult::kReplaceFailed;
    outcome.error = error;
    closeLibrary();
    const bool undone = RollBack(folder, saved, journal, ops, fault);
    if (RemoveRecordedStaging(folder, journal, ops, fault) && undone) {
        CleanUp(saved, journal, false, ops, fault);
    }
    if (!fault.cause.empty()) {
        outcome.error += (outcome.error.empty() ? "" : "; ") + std::string("then ") + fault.cause;
    }
    if (opened != ELibraryReopen::kStopped) {
        openLibrary();
    }
    return outcome;
}
