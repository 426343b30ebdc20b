// Real zephra processes against an instance of this test: a second start hands its request over and
// ends, a killed holder leaves no lasting lock, a quit signal takes the "Exit" path, an argument the
// program does not take ends it with code 2, and a crash starts the reporter with none of the
// program's descriptors. Where a signal must come while a window shows, the process is the state
// driver, the program as zephra starts it, which says when its windows show.
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "app/zephra_app.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "testing/event_loop_waits.h"
#include "testing/held_display.h"
#include "testing/program_process.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"
#include "vehicles/library/db_reader.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;

bool HasCrashReportFile(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.path().filename().string().find("FaultSender.ini") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether the process holds `file` open (one of its descriptors names it).
bool HoldsOpen(qint64 pid, const std::filesystem::path& file) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == file) {
            return true;
        }
    }
    return false;
}

// Reads the state driver's output into `output` until it has said `line`; false when it has not
// within a minute.
bool WaitForLine(QProcess& driver, std::string& output, const std::string& line) {
    return QTest::qWaitFor(
        [&] {
            output += driver.readAllStandardOutput().toStdString();
            return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
        },
        test_waits::kWaitMs);
}

struct SRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    std::string errors;
};

class ProcessTest : public CInstalledProgramTest {
protected:
    void SetUp() override {
        CInstalledProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;  // the fixture could not be set up: its failure says why, and the test is skipped
        }
        m_machine = CInstallation::Get().Root() / "machine.json";
    }

    // Starts zephra with `arguments` as this test's user; the events of this process keep flowing
    // while it runs, so that the instance here can answer it.
    SRun Run(const QStringList& arguments) {
        test_process::CProgramProcess process;
        process.setProcessEnvironment(m_user.ProcessEnvironment(m_machine));
        process.start(ZEPHRA_PROGRAM, arguments);
        SRun run;
        if (!process.waitForStarted(test_waits::kWaitMs)) {
            run.errors = "did not start";
            return run;
        }
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, test_waits::kWaitMs)) {
            process.kill();
            process.waitForFinished(test_waits::kWaitMs);
            run.errors = "still running";
            return run;
        }
        run.exitCode = process.exitCode();
        run.status = process.exitStatus();
        run.errors = process.readAllStandardError().toStdString();
        return run;
    }

    // An instance in this process on the sample library, started and showing its window.
    std::unique_ptr<CZephraApp> StartInstance() {
        auto app = std::make_unique<CZephraApp>(m_user.Options(m_machine));
        if (!app->InitInstance()) {
            ADD_FAILURE() << "the instance of the test did not start";
            return nullptr;
        }
        return app;
    }

    std::filesystem::path m_machine;
};

TEST_F(ProcessTest, ASecondStartHandsItsRequestOverAndEnds) {
    std::unique_ptr<CZephraApp> app = StartInstance();
    ASSERT_NE(app, nullptr);
    CZephraDoc& doc = *app->Document();
    CMainFrame& frame = *app->MainFrame();

    // Overview: the 737-800 is selected in the tree and shown.
    SRun run = Run({"selobj=1008"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kB737); }, test_waits::kWaitMs));
    EXPECT_EQ(frame.LeftForm().Tree().GetSelectedObjectId(), static_cast<int>(kB737));

    // A minimised window comes back.
    frame.showMinimized();
    run = Run({"-SELOBJ=1006"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isMinimized(); }, test_waits::kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA320); }, test_waits::kWaitMs));

    // Compare: the request is taken and dropped.
    frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_COMPARE);
    ASSERT_EQ(doc.GetMode(), CZephraDoc::MODE_COMPARE);
    run = Run({"selobj=1008"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(QTest::qWaitFor([] { return RequestedObjectId().load() == 0; }, test_waits::kWaitMs));
    ASSERT_TRUE(event_loop::RunTimersDueWithin(2 * CSelectObjectTreeCtrl::kSelectionDelayMs));
    EXPECT_FALSE(doc.IsSelected(kB737));
    EXPECT_TRUE(doc.IsSelected(kA320));

    // An argument the program does not take ends it before anything else.
    run = Run({"/tmp/some.file"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("/tmp/some.file"), std::string::npos) << run.errors;

    app->ExitInstance();
    EXPECT_FALSE(std::filesystem::exists(m_user.SocketFile()));
}

// The request as a user may write it. "Selobj= 1006" typed in a shell gives two words; quoted, one
// word with blanks around the number; the rest of the line after "=" is read like atoi, so letters
// after the number are dropped and a request of no number asks for nothing.
struct SRequestForm {
    const char* name;
    QStringList arguments;
    unsigned id;  // 0: nothing is requested
};
const SRequestForm kRequestForms[] = {
    {"blanks, as a shell splits them", {"Selobj=", "1006"}, kA320},
    {"blanks around the number, quoted", {"Selobj=  1008  "}, kB737},
    {"upper case", {"SELOBJ=1006"}, kA320},
    {"letters after the number", {"selobj=1008abc"}, kB737},
    {"nothing after the option", {"selobj="}, 0},
    {"letters only", {"selobj=abc"}, 0},
};

// Each form handed over by a second start of zephra to the running instance: a number is selected
// there; no number writes 0 into the hand-over word, replacing what a start left in it, and changes
// nothing.
TEST_F(ProcessTest, EachFormOfTheRequestIsHandedOverAsWritten) {
    std::unique_ptr<CZephraApp> app = StartInstance();
    ASSERT_NE(app, nullptr);
    CZephraDoc& doc = *app->Document();
    CMainFrame& frame = *app->MainFrame();
    unsigned shown = 0;
    for (const SRequestForm& form : kRequestForms) {
        SCOPED_TRACE(form.name);
        if (form.id == 0) {
            RequestedObjectId().store(1000000);  // a value the running instance leaves in the word
        }
        const SRun run = Run(form.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.status, QProcess::NormalExit);
        if (form.id != 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(form.id); }, test_waits::kWaitMs));
            EXPECT_EQ(frame.LeftForm().Tree().GetSelectedObjectId(), static_cast<int>(form.id));
            shown = form.id;
            continue;
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return RequestedObjectId().load() == 0; }, test_waits::kWaitMs));
        ASSERT_TRUE(event_loop::RunTimersDueWithin(2 * CSelectObjectTreeCtrl::kSelectionDelayMs));
        EXPECT_EQ(doc.GetSelectedObjects().size(), 1u);
        EXPECT_TRUE(doc.IsSelected(shown));
    }
    app->ExitInstance();
}

// Each form given to the first instance, the program as zephra starts it: start-up puts the request
// in the hand-over word and the instance selects that object; with no number it selects nothing until
// a second start asks for an object.
TEST_F(ProcessTest, EachFormOfTheRequestIsTakenByTheFirstInstance) {
    for (const SRequestForm& form : kRequestForms) {
        SCOPED_TRACE(form.name);
        library_process::CDriver first(ZEPHRA_STATE_DRIVER, m_user.ProcessEnvironment(m_machine), "",
                                       std::nullopt, form.arguments);
        ASSERT_TRUE(first.WaitFor("requested " + std::to_string(form.id) + "\n")) << first.Said();
        if (form.id != 0) {
            EXPECT_TRUE(first.WaitFor("selected " + std::to_string(form.id) + "\n")) << first.Said();
        } else {
            ASSERT_TRUE(first.WaitFor("stage ready")) << first.Said();
            EXPECT_EQ(Run({"selobj=1008"}).exitCode, 0);
            EXPECT_TRUE(first.WaitFor("selected 1008\n")) << first.Said();
        }
        EXPECT_EQ(first.Count("selected "), 1u) << first.Said();
        EXPECT_EQ(first.Quit(), 0) << first.Said();
    }
}

// On the File tab a second start's request changes the pages under the thumbnails: the File tab
// shows thumbnails of the new selection's pages, never one full page of it.
TEST_F(ProcessTest, OnTheFileTabASecondStartsRequestKeepsTheThumbnails) {
    std::unique_ptr<CZephraApp> app = StartInstance();
    ASSERT_NE(app, nullptr);
    CZephraDoc& doc = *app->Document();
    CMainFrame& frame = *app->MainFrame();
    CZephraView& view = *app->View();
    ASSERT_EQ(Run({"selobj=1006"}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA320); }, test_waits::kWaitMs));
    frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
    ASSERT_TRUE(doc.IsFileTabShown());
    ASSERT_EQ(view.Thumbnails().size(), 5u);  // the A320's five pages

    const SRun run = Run({"selobj=1001"});  // the CRJ200, which has a General page only
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(1001); }, test_waits::kWaitMs));
    EXPECT_TRUE(doc.IsFileTabShown());
    EXPECT_FALSE(view.Preview().isVisible());
    EXPECT_EQ(view.Thumbnails().size(), 1u);
    app->ExitInstance();
}

TEST_F(ProcessTest, AfterAHolderWasKilledTheNextStartRuns) {
    test_process::CProgramProcess holder;
    holder.setProcessEnvironment(m_user.ProcessEnvironment(m_machine));
    holder.start(ZEPHRA_PROGRAM, {});
    ASSERT_TRUE(holder.waitForStarted(test_waits::kWaitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::filesystem::exists(m_user.SocketFile()); }, test_waits::kWaitMs))
        << holder.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(test_waits::kWaitMs));
    EXPECT_TRUE(std::filesystem::exists(m_user.LockFile()));  // left behind by the killed holder

    std::unique_ptr<CZephraApp> app = StartInstance();
    ASSERT_NE(app, nullptr);
    EXPECT_NE(app->MainFrame(), nullptr);
    app->ExitInstance();
}

// SIGTERM ends the program as "Exit" does: the lock and the socket go, and the exit stores nothing
// the user did not answer (no display settings: they are stored when the user confirms them). The
// program runs as zephra starts it (the state driver, which says when the main window shows).
TEST_F(ProcessTest, SigtermTakesTheExitPath) {
    test_process::CProgramProcess program;
    program.setProcessEnvironment(m_user.ProcessEnvironment(m_machine));
    program.start(ZEPHRA_STATE_DRIVER, {"selobj=1006"});
    ASSERT_TRUE(program.waitForStarted(test_waits::kWaitMs));
    std::string output;
    ASSERT_TRUE(WaitForLine(program, output, "shown Zephra 3.2"))
        << output << program.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(test_waits::kWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(std::filesystem::exists(m_user.LockFile()));
    EXPECT_FALSE(std::filesystem::exists(m_user.SocketFile()));
    std::ifstream settings(m_user.UserSettingsFile());
    const std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("CompareFilled"), std::string::npos) << text;
    EXPECT_NE(text.find("DataPath"), std::string::npos) << text;
}

// Opening a large library keeps the event loop waiting; a quit signal still ends the program at once,
// without a message and without a window.
TEST_F(ProcessTest, SigtermDuringALongLibraryOpenEndsTheProgram) {
    CTempFolder installation;
    std::filesystem::create_directories(installation.Path() / "SOD");
    // Many rows whose group names the library looks up one by one while it opens.
    CopyChangedLibrary(SharedLibrary(), installation.Path() / "SOD" / CSODefDBReader::kLibraryFileName,
                       library_process::SlowToOpenChange());
    CInstallation::WriteMachineSettings(installation.Path() / "machine.json", installation.Path());
    test_process::CProgramProcess program;
    program.setProcessEnvironment(m_user.ProcessEnvironment(installation.Path() / "machine.json"));
    program.start(ZEPHRA_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(test_waits::kWaitMs));
    // The signal comes while the program holds the library open and reads it.
    const std::filesystem::path library =
        std::filesystem::canonical(installation.Path() / "SOD" / CSODefDBReader::kLibraryFileName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return HoldsOpen(program.processId(), library); }, test_waits::kWaitMs))
        << program.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(test_waits::kWaitMs);
    if (!ended) {
        program.kill();
        program.waitForFinished(test_waits::kWaitMs);
    }
    const std::string errors = program.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << "the program went on opening the library after SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << errors;
    EXPECT_EQ(errors.find("Could not load library!"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(m_user.LockFile()));
    EXPECT_FALSE(std::filesystem::exists(m_user.SocketFile()));
}

// Where XDG_RUNTIME_DIR is not the user's own, no name another user can make first keeps the program
// from starting: the names earlier versions and Qt took in the temporary folder, made first by another
// user, are left alone; the instance lock is kept in the user's cache folder, one per display, where
// a later start finds it and hands its request over, and Qt's runtime files go there too (Qt says
// nothing of a missing runtime folder). Sessions on other displays (a super-user's on two users'
// displays, with one user's XDG_RUNTIME_DIR) run apart. With the cache folder taken as well, each
// start runs in a fresh folder of its own and says so; a runtime folder too long for the socket gives
// way as well. Nothing is left in the temporary folder. The two displays are the user's own, held by
// the test, whatever X servers of other users run beside it.
TEST_F(ProcessTest, NoFolderNameAnotherUserTakesFirstKeepsTheProgramFromStarting) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making folders of another user needs root; CI runs the tests as root";
    }
    const int from = 500 + ::getpid() % 400;
    const CHeldDisplay display(from, from + 100);
    const CHeldDisplay secondDisplay(from, from + 100);
    ASSERT_TRUE(display.Ok() && secondDisplay.Ok());
    const std::string one = display.Number();
    const std::string two = secondDisplay.Number();
    const test_users::SUser other = test_users::Unprivileged();
    const std::string uid = std::to_string(other.uid);
    // Short enough for a socket in a fresh folder, also under a long TMPDIR.
    const CTempFolder root(CTempFolder::SocketParent(60));
    const fs::path temporary = root.Path() / "t";
    const fs::path home = root.Path() / "h";
    const fs::path theirs = root.Path() / "theirs";
    fs::create_directories(temporary);
    fs::create_directories(home);
    fs::create_directories(theirs);
    fs::permissions(theirs, fs::perms(0700));
    ASSERT_TRUE(test_users::GiveTo(theirs, other));
    const std::vector<std::string> taken = {"zephra-runtime-" + std::to_string(::geteuid()), "runtime-root"};
    for (const std::string& name : taken) {
        fs::create_directory(temporary / name);
        fs::permissions(temporary / name, fs::perms(0700));
        ASSERT_TRUE(test_users::GiveTo(temporary / name, other));
    }
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const auto inCache = [&](const std::string& display) {
        return (home / ".cache/zephra" / ("runtime-" + std::string(host) + "-_" + display)).string();
    };
    const auto environmentOf = [&](const std::optional<std::string>& runtime, const std::string& display) {
        QProcessEnvironment environment = m_user.ProcessEnvironment(m_machine);
        environment.insert("TMPDIR", QString::fromStdString(temporary.string()));
        environment.insert("HOME", QString::fromStdString(home.string()));
        environment.remove("XDG_CACHE_HOME");
        environment.insert("DISPLAY", QString::fromStdString(":" + display));
        if (runtime) {
            environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(*runtime));
        } else {
            environment.remove("XDG_RUNTIME_DIR");
        }
        return environment;
    };
    // A second start that hands its request over ends at once, without a splash.
    const auto handsOver = [&](const QProcessEnvironment& environment, const std::string& command = "") {
        library_process::CDriver second(ZEPHRA_STATE_DRIVER, environment, command, std::nullopt,
                                        {"selobj=1008"});
        second.WaitUntil([](const std::string&) { return false; });  // until it ends
        return second.Process().state() == QProcess::NotRunning &&
               second.Process().exitStatus() == QProcess::NormalExit && second.Process().exitCode() == 0 &&
               second.Count("stage splash") == 0;
    };

    {
        SCOPED_TRACE("XDG_RUNTIME_DIR not set");
        library_process::CDriver first(ZEPHRA_STATE_DRIVER, environmentOf(std::nullopt, one), "",
                                       std::nullopt);
        ASSERT_TRUE(first.WaitFor("stage ready")) << first.Said();
        EXPECT_EQ(first.Count("XDG_RUNTIME_DIR is not set; the instance lock is kept in " + inCache(one)), 1u)
            << first.Said();
        EXPECT_TRUE(fs::is_regular_file(inCache(one) + "/zephra/instance.lock"));
        EXPECT_EQ(first.Count("QStandardPaths"), 0u) << first.Said();
        EXPECT_TRUE(handsOver(environmentOf(std::nullopt, one)));
        EXPECT_EQ(first.Quit(), 0) << first.Said();
    }
    {
        SCOPED_TRACE("another user's XDG_RUNTIME_DIR, two displays");
        // Such a run is another user's: it saves nothing and says so in a message, answered OK.
        library_process::CDriver first(ZEPHRA_STATE_DRIVER, environmentOf(theirs.string(), one), "install",
                                       std::nullopt);
        ASSERT_TRUE(first.WaitFor("stage ready")) << first.Said();
        EXPECT_EQ(first.Count(theirs.string() + " belongs to another user (uid " + uid +
                              "); the instance lock is kept in " + inCache(one)),
                  1u)
            << first.Said();
        library_process::CDriver second(ZEPHRA_STATE_DRIVER, environmentOf(theirs.string(), two), "install",
                                        std::nullopt);
        EXPECT_TRUE(second.WaitFor("stage ready")) << second.Said();
        EXPECT_TRUE(handsOver(environmentOf(theirs.string(), one), "install"));
        EXPECT_EQ(second.Quit(), 0) << second.Said();
        EXPECT_EQ(first.Quit(), 0) << first.Said();
        EXPECT_TRUE(fs::is_empty(theirs));
    }
    {
        SCOPED_TRACE("XDG_RUNTIME_DIR too long for the socket");
        const fs::path tooLong = root.Path() / std::string(100, 'x');
        fs::create_directory(tooLong);
        fs::permissions(tooLong, fs::perms(0700));
        library_process::CDriver run(ZEPHRA_STATE_DRIVER, environmentOf(tooLong.string(), one), "",
                                     std::nullopt);
        ASSERT_TRUE(run.WaitFor("stage ready")) << run.Said();
        EXPECT_EQ(run.Count(tooLong.string() + " is too long for a socket in it"), 1u) << run.Said();
        EXPECT_EQ(run.Quit(), 0) << run.Said();
    }
    {
        SCOPED_TRACE("the cache folder taken as well");
        fs::remove_all(home / ".cache");
        fs::create_directories(home / ".cache/zephra");
        ASSERT_TRUE(test_users::GiveTo(home / ".cache/zephra", other));
        const std::string told = "XDG_RUNTIME_DIR is not set, and " + (home / ".cache/zephra").string() +
                                 " belongs to another user (uid " + uid + "); the instance lock is kept in " +
                                 temporary.string() + "/zephra-";
        library_process::CDriver first(ZEPHRA_STATE_DRIVER, environmentOf(std::nullopt, one), "",
                                       std::nullopt);
        ASSERT_TRUE(first.WaitFor("stage ready")) << first.Said();
        EXPECT_EQ(first.Count(told), 1u) << first.Said();
        EXPECT_EQ(first.Count("a folder of this run alone: a later start does not hand its request over"), 1u)
            << first.Said();
        library_process::CDriver second(ZEPHRA_STATE_DRIVER, environmentOf(std::nullopt, one), "",
                                        std::nullopt);
        EXPECT_TRUE(second.WaitFor("stage ready")) << second.Said();
        EXPECT_EQ(second.Quit(), 0) << second.Said();
        EXPECT_EQ(first.Quit(), 0) << first.Said();
        EXPECT_TRUE(fs::is_empty(home / ".cache/zephra"));
    }
    // Only the names the other user made are in the temporary folder, as that user made them.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temporary)) {
        left.push_back(entry.path().filename().string());
        struct stat info {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, other.uid) << entry.path();
        EXPECT_TRUE(fs::is_empty(entry.path())) << entry.path();
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"runtime-root", "zephra-runtime-0"}));
}

// The program as zephra starts it (the state driver, which says when the message box, titled
// "Zephra", shows).
TEST_F(ProcessTest, SigtermWhileTheNoLibraryMessageShowsEndsStartUp) {
    CTempFolder empty;
    std::filesystem::create_directories(empty.Path() / "SOD");
    CInstallation::WriteMachineSettings(empty.Path() / "machine.json", empty.Path());
    test_process::CProgramProcess program;
    program.setProcessEnvironment(m_user.ProcessEnvironment(empty.Path() / "machine.json"));
    program.start(ZEPHRA_STATE_DRIVER, {});
    ASSERT_TRUE(program.waitForStarted(test_waits::kWaitMs));
    std::string output;
    ASSERT_TRUE(WaitForLine(program, output, "shown Zephra"))
        << output << program.readAllStandardError().toStdString();
    const std::string errors = program.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("Could not load library!"), std::string::npos) << errors;
    EXPECT_EQ(errors.find(kTestKey), std::string::npos);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(test_waits::kWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_FALSE(std::filesystem::exists(m_user.LockFile()));
    EXPECT_FALSE(std::filesystem::exists(m_user.SocketFile()));
}

// The program on a desktop whose X server lets in only the clients with the cookie of its authority
// file (which XAUTHORITY names, as on a user's desktop) crashes: the crash report's window shows on
// that desktop, and Esc closes it. The reporter takes the X authority the crashed run had taken as a
// copy into its own folder, before that folder goes as the folder of a run that ended; and its output,
// the crashed program's, whose reader has gone with the program, does not end it. So in a run whose
// runtime folder was made fresh for it (no XDG_RUNTIME_DIR, a home too long for a socket below it): the
// reporter is given that folder, whose run has ended, and its sweep of the folders of ended runs keeps
// the one it uses itself.
TEST_F(ProcessTest, TheCrashReportShowsOnADesktopThatNeedsItsAuthority) {
    START_DESKTOP_WITH(desktop, 1024, 768, CXDesktop::EAccess::kCookie);
    CXInput& x = desktop.Input();
    const CTempFolder temporary(CTempFolder::SocketParent(60));
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "InAFreshRuntimeFolder" : "InTheSessionsRuntimeFolder");
        QProcessEnvironment environment = desktop.ForProgram(m_user.ProcessEnvironment(m_machine));
        if (fresh) {
            const std::filesystem::path home = m_user.Root() / std::string(150, 'h');
            std::filesystem::create_directories(home);
            environment.remove("XDG_RUNTIME_DIR");
            environment.remove("XDG_CACHE_HOME");
            environment.insert("HOME", QString::fromStdString(home.string()));
            environment.insert("TMPDIR", QString::fromStdString(temporary.Path().string()));
        }
        test_process::CProgramProcess zephra;
        zephra.setProcessEnvironment(environment);
        zephra.setProcessChannelMode(QProcess::MergedChannels);
        zephra.start(ZEPHRA_PROGRAM, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.WindowTitled("Zephra 3.2") != 0; }, test_waits::kWaitMs))
            << zephra.readAll().toStdString();
        ASSERT_TRUE(HasCrashReportFile(m_user.Root() / "share"));
        ::kill(static_cast<pid_t>(zephra.processId()), SIGSEGV);
        ASSERT_TRUE(zephra.waitForFinished(test_waits::kWaitMs));
        EXPECT_EQ(zephra.exitCode(), 1);
        CXInput::WindowId report = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                report = x.WindowTitled("Zephra crash report");
                return x.HasKeyboard(report);
            },
            test_waits::kWaitMs))
            << zephra.readAll().toStdString();
        // The key goes once the reporter has taken what the server gave it (the focus among it).
        ASSERT_TRUE(x.HasTakenInput(report, test_waits::kWaitMs)) << "the reporter does not answer";
        x.Key(x.CodeOf("Escape"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return x.WindowTitled("Zephra crash report") == 0; }, test_waits::kWaitMs))
            << "Esc was not taken; the active window " << x.ActiveWindow() << ", the report " << report
            << (x.AnswersPing(report, test_waits::kWaitMs) ? ", which answers" : ", which does not answer");
        // The reporter has ended once its own folder in the fresh runtime folder has gone with it (it took
        // the crashed run's as that of a run that ended).
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                std::error_code error;
                for (const auto& entry :
                     std::filesystem::recursive_directory_iterator(temporary.Path(), error)) {
                    if (entry.path().filename().string().rfind("home-", 0) == 0) {
                        return false;
                    }
                }
                return true;
            },
            test_waits::kWaitMs));
    }
}

TEST_F(ProcessTest, TheCrashReporterStartsWithNoDescriptorOrSignalStateOfTheCrashedProgram) {
    // The program and, beside it, a stand-in reporter that tells the descriptors and signals it started
    // with.
    CTempFolder bin;
    const std::filesystem::path program = bin.Path() / "zephra";
    std::filesystem::copy_file(ZEPHRA_PROGRAM, program);
    std::filesystem::copy_file(ZEPHRA_STARTED_STATE, bin.Path() / "zephra-crash-report");

    // A descriptor the program inherits without close-on-exec, as from a careless parent; its own
    // (the quit pipe, the lock file, the instance socket, the library) it opens itself.
    int inherited[2] = {-1, -1};
    ASSERT_EQ(::pipe(inherited), 0);
    test_process::CProgramProcess zephra;
    zephra.setProcessEnvironment(m_user.ProcessEnvironment(m_machine));
    zephra.start(QString::fromStdString(program.string()), {});
    const bool started = zephra.waitForStarted(test_waits::kWaitMs);
    ::close(inherited[0]);
    ::close(inherited[1]);
    ASSERT_TRUE(started);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return HasCrashReportFile(m_user.Root() / "share"); }, test_waits::kWaitMs))
        << zephra.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(zephra.processId()), SIGSEGV);
    ASSERT_TRUE(zephra.waitForFinished(test_waits::kWaitMs));
    EXPECT_EQ(zephra.exitCode(), 1);

    std::filesystem::path told;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::error_code error;
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(m_user.Root() / "share", error)) {
                if (entry.path().extension() == ".state") {
                    told = entry.path();
                }
            }
            return !told.empty();
        },
        test_waits::kWaitMs))
        << "the reporter did not run";
    std::ifstream lines(told);
    std::vector<std::string> descriptors;
    unsigned long long blocked = ~0ull;
    unsigned long long ignored = ~0ull;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("fd ", 0) == 0) {
            descriptors.push_back(line);
        } else if (line.rfind("blocked ", 0) == 0) {
            blocked = std::stoull(line.substr(8), nullptr, 16);
        } else if (line.rfind("ignored ", 0) == 0) {
            ignored = std::stoull(line.substr(8), nullptr, 16);
        }
    }
    EXPECT_TRUE(descriptors.empty()) << ::testing::PrintToString(descriptors);
    // Nor with the signals the program blocks (the quit signals, which only its signal thread takes, and
    // the fault's) or ignores (SIGXFSZ).
    EXPECT_EQ(blocked, 0u);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u);
}

}  // namespace
}  // namespace startup_test
