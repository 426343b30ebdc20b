/*
 * Tests WriteNewFile inside a temporary folder made for each test. The full text must land, with
 * and without a flush to disk, in a file closed to group and others. An existing file, a link, or
 * a missing folder must make it fail with the matching errno, and an existing file must keep its
 * content.
 */
#include "platform/paths/new_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class NewFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.Ok()); }
    // Returns a path inside this test's own temporary folder, which SetUp has checked was made.
    fs::path In(const char* name) const { return m_temp.Path() / name; }

    CTempFolder m_temp;
};

TEST_F(NewFileTest, HoldsTheWholeTextForItsOwnerOnly) {
    const std::string text(200000, 'z');  // more than one pipe's or page's worth
    for (const paths::ENewFileFlush flush : {paths::ENewFileFlush::kNone, paths::ENewFileFlush::kToDisk}) {
        const fs::path file = In(flush == paths::ENewFileFlush::kNone ? "plain" : "flushed");
        ASSERT_TRUE(paths::WriteNewFile(file.string(), text, flush)) << file;
        EXPECT_EQ(Text(file), text);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0077, 0u) << "others may read " << file;
    }
    ASSERT_TRUE(paths::WriteNewFile(In("empty").string(), "", paths::ENewFileFlush::kNone));
    EXPECT_EQ(fs::file_size(In("empty")), 0u);
}

// Neither a file that stands at the path nor a link there is written into or followed.
TEST_F(NewFileTest, NeverWritesOverWhatIsThereNorThroughALink) {
    std::ofstream(In("kept")) << "theirs";
    fs::create_symlink(In("elsewhere"), In("link"));
    for (const char* name : {"kept", "link"}) {
        errno = 0;
        EXPECT_FALSE(paths::WriteNewFile(In(name).string(), "mine", paths::ENewFileFlush::kToDisk)) << name;
        // The link counts as an existing name too: the call fails with EEXIST, and the link's
        // target "elsewhere" is never created.
        EXPECT_EQ(errno, EEXIST) << name;
    }
    EXPECT_EQ(Text(In("kept")), "theirs");
    EXPECT_FALSE(fs::exists(In("elsewhere")));
    errno = 0;
    // A missing parent folder fails with ENOENT rather than being created.
    EXPECT_FALSE(paths::WriteNewFile(In("no-folder/file").string(), "mine", paths::ENewFileFlush::kNone));
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
