// What a library package may hold before anything of it is written: at most kMaxPackageEntries
// regular files with bare, unique names (no "/", "\", leading ".", control characters), none
// encrypted, none named as the installer's own folders ("Saved", ".upgrade-..." in any letter case);
// each entry within the bound of its kind (the description kMaxPackageIniBytes, the release notes
// kMaxReleaseNotesBytes, any other file but the library kMaxOtherEntryBytes), none expanding to more
// than kMaxExpansionRatio times its packed size (beyond kRatioFreeBytes), all together at most
// kMaxPackageBytes; no entry may take the place of a folder or other non-file in the library folder;
// and the library folder's disk must have room for all of them. A package that breaks a rule is
// refused whole; the refusal names the entry and the rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip/zip_archive.h"

inline constexpr std::size_t kMaxPackageEntries = 64;
inline constexpr std::size_t kMaxPackageIniBytes = 64 * 1024;
inline constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{4} << 30;
// Release notes are a page of text: a few megabytes hold any.
inline constexpr std::size_t kMaxReleaseNotesBytes = std::size_t{4} << 20;
// A file beside the library (its 3D drawings): large, but never the size of the package.
inline constexpr std::uint64_t kMaxOtherEntryBytes = std::uint64_t{1} << 30;
// Deflate gives at most about 1030 times its input; a library's encrypted pages do not shrink at all
// and text about ten times. An entry beyond this ratio is data made to expand.
inline constexpr std::uint64_t kMaxExpansionRatio = 100;
// Small entries (the description, a short page) may expand at any ratio: they cost nothing.
inline constexpr std::uint64_t kRatioFreeBytes = 64 * 1024;
inline constexpr const char* kPackageIniName = "ObjectLibrary.ini";

struct SPackageRefusal {
    std::string entry;   // the entry's name as stored; empty for a rule about the whole package
    std::string reason;  // "is a symbolic link", ...
};

// True for a name that can only name a file directly inside the folder it is extracted to.
bool IsBarePackageEntryName(std::string_view name);

// The first rule the entries break; none when the package may be extracted.
std::optional<SPackageRefusal> CheckPackageEntries(const std::vector<ziparchive::SZipEntry>& entries);

// True for a name the installer uses itself inside the library folder (its backup folder, its
// staging folders), compared without regard to ASCII case: a case-blind file system would take one
// for the other.
bool IsInstallerOwnName(std::string_view name);

// The first entry that would replace something other than a file (a folder, a named pipe, a device)
// in the library folder; none when every entry replaces a file or link or adds a new one.
std::optional<SPackageRefusal> CheckPackageAgainstFolder(const std::vector<ziparchive::SZipEntry>& entries,
                                                         const std::string& libraryFolder);

// Room the library folder's disk keeps free beyond a package's files: an install never fills it to the
// last byte.
inline constexpr std::uint64_t kSpareBytesBesideAPackage = std::uint64_t{16} << 20;

// Refuses the package when the disk under the library folder lacks room for its files (staged there
// before the swap) and kSpareBytesBesideAPackage, or its free space cannot be read.
std::optional<SPackageRefusal> CheckRoomForPackage(const std::vector<ziparchive::SZipEntry>& entries,
                                                   const std::string& libraryFolder);

// "The package <path> is refused: entry "<name>" <reason>." for the user.
std::string PackageRefusalText(const std::string& packagePath, const SPackageRefusal& refusal);
