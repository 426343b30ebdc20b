#include "app/upgrade/library_swap.h"

#include <dirent.h>
#include <fcntl.h>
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

// Keeps the first cause of a run of steps.
void Note(std::string& cause, const std::string& text) {
    if (cause.empty()) {
        cause = text;
    }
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
// a file that has taken a name of the journal since stays, and a saved file whose place is taken by
// such a file stays saved (false, with the cause). Safe to repeat: each step looks first.
bool RollBack(const std::string& folder, const std::string& saved, const SSwapJournal& journal,
              const SUpgradeFileOps& ops, std::string& cause) {
    bool ok = true;
    for (const SSwappedFile& file : journal.replaced) {
        const std::string backup = paths::JoinPath(saved, file.name);
        if (!Exists(backup)) {
            continue;  // never moved, or already back
        }
        if (file.saved.known && !IsStampedFile(backup, file.saved)) {
            Note(cause, backup + " is not the file the installation saved there");
            ok = false;
            continue;
        }
        const std::string live = paths::JoinPath(folder, file.name);
        if (Exists(live) && !IsStampedFile(live, file.movedIn)) {
            Note(cause,
                 live + " is not the file the installation put there, so " + backup + " cannot go back");
            ok = false;
            continue;
        }
        // Over the file moved in, if it is there: the live name never goes missing.
        if (ops.rename(backup, live) != 0) {
            Note(cause, Failed("move back", backup, errno));
            ok = false;
        }
    }
    for (const SSwappedFile& file : journal.added) {
        const std::string added = paths::JoinPath(folder, file.name);
        if (Exists(added) && IsStampedFile(added, file.movedIn) && ops.unlink(added) != 0) {
            Note(cause, Failed("remove", added, errno));
            ok = false;
        }
    }
    if (ops.sync(folder) != 0) {
        Note(cause, Failed("flush", folder, errno));
        ok = false;
    }
    return ok;
}

// Removes what the journal stamped in Saved/, then the journal, then Saved/ itself. Anything else in
// Saved/ stays, and Saved/ with it (false, with the cause).
bool CleanUp(const std::string& saved, const SSwapJournal& journal, const SUpgradeFileOps& ops,
             std::string& cause) {
    bool ok = true;
    for (const SSwappedFile& file : journal.replaced) {
        const std::string backup = paths::JoinPath(saved, file.name);
        if (!Exists(backup)) {
            continue;
        }
        if (!IsStampedFile(backup, file.saved)) {
            Note(cause, backup + " is not the file the installation saved there");
            ok = false;
        } else if (ops.unlink(backup) != 0) {
            Note(cause, Failed("remove", backup, errno));
            ok = false;
        }
    }
    if (!ok) {
        return false;  // the journal stays: it still names what is to be done
    }
    // The new journal of a commit that a crash cut short, as this user wrote it.
    const std::string temp = paths::JoinPath(saved, kJournalTempName);
    struct stat info {};
    if (::lstat(temp.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        ops.unlink(temp);
    }
    const std::string journalPath = paths::JoinPath(saved, kJournalFileName);
    if (ops.unlink(journalPath) != 0) {
        Note(cause, Failed("remove the journal", journalPath, errno));
        return false;
    }
    if (ops.rmdir(saved) != 0) {
        Note(cause, errno == ENOTEMPTY || errno == EEXIST
                        ? saved + " holds files the installation did not put there"
                        : Failed("remove", saved, errno));
        return false;
    }
    return true;
}

// Removes a staging folder of this user: the regular files of this user in it, then the folder.
// Anything else keeps it in place.
void RemoveOwnStaging(const std::string& folder, const std::string& name, bool onlyPrivate) {
    if (!IsStagingName(name)) {
        return;
    }
    const std::string staging = paths::JoinPath(folder, name);
    struct stat info {};
    if (::lstat(staging.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (onlyPrivate && (info.st_mode & 077) != 0)) {
        return;
    }
    std::vector<std::string> names;
    if (!ListFolder(staging, names)) {
        return;
    }
    for (const std::string& entry : names) {
        const std::string path = paths::JoinPath(staging, entry);
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlink(path.c_str());
        }
    }
    ::rmdir(staging.c_str());
}

// What the user can do about a Saved/ the installer cannot use, or an installation it cannot finish.
std::string MoveAsideAdvice(const std::string& saved) {
    return "Move " + saved + " out of the library folder, then start Zephra again.";
}
std::string OwnerAdvice(const std::string& saved) {
    return "Ask its owner to start Zephra, which finishes an interrupted installation of theirs, or to "
           "move " +
           saved + " out of the library folder.";
}
std::string PutBackAdvice(const std::string& saved) {
    const std::string folder = std::filesystem::path(saved).parent_path().string();
    return "Put the files in " + saved + " back into " + folder + " by hand and remove " + saved +
           ", then start Zephra again.";
}

SRecovery Recovery(ERecovery result, const std::string& saved, std::string cause, std::string advice = {}) {
    if (result == ERecovery::kClean) {
        return SRecovery{result, saved, {}, {}};
    }
    if (advice.empty()) {
        advice = result == ERecovery::kUnknownBackup ? MoveAsideAdvice(saved) : PutBackAdvice(saved);
    }
    return SRecovery{result, saved, std::move(cause), std::move(advice)};
}

}  // namespace

SRecovery InspectBackupFolder(const std::string& libraryFolder) {
    const std::string saved = paths::JoinPath(libraryFolder, kBackupFolderName);
    struct stat info {};
    if (::lstat(saved.c_str(), &info) != 0) {
        return errno == ENOENT ? Recovery(ERecovery::kClean, saved, {})
                               : Recovery(ERecovery::kUnknownBackup, saved, Failed("inspect", saved, errno));
    }
    if (S_ISLNK(info.st_mode)) {
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(saved, ignored).string();
        return Recovery(ERecovery::kUnknownBackup, saved, saved + " is a link to " + target);
    }
    if (!S_ISDIR(info.st_mode)) {
        return Recovery(ERecovery::kUnknownBackup, saved, saved + " is not a folder");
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
        return Recovery(ERecovery::kUnknownBackup, saved, saved + " holds no journal of an installation");
    }
    return Recovery(ERecovery::kNotRolledBack, saved, "its journal " + journal + " has not been carried out");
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
            struct stat tempInfo {};
            return names.size() == 1 && names[0] == kJournalTempName &&
                   ::lstat(temp.c_str(), &tempInfo) == 0 && S_ISREG(tempInfo.st_mode) &&
                   tempInfo.st_uid == ::geteuid();
        };
        if (::lstat(saved.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
            ListFolder(saved, names) && (names.empty() || ownTempOnly()) &&
            (names.empty() || ops.unlink(temp) == 0) && ops.rmdir(saved) == 0) {
            found = Recovery(ERecovery::kClean, saved, {});
        }
    } else if (found.result == ERecovery::kNotRolledBack) {
        struct stat info {};
        const std::string journalPath = paths::JoinPath(saved, kJournalFileName);
        std::string text;
        std::string cause;
        SSwapJournal journal;
        if (::lstat(saved.c_str(), &info) != 0 || info.st_uid != ::geteuid()) {
            // another user's: left for them
        } else if (!ReadJournal(journalPath, text, cause)) {
            found = Recovery(ERecovery::kNotRolledBack, saved, cause);
        } else if (!ParseJournal(text, journal)) {
            found = Recovery(ERecovery::kNotRolledBack, saved,
                             "its journal " + journalPath + " is not one this program can carry out");
        } else {
            const bool done = (journal.committed || RollBack(libraryFolder, saved, journal, ops, cause)) &&
                              CleanUp(saved, journal, ops, cause);
            found = done ? Recovery(ERecovery::kClean, saved, {})
                         : Recovery(ERecovery::kNotRolledBack, saved, cause);
            if (!journal.stagingName.empty()) {
                RemoveOwnStaging(libraryFolder, journal.stagingName, true);
            }
        }
    }
    // Staging folders of this user that a crash left before any journal was written.
    std::vector<std::string> names;
    if (ListFolder(libraryFolder, names)) {
        for (const std::string& name : names) {
            RemoveOwnStaging(libraryFolder, name, true);
        }
    }
    return found;
}

void RemoveStagingFolder(const std::string& libraryFolder, const std::string& stagingName) {
    RemoveOwnStaging(libraryFolder, stagingName, false);
}

SSwapOutcome SwapInStagedFiles(const SSwapPlan& plan, const SUpgradeFileOps& ops,
                               const std::function<void()>& closeLibrary,
                               const std::function<ELibraryReopen()>& openLibrary) {
    const std::string& folder = plan.libraryFolder;
    const std::string staging = paths::JoinPath(folder, plan.stagingName);
    const std::string saved = paths::JoinPath(folder, kBackupFolderName);
    SSwapOutcome outcome;
    const auto fail = [&](ESwapResult result, std::string error) {
        RemoveStagingFolder(folder, plan.stagingName);
        return SSwapOutcome{result, std::move(error)};
    };

    SSwapJournal journal;
    journal.stagingName = plan.stagingName;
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

    // The backup place and the journal: if either fails, nothing live has been touched.
    if (const SRecovery blocked = InspectBackupFolder(folder); blocked.result != ERecovery::kClean) {
        return fail(ESwapResult::kBlocked, blocked.cause);
    }
    if (ops.mkdir(saved, 0700) != 0) {
        return fail(ESwapResult::kBackupFailed, Failed("create the backup folder", saved, errno));
    }
    std::string error;
    bool placed = false;
    if (!WriteJournal(saved, journal, ops, placed, error) || ops.sync(folder) != 0) {
        if (error.empty()) {
            error = Failed("flush", folder, errno);
        }
        // Saved/ was made just now: only the journal's own files can be in it.
        ops.unlink(paths::JoinPath(saved, kJournalFileName));
        ops.rmdir(saved);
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

    std::string cause;
    if (journal.committed) {
        CleanUp(saved, journal, ops, cause);  // what a failure leaves, the next start clears
        RemoveStagingFolder(folder, plan.stagingName);
        return outcome;
    }
    outcome.result = error.empty() ? ESwapResult::kReopenFailed : ESwapResult::kReplaceFailed;
    outcome.error = error;
    closeLibrary();
    if (RollBack(folder, saved, journal, ops, cause)) {
        CleanUp(saved, journal, ops, cause);
    }
    if (!cause.empty()) {
        outcome.error += (outcome.error.empty() ? "" : "; ") + std::string("then ") + cause;
    }
    if (opened != ELibraryReopen::kStopped) {
        openLibrary();
    }
    RemoveStagingFolder(folder, plan.stagingName);
    return outcome;
}
