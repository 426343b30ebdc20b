/*
 * Tests the shell opener and the spawn launcher. ShellOpenTest builds a temporary tree with an
 * allowed help folder, an outside folder and a link leading out of it. It gives the opener a
 * recording launcher and a log sink, then checks which targets open, what argv reaches the
 * launcher and that each refusal logs one line. The SpawnLauncher tests start real programs and
 * read back what they wrote, to check argv passing, the PATH search, the launch environment and
 * the signal state. FakeOpener puts a script named xdg-open first on PATH and stands in for the
 * main loop: posted work is queued under a mutex and run by RunPostedUntil, while ChildrenLeft
 * reads /proc to prove each opener was reaped.
 */
#include "platform/shell/shell_open.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/testing/opener_peer.h"
#include "testing/process_file.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace {

// Records every argv instead of starting anything.
class RecordingLauncher : public shell::ILauncher {
public:
    // The end handler is dropped, so in ShellOpenTest no late end is ever told; the argv is
    // recorded before the outcome is chosen, so a failing launch still shows in calls.
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler) override {
        calls.push_back(argv);
        // With succeed false, every launch reports kNotStarted; LauncherFailureIsReported expects
        // the opener to turn that into kLaunchFailed.
        return succeed ? shell::SLaunch{}
                       : shell::SLaunch{shell::SLaunch::EOutcome::kNotStarted, "not here."};
    }
    std::vector<std::vector<std::string>> calls;
    bool succeed = true;
};

class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        namespace fs = std::filesystem;
        // The cases compare launched paths literally, so the root is taken in canonical form, with
        // no links or dot components left in it.
        m_root = fs::canonical(m_temp.Path()).string();
        fs::create_directories(m_root + "/Help/Zephra");
        fs::create_directories(m_root + "/other");
        Write(m_root + "/Help/Zephra/index.html");
        Write(m_root + "/Help/Zephra/a page.html");
        Write(m_root + "/other/secret.txt");
        Write(m_root + "/other/report.pdf");
        // link.html lies inside the allowed help folder but points at secret.txt outside it; the
        // "link leading outside" case expects kNotAllowed, so the link's target is what gets
        // judged, not where its name lies.
        fs::create_symlink(m_root + "/other/secret.txt", m_root + "/Help/Zephra/link.html");
        // The opener and the test share one launcher object, so calls made through the opener show
        // up in m_launcher->calls.
        m_opener.SetLauncher(m_launcher);
        shell::SShellOpenerPeer::SetLogSink(m_opener,
                                            [this](const std::string& line) { m_log.push_back(line); });
        // The help folder is allowed as a whole, report.pdf on its own; secret.txt, in the same
        // folder as report.pdf, stays refused, so allowing a file does not extend to its siblings.
        m_opener.AllowFolder(m_root + "/Help");
        m_opener.AllowFile(m_root + "/other/report.pdf");
    }
    static void Write(const std::string& path) { std::ofstream(path) << "<p>x</p>"; }

    CTempFolder m_temp;
    std::string m_root;
    // Declared before m_opener, so it is built first and destroyed after the opener that points to
    // it.
    std::shared_ptr<RecordingLauncher> m_launcher = std::make_shared<RecordingLauncher>();
    shell::ShellOpener m_opener;
    std::vector<std::string> m_log;
};

TEST_F(ShellOpenTest, AllowList) {
    using shell::OpenResult;
    struct Case {
        const char* name;
        std::string target;
        OpenResult result;
        std::string launched;  // the argument xdg-open receives; "" when nothing starts
    };
    const std::string help = m_root + "/Help/Zephra/";
    const std::vector<Case> cases = {
        {"https address", "https://example.org/a?b=c#d", OpenResult::kOpened, "https://example.org/a?b=c#d"},
        {"http with port, upper-case scheme", "HTTP://example.org:8080/", OpenResult::kOpened,
         "HTTP://example.org:8080/"},
        {"IPv6 host", "https://[::1]:443/x", OpenResult::kOpened, "https://[::1]:443/x"},
        {"user info", "https://user:pw@example.org/", OpenResult::kBadUrl, ""},
        {"no host", "https:///path", OpenResult::kBadUrl, ""},
        {"space", "https://example.org/a b", OpenResult::kBadUrl, ""},
        {"line feed", "https://example.org/\n--x", OpenResult::kBadUrl, ""},
        {"port out of range", "https://example.org:70000/", OpenResult::kBadUrl, ""},
        {"longest address", "https://example.org/" + std::string(2048 - 20, 'a'), OpenResult::kOpened,
         "https://example.org/" + std::string(2048 - 20, 'a')},
        {"address too long", "https://example.org/" + std::string(2048 - 19, 'a'), OpenResult::kBadUrl, ""},
        {"other scheme", "javascript:alert(1)", OpenResult::kBadScheme, ""},
        {"ftp", "ftp://example.org/", OpenResult::kBadScheme, ""},
        {"relative path", "Help/Zephra/index.html", OpenResult::kBadScheme, ""},
        {"option-like text", "--help", OpenResult::kBadScheme, ""},
        {"help page by path", help + "index.html", OpenResult::kOpened, help + "index.html"},
        {"help page by file address", "file://" + help + "a%20page.html", OpenResult::kOpened,
         help + "a page.html"},
        {"file address with localhost", "file://localhost" + help + "index.html", OpenResult::kOpened,
         help + "index.html"},
        {"file address with another host", "file://server" + help + "index.html", OpenResult::kBadUrl, ""},
        {"registered file", m_root + "/other/report.pdf", OpenResult::kOpened, m_root + "/other/report.pdf"},
        {"file outside", m_root + "/other/secret.txt", OpenResult::kNotAllowed, ""},
        {"link leading outside", help + "link.html", OpenResult::kNotAllowed, ""},
        {"parent component", help + "../../other/secret.txt", OpenResult::kBadPath, ""},
        {"folder, not a file", help, OpenResult::kBadPath, ""},
        {"missing file", help + "none.html", OpenResult::kBadPath, ""},
        {"encoded zero", "file://" + help + "index.html%00.txt", OpenResult::kBadUrl, ""},
        {"escape without two hex digits", "file://" + help + "a%2page.html", OpenResult::kBadUrl, ""},
        {"percent at the end", "file://" + help + "index.html%", OpenResult::kBadUrl, ""},
    };
    // Calls and log are cleared for each case, so the counts below belong to that case alone.
    for (const Case& c : cases) {
        m_launcher->calls.clear();
        m_log.clear();
        EXPECT_EQ(m_opener.Open(c.target), c.result) << c.name;
        // An empty launched marks a refused case: nothing may be started, and exactly one line is
        // logged.
        if (c.launched.empty()) {
            EXPECT_TRUE(m_launcher->calls.empty()) << c.name;
            EXPECT_EQ(m_log.size(), 1u) << c.name << ": a refusal is logged";
        } else {
            ASSERT_EQ(m_launcher->calls.size(), 1u) << c.name;
            // The launcher gets exactly two arguments, the opener's name and the target, rather
            // than one command line a shell would split.
            EXPECT_EQ(m_launcher->calls[0], (std::vector<std::string>{"xdg-open", c.launched})) << c.name;
        }
    }
}

TEST_F(ShellOpenTest, LoggedRefusalHidesControlCharacters) {
    // mailto is refused as another scheme, and the refusal is logged with the target in it.
    m_opener.Open("mailto:a\nb");
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].find('\n'), std::string::npos);
    // The line feed shows up as '?', so the logged target cannot break the log line in two.
    EXPECT_NE(m_log[0].find("mailto:a?b"), std::string::npos) << m_log[0];
}

TEST_F(ShellOpenTest, LauncherFailureIsReported) {
    m_launcher->succeed = false;
    // A launch the launcher could not start comes back as kLaunchFailed, and that too is logged
    // once.
    EXPECT_EQ(m_opener.Open("https://example.org/"), shell::OpenResult::kLaunchFailed);
    EXPECT_EQ(m_log.size(), 1u);
}

// Waits up to a minute for the end a launcher tells.
class CEndWait {
public:
    shell::EndHandler Handler() {
        // The handler captures this, so the CEndWait must outlive the launch's end; each test
        // keeps it on the stack until Wait has returned.
        return [this](const shell::SLaunch& end) {
            std::lock_guard lock(m_mutex);
            m_end = end;
            m_ended.notify_all();
        };
    }
    std::optional<shell::SLaunch> Wait() {
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wakeups; on timeout m_end is still empty, so a
        // launcher that never tells its end fails the test instead of hanging it.
        m_ended.wait_for(lock, test_waits::kWait, [this] { return m_end.has_value(); });
        return m_end;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::optional<shell::SLaunch> m_end;
};

TEST(SpawnLauncher, StartsByArgvWithoutAShellAndTellsItsEnd) {
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    // A file name a shell would expand is handed over unchanged as one argument.
    const std::string marker = temp.File("made; echo injected");
    shell::SpawnLauncher launcher;
    CEndWait touched;
    // Launch returns kOpened once the program has started; its end arrives later through the
    // handler, on another thread.
    EXPECT_EQ(launcher.Launch({"touch", marker}, touched.Handler()).outcome,
              shell::SLaunch::EOutcome::kOpened);
    const std::optional<shell::SLaunch> end = touched.Wait();
    ASSERT_TRUE(end.has_value()) << "its end is told";
    EXPECT_EQ(end->outcome, shell::SLaunch::EOutcome::kOpened) << end->cause;
    EXPECT_TRUE(std::filesystem::exists(marker));
    CEndWait failed;
    // false starts fine, so Launch still says kOpened; its exit status 1 shows only in the end,
    // which must be kFailed with a cause naming the program and the status.
    EXPECT_EQ(launcher.Launch({"false"}, failed.Handler()).outcome, shell::SLaunch::EOutcome::kOpened);
    const std::optional<shell::SLaunch> failure = failed.Wait();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->outcome, shell::SLaunch::EOutcome::kFailed);
    EXPECT_EQ(failure->cause, "false refused its command line (exit status 1).");
    // A program found nowhere on PATH fails at once as kNotStarted, so an empty handler is passed.
    const shell::SLaunch missing = launcher.Launch({"zephra-no-such-program-here"}, {});
    EXPECT_EQ(missing.outcome, shell::SLaunch::EOutcome::kNotStarted);
    EXPECT_NE(missing.cause.find("zephra-no-such-program-here could not be started: "), std::string::npos)
        << missing.cause;
}

// A program is started by its absolute path, found only in folders of the user's or the super-user's on
// the launch environment's PATH (one every user may change is passed over), and gets that environment,
// not the process's.
TEST(SpawnLauncher, StartsTheProgramFromAnOwnFolderInTheLaunchEnvironment) {
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    namespace fs = std::filesystem;
    // Each folder gets a script named tell that writes its environment to "told" and then appends
    // its folder's name; others may read and run it.
    for (const char* folder : {"open", "own"}) {
        fs::create_directories(temp.File(folder));
        const std::string program = temp.File(std::string(folder) + "/tell");
        std::ofstream(program) << "#!/bin/sh\nenv > '" << temp.File("told") << "'\necho " << folder << " >> '"
                               << temp.File("told") << "'\n";
        fs::permissions(program, fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    }
    // perms::all makes "open" writable by every user, so the search must pass it over even though
    // it comes before "own" on PATH.
    fs::permissions(temp.File("open"), fs::perms::all);
    const std::vector<std::string> environment = {
        "PATH=relative:" + temp.File("open") + ":" + temp.File("own") + ":/usr/bin:/bin", "ZEPHRA_TOLD=1"};
    std::string why;
    // The expected own/tell shows that both "relative" and "open", though earlier on PATH, were
    // passed over.
    EXPECT_EQ(shell::FindProgram("tell", environment, why), temp.File("own/tell"));
    EXPECT_EQ(shell::FindProgram("zephra-no-such-program-here", environment, why), "");
    EXPECT_NE(why.find("zephra-no-such-program-here was not found"), std::string::npos) << why;

    // Set just for this launch and reset right after it, before any assertion can return and leave
    // it set for other tests.
    shell::SetLaunchEnvironment(environment);
    shell::SpawnLauncher launcher;
    CEndWait told;
    const shell::SLaunch launch = launcher.Launch({"tell"}, told.Handler());
    shell::SetLaunchEnvironment(std::nullopt);
    ASSERT_EQ(launch.outcome, shell::SLaunch::EOutcome::kOpened) << launch.cause;
    ASSERT_TRUE(told.Wait().has_value());
    std::ifstream in(temp.File("told"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ZEPHRA_TOLD=1\n"), std::string::npos) << text;
    // HOME missing shows the child got only the two given variables, not the process's
    // environment; "\nown\n" shows that own/tell ran.
    EXPECT_EQ(text.find("HOME="), std::string::npos) << "the process's environment\n" << text;
    EXPECT_NE(text.find("\nown\n"), std::string::npos) << text;
}

// The program starts with the signals as a program started from a shell has them, whatever the
// launching thread blocks (the program's threads block its quit signals) or the process ignores
// (SIGXFSZ).
TEST(SpawnLauncher, StartsTheProgramWithNoSignalBlockedOrIgnored) {
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    // ZEPHRA_STARTED_STATE is a macro naming a program that reports the signal state it started
    // with; the copy is named tell so the PATH set below finds it.
    std::filesystem::copy_file(ZEPHRA_STARTED_STATE, temp.File("tell"));
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigset_t before;
    // SIGTERM blocked on this thread and SIGXFSZ ignored by the process are the states the child
    // must not inherit; both are put back before any assertion can return.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &quit, &before), 0);
    const auto ignoredBefore = std::signal(SIGXFSZ, SIG_IGN);
    shell::SetLaunchEnvironment(std::vector<std::string>{"PATH=" + temp.Path().string() + ":/usr/bin:/bin"});
    shell::SpawnLauncher launcher;
    CEndWait told;
    const shell::SLaunch launch = launcher.Launch({"tell", temp.File("started")}, told.Handler());
    shell::SetLaunchEnvironment(std::nullopt);
    std::signal(SIGXFSZ, ignoredBefore);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_EQ(launch.outcome, shell::SLaunch::EOutcome::kOpened) << launch.cause;
    ASSERT_TRUE(told.Wait().has_value());
    // The helper writes "<argument>.state", here "started.state", whose "blocked " and "ignored "
    // lines each end in a hexadecimal mask.
    std::ifstream in(temp.File("started.state"));
    std::string blocked;
    std::string ignored;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("blocked ", 0) == 0) {
            blocked = line.substr(8);
        } else if (line.rfind("ignored ", 0) == 0) {
            ignored = line.substr(8);
        }
    }
    ASSERT_FALSE(blocked.empty());
    ASSERT_FALSE(ignored.empty());
    // Signal n is bit n - 1 of a mask: no signal at all may be blocked, and the SIGXFSZ bit must
    // be clear among the ignored ones.
    EXPECT_EQ(std::stoull(blocked, nullptr, 16), 0u) << blocked;
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGXFSZ - 1)), 0u) << ignored;
}

// The process's children that have not been reaped (running or zombies), from /proc.
std::vector<int> ChildrenLeft() {
    std::vector<int> children;
    std::error_code failed;
    for (std::filesystem::directory_iterator it("/proc", failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string line = test_process::ReadProcessFile(it->path() / "stat");
        // A line with no ')' cannot be parsed and is skipped.
        if (line.rfind(')') == std::string::npos) {
            continue;
        }
        // "<pid> (<name>) <state> <ppid> ...": the name may hold blanks, the last ')' ends it.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        int parent = 0;
        // The state letter is read only to reach the parent; zombies count too, since they have
        // not been reaped.
        if (rest >> state >> parent && parent == ::getpid()) {
            children.push_back(std::stoi(it->path().filename().string()));
        }
    }
    return children;
}

// xdg-open as the desktop has it: a fake one first on PATH, which ends as the case says. The test's
// thread stands for the program's main loop: the openers' ends are posted to it.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        std::filesystem::create_directories(m_temp.File("bin"));
        const char* path = std::getenv("PATH");
        m_path = path != nullptr ? path : "";
        ::setenv("PATH", (m_temp.File("bin") + ":" + m_path).c_str(), 1);
        shell::SShellOpenerPeer::SetLogSink(m_opener, [this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_log.push_back(line);
        });
        // m_told is not guarded: the tests expect the teller to run only on the test thread, from
        // OpenOrTell or from posted work run there.
        m_opener.SetTeller([this](const std::string& text) { m_told.push_back(text); });
        m_opener.SetPoster([this](std::function<void()> work) {
            std::lock_guard lock(m_mutex);
            // Watching threads call the poster, so the queue is touched only under m_mutex;
            // RunPostedUntil runs the work on the test thread.
            m_posted.push_back(std::move(work));
        });
    }
    void TearDown() override {
        // Watches still running must not reach this fixture once it is gone.
        m_opener.SetPoster(nullptr);
        // A no-op sink rather than an empty one: SetLogSink ignores an empty sink, which would
        // leave the lambda holding this in place.
        shell::SShellOpenerPeer::SetLogSink(m_opener, [](const std::string&) {});
        ::setenv("PATH", m_path.c_str(), 1);
    }

    // The fake xdg-open notes its process id in "opener.pid", then runs `body` (sh).
    void Install(const std::string& body) {
        const std::string script = m_temp.File("bin/xdg-open");
        std::ofstream(script) << "#!/bin/sh\necho $$ > '" << m_temp.File("opener.pid") << "'\n"
                              << body << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The old pid file is removed so OpenerPid reads 0 until the new opener has written its
        // own.
        std::filesystem::remove(m_temp.File("opener.pid"));
    }
    int OpenerPid() {
        int pid = 0;
        // A missing or still empty file fails the extraction, so pid stays 0.
        std::ifstream(m_temp.File("opener.pid")) >> pid;
        return pid;
    }
    // Runs the work posted to the main loop until the condition holds; false when it did not
    // within a minute.
    bool RunPostedUntil(const std::function<bool()>& condition) {
        return test_waits::PollUntil([&] {
            std::deque<std::function<void()>> posted;
            {
                std::lock_guard lock(m_mutex);
                // The queue is taken under the lock and its work run outside it, so work that logs
                // or posts again (both take m_mutex) cannot deadlock.
                posted.swap(m_posted);
            }
            for (const auto& work : posted) {
                work();
            }
            return condition();
        });
    }
    std::size_t Posted() {
        std::lock_guard lock(m_mutex);
        return m_posted.size();
    }
    std::vector<std::string> Log() {
        std::lock_guard lock(m_mutex);
        return m_log;
    }

    CTempFolder m_temp;
    std::string m_path;
    std::mutex m_mutex;  // guards m_log and m_posted, which the watching threads reach
    std::vector<std::string> m_log;
    std::deque<std::function<void()>> m_posted;
    std::vector<std::string> m_told;
    // Declared last, so the opener is destroyed before the members its sink and poster reach.
    shell::ShellOpener m_opener;
};

// Open returns while the opener still runs; how it ended comes later, on the main loop: status 0 is
// opened and tells nothing, any other end is told to the user with what was to be opened and why,
// however long the opener took. Nothing is left behind.
TEST_F(FakeOpener, HowAnOpenerEndedIsToldWhenItEnds) {
    // Each opener waits until the test lets it go, so Open provably returned while it ran.
    const std::string release = m_temp.File("release");
    // The opener polls for the release file every 10 ms and only then runs the case's body.
    const std::string held = "while [ ! -e '" + release + "' ]; do sleep 0.01; done\n";
    struct Case {
        const char* name;
        std::string body;
        std::string cause;  // what the reason says; "" when opened
    };
    const Case cases[] = {
        {"opened", "exit 0", ""},
        {"no method available", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3",
         "xdg-open has no method available to open it"},
        {"action failed", "exit 4", "opening it failed (exit status 4)"},
        {"killed", "kill -9 $$", "xdg-open was ended by signal 9."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(held + c.body);
        std::filesystem::remove(release);
        m_told.clear();
        EXPECT_EQ(m_opener.OpenOrTell("https://example.org/page", "Can not open the page:"),
                  shell::OpenResult::kOpened);
        ASSERT_TRUE(test_waits::PollUntil([&] { return OpenerPid() > 0; })) << "the opener runs";
        std::ofstream(release).flush();
        // Posted work runs until no child is left and nothing waits in the queue, so the end has
        // been seen and handled.
        ASSERT_TRUE(RunPostedUntil([&] { return ChildrenLeft().empty() && Posted() == 0; }))
            << "the opener ended and was reaped";
        if (c.cause.empty()) {
            EXPECT_TRUE(m_told.empty());
            continue;
        }
        ASSERT_TRUE(RunPostedUntil([&] { return !m_told.empty(); }));
        ASSERT_EQ(m_told.size(), 1u);
        // rfind at position 0 is a prefix test: the heading, the target, then an empty line before
        // the cause.
        EXPECT_EQ(m_told[0].rfind("Can not open the page:\nhttps://example.org/page\n\n", 0), 0u)
            << m_told[0];
        EXPECT_NE(m_told[0].find(c.cause), std::string::npos) << m_told[0];
    }
}

// Open's own callers get the late cause; without a poster (the program has ended its main loop) an
// end is only logged.
TEST_F(FakeOpener, ALateFailureGoesToTheCallerOrOnlyToTheLog) {
    Install("exit 3");
    std::vector<std::string> late;
    std::string why;
    // Only a refusal before the launch fills why; a failure after it goes to the late callback, on
    // the main loop.
    EXPECT_EQ(m_opener.Open("https://example.org/", &why,
                            [&late](const std::string& cause) { late.push_back(cause); }),
              shell::OpenResult::kOpened);
    EXPECT_EQ(why, "");
    ASSERT_TRUE(RunPostedUntil([&] { return !late.empty(); }));
    EXPECT_NE(late[0].find("no method available"), std::string::npos) << late[0];
    // Log takes m_mutex because the line may come from a watching thread.
    EXPECT_EQ(Log().size(), 1u) << "logged too";

    // Without a poster, neither the late callback nor the teller runs; the end reaches only the
    // log.
    m_opener.SetPoster(nullptr);
    late.clear();
    m_opener.Open("https://example.org/other", nullptr,
                  [&late](const std::string& cause) { late.push_back(cause); });
    // The log line is written from the watching thread, so it is polled for rather than awaited on
    // the main loop.
    ASSERT_TRUE(test_waits::PollUntil([&] { return Log().size() == 2; })) << "logged";
    EXPECT_NE(Log()[1].find("https://example.org/other"), std::string::npos) << Log()[1];
    EXPECT_TRUE(late.empty());
    EXPECT_TRUE(m_told.empty());
    EXPECT_TRUE(test_waits::PollUntil([] { return ChildrenLeft().empty(); }));
}

// An opener that runs on (a viewer in the foreground) has opened its target: nothing is told while
// it runs, and it is reaped when it ends.
TEST_F(FakeOpener, AnOpenerThatRunsOnHasOpened) {
    // exec replaces the shell with sleep, so the pid in opener.pid stays the running child itself.
    Install("exec sleep 60");
    EXPECT_EQ(m_opener.OpenOrTell("https://example.org/", "Can not open the page:"),
              shell::OpenResult::kOpened);
    ASSERT_TRUE(test_waits::PollUntil([&] { return OpenerPid() > 0; }));
    const int pid = OpenerPid();
    // Exactly one child, the opener, and nothing posted: an opener that keeps running counts as
    // opened.
    EXPECT_EQ(ChildrenLeft(), std::vector<int>{pid}) << "still running";
    EXPECT_EQ(Posted(), 0u);
    EXPECT_TRUE(m_told.empty());
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(test_waits::PollUntil([] { return ChildrenLeft().empty(); }))
        << "reaped once it ended, no zombie left";
}

// What the user reads names the target whole, however long; only the log shortens it.
TEST_F(FakeOpener, TheUserReadsTheTargetWholeTheLogShortened) {
    Install("exit 3");
    // 20 + 600 + 4 = 624 characters; the told text holds them all, while the log line is cut
    // before "/end".
    const std::string target = "https://example.org/" + std::string(600, 'p') + "/end";
    m_opener.OpenOrTell(target, "Can not open the page:");
    ASSERT_TRUE(RunPostedUntil([&] { return !m_told.empty(); }));
    EXPECT_NE(m_told[0].find(target + "\n\n"), std::string::npos) << m_told[0];
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].find("/end"), std::string::npos) << "the log line is cut";

    // A missing file is refused before any launch, so it is told at once without posted work, its
    // 311-character path whole.
    m_opener.OpenOrTell("/" + std::string(300, 'n') + "/none.html", "Can not open the file:");
    ASSERT_EQ(m_told.size(), 2u) << "a refusal is told at once";
    EXPECT_NE(m_told[1].find(std::string(300, 'n') + "/none.html"), std::string::npos) << m_told[1];
}

}  // namespace
