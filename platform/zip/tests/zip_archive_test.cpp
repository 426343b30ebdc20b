#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/zip/testing/zip_patch.h"
#include "platform/zip/testing/zip_writer.h"
#include "testing/same_bytes.h"
#include "testing/temp_folder.h"

namespace {

using ziparchive::ZipReader;
using ziparchive::ZipResult;
using ziparchive::ZipWriter;

std::string MakeArchive(const CTempFolder& folder, const std::string& name) {
    const std::string path = folder.File(name);
    ZipWriter writer;
    EXPECT_TRUE(writer.Create(path));
    EXPECT_TRUE(writer.AddFile("deflated.txt", std::string(100000, 'a') + "end"));
    EXPECT_TRUE(writer.AddFile("stored.bin", "stored bytes", true));
    EXPECT_TRUE(writer.AddDirectory("folder"));
    EXPECT_TRUE(writer.AddSymlink("link", "/etc/passwd"));
    EXPECT_TRUE(writer.Close()) << writer.ErrorText();
    return path;
}

TEST(ZipArchive, ListsEntriesWithTheirKindsAndReadsThemBack) {
    const CTempFolder folder;
    ZipReader reader;
    ASSERT_TRUE(reader.Open(MakeArchive(folder, "a.zip"))) << reader.ErrorText();
    ASSERT_EQ(reader.Entries().size(), 4u);
    EXPECT_EQ(reader.Entries()[0].size, 100003u);
    EXPECT_LT(reader.Entries()[0].compressedSize, 1000u);
    EXPECT_TRUE(reader.Entries()[2].isDirectory);
    EXPECT_EQ(reader.Entries()[2].name, "folder/");
    EXPECT_TRUE(reader.Entries()[3].isSymlink);
    EXPECT_FALSE(reader.Entries()[1].isSymlink || reader.Entries()[1].isDirectory);
    EXPECT_EQ(reader.Find("stored.bin"), 1);
    EXPECT_EQ(reader.Find("STORED.BIN"), -1);

    std::string data;
    EXPECT_EQ(reader.ReadEntry(1, 64, data), ZipResult::kOk);
    EXPECT_EQ(data, "stored bytes");
    EXPECT_EQ(reader.ReadEntry(0, 100002, data), ZipResult::kTooLarge);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(reader.ReadEntry(9, 64, data), ZipResult::kBadIndex);

    const std::string out = folder.File("out");
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    std::uint64_t lastProgress = 0;
    EXPECT_EQ(reader.ExtractTo(0, fd,
                               [&](std::uint64_t written) {
                                   lastProgress = written;
                                   return true;
                               }),
              ZipResult::kOk);
    ::close(fd);
    EXPECT_EQ(lastProgress, 100003u);
    EXPECT_SAME_BYTES(zip_testing::ReadBytes(out), std::string(100000, 'a') + "end");
}

TEST(ZipArchive, LyingDirectoriesAreCaught) {
    struct SCase {
        const char* name;
        bool storeEntry;
        void (*patch)(std::string&);
        ZipResult expected;
    };
    const SCase cases[] = {
        {"crc of a stored entry", true, [](std::string& b) { zip_testing::SetCrc(b, "e", 0x12345678u); },
         ZipResult::kCrcMismatch},
        {"crc of a deflated entry", false, [](std::string& b) { zip_testing::SetCrc(b, "e", 0x12345678u); },
         ZipResult::kCrcMismatch},
        {"declared size too small", false, [](std::string& b) { zip_testing::SetDeclaredSize(b, "e", 10); },
         ZipResult::kSizeMismatch},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CTempFolder folder;
        const std::string path = folder.File("p.zip");
        ZipWriter writer;
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(writer.AddFile("e", std::string(5000, 'x') + "tail", c.storeEntry));
        ASSERT_TRUE(writer.Close());
        std::string bytes = zip_testing::ReadBytes(path);
        c.patch(bytes);
        zip_testing::WriteBytes(path, bytes);

        ZipReader reader;
        if (!reader.Open(path)) {
            continue;  // a consistency check at open refused it: just as good
        }
        std::string data;
        const ZipResult result = reader.ReadEntry(0, 1 << 20, data);
        EXPECT_NE(result, ZipResult::kOk);
        EXPECT_TRUE(result == c.expected || result == ZipResult::kReadFailed)
            << ziparchive::ZipResultText(result);
        EXPECT_TRUE(data.empty());
    }
}

TEST(ZipArchive, NoArchiveOrTruncatedArchiveDoesNotOpen) {
    const CTempFolder folder;
    zip_testing::WriteBytes(folder.File("text.zip"), "just some text, no archive");
    const std::string full = zip_testing::ReadBytes(MakeArchive(folder, "full.zip"));
    zip_testing::WriteBytes(folder.File("cut.zip"), full.substr(0, full.size() / 2));
    for (const char* name : {"text.zip", "cut.zip", "missing.zip"}) {
        ZipReader reader;
        EXPECT_FALSE(reader.Open(folder.File(name))) << name;
        EXPECT_NE(reader.ErrorText().find(name), std::string::npos) << reader.ErrorText();
        EXPECT_TRUE(reader.Entries().empty());
    }
}

// A package name may be given to anything: only a regular file is opened, a pipe nobody writes to
// or a folder is refused at once, and no descriptor is left behind either way.
TEST(ZipArchive, OnlyARegularFileOpens) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const CTempFolder folder;
    const std::string full = MakeArchive(folder, "full.zip");
    ASSERT_EQ(::mkfifo(folder.File("pipe.libupg.zip").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.File("folder.libupg.zip").c_str(), 0700), 0);
    const auto openDescriptors = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            ++count;
        }
        return count;
    };
    EXPECT_EXIT(
        {
            ::alarm(5);  // ends an open that waits on the pipe
            const std::size_t before = openDescriptors();
            bool refused = true;
            for (const char* name : {"pipe.libupg.zip", "folder.libupg.zip"}) {
                ZipReader reader;
                refused = refused && !reader.Open(folder.File(name)) &&
                          reader.ErrorText().find(name) != std::string::npos;
            }
            ZipReader good;
            const bool opened = good.Open(full) && good.Entries().size() == 4;
            good.Close();
            std::_Exit(refused && opened && openDescriptors() == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
