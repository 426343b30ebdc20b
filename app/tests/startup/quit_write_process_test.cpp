// What the user confirmed is kept whole whatever ends the program: the program (the state driver) on a
// virtual X server with openbox and a slow disk (every flush of a file held for seconds, a module
// preloaded into the program, testing/slow_disk), Settings confirmed with OK, a print setup confirmed
// (with a print service of the test's own) and a PDF saved, each then quit by SIGTERM while the write
// is held (for the PDF also while what the dialog keeps of its own is written, before the PDF's first
// byte), by Ctrl+Q and by "Exit" once the dialog has ended (the print setup's and the PDF's write
// held still), and Ctrl+Q typed into Settings while its OK writes: the program ends normally and the
// file holds what was confirmed, with no temporary file beside it. A run killed in the midst of such a
// write leaves its temporary, which the next start removes, and only that; a runtime folder made fresh
// for a run that was killed goes with the next start too. A folder that stops answering (a FUSE folder
// of the test's own, testing/stalled_folder) holds a PDF's write or the start itself in the kernel: a
// quit is heard all the same, gives the write up after its bound, and the next start is not held.
#include <sys/file.h>
#include <unistd.h>

#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/quit_wait_notice.h"
#include "app/quit_watchdog.h"
#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "platform/paths/writes_under_way.h"
#include "platform/printengine/testing/print_service.h"
#include "testing/stalled_folder.h"
#include "testing/temp_folder.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;
using printengine::testing::CPrintService;

// How long the slow disk holds each flush: longer than the quit's bound, so that a quit that did not
// wait for the write would end the program in its midst.
constexpr int kHoldMs = 1500;
constexpr const char* kHeld = "slow disk: holding the flush of ";

std::string Text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporaries of the program's writes in `folder`.
std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (paths::IsTemporaryName(entry.path().filename().string())) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// True once the program holds the flush of `file` after it said `confirmed`; with `other`, the flush of
// any file but that.
bool WritingAfter(const std::string& said, const std::string& confirmed, const fs::path& file,
                  bool other = false) {
    const std::size_t from = said.find(confirmed);
    const std::string name = "." + file.filename().string() + ".";
    for (std::size_t hold = from == std::string::npos ? from : said.find(kHeld, from);
         hold != std::string::npos; hold = said.find(kHeld, hold + 1)) {
        const std::size_t end = said.find('\n', hold);
        if (end != std::string::npos &&
            (said.substr(hold, end - hold).find(name) != std::string::npos) != other) {
            return true;
        }
    }
    return false;
}

class QuitWriteProcessTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        ASSERT_EQ(m_service.Error(), "");
        ASSERT_EQ(m_service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-E"}), "")
            << m_service.Log();
        ASSERT_EQ(m_service.Tool({"lpadmin", "-d", "Plotter"}), "");
    }
    QProcessEnvironment Environment(const CXDesktop& desktop) const {
        QProcessEnvironment environment =
            desktop.ForProgram(m_user.ProcessEnvironment(CInstallation::Get().Root() / "machine.json"));
        environment.insert("CUPS_SERVER", QString::fromStdString(m_service.Socket()));
        environment.insert("LD_PRELOAD", ZEPHRA_SLOW_FSYNC);
        environment.insert("ZEPHRA_TEST_SLOW_FSYNC_MS", QString::number(kHoldMs));
        environment.insert("ZEPHRA_TEST_PDF", QString::fromStdString(Pdf().string()));
        return environment;
    }
    fs::path Pdf() const { return m_user.Root() / "c.pdf"; }

    CUserFolders m_user;
    CPrintService m_service;
};

// What the user confirms, and how the test knows the write of it is under way.
struct SConfirmation {
    const char* name;
    const char* command;    // of the state driver
    const char* confirmed;  // its line as the user confirms
    const char* closed;     // its line once the dialog has ended (after its writes for Settings)
    bool pdf;               // the PDF is written, else the settings file
    const char* whole;      // what the whole file holds
    bool heldBefore;        // the quit comes while another file is written before the PDF's first
                            // byte (what the dialog keeps of its own), else while the file itself is
};

const SConfirmation kConfirmations[] = {
    {"SettingsOk", "settingsok", "shown Settings", "closed Settings", false, "\"FillColor\" : 1193046",
     false},
    {"PrintSetupOk", "printsetupok", "print setup confirmed", "closed Print Setup", false, "\"PrinterSetup\"",
     false},
    {"PdfSaved", "savepdf", "pdf dialog confirmed", "closed Save As PDF File", true, "%%EOF", false},
    {"PdfSavedQuitBeforeItsFirstByte", "savepdf", "pdf dialog confirmed", "closed Save As PDF File", true,
     "%%EOF", true},
};

enum class EQuit { kSigterm, kCtrlQ, kExit };

TEST_F(QuitWriteProcessTest, AQuitNeverCutsTheWriteOfWhatTheUserConfirmed) {
    START_DESKTOP(desktop, 1400, 900);
    CXInput& x = desktop.Input();
    const struct {
        const char* name;
        EQuit quit;
    } quits[] = {{"Sigterm", EQuit::kSigterm}, {"CtrlQ", EQuit::kCtrlQ}, {"Exit", EQuit::kExit}};
    for (const SConfirmation& confirmation : kConfirmations) {
        for (const auto& quit : quits) {
            if (confirmation.heldBefore && quit.quit != EQuit::kSigterm) {
                continue;  // keys and clicks wait in the server's queue behind the writes: the PdfSaved row
            }
            SCOPED_TRACE(std::string(confirmation.name) + " then " + quit.name);
            fs::remove(Pdf());
            const fs::path file = confirmation.pdf ? Pdf() : fs::path(m_user.UserSettingsFile());
            library_process::CDriver program(ZEPHRA_STATE_DRIVER, Environment(desktop), confirmation.command,
                                             std::nullopt, {"/selobj=1006"});
            ASSERT_TRUE(program.WaitUntil([&](const std::string& said) {
                return WritingAfter(said, confirmation.confirmed, file, confirmation.heldBefore);
            })) << program.Said();
            int status = -1;
            if (quit.quit == EQuit::kSigterm) {
                status = program.Signal(SIGTERM);
            } else {
                // Given once the program has ended the dialog and the main window has the keyboard
                // again (for the print setup and the PDF, while the write is held: from the server's
                // queue); into a dialog still open, a quit would be none.
                ASSERT_TRUE(program.WaitFor(confirmation.closed)) << program.Said();
                ASSERT_TRUE(QTest::qWaitFor([&] { return x.HasKeyboard(x.WindowTitled("Zephra 3.2")); },
                                            kProcessDeadlineMs));
                if (quit.quit == EQuit::kCtrlQ) {
                    x.Key(x.CodeOf("q"), {x.CodeOf("Control_L")});
                } else {
                    std::istringstream where(program.Said().substr(program.Said().find("file tab ") + 9));
                    QPoint exit;
                    where >> exit.rx() >> exit.ry();
                    x.MoveTo(exit);
                    x.Click(1);
                }
                status = program.Ended();
            }
            EXPECT_EQ(status, 0) << program.Said();
            if (quit.quit == EQuit::kSigterm) {
                EXPECT_EQ(program.Count("stage quit"), 1u) << program.Said();
                EXPECT_EQ(
                    program.Count("zephra: the quit waits for a file of the program's own being written: "),
                    1u)
                    << program.Said();
            }
            EXPECT_NE(Text(file).find(confirmation.whole), std::string::npos) << Text(file);
            EXPECT_EQ(Temporaries(file.parent_path()), std::vector<std::string>{}) << program.Said();
        }
    }
}

// A run killed while it writes leaves the temporary it was writing; the next start removes that, and
// neither another file of a temporary's name nor anything else beside it.
TEST_F(QuitWriteProcessTest, TheTemporaryOfAWriteAKilledRunLeftGoesWithTheNextStart) {
    START_DESKTOP(desktop, 1400, 900);
    const fs::path settings = fs::path(m_user.UserSettingsFile()).parent_path();
    // Another program's files of such names, which no record of the program's names.
    std::ofstream(settings / ".user.json.0badcafe") << "another program's";
    std::ofstream(m_user.Root() / ".c.pdf.0badcafe") << "another program's";
    for (const SConfirmation& confirmation : {kConfirmations[0], kConfirmations[2]}) {
        SCOPED_TRACE(confirmation.name);
        const fs::path file = confirmation.pdf ? Pdf() : fs::path(m_user.UserSettingsFile());
        library_process::CDriver program(ZEPHRA_STATE_DRIVER, Environment(desktop), confirmation.command,
                                         std::nullopt, {"/selobj=1006"});
        ASSERT_TRUE(program.WaitUntil([&](const std::string& said) {
            return WritingAfter(said, confirmation.confirmed, file);
        })) << program.Said();
        EXPECT_EQ(program.Signal(SIGKILL), -1);
        EXPECT_EQ(Temporaries(file.parent_path()).size(), 2u) << "the write's and another program's";
    }
    // The own folder of the run killed last (its start removed the one killed before).
    std::vector<fs::path> killedRuns;
    for (const auto& entry : fs::directory_iterator(m_user.RuntimeFolder().toStdString())) {
        if (entry.path().filename().string().rfind("home-", 0) == 0) {
            killedRuns.push_back(entry.path());
        }
    }
    EXPECT_EQ(killedRuns.size(), 1u);
    QProcessEnvironment environment = Environment(desktop);
    environment.remove("LD_PRELOAD");
    library_process::CDriver next(ZEPHRA_STATE_DRIVER, environment, "", std::nullopt);
    ASSERT_TRUE(next.WaitFor("stage ready")) << next.Said();
    EXPECT_EQ(Temporaries(settings), std::vector<std::string>{".user.json.0badcafe"});
    EXPECT_EQ(Temporaries(m_user.Root()), std::vector<std::string>{".c.pdf.0badcafe"});
    // The killed run's own folder went as well.
    for (const fs::path& folder : killedRuns) {
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
    EXPECT_EQ(next.Quit(), 0) << next.Said();
    fs::remove(settings / ".user.json.0badcafe");
    fs::remove(m_user.Root() / ".c.pdf.0badcafe");
}

// Where the user's cache folder is too long for a socket (a long HOME, no runtime folder of the
// session), each run makes a runtime folder of its own in TMPDIR; one whose run was killed goes with
// the next start of the user's, while a run's that lives and a folder of that name without the lock
// of a run stay.
TEST_F(QuitWriteProcessTest, AFreshRuntimeFolderOfAKilledRunGoesWithTheNextStart) {
    const CTempFolder temporary(CTempFolder::SocketParent(60));
    const fs::path home = m_user.Root() / std::string(120, 'h');
    fs::create_directories(home);
    QProcessEnvironment environment = m_user.ProcessEnvironment(CInstallation::Get().Root() / "machine.json");
    environment.remove("XDG_RUNTIME_DIR");
    environment.remove("XDG_CACHE_HOME");
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("TMPDIR", QString::fromStdString(temporary.Path().string()));
    const auto freshFolders = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporary.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // Another program's folder of such a name, without a lock.
    fs::create_directory(temporary.Path() / "zephra-abcdef");
    {
        library_process::CDriver killed(ZEPHRA_STATE_DRIVER, environment, "", std::nullopt);
        ASSERT_TRUE(killed.WaitFor("stage ready")) << killed.Said();
        EXPECT_EQ(killed.Signal(SIGKILL), -1);
    }
    const std::vector<std::string> left = freshFolders();
    ASSERT_EQ(left.size(), 2u);
    library_process::CDriver living(ZEPHRA_STATE_DRIVER, environment, "", std::nullopt);
    ASSERT_TRUE(living.WaitFor("stage ready")) << living.Said();
    std::vector<std::string> now = freshFolders();
    EXPECT_EQ(now.size(), 2u) << "the killed run's folder went, the living run's came";
    EXPECT_NE(now, left);
    {
        library_process::CDriver next(ZEPHRA_STATE_DRIVER, environment, "", std::nullopt);
        ASSERT_TRUE(next.WaitFor("stage ready")) << next.Said();
        EXPECT_EQ(freshFolders().size(), 3u) << "the living run's folder stays";
        EXPECT_EQ(next.Quit(), 0) << next.Said();
    }
    EXPECT_EQ(freshFolders(), now);
    EXPECT_EQ(living.Quit(), 0) << living.Said();
    EXPECT_EQ(freshFolders(), std::vector<std::string>{"zephra-abcdef"});
}

// Ctrl+Q typed into Settings while its OK writes (every flush held): the dialog has closed by the time
// the program takes the key, and the key still quits the program once the settings are written.
TEST_F(QuitWriteProcessTest, CtrlQTypedWhileSettingsWritesItsOkQuitsOnceItIsWritten) {
    START_DESKTOP(desktop, 1400, 900);
    CXInput& x = desktop.Input();
    const fs::path file = m_user.UserSettingsFile();
    library_process::CDriver program(ZEPHRA_STATE_DRIVER, Environment(desktop), "settingsok", std::nullopt,
                                     {"/selobj=1006"});
    ASSERT_TRUE(program.WaitUntil([&](const std::string& said) {
        return WritingAfter(said, "shown Settings", file);
    })) << program.Said();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return x.HasKeyboard(x.WindowTitled("Settings")); }, kProcessDeadlineMs));
    x.Key(x.CodeOf("q"), {x.CodeOf("Control_L")});
    EXPECT_EQ(program.Ended(), 0) << "the Ctrl+Q typed while Settings wrote was lost:\n" << program.Said();
    EXPECT_NE(Text(file).find("\"FillColor\" : 1193046"), std::string::npos) << Text(file);
    EXPECT_EQ(Temporaries(file.parent_path()), std::vector<std::string>{}) << program.Said();
}

// The window's thread asleep in the kernel on a folder that stopped answering (a network share that went
// away) in the midst of a PDF's write: SIGTERM is heard at once, the main window's title says that the
// program saves and then closes, and once nothing of the write has moved for the quit's bound for it the
// quit gives the write up, naming it; the program ends with status 0 as soon as the kernel lets its
// thread go. What was written before, the dialog's state in the settings, is whole, and the next start
// is not held by the folder.
TEST_F(QuitWriteProcessTest, AQuitIsHeardAndGivesUpAWriteToAFolderThatStopsAnswering) {
    START_DESKTOP(desktop, 1400, 900);
    CXInput& x = desktop.Input();
    test_folders::CStalledFolder share(ZEPHRA_STALLED_FOLDER, m_user.Root() / "network", ".c.pdf.");
    if (!share.Error().empty()) {
        GTEST_SKIP() << share.Error();
    }
    const std::string pdf = (share.Path() / "c.pdf").string();
    QProcessEnvironment environment = Environment(desktop);
    environment.remove("LD_PRELOAD");
    environment.insert("ZEPHRA_TEST_PDF", QString::fromStdString(pdf));
    library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "savepdf", std::nullopt,
                                     {"/selobj=1006"});
    ASSERT_TRUE(program.WaitFor("pdf dialog confirmed")) << program.Said();
    ASSERT_EQ(share.WaitUntilStalled().rfind(".c.pdf.", 0), 0u) << program.Said();
    ASSERT_EQ(::kill(static_cast<pid_t>(program.Process().processId()), SIGTERM), 0);
    ASSERT_TRUE(program.WaitFor("zephra: SIGTERM came")) << "the quit was not heard:\n" << program.Said();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return x.WindowTitled(std::string("Zephra 3.2") + kQuitWaitTitleSuffix) != 0; },
                        kProcessDeadlineMs))
        << "the window does not say that the program saves before it closes";
    EXPECT_TRUE(program.WaitFor("zephra: the quit gives up writing " + pdf + ":", 1,
                                static_cast<int>(CQuitWatchdog::kStallBound.count()) + kProcessDeadlineMs))
        << program.Said();
    share.Release();
    EXPECT_EQ(program.Ended(), 0) << program.Said();
    EXPECT_NE(Text(m_user.UserSettingsFile()).find("\"PdfDialogState\""), std::string::npos);
    // The next start, with the folder not answering again, takes over the record of the write given up
    // and starts: the temporary's removal waits for the folder aside from it.
    test_folders::CStalledFolder again(ZEPHRA_STALLED_FOLDER, share.Path(), ".c.pdf.");
    ASSERT_EQ(again.Error(), "");
    environment.remove("ZEPHRA_TEST_PDF");
    library_process::CDriver next(ZEPHRA_STATE_DRIVER, environment, "", std::nullopt);
    EXPECT_EQ(again.WaitUntilStalled().rfind(".c.pdf.", 0), 0u) << next.Said();
    EXPECT_TRUE(next.WaitFor("stage ready")) << next.Said();
    again.Release();
    EXPECT_EQ(next.Quit(), 0) << next.Said();
}

// The start held in the kernel by a home on a folder that stopped answering, before the application
// exists: SIGTERM is heard at once, the quit's watchdog ends the program within its bound, and it ends
// with status 0 once the kernel lets its thread go.
TEST_F(QuitWriteProcessTest, AQuitIsHeardWhileTheStartWaitsOnAHomeThatStopsAnswering) {
    test_folders::CStalledFolder share(ZEPHRA_STALLED_FOLDER, m_user.Root() / "network", "home");
    if (!share.Error().empty()) {
        GTEST_SKIP() << share.Error();
    }
    QProcessEnvironment environment = m_user.ProcessEnvironment(CInstallation::Get().Root() / "machine.json");
    environment.insert("HOME", QString::fromStdString((share.Path() / "home").string()));
    library_process::CDriver program(ZEPHRA_PROGRAM, environment, "", std::nullopt);
    ASSERT_EQ(share.WaitUntilStalled(), "home");
    ASSERT_EQ(::kill(static_cast<pid_t>(program.Process().processId()), SIGTERM), 0);
    ASSERT_TRUE(program.WaitFor("zephra: the quit was not taken within ")) << program.Said();
    EXPECT_EQ(program.Count("zephra: SIGTERM came"), 1u) << program.Said();
    share.Release();
    EXPECT_EQ(program.Ended(), 0) << program.Said();
}

}  // namespace
}  // namespace startup_test
