// Opening through the desktop as a user meets it: the program (the state driver, keeping the
// desktop's opener) on a virtual X server with openbox, and a fake xdg-open first on PATH that does
// what desktops' openers do: fails after seconds ("no method available", exit 3), fails at once,
// opens after seconds or at once, or runs on with the viewer. The program never waits for it: a click given
// meanwhile takes effect at once, a failure is told in the message box whenever it comes, an
// opener that opens tells nothing, and SIGTERM ends the program while an opener runs. The openers
// that take seconds end no sooner than the test lets them, so that they still run while the test
// looks at what the program did meanwhile, however slow the machine. One action opens help once,
// whichever way it is opened.
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "testing/process_file.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;

// The main window's Compare tab, in client pixels of its own size.
constexpr QPoint kCompareTab(204, 15);
// Over the page, where F1 asks for the page's help.
constexpr QPoint kOverThePage(1200, 450);
// How long the window manager may take to give the main window the keyboard back.
constexpr int kGivenBackWithinMs = 5000;

// The `count` numbers the driver told last after `head` ("<head> <n> <n> ..."); none when it told none.
std::vector<int> ToldNumbers(const std::string& said, const std::string& head, std::size_t count) {
    const std::size_t at = said.rfind(head);
    if (at == std::string::npos) {
        return {};
    }
    std::istringstream numbers(said.substr(at + head.size()));
    std::vector<int> told(count);
    for (int& number : told) {
        numbers >> number;
    }
    return numbers ? told : std::vector<int>();
}

// Does `action` (a click, a double click, a key pressed once or twice: `inputs` releases of the
// mouse button or the key `input` names) and tells how many openers the program started for it, once
// the program has handled them all (it tells "input taken <input>" for each); done again while it
// starts none (the help's second since the last help, or since the program's start, has not passed
// yet), up to kProcessDeadlineMs. -1 when the program did not take the input.
int OpenersStartedBy(library_process::CDriver& program, const std::string& input, std::size_t inputs,
                     const std::function<void()>& action) {
    const std::string taken = "input taken " + input + "\n";
    std::size_t started = 0;
    const bool handled = QTest::qWaitFor(
        [&] {
            const std::size_t opened = program.Count("opening ");
            const std::size_t takenBefore = program.Count(taken);
            action();
            if (!program.WaitFor(taken, takenBefore + inputs)) {
                return true;
            }
            started = program.Count("opening ") - opened;
            return started > 0;
        },
        kProcessDeadlineMs);
    return handled && started > 0 ? static_cast<int>(started) : -1;
}

class OpenerProcessTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        m_machine = InstallWithHelp(m_user);
        // The opener does what the mode file says, and notes its start (with its process id) and its
        // end in the log. One that takes seconds goes on until the test releases its mode (Release),
        // up to a minute.
        InstallDesktopOpener(m_user, "mode=$(cat '" + ModeFile().string() + "')\n" +
                                         "echo \"start $mode $$\" >>'" + Log().string() + "'\n" +
                                         "held() {\n"
                                         "  n=0\n"
                                         "  while [ ! -e '" +
                                         ReleaseFile("").string() +
                                         "'\"$mode\" ] && "
                                         "[ $n -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done\n"
                                         "}\n"
                                         "case \"$mode\" in\n"
                                         "  fails-late) sleep 4; held; status=3 ;;\n"
                                         "  opens-late) sleep 4; held; status=0 ;;\n"
                                         "  runs-on) exec sleep 600 ;;\n"
                                         "  opens) status=0 ;;\n"
                                         "  *) status=3 ;;\n"
                                         "esac\n"
                                         "echo \"end $mode\" >>'" +
                                         Log().string() + "'\nexit $status\n");
    }
    void TearDown() override {
        // An opener still running (the one that runs on, or one a failed test left) goes with the test.
        std::istringstream lines(ReadLog());
        std::string word;
        std::string mode;
        int pid = 0;
        while (lines >> word >> mode) {
            if (word == "start" && lines >> pid && IsOpener(pid)) {
                ::kill(pid, SIGKILL);
            }
        }
    }

    fs::path ModeFile() const { return m_user.Root() / "opener.mode"; }
    fs::path ReleaseFile(const std::string& mode) const { return m_user.Root() / ("release-" + mode); }
    // Lets the opener of the mode end once its seconds are over.
    void Release(const std::string& mode) const { std::ofstream(ReleaseFile(mode)) << "\n"; }
    fs::path Log() const { return m_user.Root() / "opener.log"; }
    std::string ReadLog() const {
        std::ifstream in(Log());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The process id the opener of this mode noted at its start; 0 before it started.
    int StartedPid(const std::string& mode) const {
        std::istringstream lines(ReadLog());
        std::string word;
        std::string logged;
        while (lines >> word >> logged) {
            int pid = 0;
            if (word == "start" && lines >> pid && logged == mode) {
                return pid;
            }
        }
        return 0;
    }
    bool Ended(const std::string& mode) const {
        return ReadLog().find("end " + mode + "\n") != std::string::npos;
    }
    // Whether the process is one of the fake opener's (its shell or the sleep it runs).
    static bool IsOpener(int pid) {
        const std::string command =
            test_process::ReadProcessFile("/proc/" + std::to_string(pid) + "/cmdline");
        return command.find("xdg-open") != std::string::npos || command.find("sleep") != std::string::npos;
    }

    // Presses F1 over the page until the program has started an opener for it, then waits for the
    // opener of the mode to note its start. The program says "opening" as it starts one; a press it
    // took without starting one (F1 opens help at most once a second) is given again once it has taken
    // it, never before: a second press given while the first still waits, on a busy machine, would
    // start a second opener. Each once the main window has the keyboard again (after a message box the
    // program showed and closed, the window manager gives it back a while later): a key given before
    // goes to no window of the program's.
    bool AskForHelp(library_process::CDriver& program, CXInput& x, const std::string& mode) {
        std::ofstream(ModeFile()) << mode << "\n";
        const unsigned f1 = x.CodeOf("F1");
        const auto press = [&] {
            static_cast<void>(
                QTest::qWaitFor([&] { return KeyboardToTheMainWindow(x); }, kProcessDeadlineMs));
            x.MoveTo(m_client.topLeft() + kOverThePage);
            x.Key(f1);
        };
        return OpenersStartedBy(program, "F1", 1, press) == 1 &&
               QTest::qWaitFor([&] { return StartedPid(mode) != 0; }, kProcessDeadlineMs);
    }

    // Whether the main window has the keyboard; when the window manager has not given it back for a
    // while (after a message box the program showed and closed; on a busy desktop now and then not at
    // all), a click on its title bar gives it, as a user would.
    bool KeyboardToTheMainWindow(CXInput& x) const {
        if (QTest::qWaitFor([&] { return x.HasKeyboard(m_main); }, kGivenBackWithinMs)) {
            return true;
        }
        const QMargins frame = x.FrameExtents(m_main).value_or(QMargins());
        x.MoveTo(QPoint(m_client.center().x(), m_client.top() - frame.top() / 2));
        x.Click(1);
        return x.HasKeyboard(m_main);
    }

    // How many openers of this mode have noted their start.
    std::size_t Started(const std::string& mode) const {
        std::istringstream lines(ReadLog());
        std::size_t started = 0;
        std::string word;
        std::string logged;
        while (lines >> word >> logged) {
            int pid = 0;
            started += word == "start" && lines >> pid && logged == mode ? 1 : 0;
        }
        return started;
    }

    CUserFolders m_user;
    fs::path m_machine;
    CXInput::WindowId m_main = 0;  // the main window
    QRect m_client;
};

TEST_F(OpenerProcessTest, TheWindowNeverWaitsAndAFailureIsToldWheneverItComes) {
    START_DESKTOP(desktop, 1400, 900);
    CXInput& x = desktop.Input();
    const QProcessEnvironment environment =
        OnOwnDesktop(m_user, desktop.ForProgram(m_user.ProcessEnvironment(m_machine)));
    library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "opener", std::nullopt,
                                     {"/selobj=1006"});
    // The line "ready", not the stage "stage ready" said before the main window shows.
    ASSERT_TRUE(program.WaitFor("\nready\n")) << program.Said();
    m_main = x.WindowTitled("Zephra 3.2");
    ASSERT_NE(m_main, 0u);
    m_client = x.ClientRect(m_main);

    // An opener that opens after seconds tells nothing; one that fails after seconds is told then.
    // Meanwhile, while both run, a click on a tab takes effect.
    ASSERT_TRUE(AskForHelp(program, x, "opens-late")) << ReadLog() << program.Said();
    ASSERT_TRUE(AskForHelp(program, x, "fails-late")) << ReadLog() << program.Said();
    x.MoveTo(m_client.topLeft() + kCompareTab);
    x.Click(1);
    ASSERT_TRUE(program.WaitFor("tab 2")) << "the click waits for the openers\n" << program.Said();
    EXPECT_FALSE(Ended("opens-late") || Ended("fails-late")) << ReadLog();
    Release("opens-late");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ended("opens-late"); }, kProcessDeadlineMs)) << ReadLog();
    Release("fails-late");
    // Each names the page of the help it tried: the general page's, then (Compare shown) the
    // compare page's.
    const auto helpFailed = [&](const std::string& page) {
        return "message Can not open help file: | " + (m_user.Root() / "data/Help/Zephra" / page).string() +
               " |  | xdg-open has no method available to open it";
    };
    ASSERT_TRUE(program.WaitFor(helpFailed("general-page.html"))) << program.Said();
    EXPECT_TRUE(Ended("fails-late")) << ReadLog();
    EXPECT_EQ(program.Count("message "), 1u) << "an opener that opened tells nothing\n" << program.Said();

    // One that fails at once is told at once.
    ASSERT_TRUE(AskForHelp(program, x, "fails-now")) << ReadLog() << program.Said();
    ASSERT_TRUE(program.WaitFor(helpFailed("compare.html"))) << program.Said();

    // One that runs on has opened; SIGTERM ends the program while it runs, and it runs on.
    // A program that waited for its opener would wait for the opener's ten minutes.
    ASSERT_TRUE(AskForHelp(program, x, "runs-on")) << ReadLog() << program.Said();
    EXPECT_EQ(program.Signal(SIGTERM), 0) << "no normal end after SIGTERM while the opener runs:\n"
                                          << program.Said();
    EXPECT_EQ(program.Count("message "), 2u) << program.Said();
    EXPECT_TRUE(IsOpener(StartedPid("runs-on"))) << "the opener is the viewer's and runs on";
}

// Each way to open help opens it once for one action of the user's: a double click on the usage
// question's "More Information..." and on the File tab's "Help...", and F1 pressed twice over the
// page, each start one opener (the opener's log tells how many ran).
TEST_F(OpenerProcessTest, EachWayToOpenHelpOpensItOncePerAction) {
    START_DESKTOP(desktop, 1400, 900);
    CXInput& x = desktop.Input();
    std::ofstream(m_user.UserSettingsFile()) << "{}\n";  // a first start: the usage question shows
    std::ofstream(ModeFile()) << "opens\n";
    const QProcessEnvironment environment =
        OnOwnDesktop(m_user, desktop.ForProgram(m_user.ProcessEnvironment(m_machine)));
    library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "opener", std::nullopt,
                                     {"/selobj=1006"});
    // A double click at the point `at` gives, asked again for each try (a window the window manager
    // places again meanwhile takes its point with it).
    const auto doubleClick = [&x](std::function<QPoint()> at) {
        return [&x, at] {
            x.MoveTo(at());
            x.Click(1);
            x.Click(1);
        };
    };

    ASSERT_TRUE(program.WaitFor("link btnMoreInfo ")) << program.Said();
    const std::string question = "Harvane Product Improvment Program";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const CXInput::WindowId active = x.ActiveWindow();
            return x.Title(active) == question && x.HasKeyboard(active);
        },
        test_waits::kWaitMs))
        << "active: " << x.Title(x.ActiveWindow());
    const CXInput::WindowId consent = x.ActiveWindow();
    const std::vector<int> link = ToldNumbers(program.Said(), "link btnMoreInfo ", 4);
    ASSERT_EQ(link.size(), 4u) << program.Said();
    const QRect linkBox(link[0], link[1], link[2], link[3]);
    EXPECT_EQ(OpenersStartedBy(program, "mouse", 2, doubleClick([&] {
                                   return x.ClientRect(consent).topLeft() + linkBox.center();
                               })),
              1)
        << "a double click on More Information...\n"
        << program.Said();
    x.Key(x.CodeOf("Escape"));  // "Remind Me Later"

    ASSERT_TRUE(program.WaitFor("\nready\n")) << program.Said();
    m_main = x.WindowTitled("Zephra 3.2");
    ASSERT_NE(m_main, 0u);
    m_client = x.ClientRect(m_main);
    x.MoveTo(m_client.topLeft() + kOverThePage);
    const unsigned f1 = x.CodeOf("F1");
    EXPECT_EQ(OpenersStartedBy(program, "F1", 2,
                               [&x, &program, f1] {
                                   // Two presses a user makes, not one held: the second once the
                                   // program has taken the first.
                                   const std::size_t taken = program.Count("input taken F1\n");
                                   x.Key(f1);
                                   program.WaitFor("input taken F1\n", taken + 1);
                                   x.Key(f1);
                               }),
              1)
        << "F1 pressed twice\n"
        << program.Said();

    ASSERT_TRUE(x.KeyCombination("ctrl+shift+Tab"));  // the File tab
    ASSERT_TRUE(program.WaitFor("help button ")) << program.Said();
    const std::vector<int> help = ToldNumbers(program.Said(), "help button ", 2);
    ASSERT_EQ(help.size(), 2u) << program.Said();
    EXPECT_EQ(OpenersStartedBy(program, "mouse", 2, doubleClick([&] { return QPoint(help[0], help[1]); })), 1)
        << "a double click on Help...\n"
        << program.Said();

    // Every opener the program started ran, and no other.
    const std::size_t opened = program.Count("opening ");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Started("opens") >= opened; }, kProcessDeadlineMs)) << ReadLog();
    EXPECT_EQ(Started("opens"), opened) << ReadLog();
    EXPECT_EQ(program.Count("message "), 0u) << program.Said();
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
}

}  // namespace
}  // namespace startup_test
