// The test support the other tests rely on: acting as another user reports every way the child can
// end, a program a test starts runs in a folder of its own without the test run's variables, an
// environment variable and a shared value set for a scope are put back however the test or the scope
// ended, a folder for sockets keeps their paths short whatever the temporary folder's path, a display
// number held for a test is taken neither by another holder nor by an X server, and a walk that does
// not end is told once however many walks it runs inside.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "testing/bounded_walk.h"
#include "testing/held_display.h"
#include "testing/other_user.h"
#include "testing/program_run.h"
#include "testing/restored_at_end.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace {

// SIGCHLD ignored while it lives: the kernel then reaps every child itself, and waitpid finds none.
class CChildrenReapedUnseen {
public:
    CChildrenReapedUnseen() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGCHLD, &ignore, &m_previous);
    }
    ~CChildrenReapedUnseen() { ::sigaction(SIGCHLD, &m_previous, nullptr); }
    CChildrenReapedUnseen(const CChildrenReapedUnseen&) = delete;
    CChildrenReapedUnseen& operator=(const CChildrenReapedUnseen&) = delete;

private:
    struct sigaction m_previous {};
};

TEST(OtherUser, AChildThatCannotBeWaitedForIsAFailure) {
    // The child's work succeeds (or, for a user that cannot change user, the child ends at once):
    // either way nothing is known of how it ended.
    const CChildrenReapedUnseen unseen;
    const std::string result = test_users::RunAs(test_users::Unprivileged(), [] { return std::string(); });
    EXPECT_NE(result.find("cannot wait for the child"), std::string::npos) << "\"" << result << "\"";
}

TEST(OtherUser, TheChildsTextAndStatusAreReported) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::SUser nobody = test_users::Unprivileged();
    EXPECT_EQ(test_users::RunAs(nobody, [] { return std::string(); }), "");
    EXPECT_EQ(test_users::RunAs(nobody, [] { return std::string("found a fault"); }), "found a fault");
    EXPECT_EQ(test_users::RunAs(nobody, [] { return std::to_string(::getuid()); }),
              std::to_string(nobody.uid));
}

// Given a temporary folder closed to other users (as mktemp -d makes one), a test that acts as another
// user gets one they can reach for its scope, and the given one back afterwards with nothing left.
// What the whole program shares outlives that scope, also when the scope's test is the first to ask.
TEST(OtherUser, ATestGetsATemporaryFolderTheUserCanReachWhateverItWasGiven) {
    CTempFolder closed;
    ASSERT_EQ(::chmod(closed.Path().c_str(), 0700), 0);
    const CScopedEnvironment given("TMPDIR", closed.Path().string());
    const test_users::SUser nobody = test_users::Unprivileged();
    std::filesystem::path reached;
    std::filesystem::path shared;
    {
        const test_users::CReachableTempFolder reachable(nobody);
        ASSERT_EQ(reachable.Error(), "");
        reached = std::filesystem::temp_directory_path();
        EXPECT_NE(reached, closed.Path());
        EXPECT_TRUE(test_users::CanPassThrough(reached, nobody)) << reached;
        shared = test_users::ReachableParent();
        if (test_users::WhyNoOtherUser().empty()) {
            const CTempFolder inside;
            EXPECT_EQ(test_users::RunAs(nobody,
                                        [&inside] {
                                            return ::access(inside.Path().parent_path().c_str(), X_OK) == 0
                                                       ? std::string()
                                                       : "cannot pass through " + inside.Path().string();
                                        }),
                      "");
        }
    }
    EXPECT_EQ(std::filesystem::temp_directory_path(), closed.Path());
    EXPECT_FALSE(std::filesystem::exists(reached)) << reached;
    EXPECT_TRUE(std::filesystem::is_directory(shared)) << shared;
    EXPECT_TRUE(test_users::CanPassThrough(shared, nobody)) << shared;
    // A folder the user can reach already is kept.
    const test_users::CReachableTempFolder open(test_users::SUser{::geteuid(), ::getegid(), "self"});
    EXPECT_EQ(std::filesystem::temp_directory_path(), closed.Path());
}

void SetAndFail(const char* name) {
    const CScopedEnvironment set(name, std::string("inside"));
    ASSERT_STREQ(::getenv(name), "inside");
    FAIL() << "the test fails while the variable is set";
}

// A program a test starts runs in a working folder of its own, never the test's (the build folder),
// without the variables the test run gives its tests, and the folder goes once it ended; what it
// prints is read, its errors only when asked for.
TEST(ProgramRun, RunsInAFolderOfItsOwnWithoutTheTestRunsVariables) {
    const CScopedEnvironment library("ZEPHRA_SAMPLE_LIBRARY", std::string("/build/sample.zph3obj"));
    const std::string script = "pwd; echo library=${ZEPHRA_SAMPLE_LIBRARY-none}; echo error >&2; exit 3";
    for (const bool withErrors : {false, true}) {
        const test_process::SProgramRun run =
            test_process::CProgramRun().Run("/bin/sh", {"-c", script}, withErrors, test_waits::kWait);
        ASSERT_TRUE(run.ended) << run.output;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 3) << run.output;
        const std::filesystem::path folder = run.output.substr(0, run.output.find('\n'));
        EXPECT_NE(folder, std::filesystem::current_path()) << run.output;
        EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path()) << run.output;
        EXPECT_FALSE(std::filesystem::exists(folder)) << "its working folder stays: " << folder;
        EXPECT_NE(run.output.find("\nlibrary=none\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("error\n") != std::string::npos, withErrors) << run.output;
    }
}

TEST(ScopedEnvironment, PutsTheVariableBackAlsoWhenTheTestFails) {
    constexpr const char* kName = "ZEPHRA_TEST_SUPPORT_VARIABLE";
    {
        const CScopedEnvironment before(kName, std::string("before"));
        EXPECT_FATAL_FAILURE(SetAndFail(kName), "the test fails while the variable is set");
        EXPECT_STREQ(::getenv(kName), "before");
        {
            const CScopedEnvironment removed(kName, std::nullopt);
            EXPECT_EQ(::getenv(kName), nullptr);
        }
        EXPECT_STREQ(::getenv(kName), "before");
    }
    EXPECT_EQ(::getenv(kName), nullptr);
}

// Shared state a test changes for its scope (a cached object's figures, say).
std::string g_shared = "as it was";

// A scope that changes the shared value and ends in one of the ways a test's scope ends.
void ChangeAndEnd(const char* how) {
    const test_scope::CRestoredAtEnd restored(g_shared);
    g_shared = "changed";
    EXPECT_EQ(restored.Saved(), "as it was");
    if (std::string(how) == "a return") {
        return;
    }
    if (std::string(how) == "a failed assertion") {
        FAIL() << "the test fails while the value is changed";
    }
    if (std::string(how) == "an exception") {
        throw std::runtime_error("thrown while the value is changed");
    }
    g_shared = "changed again";
}

TEST(RestoredAtEnd, PutsTheValueBackHoweverTheScopeEnds) {
    for (const char* how : {"its end", "a return", "a failed assertion", "an exception"}) {
        if (std::string(how) == "a failed assertion") {
            EXPECT_FATAL_FAILURE(ChangeAndEnd("a failed assertion"),
                                 "the test fails while the value is changed");
        } else if (std::string(how) == "an exception") {
            EXPECT_THROW(ChangeAndEnd(how), std::runtime_error);
        } else {
            ChangeAndEnd(how);
        }
        EXPECT_EQ(g_shared, "as it was") << "after " << how;
        g_shared = "as it was";
    }
}

TEST(TempFolder, SocketsGoWhereTheirPathsFit) {
    const CTempFolder shortParent(CTempFolder::TmpFolder());  // whatever TMPDIR this test has
    ASSERT_TRUE(shortParent.Ok());
    std::filesystem::path longParent = shortParent.Path();
    while (longParent.string().size() < 100) {
        longParent /= "a-long-name";
    }
    std::filesystem::create_directories(longParent);
    constexpr std::size_t kBelow = 22;  // "/zephra/instance.lock"
    {
        const CScopedEnvironment temporary("TMPDIR", shortParent.Path().string());
        EXPECT_EQ(CTempFolder::SocketParent(kBelow), shortParent.Path());
    }
    {
        const CScopedEnvironment temporary("TMPDIR", longParent.string());
        EXPECT_EQ(CTempFolder::SocketParent(kBelow), CTempFolder::TmpFolder());
        const CTempFolder sockets(CTempFolder::SocketParent(kBelow));
        ASSERT_TRUE(sockets.Ok());
        EXPECT_LE(sockets.Path().string().size() + kBelow, 107u) << sockets.Path();
    }
}

// The lowest free display number, held: a second holder and an X server that picks the lowest free
// number itself (Xvfb -displayfd) each take another.
TEST(HeldDisplay, NeitherAnotherHolderNorAnXServerTakesIt) {
    const CHeldDisplay held(0, 1000);
    ASSERT_TRUE(held.Ok());
    const CHeldDisplay next(0, 1000);
    ASSERT_TRUE(next.Ok());
    EXPECT_NE(next.Number(), held.Number());

    int announced[2] = {-1, -1};
    ASSERT_EQ(::pipe2(announced, O_CLOEXEC), 0);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        ::dup2(announced[1], STDOUT_FILENO);
        const int silent = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(silent, STDERR_FILENO);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "64x64x24",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(announced[1]);
    std::string number;
    pollfd ready{announced[0], POLLIN, 0};
    char byte = 0;
    while (number.find('\n') == std::string::npos && ::poll(&ready, 1, test_waits::kWaitMs) == 1 &&
           ::read(announced[0], &byte, 1) == 1) {
        number += byte;
    }
    ::close(announced[0]);
    ::kill(server, SIGTERM);
    int status = 0;
    ::waitpid(server, &status, 0);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
    number.pop_back();
    EXPECT_NE(number, held.Number());
    EXPECT_NE(number, next.Number());
}

// An inner walk whose cursor does not advance, inside an outer one that never ends either: one
// failure, and both walks stop.
TEST(BoundedWalk, AWalkThatDoesNotEndFailsOnceAndStopsTheWalksItRunsInside) {
    int outerSteps = 0;
    int innerSteps = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            test_walks::CBoundedWalk outer("the outer list");
            while (outer.Step()) {
                ++outerSteps;
                test_walks::CBoundedWalk inner("the inner list", 10);
                while (inner.Step()) {
                    ++innerSteps;
                }
            }
        },
        "the walk over the inner list did not end after 10 steps");
    EXPECT_EQ(outerSteps, 1);
    EXPECT_EQ(innerSteps, 10);
    // A walk made after them is bounded on its own.
    test_walks::CBoundedWalk after("a short list", 2);
    EXPECT_TRUE(after.Step());
    EXPECT_TRUE(after.Step());
    EXPECT_NONFATAL_FAILURE(after.Step(), "the walk over a short list did not end after 2 steps");
}

}  // namespace
