#include "platform/paths/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/paths/known_folders.h"
#include "platform/paths/own_folder.h"
#include "platform/paths/run_folder_lock.h"

namespace paths {

namespace {

// A local socket's address holds at most 107 bytes.
constexpr std::size_t kMaxSocketPathBytes = 107;
// A fresh folder of one run: the prefix and mkdtemp's six characters.
constexpr std::string_view kFreshFolderPrefix = "zephra-";
// The longest host or display name a folder name carries.
constexpr std::size_t kMaxNamePartBytes = 64;

std::string SystemMessage(int error) {
    return std::generic_category().message(error);
}

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string TrimmedFolder(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// `text` as part of a file name: letters, digits, ".", "-" and "_" kept, anything else "_".
std::string NamePart(const std::string& text) {
    std::string part;
    for (const char c : text.substr(0, kMaxNamePartBytes)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        part += plain ? c : '_';
    }
    return part;
}

// "runtime-<host>[-<display>]": the X display, else the Wayland display (a name in the session's
// runtime folder is taken with that folder's path, as two users' sessions both have "wayland-0").
std::string SessionFolderName(const std::string& preferred) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) {
        host[0] = '\0';
    }
    std::string display = EnvironmentText("DISPLAY");
    if (display.empty()) {
        display = EnvironmentText("WAYLAND_DISPLAY");
        if (!display.empty() && display[0] != '/' && !preferred.empty()) {
            display = JoinPath(preferred, display);
        }
    }
    std::string name = "runtime-" + NamePart(host[0] != '\0' ? std::string(host) : std::string("localhost"));
    if (!display.empty()) {
        name += "-" + NamePart(display);
    }
    return name;
}

// "" when `folder` is the user's alone (a real folder of this user's that no other user may write);
// else a clause that says why not, naming the folder.
std::string WhyNotPrivateFolder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return "cannot inspect " + folder + ": " + SystemMessage(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return folder + " is a link";
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " is not a folder";
    }
    if (info.st_uid != ::geteuid()) {
        return folder + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return folder + " may be changed by other users";
    }
    return {};
}

std::string WhyTooLong(const std::string& folder, std::size_t roomBelow) {
    if (folder.size() + roomBelow <= kMaxSocketPathBytes) {
        return {};
    }
    return folder + " is too long for a socket in it (" + std::to_string(folder.size()) + " bytes, at most " +
           std::to_string(kMaxSocketPathBytes - roomBelow) + ")";
}

// The user's cache folders to try, each an absolute clean path, none twice.
std::vector<std::string> CacheFolderCandidates() {
    std::vector<std::string> candidates;
    const auto add = [&candidates](const std::string& folder) {
        const std::string clean = TrimmedFolder(folder);
        if (!IsCleanAbsolutePath(clean)) {
            return;
        }
        for (const std::string& known : candidates) {
            if (known == clean) {
                return;
            }
        }
        candidates.push_back(clean);
    };
    add(EnvironmentText("XDG_CACHE_HOME"));
    const std::string home = TrimmedFolder(EnvironmentText("HOME"));
    if (IsCleanAbsolutePath(home)) {
        add(JoinPath(home, ".cache"));
    }
    // The home the user database names stands in for a HOME that is not the user's own.
    if (const std::string own = DatabaseHome();
        !own.empty() && (!IsCleanAbsolutePath(home) || !WhyNotOwnFolder(home).empty())) {
        add(JoinPath(TrimmedFolder(own), ".cache"));
    }
    return candidates;
}

// Makes `folder` (mode 0700) where it is missing and closes it to other users where it is the
// user's own but open; "" when it is then the user's alone, else why not.
std::string MakePrivateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot make the folder " + folder + ": " + SystemMessage(errno);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return "cannot close the folder " + folder + " to other users: " + SystemMessage(errno);
    }
    return WhyNotPrivateFolder(folder);
}

// The folder in the cache folder `cache`, made where missing; "" with `why` set when it cannot be had.
std::string HomeFolder(const std::string& cache, const std::string& name, std::size_t roomBelow,
                       std::string& why) {
    const std::string parent = JoinPath(cache, "zephra");
    const std::string folder = JoinPath(parent, name);
    if (why = WhyTooLong(folder, roomBelow); !why.empty()) {
        return {};
    }
    // Only this user (or the super-user) can make or change a name on the way.
    if (!CreateFolderTree(parent, 0700, &why)) {
        return {};
    }
    if (why = MakePrivateFolder(folder); !why.empty()) {
        return {};
    }
    return folder;
}

// Where a fresh folder goes: $TMPDIR when it names an absolute folder of the user's (or a shared
// sticky one) short enough for a socket in the fresh folder, else /tmp.
std::string FreshFolderParent(std::size_t roomBelow, std::string& why) {
    const std::string pattern = "/zephra-XXXXXX";
    std::string base = TrimmedFolder(EnvironmentText("TMPDIR"));
    if (IsCleanAbsolutePath(base) && base.size() + pattern.size() + roomBelow <= kMaxSocketPathBytes &&
        WhyNotOwnFolder(base).empty()) {
        return base;
    }
    base = "/tmp";
    if (why = WhyNotOwnFolder(base); !why.empty()) {
        return {};
    }
    return base;
}

}  // namespace

CRuntimeFolder::CRuntimeFolder(const std::string& preferred, std::size_t roomBelow) {
    if (preferred.empty()) {
        m_why = "XDG_RUNTIME_DIR is not set";
    } else if (!IsCleanAbsolutePath(preferred)) {
        m_why = "the runtime folder \"" + preferred + "\" is not an absolute folder";
    } else if (m_why = WhyNotPrivateFolder(preferred); m_why.empty()) {
        if (m_why = WhyTooLong(preferred, roomBelow); m_why.empty()) {
            m_kind = EKind::kSession;
            m_path = preferred;
            return;
        }
    }

    const std::string name = SessionFolderName(preferred);
    for (const std::string& cache : CacheFolderCandidates()) {
        std::string why;
        const std::string folder = HomeFolder(cache, name, roomBelow, why);
        if (!folder.empty()) {
            m_kind = EKind::kHome;
            m_path = folder;
            return;
        }
        m_why += ", and " + why;
    }

    std::string why;
    const std::string parent = FreshFolderParent(roomBelow, why);
    if (parent.empty()) {
        m_why += ", and " + why;
        return;
    }
    std::string pattern = JoinPath(parent, std::string(kFreshFolderPrefix) + "XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_why += ", and cannot make a fresh folder in " + parent + ": " + SystemMessage(errno);
        return;
    }
    m_freshLock = HoldRunFolderLock(pattern);
    if (m_freshLock < 0) {
        m_why += ", and cannot lock the fresh folder " + pattern + ": " + SystemMessage(errno);
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        return;
    }
    m_kind = EKind::kFresh;
    m_path = pattern;
}

CRuntimeFolder::~CRuntimeFolder() {
    if (m_kind == EKind::kFresh) {
        // The run's own folder (mode 0700): nothing in it is anyone else's, and links in it are
        // removed, never followed.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        ::close(m_freshLock);
    }
}

void CRuntimeFolder::RemoveFreshFoldersOfEndedRuns(
    const std::string& inUse, const std::function<void(const std::string&)>& beforeRemoving) {
    // The folder in use by what it is, whichever spelling names it.
    struct stat used {};
    const bool knowsUsed = !inUse.empty() && ::stat(inUse.c_str(), &used) == 0;
    std::vector<std::string> parents = {"/tmp"};
    if (const std::string given = TrimmedFolder(EnvironmentText("TMPDIR"));
        IsCleanAbsolutePath(given) && given != "/tmp" && WhyNotOwnFolder(given).empty()) {
        parents.push_back(given);
    }
    for (const std::string& parent : parents) {
        std::error_code failed;
        for (std::filesystem::directory_iterator it(parent, failed), end; !failed && it != end;
             it.increment(failed)) {
            const std::string name = it->path().filename().string();
            const std::string folder = it->path().string();
            struct stat info {};
            // mkdtemp's six characters after the prefix, a folder of this user's that is no link.
            if (name.size() != kFreshFolderPrefix.size() + 6 || name.rfind(kFreshFolderPrefix, 0) != 0 ||
                ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
                (knowsUsed && info.st_dev == used.st_dev && info.st_ino == used.st_ino) ||
                !RunOfFolderEnded(folder)) {
                continue;
            }
            beforeRemoving(folder);
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
}

}  // namespace paths
