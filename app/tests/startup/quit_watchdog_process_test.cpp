// A quit ends the program, with exit status 0, whatever holds the window's thread: the program (the
// state driver) on a virtual X server with openbox, its window's thread held in a read that never
// returns, as a library call waiting on a service that never answers. SIGTERM, whose handler cannot
// reach a held thread, wakes the quit's watchdog, which ends the process; Ctrl+Q, given through the
// display server, arms the watchdog before the shut-down, which is held there. The user's settings
// are as they were: nothing is written half.
#include <QTest>
#include <csignal>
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

}  // namespace
}  // namespace startup_test
