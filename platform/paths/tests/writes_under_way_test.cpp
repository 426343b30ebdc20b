#include "platform/paths/writes_under_way.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths/file_replacement.h"
#include "testing/temp_folder.h"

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

// What a run's records name is removed when it is a regular file of this user with the program's
// temporary name; everything else stays, and every record goes.
TEST_F(WritesUnderWayTest, OnlyRecordedTemporariesAreRemoved) {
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
        ASSERT_EQ(::symlink(c.target.c_str(), (Records() / ("write-" + std::to_string(++number))).c_str()),
                  0);
    }
    paths::RemoveRecordedTemporaries(Records().string());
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

}  // namespace
