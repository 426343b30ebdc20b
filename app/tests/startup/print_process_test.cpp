// Printing as a user meets it: the program (the state driver) on a virtual X server with openbox.
// Without a printer (the desktop's print service unreachable) "Print..." and "Print setup..." tell
// so in the program's message box, instead of a dialog with an empty printer whose Print does
// nothing. With a print service of the test's own, a queue that takes no jobs and a job the print
// system refuses are told in the message box naming the queue and the print system's cause, and a
// job the queue takes reaches it with nothing told.
#include <pwd.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "platform/printengine/testing/print_service.h"

namespace startup_test {
namespace {

using printengine::testing::CPrintService;

class PrintProcessTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
    }
    QProcessEnvironment Environment(const CXDesktop& desktop, const std::string& printService) const {
        QProcessEnvironment environment =
            desktop.ForProgram(m_user.ProcessEnvironment(CInstallation::Get().Root() / "machine.json"));
        environment.insert("CUPS_SERVER", QString::fromStdString(printService));
        return environment;
    }
    CUserFolders m_user;
};

TEST_F(PrintProcessTest, WithoutAPrinterPrintAndPrintSetupTellTheCause) {
    START_DESKTOP(desktop, 1400, 900);
    // The print service's socket, where none listens: the desktop has no printer, whatever this
    // machine has.
    const QProcessEnvironment environment =
        Environment(desktop, (m_user.Root() / "no-print-service").string());
    const struct {
        const char* command;
        const char* told;
    } cases[] = {
        {"print", "message The pages could not be printed: | No printer is set up on this computer."},
        {"printsetup", "message The printer could not be set up: | No printer is set up on this computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, c.command, std::nullopt,
                                         {"/selobj=1006"});
        ASSERT_TRUE(program.WaitFor("command ended")) << program.Said();
        EXPECT_EQ(program.Count(c.told), 1u) << program.Said();
        EXPECT_EQ(program.Count("message "), 1u) << program.Said();
        EXPECT_EQ(program.Count("shown Print"), 0u) << "no print dialog with an empty printer\n"
                                                    << program.Said();
        EXPECT_EQ(program.Count("shown Page Setup"), 0u) << program.Said();
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
    }
}

// The name the print system knows the running user by, as a job's owner.
std::string UserName() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? user->pw_name : std::to_string(::geteuid());
}

TEST_F(PrintProcessTest, QueuesAndJobsThePrintSystemRefusesAreToldNamingTheQueueAndTheCause) {
    CPrintService service;
    ASSERT_EQ(service.Error(), "");
    ASSERT_EQ(service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-E"}), "")
        << service.Log();
    ASSERT_EQ(service.Tool({"lpadmin", "-d", "Plotter"}), "");
    START_DESKTOP(desktop, 1400, 900);
    const QProcessEnvironment environment = Environment(desktop, service.Socket());
    const struct {
        const char* name;
        std::vector<std::string> change;  // of the queue, by the print system's tools
        const char* told;                 // null: printed, nothing told
    } cases[] = {
        {"QueueTakesNoJobs",
         {"cupsreject", "-r", "Paper jam in tray 2", "Plotter"},
         "message The pages could not be printed: | The printer \"Plotter\" does not accept print jobs: "
         "Paper "
         "jam in tray 2."},
        {"JobOfAUserTheQueueRefuses",
         {"lpadmin", "-p", "Plotter", "-u", "deny:" + UserName()},
         "message The pages could not be printed: | The print system refused the job for the printer "
         "\"Plotter\": Not allowed to print."},
        {"QueueTakesTheJob", {"cupsaccept", "Plotter"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(service.Tool({"cupsaccept", "Plotter"}), "");
        ASSERT_EQ(service.Tool({"lpadmin", "-p", "Plotter", "-u", "allow:all"}), "");
        ASSERT_EQ(service.Tool(c.change), "");
        std::string jobsBefore;
        ASSERT_EQ(service.Tool({"lpstat", "-W", "all", "-o", "Plotter"}, &jobsBefore), "");

        library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "print", std::nullopt,
                                         {"/selobj=1006"});
        ASSERT_TRUE(program.WaitFor("command ended")) << program.Said();
        EXPECT_EQ(program.Count("print dialog accepted"), 1u) << program.Said();
        std::string jobs;
        EXPECT_EQ(service.Tool({"lpstat", "-W", "all", "-o", "Plotter"}, &jobs), "");
        if (c.told != nullptr) {
            EXPECT_EQ(program.Count(c.told), 1u) << program.Said();
            EXPECT_EQ(program.Count("message "), 1u) << program.Said();
            EXPECT_EQ(jobs, jobsBefore) << "a job reached the queue";
        } else {
            EXPECT_EQ(program.Count("message "), 0u) << program.Said();
            EXPECT_NE(jobs, jobsBefore) << "no job reached the queue";
        }
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
    }
}

}  // namespace
}  // namespace startup_test
