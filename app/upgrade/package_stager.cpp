#include "app/upgrade/package_stager.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths/known_folders.h"

namespace {

// Room kept free beyond the package itself, so the install never fills the disk to the last byte.
constexpr std::uint64_t kSpareBytes = 16u << 20;

std::uint64_t PackageBytes(const ziparchive::ZipReader& package) {
    std::uint64_t total = 0;
    for (const ziparchive::SZipEntry& entry : package.Entries()) {
        total += entry.size;
    }
    return total;
}

}  // namespace

bool CheckRoomForPackage(const ziparchive::ZipReader& package, const std::string& libraryFolder,
                         std::string& error) {
    const std::uint64_t total = PackageBytes(package);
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
    return true;
}

bool ExtractPackage(ziparchive::ZipReader& package, const std::string& stagingFolder,
                    const std::function<bool(int percent)>& progress, std::vector<std::string>& names,
                    std::string& error) {
    names.clear();
    const std::uint64_t total = PackageBytes(package);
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
        const std::string target = paths::JoinPath(stagingFolder, entry.name);
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = "Cannot create " + target + ": " + std::strerror(errno);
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
            return false;
        }
        done += entry.size;
        names.push_back(entry.name);
    }
    report(total);
    return true;
}
