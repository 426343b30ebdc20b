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

std::string ExtractErrorText(const std::string& folder) {
    return "An error occurred when extracting the library package to '" + folder + "'";
}

std::string LoadErrorText() {
    return "An error occurred when loading the new library files";
}

std::string AskInstallTitle() {
    return "New Object Library";
}

std::string AskInstallText(int source, int packageVersion) {
    return Format("Library version 3.%03d was found ", packageVersion) + PackageSourceText(source);
}
