#include "platform/paths/own_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <system_error>
#include <vector>

namespace paths {

namespace {

// More links in a row than this are taken for a loop, as the kernel does.
constexpr int kMaxOwnFolderLinkHops = 40;

// The names of `path` between its slashes, without empty and "." names.
std::deque<std::string> NamesOf(const std::string& path) {
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        const std::string name = path.substr(start, slash - start);
        if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = slash + 1;
    }
    return names;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names) {
        path += "/" + name;
    }
    return path.empty() ? "/" : path;
}

bool IsTrustedOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

bool IsSharedSticky(const struct stat& info) {
    return (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
}

// Why the folder `path` with `info` cannot be trusted with the names in it; "" when it can.
std::string WhyNotTrusted(const std::string& path, const struct stat& info) {
    if (!IsTrustedOwner(info.st_uid)) {
        return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    if ((info.st_mode & S_IWOTH) != 0 && (info.st_mode & S_ISVTX) == 0) {
        return path + " may be changed by every user";
    }
    return {};
}

// WhyNotOwnFolder, and with `lastMayBeFile` WhyNotOwnPath.
std::string WhyNotOwn(const std::string& folder, bool lastMayBeFile) {
    if (folder.empty() || folder[0] != '/') {
        return "\"" + folder + "\" is not an absolute " + (lastMayBeFile ? "path" : "folder");
    }
    std::vector<std::string> resolved;  // the folders walked through, as names from the root
    struct stat current {};
    if (::stat("/", &current) != 0) {
        return "cannot inspect /: " + std::generic_category().message(errno);
    }
    std::deque<std::string> pending = NamesOf(folder);
    int hops = 0;
    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        if (name == "..") {
            if (!resolved.empty()) {
                resolved.pop_back();
            }
            if (::stat(Joined(resolved).c_str(), &current) != 0) {
                return "cannot inspect " + Joined(resolved) + ": " + std::generic_category().message(errno);
            }
            continue;
        }
        const std::string parent = Joined(resolved);
        resolved.push_back(name);
        const std::string path = Joined(resolved);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return {};  // made from here on, in a folder checked above
            }
            // Behind a folder this user may not pass through (of its own or the super-user's, as
            // checked above) lies nothing it could read or run.
            if (lastMayBeFile && errno == EACCES) {
                return {};
            }
            return "cannot inspect " + path + ": " + std::generic_category().message(errno);
        }
        // In a folder every user may write, only an entry's owner may replace it.
        if (IsSharedSticky(current) && !IsTrustedOwner(info.st_uid)) {
            return path + " belongs to another user (uid " + std::to_string(info.st_uid) +
                   ") in the shared folder " + parent;
        }
        if (S_ISLNK(info.st_mode)) {
            if (++hops > kMaxOwnFolderLinkHops) {
                return "cannot follow the links of " + folder + ": " + std::generic_category().message(ELOOP);
            }
            std::string target(4096, '\0');
            const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
            if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
                return "cannot follow the link " + path;
            }
            target.resize(static_cast<std::size_t>(length));
            resolved.pop_back();
            if (target[0] == '/') {
                resolved.clear();
                if (::stat("/", &current) != 0) {
                    return "cannot inspect /: " + std::generic_category().message(errno);
                }
            }
            std::deque<std::string> names = NamesOf(target);
            pending.insert(pending.begin(), names.begin(), names.end());
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            if (lastMayBeFile && pending.empty()) {
                return IsTrustedOwner(info.st_uid)
                           ? std::string()
                           : path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
            }
            return path + " is not a folder";
        }
        if (std::string why = WhyNotTrusted(path, info); !why.empty()) {
            return why;
        }
        current = info;
    }
    return {};
}

}  // namespace

std::string WhyNotOwnFolder(const std::string& folder) {
    return WhyNotOwn(folder, false);
}

std::string WhyNotOwnPath(const std::string& path) {
    return WhyNotOwn(path, true);
}

}  // namespace paths
