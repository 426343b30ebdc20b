#include "app/upgrade/package_stager.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/upgrade/library_swap.h"
#include "platform/paths/known_folders.h"

namespace {

// Room kept free beyond the package itself, so the install never fills the disk to the last byte.
constexpr std::uint64_t kSpareBytes = 16u << 20;

}  // namespace

void RemoveStagedPackage(const std::string& libraryFolder, const SStagedPackage& staged) {
    RemoveStagingFolder(libraryFolder, staged.stagingName);
}

bool StagePackage(ziparchive::ZipReader& package, const std::string& libraryFolder,
                  const std::function<bool(int percent)>& progress, SStagedPackage& staged,
                  std::string& error) {
    staged = {};
    std::uint64_t total = 0;
    for (const ziparchive::SZipEntry& entry : package.Entries()) {
        total += entry.size;
    }
    struct statvfs disk;
    if (::statvfs(libraryFolder.c_str(), &disk) != 0) {
        error = "Cannot read the free space of " + libraryFolder + ": " + std::strerror(errno);
        return false;
    }
    const std::uint64_t available = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    if (available < total + kSpareBytes) {
        error = "Not enough free space in " + libraryFolder + " for " + std::to_string(total) + " bytes";
        return false;
    }

    std::string pattern = paths::JoinPath(libraryFolder, std::string(kStagingFolderPrefix) + "XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "Cannot create a staging folder in " + libraryFolder + ": " + std::strerror(errno);
        return false;
    }
    staged.stagingName = std::filesystem::path(pattern).filename().string();

    std::uint64_t done = 0;
    int lastPercent = -1;
    bool goOn = true;
    const auto report = [&](std::uint64_t bytes) {
        const int percent = total == 0 ? 100 : static_cast<int>((bytes * 100) / total);
        if (percent != lastPercent && progress) {
            lastPercent = percent;
            goOn = progress(percent);
        }
        return goOn;
    };
    for (std::size_t i = 0; i < package.Entries().size(); ++i) {
        const ziparchive::SZipEntry& entry = package.Entries()[i];
        const std::string target = paths::JoinPath(pattern, entry.name);
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = "Cannot create " + target + ": " + std::strerror(errno);
            RemoveStagedPackage(libraryFolder, staged);
            return false;
        }
        const ziparchive::ZipResult result =
            package.ExtractTo(i, fd, [&](std::uint64_t written) { return report(done + written); });
        const bool synced = result == ziparchive::ZipResult::kOk && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        if (result != ziparchive::ZipResult::kOk || !synced || !closed) {
            error = result == ziparchive::ZipResult::kCancelled ? "Extracting " + entry.name + " was stopped"
                    : result != ziparchive::ZipResult::kOk
                        ? package.ErrorText()
                        : "Cannot write " + target + ": " + std::strerror(errno);
            RemoveStagedPackage(libraryFolder, staged);
            return false;
        }
        done += entry.size;
        staged.names.push_back(entry.name);
    }
    report(total);
    return true;
}
