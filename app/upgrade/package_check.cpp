#include "app/upgrade/package_check.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "app/upgrade/swap_journal.h"
#include "platform/paths/ascii_text.h"
#include "platform/paths/known_folders.h"
#include "vehicles/library/db_reader.h"

namespace {

constexpr std::size_t kMaxNameBytes = 255;  // the longest file name the file systems take

// The most bytes an entry of that name may expand to; the library itself has only the package's bound.
std::uint64_t EntryBound(const std::string& name) {
    if (name == kPackageIniName) {
        return kMaxPackageIniBytes;
    }
    if (name == CSODefDBReader::kReleaseNotesFileName) {
        return kMaxReleaseNotesBytes;
    }
    return name == CSODefDBReader::kLibraryFileName ? kMaxPackageBytes : kMaxOtherEntryBytes;
}

// "65536 bytes", "4 MiB"
std::string BytesText(std::uint64_t bytes) {
    return bytes >= (1u << 20) && bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                                          : std::to_string(bytes) + " bytes";
}

}  // namespace

bool IsInstallerOwnName(std::string_view name) {
    // A trailing "/" (a folder entry) names the same thing.
    while (!name.empty() && name.back() == '/') {
        name.remove_suffix(1);
    }
    const std::string_view backup = kBackupFolderName;
    return (name.size() == backup.size() && paths::StartsWithIgnoringAsciiCase(name, backup)) ||
           paths::StartsWithIgnoringAsciiCase(name, kStagingFolderPrefix);
}

bool IsBarePackageEntryName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

std::optional<SPackageRefusal> CheckPackageEntries(const std::vector<ziparchive::SZipEntry>& entries) {
    if (entries.size() > kMaxPackageEntries) {
        return SPackageRefusal{"", "has more than " + std::to_string(kMaxPackageEntries) + " entries"};
    }
    std::set<std::string_view> names;
    std::uint64_t total = 0;
    for (const ziparchive::SZipEntry& entry : entries) {
        if (IsInstallerOwnName(entry.name)) {
            return SPackageRefusal{entry.name, "uses a name the library installer keeps for itself"};
        }
        if (entry.isSymlink) {
            return SPackageRefusal{entry.name, "is a symbolic link"};
        }
        if (entry.isDirectory) {
            return SPackageRefusal{entry.name, "is a folder"};
        }
        if (!IsBarePackageEntryName(entry.name)) {
            return SPackageRefusal{entry.name, "is not a plain file name"};
        }
        if (!names.insert(entry.name).second) {
            return SPackageRefusal{entry.name, "occurs twice"};
        }
        if (entry.isEncrypted) {
            return SPackageRefusal{entry.name, "is encrypted"};
        }
        if (const std::uint64_t bound = EntryBound(entry.name); entry.size > bound) {
            return SPackageRefusal{entry.name, "is larger than " + BytesText(bound)};
        }
        if (entry.size > kRatioFreeBytes && entry.compressedSize < entry.size / kMaxExpansionRatio) {
            return SPackageRefusal{entry.name, "expands from " + std::to_string(entry.compressedSize) +
                                                   " packed bytes to " + std::to_string(entry.size) +
                                                   ", more than " + std::to_string(kMaxExpansionRatio) +
                                                   " times"};
        }
        if (entry.size > kMaxPackageBytes - total) {
            return SPackageRefusal{entry.name, "makes the package larger than 4 GiB"};
        }
        total += entry.size;
    }
    return std::nullopt;
}

std::optional<SPackageRefusal> CheckPackageAgainstFolder(const std::vector<ziparchive::SZipEntry>& entries,
                                                         const std::string& libraryFolder) {
    for (const ziparchive::SZipEntry& entry : entries) {
        const std::string live = paths::JoinPath(libraryFolder, entry.name);
        struct stat info;
        if (::lstat(live.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
            const char* kind = S_ISDIR(info.st_mode) ? "the folder " : "the special file ";
            return SPackageRefusal{entry.name, "would take the place of " + std::string(kind) + live};
        }
    }
    return std::nullopt;
}

std::optional<SPackageRefusal> CheckRoomForPackage(const std::vector<ziparchive::SZipEntry>& entries,
                                                   const std::string& libraryFolder) {
    std::uint64_t files = 0;
    for (const ziparchive::SZipEntry& entry : entries) {
        files += entry.size;  // at most kMaxPackageBytes in all, as CheckPackageEntries found
    }
    struct statvfs disk;
    if (::statvfs(libraryFolder.c_str(), &disk) != 0) {
        return SPackageRefusal{"", "cannot be measured against the free space of " + libraryFolder + ": " +
                                       std::strerror(errno)};
    }
    const std::uint64_t available = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    const std::uint64_t needed = files + kSpareBytesBesideAPackage;
    if (available < needed) {
        return SPackageRefusal{"", "needs " + std::to_string(needed) + " bytes free in " + libraryFolder +
                                       " (its files' " + std::to_string(files) + " bytes and " +
                                       BytesText(kSpareBytesBesideAPackage) + " to spare), where " +
                                       std::to_string(available) + " bytes are free"};
    }
    return std::nullopt;
}

std::string PackageRefusalText(const std::string& packagePath, const SPackageRefusal& refusal) {
    if (refusal.entry.empty()) {
        return "The package " + packagePath + " is refused: it " + refusal.reason + ".";
    }
    // Control characters of a hostile name are shown as "?".
    std::string shown;
    for (const char c : refusal.entry) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return "The package " + packagePath + " is refused: entry \"" + shown + "\" " + refusal.reason + ".";
}
