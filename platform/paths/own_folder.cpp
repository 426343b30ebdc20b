#include "platform/paths/own_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gshadow.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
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

// A member who makes a group's write another user's: anybody but this user and the super-user. No
// other account is trusted as the super-user is (a service's account, a person's made with --system):
// what is loaded as code or read as settings through such a folder would be theirs to choose.
bool IsOtherMember(uid_t member) {
    return !IsTrustedOwner(member);
}

// True when a name in a member list names another user: one the user database gives another uid, or
// one it does not know (nobody can tell who gets it).
bool NamesOtherMember(const char* name) {
    std::vector<char> buffer(4096);
    struct passwd user {};
    struct passwd* known = nullptr;
    return ::getpwnam_r(name, &user, buffer.data(), buffer.size(), &known) != 0 || known == nullptr ||
           IsOtherMember(known->pw_uid);
}

bool ListsOtherMember(char** members) {
    for (char** member = members; member != nullptr && *member != nullptr; ++member) {
        if (NamesOtherMember(*member)) {
            return true;
        }
    }
    return false;
}

// A group password that lets anybody who knows it into the group (newgrp): a password field that is
// neither empty, nor "x" (the shadow's), nor locked ("!", "*").
bool IsGroupPassword(const char* password) {
    return password != nullptr && password[0] != '\0' && std::string_view(password) != "x" &&
           password[0] != '!' && password[0] != '*';
}

// Where the group shadow (members, administrators and passwords beside the group database) can be
// read, whether it tells of another member of `name`; nothing where it cannot be read (an ordinary
// user), false where the system keeps none.
std::optional<bool> ShadowHoldsOtherMember(const char* name) {
    const int fd = ::open("/etc/gshadow", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? std::optional<bool>(false) : std::nullopt;
    }
    ::close(fd);
    std::vector<char> buffer(4096);
    struct sgrp entry {};
    struct sgrp* found = nullptr;
    int error = 0;
    while ((error = ::getsgnam_r(name, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 24)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 && error != ENOENT) {
        return std::nullopt;
    }
    return found != nullptr && (IsGroupPassword(found->sg_passwd) || ListsOtherMember(found->sg_adm) ||
                                ListsOtherMember(found->sg_mem));
}

// True for the group of this user alone as the system makes one for each user: the user's own group,
// named as the user.
bool IsOwnPersonalGroup(const struct group& group) {
    std::vector<char> buffer(4096);
    struct passwd user {};
    struct passwd* known = nullptr;
    return ::getpwuid_r(::geteuid(), &user, buffer.data(), buffer.size(), &known) == 0 && known != nullptr &&
           known->pw_gid == group.gr_gid && std::string_view(known->pw_name) == group.gr_name;
}

// True when the group may hold a user other than this one and the super-user: one the group database
// or its shadow names as a member or an administrator (a name it does not know counts), one whose own
// group it is in the user database, or anybody with the group's password. Where the shadow cannot be
// read, any group but this user's personal one may hold anybody.
bool MayHoldOtherMember(gid_t gid) {
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    int error = 0;
    while ((error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 24)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr) {
        return true;  // the group cannot be looked up: its members are unknown
    }
    if (ListsOtherMember(found->gr_mem) || IsGroupPassword(found->gr_passwd)) {
        return true;
    }
    const std::optional<bool> shadow = ShadowHoldsOtherMember(found->gr_name);
    if (shadow.value_or(!IsOwnPersonalGroup(*found))) {
        return true;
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
    if ((info.st_mode & S_IWGRP) == 0 || !MayHoldOtherMember(info.st_gid)) {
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

// What a path is checked for: a folder the program makes its files in (and the folders on the way),
// or what is read, listed, loaded, connected to or run through it.
enum class EUse { kMake, kRead };

// What is in the way, and why.
struct SInTheWay {
    EInTheWay kind = EInTheWay::kNothing;
    std::string why;
};

SInTheWay Changeable(std::string why) {
    return {EInTheWay::kChangeable, std::move(why)};
}

SInTheWay AnotherUsers(const std::string& path, uid_t owner, const std::string& more = {}) {
    return {EInTheWay::kAnotherUsers,
            path + " belongs to another user (uid " + std::to_string(owner) + ")" + more};
}

// What makes the folder or file `path` with `info` untrusted with what it holds; nothing when it can be
// trusted. A sticky folder others may write (as /tmp) is trusted on the way, where only its entry is
// looked at; at the end of what is read through it, whatever anybody put in it would be read.
SInTheWay WhyNotTrusted(const std::string& path, const struct stat& info, EUse use, bool last) {
    if (!IsTrustedOwner(info.st_uid)) {
        return AnotherUsers(path, info.st_uid);
    }
    if (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0 && (use == EUse::kMake || !last)) {
        return {};  // others' entries in it are checked where they are on the way
    }
    if (const std::string who = WhoElseMayWrite(info); !who.empty()) {
        return Changeable(path + " may be changed by " + who);
    }
    return {};
}

// WhyNotOwnFolder (a folder to make files in), and with `use` kRead WhyNotOwnPath.
SInTheWay WhatIsInTheWayOf(const std::string& folder, EUse use) {
    const bool lastMayBeFile = use == EUse::kRead;
    if (folder.empty() || folder[0] != '/') {
        return Changeable("\"" + folder + "\" is not an absolute " + (lastMayBeFile ? "path" : "folder"));
    }
    std::vector<std::string> resolved;  // the folders walked through, as names from the root
    struct stat current {};
    if (::stat("/", &current) != 0) {
        return Changeable("cannot inspect /: " + std::generic_category().message(errno));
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
                return Changeable("cannot inspect " + Joined(resolved) + ": " +
                                  std::generic_category().message(errno));
            }
            continue;
        }
        const std::string parent = Joined(resolved);
        resolved.push_back(name);
        const std::string path = Joined(resolved);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                // Made from here on, in a folder checked above; but what is read there is whatever
                // anybody who may make names in that folder made first.
                if (const std::string who = use == EUse::kRead ? WhoElseMayWrite(current) : std::string();
                    !who.empty()) {
                    return Changeable(path + " is not there, and " + parent + " may be changed by " + who);
                }
                return {};
            }
            // Behind a folder this user may not pass through (of its own or the super-user's, as
            // checked above) lies nothing it could read or run.
            if (lastMayBeFile && errno == EACCES) {
                return {};
            }
            return Changeable("cannot inspect " + path + ": " + std::generic_category().message(errno));
        }
        // In a folder every user may write, only an entry's owner may replace it.
        if (IsSharedSticky(current) && !IsTrustedOwner(info.st_uid)) {
            return AnotherUsers(path, info.st_uid, " in the shared folder " + parent);
        }
        if (S_ISLNK(info.st_mode)) {
            if (++hops > kMaxOwnFolderLinkHops) {
                return Changeable("cannot follow the links of " + folder + ": " +
                                  std::generic_category().message(ELOOP));
            }
            std::string target(4096, '\0');
            const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
            if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
                return Changeable("cannot follow the link " + path);
            }
            target.resize(static_cast<std::size_t>(length));
            resolved.pop_back();
            if (target[0] == '/') {
                resolved.clear();
                if (::stat("/", &current) != 0) {
                    return Changeable("cannot inspect /: " + std::generic_category().message(errno));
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
                    return WhyNotTrusted(path, info, use, true);
                }
                return IsTrustedOwner(info.st_uid) ? SInTheWay() : AnotherUsers(path, info.st_uid);
            }
            return Changeable(path + " is not a folder");
        }
        if (SInTheWay found = WhyNotTrusted(path, info, use, pending.empty());
            found.kind != EInTheWay::kNothing) {
            return found;
        }
        current = info;
    }
    return {};
}

// Closes the folder when the scope ends.
struct SFolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// What WhatIsInTheWayBelow finds in one entry `path` (with `info`) below a folder checked before it; a
// folder to walk further is appended to `pending`, also one others may change (what is another user's
// is told before what others may change, wherever it is).
SInTheWay WhatEntryHolds(const std::string& path, const struct stat& info, std::deque<std::string>& pending) {
    if (!IsTrustedOwner(info.st_uid)) {
        return AnotherUsers(path, info.st_uid);
    }
    if (S_ISLNK(info.st_mode)) {
        // Checked where it leads, the way there included.
        SInTheWay found = WhatIsInTheWayOf(path, EUse::kRead);
        struct stat target {};
        if (found.kind != EInTheWay::kAnotherUsers && ::stat(path.c_str(), &target) == 0 &&
            S_ISDIR(target.st_mode)) {
            pending.push_back(path);
        }
        return found;
    }
    if (S_ISDIR(info.st_mode)) {
        pending.push_back(path);
    }
    // A sticky folder others may write lets them add what is loaded from it.
    if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) {
        if (const std::string who = WhoElseMayWrite(info); !who.empty()) {
            return Changeable(path + " may be changed by " + who);
        }
    }
    return {};
}

}  // namespace

EInTheWay WhatIsInTheWayBelow(const std::string& folder, std::size_t maxEntries, std::string* why) {
    SInTheWay changeable;  // the first entry others may change, told where nothing is another user's
    const auto told = [why](SInTheWay found) {
        if (why != nullptr) {
            *why = std::move(found.why);
        }
        return found.kind;
    };
    std::deque<std::string> pending{folder};
    std::size_t looked = 0;
    while (!pending.empty()) {
        const std::string at = pending.front();
        pending.pop_front();
        const int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            // No folder, or one this user may not list: nothing below it that it could load.
            continue;
        }
        const std::unique_ptr<DIR, SFolderCloser> listing(::fdopendir(fd));
        if (!listing) {
            ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            if (++looked > maxEntries) {
                return told(Changeable("more than " + std::to_string(maxEntries) + " entries below " +
                                       folder + " to check"));
            }
            const std::string path = at + (at.back() == '/' ? "" : "/") + std::string(name);
            struct stat info {};
            if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;  // gone meanwhile
            }
            SInTheWay found = WhatEntryHolds(path, info, pending);
            if (found.kind == EInTheWay::kAnotherUsers) {
                return told(std::move(found));
            }
            if (found.kind == EInTheWay::kChangeable && changeable.kind == EInTheWay::kNothing) {
                changeable = std::move(found);
            }
        }
    }
    return told(std::move(changeable));
}

std::string WhyNotOwnFolder(const std::string& folder) {
    return WhatIsInTheWayOf(folder, EUse::kMake).why;
}

std::string WhyNotOwnPath(const std::string& path) {
    return WhatIsInTheWayOf(path, EUse::kRead).why;
}

EInTheWay WhatIsInTheWay(const std::string& path, std::string* why, bool folderToMakeFilesIn) {
    SInTheWay found = WhatIsInTheWayOf(path, folderToMakeFilesIn ? EUse::kMake : EUse::kRead);
    if (why != nullptr) {
        *why = std::move(found.why);
    }
    return found.kind;
}

}  // namespace paths
