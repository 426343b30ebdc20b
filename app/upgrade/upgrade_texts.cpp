#include "app/upgrade/upgrade_texts.h"

#include <cstdio>

#include "services/product_version.h"

namespace {

std::string Format(const char* format, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::string PackageSourceText(int source) {
    switch (source) {
        case kPackageSourceClipboard:
            return "in the clip board";
        case kPackageSourceSharedFolder:
            return "on the shared network folder";
        default:
            return "";
    }
}

std::string NotNewerText(int packageVersion, int installedVersion) {
    return Format(
        "The library upgrade version (3.%03u) is the same or older as the currently installed (3.%03u)\n"
        "It will not be installed.",
        static_cast<unsigned>(packageVersion), static_cast<unsigned>(installedVersion));
}

std::string NeedsNewerLibraryText(int source) {
    return "The library found " + PackageSourceText(source) +
           " is not compatible with this Zephra version.\n" +
           Format("This program requires Library version 3.%03d or later.", kMinLibraryVersion);
}

std::string NeedsNewerProgramText(int source, std::uint32_t requiredMajor, std::uint32_t requiredMinor) {
    return "The library found " + PackageSourceText(source) +
           " is not compatible with this Zephra version.\n" + "It requires Zephra version " +
           CModuleVersion::FormatVersion(requiredMajor, requiredMinor) + " or later.";
}

std::string ZipErrorText(const std::string& detail) {
    return "Could not create upgrade zip\n" + detail;
}

std::string PackageRefusedText(const std::string& detail) {
    return "Library package refused\n" + detail;
}

namespace {

// The cause as a sentence on a line of its own: its first letter upper case, a full stop at its end.
std::string CauseLine(std::string cause) {
    if (cause.empty()) {
        return {};
    }
    if (cause[0] >= 'a' && cause[0] <= 'z') {
        cause[0] = static_cast<char>(cause[0] - 'a' + 'A');
    }
    if (cause.back() != '.') {
        cause += '.';
    }
    return "\n" + cause;
}

}  // namespace

std::string ExtractErrorText(const std::string& folder, const std::string& cause) {
    return "An error occurred when extracting the library package to '" + folder + "'" + CauseLine(cause);
}

std::string LoadErrorText(const std::string& cause) {
    return "An error occurred when loading the new library files" + CauseLine(cause);
}

std::string NotesNotOpenedText(const std::string& path, const std::string& cause) {
    return "Can not open the release notes:\n" + path + (cause.empty() ? std::string() : "\n\n" + cause);
}

std::string InstallBlockedText(const SRecovery& blocked) {
    // Three paragraphs: what happens, why, what to do.
    if (blocked.result == ERecovery::kUnknownBackup) {
        return "The library cannot be installed: the library folder holds \"" +
               std::string(kBackupFolderName) + "\", which the library installer cannot use.\n" +
               CauseLine(blocked.cause) +
               "\n\nThe installer keeps the installed library there while it installs a new one, and it "
               "never "
               "changes what it did not put there. " +
               blocked.advice;
    }
    return "An earlier library installation was interrupted and could not be finished.\n" +
           CauseLine(blocked.cause) + "\n\nNo library can be installed until it is finished. " +
           blocked.advice;
}

std::string NoInstallRightsText(int source, int packageVersion, const std::string& cause) {
    return AskInstallText(source, packageVersion) + ", but it cannot be installed with your rights.\n" +
           CauseLine(cause) + "\n\nAn administrator must install it.";
}

std::string AskInstallTitle() {
    return "New Object Library";
}

std::string AskInstallText(int source, int packageVersion) {
    return Format("Library version 3.%03d was found ", packageVersion) + PackageSourceText(source);
}
