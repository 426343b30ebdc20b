// The program (the state driver) on a maker's large library, the sample's airplanes copied under new
// ids, makers and series: its tree fills behind "Loading..." while the count of library rows read
// moves and the tree paints, and SIGTERM ends it normally while the top level fills at the start,
// before that level is in, and while the tree's largest level fills after it. A quit waits for one slice of a
// fill at most, whatever the library's size; 5,000 airplanes make the top level fill over many slices
// when the tree builds the whole table (startup_bench measures the start with 20,000). With the
// program's own splash wait, the table's groups are built during it. However long the library takes
// to open, the splash answers the window manager and takes a click meanwhile.
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/tests/startup/library_process_support.h"
#include "tools/zph-lib/testing/generated_library.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;
using library_process::CDriver;

constexpr int kAirplanes = 5000;

// The library, made once for the test program and removed with it.
const fs::path& LargeInstallation(std::string& error) {
    static CTempFolder root(CTempFolder::ProgramParent());
    static std::string failure;
    static const bool made = [] {
        const fs::path data = root.Path() / "data";
        CInstallation::WriteMachineSettings(root.Path() / "machine.json", data);
        return sample_testing::BuildGeneratedLibrary(data / "SOD", kAirplanes, kTestKey, failure);
    }();
    error = made ? std::string() : failure;
    return root.Path();
}

struct SLoadingLine {
    int read = 0;
    int paints = 0;
};

// The "tree loading ..." lines of the driver's output, in order.
std::vector<SLoadingLine> LoadingLines(const std::string& said) {
    std::vector<SLoadingLine> lines;
    std::istringstream in(said);
    std::string line;
    while (std::getline(in, line)) {
        SLoadingLine parsed;
        char text[32] = {};
        if (std::sscanf(line.c_str(), "tree loading %31s %d of %*d paints %d", text, &parsed.read,
                        &parsed.paints) == 3 &&
            std::string(text) == "Loading...") {
            lines.push_back(parsed);
        }
    }
    return lines;
}

class LargeLibraryProcessTest : public widget_test::WidgetTest {
protected:
    CUserFolders m_user;
};

// SIGTERM ends the program normally while the top level fills, before it is in, and while a level
// fills; how soon is measured by startup_bench (quit_ms).
TEST_F(LargeLibraryProcessTest, TheTreeFillsBehindLoadingAndSigtermEndsItWhileItFills) {
    std::string error;
    const fs::path& installation = LargeInstallation(error);
    ASSERT_EQ(error, "");
    const QProcessEnvironment environment = m_user.ProcessEnvironment(installation / "machine.json");

    // At the start: the count of rows read moves and the tree paints while its top level fills. The
    // driver sends itself the signal then, as the level certainly fills: from here, on a busy
    // machine, the level could be in before a signal came.
    {
        CDriver driver(ZEPHRA_STATE_DRIVER, environment, "treequit", std::nullopt);
        ASSERT_TRUE(driver.WaitFor("sigterm sent")) << driver.Said();
        const std::string said = driver.Said();
        const std::vector<SLoadingLine> lines = LoadingLines(said.substr(0, said.find("sigterm sent")));
        ASSERT_GE(lines.size(), 2u) << said;
        EXPECT_GT(lines.back().read, lines.front().read) << said;
        EXPECT_GT(lines.back().paints, lines.front().paints) << said;
        // The top level may still come in just after the signal: only the normal end is certain.
        EXPECT_EQ(driver.Ended(), 0) << "no normal end after SIGTERM:\n" << driver.Said();
    }
    // While the largest level of the tree fills.
    CDriver driver(ZEPHRA_STATE_DRIVER, environment, "tree", std::nullopt);
    ASSERT_TRUE(driver.WaitFor("expanding ")) << driver.Said();
    // A level fills within tens of milliseconds: the signal may come while it fills or just after.
    EXPECT_EQ(driver.Signal(SIGTERM), 0) << "no normal end after SIGTERM:\n" << driver.Said();
}

// With the program's own splash wait the table's groups are built while the splash waits: every
// airplane is under its title when the wait ends, and the tree fills and opens on from there.
TEST_F(LargeLibraryProcessTest, TheSplashWaitBuildsTheTreesGroups) {
    std::string error;
    const fs::path& installation = LargeInstallation(error);
    ASSERT_EQ(error, "");
    CDriver driver(ZEPHRA_STATE_DRIVER, m_user.ProcessEnvironment(installation / "machine.json"), "treeahead",
                   std::nullopt);
    ASSERT_TRUE(driver.WaitFor("expanded ")) << driver.Said();
    const std::string said = driver.Said();
    const std::size_t at = said.find("table entries ");
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_GE(std::stoi(said.substr(at + std::string("table entries ").size())), kAirplanes) << said;
    EXPECT_EQ(driver.Signal(SIGTERM), 0) << "no normal end after SIGTERM:\n" << driver.Said();
}

// However long the library takes to open (a large one, or a share that stalls: here its open is held
// until the test lets it go), the splash goes on answering: the window manager's ping comes back, and a
// click on the splash takes it away, while the open still waits.
TEST_F(LargeLibraryProcessTest, TheSplashAnswersWhileTheLibraryOpens) {
    library_process::CSharedInstallation installation;
    START_DESKTOP(desktop, 1024, 768);
    const CTempFolder gateFolder;
    const fs::path gate = gateFolder.Path() / "gate";
    QProcessEnvironment environment = desktop.ForProgram(m_user.ProcessEnvironment(installation.Machine()));
    environment.insert("LD_PRELOAD", ZEPHRA_HELD_OPEN);
    environment.insert("ZEPHRA_TEST_HELD_OPEN", QString::fromLatin1(CSODefDBReader::kLibraryFileName));
    environment.insert("ZEPHRA_TEST_HELD_OPEN_GATE", QString::fromStdString(gate.string()));
    CDriver driver(ZEPHRA_STATE_DRIVER, environment, "install", std::nullopt);
    ASSERT_TRUE(driver.WaitFor("held open: holding ")) << driver.Said();
    CXInput& x = desktop.Input();
    CXInput::WindowId splash = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            splash = x.WindowTitled("Splash Dialog");
            return splash != 0 && x.IsOnScreen(splash);
        },
        kProcessDeadlineMs))
        << driver.Said();
    EXPECT_TRUE(x.AnswersPing(splash, kProcessDeadlineMs)) << "no answer while the library opens";
    x.MoveTo(x.ClientRect(splash).center());
    x.Click(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !x.IsOnScreen(splash); }, kProcessDeadlineMs))
        << "the click was not taken while the library opens";
    EXPECT_EQ(driver.Count("held open: let go"), 0u) << "the open was let go meanwhile:\n" << driver.Said();
    std::ofstream(gate) << "";
    ASSERT_TRUE(driver.WaitFor("stage frame")) << driver.Said();
    EXPECT_EQ(driver.Signal(SIGTERM), 0) << driver.Said();
}

}  // namespace
}  // namespace startup_test
