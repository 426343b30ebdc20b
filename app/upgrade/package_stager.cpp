#include "app/upgrade/package_stager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths/known_folders.h"

namespace {

std::uint64_t PackageBytes(const ziparchive::ZipReader& package) {
    std::uint64_t total = 0;
    for (const ziparchive::SZipEntry& entry : package.Entries()) {
        total += entry.size;
    }
    return total;
}

}  // namespace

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
            // A write that failed (a disk that filled) names the staged file it was writing.
            const int written = result == ziparchive::ZipResult::kWriteFailed ? package.WriteError() : errno;
            error = result == ziparchive::ZipResult::kCancelled ? "Extracting " + entry.name + " was stopped"
                    : result != ziparchive::ZipResult::kOk && result != ziparchive::ZipResult::kWriteFailed
                        ? package.ErrorText()
                        : "Cannot write " + target + ": " + std::strerror(written);
            return false;
        }
        done += entry.size;
        names.push_back(entry.name);
    }
    report(total);
    return true;
}
