#include "platform/paths/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/paths/own_folder.h"
#include "platform/paths/user_variables.h"

namespace paths {

namespace {

// The user's variable (as the program was started with it) when it names an absolute path, else "".
std::string AbsoluteFromEnvironment(const char* name) {
    const std::optional<std::string> value = UserVariable(name);
    return value && !value->empty() && (*value)[0] == '/' ? *value : std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string UserDataHome(bool create) {
    std::string folder = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (folder.empty()) {
        folder = AbsoluteFromEnvironment("HOME");
        if (folder.empty()) {
            return {};
        }
        folder = JoinPath(WithoutTrailingSlashes(folder), ".local/share");
    }
    folder = WithoutTrailingSlashes(folder);
    if (!IsCleanAbsolutePath(folder)) {
        return {};
    }
    if (create && !CreateFolderTree(folder, 0700)) {
        return {};
    }
    return folder;
}

std::string DatabaseHome() {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

std::string ExecutablePath() {
    std::vector<char> buffer(kMaxPathBytes + 1);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool CreateFolderTree(const std::string& folder, mode_t mode, std::string* why) {
    const auto fail = [&](std::string reason) {
        if (why != nullptr) {
            *why = std::move(reason);
        }
        return false;
    };
    if (folder.empty() || folder[0] != '/') {
        return fail("\"" + folder + "\" is not an absolute folder");
    }
    if (std::string reason = WhyNotOwnFolder(folder); !reason.empty()) {
        return fail(std::move(reason));
    }
    // Walk down from the root, making each missing level.
    std::size_t position = 1;
    while (position <= folder.size()) {
        std::size_t slash = folder.find('/', position);
        if (slash == std::string::npos) {
            slash = folder.size();
        }
        const std::string level = folder.substr(0, slash);
        if (slash > position && ::mkdir(level.c_str(), mode) != 0 && errno != EEXIST) {
            return fail("cannot make the folder " + level + ": " + std::generic_category().message(errno));
        }
        position = slash + 1;
    }
    if (!IsDirectory(folder)) {
        return fail("cannot make the folder " + folder + ": something else is in its place");
    }
    return true;
}

bool IsCleanAbsolutePath(std::string_view path) {
    if (path.empty() || path[0] != '/' || path.size() > kMaxPathBytes) {
        return false;
    }
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        if (path.substr(start, slash - start) == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/') {
        joined += '/';
    }
    joined += name;
    return joined;
}

}  // namespace paths
