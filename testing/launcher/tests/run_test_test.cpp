// The launcher every CTest test runs through (zephra_run_test), run on small shell programs: the folders
// it gives them, what they leave behind (in their folders and in the shared temporary folders), a
// program that does not end, one whose processes take too much memory (while it runs and after), one
// that a signal ends, a run cut short, a launcher killed, and what a killed launcher left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/launcher/shared_view.h"
#include "testing/launcher/tests/launch.h"
#include "testing/other_user.h"
#include "testing/process_file.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace {

using namespace launch_test;

TEST(RunTest, TheProgramRunsInFoldersOfItsOwnAndItsResultIsTheRuns) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    const CScopedEnvironment session("XDG_RUNTIME_DIR", std::string("/run/user/of-the-session"));
    const CScopedEnvironment user("USER", std::string("runner"));
    // Where the runner's shell stood and who started the run through sudo, pkexec or doas are the
    // runner's, not the test's: none reaches the program.
    const char* const runners[] = {"PWD",          "OLDPWD",    "SUDO_USER",  "SUDO_UID", "SUDO_GID",
                                   "SUDO_COMMAND", "SUDO_HOME", "PKEXEC_UID", "DOAS_USER"};
    std::vector<std::unique_ptr<CScopedEnvironment>> set;
    for (const char* name : runners) {
        set.push_back(std::make_unique<CScopedEnvironment>(name, std::string("/home/of-the-runner")));
    }
    // The environment the program got, as it got it (a shell sets PWD of its own).
    const SLaunch launch = Launch(temporary,
                                  "echo home=$HOME; echo tmp=$TMPDIR; echo config=$XDG_CONFIG_HOME; "
                                  "echo cache=$XDG_CACHE_HOME; echo runtime=${XDG_RUNTIME_DIR-none}; "
                                  "echo intmp=$ZEPHRA_TEST_TMP; echo user=$USER; "
                                  "echo bus=${DBUS_SESSION_BUS_ADDRESS-none}; "
                                  "tr \"\\000\" \"\\n\" </proc/$$/environ | sed \"s/^/got /\"; exit 3");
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
    // A bus address that names none, so that D-Bus starts no bus on a test's X server for its programs.
    EXPECT_EQ(Printed(launch.output, "bus"), "disabled:");
    EXPECT_NE(launch.output.find("\ngot HOME=" + home + "\n"), std::string::npos) << launch.output;
    for (const char* name : runners) {
        EXPECT_EQ(launch.output.find("\ngot " + std::string(name) + "="), std::string::npos)
            << name << " reached the program: " << launch.output;
    }
    const struct passwd* self = ::getpwuid(::geteuid());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(Printed(launch.output, "user"), self->pw_name);
    // Its folder in /tmp (in this test's own there, as this test runs through the launcher too), which
    // every user may pass through.
    const std::filesystem::path inTmp = Printed(launch.output, "intmp");
    EXPECT_EQ(inTmp.parent_path(), CTempFolder::TmpFolder()) << inTmp;
    EXPECT_TRUE(IsEmpty(temporary)) << "the launcher's folders are removed";
    EXPECT_FALSE(std::filesystem::exists(inTmp)) << inTmp;
}

TEST(RunTest, WhatTheProgramLeavesFailsTheRunAndIsRemoved) {
    const std::string mark = std::to_string(::getpid());  // this test's own
    const struct {
        const char* name;
        std::string script;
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
        // Between one and the next a look through /proc may find none of them.
        {"a process that starts another like itself and ends, over and over", Hopper(mark),
         "still running after the program ended"},
    };
    for (const auto& c : cases) {
        CTempFolder temporary;
        ASSERT_TRUE(temporary.Ok());
        const SLaunch launch = Launch(temporary, "echo intmp=$ZEPHRA_TEST_TMP; " + c.script);
        EXPECT_EQ(launch.status, 1) << c.name << ": " << launch.output;
        EXPECT_NE(launch.output.find(c.told), std::string::npos) << c.name << ": " << launch.output;
        EXPECT_TRUE(IsEmpty(temporary)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(Printed(launch.output, "intmp"))) << c.name;
        EndIfLeft(launch, c.name);
        EXPECT_EQ(KillAllWith("hop-" + mark + ";").size(), 0u)
            << c.name << ": processes still run after the launcher ended";
    }
}

// The program writes its test's line once it holds its files, and stops there. On a machine so busy
// that the limit came before the line, the run is tried again with twice the limit: the test waits
// for the line, then for the limit, however long the script took to get there. However busy the
// machine, the limit comes no earlier than its time after the launcher was started.
TEST(RunTest, AProgramStillRunningAtItsTimeLimitIsStoppedNamingItsTest) {
    // As a test whose folder for sockets went in /tmp: a lock file and a library copy left in it.
    const std::string script =
        "exec 2>/dev/null; mkdir $TMPDIR/zephra-test-held; echo intmp=$ZEPHRA_TEST_TMP; "
        "mkdir -p $ZEPHRA_TEST_TMP/zephra-test-sockets/zephra; "
        "touch $ZEPHRA_TEST_TMP/zephra-test-sockets/zephra/instance.lock "
        "$ZEPHRA_TEST_TMP/zephra-test-sockets/library.zph3obj; "
        "sleep 600 >/dev/null & echo pid=$!; echo \"[ RUN      ] Suite.Holds\"; wait";
    for (int limit = 1; limit <= 32; limit *= 2) {
        CTempFolder temporary;
        ASSERT_TRUE(temporary.Ok());
        const auto started = std::chrono::steady_clock::now();
        CLaunch running(temporary, script, "--time-limit " + std::to_string(limit));
        const bool stopped = running.WaitForLine("sh still ran after its time limit");
        const auto after = std::chrono::steady_clock::now() - started;
        const SLaunch launch = running.Finish();
        EndIfLeft(launch, "what it started");
        ASSERT_TRUE(stopped) << launch.output;
        EXPECT_GE(after, std::chrono::seconds(limit)) << "stopped before its limit of " << limit << " s";
        if (launch.output.find("[ RUN      ] Suite.Holds\n") == std::string::npos) {
            continue;  // the limit came first
        }
        EXPECT_EQ(launch.status, 1) << launch.output;
        EXPECT_NE(launch.output.find("still ran after its time limit of " + std::to_string(limit) +
                                     " s, in the test Suite.Holds"),
                  std::string::npos)
            << launch.output;
        EXPECT_TRUE(IsEmpty(temporary)) << "its folders are removed";
        const std::filesystem::path inTmp = Printed(launch.output, "intmp");
        EXPECT_EQ(inTmp.parent_path(), CTempFolder::TmpFolder()) << inTmp;
        EXPECT_FALSE(std::filesystem::exists(inTmp)) << "its folder in /tmp is removed: " << inTmp;
        return;
    }
    ADD_FAILURE() << "the script did not get to its line within a limit of 32 s";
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

// The processes the program starts count with it, also those it leaves when it ends: a child that
// takes more than the limit is killed with the program, or once the program ended, and the test that
// was running (or the last line) is named.
TEST(RunTest, AProgramWhoseProcessesTakeMoreThanTheMemoryLimitIsKilledNamingItsTest) {
    const std::string grow = "perl -e \"\\$x = \\\"a\\\" x (300 * 1024 * 1024); sleep 600\" >/dev/null 2>&1";
    const struct {
        const char* name;
        std::string script;
        const char* where;
    } cases[] = {
        {"while it runs", "echo \"[ RUN      ] Suite.Grows\"; " + grow + " & echo pid=$!; wait",
         "in the test Suite.Grows"},
        {"after it ended",
         "echo \"[ RUN      ] Suite.Grows\"; echo \"[       OK ] Suite.Grows (0 ms)\"; (" + grow +
             " & echo pid=$!); echo ended",
         "after the line: ended"},
    };
    for (const auto& c : cases) {
        CTempFolder temporary;
        ASSERT_TRUE(temporary.Ok());
        const SLaunch launch =
            Launch(temporary, "echo intmp=$ZEPHRA_TEST_TMP; " + c.script, "--memory-limit 100");
        EXPECT_EQ(launch.status, 1) << c.name << ": " << launch.output;
        // The amount held in MB to a tenth, and the amount over the limit as well, or in kB where it is
        // less than a tenth of a MB (where the last sample caught the growth).
        std::smatch told;
        ASSERT_TRUE(std::regex_search(launch.output, told,
                                      std::regex("sh and the processes it started held ([0-9]+\\.[0-9]) MB "
                                                 "of memory, (([0-9]+\\.[0-9]) MB|([0-9]+) kB) more "
                                                 "than their limit of 100 MB, " +
                                                 std::string(c.where) + "; they were killed")))
            << c.name << ": " << launch.output;
        const double held = std::stod(told[1]);
        EXPECT_GE(held, 100.0) << launch.output;  // "100.0" where it is less than 0.05 MB over
        const double over = told[3].matched ? std::stod(told[3]) : std::stod(told[4]) / 1024.0;
        EXPECT_NEAR(over, held - 100.0, 0.051) << launch.output;
        EXPECT_EQ(launch.output.find("still running after the program ended"), std::string::npos)
            << launch.output;
        EXPECT_TRUE(IsEmpty(temporary)) << "its folders are removed";
        EXPECT_FALSE(std::filesystem::exists(Printed(launch.output, "intmp")));
        EndIfLeft(launch, c.name);
    }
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

// A temporary folder the run cannot use is named as TMPDIR gives it, with the reason, and the program
// is not started.
TEST(RunTest, ATemporaryFolderThatCannotBeUsedIsNamed) {
    CTempFolder parent;
    ASSERT_TRUE(parent.Ok());
    CTempFolder missing(parent.Path());
    std::filesystem::remove(missing.Path());
    CTempFolder file(parent.Path());
    std::filesystem::remove(file.Path());
    std::ofstream(file.Path()) << "a file\n";
    const struct {
        const CTempFolder& given;
        const char* why;
    } cases[] = {{missing, "No such file or directory"}, {file, "Not a directory"}};
    for (const auto& c : cases) {
        const SLaunch launch = Launch(c.given, "echo started");
        EXPECT_EQ(launch.status, 1) << launch.output;
        EXPECT_NE(launch.output.find("no temporary folder: TMPDIR names \"" + c.given.Path().string() +
                                     "\" (" + c.why + ")"),
                  std::string::npos)
            << launch.output;
        EXPECT_EQ(launch.output.find("started"), std::string::npos) << launch.output;
    }
}

// A run cut short ends everything the program started, wherever it went (a process in a session of
// its own, one whose parent ended, one that starts another like itself and ends, over and over), and
// removes the run's folders before the launcher ends: a signal to the launcher (Ctrl-C, a cancelled
// CI run), the end of the process that started it (CTest ended by a signal passes none on) and the end
// of the reader of its output (CTest's end too).
TEST(RunTest, ARunCutShortEndsWhatTheProgramStartedAndRemovesItsFolders) {
    const std::string mark = std::to_string(::getpid());  // this test's own
    const std::string sleep = "sleep 9" + mark;
    // And a file in /tmp, which is named and goes with the run.
    const std::string left = "/tmp/zephra-cut-short-" + mark;
    const std::string script = "exec 2>/dev/null; echo intmp=$ZEPHRA_TEST_TMP; touch " + left + "; " + sleep +
                               " >/dev/null & setsid " + sleep + " >/dev/null & (" + sleep +
                               " >/dev/null &); " + Hopper(mark) +
                               " echo ready; while :; do echo going on; sleep 0.1; done";
    const struct {
        const char* name;
        CLaunch::EParent parent;
        int signal;  // to the launcher, or to its parent; 0: the reader of the output ends
        int status;  // the launcher's; -1 when no one collects it
    } cases[] = {
        {"SIGINT", CLaunch::EParent::kTest, SIGINT, 128 + SIGINT},
        {"SIGTERM", CLaunch::EParent::kTest, SIGTERM, 128 + SIGTERM},
        {"SIGHUP", CLaunch::EParent::kTest, SIGHUP, 128 + SIGHUP},
        {"the process that started it killed", CLaunch::EParent::kShell, SIGKILL, -1},
        {"the reader of its output ended", CLaunch::EParent::kTest, 0, 128 + SIGPIPE},
    };
    for (const auto& c : cases) {
        CTempFolder temporary;
        ASSERT_TRUE(temporary.Ok());
        CLaunch launch(temporary, script, "", c.parent);
        // The launcher passes the output on: it has read the line the test waits for.
        ASSERT_TRUE(launch.WaitForLine("going on")) << c.name << ": " << launch.Output();
        const std::string inTmp = Printed(launch.Output(), "intmp");
        pid_t launcher = launch.Pid();
        if (c.parent == CLaunch::EParent::kShell) {
            ASSERT_TRUE(launch.WaitForLine("launcher=")) << launch.Output();
            launcher = std::stoi(Printed(launch.Output(), "launcher"));
            ASSERT_EQ(::kill(launch.Pid(), c.signal), 0);
        } else if (c.signal != 0) {
            ASSERT_EQ(::kill(launcher, c.signal), 0);
        } else {
            launch.CloseOutput();
        }
        const SLaunch ended = launch.Finish();
        if (c.status >= 0) {
            EXPECT_EQ(ended.status, c.status) << c.name << ": " << ended.output;
        }
        if (c.signal != 0 && c.parent == CLaunch::EParent::kTest) {
            // One line names the signal, where the program was and what was ended.
            const std::string told = "sh: the run was asked to end by " + SignalName(c.signal) +
                                     ", after the line: going on; it ended ";
            const std::size_t at = ended.output.find(told);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << ended.output;
            const std::string line = ended.output.substr(at, ended.output.find('\n', at) - at);
            EXPECT_NE(line.find(" /bin/sh -c exec 2>/dev/null;"), std::string::npos) << line;
            EXPECT_NE(line.find(" " + sleep), std::string::npos) << line;
            EXPECT_NE(line.find(", and the run's folders are removed"), std::string::npos) << line;
            EXPECT_NE(ended.output.find("sh: left in the shared temporary folders (removed "),
                      std::string::npos)
                << c.name << ": " << ended.output;
            EXPECT_NE(ended.output.find(left + "\n"), std::string::npos) << c.name << ": " << ended.output;
        }
        EXPECT_FALSE(std::filesystem::exists(left)) << c.name;
        if (c.status < 0) {
            EXPECT_TRUE(test_waits::PollUntil([&] { return !IsRunning(launcher); })) << c.name;
        }
        EXPECT_EQ(KillAllWith(sleep + " ").size(), 0u) << c.name << ": processes it started still run";
        EXPECT_EQ(KillAllWith("hop-" + mark + ";").size(), 0u)
            << c.name << ": processes it started still run";
        EXPECT_TRUE(IsEmpty(temporary)) << c.name << ": its folders are removed";
        EXPECT_FALSE(std::filesystem::exists(inTmp))
            << c.name << ": its folder in /tmp is removed: " << inTmp;
    }
}

// The launcher's three processes (the one CTest started, the watcher in a session of its own, the one
// that runs the program) killed (SIGKILL), one or two at once, or the whole process group of the
// process that started the launcher (a cancelled CI job): one that lives ends everything the program
// started, wherever it went (a session of its own that ignores SIGTERM and SIGHUP), says that the
// launcher was killed by SIGKILL and removes the run's folders.
TEST(RunTest, AKilledLauncherLeavesNothing) {
    const std::string mark = std::to_string(::getpid());  // this test's own
    const std::string sleep = "sleep 9" + mark;
    const std::string script = "exec 2>/dev/null; echo intmp=$ZEPHRA_TEST_TMP; " + sleep +
                               " >/dev/null & (trap \"\" TERM HUP; exec setsid " + sleep +
                               " >/dev/null) & (" + sleep + " >/dev/null &); echo ready; exec " + sleep;
    enum EKilled { kTop = 1, kWatcher = 2, kRunner = 4, kGroup = 8 };
    const struct {
        const char* name;
        int killed;
    } cases[] = {
        {"the process CTest started", kTop},
        {"the watcher", kWatcher},
        {"the process that runs the program", kRunner},
        {"the process CTest started and the one that runs the program", kTop | kRunner},
        {"the process CTest started and the watcher", kTop | kWatcher},
        {"the watcher and the process that runs the program", kWatcher | kRunner},
        {"the process group of the launcher's parent", kGroup},
    };
    for (const auto& c : cases) {
        CTempFolder temporary;
        ASSERT_TRUE(temporary.Ok());
        CLaunch launch(temporary, script, "",
                       c.killed == kGroup ? CLaunch::EParent::kGroupLeader : CLaunch::EParent::kTest);
        ASSERT_TRUE(launch.WaitForLine("ready")) << c.name << ": " << launch.Output();
        const auto childOf = [](pid_t parent) {
            pid_t child = -1;
            std::istringstream(test_process::ReadProcessFile("/proc/" + std::to_string(parent) + "/task/" +
                                                             std::to_string(parent) + "/children")) >>
                child;
            return child;
        };
        const pid_t top = launch.Pid();
        const pid_t watcher = childOf(top);
        const pid_t runner = childOf(watcher);
        ASSERT_GT(runner, 0) << c.name;
        if (c.killed == kGroup) {
            ASSERT_EQ(::kill(-launch.Pid(), SIGKILL), 0) << c.name;
        }
        for (const auto& [which, pid] : {std::pair{kTop, top}, {kWatcher, watcher}, {kRunner, runner}}) {
            if ((c.killed & which) != 0) {
                ASSERT_EQ(::kill(pid, SIGKILL), 0) << c.name;
            }
        }
        const SLaunch ended = launch.Finish();
        EXPECT_NE(ended.output.find("launcher was killed by SIGKILL (Killed)"), std::string::npos)
            << c.name << ": " << ended.output;
        EXPECT_EQ(KillAllWith(sleep + " ").size(), 0u) << c.name << ": processes it started still run";
        EXPECT_TRUE(test_waits::PollUntil([&] { return IsEmpty(temporary); }))
            << c.name << ": its folders are removed";
        EXPECT_TRUE(test_waits::PollUntil([&] {
            return !std::filesystem::exists(Printed(ended.output, "intmp"));
        })) << c.name
            << ": its folder in /tmp is removed";
    }
}

// All three of the launcher's processes killed at once, what the test started runs on, having left the
// launcher's tree (a session of its own that ignores SIGTERM and SIGHUP); the next run of this user's,
// in another temporary folder, ends it: found in the run's cgroup where there is one (as root), which
// holds also what dropped its environment, else by the run's folder in its environment.
TEST(RunTest, WhatARunWhoseLauncherWasKilledLeftRunningTheNextRunEnds) {
    const std::string mark = std::to_string(::getpid());  // this test's own
    const std::string marked = "sleep 9" + mark;          // keeps its environment
    const std::string bare = "sleep 8" + mark;            // drops it
    CTempFolder temporary;
    CTempFolder another;
    ASSERT_TRUE(temporary.Ok() && another.Ok());
    CLaunch launch(temporary,
                   "exec 2>/dev/null; echo intmp=$ZEPHRA_TEST_TMP; (trap \"\" TERM HUP; exec setsid " +
                       marked + " >/dev/null) & (env -i setsid " + bare +
                       " >/dev/null &); echo ready; exec " + marked);
    ASSERT_TRUE(launch.WaitForLine("ready")) << launch.Output();
    const auto childOf = [](pid_t parent) {
        pid_t child = -1;
        std::istringstream(test_process::ReadProcessFile("/proc/" + std::to_string(parent) + "/task/" +
                                                         std::to_string(parent) + "/children")) >>
            child;
        return child;
    };
    const pid_t top = launch.Pid();
    const pid_t watcher = childOf(top);
    const pid_t runner = childOf(watcher);
    ASSERT_GT(runner, 0);
    ASSERT_TRUE(test_waits::PollUntil([&] { return ProcessesRunning(bare).size() == 1; }));
    const std::vector<pid_t> dropped = ProcessesRunning(bare);
    // Whether a cgroup of the run's own holds what it started: so as root, where the system has cgroups
    // (v2).
    const bool inCgroup =
        test_process::ReadProcessFile("/proc/" + std::to_string(dropped.front()) + "/cgroup")
            .find("/zephra-run-tmp-") != std::string::npos;
    if (::geteuid() == 0 &&
        test_process::ReadProcessFile("/proc/self/mountinfo").find(" - cgroup2 ") != std::string::npos) {
        EXPECT_TRUE(inCgroup) << "as root, the run's processes are in a cgroup of its own";
    }
    for (const pid_t pid : {top, watcher, runner}) {
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
    }
    ASSERT_TRUE(test_waits::PollUntil([&] { return !IsRunning(watcher) && !IsRunning(runner); }));
    // The program itself goes with the process that ran it (its parent-death signal), a moment later.
    ASSERT_TRUE(test_waits::PollUntil([&] { return ProcessesRunning(marked).size() <= 1; }));
    // Any run of this user's that starts now ends what is left (the one in a session of its own): one
    // of the tests that run beside this one may come before the next run here.
    const SLaunch next = Launch(another, "true");
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(ProcessesRunning(marked).size(), 0u)
        << "a later run ends what the killed run left: " << next.output;
    if (inCgroup) {
        EXPECT_EQ(ProcessesRunning(bare).size(), 0u) << "a cgroup of the run's own holds it: " << next.output;
    }
    KillAllWith(bare + " ");  // without root, what dropped its environment runs on (docs/testing.md)
    EXPECT_EQ(KillAllWith(marked + " ").size(), 0u);
    launch.CloseOutput();
    // The killed run's folder in /tmp, which the next run removes only once nothing changed in it for a
    // minute.
    std::filesystem::remove_all(Printed(launch.Output(), "intmp"));
}

// The folders of a run whose launcher was killed with everything of the run (a machine that went down)
// are removed by the next run in the same folders; those of a live run, and those that changed a
// moment ago, stay.
TEST(RunTest, TheFoldersOfAKilledRunAreRemovedByTheNext) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    const CTempFolder tmp(CTempFolder::TmpFolder());
    ASSERT_TRUE(tmp.Ok());
    const CScopedEnvironment inTmp(CTempFolder::kTmpFolderVariable, tmp.Path().string());
    const auto made = [](const std::filesystem::path& folder, bool old) {
        std::filesystem::create_directories(folder / "home/.config");
        if (old) {
            const timespec then[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
            ::utimensat(AT_FDCWD, folder.c_str(), then, AT_SYMLINK_NOFOLLOW);
        }
        return folder;
    };
    const std::filesystem::path killed = made(temporary.Path() / "zephra-run-Killed", true);
    const std::filesystem::path killedInTmp = made(tmp.Path() / "zephra-run-tmp-Killed", true);
    const std::filesystem::path live = made(temporary.Path() / "zephra-run-Living", true);
    const std::filesystem::path young = made(temporary.Path() / "zephra-run-Youngr", false);
    const std::filesystem::path other = made(temporary.Path() / "zephra-test-notours", true);
    const int lock = ::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const SLaunch launch = Launch(temporary, "true");
    ::close(lock);
    EXPECT_EQ(launch.status, 0) << launch.output;
    EXPECT_NE(launch.output.find("sh: removed the folders of runs whose launcher was killed: "),
              std::string::npos)
        << launch.output;
    EXPECT_FALSE(std::filesystem::exists(killed)) << launch.output;
    EXPECT_FALSE(std::filesystem::exists(killedInTmp)) << launch.output;
    for (const auto& kept : {live, young, other}) {
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept << ": " << launch.output;
        std::filesystem::remove_all(kept);
    }
}

// With a view of the shared temporary folders of its own (as root), what the program leaves there
// fails its run, named, and is gone with the run: a file beside its folders, in the temporary folder
// the run was given, in /tmp, /var/tmp and /dev/shm, and the socket an X server killed leaves; what it
// removes there stays. Files it leaves in its build folder are its own (the sample library it prepares).
TEST(RunTest, WhatTheProgramLeavesInTheSharedFoldersFailsItsRun) {
    if (!run_test::CSharedView::Possible()) {
        GTEST_SKIP()
            << "this user may not have a mount namespace of its own (root may): what a test leaves in the "
               "shared folders is noted as it is made (CreationRecord.*)";
    }
    const std::string mark = "zephra-left-" + std::to_string(::getpid());
    // Something of another's in /tmp, in the real folder, which the program removes in its view.
    const CTempFolder another(std::filesystem::path("/tmp"));
    ASSERT_TRUE(another.Ok());
    const struct {
        const char* name;
        std::string script;
        std::string told;  // the entry named; "": none, the run passes
    } cases[] = {
        {"beside its folder in /tmp", "touch $ZEPHRA_TEST_TMP/../" + mark,
         (CTempFolder::TmpFolder() / mark).string()},
        {"in the temporary folder given", "mkdir $TMPDIR/../../" + mark, "/" + mark},
        {"beside its temporary folder", "touch $TMPDIR/../" + mark, "left in the run's folder "},
        {"in /tmp", "mkfifo /tmp/" + mark, "/tmp/" + mark},
        {"in /dev/shm", "touch /dev/shm/" + mark, "/dev/shm/" + mark},
        {"in /var/tmp", "mkdir /var/tmp/" + mark, "/var/tmp/" + mark},
        {"an X server's socket",
         "mkdir -p /tmp/.X11-unix && python3 -c \"import socket; "
         "socket.socket(socket.AF_UNIX).bind(\\\"/tmp/.X11-unix/X" +
             mark.substr(12) + "\\\")\"",
         "/tmp/.X11-unix/X" + mark.substr(12)},
        {"something of another's removed", "rm -r " + another.Path().string(), ""},
    };
    for (const auto& c : cases) {
        CTempFolder temporary;
        ASSERT_TRUE(temporary.Ok());
        const SLaunch launch = Launch(temporary, "echo intmp=$ZEPHRA_TEST_TMP; " + c.script);
        if (c.told.empty()) {
            EXPECT_EQ(launch.status, 0) << c.name << ": " << launch.output;
        } else {
            EXPECT_EQ(launch.status, 1) << c.name << ": " << launch.output;
            EXPECT_NE(launch.output.find(c.told), std::string::npos) << c.name << ": " << launch.output;
        }
        EXPECT_TRUE(IsEmpty(temporary)) << c.name;
        EXPECT_FALSE(std::filesystem::exists("/tmp/" + mark)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(CTempFolder::TmpFolder() / mark)) << c.name;
        EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + mark)) << c.name;
        EXPECT_FALSE(std::filesystem::exists("/var/tmp/" + mark)) << c.name;
        EXPECT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + mark.substr(12))) << c.name;
        EXPECT_TRUE(std::filesystem::exists(another.Path())) << c.name;
    }
}

// A second launcher in the same temporary folder leaves the folders of a live run alone, however long
// nothing changed in them: each run holds (locks) its own while it lives.
TEST(RunTest, ASecondRunLeavesTheFoldersOfALiveOneAlone) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    const std::string sleep = "sleep 9" + std::to_string(::getpid());  // this test's own
    CLaunch live(
        temporary,
        "exec 2>/dev/null; echo base=${TMPDIR%/*}; echo intmp=$ZEPHRA_TEST_TMP; echo ready; exec " + sleep);
    ASSERT_TRUE(live.WaitForLine("ready")) << live.Output();
    const std::filesystem::path base = Printed(live.Output(), "base");
    const std::filesystem::path inTmp = Printed(live.Output(), "intmp");
    // Unchanged for two minutes, as the folders of a run whose launcher was killed would be.
    const timespec then[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    for (const auto& folder : {base, inTmp}) {
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), then, AT_SYMLINK_NOFOLLOW), 0) << folder;
    }
    const SLaunch second = Launch(temporary, "true");
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output.find("removed the folders"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("ended the processes"), std::string::npos) << second.output;
    EXPECT_EQ(ProcessesRunning(sleep).size(), 1u) << "the live run's program runs on";
    EXPECT_TRUE(std::filesystem::exists(base / "home")) << base;
    EXPECT_TRUE(std::filesystem::exists(inTmp)) << inTmp;
    ASSERT_EQ(::kill(live.Pid(), SIGTERM), 0);
    const SLaunch ended = live.Finish();
    EXPECT_EQ(ended.status, 128 + SIGTERM) << ended.output;
    EXPECT_EQ(KillAllWith(sleep + " ").size(), 0u) << "processes it started still run";
    EXPECT_TRUE(IsEmpty(temporary));
}

// Whether a process waits for the lock of the file with inode `inode` (a blocked flock, told in
// /proc/locks with an arrow).
bool SomeoneWaitsToLock(ino_t inode) {
    std::istringstream locks(test_process::ReadProcessFile("/proc/locks"));
    const std::string file = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find(" -> ") != std::string::npos && line.find(file) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A run's look for the folders of killed runs holds each folder of a run's name it finds for a
// moment, also one another run has just made and not yet locked: that run waits for the look to end,
// then runs. strace holds each of the launcher's locks for a second, and the test takes each new folder
// first, as such a look, until the launcher waits for it.
TEST(RunTest, ARunWaitsForAnotherRunsLookAtAFolderItHasJustMade) {
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    const CTempFolder tmp(CTempFolder::TmpFolder());
    ASSERT_TRUE(tmp.Ok());
    const CScopedEnvironment inTmp(CTempFolder::kTmpFolderVariable, tmp.Path().string());
    CLaunch launch(temporary, "echo ran", "", CLaunch::EParent::kTest, nullptr,
                   "strace -qq -o /dev/null -e trace=flock -e inject=flock:delay_enter=1000000");
    std::vector<std::filesystem::path> looked;
    const auto lookAtNewFolders = [&] {
        for (const auto& parent : {temporary.Path(), tmp.Path()}) {
            std::error_code failed;
            for (std::filesystem::directory_iterator it(parent, failed), end; !failed && it != end;
                 it.increment(failed)) {
                if (std::find(looked.begin(), looked.end(), it->path()) != looked.end()) {
                    continue;
                }
                const int folder = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                struct stat info {};
                if (folder >= 0 && ::fstat(folder, &info) == 0 && ::flock(folder, LOCK_EX | LOCK_NB) == 0) {
                    looked.push_back(it->path());
                    test_waits::PollUntil(
                        [&] { return SomeoneWaitsToLock(info.st_ino) || !IsRunning(launch.Pid()); });
                }
                if (folder >= 0) {
                    ::close(folder);
                }
            }
        }
    };
    test_waits::PollUntil([&] {
        lookAtNewFolders();
        return !IsRunning(launch.Pid());
    });
    const SLaunch ended = launch.Finish();
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_NE(("\n" + ended.output).find("\nran\n"), std::string::npos) << ended.output;
    EXPECT_EQ(looked.size(), 2u) << "the run's folder in its temporary folder and in /tmp";
    EXPECT_TRUE(IsEmpty(temporary));
    EXPECT_TRUE(IsEmpty(tmp));
}

// A test program that a fault ends prints the stack of the thread that faulted, with its functions,
// files and lines, before the launcher names the signal and the test it was running.
TEST(RunTest, AFaultPrintsTheStackOfTheThreadThatFaulted) {
#ifndef ZEPHRA_CRASHING_PROGRAM
    GTEST_SKIP()
        << "the sanitizer build prints the stack of a fault itself (AddressSanitizer), not through gdb";
#else
    CTempFolder temporary;
    ASSERT_TRUE(temporary.Ok());
    const SLaunch launch = Launch(temporary, std::string("ulimit -c 0; exec ") + ZEPHRA_CRASHING_PROGRAM);
    EXPECT_EQ(launch.status, 128 + SIGSEGV) << launch.output;
    const std::size_t begins = launch.output.find("*** SIGSEGV in the thread ");
    const std::size_t ends = launch.output.find("*** end of the stack", begins);
    ASSERT_NE(begins, std::string::npos) << launch.output;
    ASSERT_NE(ends, std::string::npos) << launch.output;
    const std::string stack = launch.output.substr(begins, ends - begins);
    EXPECT_NE(stack.find("<signal handler called>\n#3  WriteThroughANullPointer () at "), std::string::npos)
        << stack;
    EXPECT_NE(stack.find("crashing_program.cpp:"), std::string::npos) << stack;
    // The thread that faulted, not the program's first, which waits for it.
    EXPECT_EQ(stack.find("main ("), std::string::npos) << stack;
    EXPECT_NE(launch.output.find("ended by the signal SIGSEGV (Segmentation fault), in the test "
                                 "Crash.OnAThreadOfItsOwn"),
              std::string::npos)
        << launch.output;
    EXPECT_TRUE(IsEmpty(temporary)) << "its folders are removed";
#endif
}

}  // namespace
