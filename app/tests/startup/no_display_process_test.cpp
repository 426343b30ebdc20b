// A zephra process with no display to show its windows on ends at once with a line of its own that
// says what is missing and how to get a display, and exit code 1: not Qt's abort, whose text only
// speaks of reinstalling the program.
#include <QProcess>
#include <QProcessEnvironment>
#include <string>
#include <string_view>

#include "app/tests/startup/startup_test_support.h"
#include "testing/program_process.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

TEST(NoDisplayProcessTest, TheProgramSaysWhatIsMissingAndEnds) {
    // No X server listens on this display: Xvfb of the tests takes the lowest free numbers.
    const QString silent = QStringLiteral(":59999");
    const struct {
        const char* name;
        QString platform;  // QT_QPA_PLATFORM; "" unset
        QString display;   // DISPLAY; "" unset
        QStringList arguments;
        std::string told;
    } cases[] = {
        {"no DISPLAY, Qt's own choice", "", "", {}, "DISPLAY is not set"},
        {"X11 named, no DISPLAY", "xcb", "", {"selobj=1006"}, "DISPLAY is not set"},
        {"a display that does not answer", "", silent, {}, "the display \":59999\" does not answer"},
    };
    // The runtime folder the program settles on before it asks for the display: one of the test's.
    const CTempFolder runtime(CTempFolder::SocketParent(std::string_view("/zephra/instance.lock").size()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = test_process::ProgramEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path().string()));
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            environment.remove(name);
        }
        if (!c.platform.isEmpty()) {
            environment.insert("QT_QPA_PLATFORM", c.platform);
        }
        if (!c.display.isEmpty()) {
            environment.insert("DISPLAY", c.display);
        }
        test_process::CProgramProcess program;
        program.setProcessEnvironment(environment);
        program.start(ZEPHRA_PROGRAM, c.arguments);
        ASSERT_TRUE(program.waitForFinished(test_waits::kWaitMs)) << "the program did not end";
        const std::string errors = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(program.exitCode(), 1) << errors;
        EXPECT_NE(errors.find("zephra: cannot start without a display: "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.told), std::string::npos) << errors;
        EXPECT_NE(errors.find("xvfb-run zephra"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Reinstalling"), std::string::npos) << errors;
    }
}

}  // namespace
}  // namespace startup_test
