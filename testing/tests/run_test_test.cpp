// The launcher every CTest test runs through (zephra_run_test), run on small shell programs: the folders
// it gives them, what they leave behind, and a program that does not end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/process_file.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"

namespace {

struct SLaunch {
    int status = -1;     // the launcher's exit status; -1 when it did not end normally
    std::string output;  // its standard output and error
};

// Runs the shell `script` (without single quotes) through the launcher with `options`, with TMPDIR
// `temporary`.
SLaunch Launch(const CTempFolder& temporary, const std::string& script, const std::string& options = "") {
    const CScopedEnvironment tmpdir("TMPDIR", temporary.Path().string());
    const std::string command =
        std::string(ZEPHRA_RUN_TEST) + " " + options + " -- /bin/sh -c '" + script + "' 2>&1";
    SLaunch launch;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return launch;
    }
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        launch.output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    launch.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return launch;
}

bool IsEmpty(const CTempFolder& folder) {
    return std::filesystem::is_empty(folder.Path());
}

// The value the script printed as "<name>=<value>" on a line of its own.
std::string Printed(const std::string& output, const std::string& name) {
    const std::size_t at = ("\n" + output).find("\n" + name + "=");
    if (at == std::string::npos) {
        return "(not printed)";
    }
    const std::size_t start = at + name.size() + 1;
    return output.substr(start, output.find('\n', start) - start);
}

// Whether the process runs: it exists and has not ended (an ended process waits as a zombie until its
// parent collects it).
bool IsRunning(pid_t pid) {
    const std::string stat = test_process::ReadProcessFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close, 3, ") Z") != 0;
}

// Expects the process the script printed as "pid=<pid>" to have been ended by the launcher, and ends it
// when it was not, so that a launcher that fails leaves nothing running. The scripts' own long-running
// processes write nowhere near the launcher's output, so such a failure ends Launch() instead of
// holding its read until they end.
void EndIfLeft(const SLaunch& launch, const std::string& name) {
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

TEST(RunTest, TheProgramRunsInFoldersOfItsOwnAndItsResultIsTheRuns) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    const CScopedEnvironment session("XDG_RUNTIME_DIR", std::string("/run/user/of-the-session"));
    const SLaunch launch = Launch(temporary,
                                  "echo home=$HOME; echo tmp=$TMPDIR; echo config=$XDG_CONFIG_HOME; "
                                  "echo cache=$XDG_CACHE_HOME; echo runtime=${XDG_RUNTIME_DIR-none}; exit 3");
    EXPECT_EQ(launch.status, 3) << launch.output;
    const std::string home = Printed(launch.output, "home");
    const std::string tmp = Printed(launch.output, "tmp");
    const std::string inside = temporary.Path().string() + "/";
    EXPECT_EQ(home.rfind(inside, 0), 0u) << home;
    EXPECT_EQ(tmp.rfind(inside, 0), 0u) << tmp;
    EXPECT_EQ(tmp.rfind(home, 0), std::string::npos) << "the temporary folder is not in the home";
    EXPECT_EQ(Printed(launch.output, "config"), home + "/.config");
    EXPECT_EQ(Printed(launch.output, "cache"), home + "/.cache");
    EXPECT_EQ(Printed(launch.output, "runtime"), "none");
    EXPECT_TRUE(IsEmpty(temporary)) << "the launcher's folders are removed";
    EXPECT_EQ(Launch(temporary, "kill -TERM $$").status, 128 + SIGTERM);
}

TEST(RunTest, WhatTheProgramLeavesFailsTheRunAndIsRemoved) {
    const struct {
        const char* name;
        const char* script;
        const char* told;
    } cases[] = {
        {"a file in the home",
         "mkdir -p $XDG_CONFIG_HOME/zephra && echo {} > $XDG_CONFIG_HOME/zephra/user.json",
         "left in the home folder"},
        {"a folder in the temporary folder", "mkdir $TMPDIR/zephra-test-left",
         "left in the temporary folder"},
        {"a process still running", "sleep 600 >/dev/null 2>&1 & echo pid=$!",
         "still running after the program ended"},
        // Processes start and end while the launcher looks for what is left.
        {"a process starting others all the time",
         "(while :; do /bin/true; done) >/dev/null 2>&1 & echo pid=$!",
         "still running after the program ended"},
    };
    for (const auto& c : cases) {
        CTempFolder temporary;
        ASSERT_TRUE(temporary.Ok());
        const SLaunch launch = Launch(temporary, c.script);
        EXPECT_EQ(launch.status, 1) << c.name << ": " << launch.output;
        EXPECT_NE(launch.output.find(c.told), std::string::npos) << c.name << ": " << launch.output;
        EXPECT_TRUE(IsEmpty(temporary)) << c.name;
        EndIfLeft(launch, c.name);
    }
}

TEST(RunTest, AProgramStillRunningAtItsTimeLimitIsStoppedNamingItsTest) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    const SLaunch launch =
        Launch(temporary,
               "exec 2>/dev/null; mkdir $TMPDIR/zephra-test-held; "
               "echo \"[ RUN      ] Suite.Holds\"; sleep 600 >/dev/null & echo pid=$!; wait",
               "--time-limit 1");
    EXPECT_EQ(launch.status, 1) << launch.output;
    EXPECT_NE(launch.output.find("still ran after its time limit of 1 s, in the test Suite.Holds"),
              std::string::npos)
        << launch.output;
    EXPECT_TRUE(IsEmpty(temporary)) << "its folders are removed";
    EndIfLeft(launch, "what it started");
}

}  // namespace
