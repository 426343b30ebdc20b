#include "platform/paths/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/other_user.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The room the program keeps below the folder for its socket ("/zephra/instance").
constexpr std::size_t kRoomBelow = 16;

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777u : 0u;
}

std::string HostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// The test's own home and temporary folder, short enough for a socket below the folders made there
// (also under a long TMPDIR), and a display of its own.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        fs::create_directory(Home());
        fs::create_directory(Temporary());
    }
    std::string Home() const { return m_temp.File("h"); }
    std::string Temporary() const { return m_temp.File("t"); }
    // The folder in the user's cache folder.
    std::string InCache() const { return Home() + "/.cache/zephra/runtime-" + HostName() + "-_7"; }

    CTempFolder m_temp{CTempFolder::SocketParent(60)};
    CScopedEnvironment m_home{"HOME", Home()};
    CScopedEnvironment m_cache{"XDG_CACHE_HOME", std::nullopt};
    CScopedEnvironment m_tmpdir{"TMPDIR", Temporary()};
    CScopedEnvironment m_display{"DISPLAY", ":7"};
};

TEST_F(RuntimeFolderTest, TheUsersOwnFolderIsTaken) {
    CTempFolder own(CTempFolder::SocketParent(kRoomBelow));
    const paths::CRuntimeFolder folder(own.Path().string(), kRoomBelow);
    EXPECT_EQ(folder.Kind(), paths::CRuntimeFolder::EKind::kSession);
    EXPECT_EQ(folder.Path(), own.Path().string());
    EXPECT_EQ(folder.Why(), "");
    EXPECT_FALSE(fs::exists(Home() + "/.cache"));
}

// Each preferred folder that is not the user's alone, or too long for a socket in it, gives way to
// the folder in the user's cache folder, which is made with mode 0700, and says why.
TEST_F(RuntimeFolderTest, AFolderNotTheUsersAloneGivesWayToOneInTheUsersCache) {
    CTempFolder elsewhere;
    const std::string open = m_temp.File("open");
    fs::create_directory(open);
    fs::permissions(open, fs::perms(0777));
    const std::string link = m_temp.File("link");
    fs::create_directory_symlink(elsewhere.Path(), link);
    const std::string file = m_temp.File("file");
    std::ofstream(file) << "";
    const std::string tooLong = m_temp.File(std::string(100, 'x'));
    fs::create_directory(tooLong);
    const struct {
        const char* name;
        std::string preferred;
        std::string why;
    } cases[] = {
        {"not set", "", "XDG_RUNTIME_DIR is not set"},
        {"relative", "run/user", "the runtime folder \"run/user\" is not an absolute folder"},
        {"missing", m_temp.File("missing"),
         "cannot inspect " + m_temp.File("missing") + ": No such file or directory"},
        {"open to others", open, open + " may be changed by other users"},
        {"a link", link, link + " is a link"},
        {"a file", file, file + " is not a folder"},
        {"too long for a socket", tooLong,
         tooLong + " is too long for a socket in it (" + std::to_string(tooLong.size()) +
             " bytes, at most 91)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const paths::CRuntimeFolder folder(c.preferred, kRoomBelow);
        EXPECT_EQ(folder.Kind(), paths::CRuntimeFolder::EKind::kHome);
        EXPECT_EQ(folder.Path(), InCache());
        EXPECT_EQ(folder.Why(), c.why);
        EXPECT_EQ(ModeOf(InCache()), 0700u);
    }
}

// XDG_CACHE_HOME comes before the home's .cache; the display keeps sessions apart, and a folder of
// the user's left open is closed.
TEST_F(RuntimeFolderTest, TheCacheFolderIsTheUsersChoiceAndEachDisplayHasItsOwn) {
    const std::string cache = m_temp.File("c");
    CScopedEnvironment cacheHome("XDG_CACHE_HOME", cache);
    const std::string expected = cache + "/zephra/runtime-" + HostName() + "-_7";
    fs::create_directories(expected);
    fs::permissions(expected, fs::perms(0755));
    {
        const paths::CRuntimeFolder folder("", kRoomBelow);
        EXPECT_EQ(folder.Path(), expected);
        EXPECT_EQ(ModeOf(expected), 0700u);
    }
    CScopedEnvironment otherDisplay("DISPLAY", "host:12.0");
    const paths::CRuntimeFolder folder("", kRoomBelow);
    EXPECT_EQ(folder.Path(), cache + "/zephra/runtime-" + HostName() + "-host_12.0");
    EXPECT_FALSE(fs::exists(Home() + "/.cache"));
}

// Where no folder in the user's cache can be had, a fresh folder of the run is made in the temporary
// folder and removed with the object, with what was put in it.
TEST_F(RuntimeFolderTest, WithoutACacheFolderAFreshFolderOfTheRunIsTaken) {
    fs::create_directories(Home() + "/.cache");
    std::ofstream(Home() + "/.cache/zephra") << "";
    std::string path;
    {
        const paths::CRuntimeFolder folder("", kRoomBelow);
        EXPECT_EQ(folder.Kind(), paths::CRuntimeFolder::EKind::kFresh);
        path = folder.Path();
        EXPECT_EQ(fs::path(path).parent_path().string(), Temporary());
        EXPECT_EQ(fs::path(path).filename().string().substr(0, 7), "zephra-");
        EXPECT_EQ(ModeOf(path), 0700u);
        EXPECT_EQ(folder.Why(),
                  "XDG_RUNTIME_DIR is not set, and " + Home() + "/.cache/zephra is not a folder");
        std::ofstream(path + "/left") << "x";
    }
    EXPECT_FALSE(fs::exists(path));
}

// No name another user can make first keeps the program from a folder: neither the names earlier
// versions and Qt take in the temporary folder, nor another user's runtime folder, nor a folder of
// another user's in the cache. A folder that is another user's is neither taken nor changed.
TEST_F(RuntimeFolderTest, NamesAnotherUserTookFirstGiveWay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making folders of another user needs root; CI runs the tests as root";
    }
    const test_users::SUser other = test_users::Unprivileged();
    for (const std::string& name :
         {"zephra-runtime-" + std::to_string(::geteuid()), std::string("runtime-root")}) {
        fs::create_directory(Temporary() + "/" + name);
        ASSERT_TRUE(test_users::GiveTo(Temporary() + "/" + name, other));
    }
    const std::string theirs = m_temp.File("theirs");
    fs::create_directory(theirs);
    fs::permissions(theirs, fs::perms(0700));
    ASSERT_TRUE(test_users::GiveTo(theirs, other));
    {
        const paths::CRuntimeFolder folder(theirs, kRoomBelow);
        EXPECT_EQ(folder.Kind(), paths::CRuntimeFolder::EKind::kHome);
        EXPECT_EQ(folder.Path(), InCache());
        EXPECT_EQ(folder.Why(), theirs + " belongs to another user (uid " + std::to_string(other.uid) + ")");
    }
    fs::remove_all(Home() + "/.cache");
    fs::create_directories(Home() + "/.cache/zephra");
    ASSERT_TRUE(test_users::GiveTo(Home() + "/.cache/zephra", other));
    const paths::CRuntimeFolder folder(theirs, kRoomBelow);
    EXPECT_EQ(folder.Kind(), paths::CRuntimeFolder::EKind::kFresh);
    EXPECT_EQ(fs::path(folder.Path()).parent_path().string(), Temporary());
    EXPECT_EQ(folder.Why(), theirs + " belongs to another user (uid " + std::to_string(other.uid) +
                                "), and " + Home() + "/.cache/zephra belongs to another user (uid " +
                                std::to_string(other.uid) + ")");
    EXPECT_TRUE(fs::is_empty(Home() + "/.cache/zephra"));
    EXPECT_TRUE(fs::is_empty(theirs));
}

// A temporary folder too long for a socket in a fresh folder gives way to /tmp, where the fresh
// folder is made and removed as anywhere else.
TEST_F(RuntimeFolderTest, ATemporaryFolderTooLongForASocketGivesWayToTmp) {
    fs::create_directories(Home() + "/.cache");
    std::ofstream(Home() + "/.cache/zephra") << "";  // no cache folder to be had
    const std::string longTemporary = m_temp.File(std::string(100, 'x'));
    fs::create_directory(longTemporary);
    CScopedEnvironment longTmpdir("TMPDIR", longTemporary);
    std::string path;
    {
        const paths::CRuntimeFolder folder("", kRoomBelow);
        EXPECT_EQ(folder.Kind(), paths::CRuntimeFolder::EKind::kFresh);
        path = folder.Path();
        EXPECT_EQ(fs::path(path).parent_path().string(), "/tmp");
        EXPECT_EQ(folder.Why(),
                  "XDG_RUNTIME_DIR is not set, and " + Home() + "/.cache/zephra is not a folder");
    }
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
