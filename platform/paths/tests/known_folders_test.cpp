/*
 * Tests the known-folder helpers against real folders and a controlled environment: clean-path
 * rules, the data home taken from XDG_DATA_HOME and then HOME, folder tree creation, the
 * executable's folder, and path joining. ScopedEnv sets a variable and restores its earlier value,
 * or its absence, when the scope ends, so each braced block sees only its own settings.
 */
#include "platform/paths/known_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/temp_folder.h"

namespace {

// Sets an environment variable for the test's lifetime and restores the old value after.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv, because the pointer getenv returned may
    // not stay valid once the variable changes.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_hadOld = old != nullptr;
        if (m_hadOld) {
            m_old = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (m_hadOld) {
            ::setenv(m_name, m_old.c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    bool m_hadOld = false;
    std::string m_old;
};

TEST(KnownFolders, CleanAbsolutePaths) {
    struct Case {
        const char* name;
        std::string path;
        bool clean;
    };
    // The length limit covers the whole path: a slash plus kMaxPathBytes - 1 letters (exactly
    // kMaxPathBytes bytes) passes, and one more letter fails.
    const Case cases[] = {
        {"root", "/", true},
        {"plain", "/data/zephra", true},
        {"dot and doubled slash", "/data/./x//y", true},
        {"dots inside a name", "/data/a..b/...", true},
        {"relative", "data/zephra", false},
        {"empty", "", false},
        {"parent component", "/a/../b", false},
        {"trailing parent", "/a/..", false},
        {"line feed", "/a\nb", false},
        {"tab", "/a\tb", false},
        {"delete character", "/a\x7f", false},
        {"too long", "/" + std::string(paths::kMaxPathBytes, 'a'), false},
        {"longest allowed", "/" + std::string(paths::kMaxPathBytes - 1, 'a'), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths::IsCleanAbsolutePath(c.path), c.clean) << c.name;
    }
}

TEST(KnownFolders, UserDataHomeFollowsXdgThenHome) {
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    const std::string xdg = temp.File("xdg/data");
    {
        // The trailing slash must be trimmed from the result. UserDataHome(false) must not create
        // the folder, while UserDataHome(true) creates it with mode 0700.
        ScopedEnv data("XDG_DATA_HOME", (xdg + "/").c_str());
        EXPECT_EQ(paths::UserDataHome(false), xdg);
        struct stat info {};
        EXPECT_NE(::stat(xdg.c_str(), &info), 0) << "not made without create";
        EXPECT_EQ(paths::UserDataHome(true), xdg);
        ASSERT_EQ(::stat(xdg.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777u, 0700u);
    }
    {
        // A relative XDG_DATA_HOME is passed over in favour of HOME/.local/share.
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        ScopedEnv home("HOME", temp.Path().c_str());
        EXPECT_EQ(paths::UserDataHome(false), temp.File(".local/share"));
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        // With no XDG_DATA_HOME and an empty HOME there is no data home, so the result is empty.
        ScopedEnv home("HOME", "");
        EXPECT_EQ(paths::UserDataHome(false), "");
    }
}

TEST(KnownFolders, CreateFolderTreeMakesEveryLevel) {
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    EXPECT_TRUE(paths::CreateFolderTree(temp.File("a/b/c"), 0700));
    EXPECT_TRUE(paths::CreateFolderTree(temp.File("a/b/c"), 0700)) << "existing folder";
    EXPECT_FALSE(paths::CreateFolderTree("relative/x", 0700));
    // A file in the way is not a folder.
    std::ofstream(temp.File("file")) << "x";
    // A regular file partway along the path blocks the tree, so creation fails instead of
    // replacing the file.
    EXPECT_FALSE(paths::CreateFolderTree(temp.File("file/sub"), 0700));
}

TEST(KnownFolders, ExecutableFolderHoldsThisTest) {
    const std::string folder = paths::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(paths::ExecutablePath().rfind(folder, 0), 0u);
}

TEST(KnownFolders, JoinPathDoesNotDoubleSlashes) {
    EXPECT_EQ(paths::JoinPath("/", "SOD"), "/SOD");
    EXPECT_EQ(paths::JoinPath("/data", "SOD"), "/data/SOD");
    EXPECT_EQ(paths::JoinPath("/data/", "SOD"), "/data/SOD");
}

}  // namespace
