#include "app/upgrade/sodef_library_upgrader.h"

#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/upgrade/install_rights.h"
#include "app/upgrade/library_swap.h"
#include "app/upgrade/package_check.h"
#include "app/upgrade/package_stager.h"
#include "app/upgrade/profile_number.h"
#include "app/upgrade/staged_library_check.h"
#include "app/upgrade/upgrade_texts.h"
#include "platform/paths/known_folders.h"
#include "platform/registry/settings_hive.h"
#include "platform/zip/zip_archive.h"
#include "services/app_environment.h"
#include "vehicles/library/db_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPackageSuffix = ".libupg.zip";
// User value: the highest shared-folder package version this user was told they cannot install.
constexpr const char* kInstallRightsToldValue = "LibraryInstallRightsTold";

bool HasPackageSuffix(const std::string& name) {
    return name.size() > kPackageSuffix.size() &&
           ::strcasecmp(name.c_str() + name.size() - kPackageSuffix.size(), kPackageSuffix.data()) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

CSODefLibraryUpgrader::CSODefLibraryUpgrader(CSODefDBReader& library, std::string libraryKey, SSeams seams)
    : m_library(library), m_libraryKey(std::move(libraryKey)), m_seams(std::move(seams)) {}

int CSODefLibraryUpgrader::MinLibraryVersion() const {
    return kMinLibraryVersion;
}

int CSODefLibraryUpgrader::LibraryVersionNumber() const {
    return m_library.GetStoredLibraryVersion();
}

int CSODefLibraryUpgrader::GetPackageVersion(const std::string& fileName) {
    return ParseLibraryPackageVersion(fileName);
}

std::string CSODefLibraryUpgrader::GetLibraryFolder() {
    return ::GetLibraryFolder();
}

std::string CSODefLibraryUpgrader::GetReleaseNotesName() {
    return GetLibraryReleaseNotesFileName();
}

void CSODefLibraryUpgrader::SetProgress(int) {}

void CSODefLibraryUpgrader::CheckSharedFolder(const std::string& folder,
                                              const CModuleVersion& programVersion) {
    if (folder.empty() || QuitRequested()) {
        return;
    }
    // Directory order is arbitrary: sorting makes the first name in byte order win among equal versions.
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (name.empty() || name[0] == '.' || !HasPackageSuffix(name) || !entry.is_regular_file(typeError)) {
            continue;
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    int keptVersion = 0;
    std::string keptName;
    for (const std::string& name : names) {
        const int version = GetPackageVersion(name);
        if (version > keptVersion) {
            keptVersion = version;
            keptName = name;
        }
    }
    if (keptVersion > 0 &&
        static_cast<unsigned>(keptVersion) > static_cast<unsigned>(LibraryVersionNumber())) {
        InstallPackage(keptVersion, paths::JoinPath(folder, keptName), programVersion,
                       kPackageSourceSharedFolder);
    }
}

std::string CSODefLibraryUpgrader::GetClipboardFileName() {
    return FirstLocalFileOfUriList(m_seams.clipboard->ReadUriList());
}

void CSODefLibraryUpgrader::CheckClipboard(const CModuleVersion& programVersion) {
    if (m_seams.clipboard == nullptr || QuitRequested()) {
        return;
    }
    const std::string path = GetClipboardFileName();
    if (path.empty()) {
        return;
    }
    const int version = GetPackageVersion(path);
    if (version == 0) {
        return;
    }
    if (!IsRegularFile(path)) {
        return;
    }
    const bool notNewer = InstallPackage(version, path, programVersion, kPackageSourceClipboard);
    if (QuitRequested()) {
        return;  // the user answered nothing: the copy stays for the next start
    }
    // The copy is taken, whatever the answer: "Install later" waits for the package to be copied
    // again, and a package copied again is a new offer even when it is the same file.
    m_seams.clipboard->Clear();
    if (notNewer) {
        ReportNotNewer(version, LibraryVersionNumber());
    }
}

bool CSODefLibraryUpgrader::InstallPackage(int version, const std::string& path,
                                           const CModuleVersion& programVersion, int source) {
    const bool ctrl = m_seams.keys != nullptr && m_seams.keys->IsCtrlDown();
    const int installed = LibraryVersionNumber();
    if (ctrl ? version < installed : version <= installed) {
        return version > 0;
    }

    ziparchive::ZipReader package;
    if (!package.Open(path) || package.Entries().empty()) {
        return false;
    }
    if (const auto refusal = CheckPackageEntries(package.Entries())) {
        ReportPackageRefused(PackageRefusalText(path, *refusal));
        return false;
    }
    if (const auto refusal = CheckPackageAgainstFolder(package.Entries(), GetLibraryFolder())) {
        ReportPackageRefused(PackageRefusalText(path, *refusal));
        return false;
    }
    if (version < MinLibraryVersion()) {
        ReportNeedsNewerLibrary(source);
        return false;
    }
    const int ini = package.Find(kPackageIniName);
    std::string description;
    if (ini < 0 || package.ReadEntry(static_cast<std::size_t>(ini), kMaxPackageIniBytes, description) !=
                       ziparchive::ZipResult::kOk) {
        return false;
    }
    const std::uint32_t major = ReadProfileNumber(description, "RequiredProgramVersion", "Major");
    const std::uint32_t minor = ReadProfileNumber(description, "RequiredProgramVersion", "Minor");
    if (major != 0 && programVersion.Compare(major, minor) < 0) {
        ReportNeedsNewerProgram(source, major, minor);
        return false;
    }
    const bool hasNotes = package.Find(GetReleaseNotesName()) >= 0;
    std::vector<std::string> names;
    for (const ziparchive::SZipEntry& entry : package.Entries()) {
        names.push_back(entry.name);
    }
    // Nobody is asked what they could not do.
    if (const std::string cause = WhyCannotInstallInto(GetLibraryFolder(), names); !cause.empty()) {
        TellNoInstallRights(source, version, cause);
        return false;
    }
    // A Saved/ folder the installer cannot use blocks every install: said instead of asking, once.
    if (const SRecovery blocked = InspectBackupFolder(GetLibraryFolder());
        blocked.result != ERecovery::kClean) {
        if (!m_blockTold) {
            m_blockTold = true;
            ReportInstallBlocked(InstallBlockedText(blocked));
        }
        return false;
    }
    // Nor is anybody asked to install what the disk cannot hold.
    if (const auto refusal = CheckRoomForPackage(package.Entries(), GetLibraryFolder())) {
        ReportPackageRefused(PackageRefusalText(path, *refusal));
        return false;
    }
    // Nor what breaks a bound of the library inside: the package is staged and its library checked
    // before the question, the library in use left as it is.
    SStaging staging;
    std::vector<std::string> staged;
    if (!Stage(package, path, version, staging, staged)) {
        return false;
    }

    // A quit while the question shows answers it "install later", whatever button code the closed box
    // gave.
    int answer = AskInstall(source, hasNotes, version);
    while (answer == 2 && hasNotes && !QuitRequested()) {
        ShowReleaseNotes(package);
        answer = AskInstall(source, hasNotes, version);
    }
    if (answer == 0 && !QuitRequested()) {
        SwapIn(staging, staged);
    } else {
        AbandonInstall(GetLibraryFolder(), staging, m_seams.fileOps);
    }
    return false;
}

void CSODefLibraryUpgrader::TellNoInstallRights(int source, int version, const std::string& cause) {
    settings::Key key;
    std::uint32_t told = 0;
    if (source == kPackageSourceSharedFolder && m_seams.userSettings != nullptr &&
        m_seams.userSettings->OpenKey(GetAppRegistryKey(), key) == settings::Result::kOk &&
        key.ReadNumber(kInstallRightsToldValue, told) == settings::Result::kOk &&
        static_cast<std::int64_t>(told) >= version) {
        return;
    }
    ReportNoInstallRights(NoInstallRightsText(source, version, cause));
    if (source == kPackageSourceSharedFolder && m_seams.userSettings != nullptr &&
        m_seams.userSettings->CreateKey(GetAppRegistryKey(), key) == settings::Result::kOk) {
        key.WriteNumber(kInstallRightsToldValue, static_cast<std::uint32_t>(version));
    }
}

bool CSODefLibraryUpgrader::ShowReleaseNotes(ziparchive::ZipReader& package) {
    const std::string name = GetReleaseNotesName();
    const auto notShown = [this](const std::string& where, const std::string& cause) {
        ReportNotesNotOpened(where, cause);
        return false;
    };
    if (m_notesFolder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "zephra-notes-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return notShown(name, "No folder for them could be made in the temporary folder: " +
                                      std::error_code(errno, std::generic_category()).message() + ".");
        }
        m_notesFolder = pattern;
    }
    const int entry = package.Find(name);
    std::string notes;
    if (entry < 0 || package.ReadEntry(static_cast<std::size_t>(entry), kMaxReleaseNotesBytes, notes) !=
                         ziparchive::ZipResult::kOk) {
        return notShown(name, "They could not be read from the package.");
    }
    // A fresh file each time: the folder is private, but a name left from an earlier showing is replaced.
    const std::string path = paths::JoinPath(m_notesFolder, name);
    std::error_code ignored;
    fs::remove(path, ignored);
    if (SystemUpgradeFileOps().writeNewFile(path, notes) != 0) {
        return notShown(path, "They could not be written: " +
                                  std::error_code(errno, std::generic_category()).message() + ".");
    }
    std::string why;
    if (m_seams.shell == nullptr || !m_seams.shell->OpenFile(path, why)) {
        return notShown(path, why);
    }
    return true;
}

bool CSODefLibraryUpgrader::Stage(ziparchive::ZipReader& package, const std::string& packagePath, int version,
                                  SStaging& staging, std::vector<std::string>& names) {
    const std::string folder = GetLibraryFolder();
    const auto stop = [this] { return QuitRequested(); };
    // From here on the journal names everything the install makes: a crash leaves nothing it does not.
    if (const SSwapOutcome begun = BeginInstall(folder, m_seams.fileOps, staging);
        begun.result != ESwapResult::kInstalled) {
        if (begun.result == ESwapResult::kBlocked) {
            ReportInstallBlocked(InstallBlockedText(InspectBackupFolder(folder)));
        } else {
            ReportExtractError(folder, begun.error);
        }
        return false;
    }
    const auto abandon = [&] { AbandonInstall(folder, staging, m_seams.fileOps); };
    const std::string stagingFolder = paths::JoinPath(folder, staging.name);
    std::string error;
    if (!ExtractPackage(
            package, stagingFolder,
            [this](int percent) {
                SetProgress(percent);
                return !QuitRequested();
            },
            names, error)) {
        abandon();
        if (!QuitRequested()) {
            ReportExtractError(folder, error + ". The library in use, " +
                                           paths::JoinPath(folder, CSODefDBReader::kLibraryFileName) +
                                           ", is unchanged");
        }
        return false;
    }
    if (std::find(names.begin(), names.end(), CSODefDBReader::kLibraryFileName) == names.end()) {
        abandon();
        ReportLoadError("The package holds no library file " + std::string(CSODefDBReader::kLibraryFileName));
        return false;
    }
    const std::string shownName =
        std::string(CSODefDBReader::kLibraryFileName) + " in the package " + packagePath;
    switch (VerifyStagedLibrary(stagingFolder, shownName, m_libraryKey, version, stop, error)) {
        case EStagedCheck::kOk:
            return true;
        case EStagedCheck::kStopped:
            abandon();
            return false;  // the program ends: nobody is there to read a message
        case EStagedCheck::kFailed:
            abandon();
            ReportLoadError(error);
            return false;
    }
    abandon();
    return false;
}

void CSODefLibraryUpgrader::SwapIn(const SStaging& staging, const std::vector<std::string>& names) {
    const std::string folder = GetLibraryFolder();
    const auto stop = [this] { return QuitRequested(); };
    std::string reopenError;  // why the new library did not open, from its first open
    const SSwapOutcome outcome = SwapInStagedFiles(
        {folder, staging, names}, m_seams.fileOps, [this] { m_library.Close(); },
        [this, &folder, &stop, &reopenError] {
            m_library.SetStopCheck(stop);
            const bool opened = m_library.OpenLibrary(folder, m_libraryKey);
            m_library.SetStopCheck(nullptr);
            if (opened) {
                return ELibraryReopen::kOpened;
            }
            if (m_library.GetOpenError() == ELibraryOpenError::kStopped) {
                return ELibraryReopen::kStopped;
            }
            if (reopenError.empty()) {
                reopenError = m_library.GetErrorText();
            }
            return ELibraryReopen::kFailed;
        });
    if (QuitRequested()) {
        return;
    }
    switch (outcome.result) {
        case ESwapResult::kInstalled:
            break;
        case ESwapResult::kBlocked:
            ReportInstallBlocked(InstallBlockedText(InspectBackupFolder(folder)));
            break;
        case ESwapResult::kBackupFailed:
        case ESwapResult::kReplaceFailed:
            ReportExtractError(folder, outcome.error);
            break;
        case ESwapResult::kReopenFailed:
            ReportLoadError(reopenError.empty()     ? outcome.error
                            : outcome.error.empty() ? reopenError
                                                    : reopenError + "\n" + outcome.error);
            break;
    }
}
