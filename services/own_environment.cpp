#include "services/own_environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "platform/paths/hex_digit.h"
#include "platform/paths/known_folders.h"
#include "platform/paths/listener_owner.h"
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
    kDisplay,       // a local X display served by the user or the super-user, or by nobody
    kZone,          // a time zone's name, not a file
    kPlatform,      // Qt's platform for the local display, or none: xcb, wayland, offscreen
    kLook,          // a number or a list of names with numbers: letters, digits and . , ; = + - _
    kOwnFolder,     // a folder of the user's own by its absolute path, not "/"
    kOwnXdgFolder,  // such a folder, in a run that is not another user's (which saves nothing)
    kTempFolder,    // a folder the user may make files in, by its absolute path
    kOwnPath,       // names nothing another user owns or may change, looked up where it is looked up
    kOwnSocketPath  // a socket of the user's own by its absolute path
};

// The variables a run that keeps only its list keeps as given, and of what kind each must be. A name
// ending in "_" stands for every variable it begins.
constexpr struct {
    std::string_view name;
    EKept kind;
} kKeptAsGiven[] = {
    {"DISPLAY", EKept::kDisplay},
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
    {"XDG_CONFIG_HOME", EKept::kOwnXdgFolder},
    {"XDG_DATA_HOME", EKept::kOwnXdgFolder},
    {"XDG_CACHE_HOME", EKept::kOwnXdgFolder},
    {"XDG_STATE_HOME", EKept::kOwnXdgFolder},
    {"TMPDIR", EKept::kTempFolder},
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

// What the shell keeps of where it was and the mailbox: nothing is read through them.
constexpr std::string_view kReadByNone[] = {"PWD", "OLDPWD", "MAIL"};

// The folders files are made in, each by its own exclusive name (a sticky folder such as /tmp serves).
constexpr std::string_view kFoldersToMakeFilesIn[] = {"TMPDIR"};

// The variables through which the program, Qt, the C, X, print, TLS and D-Bus libraries and the
// desktop's opener read a file, list a folder, load code, connect or run a program. A name ending in
// "_" stands for every variable it begins.
constexpr std::string_view kReadThrough[] = {
    // The program's own, the user's folders, the locale, the time zone
    "ZEPHRA_",
    "HOME",
    "XDG_",
    "TMPDIR",
    "LANG",
    "LANGUAGE",
    "LC_",
    "LOCPATH",
    "NLSPATH",
    "TZ",
    "TZDIR",
    "GCONV_PATH",
    "HOSTALIASES",
    "RESOLV_HOST_CONF",
    "LD_",
    // Qt and its plugins
    "QT_",
    "QML_",
    "QML2_",
    "QTWEBENGINE_",
    "KDE",
    "GTK_",
    "GDK_",
    "GIO_",
    "GSETTINGS_",
    "GST_",
    "GNOME_",
    "DESKTOP_SESSION",
    "ICU_DATA",
    "MAGIC",
    "MAILCAPS",
    // The display, input, fonts and graphics
    "DISPLAY",
    "WAYLAND_",
    "XAUTHORITY",
    "XENVIRONMENT",
    "XCOMPOSE",
    "XCURSOR_",
    "XKB_",
    "XLOCALEDIR",
    "XUSERFILESEARCHPATH",
    "XFILESEARCHPATH",
    "XAPPLRESDIR",
    "XKEYSYMDB",
    "XCMSDB",
    "XMODIFIERS",
    "ICEAUTHORITY",
    "SESSION_MANAGER",
    "FONTCONFIG_",
    "LIBGL_",
    "__EGL_",
    "__GLX_",
    "MESA_",
    "VK_",
    "LIBVA_",
    "VDPAU_",
    "TERMINFO",
    "INPUTRC",
    // Buses, agents and sound
    "DBUS_",
    "AT_SPI_",
    "IBUS_",
    "SSH_AUTH_SOCK",
    "GPG_AGENT_INFO",
    "GNUPGHOME",
    "PULSE_",
    "ALSA_",
    "PIPEWIRE_",
    // Printing and the network's certificates and settings
    "CUPS_",
    "OPENSSL_",
    "SSL_",
    "CURL_",
    "SSLKEYLOGFILE",
    // Programs run by the opener and the libraries
    "PATH",
    "BROWSER",
    "EDITOR",
    "VISUAL",
    "PAGER",
    "SHELL",
    "TERMINAL",
    "SUDO_ASKPASS",
    "SSH_ASKPASS",
    "LESSOPEN",
    "LESSCLOSE",
    "PYTHONPATH",
    "PYTHONHOME",
    "PERL5LIB",
    "PERLLIB",
};

// The transports of an address that cannot be checked to reach the user's own (TCP), or that run a
// program or have one run: D-Bus's, and the X transport library's (the session manager's).
constexpr std::string_view kUncheckedTransports[] = {
    "tcp:", "nonce-tcp:", "unixexec:", "autolaunch:", "launchd:", "vsock:", "tcp/", "inet/", "inet6/"};

// Where an X display's socket is, by its number; X libraries try the abstract name of the same text
// before the file.
constexpr std::string_view kXSocketFolder = "/tmp/.X11-unix/X";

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

bool IsNamed(std::string_view name, const std::string_view* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view entry = names[i];
        if (entry.back() == '_' ? StartsWith(name, entry) : name == entry) {
            return true;
        }
    }
    return false;
}

// What a value names of anybody else.
enum class EFound {
    kNothing,
    kAnotherUsers,  // a file, folder, socket, display or listener that belongs to another user
    kUntrusted      // what another user may change, what climbs out or cannot be checked
};

struct SFound {
    EFound kind = EFound::kNothing;
    std::string why;
};

// One question about a run's values: the working folder they are looked up in, and the local
// listeners, asked of the kernel once when a value needs them.
class CLookup {
public:
    explicit CLookup(const std::string& workingFolder) : m_workingFolder(workingFolder) {}
    const std::string& WorkingFolder() const { return m_workingFolder; }
    // The owner of the listener at `address` (an abstract name with its leading NUL); nothing when no
    // socket listens there. `known` is false when the kernel could not be asked.
    std::optional<uid_t> ListenerOwner(const std::string& address, bool& known) {
        if (!m_listeners) {
            m_listeners = paths::LocalListeners();
        }
        known = m_listeners->has_value();
        if (!known) {
            return std::nullopt;
        }
        const auto found = (*m_listeners)->find(address);
        return found != (*m_listeners)->end() ? std::optional<uid_t>(found->second) : std::nullopt;
    }

private:
    std::string m_workingFolder;
    std::optional<std::optional<std::map<std::string, uid_t>>> m_listeners;
};

bool IsTrustedUser(uid_t uid) {
    return uid == ::geteuid() || uid == 0;
}

// An abstract name as the log shows it: "@" for its leading NUL, control bytes as "?".
std::string Shown(const std::string& address) {
    std::string shown = address[0] == '\0' ? "@" + address.substr(1) : address;
    for (char& c : shown) {
        c = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    return shown;
}

// Whose the listener at the abstract name (with its leading NUL) is: another user's, or one that
// cannot be checked to be the user's own (none listens, the kernel cannot be asked).
SFound WhatAbstractNames(const std::string& address, CLookup& lookup) {
    bool known = false;
    const std::optional<uid_t> owner = lookup.ListenerOwner(address, known);
    if (owner && !IsTrustedUser(*owner)) {
        return {EFound::kAnotherUsers, "the socket " + Shown(address) + " belongs to another user (uid " +
                                           std::to_string(*owner) + ")"};
    }
    if (!owner) {
        return {EFound::kUntrusted, "no listener of the user's own has the abstract name " + Shown(address) +
                                        (known ? "" : " (the kernel does not tell who listens)")};
    }
    return {};
}

// What an absolute path names of anybody else: what is in its way (paths::WhatIsInTheWay, for a folder
// to make files in where `toMakeFilesIn`), or the listener of the abstract name of the same text, which
// the X transport tries first.
SFound WhatPathNames(const std::string& path, CLookup& lookup, bool toMakeFilesIn = false) {
    std::string why;
    switch (paths::WhatIsInTheWay(path, &why, toMakeFilesIn)) {
        case paths::EInTheWay::kAnotherUsers:
            return {EFound::kAnotherUsers, why};
        case paths::EInTheWay::kChangeable:
            return {EFound::kUntrusted, why};
        case paths::EInTheWay::kNothing:
            break;
    }
    bool known = false;
    if (const std::optional<uid_t> owner = lookup.ListenerOwner(std::string(1, '\0') + path, known);
        owner && !IsTrustedUser(*owner)) {
        return {EFound::kAnotherUsers,
                "the socket @" + path + " belongs to another user (uid " + std::to_string(*owner) + ")"};
    }
    return {};
}

// The X display's number when `display` names a local one (":0", ":0.1", "unix:0", "unix/:0"), else
// nothing (TCP, a path, no display).
std::optional<std::string> LocalDisplayNumber(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view host = display.substr(0, colon);
    if (const std::size_t slash = host.find('/'); slash != std::string_view::npos) {
        const std::string_view protocol = host.substr(0, slash);
        if (protocol != "unix" && protocol != "local") {
            return std::nullopt;
        }
        host.remove_prefix(slash + 1);
    }
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if ((!host.empty() && host != "unix") || number.empty() ||
        number.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(number);
}

// Who serves the local X display: its socket's file and the listener of its abstract name, which the
// X library tries first; nothing found where nobody serves it.
SFound WhatDisplayNames(const std::string& number, CLookup& lookup) {
    const std::string socket = std::string(kXSocketFolder) + number;
    SFound found = WhatPathNames(socket, lookup);
    if (found.kind == EFound::kUntrusted) {
        // Nobody serves it (no socket there to check, none by the abstract name): nothing of anybody's.
        bool known = false;
        if (::access(socket.c_str(), F_OK) != 0 && errno == ENOENT &&
            !lookup.ListenerOwner(std::string(1, '\0') + socket, known) && known) {
            return {};
        }
    }
    return found;
}

// The addresses in a value that cannot be checked (kUncheckedTransports), and those by an abstract
// name ("abstract=<name>", the name %-decoded as D-Bus writes it), whose listener must be the user's.
SFound WhatAddressesName(std::string_view value, CLookup& lookup) {
    SFound untrusted;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find_first_of(";,", start);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        const std::string_view entry = value.substr(start, end - start);
        for (const std::string_view transport : kUncheckedTransports) {
            if (StartsWith(entry, transport) && untrusted.kind == EFound::kNothing) {
                untrusted = {EFound::kUntrusted, "the address " + std::string(entry.substr(0, 64)) +
                                                     " cannot be checked to reach the user's own"};
            }
        }
        if (const std::size_t at = entry.find("abstract="); at != std::string_view::npos) {
            const std::string name = PercentDecoded(entry.substr(at + std::string_view("abstract=").size()));
            SFound found = WhatAbstractNames(std::string(1, '\0') + name, lookup);
            if (found.kind == EFound::kAnotherUsers) {
                return found;
            }
            if (found.kind == EFound::kUntrusted && untrusted.kind == EFound::kNothing) {
                untrusted = found;
            }
        }
        start = end + 1;
    }
    return untrusted;
}

// What the value of the variable names of anybody else: another user's (wherever it stands in the
// value) before what is untrusted (the first such part). A relative part counts where it names
// something in the working folder.
SFound WhatItNames(std::string_view name, std::string_view value, CLookup& lookup) {
    SFound untrusted;
    const auto note = [&untrusted, name](SFound found, const std::string& part) {
        found.why = std::string(name) + " names " + part + ": " + found.why;
        if (untrusted.kind == EFound::kNothing) {
            untrusted = std::move(found);
        }
    };
    if (name == "DISPLAY") {
        if (const std::optional<std::string> number = LocalDisplayNumber(value)) {
            SFound found = WhatDisplayNames(*number, lookup);
            if (found.kind == EFound::kAnotherUsers) {
                found.why = "DISPLAY names the display :" + *number + ": " + found.why;
                return found;
            }
            if (found.kind == EFound::kUntrusted) {
                note(found, "the display :" + *number);
            }
        }
    }
    if (SFound found = WhatAddressesName(value, lookup); found.kind != EFound::kNothing) {
        found.why = std::string(name) + " names " + found.why;
        if (found.kind == EFound::kAnotherUsers) {
            return found;
        }
        if (untrusted.kind == EFound::kNothing) {
            untrusted = std::move(found);
        }
    }
    std::set<std::string> checked;  // a part that comes again is looked at once
    const std::string& workingFolder = lookup.WorkingFolder();
    const bool toMakeFilesIn = IsNamed(name, kFoldersToMakeFilesIn, std::size(kFoldersToMakeFilesIn));
    for (const std::string& part : PartsOf(value)) {
        if (!checked.insert(part).second) {
            continue;
        }
        SFound found;
        if (part[0] == '/') {
            found = WhatPathNames(part, lookup, toMakeFilesIn);
        } else if (Climbs(part)) {
            found = {EFound::kUntrusted, "it leads out of the folders it is looked up in"};
        } else if (workingFolder.empty()) {
            if (part.find('/') != std::string::npos) {
                found = {EFound::kUntrusted, "a path in a working folder that cannot be told"};
            }
        } else {
            // A word that names nothing in the working folder names nothing there.
            const std::string first = part.substr(0, part.find('/'));
            struct stat info {};
            if (::lstat(paths::JoinPath(workingFolder, first).c_str(), &info) == 0) {
                found = WhatPathNames(paths::JoinPath(workingFolder, part), lookup, toMakeFilesIn);
            }
        }
        if (found.kind == EFound::kAnotherUsers) {
            found.why = std::string(name) + " names " + part + ": " + found.why;
            return found;
        }
        if (found.kind == EFound::kUntrusted) {
            note(found, part);
        }
    }
    return untrusted;
}

bool IsKeptKind(EKept kind, std::string_view name, std::string_view value, CLookup& lookup,
                bool anotherUsersRun) {
    const std::string text(value);
    switch (kind) {
        case EKept::kName:
            return value.find('/') == std::string_view::npos;
        case EKept::kDisplay: {
            const std::optional<std::string> number = LocalDisplayNumber(value);
            return number && value.find('/') == std::string_view::npos &&
                   WhatDisplayNames(*number, lookup).kind == EFound::kNothing;
        }
        case EKept::kZone:
            return !NamesATimeZoneFile(value);
        case EKept::kPlatform:
            return IsLocalPlatform(value);
        case EKept::kLook:
            return IsLookValue(value);
        case EKept::kOwnXdgFolder:
            if (anotherUsersRun) {
                return false;
            }
            [[fallthrough]];
        case EKept::kOwnFolder:
            return paths::IsCleanAbsolutePath(text) && text.find_first_not_of('/') != std::string::npos &&
                   paths::WhyNotOwnPath(text).empty();
        case EKept::kTempFolder:
            return paths::IsCleanAbsolutePath(text) && paths::WhyNotOwnFolder(text).empty();
        case EKept::kOwnPath:
            return WhatItNames(name, value, lookup).kind == EFound::kNothing;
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
    if (std::string why; paths::WhatIsInTheWay(workingFolder, &why) == paths::EInTheWay::kAnotherUsers) {
        return "the working folder " + workingFolder + " is not the user's own: " + why;
    }
    CLookup lookup(workingFolder);
    for (const std::string& variable : variables) {
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string_view text = variable;
        const std::string_view name = text.substr(0, equals);
        if (IsNamed(name, kReadByNone, std::size(kReadByNone))) {
            continue;
        }
        if (SFound found = WhatItNames(name, text.substr(equals + 1), lookup);
            found.kind == EFound::kAnotherUsers) {
            return std::move(found.why);
        }
    }
    return {};
}

std::string WhyNotKept(std::string_view name, std::string_view value, const std::string& workingFolder) {
    if (!IsNamed(name, kReadThrough, std::size(kReadThrough))) {
        return {};
    }
    CLookup lookup(workingFolder);
    SFound found = WhatItNames(name, value, lookup);
    return found.kind != EFound::kNothing ? std::move(found.why) : std::string();
}

bool IsKeptAsGiven(std::string_view name, std::string_view value, const std::string& workingFolder,
                   bool anotherUsersRun) {
    for (const auto& kept : kKeptAsGiven) {
        const bool named = kept.name.back() == '_' ? StartsWith(name, kept.name) : name == kept.name;
        if (named) {
            CLookup lookup(workingFolder);
            return IsKeptKind(kept.kind, name, value, lookup, anotherUsersRun);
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
