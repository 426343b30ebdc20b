// Start-up on damaged settings, in this process: a user settings file that cannot be read is kept
// aside and told once, a broken machine settings file or a missing library folder setting ends
// start-up with a message that names the file and the cause, and a Regulation setting out of range
// shows ICAO in the status bar and the pages alike.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/settings_dialog.h"
#include "app/status_bar.h"
#include "app/tests/startup/startup_test_support.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "htmlui/htm_dialog_window.h"
#include "platform/printengine/testing/model_dump.h"
#include "platform/registry/settings_paths.h"
#include "services/ui/usage_consent_dlg.h"
#include "services/usage_report_manager.h"
#include "testing/same_bytes.h"
#include "vehicles/library/db_reader.h"
#include "widgets/testing/message_box_text.h"
#include "widgets/top_bar.h"

namespace startup_test {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files in `folder` whose names begin with `prefix`.
std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& folder,
                                                     const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Sets an environment variable for the life of the object.
class CScopedVariable {
public:
    CScopedVariable(const char* name, const std::string& value) : m_name(name), m_old(qgetenv(name)) {
        m_had = qEnvironmentVariableIsSet(name);
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~CScopedVariable() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

// While it lives, answers every message box with OK and every usage question with "No", and keeps
// what they said.
class CStartUpAnswers {
public:
    CStartUpAnswers() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    std::vector<QString> messages;
    int usageQuestions = 0;

private:
    void Answer() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) {
                continue;
            }
            if (auto* box = qobject_cast<CMessageBoxDlg*>(window)) {
                messages.push_back(widget_test::ShownMessage(*box));
                box->Button(CMessageBoxDlg::kOk)->click();
                return;
            }
            auto* html = dynamic_cast<HtmlDialogWindow*>(window);
            if (html != nullptr && dynamic_cast<CHvsUsageDlgBase*>(html->Dialog()) != nullptr) {
                ++usageQuestions;
                html->Dialog()->EndDialog(kConsentAnswerNo);
                return;
            }
        }
    }
    QTimer m_timer;
};

class SettingsStartUpTest : public CInstalledProgramTest {
protected:
    std::filesystem::path Machine() const { return CInstallation::Get().Root() / "machine.json"; }
    std::filesystem::path ConfigFolder() const { return m_user.Root() / "config/zephra"; }
};

// A cut user settings file (the usage answer and a regulation in it) is not overwritten: it is kept
// beside under a new name and the message box says which and why, before the usage question comes
// again; the new answer is stored in a fresh file, and the next start asks and tells nothing.
TEST_F(SettingsStartUpTest, UnreadableUserSettingsAreKeptAndToldOnce) {
    const std::string cut =
        "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n    \"HVCOLLECTUSAGE\": 1,\n"
        "    \"Regulation\": 2,\n    \"DistUn";
    std::ofstream(m_user.UserSettingsFile(), std::ios::binary | std::ios::trunc) << cut;

    CStartUpAnswers answers;
    {
        CZephraApp app(m_user.Options(Machine()));
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.Document()->Settings().m_nRegulation, 1) << "defaults";
        app.ExitInstance();
    }
    const std::vector<std::filesystem::path> kept =
        FilesStartingWith(ConfigFolder(), "user.json.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_SAME_BYTES(ReadFile(kept.front()), cut);
    ASSERT_EQ(answers.messages.size(), 1u);
    const std::string message = answers.messages.front().toStdString();
    EXPECT_NE(message.find("could not be read"), std::string::npos) << message;
    EXPECT_NE(message.find("Cannot read " + m_user.UserSettingsFile() + ": not valid JSON"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("kept as " + kept.front().string()), std::string::npos) << message;
    EXPECT_EQ(answers.usageQuestions, 1);
    const std::string fresh = ReadFile(m_user.UserSettingsFile());
    EXPECT_NE(fresh.find("\"HVCOLLECTUSAGE\" : 0"), std::string::npos) << fresh;

    answers.messages.clear();
    answers.usageQuestions = 0;
    {
        CZephraApp app(m_user.Options(Machine()));
        ASSERT_TRUE(app.InitInstance());
        app.ExitInstance();
    }
    EXPECT_TRUE(answers.messages.empty()) << answers.messages.front().toStdString();
    EXPECT_EQ(answers.usageQuestions, 0);
    EXPECT_EQ(FilesStartingWith(ConfigFolder(), "user.json.unreadable-"), kept);
}

// Without a folder for the user settings (neither XDG_CONFIG_HOME nor HOME absolute) the program runs
// on its defaults: one message says why nothing is saved, and nothing is headed as a library fault.
TEST_F(SettingsStartUpTest, NoFolderForTheUserSettingsIsToldOnceAndTheProgramRuns) {
    SZephraAppOptions options = m_user.Options(Machine());
    options.settings = std::make_unique<settings::Store>(settings::Hive::LoadReadOnly(Machine().string()),
                                                         settings::Hive::LoadWritable(""));
    CStartUpAnswers answers;
    {
        CZephraApp app(std::move(options));
        ASSERT_TRUE(app.InitInstance());
        EXPECT_NE(app.MainFrame(), nullptr);
        app.ExitInstance();
    }
    std::vector<std::string> said;
    for (const QString& message : answers.messages) {
        if (!message.contains("anonymous usage")) {
            said.push_back(message.toStdString());
        }
    }
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_NE(
        said[0].find("Your settings have no place to be kept, so Zephra starts with its default settings "
                     "and does not save them in this session."),
        std::string::npos)
        << said[0];
    EXPECT_NE(said[0].find("Neither XDG_CONFIG_HOME nor HOME names an absolute folder"), std::string::npos)
        << said[0];
}

// A broken machine settings file, one without a usable "DataPath" or with a key that is no text, ends
// start-up with the message that names the file and the cause under a heading of its own: the fault is
// the settings', never "Could not load library!" or "Library file not found".
struct SMachineCase {
    const char* name;
    // Puts the machine settings at `file`; `data` is the installation's data folder.
    std::function<void(const std::filesystem::path& file, const std::filesystem::path& data)> make;
    std::vector<std::string> said;  // "<file>" stands for the machine settings file's path
    bool asOrdinaryUser = false;    // the file is read with an ordinary user's rights, also as root
    friend void PrintTo(const SMachineCase& row, std::ostream* out) { *out << row.name; }
};

void WriteMachine(const std::filesystem::path& file, const std::string& dataPathMember,
                  const std::string& keyValue = "\"" + std::string(kTestKey) + "\"") {
    std::ofstream(file) << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n"
                        << dataPathMember << "    \"LibraryKey\": " << keyValue << "\n  }\n}\n";
}

class MachineSettingsFault : public SettingsStartUpTest, public testing::WithParamInterface<SMachineCase> {};

TEST_P(MachineSettingsFault, EndsStartUpNamingTheFileAndTheCause) {
    std::optional<test_users::CReachableTempFolder> reachable;
    if (GetParam().asOrdinaryUser) {
        reachable.emplace();
        ASSERT_EQ(reachable->Error(), "");
    }
    CTempFolder folder;
    OpenToEveryone(folder.Path());
    const std::filesystem::path file = folder.Path() / "etc/machine.json";
    std::filesystem::create_directories(file.parent_path());
    GetParam().make(file, CInstallation::Get().DataFolder());

    // The program's own way: the file named by ZEPHRA_MACHINE_CONFIG, and the user's file of
    // XDG_CONFIG_HOME. The machine file is read as an ordinary user where the case asks.
    const CScopedVariable machine("ZEPHRA_MACHINE_CONFIG", file.string());
    const CScopedVariable config("XDG_CONFIG_HOME", (m_user.Root() / "config").string());
    std::unique_ptr<settings::Hive> machineHive;
    {
        std::optional<CUnprivilegedFileChecks> ordinaryUser;
        if (GetParam().asOrdinaryUser) {
            ordinaryUser.emplace();
            if (!ordinaryUser->Missing().empty()) {
                GTEST_SKIP() << ordinaryUser->Missing();
            }
        }
        machineHive = settings::Hive::LoadReadOnly(settings::MachineSettingsPath());
    }
    SZephraAppOptions options = m_user.Options(Machine());
    options.settings = std::make_unique<settings::Store>(
        std::move(machineHive), settings::Hive::LoadWritable(settings::UserSettingsPath()));
    CStartUpAnswers answers;
    CZephraApp app(std::move(options));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.InitInstance());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_EQ(app.MainFrame(), nullptr);
    app.ExitInstance();
    // Only the setting's fault is told: no other start-up step reports on a folder it names.
    EXPECT_EQ(printed.find("cannot be installed"), std::string::npos) << printed;

    ASSERT_EQ(answers.messages.size(), 1u);
    const std::string message = answers.messages.front().toStdString();
    EXPECT_EQ(message.rfind("Zephra cannot start.\n\n", 0), 0u) << message;
    EXPECT_EQ(message.find("Could not load library!"), std::string::npos) << message;
    for (std::string said : GetParam().said) {
        if (const std::size_t at = said.find("<file>"); at != std::string::npos) {
            said.replace(at, 6, file.string());
        }
        EXPECT_NE(WithoutBlanks(message).find(WithoutBlanks(said)), std::string::npos)
            << "\"" << said << "\" not in: " << message;
    }
    EXPECT_EQ(message.find("Library file not found"), std::string::npos) << message;
    EXPECT_EQ(message.find(kTestKey), std::string::npos) << message;
}

const std::string kReadFrom =
    "It is read from the machine settings file <file>, key Software\\Harvane\\Zephra\\3.2\\CAD.";

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineSettingsFault,
    testing::Values(
        SMachineCase{
            "NotJson",
            [](const std::filesystem::path& file, const std::filesystem::path&) {
                std::ofstream(file) << "DataPath=/srv/zephra\n";
            },
            {"The machine settings could not be read:", "Cannot read <file>: not valid JSON (Line 1"}},
        SMachineCase{"Folder",
                     [](const std::filesystem::path& file, const std::filesystem::path&) {
                         std::filesystem::create_directory(file);
                     },
                     {"The machine settings could not be read:", "Cannot read <file>: not a regular file."}},
        SMachineCase{"Unreadable",
                     [](const std::filesystem::path& file, const std::filesystem::path& data) {
                         CInstallation::WriteMachineSettings(file, data);
                         std::filesystem::permissions(file, std::filesystem::perms::none);
                     },
                     {"The machine settings could not be read:", "Cannot open <file>: Permission denied."},
                     true},
        SMachineCase{"NamedButMissing",
                     [](const std::filesystem::path&, const std::filesystem::path&) {},
                     {"The machine settings could not be read:", "No file <file>."}},
        SMachineCase{
            "DataPathMissing",
            [](const std::filesystem::path& file, const std::filesystem::path&) { WriteMachine(file, ""); },
            {"The machine setting \"DataPath\" is missing.", kReadFrom}},
        SMachineCase{"DataPathEmpty",
                     [](const std::filesystem::path& file, const std::filesystem::path&) {
                         WriteMachine(file, "    \"DataPath\": \"\",\n");
                     },
                     {"The machine setting \"DataPath\" is empty.", kReadFrom}},
        SMachineCase{"DataPathRelative",
                     [](const std::filesystem::path& file, const std::filesystem::path&) {
                         WriteMachine(file, "    \"DataPath\": \"data\",\n");
                     },
                     {"The machine setting \"DataPath\" (data) is not an absolute folder.", kReadFrom}},
        SMachineCase{"DataPathThroughDotDot",
                     [](const std::filesystem::path& file, const std::filesystem::path& data) {
                         WriteMachine(file, "    \"DataPath\": \"" + (data / "../data").string() + "\",\n");
                     },
                     {"The machine setting \"DataPath\" (",
                      "/data/../data) names its folder through \"..\"; "
                      "write the folder without \"..\".",
                      kReadFrom}},
        SMachineCase{"DataPathAFile",
                     [](const std::filesystem::path& file, const std::filesystem::path&) {
                         WriteMachine(file, "    \"DataPath\": \"" + file.string() + "\",\n");
                     },
                     {"The machine setting \"DataPath\" (<file>) names a file, not a folder.", kReadFrom}},
        SMachineCase{
            "DataPathAMissingFolder",
            [](const std::filesystem::path& file, const std::filesystem::path&) {
                WriteMachine(file, "    \"DataPath\": \"" + file.string() + ".d\",\n");
            },
            {"The machine setting \"DataPath\" (<file>.d) names a folder that does not exist.", kReadFrom}},
        SMachineCase{"DataPathANumber",
                     [](const std::filesystem::path& file, const std::filesystem::path&) {
                         WriteMachine(file, "    \"DataPath\": 17,\n");
                     },
                     {"The machine setting \"DataPath\" is not a text.", kReadFrom}},
        SMachineCase{"LibraryKeyANumber",
                     [](const std::filesystem::path& file, const std::filesystem::path& data) {
                         WriteMachine(file, "    \"DataPath\": \"" + data.string() + "\",\n", "4711");
                     },
                     {"The machine setting \"LibraryKey\" is not a text: the key is written between double "
                      "quotes.",
                      kReadFrom}}),
    [](const testing::TestParamInfo<SMachineCase>& row) { return std::string(row.param.name); });

// A stored Regulation the program does not know reads as ICAO everywhere: the status bar names it and
// the General page keeps its classification rows, ICAO first.
TEST_F(SettingsStartUpTest, RegulationOutOfRangeShowsIcaoInTheStatusBarAndThePages) {
    std::ofstream(m_user.UserSettingsFile(), std::ios::trunc)
        << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n"
        << "    \"HVCOLLECTUSAGE\": 0,\n    \"Regulation\": 7\n  }\n}\n";
    CZephraApp app(m_user.Options(Machine()));
    ASSERT_TRUE(app.InitInstance());
    CStatusBarACT& bar = app.MainFrame()->StatusBar();
    EXPECT_EQ(bar.Pane(bar.PaneIndexOf(CStatusBarACT::kRegulationPaneId))->text(), "Regulation: ICAO");

    ASSERT_TRUE(app.Document()->SelectObject(kA320, false));
    ASSERT_NE(app.View(), nullptr);
    ASSERT_NE(app.View()->Pages(), nullptr);
    const std::string pages = printengine::DumpModel(*app.View()->Pages());
    const std::size_t icao = pages.find("\"ICAO Code letter\"");
    const std::size_t easa = pages.find("\"EASA Code letter\"");
    const std::size_t faa = pages.find("\"FAA ADG\"");
    ASSERT_NE(icao, std::string::npos);
    ASSERT_NE(easa, std::string::npos);
    ASSERT_NE(faa, std::string::npos);
    EXPECT_LT(icao, easa);
    EXPECT_LT(easa, faa);
    app.ExitInstance();
}

// Stored units read the same in the pages, the status bar and the Settings dialog: inches (a unit
// the pages show but the list does not offer) is listed and kept by OK, a weight unit the program
// does not know reads as kg everywhere, a speed unit written as 12.0 is mph, and what the program
// does not know in the file stays when it is written again.
TEST_F(SettingsStartUpTest, StoredUnitsReadTheSameInSettingsAndThePages) {
    std::ofstream(m_user.UserSettingsFile(), std::ios::trunc)
        << "{\n  \"comment\": \"written by hand\",\n"
        << "  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n"
        << "    \"HVCOLLECTUSAGE\": 0,\n    \"DistUnit\": 4,\n    \"WeightUnit\": 7,\n"
        << "    \"VelUnit\": 12.0,\n    \"ShowGrid\": true\n  }\n}\n";
    CZephraApp app(m_user.Options(Machine()));
    ASSERT_TRUE(app.InitInstance());
    CStatusBarACT& bar = app.MainFrame()->StatusBar();
    EXPECT_EQ(bar.Pane(bar.PaneIndexOf(CStatusBarACT::kUnitPaneId))->text(), "Units: inch - mph");
    ASSERT_TRUE(app.Document()->SelectObject(kA320, false));
    ASSERT_NE(app.View(), nullptr);
    ASSERT_NE(app.View()->Pages(), nullptr);
    const std::string pages = printengine::DumpModel(*app.View()->Pages());
    EXPECT_NE(pages.find("\"(kg)\""), std::string::npos);
    EXPECT_EQ(pages.find("\"(lb*)\""), std::string::npos);

    QString distance;
    QString weight;
    QString speed;
    widget_test::OnNextModal([&](QWidget* dialog) {
        auto* settings = qobject_cast<CSettingsDlg*>(dialog);
        ASSERT_NE(settings, nullptr);
        distance = settings->DistanceUnit().currentText();
        weight = settings->WeightUnit().currentText();
        speed = settings->VelocityUnit().currentText();
        settings->accept();
    });
    app.MainFrame()->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
    for (QPushButton* button : app.MainFrame()->LeftForm().FileButtons()) {
        if (button->text() == "Settings...") {
            button->click();
        }
    }
    EXPECT_EQ(distance, "inch");
    EXPECT_EQ(weight, "kg");
    EXPECT_EQ(speed, "mph");
    EXPECT_EQ(app.Document()->Settings().m_nDistUnit, 4);
    EXPECT_EQ(app.Document()->Settings().m_nWeightUnit, 0);
    EXPECT_EQ(app.Document()->Settings().m_nVelUnit, 12);
    app.ExitInstance();

    const std::string written = ReadFile(m_user.UserSettingsFile());
    for (const char* member : {"\"DistUnit\" : 4", "\"WeightUnit\" : 0", "\"VelUnit\" : 12",
                               "\"ShowGrid\" : true", "\"comment\" : \"written by hand\""}) {
        EXPECT_NE(written.find(member), std::string::npos) << member << " not in " << written;
    }
}

}  // namespace
}  // namespace startup_test
