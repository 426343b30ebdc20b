// A quit request ends the program from every state a user can leave it in: one zephra process (the
// state driver) per state, sent SIGTERM while the state's window shows, every message and question
// before the main window among them. It ends normally (how soon is quit_bench's figure; with exit
// status 1 where start-up had failed before: the library could not be loaded), shows nothing more,
// writes nothing to the user's settings that the user did not answer, opens nothing and leaves no
// temporary folder.
#include <QProcess>
#include <QTest>
#include <csignal>
#include <fstream>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "app/tests/startup/startup_test_support.h"
#include "app/tests/startup/update_service_support.h"
#include "app/upgrade/testing/upgrade_test_support.h"
#include "testing/other_user.h"
#include "testing/program_process.h"
#include "testing/silent_listener.h"
#include "testing/test_waits.h"
#include "vehicles/library/db_reader.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;

enum class EService { kNone, kOffer, kSlow };
// The library the installation holds: the sample, none, or a file that is no library.
enum class ELibrary { kSample, kMissing, kDamaged };

struct SQuitState {
    const char* name = "";
    std::string shown{};    // the driver's line that tells the state is reached; "" for the request
    std::string command{};  // what the driver does after start-up ("" for nothing)
    EService service = EService::kNone;
    bool startupCheck = false;        // the update check runs at start-up
    bool askConsent = false;          // no usage-data choice is stored yet
    int packageVersion = 0;           // a library package of this version in the shared folder; 0 for none
    bool packageNotes = false;        // ... with release notes
    QStringList arguments{};          // further arguments of the driver
    bool silentPrintService = false;  // the print service takes connections and never answers
    ELibrary library = ELibrary::kSample;
    bool anotherUsersRun = false;  // USER names another user: the run saves nothing and says so
    int exitCode = 0;              // 1 where start-up had failed before the quit (the library)
};

const SQuitState kStates[] = {
    // The messages and questions that can show before the main window.
    {.name = "NothingSavedMessage",
     .shown = "message Zephra saves nothing in this session",
     .anotherUsersRun = true},
    {.name = "NoLibraryMessage",
     .shown = "message Could not load library!",
     .library = ELibrary::kMissing,
     .exitCode = 1},
    {.name = "DamagedLibraryMessage",
     .shown = "message Could not load library!",
     .library = ELibrary::kDamaged,
     .exitCode = 1},
    {.name = "SplashWait", .shown = "stage splash wait", .command = "splash"},
    {.name = "UsageQuestionAtFirstStart",
     .shown = "shown Harvane Product Improvment Program",
     .askConsent = true},
    {.name = "UpdateNotificationAtStartUp",
     .shown = "shown Automatic Updates Notification",
     .service = EService::kOffer,
     .startupCheck = true},
    {.name = "UpdateCheckWaitingOnASlowService", .service = EService::kSlow, .startupCheck = true},
    {.name = "InstallQuestionWithReleaseNotes",
     .shown = "shown New Object Library",
     .packageVersion = 205,
     .packageNotes = true},
    {.name = "InstallQuestion", .shown = "shown New Object Library", .packageVersion = 205},
    {.name = "MessageBox", .shown = "shown CMessageBoxDlg", .packageVersion = 150},
    {.name = "SettingsDialog", .shown = "shown Settings", .command = "settings"},
    {.name = "ColourChoiceOverSettings", .shown = "shown Select Color", .command = "settingscolor"},
    {.name = "UpdateNotificationOverSettings",
     .shown = "shown Automatic Updates Notification",
     .command = "checknow",
     .service = EService::kOffer},
    // The progress window of Check Now, waiting on a service that answers one byte a second.
    {.name = "CheckNowWaitingOnASlowService",
     .shown = "shown Automatic Updates Notification",
     .command = "checknow",
     .service = EService::kSlow},
    {.name = "PdfSaveDialog",
     .shown = "shown Save As PDF File",
     .command = "pdf",
     .arguments = {"/selobj=1006"}},
    {.name = "AboutBox", .shown = "shown About", .command = "about"},
    // "Print..." while the print system is asked, off the user-interface thread.
    {.name = "PrintAskingAPrintServiceThatSaysNothing",
     .shown = "print system asked",
     .command = "print",
     .arguments = {"/selobj=1006"},
     .silentPrintService = true},
};

void PrintTo(const SQuitState& state, std::ostream* out) {
    *out << state.name;
}

// The user's settings file without the user data folder, which the program records at its first
// start whatever the user does.
Json::Value UserSettings(const fs::path& path) {
    Json::Value settings;
    std::ifstream in(path);
    in >> settings;
    for (Json::Value& key : settings) {
        key.removeMember("DataPath");
    }
    return settings;
}

// Whether a line of the driver's output starts with `prefix`.
bool HasLine(const std::string& output, const std::string& prefix) {
    return output.rfind(prefix, 0) == 0 || output.find("\n" + prefix) != std::string::npos;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class QuitProcessTest : public widget_test::WidgetTest, public ::testing::WithParamInterface<SQuitState> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        ASSERT_TRUE(m_service.Ok()) << "openssl could not make a certificate";
        fs::create_directories(m_user.Root() / "tmp");
    }

    // The user's settings before the start: the usage choice unless the question is to come.
    void WriteUserSettings(bool askConsent) {
        std::ofstream(m_user.UserSettingsFile())
            << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {"
            << (askConsent ? "}" : "\n    \"HVCOLLECTUSAGE\": 0\n  }") << "\n}\n";
    }

    CUserFolders m_user;
    CUpdateService m_service;
};

// SIGTERM ends the program in every state that waits for the user or the network, as "cancel/later":
// it shows nothing more, stores nothing that was not answered and leaves nothing behind. How soon it
// ends is a benchmark's figure (bench/quit_bench.cpp), not this test's.
TEST_P(QuitProcessTest, SigtermEndsItStoringNothingUnanswered) {
    const SQuitState& state = GetParam();
    const fs::path sod = CInstallation::Get().DataFolder() / "SOD";
    const std::vector<std::string> libraryBefore = Names(sod);

    std::map<std::string, std::string> machineValues;
    if (state.service != EService::kNone) {
        machineValues = m_service.MachineValues(state.startupCheck);
    } else {
        machineValues["DisableUpdateCheck"] = "1";
    }
    if (state.service == EService::kSlow) {
        m_service.AnswerSlowly();
    }
    const fs::path package = m_user.Root() / "shared" / "Library Upgrades" /
                             ("Zph32." + std::to_string(state.packageVersion) + ".libupg.zip");
    if (state.packageVersion != 0) {
        fs::create_directories(package.parent_path());
        WriteInstallationPackage(package, state.packageVersion, state.packageNotes);
        machineValues["SharedPath"] = "\"" + (m_user.Root() / "shared").string() + "\"";
    }
    const fs::path machine = m_user.Root() / "machine.json";
    fs::path dataFolder = CInstallation::Get().DataFolder();
    if (state.library != ELibrary::kSample) {
        dataFolder = m_user.Root() / "data";
        fs::create_directories(dataFolder / "SOD");
        if (state.library == ELibrary::kDamaged) {
            std::ofstream(dataFolder / "SOD" / CSODefDBReader::kLibraryFileName) << std::string(8192, 'x');
        }
    }
    CInstallation::WriteMachineSettings(machine, dataFolder, machineValues);
    WriteUserSettings(state.askConsent);
    const Json::Value settingsBefore = UserSettings(m_user.UserSettingsFile());

    QProcessEnvironment environment = m_user.ProcessEnvironment(machine);
    environment.insert("TMPDIR", QString::fromStdString((m_user.Root() / "tmp").string()));
    if (state.anotherUsersRun) {
        environment.insert("USER", QString::fromStdString(test_users::Unprivileged().name));
    }
    environment.insert("ZEPHRA_TEST_CA_FILE", QString::fromStdString(m_service.CertificateFile()));
    const CSilentListener silentPrintService;
    if (state.silentPrintService) {
        ASSERT_NE(silentPrintService.Port(), 0);
        environment.insert("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(silentPrintService.Port()));
    }
    test_process::CProgramProcess program;
    program.setProcessEnvironment(environment);
    QStringList arguments = state.arguments;
    if (!state.command.empty()) {
        arguments.prepend(QString::fromStdString(state.command));
    }
    program.start(ZEPHRA_STATE_DRIVER, arguments);
    ASSERT_TRUE(program.waitForStarted(test_waits::kWaitMs));

    std::string output;
    const bool reached = QTest::qWaitFor(
        [&] {
            output += program.readAllStandardOutput().toStdString();
            if (state.shown.empty()) {
                return m_service.Requests() > 0;
            }
            return HasLine(output, state.shown);
        },
        kProcessDeadlineMs);
    EXPECT_TRUE(reached) << "the state did not show; the driver said:\n"
                         << output << program.readAllStandardError().toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(kProcessDeadlineMs)) {
        program.kill();
        program.waitForFinished(kProcessDeadlineMs);
        FAIL() << "still running " << kProcessDeadlineMs / 1000 << " s after SIGTERM; the driver said:\n"
               << output;
    }
    output += program.readAllStandardOutput().toStdString();
    // "After" the signal is after the line the program writes when it takes the quit. A quit that
    // waited for what the state waits for (an answer, the update service's time limit) would show what
    // came of it.
    const std::size_t quitTaken = output.find("stage quit\n");
    ASSERT_NE(quitTaken, std::string::npos) << "the program did not say it took the quit; the driver said:\n"
                                            << output;
    EXPECT_FALSE(HasLine(output.substr(quitTaken), "shown ")) << "shown after SIGTERM; the driver said:\n"
                                                              << output;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), state.exitCode) << program.readAllStandardError().toStdString();

    EXPECT_EQ(UserSettings(m_user.UserSettingsFile()), settingsBefore) << "settings the user did not answer";
    EXPECT_FALSE(HasLine(output, "open ")) << output;
    EXPECT_TRUE(Names(m_user.Root() / "tmp").empty())
        << "left in the temporary folder: " << ::testing::PrintToString(Names(m_user.Root() / "tmp"));
    EXPECT_EQ(Names(sod), libraryBefore) << "the library folder changed";
    if (state.packageVersion != 0) {
        EXPECT_TRUE(fs::exists(package)) << "the package stays for the next start";
    }
    EXPECT_FALSE(fs::exists(m_user.LockFile()));
    EXPECT_FALSE(fs::exists(m_user.SocketFile()));
}

INSTANTIATE_TEST_SUITE_P(States, QuitProcessTest, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<SQuitState>& row) { return row.param.name; });

}  // namespace
}  // namespace startup_test
