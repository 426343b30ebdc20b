// An answer is in the user's settings file the moment it is given: a zephra process (the state
// driver) answers in Settings and confirms with OK, and is then killed with SIGKILL, as a crash or
// the end of a desktop session ends it. The file holds every value confirmed, in one piece.
#include <QProcess>
#include <QTest>
#include <csignal>
#include <fstream>

#include <json/reader.h>
#include <json/value.h>

#include "app/tests/startup/startup_test_support.h"
#include "testing/program_process.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

class AnswersProcessTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        m_machine = m_user.Root() / "machine.json";
        CInstallation::WriteMachineSettings(m_machine, CInstallation::Get().DataFolder());
    }

    // The values of the application key in the user's settings file.
    Json::Value StoredValues() const {
        Json::Value settings;
        std::ifstream in(m_user.UserSettingsFile());
        in >> settings;
        return settings[kAppKey];
    }

    CUserFolders m_user;
    std::filesystem::path m_machine;
};

TEST_F(AnswersProcessTest, SettingsConfirmedSurviveAKill) {
    test_process::CProgramProcess program;
    program.setProcessEnvironment(m_user.ProcessEnvironment(m_machine));
    program.start(ZEPHRA_STATE_DRIVER, {"settingsok"});
    ASSERT_TRUE(program.waitForStarted(test_waits::kWaitMs));
    std::string output;
    const bool confirmed = QTest::qWaitFor(
        [&] {
            output += program.readAllStandardOutput().toStdString();
            return output.find("settings confirmed\n") != std::string::npos ||
                   program.state() == QProcess::NotRunning;
        },
        test_waits::kWaitMs);
    ASSERT_TRUE(confirmed && output.find("settings confirmed\n") != std::string::npos)
        << "the driver said:\n"
        << output << program.readAllStandardError().toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(test_waits::kWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    // The driver picked the entry after the first of each list (ICAO -> EASA, metres -> feet), a
    // fill colour of its own, and turned the start-up check (off by the machine) and the usage
    // consent (refused before) round.
    const Json::Value values = StoredValues();
    const std::pair<const char*, unsigned> expected[] = {{"Regulation", 2},
                                                         {"DistUnit", 2},
                                                         {"VelUnit", 11},
                                                         {"FillColor", 0x123456},
                                                         {"CompareColor1", 0x0000C0},
                                                         {"CheckUpdatesOnStartUp", 1},
                                                         {"HVCOLLECTUSAGE", 1}};
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(values.isMember(name)) << name << " is not stored:\n" << values.toStyledString();
        EXPECT_EQ(values[name].asUInt(), value) << name;
    }
}

}  // namespace
}  // namespace startup_test
