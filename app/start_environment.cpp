#include "app/start_environment.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/instance_manager.h"
#include "app/upgrade/upgrade_file_ops.h"
#include "platform/paths/known_folders.h"
#include "platform/paths/own_folder.h"
#include "platform/paths/runtime_folder.h"
#include "platform/paths/user_variables.h"
#include "platform/registry/settings_file.h"

namespace {

// The variables that name the user's folders; each is kept for the program before it is changed.
constexpr const char* kUserFolderVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                "XDG_STATE_HOME"};
// The per-user folders the libraries are pointed at, each a sub-folder of the run's own folder.
constexpr struct {
    const char* variable;
    const char* folder;
} kLibraryFolders[] = {{"XDG_CONFIG_HOME", "config"},
                       {"XDG_DATA_HOME", "data"},
                       {"XDG_CACHE_HOME", "cache"},
                       {"XDG_STATE_HOME", "state"}};
// What the environment names for Qt, the C library and the libraries the program loads that would
// load code, or read settings or files of its choice: not taken in another user's home.
constexpr const char* kVariablesNotTaken[] = {
    // Qt: the platform theme, style and plugin folders; its logging rules file, the font folder of its
    // own font database, the Vulkan library it would load
    "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH",
    "QT_LOGGING_CONF", "QT_QPA_FONTDIR", "QT_VULKAN_LIB",
    // fontconfig's configuration folder and root (its file is the run's own, below)
    "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
    // the session manager (it would keep its authority file there)
    "SESSION_MANAGER", "ICEAUTHORITY",
    // the C library: character set converters (loaded as code), locale data, message catalogues, the
    // resolver's host aliases and configuration, time zone files
    "GCONV_PATH", "LOCPATH", "NLSPATH", "HOSTALIASES", "RESOLV_HOST_CONF", "TZDIR",
    // the X and keyboard libraries: locale and compose data, key symbol and colour databases, keymap
    // folders
    "XLOCALEDIR", "XKEYSYMDB", "XCMSDB", "XKB_CONFIG_ROOT", "XKB_CONFIG_EXTRA_PATH",
    // ICU's data
    "ICU_DATA",
    // the print system's client: its configuration (which print server), data, certificates, programs
    "CUPS_SERVERROOT", "CUPS_DATADIR", "CUPS_STATEDIR", "CUPS_SERVERBIN",
    // OpenSSL and libcurl: configuration (which loads modules), modules, certificates to trust, a file
    // to write session keys into
    "OPENSSL_CONF", "OPENSSL_MODULES", "OPENSSL_ENGINES", "SSL_CERT_FILE", "SSL_CERT_DIR", "SSLKEYLOGFILE"};
// An X authority file holds an entry of some hundred bytes per display: a larger one is no such file.
constexpr std::size_t kMaxXAuthorityBytes = 1 << 20;

// The cursor library's settings, each as its default but the size, which it would otherwise work out
// from the X resources.
constexpr struct {
    const char* name;
    const char* value;
} kCursorSettings[] = {{"XCURSOR_CORE", "0"},           {"XCURSOR_ANIM", "1"},
                       {"XCURSOR_SIZE", "24"},          {"XCURSOR_THEME", "default"},
                       {"XCURSOR_DITHER", "threshold"}, {"XCURSOR_THEME_CORE", "0"}};

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Why one of the user's folders is not the running user's own; "" when none is another's.
std::string WhyHomeNotOwn() {
    for (const char* name : kUserFolderVariables) {
        const std::string value = EnvironmentValue(name);
        if (value.empty() || value[0] != '/') {
            continue;
        }
        if (std::string why = paths::WhyNotOwnFolder(value); !why.empty()) {
            return why;
        }
    }
    return {};
}

// The folders of a ":"-separated list that no other user controls, in their order; `fallback`
// (the list's default) stands in for an empty list.
std::string OwnFoldersOf(const std::string& list, const std::string& fallback) {
    std::string kept;
    std::size_t start = 0;
    const std::string& folders = list.empty() ? fallback : list;
    while (start <= folders.size()) {
        std::size_t colon = folders.find(':', start);
        if (colon == std::string::npos) {
            colon = folders.size();
        }
        const std::string folder = folders.substr(start, colon - start);
        if (paths::IsCleanAbsolutePath(folder) && paths::WhyNotOwnFolder(folder).empty()) {
            kept += (kept.empty() ? "" : ":") + folder;
        }
        start = colon + 1;
    }
    return kept;
}

// True when TZ names a time zone file by its path, which the C library reads wherever it is (an
// absolute path, or one that climbs out of the system's zone folder); a zone's name or a rule names
// none.
bool NamesATimeZoneFile(std::string zone) {
    if (!zone.empty() && zone[0] == ':') {
        zone.erase(0, 1);
    }
    return (!zone.empty() && zone[0] == '/') || zone.find("..") != std::string::npos;
}

// The text as XML character data: fontconfig reads its configuration as XML.
std::string XmlEscaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// Makes the file `path` afresh (never through a link, mode 0600) with `text`; false when that failed.
bool WriteNewFile(const std::string& path, const std::string& text) {
    return SystemUpgradeFileOps().writeNewFile(path, text) == 0;
}

}  // namespace

CStartEnvironment::CStartEnvironment() {
    const std::string session = EnvironmentValue("XDG_RUNTIME_DIR");
    m_runtime = std::make_unique<paths::CRuntimeFolder>(session, CInstanceManager::kSocketPathBelowFolder);
    const paths::CRuntimeFolder::EKind kind = m_runtime->Kind();
    if (kind == paths::CRuntimeFolder::EKind::kHome || kind == paths::CRuntimeFolder::EKind::kFresh) {
        // Qt's runtime files go where the instance lock goes. A Wayland display named in the session's
        // runtime folder is still found there.
        const std::string wayland = EnvironmentValue("WAYLAND_DISPLAY");
        if (!wayland.empty() && wayland[0] != '/' && paths::IsCleanAbsolutePath(session)) {
            ::setenv("WAYLAND_DISPLAY", paths::JoinPath(session, wayland).c_str(), 1);
        }
        ::setenv("XDG_RUNTIME_DIR", m_runtime->Path().c_str(), 1);
    }
    m_foreignHome = WhyHomeNotOwn();
    if (!m_foreignHome.empty()) {
        KeepLibrariesFromHome();
    }
}

CStartEnvironment::~CStartEnvironment() {
    if (!m_libraryFolder.empty()) {
        // The run's own folder (mode 0700): links in it are removed, never followed.
        std::error_code ignored;
        std::filesystem::remove_all(m_libraryFolder, ignored);
    }
}

void CStartEnvironment::KeepLibrariesFromHome() {
    for (const char* name : kUserFolderVariables) {
        paths::KeepUserVariable(name);
    }
    std::string parent = m_runtime->Path().empty() ? std::string("/tmp") : m_runtime->Path();
    std::string folder = paths::JoinPath(parent, "home-XXXXXX");
    if (::mkdtemp(folder.data()) == nullptr) {
        folder.clear();
    }
    m_libraryFolder = folder;
    const auto inFolder = [&folder](const std::string& name) { return paths::JoinPath(folder, name); };

    // Fontconfig: the system's configuration, without the files "~" names, and a cache of the run's
    // own that is written before the system's is tried (a cache folder named in the home is not read).
    FcConfigEnableHome(FcFalse);
    for (const char* name : kVariablesNotTaken) {
        ::unsetenv(name);
    }
    if (NamesATimeZoneFile(EnvironmentValue("TZ"))) {
        ::unsetenv("TZ");  // the system's time zone instead
    }
    bool made = !folder.empty();
    for (const auto& library : kLibraryFolders) {
        made = made && ::mkdir(inFolder(library.folder).c_str(), 0700) == 0;
        ::setenv(library.variable, made ? inFolder(library.folder).c_str() : "/nonexistent", 1);
    }
    const std::string fontsConf = inFolder("fonts.conf");
    made = made &&
           WriteNewFile(fontsConf,
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                        "<fontconfig>\n  <cachedir>" +
                            XmlEscaped(inFolder("cache/fontconfig")) +
                            "</cachedir>\n  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                            "</fontconfig>\n");
    ::setenv("FONTCONFIG_FILE", made ? fontsConf.c_str() : "/etc/fonts/fonts.conf", 1);
    // Compose sequences of the locale only; no X resources of the home's.
    const std::string compose = inFolder("XCompose");
    made = made && WriteNewFile(compose, "include \"%L\"\n") && WriteNewFile(inFolder("Xdefaults"), "");
    ::setenv("XCOMPOSEFILE", made ? compose.c_str() : "/nonexistent", 1);
    ::setenv("XENVIRONMENT", made ? inFolder("Xdefaults").c_str() : "/nonexistent", 1);
    // System folders only, for data, configuration, cursors and icons.
    const std::string dataFolders =
        OwnFoldersOf(EnvironmentValue("XDG_DATA_DIRS"), "/usr/local/share:/usr/share");
    ::setenv("XDG_DATA_DIRS", dataFolders.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", OwnFoldersOf(EnvironmentValue("XDG_CONFIG_DIRS"), "/etc/xdg").c_str(), 1);
    std::string cursors;
    for (std::size_t start = 0; start <= dataFolders.size();) {
        std::size_t colon = dataFolders.find(':', start);
        if (colon == std::string::npos) {
            colon = dataFolders.size();
        }
        if (colon > start) {
            cursors += dataFolders.substr(start, colon - start) + "/icons:";
        }
        start = colon + 1;
    }
    ::setenv("XCURSOR_PATH", (cursors + "/usr/share/pixmaps").c_str(), 1);
    // The cursor library asks the X resources for each setting the environment leaves open, and
    // without resources on the server they are read from the home's .Xdefaults: each is given (as
    // the library's defaults, the size fixed) unless the environment gives it.
    for (const auto& [name, value] : kCursorSettings) {
        ::setenv(name, value, 0);
    }
    // What looks in "~" (the print system's client configuration and printer options, Qt's home
    // folder that its file dialog shows and goes to, the X libraries) finds the running user's own
    // home, else the run's own folder. The X authority is taken from where the X library would have
    // looked for it, so that the display the environment names is still reached.
    TakeXAuthority(made ? inFolder("Xauthority") : std::string());
    const std::string own = paths::DatabaseHome();
    const bool ownHome = paths::IsCleanAbsolutePath(own) && own != "/" && paths::WhyNotOwnFolder(own).empty();
    ::setenv("HOME", ownHome ? own.c_str() : (folder.empty() ? "/nonexistent" : folder.c_str()), 1);
    // The platform theme and style that follow the desktop read the user's files as they start.
    QGuiApplication::setDesktopSettingsAware(false);
    std::cerr << "zephra: " << m_foreignHome
              << ": the libraries the program loads read nothing there and write nothing there\n";
}

void CStartEnvironment::TakeXAuthority(const std::string& copy) const {
    std::string file = EnvironmentValue("XAUTHORITY");
    const std::string home = EnvironmentValue("HOME");
    if (file.empty() && paths::IsCleanAbsolutePath(home)) {
        file = paths::JoinPath(home, ".Xauthority");
    }
    ::unsetenv("XAUTHORITY");
    if (file.empty()) {
        return;
    }
    // Read as a settings file is, never waiting on a pipe, following no link, within a bound; and taken
    // as a copy in the run's own folder, so that what the X library reads is what was read here.
    std::string bytes;
    std::string why;
    if (copy.empty()) {
        why = "no folder of the run's own could be made for a copy of it";
    } else if (settings::ReadSettingsFile(file, kMaxXAuthorityBytes, bytes, why, settings::Links::kRefuse) ==
               settings::Result::kOk) {
        if (WriteNewFile(copy, bytes)) {
            ::setenv("XAUTHORITY", copy.c_str(), 1);
            return;
        }
        why = "it could not be copied into the run's own folder";
    }
    std::cerr << "zephra: " << m_foreignHome << ": the X authority file " << file << " is not used (" << why
              << "); the X libraries look in the running user's own home\n";
}

void CStartEnvironment::AfterQtStarted() const {
    if (m_foreignHome.empty()) {
        return;
    }
    QStringList kept;
    for (const QString& folder : QIcon::themeSearchPaths()) {
        if (folder.startsWith(QLatin1Char(':')) || paths::WhyNotOwnFolder(folder.toStdString()).empty()) {
            kept.append(folder);
        }
    }
    QIcon::setThemeSearchPaths(kept);
}
