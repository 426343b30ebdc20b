/*
 * Decides whether a web address, a file: address or an absolute path may be opened, and hands an
 * accepted one to xdg-open as a single argument through a launcher. Open holds m_mutex while
 * Accept checks web addresses by scheme, length and authority. For files, Accept resolves the path
 * with realpath and checks it against the registered files and folders, and every refusal is
 * logged through Refuse. SpawnLauncher finds the program on the launch environment's PATH and
 * spawns it with its signals reset; a detached thread then reaps it. A failing end reaches the
 * user through the shared SRoutes: posted to the main loop when a poster is set, otherwise only
 * logged.
 */
#include "platform/shell/shell_open.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/paths/ascii_text.h"
#include "platform/paths/known_folders.h"
#include "platform/paths/own_folder.h"
#include "platform/paths/percent_decoding.h"

extern char** environ;

namespace shell {

namespace {

bool IsPrintableAscii(std::string_view text) {
    for (const char c : text) {
        // Space, DEL and every control byte are refused. Bytes of 0x80 and above fail one test or
        // the other, whether char is signed or not.
        if (c <= 0x20 || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

bool IsHostCharacter(char c) {
    // Only letters, digits, dots and hyphens pass; underscores, '@' and '%' are refused.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// host[:port] or [v6]:port, with no user info.
bool IsAcceptableAuthority(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    // A bracketed host must be non-empty and hold only hex digits, ':' and '.', as in
    // "[::1]:8080". After the ']' there must be nothing, or a ':' followed by a non-empty port.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) {
            return false;
        }
        for (const char c : authority.substr(1, close - 1)) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
                  c == '.')) {
                return false;
            }
        }
        host = {};
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                return false;
            }
            port = rest.substr(1);
            if (port.empty()) {
                return false;
            }
        }
    } else {
        // Otherwise the first ':' splits host from port, so "a:b:c" gives the port "b:c", which
        // then fails the digit test below.
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) {
                return false;
            }
        }
        if (host.empty()) {
            return false;
        }
        for (const char c : host) {
            if (!IsHostCharacter(c)) {
                return false;  // also refuses "@" (user info) and "%"
            }
        }
    }
    // With at most five digits, number stays below 100000 and cannot overflow. The range test
    // below then refuses "0", "65536" and "99999"; an empty port means none was given.
    if (port.size() > 5) {
        return false;
    }
    unsigned number = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return port.empty() || (number > 0 && number <= 65535);
}

// The canonical form of an existing path (links and "." resolved); "" when it does not resolve.
std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath writes into a PATH_MAX buffer. A missing path or a dangling link gives "", which
    // callers treat as a path that does not resolve.
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool IsInsideFolder(const std::string& file, const std::string& folder) {
    // The comparison is textual and stops at a name boundary. With the folder "/srv/help",
    // "/srv/help/a.pdf" is inside, but "/srv/helpdesk/a.pdf" and "/srv/help" itself are not. The
    // root folder contains every file.
    if (folder == "/") {
        return true;
    }
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

// Control characters become "?": a text the user reads names a path or address whole, on its lines.
std::string WithoutControls(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are kept, so UTF-8 names pass through unchanged; only C0
        // controls and DEL become '?'.
        c = byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return shown;
}

// A logged target: without control characters, and long targets cut.
std::string Printable(std::string_view text) {
    constexpr std::size_t kMaxLogged = 200;
    // A 500-byte target logs as its first 200 bytes followed by "...", after control replacement.
    return text.size() > kMaxLogged ? WithoutControls(text.substr(0, kMaxLogged)) + "..."
                                    : WithoutControls(text);
}

}  // namespace

std::string FileUrlPath(std::string_view url) {
    if (!paths::StartsWithIgnoringAsciiCase(url, "file://")) {
        return {};
    }
    std::string_view rest = url.substr(7);
    if (paths::StartsWithIgnoringAsciiCase(rest, "localhost/")) {
        rest.remove_prefix(9);
    }
    if (rest.empty() || rest[0] != '/' || rest.find_first_of("?#") != std::string_view::npos) {
        return {};
    }
    // When PercentDecoded gives no value, the result is "", the same as every refusal above.
    return paths::PercentDecoded(rest).value_or(std::string());
}

const char* OpenResultText(OpenResult result) {
    switch (result) {
        case OpenResult::kOpened:
            return "opened";
        case OpenResult::kBadUrl:
            return "malformed address";
        case OpenResult::kBadScheme:
            return "address of a scheme that is not opened";
        case OpenResult::kBadPath:
            return "no regular file at a clean absolute path";
        case OpenResult::kNotAllowed:
            return "file outside the program's folders";
        case OpenResult::kLaunchFailed:
            return "the opening program could not be started";
        case OpenResult::kOpenerFailed:
            return "the opening program could not open it";
    }
    // Every enumerator returns inside the switch; this line is reached only by a value cast from
    // outside the enumeration.
    return "unknown result";
}

std::string DescribeOpenerStatus(const std::string& program, int waitStatus) {
    // A signal is checked first, because such an end has no exit status. A status that is neither
    // signalled nor exited maps to -1 and the default sentence. Status 0 gives "", which the watch
    // reads as success.
    if (WIFSIGNALED(waitStatus)) {
        return program + " was ended by signal " + std::to_string(WTERMSIG(waitStatus)) + ".";
    }
    const int code = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    const std::string status = " (exit status " + std::to_string(code) + ").";
    switch (code) {
        case 0:
            return {};
        case 1:
            return program + " refused its command line" + status;
        case 2:
            return program + " found no such file" + status;
        case 3:
            return program + " has no method available to open it: no program for it is set up" + status;
        case 4:
            return program + " reports that opening it failed" + status;
        default:
            return program + " could not open it" + status;
    }
}

namespace {

// Held by both SetLaunchEnvironment and LaunchEnvironment, so a launch never reads the chosen
// environment while it is being replaced.
std::mutex g_launchMutex;
std::optional<std::vector<std::string>> g_launchEnvironment;  // none: the process's environment

// Returns a copy, so the caller's strings stay valid after the lock is released. With no
// environment set, it snapshots environ as it stands at this call.
std::vector<std::string> LaunchEnvironment() {
    std::lock_guard lock(g_launchMutex);
    if (g_launchEnvironment) {
        return *g_launchEnvironment;
    }
    std::vector<std::string> variables;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    return variables;
}

}  // namespace

void SetLaunchEnvironment(std::optional<std::vector<std::string>> variables) {
    std::lock_guard lock(g_launchMutex);
    // Passing nullopt sends later launches back to the process's own environment.
    g_launchEnvironment = std::move(variables);
}

std::string FindProgram(const std::string& program, const std::vector<std::string>& environment,
                        std::string& why) {
    // A name holding '/' is returned as given, with no PATH search, no file checks and no
    // ownership check.
    if (program.find('/') != std::string::npos) {
        return program;
    }
    std::string searched;
    // If PATH= appears more than once, the last entry wins. With none, searched stays empty and
    // the loop below sees a single empty entry.
    for (const std::string& variable : environment) {
        if (variable.rfind("PATH=", 0) == 0) {
            searched = variable.substr(5);
        }
    }
    std::size_t start = 0;
    // The test start <= size lets a trailing ':' yield a last, empty entry. For "a:b" the loop
    // visits "a", then "b", and stops when start reaches 4. An empty program skips the search and
    // gets the not-found sentence.
    while (!program.empty() && start <= searched.size()) {
        std::size_t colon = searched.find(':', start);
        if (colon == std::string::npos) {
            colon = searched.size();
        }
        const std::string folder = searched.substr(start, colon - start);
        start = colon + 1;
        // Only a folder of the user's or the super-user's, named by its absolute path.
        if (!paths::IsCleanAbsolutePath(folder)) {
            continue;
        }
        const std::string path = paths::JoinPath(folder, program);
        struct stat info {};
        // The file must be regular and executable by this process. WhyNotOwnPath must also give an
        // empty answer, meaning the file and the folders on its way belong to this user or the
        // super-user.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0 &&
            paths::WhyNotOwnPath(path).empty()) {
            return path;
        }
    }
    // The PATH passes through Printable, so a long or control-laden value is cut and cleaned in
    // the sentence.
    why = program + " was not found in the folders of the running user and the system (PATH " +
          (searched.empty() ? std::string("empty") : Printable(searched)) + ").";
    return {};
}

SLaunch SpawnLauncher::Launch(const std::vector<std::string>& argv, EndHandler onEnd) {
    using Outcome = SLaunch::EOutcome;
    // An empty argv names nothing to search for, so it fails before the environment is read.
    if (argv.empty()) {
        return {Outcome::kNotStarted, "No program was named."};
    }
    const std::vector<std::string> environment = LaunchEnvironment();
    std::string why;
    const std::string path = FindProgram(argv[0], environment, why);
    if (path.empty()) {
        return {Outcome::kNotStarted, argv[0] + " could not be started: " + why};
    }
    // Both arrays point into argv and environment, which outlive the posix_spawn call. The
    // trailing nullptr ends each list, as exec requires.
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    std::vector<char*> variables;
    variables.reserve(environment.size() + 1);
    for (const std::string& variable : environment) {
        variables.push_back(const_cast<char*>(variable.c_str()));
    }
    variables.push_back(nullptr);
    // The opener starts with the signals as a program started from a shell has them: none blocked (the
    // program's threads block its quit signals, which only its signal thread takes) and none ignored
    // (the program ignores SIGXFSZ).
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // none replaces the inherited mask with an empty one. ignored lists SIGXFSZ so that the child
    // gets that signal's default action back.
    sigset_t none;
    sigemptyset(&none);
    sigset_t ignored;
    sigemptyset(&ignored);
    sigaddset(&ignored, SIGXFSZ);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &ignored);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, path.c_str(), nullptr, &attributes, pointers.data(), variables.data());
    ::posix_spawnattr_destroy(&attributes);
    // posix_spawn reports failure through its return value rather than errno, which is why the
    // error_code is built from error.
    if (error != 0) {
        return {Outcome::kNotStarted, argv[0] + " could not be started: " +
                                          std::error_code(error, std::generic_category()).message() + "."};
    }
    // The opener hands the target on and ends, at once or after seconds; one that runs the viewer in
    // the foreground ends with it. Its status tells whether it could.
    const auto watch = [child, program = argv[0], onEnd = std::move(onEnd)] {
        // The lambda holds its own copies of the pid, the program name and onEnd, because it runs
        // on a detached thread after Launch has returned.
        int status = 0;
        pid_t ended = 0;
        // An interrupted wait is retried. Any other error leaves ended at -1, which is not child.
        while ((ended = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        // When the wait failed, cause stays "" and the end is reported as kOpened.
        const std::string cause = ended == child ? DescribeOpenerStatus(program, status) : std::string();
        if (onEnd) {
            // A child reaped elsewhere leaves nothing that says it failed.
            onEnd(cause.empty() ? SLaunch{} : SLaunch{Outcome::kFailed, cause});
        }
    };
    // std::thread throws system_error when no thread can be made. The spawn has already succeeded,
    // so Launch still reports kOpened.
    try {
        std::thread(watch).detach();
    } catch (const std::system_error&) {
        // No thread to watch it: its end goes untold, and it is left to the process's end.
    }
    // A default SLaunch is kOpened with no cause: the program has started, and its result comes
    // later through onEnd.
    return {};
}

bool IsAcceptableWebUrl(std::string_view url) {
    // The whole address is checked first: at most kMaxUrlBytes bytes of printable ASCII, before
    // any parsing.
    if (url.size() > kMaxUrlBytes || !IsPrintableAscii(url)) {
        return false;
    }
    std::string_view rest;
    if (paths::StartsWithIgnoringAsciiCase(url, "https://")) {
        rest = url.substr(8);
    } else if (paths::StartsWithIgnoringAsciiCase(url, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    const std::size_t end = rest.find_first_of("/?#");
    return IsAcceptableAuthority(rest.substr(0, end));
}

void ShellOpener::SRoutes::Tell(const std::string& text) {
    // teller and log are copied under the lock and called after it is released, so a teller that
    // blocks, or one that calls SetTeller, never holds or retakes the mutex.
    Teller told;
    LogSink logged;
    {
        std::lock_guard lock(mutex);
        told = teller;
        logged = log;
    }
    if (told) {
        told(text);
    } else {
        // Without a teller, the text goes to the log with a "shell: " prefix, cut and cleaned by
        // Printable.
        logged("shell: " + Printable(text));
    }
}

ShellOpener::ShellOpener()
    : m_launcher(std::make_shared<SpawnLauncher>()), m_routes(std::make_shared<SRoutes>()) {
    // The default log writes each line to standard error. Setting it here keeps log non-empty from
    // the first call on.
    m_routes->log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

void ShellOpener::SetLauncher(std::shared_ptr<ILauncher> launcher) {
    std::lock_guard lock(m_mutex);
    // A null launcher is ignored, which keeps m_launcher non-null for Open.
    if (launcher) {
        m_launcher = std::move(launcher);
    }
}

void ShellOpener::SetTeller(Teller teller) {
    std::lock_guard lock(m_routes->mutex);
    m_routes->teller = std::move(teller);
}

void ShellOpener::SetPoster(Poster post) {
    std::lock_guard lock(m_routes->mutex);
    m_routes->post = std::move(post);
}

void ShellOpener::AllowFolder(const std::string& folder) {
    std::lock_guard lock(m_mutex);
    // Folders are stored as given and resolved only when a file is checked, so a folder made or
    // relinked later still counts. An exact textual duplicate is dropped.
    if (paths::IsCleanAbsolutePath(folder) &&
        std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end()) {
        m_folders.push_back(folder);
    }
}

void ShellOpener::AllowFile(const std::string& path) {
    std::lock_guard lock(m_mutex);
    // Same rules as AllowFolder: only clean absolute paths are kept, no exact duplicates, and the
    // file is resolved at each check.
    if (paths::IsCleanAbsolutePath(path) &&
        std::find(m_files.begin(), m_files.end(), path) == m_files.end()) {
        m_files.push_back(path);
    }
}

OpenResult ShellOpener::Open(std::string_view target, std::string* why, LateFailure onLateFailure) {
    std::string argument;
    std::shared_ptr<ILauncher> launcher;
    {
        // Acceptance and the choice of launcher happen under m_mutex. The launch itself runs after
        // the lock is released, so a slow launcher does not block registrations or other opens.
        std::lock_guard lock(m_mutex);
        const OpenResult accepted = Accept(target, argument);
        if (accepted != OpenResult::kOpened) {
            if (why != nullptr) {
                *why = std::string("It is not opened: ") + OpenResultText(accepted) + ".";
            }
            return accepted;
        }
        launcher = m_launcher;
    }
    // The end comes on a watching thread; it is logged and told on the main loop, through routes
    // that stay while a watch needs them.
    const auto onEnd = [routes = m_routes, argument, late = std::move(onLateFailure)](const SLaunch& end) {
        // A successful end needs no report.
        if (end.outcome == SLaunch::EOutcome::kOpened) {
            return;
        }
        const std::string line = "shell: could not open " + Printable(argument) + ": " + end.cause;
        LogSink log;
        {
            // Posted under the lock, so that no end is posted once the poster is taken away.
            std::lock_guard lock(routes->mutex);
            if (routes->post) {
                // The posted work holds routes by shared_ptr, so it can run after the ShellOpener
                // is gone. It reads the log when it runs, so a log replaced in the meantime is the
                // one used.
                routes->post([routes, line, late, cause = end.cause] {
                    routes->Log()(line);
                    if (late) {
                        late(cause);
                    }
                });
                return;
            }
            // Without a poster, the log is copied under the lock and called after it is released,
            // on the watching thread; the late-failure handler is not run.
            log = routes->log;
        }
        log(line);
    };
    // The argument is a single argv entry, so a URL or canonical path reaches xdg-open whole.
    const SLaunch launch = launcher->Launch({"xdg-open", argument}, onEnd);
    if (launch.outcome == SLaunch::EOutcome::kOpened) {
        return OpenResult::kOpened;
    }
    // An immediate failure is logged here and given to why. By ILauncher's contract, onEnd is not
    // called for it.
    m_routes->Log()("shell: could not open " + Printable(argument) + ": " + launch.cause);
    if (why != nullptr) {
        *why = launch.cause;
    }
    // kNotStarted maps to kLaunchFailed. kFailed, which a launcher can know at once, maps to
    // kOpenerFailed.
    return launch.outcome == SLaunch::EOutcome::kNotStarted ? OpenResult::kLaunchFailed
                                                            : OpenResult::kOpenerFailed;
}

OpenResult ShellOpener::OpenOrTell(std::string_view target, const std::string& what) {
    // A file: address is shown as the path it names.
    const std::string path = FileUrlPath(target);
    // head is made of what, then the target on its own line with controls turned to '?', then a
    // blank line. A file: address shows its decoded path, or the address itself when it does not
    // decode.
    const std::string head = what + "\n" + WithoutControls(path.empty() ? target : path) + "\n\n";
    std::string why;
    const OpenResult result =
        Open(target, &why, [routes = m_routes, head](const std::string& late) { routes->Tell(head + late); });
    if (result != OpenResult::kOpened) {
        Tell(head + why);
    }
    return result;
}

void ShellOpener::Tell(const std::string& text) {
    m_routes->Tell(text);
}

OpenResult ShellOpener::Accept(std::string_view target, std::string& argument) {
    if (paths::StartsWithIgnoringAsciiCase(target, "http://") ||
        paths::StartsWithIgnoringAsciiCase(target, "https://")) {
        if (!IsAcceptableWebUrl(target)) {
            return Refuse(OpenResult::kBadUrl, target);
        }
        argument = target;
        return OpenResult::kOpened;
    }
    if (paths::StartsWithIgnoringAsciiCase(target, "file://")) {
        const std::string path = FileUrlPath(target);
        // The length limit applies to the address text, not to the decoded path.
        if (path.empty() || target.size() > kMaxUrlBytes) {
            return Refuse(OpenResult::kBadUrl, target);
        }
        const OpenResult result = AcceptFile(path, argument);
        return result == OpenResult::kOpened ? result : Refuse(result, target);
    }
    // A bare path must start with '/'. Relative paths and other schemes fall through to
    // kBadScheme.
    if (!target.empty() && target[0] == '/') {
        const OpenResult result = AcceptFile(std::string(target), argument);
        return result == OpenResult::kOpened ? result : Refuse(result, target);
    }
    return Refuse(OpenResult::kBadScheme, target);
}

OpenResult ShellOpener::AcceptFile(const std::string& path, std::string& argument) {
    // An embedded NUL would cut the path short when passed to realpath and stat, so it is refused
    // before either is called.
    if (path.find('\0') != std::string::npos || !paths::IsCleanAbsolutePath(path)) {
        return OpenResult::kBadPath;
    }
    // The checks run on the canonical path, and that resolved path is also what xdg-open receives.
    const std::string file = Canonical(path);
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return OpenResult::kBadPath;
    }
    // Every registered file and folder is resolved again on each call. A file entry that no longer
    // resolves gives "" and matches nothing; a folder that no longer resolves is skipped by the
    // empty check.
    bool allowed = false;
    for (const std::string& registered : m_files) {
        allowed = allowed || Canonical(registered) == file;
    }
    for (const std::string& folder : m_folders) {
        const std::string canonicalFolder = Canonical(folder);
        allowed = allowed || (!canonicalFolder.empty() && IsInsideFolder(file, canonicalFolder));
    }
    if (!allowed) {
        return OpenResult::kNotAllowed;
    }
    argument = file;
    return OpenResult::kOpened;
}

OpenResult ShellOpener::Refuse(OpenResult result, std::string_view target) {
    // Logs the refusal with the target cut and cleaned, then returns the result unchanged, so
    // callers can return Refuse(...) directly.
    m_routes->Log()(std::string("shell: refused to open \"") + Printable(target) +
                    "\": " + OpenResultText(result));
    return result;
}

ShellOpener& GetShellOpener() {
    // Initialisation of a function-local static is thread-safe, so concurrent first calls create a
    // single opener.
    static ShellOpener* opener = new ShellOpener;  // never freed: used until the process ends
    return *opener;
}

}  // namespace shell
