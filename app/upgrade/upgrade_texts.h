// The installer's message and question texts, formatted once here so that every answerer of
// ISODefLibraryUpgrader shows the same words. Library versions show as "3." and three digits.
#pragma once

#include <cstdint>
#include <string>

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
std::string ExtractErrorText(const std::string& folder);
std::string LoadErrorText();

// The install question: its title, text and button labels.
std::string AskInstallTitle();
std::string AskInstallText(int source, int packageVersion);
inline constexpr const char* kInstallNowButton = "Install now";
inline constexpr const char* kInstallLaterButton = "Install later";
inline constexpr const char* kShowReleaseNotesButton = "Show release notes";
// The caption of the progress window.
inline constexpr const char* kInstallProgressCaption = "Installing new library, please wait...";
