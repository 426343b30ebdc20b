// The launcher every CTest test runs through (zephra_run_test), run on small shell programs: the folders
// it gives them, what they leave behind, a program that does not end, one that takes too much memory
// and one that a signal ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

// The processes whose command line is `command` (its arguments separated by spaces).
std::vector<pid_t> ProcessesRunning(const std::string& command) {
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
        if (line == command + " " && IsRunning(std::stoi(name))) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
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
                                  "echo cache=$XDG_CACHE_HOME; echo runtime=${XDG_RUNTIME_DIR-none}; "
                                  "echo intmp=$ZEPHRA_TEST_TMP; exit 3");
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
    // Its folder in /tmp (in this test's own there, as this test runs through the launcher too), which
    // every user may pass through.
    const std::filesystem::path inTmp = Printed(launch.output, "intmp");
    EXPECT_EQ(inTmp.parent_path(), CTempFolder::TmpFolder()) << inTmp;
    EXPECT_TRUE(IsEmpty(temporary)) << "the launcher's folders are removed";
    EXPECT_FALSE(std::filesystem::exists(inTmp)) << inTmp;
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
        {"a folder in its folder in /tmp", "mkdir $ZEPHRA_TEST_TMP/zephra-test-left",
         "left in its folder in /tmp"},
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
        const SLaunch launch = Launch(temporary, std::string("echo intmp=$ZEPHRA_TEST_TMP; ") + c.script);
        EXPECT_EQ(launch.status, 1) << c.name << ": " << launch.output;
        EXPECT_NE(launch.output.find(c.told), std::string::npos) << c.name << ": " << launch.output;
        EXPECT_TRUE(IsEmpty(temporary)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(Printed(launch.output, "intmp"))) << c.name;
        EndIfLeft(launch, c.name);
    }
}

TEST(RunTest, AProgramStillRunningAtItsTimeLimitIsStoppedNamingItsTest) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    // As a test whose folder for sockets went in /tmp: a lock file and a library copy left in it.
    const SLaunch launch =
        Launch(temporary,
               "exec 2>/dev/null; mkdir $TMPDIR/zephra-test-held; echo intmp=$ZEPHRA_TEST_TMP; "
               "mkdir -p $ZEPHRA_TEST_TMP/zephra-test-sockets/zephra; "
               "touch $ZEPHRA_TEST_TMP/zephra-test-sockets/zephra/instance.lock "
               "$ZEPHRA_TEST_TMP/zephra-test-sockets/library.zph3obj; "
               "echo \"[ RUN      ] Suite.Holds\"; sleep 600 >/dev/null & echo pid=$!; wait",
               "--time-limit 1");
    EXPECT_EQ(launch.status, 1) << launch.output;
    EXPECT_NE(launch.output.find("still ran after its time limit of 1 s, in the test Suite.Holds"),
              std::string::npos)
        << launch.output;
    EXPECT_TRUE(IsEmpty(temporary)) << "its folders are removed";
    const std::filesystem::path inTmp = Printed(launch.output, "intmp");
    EXPECT_EQ(inTmp.parent_path(), CTempFolder::TmpFolder()) << inTmp;
    EXPECT_FALSE(std::filesystem::exists(inTmp)) << "its folder in /tmp is removed: " << inTmp;
    EndIfLeft(launch, "what it started");
}

// Processes left behind that start others all the time once they are asked to end, each of which would
// run for long: a process started between the launcher's look and its signal is found at its next
// look, so that none is left running (one look and one signal leave one or two such processes).
TEST(RunTest, ProcessesLeftBehindThatStartOthersAllTheTimeLeaveNoneRunning) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    const std::string sleep = "sleep 9" + std::to_string(::getpid());  // this test's own
    const std::string script =
        "for i in 1 2; do (trap \"go=1\" TERM; while [ -z \"$go\" ]; do sleep 1; done; " + sleep +
        " & old=$!; while :; do " + sleep +
        " & new=$!; kill -KILL $old; wait $old; old=$new; done) >/dev/null 2>&1 & done";
    const SLaunch launch = Launch(temporary, script);
    EXPECT_EQ(launch.status, 1) << launch.output;
    EXPECT_NE(launch.output.find("still running after the program ended"), std::string::npos)
        << launch.output;
    std::vector<pid_t> left = ProcessesRunning(sleep);
    const std::vector<pid_t> starters = ProcessesRunning("/bin/sh -c " + script);
    left.insert(left.end(), starters.begin(), starters.end());
    EXPECT_TRUE(left.empty()) << left.size() << " processes it started still run: " << launch.output;
    for (const pid_t pid : left) {
        ::kill(pid, SIGKILL);
    }
}

// The processes the program starts count with it: a child that takes more than the limit is killed
// with the program, and the test that was running is named.
TEST(RunTest, AProgramWhoseProcessesTakeMoreThanTheMemoryLimitIsKilledNamingItsTest) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    const SLaunch launch =
        Launch(temporary,
               "echo intmp=$ZEPHRA_TEST_TMP; echo \"[ RUN      ] Suite.Grows\"; "
               "perl -e \"\\$x = \\\"a\\\" x (300 * 1024 * 1024); sleep 600\" >/dev/null 2>&1 & "
               "echo pid=$!; wait",
               "--memory-limit 100");
    EXPECT_EQ(launch.status, 1) << launch.output;
    EXPECT_NE(
        launch.output.find("more than their limit of 100 MB, in the test Suite.Grows; they were killed"),
        std::string::npos)
        << launch.output;
    EXPECT_TRUE(IsEmpty(temporary)) << "its folders are removed";
    EXPECT_FALSE(std::filesystem::exists(Printed(launch.output, "intmp")));
    EndIfLeft(launch, "the process that grew");
}

// A program that a signal ends (an internal fault that aborts it, a crash) is named with the signal and
// the test it was running; the result tells the signal as a shell does.
TEST(RunTest, AProgramEndedByASignalIsNamedWithTheSignalAndItsTest) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    SLaunch launch = Launch(temporary, "ulimit -c 0; echo \"[ RUN      ] Suite.Aborts\"; kill -ABRT $$");
    EXPECT_EQ(launch.status, 128 + SIGABRT) << launch.output;
    EXPECT_NE(launch.output.find("ended by the signal SIGABRT (Aborted), in the test Suite.Aborts"),
              std::string::npos)
        << launch.output;
    launch = Launch(temporary, "echo before the end; kill -TERM $$");
    EXPECT_EQ(launch.status, 128 + SIGTERM) << launch.output;
    EXPECT_NE(launch.output.find("ended by the signal SIGTERM (Terminated), after the line: before the end"),
              std::string::npos)
        << launch.output;
    EXPECT_TRUE(IsEmpty(temporary)) << "its folders are removed";
}

}  // namespace
