#include "platform/registry/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace settings {

namespace {

std::string Describe(const std::string& step, const std::string& path, int errorNumber) {
    return step + " " + path + ": " + std::generic_category().message(errorNumber);
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }

    // Closes now and reports the result, which for a written file may carry a late write error.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Creates each missing folder on the way to `folder`, one level at a time, with mode 0700.
bool CreateFolders(const std::filesystem::path& folder, std::string& error) {
    std::filesystem::path level;
    for (const auto& part : folder) {
        level /= part;
        struct stat info {};
        if (::stat(level.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                error = "cannot create folder " + level.string() + ": a file of that name is in the way";
                return false;
            }
            continue;
        }
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            error = Describe("cannot create folder", level.string(), errno);
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Flushes the folder entry of a rename to disk. Some file systems refuse fsync on a folder; the
// rename itself has happened by then, so a failure here is not reported.
void SyncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        ::fsync(fd.Get());
    }
}

}  // namespace

Result ReadSettingsFile(const std::string& path, std::size_t maxBytes, std::string& text,
                        std::string& error) {
    text.clear();
    if (path.empty()) {
        error = "no settings file path";
        return Result::kIoError;
    }
    // O_NONBLOCK: opening a FIFO placed at the path must not hang the program.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) {
        if (errno == ENOENT) {
            error = "no file " + path;
            return Result::kNotFound;
        }
        error = Describe("cannot open", path, errno);
        return Result::kIoError;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        error = Describe("cannot inspect", path, errno);
        return Result::kIoError;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "cannot read " + path + ": not a regular file";
        return Result::kIoError;
    }
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        error = "cannot read " + path + ": larger than " + std::to_string(maxBytes) + " bytes";
        return Result::kTooLarge;
    }

    // Read in chunks up to one byte past the cap, in case the file grew after fstat.
    text.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[64 * 1024];
    while (text.size() <= maxBytes) {
        const std::size_t wanted = std::min(sizeof chunk, maxBytes + 1 - text.size());
        const ssize_t got = ::read(fd.Get(), chunk, wanted);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = Describe("cannot read", path, errno);
            text.clear();
            return Result::kIoError;
        }
        if (got == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (text.size() > maxBytes) {
        error = "cannot read " + path + ": larger than " + std::to_string(maxBytes) + " bytes";
        text.clear();
        return Result::kTooLarge;
    }
    return Result::kOk;
}

Result WriteSettingsFileAtomically(const std::string& path, std::string_view text, std::string& error) {
    if (path.empty()) {
        error = "no settings file path";
        return Result::kIoError;
    }
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (!CreateFolders(folder, error)) {
        return Result::kIoError;
    }

    // mkostemp creates the file with mode 0600 and a name no other writer uses.
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        error = Describe("cannot create a temporary file beside", path, errno);
        return Result::kIoError;
    }
    // Describe() reads errno before unlink() can change it.
    const auto fail = [&](const char* step, const std::string& name) {
        error = Describe(step, name, errno);
        ::unlink(temporary.c_str());
        return Result::kIoError;
    };
    if (::fchmod(fd.Get(), 0600) != 0) {
        return fail("cannot set the mode of", temporary);
    }
    if (!WriteAll(fd.Get(), text)) {
        return fail("cannot write", temporary);
    }
    if (::fsync(fd.Get()) != 0) {
        return fail("cannot flush", temporary);
    }
    if (!fd.Close()) {
        return fail("cannot close", temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail("cannot replace", path);
    }
    SyncFolder(folder);
    return Result::kOk;
}

}  // namespace settings
