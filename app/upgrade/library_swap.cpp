#include "app/upgrade/library_swap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "app/upgrade/package_check.h"
#include "platform/paths/known_folders.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kJournalHeader = "zephra-library-swap 2";
// Journals of earlier programs: the same lines without the files' sizes and CRCs.
constexpr const char* kJournalHeaderWithoutStamps = "zephra-library-swap 1";
constexpr const char* kJournalTempName = "upgrade.journal.new";

// A file the swap moves into the library folder, known by its device and inode (a rename keeps them)
// and by its size and CRC-32 (a copy of the folder keeps those), so that a rollback removes or
// replaces only that file. Unknown in journals of earlier programs.
struct SSwappedFile {
    std::string name;
    bool stamped = false;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

struct SJournal {
    std::string stagingName;
    std::vector<SSwappedFile> replaced;  // a live file of the name was moved to Saved/
    std::vector<SSwappedFile> added;     // no live file of the name existed
};

std::string HexCrc(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

std::string FormatJournal(const SJournal& journal) {
    std::string text = std::string(kJournalHeader) + "\nstaging " + journal.stagingName + "\n";
    const auto line = [&text](const char* word, const SSwappedFile& file) {
        text += std::string(word) + " " + std::to_string(file.size) + " " + HexCrc(file.crc) + " " +
                std::to_string(file.device) + ":" + std::to_string(file.inode) + " " + file.name + "\n";
    };
    for (const SSwappedFile& file : journal.replaced) {
        line("replace", file);
    }
    for (const SSwappedFile& file : journal.added) {
        line("add", file);
    }
    return text + "end\n";
}

bool IsStagingName(const std::string& name) {
    return name.rfind(kStagingFolderPrefix, 0) == 0 &&
           name.size() > std::string(kStagingFolderPrefix).size() && name.find('/') == std::string::npos;
}

// The whole of text as a number of the base; false for anything else.
template <typename Number>
bool ParseWhole(std::string_view text, Number& number, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "<size> <crc> <device>:<inode> <name>" (stamped) or "<name>"; false when a part does not read or
// the name is not bare.
bool ParseFileLine(const std::string& rest, bool stamped, SSwappedFile& file) {
    if (!stamped) {
        file.name = rest;
        return IsBarePackageEntryName(file.name);
    }
    std::string_view text = rest;
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos) {
            return false;
        }
        part = text.substr(0, space);
        text.remove_prefix(space + 1);
    }
    file.name = std::string(text);
    file.stamped = true;
    const std::size_t colon = parts[2].find(':');
    return ParseWhole(parts[0], file.size) && parts[1].size() == 8 && ParseWhole(parts[1], file.crc, 16) &&
           colon != std::string_view::npos && ParseWhole(parts[2].substr(0, colon), file.device) &&
           ParseWhole(parts[2].substr(colon + 1), file.inode) && IsBarePackageEntryName(file.name);
}

// A journal is only acted on when complete and every name in it is bare.
bool ParseJournal(const std::string& text, SJournal& journal) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || (line != kJournalHeader && line != kJournalHeaderWithoutStamps)) {
        return false;
    }
    const bool stamped = line == kJournalHeader;
    bool ended = false;
    while (std::getline(lines, line)) {
        if (ended) {
            return false;
        }
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        SSwappedFile file;
        if (word == "end" && space == std::string::npos) {
            ended = true;
        } else if (word == "staging" && IsStagingName(rest)) {
            journal.stagingName = rest;
        } else if (word == "replace" && ParseFileLine(rest, stamped, file)) {
            journal.replaced.push_back(file);
        } else if (word == "add" && ParseFileLine(rest, stamped, file)) {
            journal.added.push_back(file);
        } else {
            return false;
        }
    }
    return ended;
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The size and CRC-32 of a regular file (not followed through a link); false for anything else or
// when it cannot be read.
bool StampOfFile(const std::string& path, std::uint64_t& size, std::uint32_t& crc) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    uLong sum = ::crc32(0L, Z_NULL, 0);
    size = 0;
    std::vector<unsigned char> buffer(1 << 16);
    while (ok) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        sum = ::crc32(sum, buffer.data(), static_cast<uInt>(got));
        size += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    crc = static_cast<std::uint32_t>(sum);
    return ok;
}

// Whether the live file at path is the one the swap moved in. With a stamp: a regular file that is
// that file (device and inode) or holds its bytes (size and CRC). Without one (journals of earlier
// programs): a regular file whose staged original is no longer in the staging folder, the folder
// itself still being there.
bool IsSwappedFile(const std::string& path, const SSwappedFile& file, const std::string& staging) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (file.stamped) {
        if (static_cast<std::uint64_t>(info.st_dev) == file.device &&
            static_cast<std::uint64_t>(info.st_ino) == file.inode) {
            return true;
        }
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        return StampOfFile(path, size, crc) && size == file.size && crc == file.crc;
    }
    return !staging.empty() && ::lstat(staging.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           !Exists(paths::JoinPath(staging, file.name));
}

// Puts the saved files back and removes the added ones, touching in the library folder only the
// files the swap moved in: anything else found there under a journal's name (a folder, a file put
// there since) is left as it is. Safe to repeat: each step checks what is there first. True when
// every saved file is back; false leaves the journal, and the saved files with it, for the next try.
bool RollBack(const std::string& folder, const std::string& saved, const SJournal& journal,
              const SUpgradeFileOps& ops) {
    const std::string staging =
        IsStagingName(journal.stagingName) ? paths::JoinPath(folder, journal.stagingName) : std::string();
    bool ok = true;
    for (const SSwappedFile& file : journal.replaced) {
        const std::string backup = paths::JoinPath(saved, file.name);
        if (!Exists(backup)) {
            continue;  // never moved, or already back
        }
        const std::string live = paths::JoinPath(folder, file.name);
        if (Exists(live)) {
            if (!IsSwappedFile(live, file, staging)) {
                ok = false;  // not the swap's: the saved file cannot go back without losing it
                continue;
            }
            // A rename over it would do, but not when the saved entry is a folder.
            if (ops.unlink(live) != 0) {
                ok = false;
                continue;
            }
        }
        if (ops.rename(backup, live) != 0) {
            ok = false;
        }
    }
    for (const SSwappedFile& file : journal.added) {
        const std::string added = paths::JoinPath(folder, file.name);
        if (Exists(added) && IsSwappedFile(added, file, staging) && ops.unlink(added) != 0) {
            ok = false;
        }
    }
    return ok && ops.sync(folder) == 0;
}

// Removes Saved/ once nothing in it is needed: the journal last, since while it exists the files here
// are still wanted. Only files and links are removed: a folder in Saved/ was not put there by a swap
// of this program, and keeps Saved/ in place.
bool RemoveBackupFolder(const std::string& saved, const SUpgradeFileOps& ops) {
    bool ok = true;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(saved, error)) {
        const std::string name = entry.path().filename().string();
        if (name == kJournalFileName) {
            continue;
        }
        std::error_code typeError;
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError)) {
            ok = false;
            continue;
        }
        if (ops.unlink(entry.path().string()) != 0) {
            ok = false;
        }
    }
    const std::string journal = paths::JoinPath(saved, kJournalFileName);
    if (Exists(journal) && ops.unlink(journal) != 0) {
        ok = false;
    }
    return ok && ops.rmdir(saved) == 0;
}

void RemoveStaging(const std::string& folder, const std::string& stagingName) {
    if (IsStagingName(stagingName)) {
        std::error_code error;
        fs::remove_all(paths::JoinPath(folder, stagingName), error);
    }
}

std::string ReadSmallFile(const std::string& path) {
    std::error_code error;
    if (fs::file_size(path, error) > 64 * 1024 || error) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

ESwapResult SwapInStagedFiles(const SSwapPlan& plan, const SUpgradeFileOps& ops,
                              const std::function<void()>& closeLibrary,
                              const std::function<bool()>& openLibrary) {
    const std::string& folder = plan.libraryFolder;
    const std::string staging = paths::JoinPath(folder, plan.stagingName);
    const std::string saved = paths::JoinPath(folder, kBackupFolderName);

    SJournal journal;
    journal.stagingName = plan.stagingName;
    for (const std::string& name : plan.names) {
        SSwappedFile file{name, true};
        const std::string live = paths::JoinPath(folder, name);
        const std::string staged = paths::JoinPath(staging, name);
        struct stat info;
        const bool exists = ::lstat(live.c_str(), &info) == 0;
        struct stat stagedInfo;
        // Only files and links are replaced; a folder (or a pipe, a device) under a package file's
        // name stays untouched, and so does everything else.
        if ((exists && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) ||
            ::lstat(staged.c_str(), &stagedInfo) != 0 || !StampOfFile(staged, file.size, file.crc)) {
            RemoveStaging(folder, plan.stagingName);
            return ESwapResult::kBackupFailed;
        }
        file.device = static_cast<std::uint64_t>(stagedInfo.st_dev);
        file.inode = static_cast<std::uint64_t>(stagedInfo.st_ino);
        (exists ? journal.replaced : journal.added).push_back(file);
    }

    // The backup place and the journal: if either fails, nothing live has been touched.
    const std::string journalPath = paths::JoinPath(saved, kJournalFileName);
    const std::string journalTemp = paths::JoinPath(saved, kJournalTempName);
    if (ops.mkdir(saved, 0700) != 0) {
        RemoveStaging(folder, plan.stagingName);
        return ESwapResult::kBackupFailed;
    }
    if (ops.writeNewFile(journalTemp, FormatJournal(journal)) != 0 ||
        ops.rename(journalTemp, journalPath) != 0 || ops.sync(saved) != 0 || ops.sync(folder) != 0) {
        RemoveBackupFolder(saved, ops);
        RemoveStaging(folder, plan.stagingName);
        return ESwapResult::kBackupFailed;
    }

    closeLibrary();
    bool moved = true;
    for (const SSwappedFile& file : journal.replaced) {
        moved =
            moved && ops.rename(paths::JoinPath(folder, file.name), paths::JoinPath(saved, file.name)) == 0;
    }
    moved = moved && ops.sync(saved) == 0;
    for (const std::string& name : plan.names) {
        moved = moved && ops.rename(paths::JoinPath(staging, name), paths::JoinPath(folder, name)) == 0;
    }
    moved = moved && ops.sync(folder) == 0;

    ESwapResult result = ESwapResult::kInstalled;
    if (moved && !openLibrary()) {
        result = ESwapResult::kReopenFailed;
    } else if (!moved || ops.unlink(journalPath) != 0) {
        // Not committed (a removed journal is the commit): roll back now rather than at the next start.
        result = ESwapResult::kReplaceFailed;
    } else {
        ops.sync(saved);  // committed; the clean-up below is finished at the next start if cut short
    }

    if (result == ESwapResult::kInstalled) {
        RemoveBackupFolder(saved, ops);  // a failure here is finished by the next start-up
    } else {
        closeLibrary();
        if (RollBack(folder, saved, journal, ops)) {
            RemoveBackupFolder(saved, ops);
        }
        openLibrary();
    }
    RemoveStaging(folder, plan.stagingName);
    return result;
}

bool RecoverInterruptedLibraryInstall(const std::string& libraryFolder, const SUpgradeFileOps& ops) {
    const std::string saved = paths::JoinPath(libraryFolder, kBackupFolderName);
    const std::string journalPath = paths::JoinPath(saved, kJournalFileName);
    bool clean = true;
    if (Exists(saved)) {
        SJournal journal;
        if (Exists(journalPath)) {
            if (!ParseJournal(ReadSmallFile(journalPath), journal)) {
                return false;  // unreadable: touch nothing, keep the files for whoever looks
            }
            clean = RollBack(libraryFolder, saved, journal, ops);
        }
        clean = clean && RemoveBackupFolder(saved, ops);
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(libraryFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsStagingName(name) && entry.is_directory(error)) {
            RemoveStaging(libraryFolder, name);
        }
    }
    return clean;
}
