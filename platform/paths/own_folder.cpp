#include "platform/paths/own_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gshadow.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace paths {

namespace {

// More links in a row than this are taken for a loop, as the kernel does.
constexpr int kMaxOwnFolderLinkHops = 40;

// Calls `take` with each name of `path` between its slashes, but empty and "." names, in their order.
template <typename Take>
void ForEachName(std::string_view path, Take&& take) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, slash - start);
        if (!name.empty() && name != ".") {
            take(name);
        }
        start = slash + 1;
    }
}

// Puts the names of `path` on the stack of names still to walk, the first on top (at the back).
void PushNamesOf(std::string_view path, std::vector<std::string>& pending) {
    std::vector<std::string> names;
    ForEachName(path, [&names](std::string_view name) { names.emplace_back(name); });
    pending.insert(pending.end(), std::make_move_iterator(names.rbegin()),
                   std::make_move_iterator(names.rend()));
}

// `path` as its names give it ("/usr/share" for "/usr//share/").
std::string Spelled(std::string_view path) {
    std::string spelled;
    ForEachName(path, [&spelled](std::string_view name) {
        spelled += '/';
        spelled += name;
    });
    return spelled.empty() ? "/" : spelled;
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

// A folder others may write whose sticky bit lets only an entry's owner replace it (as /tmp), told by
// who else may write it.
bool IsSharedSticky(const struct stat& info, const std::string& whoElseMayWrite) {
    return (info.st_mode & S_ISVTX) != 0 && !whoElseMayWrite.empty();
}

// The kernel's own file systems, which show its state (processes, devices, control groups) rather than
// anything a program loads: /proc, /sys and those mounted below it.
bool IsKernelsOwnFileSystem(int fd) {
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(system.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// Closes the folder when the scope ends.
struct SFolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

FolderId IdOf(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

}  // namespace

// What the checks learn while they live.
struct CFolderChecks::SState {
    // What a path is checked for: a folder the program makes its files in (and the folders on the way),
    // or what is read, listed, loaded, connected to or run through it.
    enum class EUse { kMake, kRead };
    // What is in the way, and why.
    struct SInTheWay {
        EInTheWay kind = EInTheWay::kNothing;
        std::string why;
    };
    static SInTheWay Changeable(std::string why) { return {EInTheWay::kChangeable, std::move(why)}; }
    static SInTheWay AnotherUsers(const std::string& path, uid_t owner, const std::string& more = {}) {
        return {EInTheWay::kAnotherUsers,
                path + " belongs to another user (uid " + std::to_string(owner) + ")" + more};
    }
    // What lstat told of a path of real folders (no link on the way to its last name).
    struct SLooked {
        int error = 0;  // errno of lstat; 0 when it told
        struct stat info {};
        std::string target;  // where a link leads; empty when it could not be read
    };
    // Where the way to a path ended, and what was in it.
    struct SWay {
        SInTheWay found;
        bool there = false;  // the path leads to something, followed through its links:
        mode_t mode = 0;     // its type and mode
        FolderId id{};       // its device and inode
    };
    // One real folder below a folder asked about.
    struct SFolder {
        std::string path;             // by which it was first reached
        bool listed = false;          // its entries have been looked at (as far as the bound let them)
        SInTheWay anotherUsers;       // the first entry of another user's in it
        SInTheWay changeable;         // the first entry another user may change
        std::vector<FolderId> below;  // its sub-folders and the folders its links lead to
    };

    explicit SState(std::size_t bound) : maxEntries(bound) {}

    const SLooked& Look(const std::string& path);
    bool MayHoldOtherMember(gid_t gid);
    bool IsAdministratorsGroup(gid_t gid);
    std::string WhoElseMayWrite(const struct stat& info);
    SInTheWay WhyNotTrusted(const std::string& path, const struct stat& info, EUse use, bool last);
    const SWay& Way(const std::string& path, EUse use);
    SWay FindWay(const std::string& path, EUse use);
    void List(const FolderId& id);
    std::optional<FolderId> FolderAt(const std::string& path);
    SInTheWay Below(const std::string& folder);

    std::size_t maxEntries;
    std::size_t listedEntries = 0;
    std::unordered_map<std::string, SLooked> looked;
    std::map<gid_t, bool> otherMembers;                // MayHoldOtherMember by group
    std::optional<std::set<gid_t>> administrators;     // the groups that may write kSystemPath
    std::unordered_map<std::string, SWay> waysToMake;  // by path, as asked and as spelled
    std::unordered_map<std::string, SWay> waysToRead;
    std::map<FolderId, SFolder> folders;
    std::map<FolderId, SInTheWay> belowFolders;  // Below's answer by the folder asked about
};

const CFolderChecks::SState::SLooked& CFolderChecks::SState::Look(const std::string& path) {
    const auto known = looked.find(path);
    if (known != looked.end()) {
        return known->second;
    }
    SLooked& entry = looked[path];
    if (::lstat(path.c_str(), &entry.info) != 0) {
        entry.error = errno;
    } else if (S_ISLNK(entry.info.st_mode)) {
        std::string target(4096, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            entry.target = std::move(target);
        }
    }
    return entry;
}

bool CFolderChecks::SState::MayHoldOtherMember(gid_t gid) {
    const auto known = otherMembers.find(gid);
    if (known != otherMembers.end()) {
        return known->second;
    }
    return otherMembers[gid] = paths::MayHoldOtherMember(gid);
}

bool CFolderChecks::SState::IsAdministratorsGroup(gid_t gid) {
    if (!administrators) {
        administrators.emplace();
        const std::string_view list = kSystemPath;
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            // A link among them (/bin) counts where it leads.
            struct stat info {};
            if (::stat(std::string(list.substr(start, end - start)).c_str(), &info) == 0 &&
                S_ISDIR(info.st_mode) && info.st_uid == 0 && (info.st_mode & S_IWGRP) != 0 &&
                (info.st_mode & S_IWOTH) == 0) {
                administrators->insert(info.st_gid);
            }
            start = end + 1;
        }
    }
    return administrators->count(gid) != 0;
}

// Who but this user and the super-user may change what the file or folder with `info` holds (the
// names in a folder): "every user", "the other members of the group <name> (gid <n>)"; "" for nobody.
// A group that holds only this user (a user's own group) or the super-user changes nothing, nor does
// the administrators' (who may already change what the super-user runs).
std::string CFolderChecks::SState::WhoElseMayWrite(const struct stat& info) {
    if ((info.st_mode & S_IWOTH) != 0) {
        return "every user";
    }
    if ((info.st_mode & S_IWGRP) == 0 || IsAdministratorsGroup(info.st_gid) ||
        !MayHoldOtherMember(info.st_gid)) {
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

// What makes the folder or file `path` with `info` untrusted with what it holds; nothing when it can be
// trusted. A sticky folder others may write (as /tmp) is trusted on the way, where only its entry is
// looked at; at the end of what is read through it, whatever anybody put in it would be read.
CFolderChecks::SState::SInTheWay CFolderChecks::SState::WhyNotTrusted(const std::string& path,
                                                                      const struct stat& info, EUse use,
                                                                      bool last) {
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

const CFolderChecks::SState::SWay& CFolderChecks::SState::Way(const std::string& path, EUse use) {
    // Asked as it was asked before, or in another spelling of one path ("/usr/share", "/usr//share/"),
    // it has the same answer.
    auto& known = use == EUse::kMake ? waysToMake : waysToRead;
    if (const auto found = known.find(path); found != known.end()) {
        return found->second;
    }
    const std::string spelled = !path.empty() && path[0] == '/' ? Spelled(path) : path;
    auto found = known.find(spelled);
    if (found == known.end()) {
        SWay way = FindWay(spelled, use);
        // A path to nothing, with nothing in its way, is not kept: a list of a great many such paths
        // would hold their answers for nothing, where each is found again from what its way learnt.
        static const SWay kNothingThere;
        if (!way.there && way.found.kind == EInTheWay::kNothing) {
            return kNothingThere;
        }
        found = known.emplace(spelled, std::move(way)).first;
    }
    return known.emplace(path, found->second).first->second;
}

// WhyNotOwnFolder (a folder to make files in), and with `use` kRead WhyNotOwnPath; with where it ends.
CFolderChecks::SState::SWay CFolderChecks::SState::FindWay(const std::string& folder, EUse use) {
    const bool lastMayBeFile = use == EUse::kRead;
    if (folder.empty() || folder[0] != '/') {
        return {Changeable("\"" + folder + "\" is not an absolute " + (lastMayBeFile ? "path" : "folder"))};
    }
    // The folders walked through, as a path of real folders from the root, and where each name in it
    // begins.
    std::string resolved;
    std::vector<std::size_t> starts;
    const auto shown = [&resolved] { return resolved.empty() ? std::string("/") : resolved; };
    if (Look("/").error != 0) {
        return {Changeable("cannot inspect /: " + std::generic_category().message(Look("/").error))};
    }
    struct stat current = Look("/").info;
    std::vector<std::string> pending;  // the names still to walk, the next at the back
    PushNamesOf(folder, pending);
    int hops = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == "..") {
            if (!starts.empty()) {
                resolved.resize(starts.back());
                starts.pop_back();
            }
            const SLooked& up = Look(shown());
            if (up.error != 0) {
                return {Changeable("cannot inspect " + shown() + ": " +
                                   std::generic_category().message(up.error))};
            }
            current = up.info;
            continue;
        }
        const std::string parent = shown();
        starts.push_back(resolved.size());
        resolved += '/';
        resolved += name;
        const std::string& path = resolved;
        const SLooked& entry = Look(path);
        const struct stat& info = entry.info;
        if (entry.error != 0) {
            if (entry.error == ENOENT) {
                // Made from here on, in a folder checked above; but what is read there is whatever
                // anybody who may make names in that folder made first.
                if (const std::string who = use == EUse::kRead ? WhoElseMayWrite(current) : std::string();
                    !who.empty()) {
                    return {Changeable(path + " is not there, and " + parent + " may be changed by " + who)};
                }
                return {};
            }
            // Behind a folder this user may not pass through (of its own or the super-user's, as
            // checked above) lies nothing it could read or run.
            if (lastMayBeFile && entry.error == EACCES) {
                return {};
            }
            return {
                Changeable("cannot inspect " + path + ": " + std::generic_category().message(entry.error))};
        }
        // In a folder every user may write, only an entry's owner may replace it.
        if (IsSharedSticky(current, WhoElseMayWrite(current)) && !IsTrustedOwner(info.st_uid)) {
            return {AnotherUsers(path, info.st_uid, " in the shared folder " + parent)};
        }
        if (S_ISLNK(info.st_mode)) {
            if (++hops > kMaxOwnFolderLinkHops) {
                return {Changeable("cannot follow the links of " + folder + ": " +
                                   std::generic_category().message(ELOOP))};
            }
            if (entry.target.empty()) {
                return {Changeable("cannot follow the link " + path)};
            }
            const std::string target = entry.target;
            resolved.resize(starts.back());
            starts.pop_back();
            if (target[0] == '/') {
                resolved.clear();
                starts.clear();
                current = Look("/").info;
            }
            PushNamesOf(target, pending);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            if (lastMayBeFile && pending.empty()) {
                // What a file holds is read as it is: a file others may write is theirs. A socket, a
                // pipe or a device is its owner's, whoever may write to it.
                return {S_ISREG(info.st_mode)         ? WhyNotTrusted(path, info, use, true)
                        : IsTrustedOwner(info.st_uid) ? SInTheWay()
                                                      : AnotherUsers(path, info.st_uid),
                        true, info.st_mode, IdOf(info)};
            }
            return {Changeable(path + " is not a folder")};
        }
        if (SInTheWay found = WhyNotTrusted(path, info, use, pending.empty());
            found.kind != EInTheWay::kNothing) {
            return {std::move(found)};
        }
        current = info;
    }
    return {{}, true, current.st_mode, IdOf(current)};
}

// Looks at the entries of the folder `id` once, as far as the bound of entries lets it: another
// user's entry or one others may change is noted, and the folders below it and those its links lead
// to are noted to be listed in turn.
void CFolderChecks::SState::List(const FolderId& id) {
    SFolder& folder = folders[id];
    if (folder.listed) {
        return;
    }
    folder.listed = true;
    const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;  // no folder, or one this user may not list: nothing below it that it could load
    }
    const std::unique_ptr<DIR, SFolderCloser> listing(::fdopendir(fd));
    struct stat opened {};
    if (!listing) {
        ::close(fd);
        return;
    }
    // Another folder there now than the one noted, or one of the kernel's: nothing to list.
    if (::fstat(fd, &opened) != 0 || IdOf(opened) != id || IsKernelsOwnFileSystem(fd)) {
        return;
    }
    const auto note = [&folder](SInTheWay found) {
        SInTheWay& first = found.kind == EInTheWay::kAnotherUsers ? folder.anotherUsers : folder.changeable;
        if (first.kind == EInTheWay::kNothing) {
            first = std::move(found);
        }
    };
    const auto below = [this, &folder](const struct stat& info, const std::string& path) {
        const FolderId found = IdOf(info);
        SFolder& next = folders[found];
        if (next.path.empty()) {
            next.path = path;
        }
        folder.below.push_back(found);
    };
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (listedEntries >= maxEntries) {
            return;
        }
        ++listedEntries;
        const std::string path = folder.path + (folder.path.back() == '/' ? "" : "/") + std::string(name);
        struct stat info {};
        if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone meanwhile
        }
        if (!IsTrustedOwner(info.st_uid)) {
            note(AnotherUsers(path, info.st_uid));
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            // Checked where it leads, the way there included; a folder there is listed too, also one
            // others may change (what another user owns in it is told first).
            const SWay& way = Way(path, EUse::kRead);
            if (way.found.kind != EInTheWay::kNothing) {
                note(way.found);
            }
            struct stat target {};
            if (way.found.kind != EInTheWay::kAnotherUsers && ::stat(path.c_str(), &target) == 0 &&
                S_ISDIR(target.st_mode)) {
                below(target, path);
            }
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            below(info, path);
        }
        // A sticky folder others may write lets them add what is loaded from it.
        if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) {
            if (const std::string who = WhoElseMayWrite(info); !who.empty()) {
                note(Changeable(path + " may be changed by " + who));
            }
        }
    }
}

std::optional<FolderId> CFolderChecks::SState::FolderAt(const std::string& path) {
    // Where the way to it is trusted, its end is known already.
    const SWay& way = Way(path, EUse::kRead);
    if (way.there) {
        return S_ISDIR(way.mode) ? std::optional<FolderId>(way.id) : std::nullopt;
    }
    struct stat info {};
    if (way.found.kind == EInTheWay::kNothing || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;  // nothing there, or nothing that can be reached
    }
    return IdOf(info);
}

// What another user owns below `folder`, wherever it is, else the first of what others may change,
// in the order the folders are reached from it.
CFolderChecks::SState::SInTheWay CFolderChecks::SState::Below(const std::string& folder) {
    const std::optional<FolderId> at = FolderAt(folder);
    if (!at) {
        return {};
    }
    const FolderId start = *at;
    if (const auto known = belowFolders.find(start); known != belowFolders.end()) {
        return known->second;
    }
    if (SFolder& first = folders[start]; first.path.empty()) {
        first.path = Spelled(folder);
    }
    SInTheWay changeable;
    SInTheWay found;
    std::deque<FolderId> pending{start};
    std::set<FolderId> reached{start};
    while (!pending.empty()) {
        const FolderId id = pending.front();
        pending.pop_front();
        List(id);
        const SFolder& listed = folders[id];
        if (listed.anotherUsers.kind != EInTheWay::kNothing) {
            found = listed.anotherUsers;
            break;
        }
        if (changeable.kind == EInTheWay::kNothing) {
            changeable = listed.changeable;
        }
        for (const FolderId& next : listed.below) {
            if (reached.insert(next).second) {
                pending.push_back(next);
            }
        }
    }
    return belowFolders[start] = found.kind != EInTheWay::kNothing ? found : changeable;
}

CFolderChecks::CFolderChecks(std::size_t maxEntries) : m_state(std::make_unique<SState>(maxEntries)) {}

CFolderChecks::~CFolderChecks() = default;

EInTheWay CFolderChecks::WhatIsInTheWay(const std::string& path, std::string* why, bool folderToMakeFilesIn) {
    const SState::SWay& way =
        m_state->Way(path, folderToMakeFilesIn ? SState::EUse::kMake : SState::EUse::kRead);
    if (why != nullptr) {
        *why = way.found.why;
    }
    return way.found.kind;
}

std::optional<FolderId> CFolderChecks::FolderAt(const std::string& path) {
    return m_state->FolderAt(path);
}

EInTheWay CFolderChecks::WhatIsInTheWayBelow(const std::string& folder, std::string* why) {
    SState::SInTheWay found = m_state->Below(folder);
    if (why != nullptr) {
        *why = std::move(found.why);
    }
    return found.kind;
}

std::string WhyNotOwnFolder(const std::string& folder) {
    std::string why;
    CFolderChecks().WhatIsInTheWay(folder, &why, true);
    return why;
}

std::string WhyNotOwnPath(const std::string& path) {
    std::string why;
    CFolderChecks().WhatIsInTheWay(path, &why);
    return why;
}

EInTheWay WhatIsInTheWay(const std::string& path, std::string* why, bool folderToMakeFilesIn) {
    return CFolderChecks().WhatIsInTheWay(path, why, folderToMakeFilesIn);
}

}  // namespace paths
