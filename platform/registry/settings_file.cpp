#include "platform/registry/settings_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/paths/file_replacement.h"
#include "platform/paths/own_folder.h"
#include "platform/paths/user_variables.h"

namespace settings {

namespace {

// More links in a row than this are taken for a loop, as the kernel does.
constexpr int kMaxLinkHops = 40;
// Kept-aside names tried for one file within the same second before giving up.
constexpr int kMaxKeptNames = 100;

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

// Flushes the folder entry of a rename to disk. Some file systems refuse fsync on a folder; the
// rename itself has happened by then, so a failure here is not reported.
void SyncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        ::fsync(fd.Get());
    }
}

// The name with its folder as the system resolves it (links and ".." taken physically), so that it
// can be shown; as it stands when the folder does not exist yet.
std::string ShownName(const std::filesystem::path& name) {
    if (!name.has_parent_path()) {
        return name.string();
    }
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::canonical(name.parent_path(), failed);
    return failed ? name.string() : (folder / name.filename()).string();
}

// Follows `path` through symbolic links to the name of the file it stands for. A name that does not
// exist ends the walk there: a link to a missing file resolves to that file's name, so a write creates
// the file the link leads to.
bool FollowLinks(const std::string& path, std::string& resolved, std::string& error) {
    std::filesystem::path current(path);
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                resolved = hops == 0 ? path : ShownName(current);
                return true;
            }
            error = Describe("cannot inspect", current.string(), errno);
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            resolved = hops == 0 ? path : ShownName(current);
            return true;
        }
        if (hops == kMaxLinkHops) {
            error = Describe("cannot follow the links of", path, ELOOP);
            return false;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            error = Describe("cannot follow the link", current.string(),
                             length < 0    ? errno
                             : length == 0 ? EINVAL
                                           : ENAMETOOLONG);
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        current = target.front() == '/' ? std::filesystem::path(target) : current.parent_path() / target;
    }
}

// The noun for a node that is not a regular file, for a sentence about it.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "device";
    }
    if (S_ISFIFO(mode)) {
        return "named pipe";
    }
    if (S_ISSOCK(mode)) {
        return "socket";
    }
    return "special file";
}

// True when `folder` is `settingsFolder` or lies below it, both taken as the system resolves them.
bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& settingsFolder) {
    std::error_code failed;
    const std::filesystem::path inner = std::filesystem::canonical(folder, failed);
    if (failed) {
        return false;
    }
    const std::filesystem::path outer = std::filesystem::canonical(settingsFolder, failed);
    if (failed) {
        return false;
    }
    auto part = inner.begin();
    for (const auto& name : outer) {
        if (part == inner.end() || *part != name) {
            return false;
        }
        ++part;
    }
    return true;
}

// Why the settings at `path` may not be changed in the file the program would act on; "" when they
// may. `file` receives that file: the path itself, or the file a symbolic link at the path leads to.
// The program only ever replaces or moves its own settings file: a link is followed only to a regular
// file (or to no file yet) in the settings folder or below it, never to a folder, a device or a file
// elsewhere; and a file is only replaced when it belongs to this user and its mode lets the owner
// write it. `replacing` is false for keeping an unreadable file aside, which moves the file the path
// names in any case, and through a link only a regular file.
std::string WhyNotOwnSettingsFile(const std::string& path, bool replacing, std::string& file) {
    file = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? std::string() : Describe("cannot inspect", path, errno);
    }
    const bool link = S_ISLNK(info.st_mode);
    if (link) {
        std::string error;
        if (!FollowLinks(path, file, error)) {
            file = path;
            // A loop of links is nothing to follow: only keeping aside moves the link itself.
            return replacing ? path + " is a link that leads to no file (" + error + ")" : std::string();
        }
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (folder.empty()) {
            folder = ".";
        }
        std::filesystem::path targetFolder = std::filesystem::path(file).parent_path();
        if (targetFolder.empty()) {
            targetFolder = ".";
        }
        if (!IsInsideFolder(targetFolder, folder)) {
            std::error_code failed;
            const std::filesystem::path shown = std::filesystem::canonical(folder, failed);
            return path + " is a link to " + file + ", outside the settings folder " +
                   (failed ? folder : shown).string();
        }
        if (::lstat(file.c_str(), &info) != 0) {
            return errno == ENOENT ? std::string() : Describe("cannot inspect", file, errno);
        }
        if (!S_ISREG(info.st_mode)) {
            return path + " is a link to the " + KindOf(info.st_mode) + " " + file +
                   ", not to a settings file";
        }
    }
    if (!replacing) {
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        return path + " is a " + KindOf(info.st_mode) + ", not a settings file";
    }
    if (info.st_uid != ::geteuid()) {
        return (link ? file : path) + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    if ((info.st_mode & S_IWUSR) == 0) {
        return (link ? file : path) + " is read-only";
    }
    return {};
}

// The local time as YYYYMMDD-HHMMSS, for names of kept files that sort by age.
std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "0";
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    }
    return text;
}

// Renames `from` to `to` unless something is at `to` already: 0, or the errno of the failure (EEXIST
// when `to` is taken).
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the no-replace flag: look first. Only this user writes in the folder.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

Result ReadSettingsFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error,
                        Links links) {
    text.clear();
    if (path.empty()) {
        error = "no settings file path";
        return Result::kIoError;
    }
    // O_NONBLOCK: opening a FIFO placed at the path must not hang the program.
    const int noLinks = links == Links::kRefuse ? O_NOFOLLOW : 0;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | noLinks));
    if (fd.Get() < 0) {
        if (errno == ENOENT) {
            error = "no file " + path;
            return Result::kNotFound;
        }
        if (errno == ELOOP && links == Links::kRefuse) {
            error = "cannot read " + path + ": it is a link";
            return Result::kIoError;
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

std::string WhyNotOwnSettingsFolder(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::absolute(path, failed).parent_path();
    if (failed) {
        return Describe("cannot find the folder of", path, failed.value());
    }
    if (std::string why = paths::WhyNotOwnFolder(folder.string()); !why.empty()) {
        return why;
    }
    return paths::WhyNothingIsSaved();
}

Result WriteSettingsFileAtomically(const std::string& path, std::string_view text, std::string& error) {
    if (path.empty()) {
        error = "no settings file path";
        return Result::kIoError;
    }
    std::string resolved;
    if (const std::string why = WhyNotOwnSettingsFile(path, true, resolved); !why.empty()) {
        error = "cannot save the settings: " + why;
        return Result::kIoError;
    }
    const std::filesystem::path target(resolved);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (const std::string why = WhyNotOwnSettingsFolder(resolved); !why.empty()) {
        error = "cannot save the settings: " + why;
        return Result::kIoError;
    }
    if (!CreateFolders(folder, error)) {
        return Result::kIoError;
    }

    // A write under way: a quit waits for it, and a run that ends in its midst leaves a temporary
    // that a later start removes.
    paths::CFileReplacement replacement(target.string(), 0600);
    if (replacement.Descriptor() < 0) {
        error = Describe("cannot create a temporary file beside", path, replacement.Error());
        return Result::kIoError;
    }
    // The errors name the settings file: the temporary file is gone by the time anyone reads them.
    if (::fchmod(replacement.Descriptor(), 0600) != 0) {
        error = Describe("cannot set the mode of the new", path, errno);
        return Result::kIoError;
    }
    if (!replacement.Write(text)) {
        error = Describe("cannot write", path, replacement.Error());
        return Result::kIoError;
    }
    switch (replacement.Commit()) {
        case paths::CFileReplacement::EStep::kNone:
            return Result::kOk;
        case paths::CFileReplacement::EStep::kFlush:
            error = Describe("cannot flush", path, replacement.Error());
            break;
        case paths::CFileReplacement::EStep::kClose:
            error = Describe("cannot close", path, replacement.Error());
            break;
        case paths::CFileReplacement::EStep::kReplace:
            error = Describe("cannot replace", path, replacement.Error());
            break;
    }
    return Result::kIoError;
}

Result KeepSettingsFileAside(const std::string& path, std::string& keptPath, std::string& error) {
    keptPath.clear();
    std::string file;
    // A loop of links leaves `file` the path: the link itself is what is in the way.
    if (const std::string why = WhyNotOwnSettingsFile(path, false, file); !why.empty()) {
        error = why;
        return Result::kIoError;
    }
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            error = "no file " + file;
            return Result::kNotFound;
        }
        error = Describe("cannot inspect", file, errno);
        return Result::kIoError;
    }
    if (const std::string why = WhyNotOwnSettingsFolder(file); !why.empty()) {
        error = why;
        return Result::kIoError;
    }
    const std::string base = file + ".unreadable-" + TimeStamp();
    for (int n = 1; n <= kMaxKeptNames; ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        const int failure = RenameWithoutReplacing(file, candidate);
        if (failure == 0) {
            keptPath = candidate;
            SyncFolder(std::filesystem::path(file).parent_path());
            return Result::kOk;
        }
        if (failure != EEXIST) {
            error = Describe("cannot keep aside", file, failure);
            return Result::kIoError;
        }
    }
    error = Describe("cannot keep aside", file, EEXIST);
    return Result::kIoError;
}

}  // namespace settings
