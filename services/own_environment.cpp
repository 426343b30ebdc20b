#include "services/own_environment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/paths/known_folders.h"
#include "platform/paths/listener_owner.h"
#include "platform/paths/own_folder.h"
#include "platform/paths/percent_decoding.h"
#include "services/x_display.h"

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

// The variables that name folders from below which code is loaded or what decides the programs that
// run, each with the sub-folders that are ("" for everything below): Qt's plugins by their kind in
// sub-folders and its QML modules, the modules of the C library, the X library's locales and input
// methods, GTK's, GIO's, OpenSSL's and the graphics drivers' modules, the desktop's configuration (the
// opener's choice of application among it); and the data folders' applications and MIME types, from
// which the desktop's opener chooses the program it runs. Fonts, icons, cursors and themes are data
// that no program runs, and are not walked. The folders are walked at every start, not remembered:
// what is loaded is what is there at that start; each real folder once (paths::CFolderChecks).
constexpr std::string_view kDataFolders[] = {"applications", "mime"};
constexpr std::string_view kEverythingBelow[] = {""};
constexpr struct {
    std::string_view name;
    const std::string_view* below;
    std::size_t count;
} kLoadedFromBelow[] = {
    {"QT_PLUGIN_PATH", kEverythingBelow, 1},
    {"QT_QPA_PLATFORM_PLUGIN_PATH", kEverythingBelow, 1},
    {"QML_IMPORT_PATH", kEverythingBelow, 1},
    {"QML2_IMPORT_PATH", kEverythingBelow, 1},
    {"GCONV_PATH", kEverythingBelow, 1},
    {"XLOCALEDIR", kEverythingBelow, 1},
    {"GTK_PATH", kEverythingBelow, 1},
    {"GIO_MODULE_DIR", kEverythingBelow, 1},
    {"GIO_EXTRA_MODULES", kEverythingBelow, 1},
    {"GDK_PIXBUF_MODULEDIR", kEverythingBelow, 1},
    {"OPENSSL_MODULES", kEverythingBelow, 1},
    {"OPENSSL_ENGINES", kEverythingBelow, 1},
    {"LIBGL_DRIVERS_PATH", kEverythingBelow, 1},
    {"LIBVA_DRIVERS_PATH", kEverythingBelow, 1},
    {"XDG_CONFIG_DIRS", kEverythingBelow, 1},
    {"XDG_DATA_DIRS", kDataFolders, std::size(kDataFolders)},
    {"XDG_DATA_HOME", kDataFolders, std::size(kDataFolders)},
};

// The lists of folders the libraries read entry by entry, each folder in turn.
constexpr std::string_view kFolderLists[] = {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};

// The variables whose addresses the X transport library reaches by the abstract name of a path's
// text before its file (the session manager's): where the kernel does not tell who listens there,
// such an address cannot be checked.
constexpr std::string_view kReachedByAbstractNameFirst[] = {"SESSION_MANAGER"};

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

// Calls `take` with each part of a value between its separators, until it returns false; where the
// value holds "%", first as decoded (whole, then each part on its own, as addresses carry paths:
// "%2fhome%2fann"), then as written. A text whose escapes do not decode (paths::PercentDecoded) is no
// address and is read as written only ("firefox %s"). A list of a few hundred thousand entries is
// split in one pass, a byte looked up at a time, and nothing of it kept.
template <typename Take>
bool ForEachPart(std::string_view value, Take&& take) {
    static const std::array<bool, 256> separator = [] {
        std::array<bool, 256> table{};
        for (const char c : kSeparators) {
            table[static_cast<unsigned char>(c)] = true;
        }
        return table;
    }();
    std::deque<std::string> decodedTexts;  // what `take` was given stays while the parts are taken
    const auto split = [&take, &decodedTexts](std::string_view text, bool onlyEscaped) {
        std::size_t start = 0;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (at != text.size() && !separator[static_cast<unsigned char>(text[at])]) {
                continue;
            }
            const std::string_view part = text.substr(start, at - start);
            start = at + 1;
            if (part.empty() || (onlyEscaped && part.find('%') == std::string_view::npos)) {
                continue;
            }
            if (!onlyEscaped) {
                if (!take(part)) {
                    return false;
                }
            } else if (std::optional<std::string> decoded = paths::PercentDecoded(part);
                       decoded && !take(std::string_view(decodedTexts.emplace_back(std::move(*decoded))))) {
                return false;
            }
        }
        return true;
    };
    if (value.find('%') != std::string_view::npos) {
        if (std::optional<std::string> decoded = paths::PercentDecoded(value);
            decoded && !split(decodedTexts.emplace_back(std::move(*decoded)), false)) {
            return false;
        }
        if (!split(value, true)) {
            return false;
        }
    }
    return split(value, false);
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

}  // namespace

// What the checks of one run's environment learn while they live.
struct CChecks::SState {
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

    SState(std::vector<std::string> given, std::string folder)
        : variables(std::move(given)), workingFolder(std::move(folder)), judged(variables.size()) {}
    const std::string& WorkingFolder() const { return workingFolder; }
    paths::CFolderChecks& Folders() { return folders; }

    // The owner of the listener at `address` (an abstract name with its leading NUL); nothing when no
    // socket listens there. `known` is false when the kernel could not be asked.
    std::optional<uid_t> ListenerOwner(const std::string& address, bool& known) {
        if (!listeners) {
            listeners = paths::LocalListeners();
        }
        known = listeners->has_value();
        if (!known) {
            return std::nullopt;
        }
        const auto found = (*listeners)->find(address);
        return found != (*listeners)->end() ? std::optional<uid_t>(found->second) : std::nullopt;
    }

    // The owner of the TCP listener a connection to `address` (with its port) meets on this machine:
    // one bound to that address, else one bound to every address (an IPv6 one takes IPv4 connections
    // too); nothing when none listens. `known` is false when the kernel could not be asked.
    std::optional<uid_t> TcpListenerOwner(const sockaddr_storage& address, bool& known) {
        if (!tcpListeners) {
            tcpListeners = paths::LocalTcpListeners();
        }
        known = tcpListeners->has_value();
        if (!known) {
            return std::nullopt;
        }
        std::array<unsigned char, 16> ip{};
        std::uint16_t port = 0;
        bool v4 = address.ss_family == AF_INET;
        if (v4) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(address);
            std::memcpy(ip.data(), &in.sin_addr, 4);
            port = ntohs(in.sin_port);
        } else {
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
            std::memcpy(ip.data(), &in6.sin6_addr, 16);
            port = ntohs(in6.sin6_port);
            if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
                v4 = true;
                std::memmove(ip.data(), ip.data() + 12, 4);
                std::fill(ip.begin() + 4, ip.end(), 0);
            }
        }
        // As IPv6 writes an IPv4 address: ::ffff:a.b.c.d.
        std::array<unsigned char, 16> mapped{};
        mapped[10] = mapped[11] = 0xFF;
        std::memcpy(mapped.data() + 12, ip.data(), 4);
        const std::array<unsigned char, 16> any{};
        for (const bool exact : {true, false}) {
            for (const paths::STcpListener& listener : **tcpListeners) {
                const bool meets =
                    listener.port == port &&
                    (exact ? (listener.family == AF_INET
                                  ? v4 && std::memcmp(listener.address.data(), ip.data(), 4) == 0
                                  : listener.address == (v4 ? mapped : ip))
                           : listener.address == any && (v4 || listener.family == AF_INET6));
                if (meets) {
                    return listener.owner;
                }
            }
        }
        return std::nullopt;
    }

    std::vector<std::string> variables;  // "NAME=value"
    std::string workingFolder;
    std::vector<std::optional<SFound>> judged;  // what each variable's value names, once asked
    paths::CFolderChecks folders;
    std::optional<std::optional<std::map<std::string, uid_t>>> listeners;
    std::optional<std::optional<std::vector<paths::STcpListener>>> tcpListeners;
};

namespace {

using EFound = CChecks::SState::EFound;
using SFound = CChecks::SState::SFound;
// One question about a run's values: the working folder they are looked up in, what they name, the
// local listeners, asked of the kernel once when a value needs them, and the folders' checks.
using CLookup = CChecks::SState;

bool IsTrustedUser(uid_t uid) {
    return uid == ::geteuid() || uid == 0;
}

// An abstract name as the log shows it: "@" for its leading NUL, control bytes as "?".
std::string Shown(const std::string& address) {
    std::string shown = !address.empty() && address[0] == '\0' ? "@" + address.substr(1) : address;
    for (char& c : shown) {
        c = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    return shown;
}

// Whose the listener at the abstract name (with its leading NUL) is, as a clause: another user's, or
// one that cannot be checked to be the user's own (none listens, the kernel cannot be asked).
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
// the X transport tries first; where it is `reachedByAbstractName` (kReachedByAbstractNameFirst), a
// listener there that the kernel does not name cannot be checked.
SFound WhatPathNames(const std::string& path, CLookup& lookup, bool toMakeFilesIn = false,
                     bool reachedByAbstractName = false) {
    std::string why;
    switch (lookup.Folders().WhatIsInTheWay(path, &why, toMakeFilesIn)) {
        case paths::EInTheWay::kAnotherUsers:
            return {EFound::kAnotherUsers, why};
        case paths::EInTheWay::kChangeable:
            return {EFound::kUntrusted, why};
        case paths::EInTheWay::kNothing:
            break;
    }
    bool known = false;
    const std::optional<uid_t> owner = lookup.ListenerOwner(std::string(1, '\0') + path, known);
    if (owner && !IsTrustedUser(*owner)) {
        return {EFound::kAnotherUsers,
                "the socket @" + path + " belongs to another user (uid " + std::to_string(*owner) + ")"};
    }
    if (!known && reachedByAbstractName) {
        return {EFound::kUntrusted, "the kernel does not tell who listens at @" + path};
    }
    return {};
}

// What is loaded from below the folder `path` (of the variable `name`, kLoadedFromBelow) of anybody
// else: the sub-folders it is loaded from, their way and everything below them.
SFound WhatIsLoadedFromBelow(std::string_view name, const std::string& path, CLookup& lookup) {
    for (const auto& loaded : kLoadedFromBelow) {
        if (loaded.name != name || !lookup.Folders().FolderAt(path)) {
            continue;
        }
        for (std::size_t i = 0; i < loaded.count; ++i) {
            const std::string folder =
                loaded.below[i].empty() ? path : paths::JoinPath(path, std::string(loaded.below[i]));
            std::string why;
            paths::EInTheWay found = loaded.below[i].empty() ? paths::EInTheWay::kNothing
                                                             : lookup.Folders().WhatIsInTheWay(folder, &why);
            if (found == paths::EInTheWay::kNothing) {
                found = lookup.Folders().WhatIsInTheWayBelow(folder, &why);
            }
            if (found != paths::EInTheWay::kNothing) {
                return {found == paths::EInTheWay::kAnotherUsers ? EFound::kAnotherUsers : EFound::kUntrusted,
                        why};
            }
        }
    }
    return {};
}

// An address of this machine as a listener's is written: "127.0.0.1:6010", "[::1]:6010".
std::string AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(in.sin_port));
    }
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6.sin6_port));
}

// Who serves the display an X client reaches by its name, in the order the X library tries.
enum class EServer {
    kNoneElse,     // the user or the super-user, or nobody: nothing listens where the library connects
    kAnotherUser,  // another user's listener or socket
    kRemote,       // a host that is not this machine
    kUnchecked     // a name by which the library reaches no display, or a server that cannot be told
};

struct SServer {
    EServer who = EServer::kNoneElse;
    std::string why;  // a clause that says whose, or what cannot be told
};

SServer ServedBy(uid_t owner, const std::string& socket) {
    if (IsTrustedUser(owner)) {
        return {};
    }
    return {EServer::kAnotherUser, socket + " belongs to another user (uid " + std::to_string(owner) + ")"};
}

// Who serves a display on `host` over TCP: the first of its addresses where something listens decides,
// as it takes the library's connection; a host that is not this machine cannot be checked, nor a
// listener where the kernel does not tell whose it is (no sock_diag): such a display is not kept.
SServer WhoServesOverTcp(const std::string& host, std::uint16_t port, CLookup& lookup) {
    for (const sockaddr_storage& address : x_display::AddressesOf(host, port)) {
        if (!x_display::IsThisMachines(address)) {
            return {EServer::kRemote, host + " is not this machine"};
        }
        bool known = false;
        if (const std::optional<uid_t> owner = lookup.TcpListenerOwner(address, known)) {
            return ServedBy(*owner, "the TCP listener " + AddressText(address));
        }
        if (!known) {
            return {EServer::kUnchecked, "the kernel does not tell who listens at " + AddressText(address)};
        }
    }
    return {};
}

// Who serves the display `display` names: the listener of its socket's abstract name, which the X
// library tries first, else its socket's file where one listens there (the file's way and owner as
// paths::WhatIsInTheWay sees them), else over TCP (":<n>" after its socket, or a host's). Where the
// kernel does not tell who listens under the abstract name, anybody may: the library would connect to
// whoever took the name first, whatever the file says, so the server cannot be told.
SServer WhoServes(std::string_view display, CLookup& lookup) {
    const x_display::SRoute route = x_display::RouteOf(display);
    if (!route.readable) {
        return {EServer::kUnchecked, "which is no display the X library reaches"};
    }
    if (!route.socket.empty()) {
        bool known = false;
        if (const std::optional<uid_t> owner =
                lookup.ListenerOwner(std::string(1, '\0') + route.socket, known)) {
            return ServedBy(*owner, "the socket @" + route.socket);
        }
        if (!known) {
            return {EServer::kUnchecked,
                    "whose server cannot be told: the kernel does not tell who listens at @" + route.socket};
        }
        std::string why;
        const paths::EInTheWay inTheWay = lookup.Folders().WhatIsInTheWay(route.socket, &why);
        struct stat info {};
        const bool there = ::lstat(route.socket.c_str(), &info) == 0 || errno != ENOENT;
        if (inTheWay == paths::EInTheWay::kAnotherUsers) {
            return {EServer::kAnotherUser, why};
        }
        if (there && inTheWay == paths::EInTheWay::kChangeable) {
            return {EServer::kUnchecked, "whose server cannot be told: " + why};
        }
        // A socket nobody listens on refuses the library, which goes on to TCP.
        if (there && lookup.ListenerOwner(route.socket, known)) {
            return {};
        }
    }
    if (!route.tcpHost.empty()) {
        SServer server = WhoServesOverTcp(route.tcpHost, route.tcpPort, lookup);
        if (server.who == EServer::kUnchecked) {
            server.why = "whose server cannot be told: " + server.why;
        }
        return server;
    }
    return {};
}

// What the display a DISPLAY value names is of anybody else: served by another user, or a name by
// which the X library reaches no display, or no server that can be told; a display on another machine
// only where `remoteKept` is false.
SFound WhatDisplayNames(std::string_view value, CLookup& lookup, bool remoteKept) {
    const SServer server = WhoServes(value, lookup);
    const std::string named = "DISPLAY names " + Shown(std::string(value)) + ", ";
    switch (server.who) {
        case EServer::kNoneElse:
            return {};
        case EServer::kAnotherUser:
            return {EFound::kAnotherUsers, named + "which another user serves: " + server.why};
        case EServer::kRemote:
            if (remoteKept) {
                return {};
            }
            return {EFound::kUntrusted, named + "a display of another machine (" + server.why + ")"};
        case EServer::kUnchecked:
            return {EFound::kUntrusted, named + server.why};
    }
    return {};
}

// The addresses in a value that cannot be checked (kUncheckedTransports), those by a path or an
// abstract name that does not decode (D-Bus %-encodes them; ForEachPart gives the paths that do), and
// those by an abstract name whose listener is not the user's. Each told as "the address <address>:
// <clause>".
SFound WhatAddressesName(std::string_view value, CLookup& lookup) {
    static constexpr std::string_view kPath = "path=";
    static constexpr std::string_view kAbstract = "abstract=";
    static constexpr const char* kUndecodable =
        " does not decode (a \"%\" without two hex digits, or \"%00\")";
    SFound untrusted;
    std::size_t start = 0;
    while (start <= value.size()) {
        // One pass over a value of any length.
        const std::size_t end =
            static_cast<std::size_t>(std::find_if(value.begin() + static_cast<std::ptrdiff_t>(start),
                                                  value.end(), [](char c) { return c == ';' || c == ','; }) -
                                     value.begin());
        const std::string_view entry = value.substr(start, end - start);
        const std::string address = "the address " + Shown(std::string(entry.substr(0, 64))) + ": ";
        const auto note = [&untrusted, &address](const std::string& why) {
            if (untrusted.kind == EFound::kNothing) {
                untrusted = {EFound::kUntrusted, address + why};
            }
        };
        for (const std::string_view transport : kUncheckedTransports) {
            if (StartsWith(entry, transport)) {
                note("it cannot be checked to reach the user's own");
            }
        }
        if (const std::size_t at = entry.find(kPath);
            at != std::string_view::npos && !paths::PercentDecoded(entry.substr(at + kPath.size()))) {
            note(std::string("its path") + kUndecodable);
        }
        if (const std::size_t at = entry.find(kAbstract); at != std::string_view::npos) {
            const std::optional<std::string> name =
                paths::PercentDecoded(entry.substr(at + kAbstract.size()));
            if (!name) {
                note(std::string("its abstract name") + kUndecodable);
            } else if (SFound found = WhatAbstractNames(std::string(1, '\0') + *name, lookup);
                       found.kind == EFound::kAnotherUsers) {
                found.why = address + found.why;
                return found;
            } else if (found.kind == EFound::kUntrusted) {
                note(found.why);
            }
        }
        start = end + 1;
    }
    return untrusted;
}

// What the value of the variable names of anybody else: another user's (wherever it stands in the
// value) before what is untrusted (the first such part). A relative part counts where it names
// something in the working folder. A display is judged as the X library reaches it (WhatDisplayNames).
SFound FindWhatItNames(std::string_view name, std::string_view value, CLookup& lookup) {
    if (name == "DISPLAY") {
        return WhatDisplayNames(value, lookup, true);
    }
    SFound untrusted;
    const auto note = [&untrusted, name](SFound found, const std::string& part) {
        found.why = std::string(name) + " names " + part + ": " + found.why;
        if (untrusted.kind == EFound::kNothing) {
            untrusted = std::move(found);
        }
    };
    if (SFound found = WhatAddressesName(value, lookup); found.kind != EFound::kNothing) {
        found.why = std::string(name) + " names " + found.why;
        if (found.kind == EFound::kAnotherUsers) {
            return found;
        }
        if (untrusted.kind == EFound::kNothing) {
            untrusted = std::move(found);
        }
    }
    // A part that comes again is looked at once (its text lives while the parts are taken).
    std::unordered_set<std::string_view> checked;
    const std::string& workingFolder = lookup.WorkingFolder();
    const bool toMakeFilesIn = IsNamed(name, kFoldersToMakeFilesIn, std::size(kFoldersToMakeFilesIn));
    const bool reachedByAbstractName =
        IsNamed(name, kReachedByAbstractNameFirst, std::size(kReachedByAbstractNameFirst));
    SFound anotherUsers;
    ForEachPart(value, [&](const std::string_view part) {
        if (!checked.insert(part).second) {
            return true;
        }
        SFound found;
        std::string path;  // where the part leads, when it leads anywhere
        if (part[0] == '/') {
            path = part;
        } else if (Climbs(part)) {
            found = {EFound::kUntrusted, "it leads out of the folders it is looked up in"};
        } else if (workingFolder.empty()) {
            if (part.find('/') != std::string_view::npos) {
                found = {EFound::kUntrusted, "a path in a working folder that cannot be told"};
            }
        } else {
            // A word that names nothing in the working folder names nothing there.
            const std::string_view first = part.substr(0, part.find('/'));
            struct stat info {};
            if (::lstat(paths::JoinPath(workingFolder, first).c_str(), &info) == 0) {
                path = paths::JoinPath(workingFolder, part);
            }
        }
        if (!path.empty()) {
            found = WhatPathNames(path, lookup, toMakeFilesIn, reachedByAbstractName);
            if (found.kind == EFound::kNothing) {
                found = WhatIsLoadedFromBelow(name, path, lookup);
            }
        }
        if (found.kind == EFound::kAnotherUsers) {
            found.why = std::string(name) + " names " + std::string(part) + ": " + found.why;
            anotherUsers = std::move(found);
            return false;
        }
        if (found.kind == EFound::kUntrusted) {
            note(found, std::string(part));
        }
        return true;
    });
    return anotherUsers.kind != EFound::kNothing ? anotherUsers : untrusted;
}

// The name and value of the variable `index` of the checks; both empty for a text without "=".
std::pair<std::string_view, std::string_view> NameAndValue(const CLookup& lookup, std::size_t index) {
    const std::string_view variable = lookup.variables[index];
    const std::size_t equals = variable.find('=');
    if (equals == std::string_view::npos) {
        return {};
    }
    return {variable.substr(0, equals), variable.substr(equals + 1)};
}

// What the value of the variable `index` names of anybody else (FindWhatItNames), judged once.
const SFound& WhatItNames(CLookup& lookup, std::size_t index) {
    std::optional<SFound>& judged = lookup.judged[index];
    if (!judged) {
        const auto [name, value] = NameAndValue(lookup, index);
        judged = FindWhatItNames(name, value, lookup);
    }
    return *judged;
}

// Why the value of the variable `index` is not of the kind the list keeps it as; "" when it is.
std::string WhyNotOfItsKind(EKept kind, CLookup& lookup, std::size_t index, bool anotherUsersRun) {
    const auto [name, value] = NameAndValue(lookup, index);
    const std::string text(value);
    const std::string named = std::string(name) + " names " + Shown(text);
    switch (kind) {
        case EKept::kName:
            return value.find('/') == std::string_view::npos ? "" : named + ", a path rather than a name";
        case EKept::kDisplay:
            return WhatDisplayNames(value, lookup, false).why;
        case EKept::kZone:
            return !NamesATimeZoneFile(value) ? "" : named + ", a time zone's file rather than its name";
        case EKept::kPlatform:
            return IsLocalPlatform(value) ? ""
                                          : named + ", a platform that does not show on the local display";
        case EKept::kLook:
            return IsLookValue(value) ? "" : named + ", which is no number or name of a look setting";
        case EKept::kOwnXdgFolder:
            if (anotherUsersRun) {
                return std::string(name) + " is the run's own in a run that is not the running user's";
            }
            [[fallthrough]];
        case EKept::kOwnFolder:
        case EKept::kOwnSocketPath:
        case EKept::kTempFolder: {
            const bool isFolder = kind == EKept::kOwnFolder || kind == EKept::kOwnXdgFolder;
            if (!paths::IsCleanAbsolutePath(text)) {
                return named + ", which is no plain absolute path";
            }
            if (isFolder && text.find_first_not_of('/') == std::string::npos) {
                return named + ", the root folder";
            }
            std::string why;
            lookup.Folders().WhatIsInTheWay(text, &why, kind == EKept::kTempFolder);
            return why.empty() ? "" : named + ": " + why;
        }
        case EKept::kOwnPath:
            return WhatItNames(lookup, index).why;
    }
    return named + ", which the run does not keep";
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

CChecks::CChecks(std::vector<std::string> variables, std::string workingFolder)
    : m_state(std::make_unique<SState>(std::move(variables), std::move(workingFolder))) {}

CChecks::~CChecks() = default;

const std::vector<std::string>& CChecks::Variables() const {
    return m_state->variables;
}

const std::string& CChecks::WorkingFolder() const {
    return m_state->WorkingFolder();
}

std::string WhyAnotherUsersRun(CChecks& checks) {
    CLookup& lookup = checks.State();
    const std::vector<std::string>& variables = lookup.variables;
    const std::string& workingFolder = lookup.WorkingFolder();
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
    if (std::string why;
        lookup.Folders().WhatIsInTheWay(workingFolder, &why) == paths::EInTheWay::kAnotherUsers) {
        return "the working folder " + workingFolder + " is not the user's own: " + why;
    }
    for (std::size_t index = 0; index < variables.size(); ++index) {
        const std::string_view name = NameAndValue(lookup, index).first;
        if (name.empty() || IsNamed(name, kReadByNone, std::size(kReadByNone))) {
            continue;
        }
        if (const SFound& found = WhatItNames(lookup, index); found.kind == EFound::kAnotherUsers) {
            return found.why;
        }
    }
    return {};
}

std::string WhyNotKept(CChecks& checks, std::size_t index) {
    const std::string_view name = NameAndValue(checks.State(), index).first;
    if (name.empty() || !IsNamed(name, kReadThrough, std::size(kReadThrough))) {
        return {};
    }
    const SFound& found = WhatItNames(checks.State(), index);
    return found.kind != EFound::kNothing ? found.why : std::string();
}

std::optional<SShortenedList> ShortenedFolderList(CChecks& checks, std::size_t index) {
    const auto [name, value] = NameAndValue(checks.State(), index);
    if (name.empty() || !IsNamed(name, kFolderLists, std::size(kFolderLists)) ||
        static_cast<std::size_t>(std::count(value.begin(), value.end(), ':')) < kMaxFolderListEntries) {
        return std::nullopt;
    }
    std::set<paths::FolderId> listed;
    std::string list;
    std::string_view firstMissing;  // where none is there: a list that finds nothing, as the given one
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(':', start), value.size());
        // The lists name folders by their absolute paths; another entry is read as none.
        if (const std::string_view entry = value.substr(start, end - start);
            !entry.empty() && entry[0] == '/') {
            const std::optional<paths::FolderId> folder =
                checks.State().Folders().FolderAt(std::string(entry));
            if (folder && listed.insert(*folder).second) {
                list += (list.empty() ? "" : ":") + std::string(entry);
            } else if (!folder && firstMissing.empty()) {
                firstMissing = entry;
            }
        }
        start = end + 1;
    }
    return SShortenedList{list.empty() ? std::string(firstMissing) : list, listed.size()};
}

bool IsKeptAsGiven(CChecks& checks, std::size_t index, bool anotherUsersRun, std::string* why) {
    if (why != nullptr) {
        why->clear();
    }
    const std::string_view name = NameAndValue(checks.State(), index).first;
    for (const auto& kept : kKeptAsGiven) {
        const bool named = kept.name.back() == '_' ? StartsWith(name, kept.name) : name == kept.name;
        if (named && !name.empty()) {
            std::string notKept = WhyNotOfItsKind(kept.kind, checks.State(), index, anotherUsersRun);
            const bool isKept = notKept.empty();
            if (why != nullptr) {
                *why = std::move(notKept);
            }
            return isKept;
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
