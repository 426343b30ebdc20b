#include "platform/paths/own_folder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <mutex>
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

// The user database is walked by one thread at a time: its walk keeps its place in the process.
std::mutex g_userDatabaseMutex;

// The accounts the system's own services run as (uids 1 to 999, the system ranges of Debian's
// policy): a system group such as "mail", whose own account delivers into /var/mail, is the
// system's, as the super-user's is. "nobody" (65534) is no such account.
constexpr uid_t kFirstPersonsUid = 1000;

// A member that makes a group's write another user's: neither this user, the super-user nor one of
// the system's own accounts.
bool IsOtherMember(uid_t member) {
    return !IsTrustedOwner(member) && member >= kFirstPersonsUid;
}

// True when a user other than this one, the super-user and the system's accounts belongs to the
// group: one the group database names as a member (a name it does not know counts: nobody can tell
// who gets it), or one whose own group it is in the user database.
bool HasOtherMember(gid_t gid) {
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    int error = 0;
    while ((error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 24)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0) {
        return true;  // the group cannot be looked up: its members are unknown
    }
    for (char** member = found != nullptr ? found->gr_mem : nullptr; member != nullptr && *member != nullptr;
         ++member) {
        std::vector<char> userBuffer(4096);
        struct passwd user {};
        struct passwd* known = nullptr;
        if (::getpwnam_r(*member, &user, userBuffer.data(), userBuffer.size(), &known) != 0 ||
            known == nullptr || IsOtherMember(known->pw_uid)) {
            return true;
        }
    }
    const std::lock_guard lock(g_userDatabaseMutex);
    bool other = false;
    ::setpwent();
    while (const struct passwd* user = ::getpwent()) {
        if (user->pw_gid == gid && IsOtherMember(user->pw_uid)) {
            other = true;
            break;
        }
    }
    ::endpwent();
    return other;
}

// Who but this user and the super-user may change what the file or folder with `info` holds (the
// names in a folder): "every user", "the other members of the group <name> (gid <n>)"; "" for nobody.
// A group that holds only this user (a user's own group) or the super-user changes nothing.
std::string WhoElseMayWrite(const struct stat& info) {
    if ((info.st_mode & S_IWOTH) != 0) {
        return "every user";
    }
    if ((info.st_mode & S_IWGRP) == 0 || !HasOtherMember(info.st_gid)) {
        return {};
    }
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    const bool named =
        ::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
    return "the other members of the group " + (named ? std::string(found->gr_name) + " " : std::string()) +
           "(gid " + std::to_string(info.st_gid) + ")";
}

// A folder others may write whose sticky bit lets only an entry's owner replace it (as /tmp).
bool IsSharedSticky(const struct stat& info) {
    return (info.st_mode & S_ISVTX) != 0 && !WhoElseMayWrite(info).empty();
}

// Why the folder or file `path` with `info` cannot be trusted with what it holds; "" when it can.
std::string WhyNotTrusted(const std::string& path, const struct stat& info) {
    if (!IsTrustedOwner(info.st_uid)) {
        return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    if (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0) {
        return {};  // others' entries in it are checked where they are on the way
    }
    if (const std::string who = WhoElseMayWrite(info); !who.empty()) {
        return path + " may be changed by " + who;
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
                // What a file holds is read as it is: a file others may write is theirs. A socket, a
                // pipe or a device is its owner's, whoever may write to it.
                if (S_ISREG(info.st_mode)) {
                    return WhyNotTrusted(path, info);
                }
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
