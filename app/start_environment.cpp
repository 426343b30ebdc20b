#include "app/start_environment.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>
#include <vector>

#include "app/instance_manager.h"
#include "app/own_environment.h"
#include "app/upgrade/upgrade_file_ops.h"
#include "platform/paths/known_folders.h"
#include "platform/paths/own_folder.h"
#include "platform/paths/runtime_folder.h"
#include "platform/paths/user_variables.h"
#include "platform/registry/settings_file.h"
#include "platform/shell/shell_open.h"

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
// The system's folders for data and configuration, as the XDG base directories give them by default.
constexpr const char* kSystemDataFolders = "/usr/local/share:/usr/share";
constexpr const char* kSystemConfigFolders = "/etc/xdg";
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

std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// The text as XML character data: fontconfig reads its configuration as XML.
std::string XmlEscaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// Makes the file `path` afresh (never through a link, mode 0600) with `text`; false when that failed.
bool WriteNewFile(const std::string& path, const std::string& text) {
    return SystemUpgradeFileOps().writeNewFile(path, text) == 0;
}

// "A, B and C"
std::string ListText(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text.empty() ? std::string("none") : text;
}

}  // namespace

CStartEnvironment::CStartEnvironment() {
    // Decided on the environment as it is given, before anything changes it.
    const std::vector<std::string> given = own_environment::CurrentVariables();
    const std::string workingFolder = own_environment::WorkingFolder();
    m_foreign = own_environment::WhyAnotherUsersRun(given, workingFolder);
    // The super-user's run keeps only the list, whatever its environment looks like: what it loads,
    // reads and starts runs with every right.
    m_listOnly = !m_foreign.empty() || ::getuid() == 0 || ::geteuid() == 0;
    if (m_listOnly) {
        for (const char* name : kUserFolderVariables) {
            paths::KeepUserVariable(name);
        }
    }
    const std::optional<std::string> givenXAuthority = EnvironmentValue("XAUTHORITY");
    const std::string session = EnvironmentValue("XDG_RUNTIME_DIR").value_or(std::string());
    m_runtime = std::make_unique<paths::CRuntimeFolder>(session, CInstanceManager::kSocketPathBelowFolder);
    const paths::CRuntimeFolder::EKind kind = m_runtime->Kind();
    if (kind == paths::CRuntimeFolder::EKind::kHome || kind == paths::CRuntimeFolder::EKind::kFresh) {
        // Qt's runtime files go where the instance lock goes. A Wayland display named in the session's
        // runtime folder is still found there.
        const std::string wayland = EnvironmentValue("WAYLAND_DISPLAY").value_or(std::string());
        if (!wayland.empty() && wayland[0] != '/' && paths::IsCleanAbsolutePath(session)) {
            ::setenv("WAYLAND_DISPLAY", paths::JoinPath(session, wayland).c_str(), 1);
        }
        ::setenv("XDG_RUNTIME_DIR", m_runtime->Path().c_str(), 1);
    }
    TakeXAuthority();
    if (m_listOnly) {
        KeepOnlyWhatTheRunNeeds(given, workingFolder);
    }
    // What the program starts gets this environment; a user's own X authority file is theirs to give.
    std::vector<std::string> launch;
    for (std::string& variable : own_environment::CurrentVariables()) {
        if (!m_listOnly && variable.rfind("XAUTHORITY=", 0) == 0) {
            if (givenXAuthority) {
                launch.push_back("XAUTHORITY=" + *givenXAuthority);
            }
            continue;
        }
        launch.push_back(std::move(variable));
    }
    shell::SetLaunchEnvironment(std::move(launch));
}

CStartEnvironment::~CStartEnvironment() {
    if (!m_ownFolder.empty()) {
        // The run's own folder (mode 0700): links in it are removed, never followed.
        std::error_code ignored;
        std::filesystem::remove_all(m_ownFolder, ignored);
    }
}

const std::string& CStartEnvironment::OwnFolder() {
    if (!m_ownFolderTried) {
        m_ownFolderTried = true;
        const std::string parent = m_runtime->Path().empty() ? std::string("/tmp") : m_runtime->Path();
        std::string folder = paths::JoinPath(parent, "home-XXXXXX");
        if (::mkdtemp(folder.data()) != nullptr) {
            m_ownFolder = folder;
        }
    }
    return m_ownFolder;
}

void CStartEnvironment::TakeXAuthority() {
    std::string file = EnvironmentValue("XAUTHORITY").value_or(std::string());
    const std::string home = EnvironmentValue("HOME").value_or(std::string());
    if (file.empty() && paths::IsCleanAbsolutePath(home)) {
        file = paths::JoinPath(home, ".Xauthority");
    }
    if (file.empty()) {
        return;
    }
    // Read as a settings file is, never waiting on a pipe, within a bound, another user's file never
    // through a link; and taken as a copy in the run's own folder, so that what the X library reads is
    // what was read here.
    std::string bytes;
    std::string why;
    const settings::Result read =
        settings::ReadSettingsFile(file, kMaxXAuthorityBytes, bytes, why,
                                   m_foreign.empty() ? settings::Links::kFollow : settings::Links::kRefuse);
    if (read == settings::Result::kNotFound) {
        ::unsetenv("XAUTHORITY");  // nothing to read; the X library finds nothing either
        return;
    }
    const std::string folder = OwnFolder();
    const std::string copy = folder.empty() ? std::string() : paths::JoinPath(folder, "Xauthority");
    if (read == settings::Result::kOk) {
        if (!copy.empty() && WriteNewFile(copy, bytes)) {
            ::setenv("XAUTHORITY", copy.c_str(), 1);
            return;
        }
        why = "it could not be copied into a folder of the run's own";
    }
    // An empty file in its place (else one that holds nothing): the X library reads nothing there.
    ::setenv("XAUTHORITY", !copy.empty() && WriteNewFile(copy, "") ? copy.c_str() : "/dev/null", 1);
    std::cerr << "zephra: the X authority file " << file << " is not used (" << why
              << "); the display is reached without it\n";
}

void CStartEnvironment::KeepOnlyWhatTheRunNeeds(const std::vector<std::string>& given,
                                                const std::string& workingFolder) {
    std::vector<std::pair<std::string, std::string>> kept;
    std::vector<std::string> keptNames;
    std::vector<std::string> dropped;
    for (const std::string& variable : given) {
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = variable.substr(0, equals);
        const std::string value = variable.substr(equals + 1);
        if (own_environment::IsKeptAsGiven(name, value, workingFolder)) {
            kept.emplace_back(name, value);
            keptNames.push_back(name);
        } else if (name == "XDG_RUNTIME_DIR" && value == m_runtime->Path()) {
            keptNames.push_back(name);  // the session's runtime folder, taken as the user's alone
        } else {
            dropped.push_back(name);
        }
    }
    // The copy TakeXAuthority made (or the empty file in place of one it refused).
    const std::optional<std::string> xAuthority = EnvironmentValue("XAUTHORITY");
    ::clearenv();
    std::vector<std::string> set;
    const auto setOwn = [&set](const char* name, const char* value) {
        ::setenv(name, value, 1);
        set.emplace_back(name);
    };
    for (const auto& [name, value] : kept) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (xAuthority) {
        setOwn("XAUTHORITY", xAuthority->c_str());
    }
    if (!m_runtime->Path().empty()) {
        ::setenv("XDG_RUNTIME_DIR", m_runtime->Path().c_str(), 1);
        if (std::find(keptNames.begin(), keptNames.end(), "XDG_RUNTIME_DIR") == keptNames.end()) {
            set.emplace_back("XDG_RUNTIME_DIR");
        }
    }
    setOwn("PATH", own_environment::kSystemPath);
    const std::string folder = OwnFolder();
    const auto inFolder = [&folder](const std::string& name) { return paths::JoinPath(folder, name); };

    // Fontconfig: the system's configuration, without the files "~" names, and a cache of the run's
    // own that is written before the system's is tried.
    FcConfigEnableHome(FcFalse);
    bool made = !folder.empty();
    for (const auto& library : kLibraryFolders) {
        made = made && ::mkdir(inFolder(library.folder).c_str(), 0700) == 0;
        // The user's own folder, when it was given, is kept; otherwise the run's own.
        if (std::getenv(library.variable) == nullptr) {
            setOwn(library.variable, made ? inFolder(library.folder).c_str() : "/nonexistent");
        }
    }
    const std::string fontsConf = inFolder("fonts.conf");
    made = made &&
           WriteNewFile(fontsConf,
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                        "<fontconfig>\n  <cachedir>" +
                            XmlEscaped(inFolder("cache/fontconfig")) +
                            "</cachedir>\n  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                            "</fontconfig>\n");
    setOwn("FONTCONFIG_FILE", made ? fontsConf.c_str() : "/etc/fonts/fonts.conf");
    // Compose sequences of the locale only; no X resources of a home's.
    const std::string compose = inFolder("XCompose");
    made = made && WriteNewFile(compose, "include \"%L\"\n") && WriteNewFile(inFolder("Xdefaults"), "");
    setOwn("XCOMPOSEFILE", made ? compose.c_str() : "/nonexistent");
    setOwn("XENVIRONMENT", made ? inFolder("Xdefaults").c_str() : "/nonexistent");
    // The system's folders for data, configuration, cursors and icons.
    setOwn("XDG_DATA_DIRS", kSystemDataFolders);
    setOwn("XDG_CONFIG_DIRS", kSystemConfigFolders);
    setOwn("XCURSOR_PATH", "/usr/local/share/icons:/usr/share/icons:/usr/share/pixmaps");
    // The cursor library asks the X resources on the display for each setting the environment leaves
    // open: each is given, as the library's defaults with the size fixed.
    for (const auto& [name, value] : kCursorSettings) {
        setOwn(name, value);
    }
    // What looks in "~" (the print system's client configuration and printer options, Qt's home
    // folder that its file dialog shows and goes to, the X libraries) finds the running user's own
    // home: as given, else the user database's, else the run's own folder.
    if (std::getenv("HOME") == nullptr) {
        const std::string home = paths::DatabaseHome();
        const bool ownHome =
            paths::IsCleanAbsolutePath(home) && home != "/" && paths::WhyNotOwnFolder(home).empty();
        setOwn("HOME", ownHome ? home.c_str() : (folder.empty() ? "/nonexistent" : folder.c_str()));
    }
    // The platform theme and style that follow the desktop read the user's files as they start.
    QGuiApplication::setDesktopSettingsAware(false);
    std::string line =
        (m_foreign.empty() ? std::string("the run is the super-user's")
                           : m_foreign + ": the run is not in the running user's own environment") +
        "; it keeps only " + ListText(keptNames) + " as given, sets " + ListText(set) +
        " of its own, and drops " + ListText(dropped);
    // Names and paths the environment gave are told on one line, whatever bytes they hold.
    for (char& c : line) {
        c = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    std::cerr << "zephra: " << line << "\n";
}

void CStartEnvironment::AfterQtStarted() const {
    if (!m_listOnly) {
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
