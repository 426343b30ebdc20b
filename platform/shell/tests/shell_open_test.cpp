#include "platform/shell/shell_open.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace {

// Records every argv instead of starting anything.
class RecordingLauncher : public shell::ILauncher {
public:
    shell::SLaunch Launch(const std::vector<std::string>& argv, const shell::WaitPump&) override {
        calls.push_back(argv);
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
        m_root = fs::canonical(m_temp.Path()).string();
        fs::create_directories(m_root + "/Help/Zephra");
        fs::create_directories(m_root + "/other");
        Write(m_root + "/Help/Zephra/index.html");
        Write(m_root + "/Help/Zephra/a page.html");
        Write(m_root + "/other/secret.txt");
        Write(m_root + "/other/report.pdf");
        fs::create_symlink(m_root + "/other/secret.txt", m_root + "/Help/Zephra/link.html");
        m_opener.SetLauncher(m_launcher);
        m_opener.SetLogSink([this](const std::string& line) { m_log.push_back(line); });
        m_opener.AllowFolder(m_root + "/Help");
        m_opener.AllowFile(m_root + "/other/report.pdf");
    }
    static void Write(const std::string& path) { std::ofstream(path) << "<p>x</p>"; }

    CTempFolder m_temp;
    std::string m_root;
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
        {"encoded zero", "file://" + help + "index.html%00.txt", OpenResult::kBadPath, ""},
    };
    for (const Case& c : cases) {
        m_launcher->calls.clear();
        m_log.clear();
        EXPECT_EQ(m_opener.Open(c.target), c.result) << c.name;
        if (c.launched.empty()) {
            EXPECT_TRUE(m_launcher->calls.empty()) << c.name;
            EXPECT_EQ(m_log.size(), 1u) << c.name << ": a refusal is logged";
        } else {
            ASSERT_EQ(m_launcher->calls.size(), 1u) << c.name;
            EXPECT_EQ(m_launcher->calls[0], (std::vector<std::string>{"xdg-open", c.launched})) << c.name;
        }
    }
}

TEST_F(ShellOpenTest, LoggedRefusalHidesControlCharacters) {
    m_opener.Open("mailto:a\nb");
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].find('\n'), std::string::npos);
    EXPECT_NE(m_log[0].find("mailto:a?b"), std::string::npos) << m_log[0];
}

TEST_F(ShellOpenTest, LauncherFailureIsReported) {
    m_launcher->succeed = false;
    EXPECT_EQ(m_opener.Open("https://example.org/"), shell::OpenResult::kLaunchFailed);
    EXPECT_EQ(m_log.size(), 1u);
}

TEST(SpawnLauncher, StartsByArgvWithoutAShell) {
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    // A file name a shell would expand is handed over unchanged as one argument.
    const std::string marker = temp.File("made; echo injected");
    shell::SpawnLauncher launcher;
    EXPECT_EQ(launcher.Launch({"touch", marker}, {}).outcome, shell::SLaunch::EOutcome::kOpened);
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the program ended within the wait";
    const shell::SLaunch missing = launcher.Launch({"zephra-no-such-program-here"}, {});
    EXPECT_EQ(missing.outcome, shell::SLaunch::EOutcome::kNotStarted);
    EXPECT_NE(missing.cause.find("zephra-no-such-program-here could not be started: "), std::string::npos)
        << missing.cause;
}

// The process's children that have not been reaped (running or zombies), from /proc.
std::vector<int> ChildrenLeft() {
    std::vector<int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
            continue;
        }
        // "<pid> (<name>) <state> <ppid> ...": the name may hold blanks, the last ')' ends it.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        int parent = 0;
        if (rest >> state >> parent && parent == ::getpid()) {
            children.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return children;
}

// xdg-open as the desktop has it: a fake one first on PATH, which ends as the case says.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        std::filesystem::create_directories(m_temp.File("bin"));
        const char* path = std::getenv("PATH");
        m_path = path != nullptr ? path : "";
        ::setenv("PATH", (m_temp.File("bin") + ":" + m_path).c_str(), 1);
        m_opener.SetLogSink([this](const std::string& line) { m_log.push_back(line); });
        m_opener.SetWaitPump([this] { ++m_pumped; });
    }
    void TearDown() override { ::setenv("PATH", m_path.c_str(), 1); }

    // The fake xdg-open runs `body` (sh), after noting its process id in "opener.pid".
    void Install(const std::string& body) {
        const std::string script = m_temp.File("bin/xdg-open");
        std::ofstream(script) << "#!/bin/sh\necho $$ > '" << m_temp.File("opener.pid") << "'\n"
                              << body << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    int OpenerPid() {
        int pid = 0;
        std::ifstream(m_temp.File("opener.pid")) >> pid;
        return pid;
    }

    CTempFolder m_temp;
    std::string m_path;
    std::vector<std::string> m_log;
    int m_pumped = 0;
    shell::ShellOpener m_opener;
};

// An opener that ends at once tells how it went: status 0 is opened, status 3 ("no method
// available") a failure with its cause, told to the user with what was to be opened. Nothing of
// either is left behind.
TEST_F(FakeOpener, AnEndedOpenerTellsHowItWent) {
    struct Case {
        const char* name;
        std::string body;
        shell::OpenResult result;
        std::string cause;  // what the reason says; "" when opened
        int pumps = 0;      // the wait turned the pump at least this often
    };
    const Case cases[] = {
        {"opened", "exit 0", shell::OpenResult::kOpened, ""},
        {"no method available, after a while",
         "echo \"xdg-open: no method available for opening '$1'\" >&2\nsleep 0.2\nexit 3",
         shell::OpenResult::kOpenerFailed, "xdg-open has no method available to open it", 5},
        {"action failed", "exit 4", shell::OpenResult::kOpenerFailed, "opening it failed (exit status 4)"},
        {"killed", "kill -9 $$", shell::OpenResult::kOpenerFailed, "xdg-open was ended by signal 9."},
    };
    std::vector<std::string> told;
    m_opener.SetTeller([&told](const std::string& text) { told.push_back(text); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.body);
        told.clear();
        m_pumped = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(m_opener.OpenOrTell("https://example.org/page", "Can not open the page:"), c.result);
        EXPECT_LT(std::chrono::steady_clock::now() - start, shell::kOpenerWait) << "not waited out";
        EXPECT_GE(m_pumped, c.pumps) << "the wait turns the pump";
        if (c.cause.empty()) {
            EXPECT_TRUE(told.empty());
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].rfind("Can not open the page:\nhttps://example.org/page\n\n", 0), 0u)
                << told[0];
            EXPECT_NE(told[0].find(c.cause), std::string::npos) << told[0];
            std::string why;
            EXPECT_EQ(m_opener.Open("https://example.org/page", &why), c.result);
            EXPECT_NE(why.find(c.cause), std::string::npos) << why;
        }
        EXPECT_TRUE(ChildrenLeft().empty()) << "the opener was reaped";
    }
}

// An opener that runs on (a viewer in the foreground) counts as opened once the wait is over; the
// wait turns the pump, and the opener is reaped when it ends.
TEST_F(FakeOpener, AnOpenerStillRunningAfterTheWaitCountsAsOpened) {
    EXPECT_EQ(shell::kOpenerWait, std::chrono::seconds(2));
    Install("exec sleep 60");
    const auto wait = std::chrono::milliseconds(300);
    m_opener.SetLauncher(std::make_shared<shell::SpawnLauncher>(wait));
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    EXPECT_EQ(m_opener.Open("https://example.org/", &why), shell::OpenResult::kOpened) << why;
    EXPECT_GE(std::chrono::steady_clock::now() - start, wait);
    EXPECT_GE(m_pumped, 10) << "about every 10 ms";
    const int pid = OpenerPid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ChildrenLeft(), std::vector<int>{pid}) << "still running";
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300 && !ChildrenLeft().empty(); ++i) {
        ::usleep(10000);
    }
    EXPECT_TRUE(ChildrenLeft().empty()) << "reaped once it ended, no zombie left";
}

}  // namespace
