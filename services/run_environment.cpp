#include "services/run_environment.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/markup/markup_escape.h"
#include "platform/paths/known_folders.h"
#include "platform/paths/new_file.h"
#include "platform/paths/own_folder.h"
#include "platform/paths/run_folder_lock.h"
#include "platform/paths/runtime_folder.h"
#include "platform/paths/user_variables.h"
#include "platform/paths/writes_under_way.h"
#include "platform/registry/settings_file.h"
#include "services/own_environment.h"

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
// Set to anything but empty, the log names every variable a run keeping its list keeps, sets and drops.
constexpr const char* kListVariable = "ZEPHRA_LOG_ENVIRONMENT";
// An X authority file holds an entry of some hundred bytes per display: a larger one is no such file.
constexpr std::size_t kMaxXAuthorityBytes = 1 << 20;
// The run's own folders in the runtime folder: "home-XXXXXX", each with the lock its run holds
// (run_folder_lock.h).
constexpr std::string_view kOwnFolderPrefix = "home-";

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

// Makes the file `path` afresh (never through a link, mode 0600) with `text`; false when that failed.
// Not flushed: the run's own folder holds nothing a later run reads back.
bool WriteNewFile(const std::string& path, const std::string& text) {
    return paths::WriteNewFile(path, text, paths::ENewFileFlush::kNone);
}

// "A, B and C"
std::string ListText(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text.empty() ? std::string("none") : text;
}

// A line of the log as `program` writes it: names and paths the environment gave are told on one line,
// whatever bytes they hold.
void Log(const char* program, std::string line) {
    for (char& c : line) {
        c = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    std::cerr << program << ": " << line << "\n";
}

}  // namespace

CRunEnvironment::CRunEnvironment(const SRunEnvironmentOptions& options) : m_options(options) {
    // Decided on the environment as it is given, before anything changes it. Every value is judged
    // once, and every folder below the values walked once, for both questions.
    own_environment::CChecks checks(own_environment::CurrentVariables(), own_environment::WorkingFolder());
    m_foreign = own_environment::WhyAnotherUsersRun(checks);
    // What the run keeps, sets and drops, named whole where a maintainer asks for it.
    const bool listAsked = !EnvironmentValue(kListVariable).value_or(std::string()).empty();
    // The super-user's run keeps only the list, whatever its environment looks like: what it loads,
    // reads and starts runs with every right.
    m_listOnly = !m_foreign.empty() || ::getuid() == 0 || ::geteuid() == 0;
    if (m_listOnly) {
        for (const char* name : kUserFolderVariables) {
            paths::KeepUserVariable(name);
        }
    }
    if (!m_foreign.empty()) {
        paths::SaveNothingInThisRun(m_foreign + ": the run is not in the running user's own environment");
    }
    const std::optional<std::string> givenXAuthority = EnvironmentValue("XAUTHORITY");
    const std::string givenHome = EnvironmentValue("HOME").value_or(std::string());
    const std::string session = EnvironmentValue("XDG_RUNTIME_DIR").value_or(std::string());
    const std::string wayland = EnvironmentValue("WAYLAND_DISPLAY").value_or(std::string());
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
    if (m_listOnly) {
        KeepOnlyTheList(checks, kept, dropped);
    } else {
        DropWhatIsNotKept(checks);
        m_usersXAuthority = EnvironmentValue("XAUTHORITY");
    }
    std::vector<std::string> set;
    if (m_options.showsWindows) {
        // The runtime folder is chosen in the environment as kept: another user's cache folder is
        // none to look in.
        m_runtime = std::make_unique<paths::CRuntimeFolder>(session, m_options.socketRoomBelow);
        const paths::CRuntimeFolder::EKind kind = m_runtime->Kind();
        if (m_listOnly && !m_runtime->Path().empty()) {
            if (kind == paths::CRuntimeFolder::EKind::kSession) {
                kept.emplace_back("XDG_RUNTIME_DIR");  // the session's runtime folder, the user's alone
            } else {
                set.emplace_back("XDG_RUNTIME_DIR");
            }
            ::setenv("XDG_RUNTIME_DIR", m_runtime->Path().c_str(), 1);
        } else if (kind == paths::CRuntimeFolder::EKind::kHome ||
                   kind == paths::CRuntimeFolder::EKind::kFresh) {
            // Qt's runtime files go where the instance lock goes. A Wayland display named in the
            // session's runtime folder is still found there.
            if (!wayland.empty() && wayland[0] != '/' && paths::IsCleanAbsolutePath(session) &&
                std::getenv("WAYLAND_DISPLAY") != nullptr) {
                ::setenv("WAYLAND_DISPLAY", paths::JoinPath(session, wayland).c_str(), 1);
            }
            ::setenv("XDG_RUNTIME_DIR", m_runtime->Path().c_str(), 1);
        }
        // A run keeping its list reads the X authority file the given environment names, as a copy;
        // the user's own run the one it kept. Taken before the folders of ended runs go: the crash
        // reporter is given the copy in the folder of the run that crashed.
        std::string file = (m_listOnly ? givenXAuthority : m_usersXAuthority).value_or(std::string());
        const std::string home = m_listOnly ? givenHome : EnvironmentValue("HOME").value_or(std::string());
        if (file.empty() && paths::IsCleanAbsolutePath(home)) {
            file = paths::JoinPath(home, ".Xauthority");
        }
        TakeXAuthority(file);
        // The writes of the run record their temporaries in its own folder.
        paths::SetRecordFolder(OwnFolder());
        RemoveFoldersOfEndedRuns();
        if (m_listOnly && std::getenv("XAUTHORITY") != nullptr) {
            set.emplace_back("XAUTHORITY");
        }
    }
    if (m_listOnly) {
        SetWhatTheRunNeeds(set);
        // Each variable once: what the run sets of its own is not told as dropped too.
        dropped.erase(std::remove_if(dropped.begin(), dropped.end(),
                                     [&set, &kept](const std::string& name) {
                                         return std::find(set.begin(), set.end(), name) != set.end() ||
                                                std::find(kept.begin(), kept.end(), name) != kept.end();
                                     }),
                      dropped.end());
        // One short line: why the run keeps only its list and why it drops values of the list; the
        // names of all it keeps, sets and drops where a maintainer asks for them.
        Log(m_options.program,
            (m_foreign.empty() ? std::string("the run is the super-user's")
                               : m_foreign + ": the run is not in the running user's own environment") +
                "; it keeps only what it needs of its environment" + ReasonsText());
        if (listAsked) {
            Log(m_options.program, "the run keeps " + ListText(kept) + " as given, sets " + ListText(set) +
                                       " of its own, and drops " + ListText(dropped));
        }
    }
}

CRunEnvironment::~CRunEnvironment() {
    paths::SetRecordFolder({});
    // Records taken over from an ended run whose temporaries could not be removed yet (a folder that does
    // not answer) stay with the folder, for a later run.
    if (!m_ownFolder.empty() && !paths::AdoptedRecordsRemain()) {
        // The run's own folder (mode 0700): links in it are removed, never followed.
        std::error_code ignored;
        std::filesystem::remove_all(m_ownFolder, ignored);
    }
    if (m_ownFolderLock >= 0) {
        ::close(m_ownFolderLock);
    }
}

const std::string& CRunEnvironment::OwnFolder() {
    if (!m_ownFolderTried) {
        m_ownFolderTried = true;
        const std::string parent =
            m_runtime == nullptr || m_runtime->Path().empty() ? std::string("/tmp") : m_runtime->Path();
        std::string folder = paths::JoinPath(parent, std::string(kOwnFolderPrefix) + "XXXXXX");
        if (::mkdtemp(folder.data()) == nullptr) {
            return m_ownFolder;
        }
        // Held while the run runs, and let go by the kernel however it ends.
        m_ownFolderLock = paths::HoldRunFolderLock(folder);
        if (m_ownFolderLock < 0) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            return m_ownFolder;
        }
        m_ownFolder = folder;
    }
    return m_ownFolder;
}

void CRunEnvironment::RemoveFoldersOfEndedRuns() const {
    if (m_runtime != nullptr && !m_runtime->Path().empty()) {
        RemoveOwnFoldersOfEndedRuns(m_runtime->Path());
    }
    // A runtime folder made fresh for a run (paths::CRuntimeFolder) goes with the run; one whose run
    // ended without removing it goes now, with what its runs left, but for the one this run uses.
    paths::CRuntimeFolder::RemoveFreshFoldersOfEndedRuns(
        m_runtime != nullptr ? m_runtime->Path() : std::string(), RemoveOwnFoldersOfEndedRuns);
}

void CRunEnvironment::RemoveOwnFoldersOfEndedRuns(const std::string& runtimeFolder) {
    std::error_code failed;
    for (std::filesystem::directory_iterator it(runtimeFolder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::filesystem::path folder = it->path();
        struct stat info {};
        if (folder.filename().string().rfind(kOwnFolderPrefix, 0) != 0 ||
            ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
            !paths::RunOfFolderEnded(folder.string())) {
            continue;
        }
        // The temporaries of the writes the run did not end are this run's to remove, aside from the start;
        // the folder goes once its records are taken over.
        if (paths::AdoptRecordedTemporaries(folder.string())) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
}

void CRunEnvironment::TakeXAuthority(const std::string& file) {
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
    Log(m_options.program,
        "the X authority file " + file + " is not used (" + why + "); the display is reached without it");
}

void CRunEnvironment::KeepOnlyTheList(own_environment::CChecks& checks, std::vector<std::string>& keptNames,
                                      std::vector<std::string>& dropped) {
    std::vector<std::pair<std::string, std::string>> kept;
    const std::vector<std::string>& given = checks.Variables();
    for (std::size_t index = 0; index < given.size(); ++index) {
        const std::string& variable = given[index];
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = variable.substr(0, equals);
        std::string why;
        if (own_environment::IsKeptAsGiven(checks, index, !m_foreign.empty(), &why)) {
            kept.emplace_back(name, variable.substr(equals + 1));
            keptNames.push_back(name);
        } else if (name != "XDG_RUNTIME_DIR" ||
                   !m_options.showsWindows) {  // else told with the runtime folder
            dropped.push_back(name);
            if (!why.empty()) {
                m_whyDropped.emplace_back(name, std::move(why));
            }
        }
    }
    ::clearenv();
    for (const auto& [name, value] : kept) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

void CRunEnvironment::DropWhatIsNotKept(own_environment::CChecks& checks) {
    std::string reasons;
    std::vector<std::string> dropped;
    const std::vector<std::string>& given = checks.Variables();
    for (std::size_t index = 0; index < given.size(); ++index) {
        const std::string& variable = given[index];
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = variable.substr(0, equals);
        if (const std::string why = own_environment::WhyNotKept(checks, index); !why.empty()) {
            ::unsetenv(name.c_str());
            dropped.push_back(name);
            reasons += why + "; ";
            m_whyDropped.emplace_back(name, why);
        }
    }
    if (!dropped.empty()) {
        Log(m_options.program,
            reasons + "the run drops " + ListText(dropped) + " and keeps the rest of its environment");
    }
    // A list of folders far longer than a desktop's is kept as what the libraries find through it.
    for (std::size_t index = 0; index < given.size(); ++index) {
        const std::string& variable = given[index];
        const std::string name = variable.substr(0, variable.find('='));
        if (const std::optional<own_environment::SShortenedList> shortened =
                own_environment::ShortenedFolderList(checks, index);
            shortened && std::find(dropped.begin(), dropped.end(), name) == dropped.end()) {
            ::setenv(name.c_str(), shortened->list.c_str(), 1);
            const std::size_t entries =
                1 + static_cast<std::size_t>(std::count(variable.begin(), variable.end(), ':'));
            Log(m_options.program, name + " names " + std::to_string(entries) +
                                       " entries: the run keeps the " + std::to_string(shortened->folders) +
                                       " folders among them that are there, each once");
        }
    }
}

std::string CRunEnvironment::WhyDropped(const std::string& name) const {
    for (const auto& [dropped, why] : m_whyDropped) {
        if (dropped == name) {
            return why;
        }
    }
    return {};
}

std::string CRunEnvironment::ReasonsText() const {
    std::string text;
    for (const auto& [name, why] : m_whyDropped) {
        if (why != m_foreign) {  // the reason the line begins with is not told twice
            text += "; " + why;
        }
    }
    return text;
}

void CRunEnvironment::SetWhatTheRunNeeds(std::vector<std::string>& set) {
    const auto setOwn = [&set](const char* name, const char* value) {
        ::setenv(name, value, 1);
        set.emplace_back(name);
    };
    setOwn("PATH", own_environment::kSystemPath);
    // No session bus, and none started on the display for the run or for what it starts.
    setOwn("DBUS_SESSION_BUS_ADDRESS", own_environment::kNoSessionBus);
    if (m_options.showsWindows) {
        SetTheDisplaysFiles(set);
    }
    // What looks in "~" (the print system's client configuration and printer options, Qt's home
    // folder that its file dialog shows and goes to, the X libraries) finds the running user's own
    // home: as given, else the user database's, else the run's own folder.
    if (std::getenv("HOME") == nullptr) {
        const std::string home = paths::DatabaseHome();
        const bool ownHome =
            paths::IsCleanAbsolutePath(home) && home != "/" && paths::WhyNotOwnPath(home).empty();
        const std::string folder = m_options.showsWindows ? OwnFolder() : std::string();
        setOwn("HOME", ownHome ? home.c_str() : (folder.empty() ? "/nonexistent" : folder.c_str()));
    }
}

void CRunEnvironment::SetTheDisplaysFiles(std::vector<std::string>& set) {
    const auto setOwn = [&set](const char* name, const char* value) {
        ::setenv(name, value, 1);
        set.emplace_back(name);
    };
    const std::string folder = OwnFolder();
    const auto inFolder = [&folder](const std::string& name) { return paths::JoinPath(folder, name); };

    // Fontconfig: the system's configuration, without the files "~" names, and a cache of the run's
    // own that is written before the system's is tried.
    FcConfigEnableHome(FcFalse);
    bool made = !folder.empty();
    for (const auto& library : kLibraryFolders) {
        made = made && ::mkdir(inFolder(library.folder).c_str(), 0700) == 0;
        // The user's own folder, when it was given and kept, is kept; otherwise the run's own.
        if (std::getenv(library.variable) == nullptr) {
            setOwn(library.variable, made ? inFolder(library.folder).c_str() : "/nonexistent");
        }
    }
    const std::string fontsConf = inFolder("fonts.conf");
    made = made &&
           WriteNewFile(fontsConf,
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                        "<fontconfig>\n  <cachedir>" +
                            markup::Escaped(inFolder("cache/fontconfig"), markup::EMarkupPlace::kText) +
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
}
