// Support of the start-up tests that run the program in environments that are not the running
// user's own: another user ("her") and her files, what the program opens in a folder and maps from
// it, its log line of what a run keeps, and a copy of the program any user may run.
#pragma once

#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "testing/other_user.h"
#include "testing/process_file.h"
#include "testing/temp_folder.h"

namespace startup_test {

namespace fs = std::filesystem;

// Every entry below `folder` (links not followed) with its owner, type and content.
inline std::map<std::string, std::string> Owned(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        std::string& entry = entries[fs::relative(it->path(), folder).string()];
        entry = "uid " + std::to_string(info.st_uid) + " mode " + std::to_string(info.st_mode);
        if (S_ISLNK(info.st_mode)) {
            entry += " -> " + fs::read_symlink(it->path()).string();
        } else if (S_ISREG(info.st_mode)) {
            entry += " [" + library_process::ReadFile(it->path()) + "]";
        }
    }
    return entries;
}

// The state driver, copied with a stand-in crash reporter beside it (which notes that it ran beside
// the report it was given) into a folder any user may run from.
class CProgramCopy {
public:
    CProgramCopy() {
        fs::copy_file(ZEPHRA_STATE_DRIVER, Program());
        std::ofstream(m_bin.Path() / "zephra-crash-report") << "#!/bin/sh\necho \"$1\" >\"$1.reported\"\n";
        fs::permissions(m_bin.Path() / "zephra-crash-report",
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
        OpenToEveryone(m_bin.Path());
    }
    fs::path Program() const { return m_bin.Path() / "zephra_state_driver"; }

private:
    CTempFolder m_bin;
};

// Every open of a file or folder below `folder` while the object lives, by inotify watches on each
// folder there.
class COpenWatch {
public:
    explicit COpenWatch(const fs::path& folder) : m_descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        Watch(folder);
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory() && !it->is_symlink()) {
                Watch(it->path());
            }
        }
        Opened();  // the folders this walk opened
    }
    ~COpenWatch() { ::close(m_descriptor); }
    COpenWatch(const COpenWatch&) = delete;
    COpenWatch& operator=(const COpenWatch&) = delete;
    bool Ok() const { return m_descriptor >= 0 && !m_failed; }

    // The paths opened since the watch began (a folder's own path when it was opened to be listed).
    std::vector<std::string> Opened() {
        std::vector<std::string> opened;
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
            if (got <= 0) {
                return opened;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const fs::path in = m_folders[event->wd];
                opened.push_back((event->len > 0 ? in / event->name : in).string());
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    void Watch(const fs::path& folder) {
        const int watch =
            ::inotify_add_watch(m_descriptor, folder.c_str(), IN_OPEN | IN_CREATE | IN_DONT_FOLLOW);
        m_failed = m_failed || watch < 0;
        m_folders[watch] = folder;
    }
    int m_descriptor;
    bool m_failed = false;
    std::map<int, fs::path> m_folders;
};

// An X authority file that grants the cookie `cookie` on every display.
inline std::string XAuthorityFile(const std::string& cookie) {
    const auto field = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xFF)} +
               bytes;
    };
    // Family "wild" (any address); no display number: any display.
    return std::string("\xFF\xFF", 2) + field("") + field("") + field("MIT-MAGIC-COOKIE-1") + field(cookie);
}

// A user other than the super-user and test_users::Unprivileged() whose files the runs below find: the
// first such user the user database knows, with a group of its own.
inline test_users::SUser Her() {
    const test_users::SUser unprivileged = test_users::Unprivileged();
    test_users::SUser her;
    ::setpwent();
    while (const passwd* user = ::getpwent()) {
        if (user->pw_uid != 0 && user->pw_uid != unprivileged.uid && user->pw_gid != 0 &&
            user->pw_gid != unprivileged.gid) {
            her = {user->pw_uid, user->pw_gid, user->pw_name};
            break;
        }
    }
    ::endpwent();
    return her;
}

// The paths below `folder` that the process with `pid` has mapped (a library loaded from there).
inline std::vector<std::string> MappedBelow(qint64 pid, const fs::path& folder) {
    std::vector<std::string> mapped;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(folder.string()) != std::string::npos) {
            mapped.push_back(line);
        }
    }
    return mapped;
}

// The processes of the desktop's opener that the process with `pid` started and that still run.
inline std::vector<int> OpenersOf(qint64 pid) {
    std::vector<int> openers;
    std::error_code failed;
    for (fs::directory_iterator it("/proc", failed), end; !failed && it != end; it.increment(failed)) {
        const std::string stat = test_process::ReadProcessFile(it->path() / "stat");
        const std::size_t name = stat.rfind(')');
        std::istringstream rest(name == std::string::npos ? std::string() : stat.substr(name + 1));
        char state = 0;
        qint64 parent = 0;
        if (rest >> state >> parent && parent == pid &&
            test_process::ReadProcessFile(it->path() / "cmdline").find("xdg-open") != std::string::npos) {
            openers.push_back(std::stoi(it->path().filename().string()));
        }
    }
    return openers;
}

// Presses F1 over the program's page until the program has taken a press (an opener of its own runs,
// or `done` says so): F1 opens help at most once a second, so it is pressed again each second only
// until then. True once taken.
inline bool PressF1UntilTaken(CXDesktop& desktop, library_process::CDriver& run,
                              const std::function<bool()>& done) {
    CXInput& x = desktop.Input();
    const CXInput::WindowId main = x.WindowTitled("Zephra 3.2");
    if (main == 0) {
        return false;
    }
    x.MoveTo(x.ClientRect(main).topLeft() + QPoint(1200, 450));
    const qint64 pid = run.Process().processId();
    return QTest::qWaitFor(
        [&] {
            x.Key(x.CodeOf("F1"));
            const auto pressed = std::chrono::steady_clock::now();
            (void)run.WaitUntil([&](const std::string&) {
                return done() || std::chrono::steady_clock::now() - pressed > std::chrono::milliseconds(1100);
            });
            return done() || !OpenersOf(pid).empty();
        },
        kProcessDeadlineMs);
}

// What the log lines of a run that keeps only its list say, whichever program of Zephra wrote them:
// its one short line, and the names of what it keeps, sets and drops in the line that follows where
// the run was given ZEPHRA_LOG_ENVIRONMENT (kEnvironmentListed); all "" when there is none.
struct SListLine {
    std::string reason;   // why, before "; it keeps only what it needs of its environment"
    std::string reasons;  // why it dropped values of its list, after that ("" for none)
    std::string kept;     // the names it keeps as given, each as " NAME,"
    std::string set;      // the names it sets of its own, each as " NAME,"
    std::string dropped;  // the names it drops, each as " NAME,"
};

// Given to a run, its log names every variable it keeps, sets and drops.
inline constexpr const char* kEnvironmentListed = "ZEPHRA_LOG_ENVIRONMENT";

inline SListLine ListLine(const std::string& said) {
    const std::string keeps = "; it keeps only what it needs of its environment";
    const std::size_t at = said.find(keeps);
    if (at == std::string::npos) {
        return {};
    }
    // The line begins with the program's name: "zephra: ", "zph-lib: ".
    const std::size_t lineStart = said.rfind('\n', at) == std::string::npos ? 0 : said.rfind('\n', at) + 1;
    const std::size_t program = said.find(": ", lineStart);
    const std::size_t begin = program == std::string::npos || program > at ? std::string::npos : program + 2;
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = std::min(said.find('\n', at), said.size());
    SListLine line;
    line.reason = said.substr(begin, at - begin);
    const std::string rest = said.substr(at + keeps.size(), end - at - keeps.size());
    line.reasons = rest.rfind("; ", 0) == 0 ? rest.substr(2) : rest;
    // The names, in the next line.
    const std::size_t listed =
        said.find(said.substr(lineStart, program - lineStart) + ": the run keeps ", end);
    if (listed != end + 1) {
        return line;
    }
    const std::string list = said.substr(listed, std::min(said.find('\n', listed), said.size()) - listed);
    const std::size_t from = list.find(": the run keeps ") + 16;
    const std::size_t asGiven = list.find(" as given, sets ");
    const std::size_t ofItsOwn = list.find(" of its own, and drops ");
    if (asGiven == std::string::npos || ofItsOwn == std::string::npos) {
        return line;
    }
    const auto named = [](std::string text) {
        for (std::size_t and_ = text.find(" and "); and_ != std::string::npos; and_ = text.find(" and ")) {
            text.replace(and_, 5, ", ");
        }
        return " " + text + ",";
    };
    line.kept = named(list.substr(from, asGiven - from));
    line.set = named(list.substr(asGiven + 16, ofItsOwn - asGiven - 16));
    line.dropped = named(list.substr(ofItsOwn + 23));
    return line;
}

// Expects each of the names in the list (as ListLine gives it) or, with `in` false, none of them.
inline void ExpectListed(const std::string& list, std::initializer_list<const char*> names, bool in,
                         const std::string& said) {
    for (const char* name : names) {
        EXPECT_EQ(list.find(std::string(" ") + name + ",") != std::string::npos, in)
            << name << (in ? " is not" : " is") << " in" << list << "\n"
            << said;
    }
}

}  // namespace startup_test
