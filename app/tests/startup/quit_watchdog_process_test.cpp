// A quit ends the program, with exit status 0, whatever holds the window's thread: the program (the
// state driver) on a virtual X server with openbox, its window's thread held in a read that never
// returns, as a library call waiting on a service that never answers. SIGTERM, which the signal thread
// takes whatever the window's thread does, wakes the quit's watchdog, which ends the process; Ctrl+Q, given
// through the display server, arms the watchdog before the shut-down, which is held there. The user's
// settings are as they were: nothing is written half. The watchdog ends a start that failed with status 1,
// and a quit at the first moment of a start ends it with status 0 and a line.
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"

namespace startup_test {
namespace {

class QuitWatchdogProcessTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
    }
    std::string Settings() const {
        std::ifstream in(m_user.UserSettingsFile());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    CUserFolders m_user;
};

TEST_F(QuitWatchdogProcessTest, AQuitEndsTheProgramWhateverHoldsTheWindowsThread) {
    START_DESKTOP(desktop, 1400, 900);
    CXInput& x = desktop.Input();
    const struct {
        const char* name;
        const char* hold;  // ZEPHRA_TEST_HOLD
        bool ctrlQ;        // the quit: Ctrl+Q, else SIGTERM
    } cases[] = {
        {"HeldBeforeTheSignal", "now", false},
        {"ShutDownHeldAfterCtrlQ", "shutdown", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment =
            desktop.ForProgram(m_user.ProcessEnvironment(CInstallation::Get().Root() / "machine.json"));
        environment.insert("ZEPHRA_TEST_HOLD", c.hold);
        library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "hold", std::nullopt,
                                         {"/selobj=1006"});
        ASSERT_TRUE(program.WaitFor("\nready\n")) << program.Said();
        const std::string settingsBefore = Settings();
        int status = -1;
        if (c.ctrlQ) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return x.HasKeyboard(x.WindowTitled("Zephra 3.2")); },
                                        kProcessDeadlineMs));
            x.Key(x.CodeOf("q"), {x.CodeOf("Control_L")});
            status = program.Ended();
        } else {
            ASSERT_TRUE(program.WaitFor("holding")) << program.Said();
            status = program.Signal(SIGTERM);
        }
        EXPECT_EQ(status, 0) << program.Said();
        EXPECT_EQ(program.Count("holding"), 1u) << program.Said();
        EXPECT_EQ(program.Count("zephra: the quit was not taken within "), 1u) << program.Said();
        EXPECT_EQ(Settings(), settingsBefore);
    }
}

// A quit the watchdog has to end gives the status the program's own quit would have: 1 once start-up
// has failed ("Could not load library!" shows, no library in the data folder), the window's thread held
// while the message shows.
TEST_F(QuitWatchdogProcessTest, TheWatchdogEndsAFailedStartWithTheFailuresStatus) {
    START_DESKTOP(desktop, 1400, 900);
    const std::filesystem::path machine = m_user.Root() / "machine.json";
    const std::filesystem::path data = m_user.Root() / "data";
    std::filesystem::create_directories(data / "SOD");
    CInstallation::WriteMachineSettings(machine, data, {});
    QProcessEnvironment environment = desktop.ForProgram(m_user.ProcessEnvironment(machine));
    environment.insert("ZEPHRA_TEST_HOLD", "message");
    library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "", std::nullopt);
    ASSERT_TRUE(program.WaitFor("holding")) << program.Said();
    EXPECT_EQ(program.Count("message Could not load library!"), 1u) << program.Said();
    EXPECT_EQ(program.Signal(SIGTERM), 1) << program.Said();
    EXPECT_EQ(program.Count("zephra: the quit was not taken within "), 1u) << program.Said();
}

// A quit signal at the first moment of a start, while the start checks a long XDG_DATA_DIRS, before the
// application exists: the program says it quits and ends with status 0, never by the signal.
TEST_F(QuitWatchdogProcessTest, ASigtermAtTheFirstMomentOfAStartEndsItWithStatusZeroAndALine) {
    START_DESKTOP(desktop, 1400, 900);
    QProcessEnvironment environment =
        desktop.ForProgram(m_user.ProcessEnvironment(CInstallation::Get().Root() / "machine.json"));
    QString folders;
    for (int i = 0; i < 12000; ++i) {
        folders += QStringLiteral("/u%1:").arg(i);
    }
    environment.insert("XDG_DATA_DIRS", folders + QStringLiteral("/usr/share"));
    library_process::CDriver program(ZEPHRA_PROGRAM, environment, "", std::nullopt);
    // Its main has begun once it has a second thread (the quit's watchdog, its first).
    const std::filesystem::path tasks = "/proc/" + std::to_string(program.Process().processId()) + "/task";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::error_code error;
            const auto count = std::distance(std::filesystem::directory_iterator(tasks, error),
                                             std::filesystem::directory_iterator());
            return error || count >= 2;
        },
        kProcessDeadlineMs));
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
    EXPECT_EQ(program.Count("zephra: SIGTERM came: the program quits"), 1u) << program.Said();
}

}  // namespace
}  // namespace startup_test
