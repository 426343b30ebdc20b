// The program makes its user files only in folders of the user who runs it: never in another user's
// home (as a super-user started with that user's HOME would), never through a link that user made, nor
// in a folder every user, or a group with another member, may change.
#include "platform/paths/own_folder.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "platform/paths/known_folders.h"
#include "testing/other_user.h"
#include "testing/private_mounts.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace {

namespace fs = std::filesystem;

// What a path is checked for: a folder the program makes its files in (WhyNotOwnFolder), or what is
// read or loaded through it (WhyNotOwnPath).
enum class EUse { kMake, kRead };

// One folder the program would make files in, or read through: `make` arranges what lies on the way
// in `root` and returns the path; `refused` is what the answer names ("" when the path is the user's
// own).
struct SOwnFolderCase {
    const char* name;
    fs::path (*make)(const fs::path& root, const test_users::SUser& other);
    const char* refused;
    bool needsOtherUser;
    EUse use = EUse::kMake;
    friend void PrintTo(const SOwnFolderCase& row, std::ostream* out) { *out << row.name; }
};

// Makes `folder` (and the folders above it) and gives it to `user`.
void MakeFolderOf(const fs::path& folder, const test_users::SUser& user) {
    fs::create_directories(folder);
    ASSERT_TRUE(test_users::GiveTo(folder, user));
}

const SOwnFolderCase kOwnFolderCases[] = {
    {"OwnFolder",
     [](const fs::path& root, const test_users::SUser&) {
         fs::create_directories(root / "own");
         return root / "own";
     },
     "", false},
    {"MissingFoldersBelowAnOwnFolder",
     [](const fs::path& root, const test_users::SUser&) { return root / "a/b/c"; }, "", false},
    {"AnotherUsersHome",
     [](const fs::path& root, const test_users::SUser& other) {
         MakeFolderOf(root / "home", other);
         return root / "home/.local/share/Harvane";
     },
     "/home belongs to another user (uid ", true},
    {"OwnLinkIntoAnotherUsersHome",
     [](const fs::path& root, const test_users::SUser& other) {
         MakeFolderOf(root / "home/.config", other);
         fs::create_symlink(root / "home/.config", root / "mine");
         return root / "mine/zephra";
     },
     "/home/.config belongs to another user (uid ", true},
    {"ThatUsersLinkToASystemFolder",
     [](const fs::path& root, const test_users::SUser& other) {
         fs::create_directories(root / "etc");
         MakeFolderOf(root / "home", other);
         fs::create_symlink(root / "etc", root / "home/.config");
         EXPECT_EQ(::lchown((root / "home/.config").c_str(), other.uid, other.gid), 0);
         return root / "home/.config/zephra";
     },
     "/home belongs to another user (uid ", true},
    {"FolderEveryUserMayChange",
     [](const fs::path& root, const test_users::SUser&) {
         fs::create_directories(root / "open");
         fs::permissions(root / "open", fs::perms::all);
         return root / "open/zephra";
     },
     "/open may be changed by every user", false},
    {"OwnFolderInAStickySharedFolder",
     [](const fs::path& root, const test_users::SUser&) {
         fs::create_directories(root / "tmp/mine");
         fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
         return root / "tmp/mine/zephra";
     },
     "", false},
    {"AnotherUsersFolderInAStickySharedFolder",
     [](const fs::path& root, const test_users::SUser& other) {
         MakeFolderOf(root / "tmp/theirs", other);
         fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
         return root / "tmp/theirs/zephra";
     },
     "/tmp/theirs belongs to another user (uid ", true},
    // A group another user belongs to (the unprivileged user's own group) may change it as every user
    // may; the super-user's group, with nobody else in it, changes nothing.
    {"FolderAGroupWithAnotherMemberMayChange",
     [](const fs::path& root, const test_users::SUser& other) {
         fs::create_directories(root / "group");
         EXPECT_EQ(::chown((root / "group").c_str(), 0, other.gid), 0);
         fs::permissions(root / "group", fs::perms(02775));
         return root / "group/zephra";
     },
     "/group may be changed by the other members of the group ", true},
    {"FolderOfTheSuperUsersGroup",
     [](const fs::path& root, const test_users::SUser&) {
         fs::create_directories(root / "group");
         EXPECT_EQ(::chown((root / "group").c_str(), 0, 0), 0);
         fs::permissions(root / "group", fs::perms(0775));
         return root / "group/zephra";
     },
     "", true},
    // A spool of a service's group, as /var/mail is the "mail" account's: no account but the
    // super-user is trusted as the super-user is.
    {"FolderOfTheMailGroupAsTheMailSpoolIs",
     [](const fs::path& root, const test_users::SUser&) {
         fs::create_directories(root / "mail");
         const struct group* mail = ::getgrnam("mail");
         EXPECT_NE(mail, nullptr) << "no group mail";
         EXPECT_EQ(::chown((root / "mail").c_str(), 0, mail != nullptr ? mail->gr_gid : 0), 0);
         fs::permissions(root / "mail", fs::perms(02775));
         return root / "mail/zephra";
     },
     "/mail may be changed by the other members of the group mail", true},
    {"AnotherUsersFolderInAStickyGroupFolder",
     [](const fs::path& root, const test_users::SUser& other) {
         MakeFolderOf(root / "shared/theirs", other);
         EXPECT_EQ(::chown((root / "shared").c_str(), 0, other.gid), 0);
         fs::permissions(root / "shared", fs::perms(01775));
         return root / "shared/theirs/zephra";
     },
     "/shared/theirs belongs to another user (uid ", true},
    {"AFileInTheWay",
     [](const fs::path& root, const test_users::SUser&) {
         std::ofstream(root / "file") << "x";
         return root / "file/zephra";
     },
     "/file is not a folder", false},
    // Read through: a sticky folder every user may write is trusted only for what the user or the
    // super-user owns in it, and a name that is not there yet is anybody's to make.
    {"AStickySharedFolderReadThrough",
     [](const fs::path& root, const test_users::SUser&) {
         fs::create_directories(root / "tmp");
         fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
         return root / "tmp";
     },
     "/tmp may be changed by every user", false, EUse::kRead},
    {"OwnFolderInAStickySharedFolderReadThrough",
     [](const fs::path& root, const test_users::SUser&) {
         fs::create_directories(root / "tmp/mine/styles");
         fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
         return root / "tmp/mine";
     },
     "", false, EUse::kRead},
    {"AnotherUsersFileInAStickySharedFolderReadThrough",
     [](const fs::path& root, const test_users::SUser& other) {
         fs::create_directories(root / "tmp");
         std::ofstream(root / "tmp/theirs.conf") << "x";
         EXPECT_TRUE(test_users::GiveTo(root / "tmp/theirs.conf", other));
         fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
         return root / "tmp/theirs.conf";
     },
     "/tmp/theirs.conf belongs to another user (uid ", true, EUse::kRead},
    {"ANameNotThereInAStickySharedFolderReadThrough",
     [](const fs::path& root, const test_users::SUser&) {
         fs::create_directories(root / "tmp");
         fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
         return root / "tmp/none/plugins";
     },
     "/tmp/none is not there, and ", false, EUse::kRead},
    {"AStickyGroupFolderReadThrough",
     [](const fs::path& root, const test_users::SUser& other) {
         fs::create_directories(root / "team");
         EXPECT_EQ(::chown((root / "team").c_str(), 0, other.gid), 0);
         fs::permissions(root / "team", fs::perms(03775));
         return root / "team";
     },
     "/team may be changed by the other members of the group ", true, EUse::kRead},
};

class OwnFolder : public ::testing::TestWithParam<SOwnFolderCase> {};

TEST_P(OwnFolder, IsTheUsersOwnOrNamesWhatIsInTheWay) {
    if (GetParam().needsOtherUser) {
        if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    const test_users::SUser other = test_users::Unprivileged();
    const fs::path folder = GetParam().make(temp.Path(), other);
    if (GetParam().use == EUse::kRead) {
        const std::string why = paths::WhyNotOwnPath(folder.string());
        EXPECT_EQ(why.empty(), std::string(GetParam().refused).empty()) << why;
        if (!why.empty()) {
            EXPECT_EQ(why.rfind(temp.Path().string() + GetParam().refused, 0), 0u) << why;
        }
        return;
    }
    const std::string why = paths::WhyNotOwnFolder(folder.string());
    if (std::string(GetParam().refused).empty()) {
        EXPECT_EQ(why, "");
        EXPECT_TRUE(paths::CreateFolderTree(folder.string(), 0700));
        EXPECT_TRUE(fs::is_directory(folder));
        return;
    }
    EXPECT_NE(why.find(temp.Path().string() + GetParam().refused), std::string::npos) << why;
    // Nothing is made there.
    std::error_code error;
    const auto before = fs::status(folder, error).type();
    EXPECT_FALSE(paths::CreateFolderTree(folder.string(), 0700));
    EXPECT_EQ(fs::status(folder, error).type(), before);
    EXPECT_FALSE(fs::exists(temp.Path() / "etc/zephra"));
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnFolder, ::testing::ValuesIn(kOwnFolderCases),
                         [](const ::testing::TestParamInfo<SOwnFolderCase>& row) { return row.param.name; });

// A user of the database other than the super-user and `other` whose own group is named as the user
// (a personal group); nobody's name when there is none.
test_users::SUser UserWithAPersonalGroup(const test_users::SUser& other) {
    test_users::SUser found;
    ::setpwent();
    while (const passwd* user = ::getpwent()) {
        const struct group* own = ::getgrgid(user->pw_gid);
        if (user->pw_uid != 0 && user->pw_uid != other.uid && own != nullptr &&
            std::string(own->gr_name) == user->pw_name) {
            found = {user->pw_uid, user->pw_gid, user->pw_name};
            break;
        }
    }
    ::endpwent();
    return found;
}

// A folder a group may write is another user's when the group may hold one: a member or an
// administrator only its shadow names, or anybody with its password, as much as a member of the group
// database; a group of nobody but the super-user is not. Where the shadow cannot be read (an ordinary
// user), any group but the user's own personal one may hold anybody. The groups are the test's own,
// seen only by the child that checks.
TEST(OwnFolderOfAGroup, AGroupThatMayHoldAnotherUserMayChangeIt) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    fs::permissions(temp.Path(), fs::perms(0755));
    const test_users::SUser other = test_users::Unprivileged();
    const test_users::SUser root{0, 0, "root"};
    const test_users::SUser personal = UserWithAPersonalGroup(other);
    const gid_t gid = test_mounts::UnknownGroupId();
    const struct {
        const char* name;
        const char* members;        // in the group database
        std::string shadowMembers;  // in its shadow
        const char* password;       // the shadow's
        std::string administrators;
        test_users::SUser as;
        gid_t group;  // the folder's
        bool refused;
    } cases[] = {
        {"AMemberOnlyTheShadowNames", "", other.name, "!", "", root, gid, true},
        {"AnAdministratorOnlyTheShadowNames", "", "", "!", other.name, root, gid, true},
        {"APassword", "", "", "$6$zephra$0123456789abcdef", "", root, gid, true},
        {"AMemberTheDatabaseDoesNotKnow", "", "no-such-user-zephra", "!", "", root, gid, true},
        {"NobodyButTheSuperUser", "root", "root", "!", "root", root, gid, false},
        {"NobodyAsAnOrdinaryUserWhoCannotReadTheShadow", "", "", "!", "", other, gid, true},
        {"TheirOwnPersonalGroupAsAnOrdinaryUser", "", "", "!", "", personal, personal.gid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.as.uid == other.uid && c.group == personal.gid && personal.uid == other.uid) {
            continue;  // no user with a personal group in the database
        }
        const fs::path folder = temp.Path() / c.name;
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), 0, c.group), 0);
        fs::permissions(folder, fs::perms(02775));
        test_mounts::CPrivateMounts mounts;
        mounts.AddGroup("zephragrp", gid, c.members, c.shadowMembers, c.password, c.administrators);
        ASSERT_EQ(mounts.Error(), "");
        const std::string why = test_users::RunAs(
            c.as, [&] { return paths::WhyNotOwnFolder((folder / "zephra").string()); },
            [&mounts] { return mounts.Enter(); });
        if (c.refused) {
            EXPECT_EQ(why.rfind(folder.string() + " may be changed by the other members of the group ", 0),
                      0u)
                << why;
        } else {
            EXPECT_EQ(why, "");
        }
    }
}

// Debian makes /usr/local the super-user's and the group staff's, mode 2775: its members may install
// programs the super-user runs, so what they may change is the super-user's own, also for a user who
// cannot read the group shadow, and /usr/local/share is no alarm. A group that may write none of the
// super-user's program folders is no administrators' group.
TEST(OwnFolderOfAGroup, TheAdministratorsGroupIsTrustedAsTheSuperUser) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    fs::permissions(temp.Path(), fs::perms(0755));
    const struct group* staff = ::getgrnam("staff");
    ASSERT_NE(staff, nullptr) << "no group staff";
    const fs::path shared = temp.Path() / "shared";
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, staff->gr_gid), 0);
    fs::permissions(shared, fs::perms(02775));
    const test_users::SUser other = test_users::Unprivileged();
    for (const bool stock : {true, false}) {
        SCOPED_TRACE(stock ? "/usr/local as Debian installs it" : "/usr/local of the super-user's alone");
        test_mounts::CPrivateMounts mounts;
        if (stock) {
            ASSERT_TRUE(mounts.AddStockLocalFolder());
        } else {
            mounts.AddProgram("/usr/local/bin/zephra-none", "#!/bin/sh\n");
        }
        ASSERT_EQ(mounts.Error(), "");
        for (const test_users::SUser& as : {other, test_users::SUser{0, 0, "root"}}) {
            SCOPED_TRACE(as.name);
            const std::string why = test_users::RunAs(
                as,
                [&] {
                    return (stock ? paths::WhyNotOwnPath("/usr/local/share/fonts") : std::string()) +
                           paths::WhyNotOwnPath(shared.string()) +
                           paths::WhyNotOwnFolder((shared / "zephra").string());
                },
                [&mounts] { return mounts.Enter(); });
            // The super-user reads the shadow: staff holds nobody else.
            if (stock || as.uid == 0) {
                EXPECT_EQ(why, "");
            } else {
                EXPECT_EQ(
                    why.rfind(shared.string() + " may be changed by the other members of the group staff", 0),
                    0u)
                    << why;
            }
        }
    }
}

TEST(OwnFolderOfAnotherUser, TheirOwnHomeIsTheirsToMakeFilesIn) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    const test_users::SUser other = test_users::Unprivileged();
    MakeFolderOf(temp.Path() / "home", other);
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::others_exec);
    const std::string folder = (temp.Path() / "home/.local/share").string();
    EXPECT_EQ(test_users::RunAs(other,
                                [&] {
                                    const std::string why = paths::WhyNotOwnFolder(folder);
                                    return why.empty() && paths::CreateFolderTree(folder, 0700)
                                               ? std::string()
                                               : "refused: " + why;
                                }),
              "");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(paths::WhyNotOwnFolder("relative/x"), "\"relative/x\" is not an absolute folder");
}

// What a variable may name at the end of a path, a file, a socket or a pipe, is the user's own when it
// and every folder on the way to it belong to the user or the super-user, and nobody else may change a
// file's content; another user's is named.
TEST(OwnPath, AFileOrSocketAtItsEndIsTheUsersOrNamedAsAnotherUsers) {
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    std::ofstream(temp.Path() / "file") << "x";
    ASSERT_EQ(::mkfifo((temp.Path() / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(paths::WhyNotOwnPath((temp.Path() / "file").string()), "");
    EXPECT_EQ(paths::WhyNotOwnPath((temp.Path() / "pipe").string()), "");
    EXPECT_EQ(paths::WhyNotOwnPath((temp.Path() / "missing/x").string()), "");
    EXPECT_EQ(paths::WhyNotOwnPath("/usr/bin/env"), "");
    fs::create_directories(temp.Path() / "open");
    fs::permissions(temp.Path() / "open", fs::perms::all);
    std::ofstream(temp.Path() / "open/file") << "x";
    EXPECT_EQ(paths::WhyNotOwnPath((temp.Path() / "open/file").string()),
              (temp.Path() / "open").string() + " may be changed by every user");
    EXPECT_EQ(paths::WhyNotOwnPath("relative"), "\"relative\" is not an absolute path");
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::SUser other = test_users::Unprivileged();
    ASSERT_TRUE(test_users::GiveTo(temp.Path() / "file", other));
    EXPECT_EQ(
        paths::WhyNotOwnPath((temp.Path() / "file").string()),
        (temp.Path() / "file").string() + " belongs to another user (uid " + std::to_string(other.uid) + ")");
    // Behind the super-user's private folder lies nothing another user could read or run.
    fs::create_directories(temp.Path() / "private/bin");
    fs::permissions(temp.Path() / "private", fs::perms::owner_all);
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::others_exec);
    EXPECT_EQ(test_users::RunAs(other,
                                [&] { return paths::WhyNotOwnPath((temp.Path() / "private/bin").string()); }),
              "");
    // What a file holds is another user's to change when a group with another member, or every user,
    // may write it.
    std::ofstream(temp.Path() / "shared") << "x";
    ASSERT_EQ(::chown((temp.Path() / "shared").c_str(), 0, other.gid), 0);
    for (const auto& [mode, who] :
         {std::pair{0664, std::string("the other members of the group ")},
          std::pair{0646, std::string("every user")}, std::pair{0644, std::string()}}) {
        SCOPED_TRACE(mode);
        fs::permissions(temp.Path() / "shared", fs::perms(mode));
        const std::string why = paths::WhyNotOwnPath((temp.Path() / "shared").string());
        EXPECT_EQ(
            why.rfind(who.empty() ? "" : (temp.Path() / "shared").string() + " may be changed by " + who, 0),
            0u)
            << why;
        EXPECT_EQ(why.empty(), who.empty()) << why;
    }
    fs::create_symlink(temp.Path() / "file", temp.Path() / "link");
    EXPECT_EQ(
        paths::WhyNotOwnPath((temp.Path() / "link").string()),
        (temp.Path() / "file").string() + " belongs to another user (uid " + std::to_string(other.uid) + ")");
}

// What is loaded from below a folder (plugins by their kind in sub-folders): every folder and file
// there, and where links lead, is the user's own and no other user's to change; a tree larger than the
// bound cannot be told.
TEST(OwnPathBelow, EveryFolderAndFileBelowIsTheUsersOwn) {
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    const bool asRoot = test_users::WhyNoOtherUser().empty();
    const test_users::SUser other = test_users::Unprivileged();
    const auto plugins = [&temp](const std::string& name) {
        const fs::path folder = temp.Path() / name;
        fs::create_directories(folder / "styles");
        fs::create_directories(folder / "imageformats/deeper");
        std::ofstream(folder / "styles/libzstyle.so") << "x";
        std::ofstream(folder / "imageformats/deeper/libzimg.so") << "x";
        return folder;
    };
    fs::create_directories(temp.Path() / "open");
    fs::permissions(temp.Path() / "open", fs::perms::all);
    const struct {
        const char* name;
        std::function<fs::path()> make;
        std::string refused;  // what the clause begins with, below the case's folder; "" for nothing
        paths::EInTheWay kind;
        bool needsOtherUser;
    } cases[] = {
        {"AllOwn", [&] { return plugins("own"); }, "", paths::EInTheWay::kNothing, false},
        {"AFileEveryUserMayWrite",
         [&] {
             const fs::path folder = plugins("openfile");
             fs::permissions(folder / "imageformats/deeper/libzimg.so", fs::perms(0646));
             return folder;
         },
         "/imageformats/deeper/libzimg.so may be changed by every user", paths::EInTheWay::kChangeable,
         false},
        {"AStickyFolderEveryUserMayWrite",
         [&] {
             const fs::path folder = plugins("sticky");
             fs::permissions(folder / "styles", fs::perms::all | fs::perms::sticky_bit);
             return folder;
         },
         "/styles may be changed by every user", paths::EInTheWay::kChangeable, false},
        {"ALinkToAFolderEveryUserMayWrite",
         [&] {
             const fs::path folder = plugins("link");
             fs::create_directory_symlink(temp.Path() / "open", folder / "styles/more");
             return folder;
         },
         "", paths::EInTheWay::kChangeable, false},
        {"AnotherUsersPlugin",
         [&] {
             const fs::path folder = plugins("theirs");
             EXPECT_TRUE(test_users::GiveTo(folder / "styles/libzstyle.so", other));
             return folder;
         },
         "/styles/libzstyle.so belongs to another user (uid " + std::to_string(other.uid) + ")",
         paths::EInTheWay::kAnotherUsers, true},
        {"NoFolder", [&] { return temp.Path() / "own/styles/libzstyle.so"; }, "", paths::EInTheWay::kNothing,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOtherUser && !asRoot) {
            continue;
        }
        const fs::path folder = c.make();
        std::string why;
        EXPECT_EQ(paths::CFolderChecks(100).WhatIsInTheWayBelow(folder.string(), &why), c.kind) << why;
        if (c.kind == paths::EInTheWay::kNothing) {
            EXPECT_EQ(why, "");
        } else if (!c.refused.empty()) {
            EXPECT_EQ(why.rfind(folder.string() + c.refused, 0), 0u) << why;
        }
    }
    // A link is checked where it leads.
    std::string why;
    EXPECT_EQ(paths::CFolderChecks(100).WhatIsInTheWayBelow((temp.Path() / "link").string(), &why),
              paths::EInTheWay::kChangeable);
    EXPECT_EQ(why, (temp.Path() / "open").string() + " may be changed by every user");
    // Past the bound nothing more is listed, and what is not listed decides nothing: it lies in folders
    // found to be the user's alone, where only the user and the super-user can have put it. The size of
    // what is the user's tells nothing of another user.
    const fs::path openFile = temp.Path() / "openfile";
    for (const auto& [bound, kind] : {std::pair{std::size_t{100}, paths::EInTheWay::kChangeable},
                                      std::pair{std::size_t{3}, paths::EInTheWay::kNothing}}) {
        SCOPED_TRACE("at most " + std::to_string(bound) + " entries");
        EXPECT_EQ(paths::CFolderChecks(bound).WhatIsInTheWayBelow(openFile.string(), &why), kind) << why;
        EXPECT_EQ(why.empty(), kind == paths::EInTheWay::kNothing) << why;
    }
}

// Each real folder below is listed once, whatever leads to it: links to itself, to its parent and
// from a sub-folder back up, and the spellings of a folder asked about again. A bound of exactly the
// entries there are reaches the file every user may write two folders down, behind them all.
TEST(OwnPathBelow, EachRealFolderIsListedOnceWhateverLeadsToIt) {
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    const fs::path tree = temp.Path() / "tree";
    const fs::path plugins = tree / "plugins";
    fs::create_directories(plugins / "styles/deeper");
    for (const char* name : {"a", "b"}) {
        fs::create_directory_symlink(".", plugins / name);
    }
    fs::create_directory_symlink("..", plugins / "up");
    fs::create_directory_symlink("../..", plugins / "styles/back");
    std::ofstream(plugins / "styles/deeper/libzstyle.so") << "x";
    fs::permissions(plugins / "styles/deeper/libzstyle.so", fs::perms(0646));
    // plugins: a, b, up, styles; tree: plugins; styles: back, deeper; deeper: libzstyle.so.
    constexpr std::size_t kEntries = 8;
    paths::CFolderChecks checks(kEntries);
    const std::string open =
        (plugins / "styles/deeper/libzstyle.so").string() + " may be changed by every user";
    for (const fs::path& asked : {plugins, fs::path(plugins.string() + "//"), plugins / "a/b/up/plugins"}) {
        SCOPED_TRACE(asked.string());
        std::string why;
        EXPECT_EQ(checks.WhatIsInTheWayBelow(asked.string(), &why), paths::EInTheWay::kChangeable);
        EXPECT_EQ(why, open);
    }
}

// The kernel's own file systems (/proc, /sys) hold its state, no code to load: a link to them is not
// followed into them, where the folders of another user's processes would make a user's own folder
// another user's.
TEST(OwnPathBelow, TheKernelsOwnFileSystemsAreNotListed) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // A process of another user's, whose folder in /proc is theirs (as the kernel shows it once the
    // process may be dumped again after its change of user).
    const test_users::SUser other = test_users::Unprivileged();
    const pid_t theirs = ::fork();
    ASSERT_GE(theirs, 0);
    if (theirs == 0) {
        if (test_users::DropTo(other) && ::prctl(PR_SET_DUMPABLE, 1) == 0) {
            ::pause();
        }
        ::_exit(0);
    }
    const struct SEnded {
        pid_t pid;
        ~SEnded() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } ended{theirs};
    const std::string theirFolder = "/proc/" + std::to_string(theirs);
    struct stat info {};
    ASSERT_TRUE(test_waits::PollUntil([&] {
        return ::stat(theirFolder.c_str(), &info) == 0 && info.st_uid == other.uid;
    })) << "their process did not become theirs";
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    for (const char* system : {"/proc", "/sys"}) {
        fs::create_directory_symlink(system, temp.Path() / fs::path(system).filename());
    }
    std::string why;
    EXPECT_EQ(paths::CFolderChecks().WhatIsInTheWayBelow(temp.Path().string(), &why),
              paths::EInTheWay::kNothing)
        << why;
    EXPECT_EQ(paths::WhyNotOwnPath(theirFolder),
              theirFolder + " belongs to another user (uid " + std::to_string(other.uid) + ")");
}

}  // namespace
