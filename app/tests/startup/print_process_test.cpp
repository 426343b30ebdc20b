// Printing as a user meets it: the program (the state driver). On a virtual X server with openbox,
// without a print service (the desktop's print service not running), "Print..." and "Print setup..."
// tell so in the program's message box, instead of a dialog with an empty printer whose Print does
// nothing, and Ctrl+P given many times does not hold the program. With a print service of the test's
// own, every outcome the print system reports is told naming the queue and its cause, as the user of
// the tests and as another user; a job the print system holds is offered to be cancelled.
#include <pwd.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "platform/printengine/testing/print_service.h"
#include "platform/printengine/testing/stalling_print_service.h"
#include "platform/printengine/testing/test_ppd.h"
#include "testing/temp_folder.h"

namespace startup_test {
namespace {

using printengine::testing::CPrintService;
using printengine::testing::CStallingPrintService;

// The "Page size:" line pdfinfo gives for the file's first page.
std::string PdfPageSize(const std::filesystem::path& pdf) {
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf.string())});
    if (!info.waitForFinished(kProcessDeadlineMs)) {
        return "pdfinfo did not end";
    }
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("Page size:")) {
            return line.simplified().toStdString();
        }
    }
    return "no page size in " + pdf.string();
}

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

TEST_F(PrintProcessTest, WithoutAPrintServiceTheWindowIsNotHeldAndPrintAndPrintSetupTellTheCause) {
    START_DESKTOP(desktop, 1400, 900);
    // The print service's socket, where none listens: the desktop's print service does not run,
    // whatever this machine has. A path that a socket address holds.
    const CTempFolder socketFolder(CTempFolder::SocketParent(std::string_view("/no-print-service").size()));
    const std::string nowhere = (socketFolder.Path() / "no-print-service").string();
    const QProcessEnvironment environment = Environment(desktop, nowhere);
    const std::string notRunning =
        "The print service is not running on this computer: nothing answers at " + nowhere + ".";
    const struct {
        const char* command;
        std::string told;
    } cases[] = {
        {"print", "message The pages could not be printed: | " + notRunning +
                      " | They can be saved as a PDF file with \"Create PDF...\" instead."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The message's "Create PDF..." saves the pages.
        QProcessEnvironment saving = environment;
        const std::filesystem::path instead = m_user.Root() / "instead.pdf";
        saving.insert("ZEPHRA_TEST_ANSWER", "pdf");
        saving.insert("ZEPHRA_TEST_PDF", QString::fromStdString(instead.string()));
        library_process::CDriver program(ZEPHRA_STATE_DRIVER, saving, c.command, std::nullopt,
                                         {"/selobj=1006"});
        ASSERT_TRUE(program.WaitFor("command ended")) << program.Said();
        EXPECT_EQ(program.Count(c.told), 1u) << program.Said();
        EXPECT_EQ(program.Count("message "), 1u) << program.Said();
        EXPECT_EQ(program.Count("shown Print"), 0u) << "no print dialog with an empty printer\n"
                                                    << program.Said();
        // A4 upright: 210 x 297 mm.
        EXPECT_EQ(PdfPageSize(instead).rfind("Page size: 595.276 x 841.89 pts", 0), 0u)
            << PdfPageSize(instead);
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
    }

    // Ctrl+P given many times at once, as hands faster than the program give it: the first asks, and
    // tells at once that the print service does not run; the others wait for no answer. The program
    // then ends on SIGTERM as it does in any other state.
    library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "watch", std::nullopt,
                                     {"/selobj=1006"});
    // The driver's own line, not start-up's "stage ready": a page shows and the window has the keyboard.
    ASSERT_TRUE(program.WaitFor("\nready\n")) << program.Said();
    CXInput& x = desktop.Input();
    // The keys go to the main window once it is active and the server gives it the keyboard.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return x.HasKeyboard(x.WindowTitled("Zephra 3.2")); }, kProcessDeadlineMs));
    for (int i = 0; i < 12; ++i) {
        x.Key(x.CodeOf("p"), {x.CodeOf("Control_L")});
    }
    ASSERT_TRUE(program.WaitFor(cases[0].told)) << program.Said();
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
    EXPECT_EQ(program.Count("message "), 1u) << program.Said();
}

// A planner without a printer still chooses the paper: with no print service, and with one that has
// no printer, "Print setup..." shows its dialog, whose line says why no printer is asked, and offers the
// common papers; A3 landscape chosen there is the paper of the pages and of the PDF saved next, and
// stays the paper at the next start (the setup is kept in the settings), where the dialog starts on it.
TEST_F(PrintProcessTest, WithoutAPrinterPrintSetupChoosesThePaperOfThePagesAndPdfs) {
    START_DESKTOP(desktop, 1400, 900);
    const CTempFolder socketFolder(CTempFolder::SocketParent(std::string_view("/no-print-service").size()));
    const std::string nowhere = (socketFolder.Path() / "no-print-service").string();
    CPrintService empty;
    ASSERT_EQ(empty.Error(), "");
    const struct {
        const char* name;
        std::string service;
        std::string line;  // the dialog's line under the printer
    } cases[] = {
        {"NoPrintService", nowhere,
         "The print service is not running on this computer: nothing answers at " + nowhere + "."},
        {"NoPrinter", empty.Socket(), "No printer is set up on this computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders user;
        QProcessEnvironment environment =
            desktop.ForProgram(user.ProcessEnvironment(CInstallation::Get().Root() / "machine.json"));
        environment.insert("CUPS_SERVER", QString::fromStdString(c.service));
        const std::string line = "print setup dialog: " + c.line + " | The pages and PDFs can be set up";
        // A3 landscape chosen, and the pages saved as PDF on it.
        const std::filesystem::path chosen = user.Root() / "chosen.pdf";
        environment.insert("ZEPHRA_TEST_SETUP_PAPER", "A3");
        environment.insert("ZEPHRA_TEST_SETUP_ORIENTATION", "landscape");
        environment.insert("ZEPHRA_TEST_PDF", QString::fromStdString(chosen.string()));
        {
            library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "printsetup", std::nullopt,
                                             {"/selobj=1006"});
            ASSERT_TRUE(program.WaitFor("pdf saved")) << program.Said();
            EXPECT_EQ(program.Count("shown Print Setup"), 1u) << program.Said();
            EXPECT_EQ(program.Count(line), 1u) << program.Said();
            EXPECT_EQ(program.Count("print setup accepted"), 1u) << program.Said();
            EXPECT_EQ(program.Count("message "), 0u) << program.Said();
            EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
        }
        // A3 across: 420 x 297 mm.
        EXPECT_EQ(PdfPageSize(chosen).rfind("Page size: 1190.55 x 841.89 pts", 0), 0u) << PdfPageSize(chosen);
        // The next start: the dialog starts on the paper kept (cancelled), and the PDF is on it.
        const std::filesystem::path kept = user.Root() / "kept.pdf";
        environment.insert("ZEPHRA_TEST_SETUP_PAPER", "");
        environment.insert("ZEPHRA_TEST_PDF", QString::fromStdString(kept.string()));
        library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "printsetup", std::nullopt,
                                         {"/selobj=1006"});
        ASSERT_TRUE(program.WaitFor("pdf saved")) << program.Said();
        EXPECT_EQ(program.Count(line), 1u) << program.Said();
        EXPECT_EQ(program.Count("print setup accepted"), 0u) << program.Said();
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
        EXPECT_EQ(PdfPageSize(kept).rfind("Page size: 1190.55 x 841.89 pts", 0), 0u) << PdfPageSize(kept);
    }
}

// A print service that stops answering after its first N connections, as one that stalls or is being
// restarted: whichever question it leaves without an answer (its printers, what a printer offers while
// the print dialog shows, the printer setup's questions), Ctrl+P and then "Print setup..." never hold
// the window, and SIGTERM ends the program normally, taken by the window's thread: the quit's watchdog
// never has to end it. How soon is quit_bench's figure.
TEST_F(PrintProcessTest, APrintServiceThatStopsAnsweringHoldsNeitherTheWindowNorTheQuit) {
    START_DESKTOP(desktop, 1400, 900);
    CPrintService service;
    ASSERT_EQ(service.Error(), "");
    const CTempFolder ppds;
    const std::string plotter = ppds.File("plotter.ppd");
    printengine::testing::WriteTestPpd(plotter, "Test Plotter",
                                       {{"A4", "A4", 595, 842}, {"A2", "A2", 1191, 1684}},
                                       printengine::testing::STestCustomRange{288, 288, 2592, 43200},
                                       printengine::testing::ETestSides::kTwoSided);
    ASSERT_EQ(service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-P", plotter, "-E"}), "")
        << service.Log();
    ASSERT_EQ(service.Tool({"lpadmin", "-p", "Office", "-v", "file:///dev/null", "-E"}), "");
    ASSERT_EQ(service.Tool({"lpadmin", "-d", "Plotter"}), "");
    CXInput& x = desktop.Input();
    for (int forwarded = 1; forwarded <= 8; ++forwarded) {
        SCOPED_TRACE("connections answered: " + std::to_string(forwarded));
        CStallingPrintService stalling(service.Socket(), forwarded);
        ASSERT_EQ(stalling.Error(), "");
        library_process::CDriver program(ZEPHRA_STATE_DRIVER, Environment(desktop, stalling.Socket()),
                                         "printthensetup", std::nullopt, {"/selobj=1006"});
        ASSERT_TRUE(program.WaitFor("\nready\n")) << program.Said();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return x.HasKeyboard(x.WindowTitled("Zephra 3.2")); }, kProcessDeadlineMs));
        x.Key(x.CodeOf("p"), {x.CodeOf("Control_L")});
        ASSERT_TRUE(program.WaitUntil([](const std::string& said) {
            return said.find("print setup dialog shown") != std::string::npos ||
                   said.find("print setup ended") != std::string::npos;
        })) << program.Said();
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
        EXPECT_EQ(program.Count("stage quit"), 1u) << program.Said();
        EXPECT_EQ(program.Count("the quit was not taken"), 0u) << program.Said();
    }
}

// The name the print system knows the running user by, as a job's owner.
std::string UserName(const std::optional<test_users::SUser>& as) {
    if (as) {
        return as->name;
    }
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? user->pw_name : std::to_string(::geteuid());
}

// Who prints: the user of the tests, or another user (not root) on folders of its own.
struct SWhoPrints {
    const char* name;
    bool otherUser;
    friend void PrintTo(const SWhoPrints& row, std::ostream* out) { *out << row.name; }
};

// Every outcome of a print the print system can report, told in the message box naming the queue and
// the print system's cause, with a print service of the test's own: a queue that takes no jobs, has
// stopped (asked before the pages are drawn; nothing waits in it unless the user says so), was removed
// while the print dialog was open or does not let the user print; a job the backend fails, one that
// is cancelled while it waits; and a job that prints, told nothing. The job is followed after the
// dialog without holding the program: a quit ends the following at once.
class PrintOutcomeProcessTest : public widget_test::WidgetTest,
                                public ::testing::WithParamInterface<SWhoPrints> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        // The temporary folder of the user who prints, where Qt writes the job before it hands it over.
        std::filesystem::create_directories(TemporaryFolder());
        if (GetParam().otherUser) {
            if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
                GTEST_SKIP() << why;
            }
            ASSERT_EQ(m_reachable.Error(), "");
            m_as = test_users::Unprivileged();
            ASSERT_EQ(test_users::WhyCannotRun(*m_as, ZEPHRA_STATE_DRIVER), "");
            ASSERT_TRUE(m_user.GiveTo(*m_as));
        }
        ASSERT_EQ(m_service.Error(), "");
        // A backend that reads the job and fails as a printer with a fault does.
        ASSERT_EQ(m_service.AddBackend("faulty",
                                       "[ $# -eq 0 ] && exit 0\ncat \"${6:-/dev/stdin}\" >/dev/null\n"
                                       "echo 'ERROR: The device reported a hardware fault' >&2\n"
                                       "exit 1\n"),
                  "");
        ASSERT_EQ(Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-E"}), "") << m_service.Log();
        ASSERT_EQ(Tool({"lpadmin", "-p", "Faulty", "-v", "faulty:/", "-E"}), "") << m_service.Log();
    }
    std::string Tool(const std::vector<std::string>& argv, std::string* output = nullptr) const {
        return m_service.Tool(argv, output);
    }
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = m_user.ProcessEnvironment(m_installation.Machine());
        environment.insert("HOME", QString::fromStdString(m_user.Root().string()));
        environment.insert("TMPDIR", QString::fromStdString(TemporaryFolder().string()));
        environment.insert("CUPS_SERVER", QString::fromStdString(m_service.Socket()));
        return environment;
    }
    std::filesystem::path TemporaryFolder() const { return m_user.Root() / "tmp"; }
    std::string Jobs() const {
        std::string jobs;
        EXPECT_EQ(Tool({"lpstat", "-W", "not-completed", "-o"}, &jobs), "");
        return jobs;
    }

    // Made first: the folders below go into a temporary folder another user can reach.
    const test_users::CReachableTempFolder m_reachable;
    library_process::CSharedInstallation m_installation;
    CUserFolders m_user;
    std::optional<test_users::SUser> m_as;
    CPrintService m_service;
};

TEST_P(PrintOutcomeProcessTest, EveryOutcomeIsToldNamingTheQueueAndItsCause) {
    const std::string user = UserName(m_as);
    const bool root = !m_as && ::geteuid() == 0;
    const std::string told = "message The pages could not be printed: | ";
    const std::string stopped =
        "message The printer \"Plotter\" has stopped: Stopped for service. | Print all the same? The pages "
        "then "
        "wait in its queue until the printer is started again.";
    const std::vector<std::string> stopPlotter{"cupsdisable", "-r", "Stopped for service", "Plotter"};
    enum class EThen { kNothing, kQuit, kCancelTheJob, kRemoveTheQueue };
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> change;  // of the queues, by the print system's tools
        const char* answer;                            // to a question: "cancel", else OK
        EThen then;                                    // once the job is followed, or the dialog shows
        std::string message;                           // what the program shows last; "" nothing
        std::string detail;                            // and what that message says further; "" nothing
        std::size_t messages;                          // message boxes in all
        bool dialog;                                   // the print dialog showed
        bool jobWaits;                                 // a job waits in a queue afterwards
        const char* handedTo = nullptr;                // the printer the job went to, as the status bar tells
    } cases[] = {
        {"QueueTakesNoJobs",
         {{"cupsreject", "-r", "Paper jam in tray 2", "Plotter"}},
         "",
         EThen::kNothing,
         told + "The printer \"Plotter\" does not accept print jobs: Paper jam in tray 2.",
         "",
         1,
         true,
         false},
        {"StoppedQueueNotPrintedOn", {stopPlotter}, "cancel", EThen::kNothing, stopped, "", 1, true, false},
        {"StoppedQueuePrintedOnAndTheProgramEnds",
         {stopPlotter},
         "",
         EThen::kQuit,
         stopped,
         "",
         1,
         true,
         true,
         "Plotter"},
        {"JobCancelledWhileItWaits",
         {stopPlotter},
         "",
         EThen::kCancelTheJob,
         told + "The print job ",
         " on the printer \"Plotter\" was cancelled",
         2,
         true,
         false,
         "Plotter"},
        // Held: told as held (not as pages that could not be printed) and offered to be cancelled,
        // which the user does.
        {"JobTheBackendFails",
         {{"lpadmin", "-d", "Faulty"}},
         "",
         EThen::kNothing,
         "message The print job ",
         " on the printer \"Faulty\" is held by the print system: The device reported a hardware fault. | "
         "Cancel "
         "the print job? Otherwise it stays in the printer's queue.",
         1,
         true,
         false,
         "Faulty"},
        {"QueueRemovedWhileTheDialogIsOpen",
         {},
         "",
         EThen::kRemoveTheQueue,
         told + "The printer \"Plotter\" is no longer set up on this computer: it was removed from the print "
                "system after it was chosen.",
         "",
         1,
         true,
         false},
        // A user other than root is offered no printer it may not print on, and told which ones the print
        // system has; root is offered them and told before the pages are drawn.
        {"UserNotAllowed",
         {{"lpadmin", "-p", "Plotter", "-u", "deny:" + user},
          {"lpadmin", "-p", "Faulty", "-u", "deny:" + user}},
         "",
         EThen::kNothing,
         root ? told + "The printer \"Plotter\" does not let the user \"" + user + "\" print on it."
              : told + "The print system does not let the user \"" + user +
                    "\" print on any of its printers \"Faulty\" and \"Plotter\".",
         "",
         1,
         root,
         false},
        {"QueueTakesTheJob", {}, "", EThen::kNothing, "", "", 0, true, false, "Plotter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both queues as set up, Plotter the default, no job waiting.
        ASSERT_EQ(Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-E"}), "") << m_service.Log();
        for (const char* queue : {"Plotter", "Faulty"}) {
            ASSERT_EQ(Tool({"lpadmin", "-p", queue, "-u", "allow:all"}), "");
            ASSERT_EQ(Tool({"cupsenable", queue}), "");
            static_cast<void>(Tool({"cancel", "-a", queue}));
        }
        ASSERT_EQ(Tool({"lpadmin", "-d", "Plotter"}), "");
        for (const std::vector<std::string>& change : c.change) {
            ASSERT_EQ(Tool(change), "");
        }
        ASSERT_EQ(Jobs(), "");

        QProcessEnvironment environment = Environment();
        environment.insert("ZEPHRA_TEST_ANSWER", c.answer);
        const std::filesystem::path hold = m_user.Root() / "print dialog may go";
        std::filesystem::remove(hold);
        if (c.then == EThen::kRemoveTheQueue) {
            environment.insert("ZEPHRA_TEST_PRINT_DIALOG_HOLD", QString::fromStdString(hold.string()));
        }
        library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "print", m_as, {"/selobj=1006"});
        if (c.then == EThen::kRemoveTheQueue) {
            ASSERT_TRUE(program.WaitFor("print dialog shown")) << program.Said();
            ASSERT_EQ(Tool({"lpadmin", "-x", "Plotter"}), "");
            std::ofstream(hold) << "go";
        }
        ASSERT_TRUE(program.WaitFor("command ended")) << program.Said();
        if (c.then == EThen::kQuit || c.then == EThen::kCancelTheJob) {
            ASSERT_TRUE(program.WaitFor("following print job ")) << program.Said();
            EXPECT_NE(Jobs(), "");
        }
        if (c.then == EThen::kCancelTheJob) {
            ASSERT_EQ(Tool({"cancel", "-a", "Plotter"}), "");
        }
        if (c.message.empty()) {
            // Followed until it has printed, and nothing told.
            ASSERT_TRUE(program.WaitFor("has printed")) << program.Said();
        } else {
            ASSERT_TRUE(program.WaitFor(c.message)) << program.Said();
        }
        if (!c.detail.empty()) {
            ASSERT_TRUE(program.WaitFor(c.detail)) << program.Said();
        }
        EXPECT_EQ(program.Count("message "), c.messages) << program.Said();
        EXPECT_EQ(program.Count("print dialog accepted"), c.dialog ? 1u : 0u) << program.Said();
        // The job handed over is told in the status bar with its printer and number.
        const std::string handed = "status The pages went to the printer \"" +
                                   std::string(c.handedTo ? c.handedTo : "") + "\" as print job ";
        EXPECT_EQ(program.Count(handed), c.handedTo ? 1u : 0u) << program.Said();
        EXPECT_EQ(program.Count("status "), c.handedTo ? 1u : 0u) << program.Said();
        // A job cancelled from the offer leaves the queue once the print system has taken the cancel.
        if (!c.jobWaits) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return Jobs().empty(); }, kProcessDeadlineMs)) << Jobs();
        }
        EXPECT_EQ(Jobs() != "", c.jobWaits) << Jobs();
        // A quit ends the program at once, also while a job is followed, and tells nothing more.
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Said();
        EXPECT_EQ(program.Count("message "), c.messages) << program.Said();
    }
}

const SWhoPrints kWhoPrints[] = {{"TheUser", false}, {"AnotherUser", true}};
INSTANTIATE_TEST_SUITE_P(Users, PrintOutcomeProcessTest, ::testing::ValuesIn(kWhoPrints),
                         [](const ::testing::TestParamInfo<SWhoPrints>& info) { return info.param.name; });

}  // namespace
}  // namespace startup_test
