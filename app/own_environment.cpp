#include "app/own_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>

#include "platform/paths/hex_digit.h"
#include "platform/paths/known_folders.h"
#include "platform/paths/own_folder.h"

extern char** environ;

namespace own_environment {

namespace {

// What stands between the parts of a list, an address or a command, quotes and brackets around a
// path in a command's code among them.
constexpr std::string_view kSeparators = ":;,=| \t\n'\"()";

// What a value on the list must be to be kept as given.
enum class EKept {
    kName,          // a name, no path: no "/"
    kZone,          // a time zone's name, not a file
    kPlatform,      // Qt's platform for the local display, or none: xcb, wayland, offscreen
    kLook,          // a number or a list of names with numbers: letters, digits and . , ; = + - _
    kOwnFolder,     // a folder of the user's own by its absolute path, not "/"
    kOwnPath,       // names nothing of another user, looked up where the program looks it up
    kOwnSocketPath  // a socket of the user's own by its absolute path
};

// The variables a run that keeps only its list keeps as given, and of what kind each must be. A name
// ending in "_" stands for every variable it begins.
constexpr struct {
    std::string_view name;
    EKept kind;
} kKeptAsGiven[] = {
    {"DISPLAY", EKept::kName},
    {"LANG", EKept::kName},
    {"LANGUAGE", EKept::kName},
    {"LC_", EKept::kName},
    {"TERM", EKept::kName},
    {"COLORTERM", EKept::kName},
    {"TZ", EKept::kZone},
    {"QT_QPA_PLATFORM", EKept::kPlatform},
    // Look settings that name no file.
    {"QT_SCALE_FACTOR", EKept::kLook},
    {"QT_SCREEN_SCALE_FACTORS", EKept::kLook},
    {"QT_AUTO_SCREEN_SCALE_FACTOR", EKept::kLook},
    {"QT_ENABLE_HIGHDPI_SCALING", EKept::kLook},
    {"QT_SCALE_FACTOR_ROUNDING_POLICY", EKept::kLook},
    {"QT_FONT_DPI", EKept::kLook},
    // The user's folders; where they are not the user's own the run sets its own.
    {"HOME", EKept::kOwnFolder},
    {"XDG_CONFIG_HOME", EKept::kOwnFolder},
    {"XDG_DATA_HOME", EKept::kOwnFolder},
    {"XDG_CACHE_HOME", EKept::kOwnFolder},
    {"XDG_STATE_HOME", EKept::kOwnFolder},
    {"TMPDIR", EKept::kOwnPath},
    {"ZEPHRA_", EKept::kOwnPath},
    {"CUPS_SERVER", EKept::kOwnSocketPath},
};

// The variables that say who runs the program: by a user's name, or by a user id.
constexpr struct {
    const char* name;
    bool byId;
} kWhoRuns[] = {{"USER", false},    {"LOGNAME", false},   {"SUDO_USER", false},
                {"SUDO_UID", true}, {"PKEXEC_UID", true}, {"DOAS_USER", false}};

// Qt's platforms that show on the local display, or nowhere.
constexpr std::string_view kLocalPlatforms[] = {"xcb", "wayland", "offscreen"};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// True when a relative path has a ".." part: it leads out of whatever folder it is looked up in.
bool Climbs(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        if (path.substr(start, slash - start) == "..") {
            return true;
        }
        start = slash + 1;
    }
    return false;
}

// A time zone named by a file's path rather than by its name: the C library reads that file wherever
// it is.
bool NamesATimeZoneFile(std::string_view zone) {
    if (StartsWith(zone, ":")) {
        zone.remove_prefix(1);
    }
    return StartsWith(zone, "/") || Climbs(zone);
}

// The text with each "%XX" turned into its byte, as addresses carry paths ("%2fhome%2fann"); a "%"
// without two hex digits after it, and "%00", stay as they are.
std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? paths::HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? paths::HexValue(text[i + 2]) : -1;
        if (low < 0 || high * 16 + low == 0) {
            decoded += text[i];
            continue;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// The parts of a value between its separators; where it holds "%", first as decoded (whole, then each
// part on its own), then as written.
std::vector<std::string> PartsOf(std::string_view value) {
    std::vector<std::string> parts;
    const auto split = [&parts](std::string_view text) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find_first_of(kSeparators, start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            if (end > start) {
                parts.emplace_back(text.substr(start, end - start));
            }
            start = end + 1;
        }
    };
    split(value);
    if (value.find('%') == std::string_view::npos) {
        return parts;
    }
    std::vector<std::string> written;
    written.swap(parts);
    split(PercentDecoded(value));
    for (const std::string& part : written) {
        if (part.find('%') != std::string::npos) {
            parts.push_back(PercentDecoded(part));
        }
    }
    parts.insert(parts.end(), written.begin(), written.end());
    return parts;
}

// The user id a user's name or a number names; nothing for a name the user database does not know
// and for what is no number.
std::optional<uid_t> UserIdOf(const std::string& text, bool byId) {
    if (byId) {
        char* end = nullptr;
        errno = 0;
        const unsigned long id = std::strtoul(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno != 0 || text[0] == '-' || id != static_cast<uid_t>(id)) {
            return std::nullopt;
        }
        return static_cast<uid_t>(id);
    }
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwnam_r(text.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    return found->pw_uid;
}

// Why the value of a variable that says who runs the program names another user; "" when it names
// the running user or is empty.
std::string WhyAnotherUserRuns(const char* name, bool byId, const std::string& value) {
    if (value.empty()) {
        return {};
    }
    const std::optional<uid_t> user = UserIdOf(value, byId);
    if (user && *user == ::geteuid()) {
        return {};
    }
    std::string shown = value.substr(0, 64);
    for (char& c : shown) {
        c = static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    return std::string(name) + " names another user (" + (byId ? "uid " : "") + shown + ")";
}

bool IsLookValue(std::string_view value) {
    for (const char c : value) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == ',' || c == ';' || c == '=' || c == '+' || c == '-' || c == '_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

bool IsLocalPlatform(std::string_view value) {
    // Qt tries a list of platforms ("wayland;xcb") in turn.
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(';', start);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        bool local = false;
        for (const std::string_view platform : kLocalPlatforms) {
            local = local || value.substr(start, end - start) == platform;
        }
        if (!local) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsKeptKind(EKept kind, std::string_view name, std::string_view value, const std::string& workingFolder) {
    const std::string text(value);
    switch (kind) {
        case EKept::kName:
            return value.find('/') == std::string_view::npos;
        case EKept::kZone:
            return !NamesATimeZoneFile(value);
        case EKept::kPlatform:
            return IsLocalPlatform(value);
        case EKept::kLook:
            return IsLookValue(value);
        case EKept::kOwnFolder:
            return paths::IsCleanAbsolutePath(text) && text.find_first_not_of('/') != std::string::npos &&
                   paths::WhyNotOwnFolder(text).empty();
        case EKept::kOwnPath:
            return WhyNotOwn(name, value, workingFolder).empty();
        case EKept::kOwnSocketPath:
            return paths::IsCleanAbsolutePath(text) && paths::WhyNotOwnPath(text).empty();
    }
    return false;
}

}  // namespace

std::string WorkingFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (std::size_t{1} << 20)) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::string folder(buffer.data());
    // A working folder that was removed is told as "(unreachable)...": not a folder to look in.
    return !folder.empty() && folder[0] == '/' ? folder : std::string();
}

std::string WhyNotOwn(std::string_view name, std::string_view value, const std::string& workingFolder) {
    std::set<std::string> checked;  // a part that comes again is looked at once
    for (const std::string& part : PartsOf(value)) {
        if (!checked.insert(part).second) {
            continue;
        }
        std::string why;
        if (part[0] == '/') {
            why = paths::WhyNotOwnPath(part);
        } else if (Climbs(part)) {
            return std::string(name) + " names " + part +
                   ", which leads out of the folders it is looked up in";
        } else if (!workingFolder.empty()) {
            why = paths::WhyNotOwnPath(paths::JoinPath(workingFolder, part));
        } else if (part.find('/') != std::string::npos) {
            why = "a path in a working folder that cannot be told";
        }
        if (!why.empty()) {
            return std::string(name) + " names " + part + ": " + why;
        }
    }
    return {};
}

std::string WhyAnotherUsersRun(const std::vector<std::string>& variables, const std::string& workingFolder) {
    for (const auto& [name, byId] : kWhoRuns) {
        const std::string prefix = std::string(name) + "=";
        for (const std::string& variable : variables) {
            if (StartsWith(variable, prefix)) {
                if (std::string why = WhyAnotherUserRuns(name, byId, variable.substr(prefix.size()));
                    !why.empty()) {
                    return why;
                }
            }
        }
    }
    if (workingFolder.empty()) {
        return "the working folder cannot be told";
    }
    if (const std::string why = paths::WhyNotOwnFolder(workingFolder); !why.empty()) {
        return "the working folder " + workingFolder + " is not the user's own: " + why;
    }
    for (const std::string& variable : variables) {
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string_view text = variable;
        if (std::string why = WhyNotOwn(text.substr(0, equals), text.substr(equals + 1), workingFolder);
            !why.empty()) {
            return why;
        }
    }
    return {};
}

bool IsKeptAsGiven(std::string_view name, std::string_view value, const std::string& workingFolder) {
    for (const auto& kept : kKeptAsGiven) {
        const bool named = kept.name.back() == '_' ? StartsWith(name, kept.name) : name == kept.name;
        if (named) {
            return IsKeptKind(kept.kind, name, value, workingFolder);
        }
    }
    return false;
}

std::vector<std::string> CurrentVariables() {
    std::vector<std::string> variables;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    return variables;
}

}  // namespace own_environment
