// Runs one CTest test (a test program, a benchmark or a check script) in folders of its own, within a
// time limit and a memory limit, and checks that it leaves nothing behind. CTest runs every test
// through it.
//
//   zephra_run_test [--time-limit <seconds>] [--memory-limit <megabytes>] [--long-temp-folder]
//                   [--no-record] [--] <program> [<argument>...]
//
// Folders: a fresh folder in the temporary folder the run was given holds the test's own temporary
// folder (its TMPDIR, with the mode of the one given: a private one stays private, one open to every
// user as /tmp is stays open) and its home (HOME, with XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and
// XDG_STATE_HOME inside it). XDG_RUNTIME_DIR is removed and the session bus is none
// (DBUS_SESSION_BUS_ADDRESS=disabled:, so that D-Bus starts none either), so that nothing the test
// starts meets the session of the person who runs it. No test reads or writes that person's home. USER
// and LOGNAME name the user the test runs as, and what says where the shell that started the run stood
// (PWD, OLDPWD) or who started it through sudo, pkexec or doas goes: a test's programs take none of
// that for theirs. A test that needs a folder in /tmp (a short path for sockets, a folder other users
// can reach) makes it in a fresh folder of its own there, which ZEPHRA_TEST_TMP names
// (CTempFolder::TmpFolder): every user may pass through it, and it is removed with the others whatever
// way the test ended. --long-temp-folder: the test's temporary folder has a path at least 230 bytes
// long, open to every user as /tmp is (tests act as other users). Tests must not depend on that path:
// not on where a message box wraps a long file name, not on a socket path that no longer fits.
//
// Leftovers: whatever the program leaves in its temporary folder, its folder in /tmp, its home or the
// run's folder that holds them is listed and fails the run, even when every test passed; so does a
// process it started that still runs a while after it ended. This program is the subreaper of
// everything the program starts: a process whose parent ends becomes a child of this one, not of init,
// so that while anything the program started still runs, this program has a child, and the run ends
// only once waiting finds no child left. A process that keeps starting another and ending (each lives
// a moment) is caught so, where a look through /proc finds nothing between two of them. The folders are
// removed afterwards.
//
// Shared temporary folders: where this user may have a mount namespace (root), the program gets a view
// of /tmp, /var/tmp, /dev/shm and the temporary folder the run was given of its own (CSharedView): what
// it leaves there fails the run, named, and goes with the view. Elsewhere the program's processes hand
// every call that makes an entry to this program before it runs (CCreationRecord), which makes the
// test's entries in those folders itself and notes them: what is still there when the test ended, however
// it ended, fails the run, named, and is removed. Either way only what the test made is named and
// removed, never what the user or another run made there meanwhile. --no-record: nothing is noted
// without root; for the launcher's own tests, whose launchers note what their programs make, which a
// record above them would keep them from (a process has one listener).
//
// Time limit: a program still running after <seconds> is stopped with everything it started (SIGTERM,
// then SIGKILL), the test it was running is named (the last "[ RUN      ]" line of a test program that
// has no result yet) and the folders are removed. CTest's own timeout, set a little later, would kill
// the run without a word on the test and leave the folders.
//
// Interruptions: SIGINT, SIGTERM, SIGHUP or SIGQUIT to this program (Ctrl-C, a CI run cancelled), the
// end of the process that started it (CTest ended by a signal of its own: this program gets SIGHUP
// then) and the end of the reader of its output end the run the same way, with 128 + the signal as its
// result: everything the program started is stopped, one line names the signal, the test and what was
// ended, and the folders are removed before this program ends. Killed: the launcher is three
// processes, this one (CTest's child), a watcher in a session of its own (which a kill of CTest's
// process group does not reach) and the process that runs the program; each is the subreaper of what
// is below it, watches the one it started and is watched by it. Whichever of them are killed
// (SIGKILL), one that lives ends everything the program started, wherever it went (a session of its
// own, signals ignored), says that the launcher was killed by SIGKILL, names and removes what the test
// left in the shared temporary folders as noted and removes the folders. All three killed at once: the
// next run of this user's ends the processes the run left (in its cgroup, run_cgroup.h, where this user
// may have one; else those whose environment names the run's folder in /tmp), and the next in the same
// temporary folder what it left and its folders, once no launcher holds them.
//
// Memory limit: when the processes the program started, itself included, hold more than <megabytes>
// of resident memory together (a walk that does not end, filling a list), they are killed at once,
// the test is named as for the time limit and the folders are removed; watched while the program runs
// and for as long as anything it started still runs after it. Resident memory is watched rather than
// limited per process (RLIMIT_AS), since the sanitizers reserve far more address space than they use.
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
#include <sys/socket.h>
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
#include <string>
#include <system_error>
#include <vector>

#include "testing/launcher/creation_record.h"
#include "testing/launcher/process_tree.h"
#include "testing/launcher/record_notes.h"
#include "testing/launcher/run_cgroup.h"
#include "testing/launcher/run_folders.h"
#include "testing/launcher/shared_view.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using run_test::SFolders;
using run_test::SProcess;

constexpr auto kGrace =
    std::chrono::seconds(10);  // for a process to end after SIGTERM, and for leftovers to end
constexpr auto kMemoryLook = std::chrono::milliseconds(250);  // between two looks at the memory held

struct SOptions {
    double timeLimit = 0;           // seconds; 0: none
    std::uint64_t memoryLimit = 0;  // bytes; 0: none
    bool longTempFolder = false;
    bool record = true;  // what the program makes in the shared temporary folders is noted, without root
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
        } else if (argument == "--no-record") {
            options.record = false;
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

void SetEnvironment(const SFolders& folders) {
    ::setenv("TMPDIR", folders.temporary.c_str(), 1);
    ::setenv(CTempFolder::kTmpFolderVariable, folders.inTmp.c_str(), 1);
    ::setenv("HOME", folders.home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folders.home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folders.home / ".cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folders.home / ".local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folders.home / ".local/state").c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    // A bus address that names none: without one, D-Bus on a program of the tests' X servers would
    // start a bus for it (dbus-launch --autolaunch, where dbus-x11 is installed), which writes in the
    // home and outlives the test.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // Where the runner's shell stood, and who started the run through sudo (SUDO_USER, SUDO_UID,
    // SUDO_HOME, ...), pkexec or doas.
    std::vector<std::string> dropped = {"PWD", "OLDPWD", "PKEXEC_UID", "DOAS_USER"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.starts_with("SUDO_")) {
            dropped.push_back(entry.substr(0, entry.find('=')));
        }
    }
    for (const std::string& name : dropped) {
        ::unsetenv(name.c_str());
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

// The build folder the test runs in (the one above the working folder that holds CMakeCache.txt), or
// none (a run by hand elsewhere): the test's program and what it writes in the build folder (the
// sample library prepared for the run) are the real ones, wherever the build folder lies.
std::vector<fs::path> BuildFolder() {
    std::error_code failed;
    for (fs::path folder = fs::current_path(failed); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        if (fs::exists(folder / "CMakeCache.txt", failed)) {
            return {folder};
        }
    }
    return {};
}

// The run's own folders, where what the test makes is its own: those of the run and the build folder.
std::vector<fs::path> OwnFolders(const SFolders& folders) {
    std::vector<fs::path> own = {folders.base, folders.inTmp};
    for (const fs::path& build : BuildFolder()) {
        own.push_back(build);
    }
    return own;
}

// Whether a signal that asks the run to end tells that a process of the launcher above this one was
// killed: passed on with SIGKILL as its value by the watcher whose own watcher ended (Watch).
bool TellsOfAKilledLauncher(const signalfd_siginfo& info) {
    return info.ssi_code == SI_QUEUE && info.ssi_int == SIGKILL;
}

// What ended the wait for the program, or for the processes it left.
enum class EWaitEnd {
    kEnded,  // the program ended; or, waiting for what it left, no child of this one is left
    kTimeLimit,
    kMemoryLimit,
    kAsked,  // a signal, the end of this program's parent or of its output's reader asked it to end
};

// The program, its output and the processes it leaves. The memory the processes below this one hold is
// looked at in every wait, for as long as one of them lives.
class CRun {
public:
    // `memoryLimit`: bytes the processes below this one may hold together; 0: no limit.
    explicit CRun(std::uint64_t memoryLimit) : m_memoryLimit(memoryLimit) {}

    // Starts `command` with its standard output through this program, in `cgroup` where there is one;
    // false when it cannot start. With `record`, what the program's processes make in the shared
    // temporary folders is noted there; where it cannot be, `unrecorded` says why.
    bool Start(const std::vector<char*>& command, const fs::path& cgroup, run_test::CCreationRecord* record,
               std::string& unrecorded, std::string& error) {
        int output[2];
        int listener[2] = {-1, -1};
        if (::pipe2(output, O_CLOEXEC) != 0 ||
            (record != nullptr && ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, listener) != 0)) {
            error = std::string("no pipe: ") + std::strerror(errno);
            return false;
        }
        const pid_t launcher = ::getpid();
        m_program = ::fork();
        if (m_program < 0) {
            error = std::string("cannot start a process: ") + std::strerror(errno);
            return false;
        }
        if (m_program > 0 && record != nullptr) {
            ::close(listener[1]);
            record->Receive(listener[0], unrecorded);
            ::close(listener[0]);
        }
        if (m_program == 0) {
            run_test::JoinRunCgroup(cgroup);
            if (record != nullptr) {
                run_test::CCreationRecord::Install(listener[1]);
            }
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
        m_nextLook = Clock::now() + kMemoryLook;
        return true;
    }

    // Passes the output on and collects ended processes until the program ended, `until`, the
    // processes below this one hold more than the memory limit or this program is asked to end
    // (Signal()).
    EWaitEnd WaitForProgram(int signals, std::optional<Clock::time_point> until) {
        while (!m_status) {
            if (until && Clock::now() >= *until) {
                ReadWritten();
                return EWaitEnd::kTimeLimit;
            }
            if (!Wait(signals, until)) {
                return m_memoryHeld > 0 ? EWaitEnd::kMemoryLimit : EWaitEnd::kAsked;
            }
        }
        return EWaitEnd::kEnded;
    }

    // Waits until no child of this one is left (kEnded), for up to `until` (kTimeLimit), until the
    // processes left hold more than the memory limit or this program is asked to end.
    EWaitEnd WaitForNoChild(int signals, Clock::time_point until) {
        Collect();
        while (m_hasChildren) {
            if (Clock::now() >= until) {
                return EWaitEnd::kTimeLimit;
            }
            if (!Wait(signals, until)) {
                return m_memoryHeld > 0 ? EWaitEnd::kMemoryLimit : EWaitEnd::kAsked;
            }
        }
        return EWaitEnd::kEnded;
    }

    // The processes below this one that still run, named: looked for again while a look finds none
    // but a child is left (one that starts another and ends may be between two processes at a look),
    // for up to a second.
    std::map<pid_t, SProcess> Left(int signals) {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
        std::map<pid_t, SProcess> left = run_test::Descendants();
        while (left.empty() && m_hasChildren && Clock::now() < until) {
            Wait(signals, Clock::now() + std::chrono::milliseconds(1));
            left = run_test::Descendants();
        }
        return left;
    }

    // Ends every process below this one: SIGTERM to each, and to each that starts later, until no
    // child is left; SIGKILL to what is left after kGrace, or at once when this program is asked to end
    // meanwhile (a second Ctrl-C) or the processes pass the memory limit.
    void StopAll(int signals) {
        const Clock::time_point until = Clock::now() + kGrace;
        for (Collect(); m_hasChildren && Clock::now() < until;) {
            for (const auto& [pid, process] : run_test::Descendants()) {
                if (m_ended.emplace(pid, process).second) {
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
            for (const pid_t child : run_test::ChildrenOf(::getpid())) {
                ::kill(child, SIGKILL);
            }
            for (const auto& [pid, process] : run_test::Descendants()) {
                m_ended.emplace(pid, process);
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
    // Whether the signal told that a process of the launcher above this one was killed.
    bool LauncherKilled() const { return m_launcherKilled; }
    // Bytes the processes held when they passed the memory limit; 0 while they did not.
    std::uint64_t MemoryHeld() const { return m_memoryHeld; }
    // The processes StopAll and KillAll ended.
    const std::map<pid_t, SProcess>& Ended() const { return m_ended; }
    const std::string& Running() const { return m_running; }
    const std::string& LastLine() const { return m_lastLine; }

private:
    // One round: output passed on, ended processes collected, a signal noted, the memory held looked at
    // when a look is due. False when this program is asked to end or the processes passed the memory
    // limit (then and after).
    bool Wait(int signals, std::optional<Clock::time_point> until) {
        if (m_memoryLimit > 0) {
            until = until ? std::min(*until, m_nextLook) : m_nextLook;
        }
        pollfd watched[2] = {{signals, POLLIN, 0}, {m_output, POLLIN, 0}};
        int timeout = -1;
        if (until) {
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*until - Clock::now()).count() + 1));
        }
        if (::poll(watched, 2, timeout) < 0) {
            return errno == EINTR && m_memoryHeld == 0;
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
                    m_launcherKilled = m_launcherKilled || TellsOfAKilledLauncher(info);
                    goOn = false;
                }
            }
        }
        Collect();
        if (m_memoryLimit > 0 && m_memoryHeld == 0 && Clock::now() >= m_nextLook) {
            m_nextLook = Clock::now() + kMemoryLook;
            if (const std::uint64_t held = run_test::ResidentBelow(); held > m_memoryLimit) {
                m_memoryHeld = held;
                ReadWritten();
            }
        }
        return goOn && m_memoryHeld == 0;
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
    std::optional<int> m_status;        // the program's result once it ended
    int m_endSignal = 0;                // the signal that ended the program
    bool m_hasChildren = true;          // whether a child of this one still runs or waits to be collected
    int m_signal = 0;                   // a signal that asked this program to end
    bool m_launcherKilled = false;      // the signal told that a process of the launcher was killed
    bool m_readerGone = false;          // whether the reader of this program's output has ended
    std::uint64_t m_memoryLimit;        // bytes; 0: none
    Clock::time_point m_nextLook;       // the next look at the memory held
    std::uint64_t m_memoryHeld = 0;     // bytes, when the processes held more than the memory limit
    std::map<pid_t, SProcess> m_ended;  // what StopAll and KillAll ended
    std::string m_line;                 // output not yet ended by a newline
    std::string m_running;              // the test the program is running, "" between tests
    std::string m_lastLine;             // the last line of output that was not blank
};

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

// The line that tells the memory held over the limit, `where` (WherePlace).
void PrintMemoryHeld(const std::string& name, std::uint64_t held, std::uint64_t limit,
                     const std::string& where) {
    std::printf(
        "%s and the processes it started held %s of memory, %s more than their limit of %llu MB, %s; they "
        "were killed\n",
        name.c_str(), Amount(held).c_str(), Amount(held - limit).c_str(),
        static_cast<unsigned long long>(limit >> 20), where.c_str());
}

// Prints each of `lines` after the test's name.
void PrintLines(const std::string& name, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::printf("%s: %s\n", name.c_str(), line.c_str());
    }
    std::fflush(stdout);
}

// Runs the program in the run's folders (SetEnvironment), in `view` of the shared temporary folders
// (where this user may have one), and tells what it left; the run's result.
int RunProgram(const SOptions& options, const SFolders& folders, const std::string& name, int signals,
               pid_t watcher, const run_test::CSharedView& view, bool viewMade) {
    SetEnvironment(folders);
    CRun run(options.memoryLimit);
    // Without a view of its own, what the program makes in the shared folders is noted as it makes it.
    std::optional<run_test::CCreationRecord> record;
    if (!viewMade && options.record) {
        record.emplace(run_test::CCreationRecord::SharedFolders(folders.given),
                       std::vector<fs::path>{folders.base, folders.inTmp}, BuildFolder(), folders.notes);
    }
    std::string unrecorded;
    std::string error;
    if (!run.Start(options.command, folders.cgroup, record ? &*record : nullptr, unrecorded, error)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    if (!unrecorded.empty()) {
        std::printf("%s: %s; what the test leaves in the shared temporary folders is not looked for\n",
                    name.c_str(), unrecorded.c_str());
        std::fflush(stdout);
    }
    std::optional<Clock::time_point> until;
    if (options.timeLimit > 0) {
        until = Clock::now() +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeLimit));
    }
    const EWaitEnd end = run.WaitForProgram(signals, until);
    EWaitEnd leftEnd = EWaitEnd::kEnded;
    std::map<pid_t, SProcess> left;
    if (end == EWaitEnd::kEnded) {
        // What the program left gets a while to end by itself.
        leftEnd = run.WaitForNoChild(signals, Clock::now() + kGrace);
        if (leftEnd == EWaitEnd::kTimeLimit) {
            left = run.Left(signals);
        }
    }
    const std::string where = WherePlace(run.Running(), run.LastLine());
    if (end == EWaitEnd::kMemoryLimit || leftEnd == EWaitEnd::kMemoryLimit) {
        // Killed at once: what grows may take the machine's memory before a grace ends.
        run.KillAll(signals);
    } else if (end != EWaitEnd::kEnded || leftEnd != EWaitEnd::kEnded) {
        run.StopAll(signals);
    }
    run.DrainOutput(signals);
    std::fflush(stdout);
    if (run.MemoryHeld() > 0) {
        PrintMemoryHeld(name, run.MemoryHeld(), options.memoryLimit, where);
    }
    // What the test left in the shared temporary folders, named and gone however the run ended.
    std::vector<std::string> shared;
    if (const auto entries = view.Left(); !entries.empty()) {
        shared.push_back("left in the shared temporary folders (removed with the run): " +
                         run_test::Listed(entries));
    }
    if (record) {
        record->Stop();  // no process of the test is left to call
        for (const std::string& line : run_test::CRecordNotes(folders.notes).Settle()) {
            shared.push_back(line);
        }
    }
    if (end == EWaitEnd::kAsked || leftEnd == EWaitEnd::kAsked) {
        // The reader of the output is gone with SIGPIPE: no one would read the line.
        if (run.Signal() != SIGPIPE) {
            const std::string ended = run.Ended().empty() ? "nothing of the test was left running"
                                                          : "it ended " + run_test::Named(run.Ended());
            const bool killed = run.LauncherKilled() || ::getppid() != watcher;
            std::printf("%s: the run was %s by %s, %s; %s, and the run's folders are removed\n", name.c_str(),
                        killed ? "ended as its launcher was killed" : "asked to end",
                        SignalName(killed ? SIGKILL : run.Signal()).c_str(), where.c_str(), ended.c_str());
            PrintLines(name, shared);
        }
        std::fflush(stdout);
        return 128 + run.Signal();
    }
    if (end == EWaitEnd::kTimeLimit) {
        std::printf(
            "%s still ran after its time limit of %g s, %s; it was stopped with everything it started\n",
            name.c_str(), options.timeLimit, where.c_str());
    }
    if (end != EWaitEnd::kEnded) {
        PrintLines(name, shared);
        return 1;
    }
    std::vector<std::string> problems;
    if (run.EndSignal() != 0) {
        problems.push_back("ended by the signal " + SignalName(run.EndSignal()) + ", " + where);
    }
    if (leftEnd == EWaitEnd::kTimeLimit) {
        problems.push_back("still running after the program ended: " +
                           (left.empty()
                                ? "processes that each start another and end, too quickly to be named"
                                : run_test::Named(left)));
    }
    if (const auto entries = Entries(folders.temporary, false); !entries.empty()) {
        problems.push_back("left in the temporary folder " + folders.temporary.string() + ": " +
                           run_test::Listed(entries));
    }
    if (const auto entries = Entries(folders.inTmp, false); !entries.empty()) {
        problems.push_back("left in its folder in /tmp " + folders.inTmp.string() + ": " +
                           run_test::Listed(entries));
    }
    if (const auto entries = Entries(folders.home, true); !entries.empty()) {
        problems.push_back("left in the home folder " + folders.home.string() + ": " +
                           run_test::Listed(entries));
    }
    if (const auto entries = run_test::LeftInBase(folders); !entries.empty()) {
        problems.push_back("left in the run's folder " + folders.base.string() + ": " +
                           run_test::Listed(entries));
    }
    problems.insert(problems.end(), shared.begin(), shared.end());
    int result = *run.Status();
    if (!problems.empty() || run.MemoryHeld() > 0) {
        std::fflush(stdout);
        PrintLines(name, problems);
        if (run.EndSignal() == 0) {
            result = 1;
        }
    }
    std::fflush(stdout);
    return result;
}

// Watches `child`, the process of the launcher this one started, and passes it the signals that ask
// the run to end. The end of this process's parent (`parent`) is passed on as such a signal too, with
// SIGKILL as its value where that parent is a process of the launcher (`parentIsLauncher`), which
// reads the signals that ask a program to end and so ends before its child only when killed. Should
// `child` be killed, ends everything the test started (which becomes this process's, its subreaper's,
// and is in the run's cgroup where there is one), says so and names and removes what the test left in
// the shared temporary folders as noted. Removes the run's folders once nothing of the run is left below
// this process; the run's result.
int Watch(pid_t child, pid_t parent, bool parentIsLauncher, const SFolders& folders, const std::string& name,
          int signals) {
    int status = 0;
    for (bool ended = false; !ended;) {
        pollfd readable{signals, POLLIN, 0};
        if (::poll(&readable, 1, -1) < 0 && errno != EINTR) {
            break;
        }
        signalfd_siginfo info{};
        while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGCHLD) {
                continue;
            }
            sigval value{};
            value.sival_int =
                (parentIsLauncher && ::getppid() != parent) || TellsOfAKilledLauncher(info) ? SIGKILL : 0;
            ::sigqueue(child, static_cast<int>(info.ssi_signo), value);
        }
        int collected = 0;
        for (pid_t pid = 0; (pid = ::waitpid(-1, &collected, WNOHANG)) > 0;) {
            if (pid == child) {
                status = collected;
                ended = true;
            }
        }
    }
    int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (WIFSIGNALED(status)) {
        std::map<pid_t, SProcess> killed;
        for (;;) {
            for (const auto& [pid, process] : run_test::Descendants()) {
                killed.emplace(pid, process);
                ::kill(pid, SIGKILL);
            }
            int ignored = 0;
            while (::waitpid(-1, &ignored, WNOHANG) > 0) {
            }
            if (::waitpid(-1, &ignored, WNOHANG) < 0 && errno == ECHILD) {
                break;
            }
            ::usleep(10000);
        }
        run_test::EndRunCgroup(folders.cgroup);
        std::printf("%s: the run's launcher was killed by %s; %s, and the run's folders are removed\n",
                    name.c_str(), SignalName(WTERMSIG(status)).c_str(),
                    killed.empty()
                        ? "nothing of the test was left running"
                        : ("the test's processes were killed: " + run_test::Named(killed)).c_str());
        PrintLines(name, run_test::CRecordNotes(folders.notes).Settle());
    }
    run_test::RemoveRun(folders);
    return result;
}

// Makes this process, just started by `parent`, a subreaper that is told of its parent's end by SIGHUP;
// where the parent ended before that could be asked, the signal comes all the same.
void FollowParent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGHUP, 0, 0, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    if (::getppid() != parent) {
        ::kill(::getpid(), SIGHUP);
    }
}

// The signals this program reads in turn from a descriptor, among the program's output.
int ReadSignals() {
    sigset_t handled;
    sigemptyset(&handled);
    for (const int number : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        sigaddset(&handled, number);
    }
    ::sigprocmask(SIG_BLOCK, &handled, nullptr);
    return ::signalfd(-1, &handled, SFD_NONBLOCK | SFD_CLOEXEC);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<SOptions> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: zephra_run_test [--time-limit <seconds>] [--memory-limit <megabytes>] "
                     "[--long-temp-folder] [--no-record] [--] <program> [<argument>...]\n");
        return 2;
    }
    const std::string name = fs::path(options->command[0]).filename().string();
    const pid_t parent = ::getppid();
    const int signals = ReadSignals();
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
    const run_test::SAbandoned abandoned = run_test::EndAbandoned();
    if (!abandoned.processes.empty()) {
        std::printf("%s: ended the processes runs whose launcher was killed left: %s\n", name.c_str(),
                    run_test::Listed(abandoned.processes).c_str());
    }
    if (!abandoned.removed.empty()) {
        std::printf("%s: removed the folders of runs whose launcher was killed: %s\n", name.c_str(),
                    run_test::Listed(abandoned.removed).c_str());
    }
    for (const std::string& left : abandoned.left) {
        std::printf("%s: a run whose launcher was killed %s\n", name.c_str(), left.c_str());
    }
    std::fflush(stdout);
    std::string error;
    const std::optional<SFolders> folders = run_test::MakeFolders(options->longTempFolder, error);
    if (!folders) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    // Three processes: this one, CTest's child; the watcher, in a session of its own, which a signal to
    // CTest's process group (a cancelled CI job) does not reach; and the launcher, which runs the
    // program. Each is the subreaper of what is below it and watches the one it started, which watches
    // it in turn: whichever of them are killed, one that lives ends everything the test started, says
    // so and removes the folders.
    const pid_t top = ::getpid();
    const pid_t watcher = ::fork();
    if (watcher < 0) {
        std::fprintf(stderr, "%s: cannot start a process: %s\n", name.c_str(), std::strerror(errno));
        run_test::RemoveRun(*folders);
        return 1;
    }
    if (watcher > 0) {
        return Watch(watcher, parent, false, *folders, name, signals);
    }
    ::setsid();
    FollowParent(top);
    const pid_t watching = ::getpid();
    const pid_t launcher = ::fork();
    if (launcher < 0) {
        std::fprintf(stderr, "%s: cannot start a process: %s\n", name.c_str(), std::strerror(errno));
        return 1;
    }
    if (launcher > 0) {
        return Watch(launcher, top, true, *folders, name, signals);
    }
    FollowParent(watching);
    run_test::CSharedView view;
    std::string why;  // none, as root; else what the program makes there is noted (CCreationRecord)
    const bool viewMade = view.Make(folders->given, folders->view, OwnFolders(*folders), why);
    const int result = RunProgram(*options, *folders, name, signals, watching, view, viewMade);
    // The folders are removed by the process that watches this one once nothing of the run is left;
    // should it have been killed, by this one, out of the view.
    if (::getppid() != watching) {
        view.Leave();
        run_test::RemoveRun(*folders);
    }
    return result;
}
