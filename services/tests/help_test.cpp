#include "services/help.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/settings_store.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/testing/opener_peer.h"
#include "services/app_environment.h"
#include "testing/temp_folder.h"

namespace {

class RecordingLauncher : public shell::ILauncher {
public:
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler) override {
        opened.push_back(argv.back());
        return succeed ? shell::SLaunch{} : shell::SLaunch{shell::SLaunch::EOutcome::kFailed, kNoMethod};
    }
    static constexpr const char* kNoMethod = "xdg-open has no method available to open it.";
    std::vector<std::string> opened;
    bool succeed = true;
};

class RecordingPrompt : public IMessagePrompt {
public:
    void ShowWarning(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// An installation whose help folder holds both help files, made of small pages.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        m_data = std::filesystem::canonical(m_temp.Path()).string();
        const std::string zephra = m_data + "/Help/Zephra/";
        const std::string installation = m_data + "/Help/installation/";
        std::filesystem::create_directories(zephra);
        std::filesystem::create_directories(installation);
        for (const std::string& page :
             {zephra + "index.html", zephra + "tree.html", installation + "index.html",
              installation + "library.html", m_data + "/Help/outside.html"}) {
            std::ofstream(page) << "<p>page</p>";
        }
        std::ofstream(zephra + "topics.map")
            << "# topic page\n0 tree.html\n101 tree.html\r\n102 ../outside.html\n"
               "103 missing.html\n104 /etc/passwd\n";
        std::ofstream(installation + "topics.map") << "14 library.html\n";
        UseDataPath(m_data);
        shell::GetShellOpener().SetLauncher(m_launcher);
        shell::SShellOpenerPeer::SetLogSink(shell::GetShellOpener(), [](const std::string&) {});
        SetHelpPrompt(&m_prompt);
    }
    void TearDown() override {
        SetHelpPrompt(nullptr);
        shell::GetShellOpener().SetLauncher(std::make_shared<shell::SpawnLauncher>());
        SetAppSettingsStore(nullptr);
    }
    // A fresh environment whose machine "DataPath" is `dataPath` ("" leaves it unset).
    static void UseDataPath(const std::string& dataPath) {
        auto machine = settings::CreateInMemoryHive();
        settings::Key key;
        machine->CreateKey("Software\\Harvane\\Zephra\\3.2\\CAD", key);
        if (!dataPath.empty()) {
            key.WriteString("DataPath", dataPath);
        }
        SetAppSettingsStore(
            std::make_unique<settings::Store>(std::move(machine), settings::CreateInMemoryHive()));
    }

    CTempFolder m_temp;
    std::string m_data;
    std::shared_ptr<RecordingLauncher> m_launcher = std::make_shared<RecordingLauncher>();
    RecordingPrompt m_prompt;
};

TEST_F(HelpTest, TopicsOpenTheirPages) {
    struct Case {
        int topic;
        const char* page;  // below the help folder
    };
    const Case cases[] = {
        {0, "Zephra/index.html"},           // contents, even though the map names topic 0
        {101, "Zephra/tree.html"},          // a mapped topic
        {14, "installation/library.html"},  // topics 1 to 14: the installation help
        {1, "installation/index.html"},    {15, "Zephra/index.html"},   // unknown topic: contents
        {-1, "Zephra/index.html"},         {102, "Zephra/index.html"},  // "../outside.html" is no bare name
        {103, "Zephra/index.html"},                                     // a mapped page that is missing
        {104, "Zephra/index.html"},                                     // an absolute path
    };
    for (const Case& c : cases) {
        m_launcher->opened.clear();
        ShowHelpTopic(c.topic);
        ASSERT_EQ(m_launcher->opened.size(), 1u) << c.topic;
        EXPECT_EQ(m_launcher->opened[0], m_data + "/Help/" + c.page) << c.topic;
    }
    EXPECT_TRUE(m_prompt.messages.empty());
}

TEST_F(HelpTest, FailuresNameThePathTried) {
    std::filesystem::remove_all(m_data + "/Help/installation");
    ShowHelpTopic(14);
    m_launcher->succeed = false;
    ShowHelpTopic(101);  // the desktop cannot open the page: told, the contents not tried as well
    UseDataPath("");
    ShowHelpTopic(0);
    const std::vector<std::string> expected = {
        "Can not open help file:\n" + m_data + "/Help/installation/index.html",
        "Can not open help file:\n" + m_data + "/Help/Zephra/tree.html\n\n" + RecordingLauncher::kNoMethod,
        "Can not open help file:\nZephra/index.html",
    };
    EXPECT_EQ(m_prompt.messages, expected);
    EXPECT_EQ(m_launcher->opened, std::vector<std::string>{m_data + "/Help/Zephra/tree.html"});

    // The contents, tried for a topic the map does not know, are the page named.
    UseDataPath(m_data);
    m_prompt.messages.clear();
    ShowHelpTopic(15);
    EXPECT_EQ(m_prompt.messages,
              std::vector<std::string>{"Can not open help file:\n" + m_data + "/Help/Zephra/index.html\n\n" +
                                       RecordingLauncher::kNoMethod});
}

// The topic map is read without waiting: a pipe in its place (nobody writing) is no map.
TEST_F(HelpTest, APipeInPlaceOfTheTopicMapOpensTheContents) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string map = m_data + "/Help/Zephra/topics.map";
    std::filesystem::remove(map);
    ASSERT_EQ(::mkfifo(map.c_str(), 0600), 0);
    const std::vector<std::string> contents = {m_data + "/Help/Zephra/index.html"};
    EXPECT_EXIT(
        {
            ::alarm(5);  // ends a read that waits on the pipe
            ShowHelpTopic(101);
            std::_Exit(m_launcher->opened == contents ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HelpFolders, TopicRanges) {
    EXPECT_EQ(GetHelpFolderNameForTopic(0), "Zephra");
    EXPECT_EQ(GetHelpFolderNameForTopic(1), "installation");
    EXPECT_EQ(GetHelpFolderNameForTopic(14), "installation");
    EXPECT_EQ(GetHelpFolderNameForTopic(15), "Zephra");
    EXPECT_EQ(GetHelpFolderNameForTopic(-1), "Zephra");
    EXPECT_EQ(GetHelpFolderNameForTopic(109), "Zephra");
}

// When the tests began to run, after main had started: the program's start lies before it.
std::chrono::steady_clock::time_point g_testsBegan;

class CTestsBegan : public ::testing::Environment {
public:
    void SetUp() override { g_testsBegan = std::chrono::steady_clock::now(); }
};
::testing::Environment* const g_testsBeganEnvironment = ::testing::AddGlobalTestEnvironment(new CTestsBegan);

// How long this process has run, by the kernel's record of its start (in clock ticks since boot) and
// the boot-time clock, which counts as the steady clock does here (no suspend while a test runs).
std::chrono::milliseconds ProcessAge() {
    std::ifstream stat("/proc/self/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command's name may hold blanks: the fields after its closing parenthesis are counted.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int n = 3; n < 22; ++n) {
        fields >> field;
    }
    unsigned long long startTicks = 0;
    fields >> startTicks;
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const double age = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9 -
                       static_cast<double>(startTicks) / ticksPerSecond;
    return std::chrono::milliseconds(static_cast<long long>(age * 1000.0));
}

// The requests to open help are counted from the program's start: not from later (the first request,
// say), which would let help open in the program's first second, and not from earlier. The process's start
// comes first, then the program's static objects, among them the clock's own origin, then main.
TEST(HelpRequests, TheClockCountsFromTheProgramsStart) {
    const std::chrono::milliseconds sinceLoaded = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - g_testsBegan);
    const std::chrono::milliseconds clock = ProgramClock();
    const std::chrono::milliseconds age = ProcessAge();
    // The kernel counts the start in ticks (10 ms), and each reading takes its moment.
    constexpr std::chrono::milliseconds kTicks(20);
    EXPECT_GE(clock + kTicks, sinceLoaded) << "the clock started after the program had loaded";
    EXPECT_LE(clock, age + kTicks) << "the clock started before the process did";
}

// One request a second at most: a request within a second of the last one taken is refused, one a
// second or more after it is taken and counts from then; none in the program's first second.
TEST(HelpRequests, ARequestWithinASecondOfTheLastTakenIsRefused) {
    std::chrono::milliseconds now(0);
    SetHelpClock([&now] { return now; });
    const struct {
        int at;  // ms on the program's clock
        bool taken;
    } requests[] = {{0, false},   {999, false},  {1000, true}, {1000, false}, {1999, false},
                    {2000, true}, {2500, false}, {3001, true}, {3999, false}, {4001, true}};
    for (const auto& request : requests) {
        now = std::chrono::milliseconds(request.at);
        EXPECT_EQ(TakeHelpRequest(), request.taken) << "a request at " << request.at << " ms";
    }
    SetHelpClock({});
}

}  // namespace

namespace {

// The help that ships with the program: every topic the program opens has its own page, and every
// link between pages leads to a page that exists.
TEST_F(HelpTest, ShippedHelpCoversEveryTopic) {
    const std::filesystem::path shipped = std::filesystem::path(ZEPHRA_SOURCE_DIR) / "data" / "help";
    std::filesystem::create_directories(m_data + "/shipped");
    std::filesystem::create_directory_symlink(shipped, m_data + "/shipped/Help");
    UseDataPath(m_data + "/shipped");
    const std::string root = std::filesystem::canonical(shipped).string();

    struct Case {
        int topic;
        const char* page;
    };
    const Case cases[] = {
        {0, "Zephra/index.html"},
        {100, "Zephra/compare.html"},
        {101, "Zephra/object-tree.html"},
        {102, "Zephra/file-tab.html"},
        {103, "Zephra/general-page.html"},
        {104, "Zephra/service-points.html"},
        {105, "Zephra/jet-blast.html"},
        {106, "Zephra/doors.html"},
        {107, "Zephra/service-arrangement.html"},
        {109, "Zephra/settings.html"},
        {110, "Zephra/usage-data.html"},
        {14, "installation/library.html"},
    };
    for (const Case& c : cases) {
        m_launcher->opened.clear();
        ShowHelpTopic(c.topic);
        ASSERT_EQ(m_launcher->opened.size(), 1u) << c.topic;
        EXPECT_EQ(m_launcher->opened[0], root + "/" + c.page) << c.topic;
    }
    EXPECT_TRUE(m_prompt.messages.empty());

    for (const auto& entry : std::filesystem::recursive_directory_iterator(shipped)) {
        if (entry.path().extension() != ".html") {
            continue;
        }
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::size_t at = text.find("href=\""); at != std::string::npos;
             at = text.find("href=\"", at + 1)) {
            const std::size_t start = at + 6;
            const std::string target = text.substr(start, text.find('"', start) - start);
            EXPECT_TRUE(std::filesystem::is_regular_file(entry.path().parent_path() / target))
                << entry.path() << " links to " << target;
        }
    }
}

}  // namespace
