#include "platform/paths/writes_under_way.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths/file_replacement.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Text(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A record folder of the test's own for the writes of this process, and the folder written in.
class WritesUnderWayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        fs::create_directory(Records());
        fs::create_directory(Files());
        paths::SetRecordFolder(Records().string());
    }
    void TearDown() override { paths::SetRecordFolder({}); }
    fs::path Records() const { return m_temp.Path() / "records"; }
    fs::path Files() const { return m_temp.Path() / "files"; }

    CTempFolder m_temp;
};

TEST_F(WritesUnderWayTest, TemporaryNamesAreTheProgramsOwn) {
    const std::string name = paths::TemporaryName("user.json", 0x0badcafeu);
    EXPECT_EQ(name, ".user.json.0badcafe");
    EXPECT_TRUE(paths::IsTemporaryName(name));
    // A target of the longest name leaves a temporary name the file system takes.
    EXPECT_EQ(paths::TemporaryName(std::string(300, 'x'), 1).size(), 255u);
    for (const char* other :
         {"user.json", ".user.json", ".user.json.0BADCAFE", ".user.json.0badcaf", ".user.json.0badcafe1",
          "x.user.json.0badcafe", ".user.json-0badcafe", ".0badcafe"}) {
        EXPECT_FALSE(paths::IsTemporaryName(other)) << other;
    }
}

// While a replacement is under way its temporary is recorded and counts as a write; once committed,
// neither temporary nor record is left, and the file holds what was written.
TEST_F(WritesUnderWayTest, AReplacementIsRecordedWhileUnderWay) {
    const fs::path target = Files() / "user.json";
    std::ofstream(target) << "before";
    {
        paths::CFileReplacement replacement(target.string(), 0600);
        ASSERT_GE(replacement.Descriptor(), 0);
        EXPECT_TRUE(paths::IsTemporaryName(fs::path(replacement.TemporaryPath()).filename().string()));
        EXPECT_FALSE(paths::HoldWritesForTheEnd()) << "a write is under way";
        ASSERT_EQ(Names(Records()).size(), 1u);
        EXPECT_EQ(fs::read_symlink(Records() / Names(Records())[0]), replacement.TemporaryPath());
        ASSERT_TRUE(replacement.Write("after"));
        EXPECT_EQ(Text(target), "before");
        EXPECT_EQ(replacement.Commit(), paths::CFileReplacement::EStep::kNone);
        EXPECT_EQ(Text(target), "after");
    }
    EXPECT_EQ(Names(Files()), std::vector<std::string>{"user.json"});
    EXPECT_TRUE(fs::is_empty(Records()));
}

// A replacement that is not committed leaves the target as it was, and nothing beside it.
TEST_F(WritesUnderWayTest, AReplacementNotCommittedLeavesNothing) {
    const fs::path target = Files() / "c.pdf";
    std::ofstream(target) << "before";
    {
        paths::CFileReplacement replacement(target.string(), 0666);
        ASSERT_TRUE(replacement.Write("half"));
    }
    // A folder in the way of the rename: the replacement fails at its last step.
    const fs::path folder = Files() / "folder";
    fs::create_directories(folder / "inside");
    {
        paths::CFileReplacement replacement(folder.string(), 0666);
        ASSERT_TRUE(replacement.Write("x"));
        EXPECT_EQ(replacement.Commit(), paths::CFileReplacement::EStep::kReplace);
    }
    EXPECT_EQ(Text(target), "before");
    EXPECT_EQ(Names(Files()), (std::vector<std::string>{"c.pdf", "folder"}));
    EXPECT_TRUE(fs::is_empty(Records()));
}

// The records of a run that ended are taken over, and what they name is removed, aside from the caller,
// when it is a regular file of this user with the program's temporary name; everything else stays, and
// every record goes. A run without a record folder of its own takes nothing over.
TEST_F(WritesUnderWayTest, OnlyRecordedTemporariesAreRemoved) {
    const fs::path ended = m_temp.Path() / "ended";
    fs::create_directory(ended);
    const fs::path kept = Files() / "kept";
    fs::create_directory(kept);
    std::ofstream(kept / "important") << "data";
    const fs::path fifo = Files() / ".pipe.0000000f";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string target;  // what the record names
        bool removed;
    } cases[] = {
        {"ATemporary", (Files() / ".c.pdf.1234abcd").string(), true},
        {"AFileOfAnotherName", (Files() / "c.pdf").string(), false},
        {"ALinkOfATemporarysName", (Files() / ".link.1234abcd").string(), false},
        {"AFolderOfATemporarysName", (Files() / ".folder.1234abcd").string(), false},
        {"AFifoOfATemporarysName", fifo.string(), false},
        {"ARelativePath", "files/.relative.1234abcd", false},
        {"AMissingTemporary", (Files() / ".gone.1234abcd").string(), false},
    };
    std::ofstream(Files() / ".c.pdf.1234abcd") << "half";
    std::ofstream(Files() / "c.pdf") << "whole";
    ASSERT_EQ(::symlink((kept / "important").c_str(), (Files() / ".link.1234abcd").c_str()), 0);
    fs::create_directory(Files() / ".folder.1234abcd");
    std::ofstream(m_temp.Path() / "files/.relative.1234abcd") << "half";
    // An unrecorded file of a temporary's name: none of the run's.
    std::ofstream(Files() / ".user.json.abcdef12") << "another program's";
    int number = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(::symlink(c.target.c_str(), (ended / ("write-" + std::to_string(++number))).c_str()), 0);
    }
    paths::SetRecordFolder({});
    EXPECT_FALSE(paths::AdoptRecordedTemporaries(ended.string())) << "no record folder to take them over";
    EXPECT_TRUE(fs::exists(Files() / ".c.pdf.1234abcd"));
    paths::SetRecordFolder(Records().string());
    EXPECT_TRUE(paths::AdoptRecordedTemporaries(ended.string()));
    EXPECT_TRUE(fs::is_empty(ended));
    ASSERT_TRUE(test_waits::PollUntil([] { return !paths::AdoptedRecordsRemain(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat info {};
        const fs::path named =
            fs::path(c.target).is_absolute() ? fs::path(c.target) : m_temp.Path() / c.target;
        const bool there = ::lstat(named.c_str(), &info) == 0;
        EXPECT_EQ(there, !c.removed && std::string(c.name) != "AMissingTemporary");
    }
    EXPECT_EQ(Text(kept / "important"), "data");
    EXPECT_TRUE(fs::exists(Files() / ".user.json.abcdef12"));
    EXPECT_TRUE(fs::is_empty(Records()));
}

// A quit waits for the writes under way while any of them moves, and gives them up, naming them, once
// none has for the bound: a thread asleep in the kernel (as on a folder that stopped answering) does
// not move; one whose steps end, or one busy on the processor (drawing the PDF's pages), does. Each
// write lasts longer than the bound.
TEST_F(WritesUnderWayTest, AQuitGivesUpOnlyAWriteThatDoesNotMove) {
    constexpr std::chrono::milliseconds kBound{1500};
    constexpr auto kLasts = 2 * kBound;
    enum class EHow { kAsleepInTheKernel, kStepsEnding, kBusyOnTheProcessor };
    const struct {
        const char* name;
        EHow how;
        bool givenUp;
    } cases[] = {
        {"AsleepInTheKernel", EHow::kAsleepInTheKernel, true},
        {"StepsEnding", EHow::kStepsEnding, false},
        {"BusyOnTheProcessor", EHow::kBusyOnTheProcessor, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int wake[2] = {-1, -1};
        ASSERT_EQ(::pipe(wake), 0);
        std::atomic<bool> begun{false};
        std::thread writer([&] {
            const paths::CWriteUnderWay group("the settings");
            const paths::CWriteUnderWay file((Files() / "user.json").string());
            begun = true;
            const auto end = std::chrono::steady_clock::now() + kLasts;
            switch (c.how) {
                case EHow::kAsleepInTheKernel: {
                    char byte = 0;
                    [[maybe_unused]] const ssize_t read = ::read(wake[0], &byte, 1);
                    break;
                }
                case EHow::kStepsEnding:
                    while (std::chrono::steady_clock::now() < end) {
                        paths::NoteWriteProgress();
                        ::usleep(20000);
                    }
                    break;
                case EHow::kBusyOnTheProcessor:
                    while (std::chrono::steady_clock::now() < end) {
                    }
                    break;
            }
        });
        ASSERT_TRUE(test_waits::PollUntil([&] { return begun.load(); }));
        std::string stalled;
        EXPECT_EQ(paths::WaitUntilNoWriteIsUnderWay(kBound, stalled), !c.givenUp);
        EXPECT_EQ(stalled, c.givenUp ? "the settings, " + (Files() / "user.json").string() : std::string());
        ASSERT_EQ(::write(wake[1], "x", 1), 1);
        writer.join();
        ::close(wake[0]);
        ::close(wake[1]);
        EXPECT_EQ(paths::DescribeWritesUnderWay(), "");
    }
}

}  // namespace
