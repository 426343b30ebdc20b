/*
 * Acts for a traced thread, m_thread. It reads strings and bytes from that thread's memory and
 * reads its status lines. It resolves a path the way that thread would, from its own root and
 * working folder, following links itself and reading /proc's "self" and open-file links as the
 * thread sees them. It copies one of the thread's descriptors and checks whether files the
 * launcher makes would be made under the same identity. Place tries one openat2 call for the
 * folder part of a path and otherwise hands all the components to Walk. Either way the result is
 * the folder of the last component plus that component's name, in an SPlace.
 */
#include "testing/launcher/caller.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "testing/process_file.h"

namespace run_test {
namespace {

// Walk returns ELOOP once one walk has followed more links than this.
constexpr int kMostLinks = 40;  // links a path may pass through (the kernel's MAXSYMLINKS)

std::string LinkText(int folder, const std::string& name) {
    char text[PATH_MAX];
    // readlinkat adds no NUL, so the returned size bounds the text; a failure or an empty link
    // gives "".
    const ssize_t size = ::readlinkat(folder, name.c_str(), text, sizeof text);
    return size > 0 ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

bool SameFile(int one, int other) {
    struct stat a {};
    struct stat b {};
    // Same device and inode; false when either fstat fails.
    return ::fstat(one, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool OnProc(int folder) {
    struct statfs info {};
    return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The root of a /proc, where "self" and "thread-self" name whoever looks.
bool IsProcRoot(int folder) {
    struct stat info {};
    // Requires a procfs folder with inode 1.
    return OnProc(folder) && ::fstat(folder, &info) == 0 && info.st_ino == 1;
}

// A link of /proc to what a process holds (an open file, its working folder): its text names the file
// for people to read ("/tmp/x", "pipe:[123]"); following it reaches the file itself. Links of /proc
// that are text ("self" -> "1234", "mounts" -> "self/mounts") are relative paths of names.
bool IsOpenFileLink(const std::string& text) {
    // True for "/tmp/x" and "pipe:[123]"; false for "1234" and "self/mounts".
    return text.starts_with('/') || text.find(':') != std::string::npos;
}

// The path components of `text` in order; whether it ends with a slash.
std::deque<std::string> Components(const std::string& text, bool& trailingSlash) {
    std::deque<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, '/');) {
        // Empty pieces from repeated or outer slashes are dropped: "a//b/" gives {a, b} with
        // trailingSlash true, and "/" gives {} with trailingSlash false.
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    trailingSlash = text.size() > 1 && text.ends_with('/');
    return parts;
}

// The value of the line `name` of a process's status ("Tgid", "Umask", ...).
std::string StatusLine(const std::string& status, const std::string& name) {
    // The leading "\n" lets the first line match, and the match's index in the prefixed text is
    // the index of the name in status: "Umask:\t0022" yields "0022".
    const std::size_t at = ("\n" + status).find("\n" + name + ":");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = status.find_first_not_of(" \t", at + name.size() + 1);
    // On the last line find returns npos, so substr takes the value to the end.
    return start == std::string::npos ? std::string()
                                      : status.substr(start, status.find('\n', start) - start);
}

std::string DescriptorPath(int fd) {
    return LinkText(AT_FDCWD, "/proc/self/fd/" + std::to_string(fd));
}

}  // namespace

// Reads a NUL-terminated string of fewer than PATH_MAX bytes from the thread's memory; nullopt
// when a read fails or no NUL comes first, with denied set only for EPERM.
std::optional<std::string> CCaller::Text(std::uint64_t address, bool& denied) const {
    denied = false;
    std::string bytes;
    while (bytes.size() < PATH_MAX) {
        // Within one page at a time: the next may not be mapped.
        const std::uint64_t at = address + bytes.size();
        // Example: at 0x1ffe, at % 4096 is 4094, so 2 bytes are read and the next read starts
        // page-aligned at 0x2000.
        const std::size_t wanted = std::min<std::size_t>(4096 - at % 4096, PATH_MAX - bytes.size());
        char chunk[4096];
        iovec local{chunk, wanted};
        iovec remote{reinterpret_cast<void*>(at), wanted};
        // A short read is appended, and the next round starts where it ended.
        const ssize_t got = ::process_vm_readv(m_thread, &local, 1, &remote, 1, 0);
        if (got <= 0) {
            denied = got < 0 && errno == EPERM;
            return std::nullopt;
        }
        const char* end = static_cast<const char*>(std::memchr(chunk, '\0', static_cast<std::size_t>(got)));
        if (end != nullptr) {
            return bytes.append(chunk, static_cast<std::size_t>(end - chunk));
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return std::nullopt;  // longer than a path may be
}

// Stops at the first failed read, so the result may hold fewer than size bytes, or none.
std::string CCaller::Bytes(std::uint64_t address, std::size_t size) const {
    std::string bytes;
    while (bytes.size() < size) {
        const std::uint64_t at = address + bytes.size();
        const std::size_t wanted = std::min<std::size_t>(4096 - at % 4096, size - bytes.size());
        char chunk[4096];
        iovec local{chunk, wanted};
        iovec remote{reinterpret_cast<void*>(at), wanted};
        const ssize_t got = ::process_vm_readv(m_thread, &local, 1, &remote, 1, 0);
        if (got <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::string CCaller::Status(const std::string& name) const {
    return StatusLine(test_process::ReadProcessFile(Proc("status")), name);
}

pid_t CCaller::Process() const {
    const std::string tgid = Status("Tgid");
    // The thread group id, which is the process the thread belongs to; 0 when the line is missing.
    return tgid.empty() ? 0 : static_cast<pid_t>(std::stol(tgid));
}

// Returns 0 with place filled, an errno value, or kClosed where access was refused; an empty path
// gives ENOENT, as the kernel answers.
int CCaller::Place(int folder, const std::string& path, bool followLast, SPlace& place) const {
    if (path.empty()) {
        return ENOENT;
    }
    COwnedFd root(::open(Proc("root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.Valid()) {
        // EACCES on the root link gives kClosed, and any other failure gives ESRCH.
        return errno == EACCES ? kClosed : ESRCH;
    }
    COwnedFd start;
    if (path.starts_with('/')) {
        start.Reset(::dup(root.Get()));
    } else {
        const std::string from = folder == AT_FDCWD ? Proc("cwd") : Proc("fd/" + std::to_string(folder));
        start.Reset(::open(from.c_str(), O_PATH | O_CLOEXEC));
        if (!start.Valid()) {
            // A descriptor the thread does not hold (ENOENT) gives EBADF.
            return errno == ENOENT ? EBADF : errno == EACCES ? kClosed : errno;
        }
        struct stat info {};
        if (::fstat(start.Get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return ENOTDIR;
        }
    }
    bool trailingSlash = false;
    std::deque<std::string> parts = Components(path, trailingSlash);
    // Only a path with a folder part tries the one-call lookup; a single component goes straight
    // to Walk.
    if (parts.size() > 1) {
        // Most paths lead to their folder without a link: the kernel resolves that in one call, as it
        // would for the caller (from its root or its folder).
        std::string folderText = path.substr(0, path.find_last_not_of('/'));
        // Keeps the text up to the last slash before the final name: "a/b/c//" and "a/b/c" both
        // give "a/b/".
        folderText = folderText.substr(0, folderText.rfind('/') + 1);
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        // RESOLVE_NO_SYMLINKS fails on any link so that links are followed by Walk;
        // RESOLVE_IN_ROOT resolves an absolute path inside the thread's root.
        how.resolve = RESOLVE_NO_SYMLINKS | (path.starts_with('/') ? RESOLVE_IN_ROOT : 0);
        COwnedFd direct(
            static_cast<int>(::syscall(SYS_openat2, start.Get(), folderText.c_str(), &how, sizeof how)));
        if (direct.Valid()) {
            return Walk(std::move(direct), root, {parts.back()}, trailingSlash, followLast, place);
        }
        // A link (ELOOP), EXDEV or EAGAIN falls back to the full walk from start; any other error
        // is the answer for the path.
        if (errno != ELOOP && errno != EXDEV && errno != EAGAIN) {
            return errno;
        }
    }
    return Walk(std::move(start), root, std::move(parts), trailingSlash, followLast, place);
}

// Consumes the components one at a time from current, leaving the last one unopened unless it is a
// link to follow. On return 0, place.folder is the last component's folder and place.name its
// name.
int CCaller::Walk(COwnedFd current, const COwnedFd& root, std::deque<std::string> parts, bool trailingSlash,
                  bool followLast, SPlace& place) const {
    int links = 0;
    while (!parts.empty()) {
        const std::string part = parts.front();
        const bool last = parts.size() == 1;
        // A final "." or ".." is kept as the name; ".." at the thread's root stays at the root.
        if (part == "." || part == "..") {
            if (last) {
                break;
            }
            parts.pop_front();
            if (part == ".." && !SameFile(current.Get(), root.Get())) {
                current.Reset(::openat(current.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!current.Valid()) {
                    return errno;
                }
            }
            continue;
        }
        // In a /proc root, "self/fd" becomes "<tgid>/fd" and "thread-self" becomes
        // "<tgid>/task/<tid>", using the traced thread's ids.
        if ((part == "self" || part == "thread-self") && IsProcRoot(current.Get())) {
            // What the caller names so, not the launcher.
            parts.pop_front();
            if (part == "thread-self") {
                parts.push_front(std::to_string(m_thread));
                parts.push_front("task");
            }
            parts.push_front(std::to_string(Process()));
            place.throughLinks = true;
            continue;
        }
        struct stat info {};
        if (last) {
            // The last component is followed only when followLast is set, it is a link, and it is
            // not a /proc open-file link; otherwise it becomes the name.
            if (!followLast || ::fstatat(current.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISLNK(info.st_mode) ||
                (OnProc(current.Get()) && IsOpenFileLink(LinkText(current.Get(), part)))) {
                break;
            }
        }
        parts.pop_front();
        // O_PATH with O_NOFOLLOW opens a link itself, so that fstat sees the link's type.
        COwnedFd next(::openat(current.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.Valid() || ::fstat(next.Get(), &info) != 0) {
            return errno == EACCES && OnProc(current.Get()) ? kClosed : errno;
        }
        if (S_ISDIR(info.st_mode)) {
            current = std::move(next);
            continue;
        }
        // A component in the middle that is neither a folder nor a link gives ENOTDIR.
        if (!S_ISLNK(info.st_mode)) {
            return ENOTDIR;
        }
        if (++links > kMostLinks) {
            return ELOOP;
        }
        place.throughLinks = true;
        const std::string text = LinkText(current.Get(), part);
        // An open-file link's text is not a path: opening the link lets the kernel reach the
        // folder itself, such as a cwd.
        if (OnProc(current.Get()) && IsOpenFileLink(text)) {
            next.Reset(::openat(current.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!next.Valid()) {
                return errno == EACCES ? kClosed : errno;
            }
            current = std::move(next);
            continue;
        }
        bool linkSlash = false;
        // The link's components go before the rest: link b -> "../c" with parts {b, d} gives {..,
        // c, d}; an absolute text restarts at the thread's root.
        std::deque<std::string> linked = Components(text, linkSlash);
        if (last) {
            // A trailing slash in the text of a final link carries over to the returned name.
            trailingSlash = trailingSlash || linkSlash;
        }
        parts.insert(parts.begin(), linked.begin(), linked.end());
        if (text.starts_with('/')) {
            current.Reset(::dup(root.Get()));
        }
        if (parts.empty()) {
            // A link to "/" has no components; "." makes its root the result.
            parts.push_back(".");  // a link to its root
        }
    }
    // The trailing slash is put back on the name.
    place.name = parts.empty() ? std::string(".") : parts.front() + (trailingSlash ? "/" : "");
    place.folderPath = DescriptorPath(current.Get());
    place.folder = std::move(current);
    return 0;
}

COwnedFd CCaller::Descriptor(int fd) const {
    // Copies descriptor fd from the thread's process into this one; an invalid COwnedFd on
    // failure.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, Process(), 0));
    if (process < 0) {
        return COwnedFd();
    }
    COwnedFd got(static_cast<int>(::syscall(SYS_pidfd_getfd, process, fd, 0)));
    ::close(process);
    return got;
}

// True only for the same mount namespace and root, a matching filesystem uid and gid, and the same
// supplementary groups; umask is then the thread's, parsed as octal ("0022" gives 18).
bool CCaller::MakesAsTheLauncher(mode_t& umask) const {
    struct stat theirs {};
    struct stat ours {};
    if (::stat(Proc("ns/mnt").c_str(), &theirs) != 0 || ::stat("/proc/self/ns/mnt", &ours) != 0 ||
        theirs.st_ino != ours.st_ino || theirs.st_dev != ours.st_dev) {
        return false;
    }
    COwnedFd root(::open(Proc("root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    COwnedFd ourRoot(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.Valid() || !ourRoot.Valid() || !SameFile(root.Get(), ourRoot.Get())) {
        return false;
    }
    // "Uid: real effective saved file-system"; the groups as a set.
    const auto fourth = [](const std::string& line) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 4; ++i) {
            fields >> field;
        }
        return field;
    };
    const std::string status = test_process::ReadProcessFile(Proc("status"));
    std::set<std::string> groups;
    std::istringstream listed(StatusLine(status, "Groups"));
    for (std::string group; listed >> group;) {
        groups.insert(group);
    }
    // The first call counts the groups and the second fills them; the resize keeps what was
    // filled, or nothing on failure.
    std::vector<gid_t> ourGroups(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
    ourGroups.resize(static_cast<std::size_t>(
        std::max(0, ::getgroups(static_cast<int>(ourGroups.size()), ourGroups.data()))));
    std::set<std::string> ourSet;
    for (const gid_t group : ourGroups) {
        ourSet.insert(std::to_string(group));
    }
    const std::string mask = StatusLine(status, "Umask");
    if (fourth(StatusLine(status, "Uid")) != std::to_string(::geteuid()) ||
        fourth(StatusLine(status, "Gid")) != std::to_string(::getegid()) || groups != ourSet ||
        mask.empty()) {
        return false;
    }
    umask = static_cast<mode_t>(std::stoul(mask, nullptr, 8));
    return true;
}

}  // namespace run_test
