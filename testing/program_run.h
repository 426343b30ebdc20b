// Test support without Qt: a run of a program that a test starts and reads (the library tool), as
// testing/program_process.h starts those of the tests with Qt: in a working folder of its own, a fresh
// folder in the temporary folder that every user may read and pass through, removed once the program
// has ended, and without the variables the test run gives its tests (kTestVariables). Never in the
// folder the test runs in, the build folder, nor with the sample library CTest prepared there: where
// another user runs the tests of a build folder open to every user, the program rightly takes either
// for another user's, and with it the run.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_folder.h"

namespace test_process {

// The variables the test run gives its tests and the programs do not read: the sample library CTest
// prepared in the build folder.
inline constexpr const char* kTestVariables[] = {"ZEPHRA_SAMPLE_LIBRARY"};

// The working folder of a program a test starts, made before the process and removed after it.
class COwnWorkingFolder {
protected:
    COwnWorkingFolder() {
        if (m_folder.Ok()) {
            ::chmod(m_folder.Path().c_str(), 0755);
        }
    }
    CTempFolder m_folder;
};

// A run of a program: whether it ended within its time, how (a status as waitpid gives it) and what
// it printed.
struct SProgramRun {
    bool ended = false;
    int status = -1;
    std::string output;  // standard output, and standard error where it was asked for
};

// Runs `program` with `arguments` in a working folder of its own and this process's environment
// without kTestVariables, reading its standard output (and its standard error with `withErrors`, else
// dropped) until it ends; a program still running after `deadline` is killed.
class CProgramRun : private COwnWorkingFolder {
public:
    SProgramRun Run(const std::string& program, const std::vector<std::string>& arguments, bool withErrors,
                    std::chrono::milliseconds deadline) {
        SProgramRun run;
        int ends[2];
        if (!m_folder.Ok() || ::pipe2(ends, O_CLOEXEC) != 0) {
            return run;
        }
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        // Made before fork(): the child of a process with threads only dups, changes folder and execs.
        std::vector<char*> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view entry(*variable);
            if (std::none_of(
                    std::begin(kTestVariables), std::end(kTestVariables), [&entry](const char* name) {
                        return entry.starts_with(name) && entry.substr(std::strlen(name)).starts_with('=');
                    })) {
                environment.push_back(*variable);
            }
        }
        environment.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            if (withErrors) {
                ::dup2(ends[1], STDERR_FILENO);
            } else if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0) {
                ::dup2(quiet, STDERR_FILENO);
            }
            if (::chdir(m_folder.Path().c_str()) == 0) {
                ::execve(program.c_str(), argv.data(), environment.data());
            }
            ::_exit(127);
        }
        ::close(ends[1]);
        const auto end = std::chrono::steady_clock::now() + deadline;
        pollfd readable{ends[0], POLLIN, 0};
        for (char chunk[4096]; child > 0 && std::chrono::steady_clock::now() < end;) {
            if (::poll(&readable, 1, 100) > 0) {
                const ssize_t got = ::read(ends[0], chunk, sizeof chunk);
                if (got <= 0) {
                    break;  // the program closed its output: it has ended
                }
                run.output.append(chunk, static_cast<std::size_t>(got));
            }
        }
        ::close(ends[0]);
        if (child > 0 && std::chrono::steady_clock::now() < end &&
            ::waitpid(child, &run.status, 0) == child) {
            run.ended = true;
        } else if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &run.status, 0);
        }
        return run;
    }
};

}  // namespace test_process
