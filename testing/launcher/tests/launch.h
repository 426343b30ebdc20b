// The launcher's tests' way to run it (zephra_run_test) on small shell programs, as the test or as
// another user, read its output as it comes and look at the processes it leaves.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/other_user.h"
#include "testing/process_file.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace launch_test {

struct SLaunch {
    int status = -1;     // the launcher's exit status; -1 when it did not end normally
    std::string output;  // its standard output and error
};

// The launcher run on the shell `script` (without single quotes) with `options`, with TMPDIR
// `temporary`, its output and error read as they come.
class CLaunch {
public:
    // Who starts the launcher: this test, or a shell between them (whose end is that of the process
    // that started the launcher, as CTest's end is; the shell prints "launcher=<pid>"), or the
    // launcher itself as the leader of a process group of its own (as CTest's process group).
    enum class EParent { kTest, kShell, kGroupLeader };

    // `user`: the launcher runs as that user; null: as this test's. `tracer`: the command the launcher
    // runs under (strace and its options), or none.
    CLaunch(const CTempFolder& temporary, const std::string& script, const std::string& options = "",
            EParent parent = EParent::kTest, const test_users::SUser* user = nullptr,
            const std::string& tracer = "") {
        const CScopedEnvironment tmpdir("TMPDIR", temporary.Path().string());
        const std::string launcher = tracer + " " + std::string(ZEPHRA_RUN_TEST) + " " + options +
                                     " -- /bin/sh -c '" + script + "' 2>&1";
        const std::string command =
            parent == EParent::kShell ? launcher + " & echo launcher=$!; wait" : "exec " + launcher;
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            if (parent == EParent::kGroupLeader) {
                ::setpgid(0, 0);
            }
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(output[1], STDERR_FILENO);
            if (user != nullptr) {
                test_users::DropToOrExit(*user);
            }
            ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(output[1]);
        if (m_pid < 0) {
            ::close(output[0]);
            return;
        }
        m_output = output[0];
    }
    ~CLaunch() {
        CloseOutput();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    CLaunch(const CLaunch&) = delete;
    CLaunch& operator=(const CLaunch&) = delete;

    // The process this test started: the launcher, or the shell that started it.
    pid_t Pid() const { return m_pid; }
    const std::string& Output() const { return m_text; }

    // Reads the output until it holds a whole line that starts with `start`, for up to
    // test_waits::kWait; whether it came.
    bool WaitForLine(const std::string& start) {
        return ReadUntil([&] {
            const std::size_t at = ("\n" + m_text).find("\n" + start);
            return at != std::string::npos && m_text.find('\n', at) != std::string::npos;
        });
    }

    // Stops reading: the launcher's next write finds no reader.
    void CloseOutput() {
        if (m_output >= 0) {
            ::close(m_output);
            m_output = -1;
        }
    }

    // Reads the output to its end (every process that holds it has ended), for up to
    // test_waits::kWait, and waits for the process this test started.
    SLaunch Finish() {
        ReadUntil([] { return false; });
        SLaunch launch;
        launch.output = m_text;
        int status = 0;
        if (m_pid > 0 && test_waits::PollUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; })) {
            m_pid = -1;
            launch.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return launch;
    }

private:
    // Reads until `done` or the end of the output; whether `done` came.
    bool ReadUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + test_waits::kWait;
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (m_output < 0 || left.count() <= 0) {
                return false;
            }
            pollfd readable{m_output, POLLIN, 0};
            if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(m_output, buffer, sizeof buffer);
            if (count > 0) {
                m_text.append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                CloseOutput();
            }
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_text;
};

inline SLaunch Launch(const CTempFolder& temporary, const std::string& script,
                      const std::string& options = "") {
    return CLaunch(temporary, script, options).Finish();
}

inline bool IsEmpty(const CTempFolder& folder) {
    return std::filesystem::is_empty(folder.Path());
}

// The value the script printed as "<name>=<value>" on a line of its own.
inline std::string Printed(const std::string& output, const std::string& name) {
    const std::size_t at = ("\n" + output).find("\n" + name + "=");
    if (at == std::string::npos) {
        return "(not printed)";
    }
    const std::size_t start = at + name.size() + 1;
    return output.substr(start, output.find('\n', start) - start);
}

// "SIGTERM (Terminated)" for 15, as the launcher names a signal.
inline std::string SignalName(int number) {
    return "SIG" + std::string(::sigabbrev_np(number)) + " (" + ::sigdescr_np(number) + ")";
}

// Whether the process runs: it exists and has not ended (an ended process waits as a zombie until its
// parent collects it).
inline bool IsRunning(pid_t pid) {
    const std::string stat = test_process::ReadProcessFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close, 3, ") Z") != 0;
}

// The running processes whose command line (its arguments each followed by a space) `matches`.
inline std::vector<pid_t> ProcessesWhose(const std::function<bool(const std::string&)>& matches) {
    std::vector<pid_t> found;
    std::error_code failed;
    for (std::filesystem::directory_iterator it("/proc", failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string line = test_process::ReadProcessFile(it->path() / "cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (matches(line) && IsRunning(std::stoi(name))) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// The processes whose command line is `command` (its arguments separated by spaces).
inline std::vector<pid_t> ProcessesRunning(const std::string& command) {
    return ProcessesWhose([&command](const std::string& line) { return line == command + " "; });
}

// The processes whose command line holds `text`, each killed, looking again until none is left, for
// up to test_waits::kWait (one may start another between a look and the signal): those of the first
// look, so that a launcher that fails leaves nothing running. `text` holds what follows a test's mark
// too, so that a mark that begins another test's (its process number) does not match.
inline std::vector<pid_t> KillAllWith(const std::string& text) {
    const auto holds = [&text](const std::string& line) { return line.find(text) != std::string::npos; };
    const std::vector<pid_t> first = ProcessesWhose(holds);
    test_waits::PollUntil([&] {
        const std::vector<pid_t> left = ProcessesWhose(holds);
        for (const pid_t pid : left) {
            ::kill(pid, SIGKILL);
        }
        return left.empty();
    });
    return first;
}

// Shell text that starts, in the background, a process that starts another like itself and ends,
// about 30 times a second, its command line marked with `mark`.
// KillAllWith("hop-" + mark + ";") finds them.
inline std::string Hopper(const std::string& mark) {
    return R"(export H=": hop-)" + mark +
           R"(; sleep 0.03; sh -c \"\$H\" & exit"; sh -c "$H" >/dev/null 2>&1 &)";
}

// Expects the process the script printed as "pid=<pid>" to have been ended by the launcher, and ends it
// when it was not, so that a launcher that fails leaves nothing running. The scripts' own long-running
// processes write nowhere near the launcher's output, so such a failure ends Launch() instead of
// holding its read until they end.
inline void EndIfLeft(const SLaunch& launch, const std::string& name) {
    const std::string printed = Printed(launch.output, "pid");
    if (printed == "(not printed)") {
        return;
    }
    const pid_t pid = std::stoi(printed);
    if (IsRunning(pid)) {
        ADD_FAILURE() << name << ": process " << pid
                      << " still runs after the launcher ended: " << launch.output;
        ::kill(pid, SIGKILL);
    }
}

}  // namespace launch_test
