// The installer's message and question texts, formatted once here so that every answerer of
// ISODefLibraryUpgrader shows the same words. Library versions show as "3." and three digits.
#pragma once

#include <cstdint>
#include <string>

#include "app/upgrade/library_swap.h"

// Where a package was found.
enum EPackageSource : int {
    kPackageSourceClipboard = 0,
    kPackageSourceSharedFolder = 1,
};

// The lowest package library version the program accepts.
inline constexpr int kMinLibraryVersion = 201;

// "in the clip board", "on the shared network folder", "" for any other source.
std::string PackageSourceText(int source);

std::string NotNewerText(int packageVersion, int installedVersion);
std::string NeedsNewerLibraryText(int source);
std::string NeedsNewerProgramText(int source, std::uint32_t requiredMajor, std::uint32_t requiredMinor);
std::string ZipErrorText(const std::string& detail);
// "Library package refused" and, on the next line, the detail (PackageRefusalText).
std::string PackageRefusedText(const std::string& detail);
// The message of a failed extraction into the folder; the cause (a sentence naming the files and the
// system's reason), when known, on the next line.
std::string ExtractErrorText(const std::string& folder, const std::string& cause = {});
// The message of a new library that does not open or is not the one its package promised; the cause,
// when known, on the next line.
std::string LoadErrorText(const std::string& cause = {});
// The folder "Saved" that blocks installing (InspectBackupFolder), what is wrong there and what to do.
std::string InstallBlockedText(const SRecovery& blocked);
// The release notes of a package that could not be shown: where they were to be opened from (the
// package's notes name when they were not written), and why.
std::string NotesNotOpenedText(const std::string& path, const std::string& cause);

// Said instead of the install question when this user cannot install the package into the library
// folder (WhyCannotInstallInto gives the cause): an administrator must install it.
std::string NoInstallRightsText(int source, int packageVersion, const std::string& cause);

// The install question: its title, text and button labels.
std::string AskInstallTitle();
std::string AskInstallText(int source, int packageVersion);
inline constexpr const char* kInstallNowButton = "Install now";
inline constexpr const char* kInstallLaterButton = "Install later";
inline constexpr const char* kShowReleaseNotesButton = "Show release notes";
// The caption of the progress window.
inline constexpr const char* kInstallProgressCaption = "Installing new library, please wait...";
