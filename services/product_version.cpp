#include "services/product_version.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "services/product_version_info.h"
#include "vehicles/library/db_reader.h"

std::string GetProductNameByCode(int code) {
    return code == kZephraProductCode ? "Zephra" : "Unknown product";
}
std::string GetProductName() {
    return GetProductNameByCode(kZephraProductCode);
}
std::string GetProductPrefix() {
    return "ZPH";
}

std::string GetHelpFileName() {
    return "Zephra.chm";
}
std::string GetProgramReleaseNotesFileName() {
    return "ZephraReleaseNotes.html";
}
std::string GetLibraryReleaseNotesFileName() {
    return CSODefDBReader::kReleaseNotesFileName;
}
std::string GetLibraryPackagePrefix() {
    return "Zph";
}
std::string GetCopyrightHolder() {
    return "The Zephra developers";
}

int ParseLibraryPackageVersion(const std::string& path) {
    std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos) {
        slash = path.rfind('/');
    }
    const std::string_view name =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    const std::string prefix = GetLibraryPackagePrefix();
    // Byte-wise ASCII case folding: a lead or trail byte of a UTF-8 sequence never equals a letter.
    if (name.size() < 6 || ::strncasecmp(name.data(), prefix.c_str(), prefix.size()) != 0) {
        return 0;
    }
    // Characters 4 and 5 are not examined; the scan starts at the sixth.
    const std::string_view rest = name.substr(5);
    if (rest[0] != '.' || rest.size() < 2 || rest[1] < '0' || rest[1] > '9') {
        return 0;
    }
    int version = 0;
    const auto [end, error] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), version);
    (void)end;
    return error == std::errc() ? version : 0;
}

CModuleVersion::CModuleVersion()
    : m_fixed(SFixedVersionInfo{
          static_cast<std::uint32_t>(product_version_info::kMajor) << 16 | product_version_info::kMinor,
          static_cast<std::uint32_t>(product_version_info::kBuild) << 16 | product_version_info::kRevision}) {
}

std::string CModuleVersion::GetVersionText() const {
    return m_fixed ? FormatVersion(m_fixed->productVersionMS, m_fixed->productVersionLS) : std::string();
}

std::string CModuleVersion::FormatVersion(std::uint32_t ms, std::uint32_t ls) {
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ms >> 16, ms & 0xFFFFu, ls >> 16, ls & 0xFFFFu);
    return text;
}

int CModuleVersion::Compare(std::uint32_t ms, std::uint32_t ls) const {
    if (!m_fixed) {
        return -1;
    }
    if (m_fixed->productVersionMS != ms) {
        return m_fixed->productVersionMS > ms ? 1 : -1;
    }
    if (m_fixed->productVersionLS != ls) {
        return m_fixed->productVersionLS > ls ? 1 : -1;
    }
    return 0;
}

std::string FormatLibraryVersionText(int libraryVersion) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", libraryVersion);
    return text;
}

std::string FormatLibraryBuildText(int libraryBuild) {
    return std::to_string(libraryBuild);
}

std::string GetLibraryVersionText() {
    return FormatLibraryVersionText(CSODefDBReader::Instance().GetStoredLibraryVersion());
}

std::string GetLibraryBuildText() {
    return FormatLibraryBuildText(CSODefDBReader::Instance().LibraryBuildNumber());
}
