// Real zephra processes on damaged settings: an unreadable user settings file is kept and told, a
// missing library folder setting never opens a library from the current folder, and a write past
// the process's file-size limit fails cleanly instead of ending the program.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>

#include "app/tests/startup/startup_test_support.h"
#include "testing/other_user.h"
#include "testing/program_process.h"
#include "testing/same_bytes.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One zephra process of the test's user (or the state driver, which starts the program as zephra does
// and says what it shows), its standard error collected as it comes.
class CProgram {
public:
    CProgram(const CUserFolders& user, const std::filesystem::path& machine, QString program = ZEPHRA_PROGRAM)
        : m_program(std::move(program)) {
        m_process.setProcessEnvironment(user.ProcessEnvironment(machine));
    }
    ~CProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(test_waits::kWaitMs);
        }
    }
    QProcess& Process() { return m_process; }
    bool Start() {
        m_process.start(m_program, {});
        return m_process.waitForStarted(test_waits::kWaitMs);
    }
    // True once standard error holds `text` (up to a minute).
    bool WaitForError(const std::string& text) { return WaitFor(QProcess::StandardError, m_errors, text); }
    // True once standard output holds `text` (up to a minute).
    bool WaitForOutput(const std::string& text) { return WaitFor(QProcess::StandardOutput, m_output, text); }
    // Asks the program to quit (the message box it shows ends as cancelled) and waits for its end.
    bool Quit() {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        const bool ended = m_process.waitForFinished(test_waits::kWaitMs);
        m_errors += m_process.readAllStandardError().toStdString();
        return ended;
    }
    const std::string& Errors() const { return m_errors; }
    const std::string& Output() const { return m_output; }

private:
    bool WaitFor(QProcess::ProcessChannel channel, std::string& said, const std::string& text) {
        return QTest::qWaitFor(
                   [&] {
                       m_process.setReadChannel(channel);
                       said += m_process.readAll().toStdString();
                       return said.find(text) != std::string::npos ||
                              m_process.state() == QProcess::NotRunning;
                   },
                   test_waits::kWaitMs) &&
               said.find(text) != std::string::npos;
    }

    QString m_program;
    test_process::CProgramProcess m_process;
    std::string m_errors;
    std::string m_output;
};

class SettingsProcessTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        m_machine = CInstallation::Get().Root() / "machine.json";
    }
    std::filesystem::path ConfigFolder() const { return m_user.Root() / "config/zephra"; }

    // Made first: the user's folders go into a temporary folder another user can reach.
    const test_users::CReachableTempFolder m_reachable;
    CUserFolders m_user;
    std::filesystem::path m_machine;
};

// The program tells which file it kept and why (here on standard error; the message box shows while
// the program waits, and quitting ends it); the file is kept byte for byte, the usage answer in it
// included, and no temporary file is left.
TEST_F(SettingsProcessTest, UnreadableUserSettingsAreKeptAndTold) {
    const std::string trailingComma =
        "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n"
        "    \"HVCOLLECTUSAGE\": 0,\n    \"Regulation\": 2,\n  }\n}\n";
    std::ofstream(m_user.UserSettingsFile(), std::ios::binary | std::ios::trunc) << trailingComma;
    CProgram program(m_user, m_machine);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForError("The file was kept as " + m_user.UserSettingsFile() + ".unreadable-"))
        << program.Errors();
    EXPECT_NE(program.Errors().find("Cannot read " + m_user.UserSettingsFile() + ": not valid JSON"),
              std::string::npos)
        << program.Errors();
    ASSERT_TRUE(program.Quit());
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 0) << program.Errors();

    const std::vector<std::string> names = FileNames(ConfigFolder());
    ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "user.json");
    EXPECT_EQ(names[1].rfind("user.json.unreadable-", 0), 0u) << names[1];
    EXPECT_SAME_BYTES(ReadFile(ConfigFolder() / names[1]), trailingComma);
    EXPECT_NE(ReadFile(m_user.UserSettingsFile()).find("DataPath"), std::string::npos);
}

// Two settings messages in a row at start-up (the file kept aside, then a write that fails under the
// file-size limit): one SIGTERM while the first shows ends the program; the second is only printed.
TEST_F(SettingsProcessTest, OneSigtermEndsStartUpBetweenTwoSettingsMessages) {
    std::ofstream(m_user.UserSettingsFile(), std::ios::binary | std::ios::trunc) << "{ broken";
    CProgram program(m_user, m_machine, ZEPHRA_STATE_DRIVER);
    program.Process().setChildProcessModifier([] {
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForError("The file was kept as " + m_user.UserSettingsFile() + ".unreadable-"))
        << program.Errors();
    ASSERT_TRUE(program.WaitForOutput("message ")) << "the message box did not show\n" << program.Output();
    ASSERT_EQ(program.Output().find("message "), program.Output().rfind("message ")) << program.Output();
    ::kill(static_cast<pid_t>(program.Process().processId()), SIGTERM);
    const bool ended = program.Process().waitForFinished(test_waits::kWaitMs);
    ASSERT_TRUE(ended) << "the second message waits for a second signal; the program said:\n"
                       << program.Errors() << program.Process().readAllStandardError().toStdString();
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 0);
}

// Every entry of a folder with its size, by path relative to it: what a rename or a write would change.
std::map<std::string, std::uintmax_t> Listing(const std::filesystem::path& folder) {
    std::map<std::string, std::uintmax_t> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        entries[std::filesystem::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? entry.file_size() : 0;
    }
    return entries;
}

// A user settings file that is a link to a folder of documents elsewhere is neither moved aside nor
// written through: the program tells why it does not save the settings, and the folder stays as it
// was. Also as another user who may write where the documents lie.
class SettingsLinkProcessTest : public SettingsProcessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SettingsLinkProcessTest, ALinkToAFolderOfDocumentsIsLeftAsItIs) {
    const bool asOtherUser = GetParam();
    if (asOtherUser) {
        std::string why = test_users::WhyNoOtherUser();
        if (why.empty()) {
            ASSERT_EQ(m_reachable.Error(), "");
            why = test_users::WhyCannotRun(test_users::Unprivileged(), ZEPHRA_PROGRAM);
        }
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
    }
    CTempFolder shared;  // a folder every user may write in, holding a folder of documents
    std::filesystem::permissions(shared.Path(), std::filesystem::perms::all);
    const std::filesystem::path documents = shared.Path() / "Documents";
    std::filesystem::create_directories(documents / "letters");
    std::ofstream(documents / "letters/offer.txt") << "the user's letter";
    std::filesystem::remove(m_user.UserSettingsFile());
    std::filesystem::create_symlink(documents, m_user.UserSettingsFile());
    const auto before = Listing(shared.Path());

    CProgram program(m_user, m_machine);
    if (asOtherUser) {
        const test_users::SUser user = test_users::Unprivileged();
        ASSERT_TRUE(m_user.GiveTo(user));
        // As su names the user it changes to: an environment that names another user is theirs.
        QProcessEnvironment environment = program.Process().processEnvironment();
        environment.insert("USER", QString::fromStdString(user.name));
        environment.insert("LOGNAME", QString::fromStdString(user.name));
        program.Process().setProcessEnvironment(environment);
        program.Process().setChildProcessModifier([user] { test_users::DropToOrExit(user); });
    }
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForError("The file was left as it is: " + m_user.UserSettingsFile() +
                                     " is a link to " + documents.string() + ", outside the settings folder"))
        << program.Errors();
    ASSERT_TRUE(program.Quit());
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 0) << program.Errors();
    EXPECT_EQ(Listing(shared.Path()), before);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(m_user.UserSettingsFile())));
    EXPECT_EQ(FileNames(ConfigFolder()), std::vector<std::string>{"user.json"});
    // The program ran as the user it was meant to: the user data folder it made is that user's.
    struct stat made {};
    ASSERT_EQ(::stat((m_user.Root() / "share/Harvane").c_str(), &made), 0) << program.Errors();
    EXPECT_EQ(made.st_uid, asOtherUser ? test_users::Unprivileged().uid : ::geteuid());
}

INSTANTIATE_TEST_SUITE_P(Users, SettingsLinkProcessTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "AnotherUser" : "TheUser");
                         });

// Started in a folder that holds a library, with no "DataPath" in the machine settings: the program
// says which setting is missing and where it is read from, and opens nothing.
TEST_F(SettingsProcessTest, MissingDataPathNeverOpensTheLibraryOfTheCurrentFolder) {
    CTempFolder folder;
    const std::filesystem::path machine = folder.Path() / "machine.json";
    std::ofstream(machine) << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n"
                           << "    \"LibraryKey\": \"" << kTestKey
                           << "\",\n    \"DisableUpdateCheck\": 1\n  }\n}\n";
    CProgram program(m_user, machine);
    program.Process().setWorkingDirectory(
        QString::fromStdString((CInstallation::Get().DataFolder() / "SOD").string()));
    ASSERT_TRUE(std::filesystem::exists(CInstallation::Get().DataFolder() / "SOD/ObjectLibrary.zph3obj"));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForError("It is read from the machine settings file " + machine.string()))
        << program.Errors();
    EXPECT_NE(program.Errors().find("Zephra cannot start. The machine setting \"DataPath\" is missing."),
              std::string::npos)
        << program.Errors();
    ASSERT_TRUE(program.Quit());
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 1) << program.Errors();
}

// Under a file-size limit smaller than the settings file, the program does not die by SIGXFSZ: the
// write fails with EFBIG, the failure is told, the settings file stays as it was and no temporary
// file is left.
TEST_F(SettingsProcessTest, WriteBeyondTheFileSizeLimitFailsCleanly) {
    const std::string before = ReadFile(m_user.UserSettingsFile());
    CProgram program(m_user, m_machine);
    program.Process().setChildProcessModifier([] {
        const rlimit limit{100, 100};  // above the lock file, below the settings with their DataPath
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForError("cannot write " + m_user.UserSettingsFile() + ": File too large"))
        << program.Errors() << " exit status " << program.Process().exitStatus() << " code "
        << program.Process().exitCode();
    ASSERT_TRUE(program.Quit());
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit) << program.Errors();
    EXPECT_SAME_BYTES(ReadFile(m_user.UserSettingsFile()), before);
    EXPECT_EQ(FileNames(ConfigFolder()), std::vector<std::string>{"user.json"});
}

}  // namespace
}  // namespace startup_test
