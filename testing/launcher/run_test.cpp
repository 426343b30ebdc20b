// Runs one CTest test (a test program, a benchmark or a check script) in folders of its own, within a
// time limit and a memory limit, and checks that it leaves nothing behind. CTest runs every test
// through it.
//
//   zephra_run_test [--time-limit <seconds>] [--memory-limit <megabytes>] [--long-temp-folder] [--]
//                   <program> [<argument>...]
//
// Folders: a fresh folder in the temporary folder the run was given holds the test's own temporary
// folder (its TMPDIR, with the mode of the one given: a private one stays private, one open to every
// user as /tmp is stays open) and its home (HOME, with XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and
// XDG_STATE_HOME inside it). XDG_RUNTIME_DIR is removed, so that nothing the test starts meets the
// session of the person who runs it. No test reads or writes that person's home. USER and LOGNAME name
// the user the test runs as, and what says where the shell that started the run stood (PWD, OLDPWD)
// or who started it through sudo, pkexec or doas goes: a test's programs take none of that for theirs.
// A test that needs a folder in /tmp (a short path for sockets, a folder other users can reach) makes
// it in a fresh folder of its own there, which ZEPHRA_TEST_TMP names (CTempFolder::TmpFolder): every
// user may pass through it, and it is removed with the others whatever way the test ended.
// --long-temp-folder: the test's temporary folder has a path at least 230 bytes long, open to every user
// as /tmp is (tests act as other users). Tests must not depend on that path: not on where a message box
// wraps a long file name, not on a socket path that no longer fits.
//
// Leftovers: whatever the program leaves in its temporary folder, its folder in /tmp or its home is
// listed and fails the run, even when every test passed; so does a process it started that still runs
// a while after it ended. This program is the subreaper of everything the program starts: a process
// whose parent ends becomes a child of this one, not of init, so that while anything the program
// started still runs, this program has a child, and the run ends only once waiting finds no child
// left. A process that keeps starting another and ending (each lives a moment) is caught so, where a
// look through /proc finds nothing between two of them. The folders are removed afterwards.
//
// Time limit: a program still running after <seconds> is stopped with everything it started (SIGTERM,
// then SIGKILL), the test it was running is named (the last "[ RUN      ]" line of a test program that
// has no result yet) and the folders are removed. CTest's own timeout, set a little later, would kill
// the run without a word on the test and leave the folders.
//
// Interruptions: SIGINT, SIGTERM or SIGHUP to this program (Ctrl-C, a CI run cancelled), the end of
// the process that started it (CTest ended by a signal of its own: this program gets SIGHUP then) and
// the end of the reader of its output end the run the same way, with 128 + the signal as its result:
// everything the program started is stopped and the folders are removed before this program ends.
// Should this program itself be killed (SIGKILL), the program it started is killed with it.
//
// Memory limit: when the processes the program started, itself included, hold more than <megabytes>
// of resident memory together (a walk that does not end, filling a list), they are killed at once,
// the test is named as for the time limit and the folders are removed. Resident memory is watched
// rather than limited per process (RLIMIT_AS), since the sanitizers reserve far more address space
// than they use.
//
// Ending processes: every process below this one gets the signal, and so does every process that
// starts later, until waiting finds no child of this one left: the processes that end meanwhile
// are collected, and one that starts another between a look and the signal is found at the next look
// (or becomes a child of this one when it ends).
//
// The result is the program's own (128 + the signal that ended it, which is named with the test it was
// running) unless something was left or a limit was passed (1).
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "testing/process_file.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kLongPath =
    230;  // bytes of a long temporary folder's path, at least: past a socket address's 108
constexpr auto kGrace =
    std::chrono::seconds(10);       // for a process to end after SIGTERM, and for leftovers to end
constexpr std::size_t kShown = 20;  // leftover entries listed at most
constexpr auto kMemoryLook = std::chrono::milliseconds(250);  // between two looks at the memory held

struct SOptions {
    double timeLimit = 0;           // seconds; 0: none
    std::uint64_t memoryLimit = 0;  // bytes; 0: none
    bool longTempFolder = false;
    std::vector<char*> command;  // the program and its arguments, ending with a null pointer
};

std::optional<SOptions> ParseOptions(int argc, char** argv) {
    SOptions options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--time-limit" && i + 1 < argc) {
            options.timeLimit = std::strtod(argv[++i], nullptr);
        } else if (argument == "--memory-limit" && i + 1 < argc) {
            options.memoryLimit = std::strtoull(argv[++i], nullptr, 10) * 1024 * 1024;
        } else if (argument == "--long-temp-folder") {
            options.longTempFolder = true;
        } else if (argument == "--") {
            ++i;
            break;
        } else {
            break;
        }
    }
    if (i >= argc) {
        return std::nullopt;
    }
    options.command.assign(argv + i, argv + argc);
    options.command.push_back(nullptr);
    return options;
}

// The run's folders: the one holding the program's temporary folder and its home, and its folder in
// /tmp.
struct SFolders {
    fs::path base;
    fs::path temporary;
    fs::path home;
    fs::path inTmp;
};

// Removes the folder with everything in it, also folders a test left without its owner's permission to
// change them.
void Remove(const fs::path& folder) {
    std::error_code failed;
    fs::remove_all(folder, failed);
    if (failed) {
        for (fs::recursive_directory_iterator
                 it(folder, fs::directory_options::skip_permission_denied, failed),
             end;
             !failed && it != end; it.increment(failed)) {
            if (it->is_directory(failed)) {
                ::chmod(it->path().c_str(), 0700);
            }
        }
        ::chmod(folder.c_str(), 0700);
        fs::remove_all(folder, failed);
    }
}

// A fresh folder in `parent`, named by `pattern` ("...-XXXXXX"); empty when it cannot be made.
fs::path MakeRunFolder(const fs::path& parent, const char* pattern, std::string& error) {
    std::string path = (parent / pattern).string();
    if (::mkdtemp(path.data()) == nullptr) {
        error = "cannot make a folder in " + parent.string() + ": " + std::strerror(errno);
        return {};
    }
    return path;
}

std::optional<SFolders> MakeFolders(bool longTempFolder, std::string& error) {
    std::error_code failed;
    const fs::path given = fs::temp_directory_path(failed);
    struct stat info {};
    if (failed || ::stat(given.c_str(), &info) != 0) {
        // A folder that cannot be used comes back as no path: it is named as the environment names it,
        // by the first of the variables the library looks at that is set (an empty one too), else /tmp.
        std::string named = "/tmp";
        for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
            if (const char* value = ::getenv(variable); value != nullptr) {
                named = std::string(variable) + " names \"" + value + "\"";
                break;
            }
        }
        error = "no temporary folder: " + named + " (" +
                (failed ? failed.message() : std::string(std::strerror(errno))) + ")";
        return std::nullopt;
    }
    const mode_t mode = info.st_mode & 07777;
    SFolders folders;
    folders.base = MakeRunFolder(given, "zephra-test-run-XXXXXX", error);
    if (folders.base.empty()) {
        return std::nullopt;
    }
    folders.home = folders.base / "home";
    if (longTempFolder) {
        ::chmod(folders.base.c_str(), 0755);
        folders.temporary = folders.base / "a-temporary-folder-with-a-long-name";
        while (folders.temporary.string().size() < kLongPath) {
            folders.temporary /= "and-longer";
        }
        fs::create_directories(folders.temporary, failed);
    } else {
        // Others may pass through to the temporary folder when they may pass through the one given.
        ::chmod(folders.base.c_str(), 0700 | (mode & 0055));
        folders.temporary = folders.base / "tmp";
        fs::create_directory(folders.temporary, failed);
        ::chmod(folders.temporary.c_str(), mode);
    }
    if (failed || ::mkdir(folders.home.c_str(), 0700) != 0) {
        error = "cannot make the test's folders in " + folders.base.string();
        Remove(folders.base);
        return std::nullopt;
    }
    // In the folder that stands for /tmp, so that a run inside a test keeps within that test's.
    folders.inTmp = MakeRunFolder(CTempFolder::TmpFolder(), "zephra-test-tmp-XXXXXX", error);
    if (folders.inTmp.empty()) {
        Remove(folders.base);
        return std::nullopt;
    }
    ::chmod(folders.inTmp.c_str(), 0711);
    return folders;
}

void SetEnvironment(const SFolders& folders) {
    ::setenv("TMPDIR", folders.temporary.c_str(), 1);
    ::setenv(CTempFolder::kTmpFolderVariable, folders.inTmp.c_str(), 1);
    ::setenv("HOME", folders.home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folders.home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folders.home / ".cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folders.home / ".local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folders.home / ".local/state").c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    for (const char* name :
         {"PWD", "OLDPWD", "SUDO_USER", "SUDO_UID", "SUDO_GID", "SUDO_COMMAND", "PKEXEC_UID", "DOAS_USER"}) {
        ::unsetenv(name);
    }
    const struct passwd* user = ::getpwuid(::geteuid());
    for (const char* name : {"USER", "LOGNAME"}) {
        if (user != nullptr) {
            ::setenv(name, user->pw_name, 1);
        } else {
            ::unsetenv(name);
        }
    }
}

struct SProcess {
    pid_t parent = 0;
    bool ended = false;  // a zombie, waiting to be collected
    std::string command;
};

// Every living process below this one, by pid, from one look through /proc: every process of the
// machine looked at, so that a process whose parent ended meanwhile is found too. A process that
// starts during the look may be missed; the wait for no child left makes up for it.
std::map<pid_t, SProcess> Descendants() {
    std::map<pid_t, SProcess> all;
    std::error_code failed;
    for (fs::directory_iterator it("/proc", failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = test_process::ReadProcessFile(it->path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        all[static_cast<pid_t>(std::stol(name))] = {static_cast<pid_t>(parent), state == "Z", {}};
    }
    std::map<pid_t, SProcess> found;
    std::vector<pid_t> parents{::getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const auto& [pid, process] : all) {
            if (process.parent == parent && found.emplace(pid, process).second) {
                parents.push_back(pid);
            }
        }
    }
    std::erase_if(found, [](const auto& entry) { return entry.second.ended; });
    for (auto& [pid, process] : found) {
        process.command = test_process::ReadProcessFile("/proc/" + std::to_string(pid) + "/cmdline");
        std::replace(process.command.begin(), process.command.end(), '\0', ' ');
        while (!process.command.empty() && process.command.back() == ' ') {
            process.command.pop_back();
        }
    }
    return found;
}

// The children of the process, as its threads list those they started; ended ones among them.
std::vector<pid_t> ChildrenOf(pid_t process) {
    std::vector<pid_t> children;
    std::error_code failed;
    for (fs::directory_iterator it("/proc/" + std::to_string(process) + "/task", failed), end;
         !failed && it != end; it.increment(failed)) {
        std::istringstream listed(test_process::ReadProcessFile(it->path() / "children"));
        for (long child = 0; listed >> child;) {
            children.push_back(static_cast<pid_t>(child));
        }
    }
    return children;
}

// The resident memory of the processes below this one together, in bytes. Only the processes below
// this one are read, through the children each lists: cheap enough to look several times a second.
// A process that starts or ends during the look may be missed.
std::uint64_t ResidentBelow() {
    static const std::uint64_t kPage = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    std::uint64_t total = 0;
    std::set<pid_t> seen;
    std::vector<pid_t> parents{::getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const pid_t child : ChildrenOf(parent)) {
            if (!seen.insert(child).second) {
                continue;
            }
            std::istringstream pages(
                test_process::ReadProcessFile("/proc/" + std::to_string(child) + "/statm"));
            std::uint64_t size = 0;
            std::uint64_t resident = 0;
            if (pages >> size >> resident) {
                total += resident * kPage;
            }
            parents.push_back(child);
        }
    }
    return total;
}

// What ended the wait for the program, or for the processes it left.
enum class EWaitEnd {
    kEnded,  // the program ended; or, waiting for what it left, no child of this one is left
    kTimeLimit,
    kMemoryLimit,
    kAsked,  // a signal, the end of this program's parent or of its output's reader asked it to end
};

// The program, its output and the processes it leaves.
class CRun {
public:
    // Starts `command` with its standard output through this program; false when it cannot start.
    bool Start(const std::vector<char*>& command, std::string& error) {
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) {
            error = std::string("no pipe: ") + std::strerror(errno);
            return false;
        }
        const pid_t launcher = ::getpid();
        m_program = ::fork();
        if (m_program < 0) {
            error = std::string("cannot start a process: ") + std::strerror(errno);
            return false;
        }
        if (m_program == 0) {
            // Killed with this program, should it be killed before it could stop the program.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
            if (::getppid() != launcher) {
                ::_exit(127);
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            ::dup2(output[1], STDOUT_FILENO);
            ::execvp(command[0], command.data());
            std::fprintf(stderr, "cannot run %s: %s\n", command[0], std::strerror(errno));
            ::_exit(127);
        }
        ::close(output[1]);
        m_output = output[0];
        return true;
    }

    // Passes the output on and collects ended processes until the program ended, `until`, the
    // processes below this one hold more than `memoryLimit` bytes (0: no limit) or this program is
    // asked to end (Signal()).
    EWaitEnd WaitForProgram(int signals, std::optional<Clock::time_point> until, std::uint64_t memoryLimit) {
        Clock::time_point nextLook = Clock::now() + kMemoryLook;
        while (!m_status) {
            const Clock::time_point now = Clock::now();
            if (until && now >= *until) {
                ReadWritten();
                return EWaitEnd::kTimeLimit;
            }
            if (memoryLimit > 0 && now >= nextLook) {
                nextLook = now + kMemoryLook;
                if (const std::uint64_t held = ResidentBelow(); held > memoryLimit) {
                    m_memoryHeld = held;
                    ReadWritten();
                    return EWaitEnd::kMemoryLimit;
                }
            }
            std::optional<Clock::time_point> wake = until;
            if (memoryLimit > 0) {
                wake = until ? std::min(*until, nextLook) : nextLook;
            }
            if (!Wait(signals, wake)) {
                return EWaitEnd::kAsked;
            }
        }
        return EWaitEnd::kEnded;
    }

    // Waits until no child of this one is left (kEnded), for up to `until` (kTimeLimit), or until this
    // program is asked to end (kAsked).
    EWaitEnd WaitForNoChild(int signals, Clock::time_point until) {
        Collect();
        while (m_hasChildren) {
            if (Clock::now() >= until) {
                return EWaitEnd::kTimeLimit;
            }
            if (!Wait(signals, until)) {
                return EWaitEnd::kAsked;
            }
        }
        return EWaitEnd::kEnded;
    }

    // The processes below this one that still run, named: looked for again while a look finds none
    // but a child is left (one that starts another and ends may be between two processes at a look),
    // for up to a second.
    std::map<pid_t, SProcess> Left(int signals) {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
        std::map<pid_t, SProcess> left = Descendants();
        while (left.empty() && m_hasChildren && Clock::now() < until) {
            Wait(signals, Clock::now() + std::chrono::milliseconds(1));
            left = Descendants();
        }
        return left;
    }

    // Ends every process below this one: SIGTERM to each, and to each that starts later, until no
    // child is left; SIGKILL to what is left after kGrace, or at once when this program is asked to end
    // meanwhile (a second Ctrl-C).
    void StopAll(int signals) {
        const Clock::time_point until = Clock::now() + kGrace;
        std::set<pid_t> told;
        for (Collect(); m_hasChildren && Clock::now() < until;) {
            for (const auto& [pid, process] : Descendants()) {
                if (told.insert(pid).second) {
                    ::kill(pid, SIGTERM);
                    ::kill(pid, SIGCONT);  // a stopped process takes the signal once it goes on
                }
            }
            if (!Wait(signals, std::min(until, Clock::now() + std::chrono::milliseconds(100)))) {
                break;
            }
        }
        KillAll(signals);
    }

    // Kills every process below this one, looking again after each round, until no child of this one
    // is left: one that starts another between a look and the signal is found at the next look, or
    // becomes a child of this one when it ends.
    void KillAll(int signals) {
        for (Collect(); m_hasChildren; Wait(signals, Clock::now() + std::chrono::milliseconds(10))) {
            for (const pid_t child : ChildrenOf(::getpid())) {
                ::kill(child, SIGKILL);
            }
            for (const auto& [pid, process] : Descendants()) {
                ::kill(pid, SIGKILL);
            }
        }
    }

    // Reads what is left of the output, for up to kGrace (a process outside this one's may hold it).
    void DrainOutput(int signals) {
        const Clock::time_point until = Clock::now() + kGrace;
        while (m_output >= 0 && Clock::now() < until) {
            Wait(signals, until);
        }
    }

    std::optional<int> Status() const { return m_status; }
    // The signal that ended the program; 0 when it ended by itself.
    int EndSignal() const { return m_endSignal; }
    // The signal that asked this program to end: SIGHUP when its parent ended, SIGPIPE when the reader
    // of its output did.
    int Signal() const { return m_signal; }
    std::uint64_t MemoryHeld() const { return m_memoryHeld; }
    const std::string& Running() const { return m_running; }
    const std::string& LastLine() const { return m_lastLine; }

private:
    // One round: output passed on, ended processes collected, a signal noted. False when this program
    // is asked to end.
    bool Wait(int signals, std::optional<Clock::time_point> until) {
        pollfd watched[2] = {{signals, POLLIN, 0}, {m_output, POLLIN, 0}};
        int timeout = -1;
        if (until) {
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*until - Clock::now()).count() + 1));
        }
        if (::poll(watched, m_output >= 0 ? 2 : 1, timeout) < 0) {
            return errno == EINTR;
        }
        bool goOn = true;
        if (m_output >= 0 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            goOn = Read();
        }
        if ((watched[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo != SIGCHLD) {
                    m_signal = static_cast<int>(info.ssi_signo);
                    goOn = false;
                }
            }
        }
        Collect();
        return goOn;
    }

    // Reads what the program has written so far, so that the test it was running is named as of now.
    void ReadWritten() {
        for (int round = 0; round < 16 && m_output >= 0; ++round) {
            pollfd readable{m_output, POLLIN, 0};
            if (::poll(&readable, 1, 0) <= 0) {
                return;
            }
            Read();
        }
    }

    // Passes on what the program wrote; false when the reader of this program's output has just ended.
    bool Read() {
        const bool readerWasGone = m_readerGone;
        char buffer[65536];
        const ssize_t count = ::read(m_output, buffer, sizeof buffer);
        if (count <= 0) {
            if (count == 0 || errno != EINTR) {
                ::close(m_output);
                m_output = -1;
            }
            return true;
        }
        for (ssize_t written = 0; written < count && !m_readerGone;) {
            const ssize_t now =
                ::write(STDOUT_FILENO, buffer + written, static_cast<std::size_t>(count - written));
            if (now < 0 && errno == EPIPE) {
                m_readerGone = true;
                m_signal = SIGPIPE;
            } else if (now < 0 && errno != EINTR) {
                break;
            }
            written += now > 0 ? now : 0;
        }
        m_line.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end = m_line.find('\n'); end != std::string::npos; end = m_line.find('\n')) {
            Note(m_line.substr(0, end));
            m_line.erase(0, end + 1);
        }
        return readerWasGone || !m_readerGone;
    }

    // Keeps the test a test program is running: its "[ RUN      ]" line until its result's line.
    void Note(const std::string& line) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            m_lastLine = line;
        }
        if (line.starts_with("[ RUN      ] ")) {
            m_running = line.substr(13);
        } else if (line.starts_with("[       OK ] ") || line.starts_with("[  FAILED  ] ") ||
                   line.starts_with("[  SKIPPED ] ")) {
            m_running.clear();
        }
    }

    // Collects every ended child: the program's status, and the processes it left that ended since.
    // Notes whether a child is left (waiting or running): none once waiting finds no child (ECHILD).
    void Collect() {
        int status = 0;
        pid_t pid = 0;
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (pid == m_program) {
                m_endSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        m_hasChildren = !(pid < 0 && errno == ECHILD);
    }

    pid_t m_program = -1;
    int m_output = -1;
    std::optional<int> m_status;     // the program's result once it ended
    int m_endSignal = 0;             // the signal that ended the program
    bool m_hasChildren = true;       // whether a child of this one still runs or waits to be collected
    int m_signal = 0;                // a signal that asked this program to end
    bool m_readerGone = false;       // whether the reader of this program's output has ended
    std::uint64_t m_memoryHeld = 0;  // bytes, when the processes held more than the memory limit
    std::string m_line;              // output not yet ended by a newline
    std::string m_running;           // the test the program is running, "" between tests
    std::string m_lastLine;          // the last line of output that was not blank
};

std::string Listed(const std::vector<std::string>& entries) {
    std::string text;
    for (std::size_t i = 0; i < entries.size() && i < kShown; ++i) {
        text += (i == 0 ? "" : ", ") + entries[i];
    }
    if (entries.size() > kShown) {
        text += " and " + std::to_string(entries.size() - kShown) + " more";
    }
    return text;
}

std::vector<std::string> Entries(const fs::path& folder, bool recursive) {
    std::set<std::string> found;
    std::error_code failed;
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, failed), end; !failed && it != end;
             it.increment(failed)) {
            found.insert(it->path().lexically_relative(folder).string());
        }
    } else {
        for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
            found.insert(it->path().filename().string());
        }
    }
    return {found.begin(), found.end()};
}

// Where the program was when it was stopped: in a test, or after a line of its output.
std::string WherePlace(const std::string& running, const std::string& lastLine) {
    return running.empty() ? "after the line: " + lastLine : "in the test " + running;
}

// An amount of memory as a message gives it: in MB to a tenth, below a tenth of a MB in kB.
std::string Amount(std::uint64_t bytes) {
    constexpr std::uint64_t kMB = 1024 * 1024;
    char text[32];
    if (bytes < kMB / 10) {
        std::snprintf(text, sizeof text, "%llu kB", static_cast<unsigned long long>((bytes + 1023) / 1024));
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / static_cast<double>(kMB));
    }
    return text;
}

// "SIGABRT (Aborted)" for 6.
std::string SignalName(int number) {
    const char* abbreviation = ::sigabbrev_np(number);
    const char* description = ::sigdescr_np(number);
    return (abbreviation != nullptr ? "SIG" + std::string(abbreviation)
                                    : "signal " + std::to_string(number)) +
           (description != nullptr ? " (" + std::string(description) + ")" : std::string());
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<SOptions> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: zephra_run_test [--time-limit <seconds>] [--memory-limit <megabytes>] "
                     "[--long-temp-folder] [--] <program> [<argument>...]\n");
        return 2;
    }
    const std::string name = fs::path(options->command[0]).filename().string();
    const pid_t parent = ::getppid();
    // The signals are read in turn from a descriptor, among the program's output.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int number : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&handled, number);
    }
    ::sigprocmask(SIG_BLOCK, &handled, nullptr);
    const int signals = ::signalfd(-1, &handled, SFD_NONBLOCK | SFD_CLOEXEC);
    // The end of the reader of the output is told by the write that fails (EPIPE), the end of the
    // process that started this one (CTest ended by a signal, which does not pass it on) by SIGHUP.
    ::signal(SIGPIPE, SIG_IGN);
    ::prctl(PR_SET_PDEATHSIG, SIGHUP, 0, 0, 0);
    if (::getppid() != parent) {
        return 128 + SIGHUP;  // it ended before it could be followed
    }
    // Processes the program leaves behind become this program's children, not init's, so that they
    // are found and ended.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

    std::string error;
    const std::optional<SFolders> folders = MakeFolders(options->longTempFolder, error);
    if (!folders) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    SetEnvironment(*folders);
    CRun run;
    int result = 1;
    if (!run.Start(options->command, error)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    } else {
        std::optional<Clock::time_point> until;
        if (options->timeLimit > 0) {
            until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(options->timeLimit));
        }
        const EWaitEnd end = run.WaitForProgram(signals, until, options->memoryLimit);
        if (end != EWaitEnd::kEnded) {
            const std::string where = WherePlace(run.Running(), run.LastLine());
            if (end == EWaitEnd::kMemoryLimit) {
                // Killed at once: what grows may take the machine's memory before a grace ends.
                run.KillAll(signals);
            } else {
                run.StopAll(signals);
            }
            run.DrainOutput(signals);
            std::fflush(stdout);
            if (end == EWaitEnd::kAsked) {
                result = 128 + run.Signal();
            } else if (end == EWaitEnd::kTimeLimit) {
                std::printf(
                    "%s still ran after its time limit of %g s, %s; it was stopped with everything it "
                    "started\n",
                    name.c_str(), options->timeLimit, where.c_str());
            } else {
                std::printf(
                    "%s and the processes it started held %s of memory, %s more than their limit of %llu "
                    "MB, %s; they were killed\n",
                    name.c_str(), Amount(run.MemoryHeld()).c_str(),
                    Amount(run.MemoryHeld() - options->memoryLimit).c_str(),
                    static_cast<unsigned long long>(options->memoryLimit >> 20), where.c_str());
            }
        } else {
            // What the program left gets a while to end by itself.
            const EWaitEnd leftEnd = run.WaitForNoChild(signals, Clock::now() + kGrace);
            std::map<pid_t, SProcess> left;
            if (leftEnd == EWaitEnd::kTimeLimit) {
                left = run.Left(signals);
            }
            if (leftEnd != EWaitEnd::kEnded) {
                run.StopAll(signals);
            }
            run.DrainOutput(signals);
            std::vector<std::string> problems;
            if (run.EndSignal() != 0) {
                problems.push_back("ended by the signal " + SignalName(run.EndSignal()) + ", " +
                                   WherePlace(run.Running(), run.LastLine()));
            }
            if (leftEnd == EWaitEnd::kTimeLimit) {
                std::vector<std::string> processes;
                for (const auto& [pid, process] : left) {
                    processes.push_back(std::to_string(pid) + " " + process.command);
                }
                problems.push_back("still running after the program ended: " +
                                   (processes.empty() ? "processes that each start another and end, too "
                                                        "quickly to be named"
                                                      : Listed(processes)));
            }
            if (const auto entries = Entries(folders->temporary, false); !entries.empty()) {
                problems.push_back("left in the temporary folder " + folders->temporary.string() + ": " +
                                   Listed(entries));
            }
            if (const auto entries = Entries(folders->inTmp, false); !entries.empty()) {
                problems.push_back("left in its folder in /tmp " + folders->inTmp.string() + ": " +
                                   Listed(entries));
            }
            if (const auto entries = Entries(folders->home, true); !entries.empty()) {
                problems.push_back("left in the home folder " + folders->home.string() + ": " +
                                   Listed(entries));
            }
            result = *run.Status();
            if (leftEnd == EWaitEnd::kAsked) {
                result = 128 + run.Signal();
            } else if (!problems.empty()) {
                std::fflush(stdout);
                for (const std::string& problem : problems) {
                    std::printf("%s: %s\n", name.c_str(), problem.c_str());
                }
                if (run.EndSignal() == 0) {
                    result = 1;
                }
            }
        }
    }
    std::fflush(stdout);
    Remove(folders->base);
    Remove(folders->inTmp);
    return result;
}
