// Real zephra processes (the state driver) on a library folder that every installing user may write:
// start-up recovery leaves a "Saved" folder the installer did not make, a link named "Saved" and a
// private folder with a staging name alone, as the user and as another user who could delete the
// files; an install attempt says that such a "Saved" blocks installing; and an interrupted
// installation that recovery cannot undo is told with its cause and what to do at every start, never
// as a bare extraction error.
#include <sys/stat.h>

#include <fstream>

#include "app/tests/startup/library_process_support.h"
#include "app/upgrade/library_swap.h"
#include "testing/other_user.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;
using library_process::CDriver;
using library_process::CSharedInstallation;
using library_process::Snapshot;

// What the library folder holds that is not the installer's, and who runs the program.
struct SRecoveryCase {
    const char* name;
    // Puts it in `sod`; `home` is a folder of the user who runs the program.
    void (*make)(const fs::path& sod, const fs::path& home);
    bool asOtherUser;
    friend void PrintTo(const SRecoveryCase& row, std::ostream* out) { *out << row.name; }
};

void AdministratorsSaved(const fs::path& sod, const fs::path&) {
    fs::create_directories(sod / "Saved/reports");
    std::ofstream(sod / "Saved/ObjectLibrary.zph3obj") << "the administrator's own copy";
    std::ofstream(sod / "Saved/reports/2023.txt") << "the administrator's report";
    fs::permissions(sod / "Saved", fs::perms::all);  // every user may write there
}

void LinkToTheUsersFolder(const fs::path& sod, const fs::path& home) {
    fs::create_directories(home / "Documents");
    std::ofstream(home / "Documents/letter.txt") << "the user's letter";
    fs::create_directory_symlink(home / "Documents", sod / "Saved");
}

const SRecoveryCase kRecoveryCases[] = {
    {"AdministratorsSavedFolder", AdministratorsSaved, false},
    {"AdministratorsSavedFolderAsAnotherUser", AdministratorsSaved, true},
    {"LinkNamedSavedToTheUsersFolder", LinkToTheUsersFolder, false},
    {"LinkNamedSavedToTheUsersFolderAsAnotherUser", LinkToTheUsersFolder, true},
};

class LibraryRecoveryProcessTest : public widget_test::WidgetTest,
                                   public ::testing::WithParamInterface<SRecoveryCase> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
    }
    // Made first: the user's folders go into a temporary folder another user can reach.
    const test_users::CReachableTempFolder m_reachable;
    CUserFolders m_user;
};

TEST_P(LibraryRecoveryProcessTest, LeavesWhatTheInstallerDidNotMakeAndSaysItBlocksInstalling) {
    std::optional<test_users::SUser> as;
    if (GetParam().asOtherUser) {
        if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        ASSERT_EQ(m_reachable.Error(), "");
        as = test_users::Unprivileged();
        if (const std::string why = test_users::WhyCannotRun(*as, ZEPHRA_STATE_DRIVER); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
    CSharedInstallation installation;
    installation.AddPackage(205);
    GetParam().make(installation.Sod(), m_user.Root());
    if (as) {
        ASSERT_TRUE(m_user.GiveTo(*as));
    }
    const auto before = Snapshot(installation.Sod());
    const auto homeBefore = Snapshot(m_user.Root() / "Documents");

    CDriver driver(m_user, installation.Machine(), as);
    ASSERT_TRUE(driver.WaitFor("shown Zephra")) << driver.Said();
    EXPECT_EQ(driver.Quit(), 0) << driver.Said();
    EXPECT_EQ(driver.Count("message The library cannot be installed: the library folder holds"), 1u)
        << driver.Said();
    EXPECT_EQ(driver.Count("Library version 3.205 was found"), 0u) << driver.Said();
    EXPECT_TRUE(Snapshot(installation.Sod()) == before);
    EXPECT_TRUE(Snapshot(m_user.Root() / "Documents") == homeBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryRecoveryProcessTest, ::testing::ValuesIn(kRecoveryCases),
                         [](const ::testing::TestParamInfo<SRecoveryCase>& row) { return row.param.name; });

// A private folder with a staging name in the library folder, which another installing user may have
// renamed there: start-up recovery run by its owner leaves it and its files alone, as the user and as
// another user.
TEST_F(LibraryRecoveryProcessTest, AFolderWithAStagingNameIsLeftAlone) {
    for (const bool asOtherUser : {false, true}) {
        SCOPED_TRACE(asOtherUser ? "as another user" : "as the user");
        std::optional<test_users::SUser> as;
        if (asOtherUser) {
            if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
                GTEST_SKIP() << why;  // after the run as the user
            }
            ASSERT_EQ(m_reachable.Error(), "");
            as = test_users::Unprivileged();
            if (const std::string why = test_users::WhyCannotRun(*as, ZEPHRA_STATE_DRIVER); !why.empty()) {
                GTEST_SKIP() << why;
            }
        }
        CSharedInstallation installation;
        const fs::path folder = installation.Sod() / ".upgrade-x";
        fs::create_directories(folder / "reports");
        std::ofstream(folder / "ObjectLibrary.zph3obj") << "the owner's own copy";
        std::ofstream(folder / "reports/2023.txt") << "the owner's report";
        fs::permissions(folder, fs::perms::owner_all);
        if (as) {
            ASSERT_TRUE(test_users::GiveTo(folder, *as));
            ASSERT_TRUE(m_user.GiveTo(*as));
        }
        const auto before = Snapshot(installation.Sod());
        CDriver driver(m_user, installation.Machine(), as);
        ASSERT_TRUE(driver.WaitFor("shown Zephra")) << driver.Said();
        EXPECT_EQ(driver.Quit(), 0) << driver.Said();
        EXPECT_TRUE(Snapshot(installation.Sod()) == before);
    }
}

// A journal whose file in the library folder is not the one it moved in: the saved library cannot go
// back. Every start says so with the cause and what to do, and no install is asked or tried.
TEST_F(LibraryRecoveryProcessTest, AnInterruptedInstallThatCannotBeUndoneIsToldAtEveryStart) {
    CSharedInstallation installation;
    installation.AddPackage(205);
    const fs::path saved = installation.Sod() / kBackupFolderName;
    fs::create_directory(saved);
    fs::permissions(saved, fs::perms::owner_all);
    const fs::path library = installation.Sod() / CSODefDBReader::kLibraryFileName;
    fs::copy_file(library, saved / CSODefDBReader::kLibraryFileName);
    std::ofstream(installation.Root() / "moved-in") << "the file the installation moved in";
    const auto stamp = [](const fs::path& path) {
        const std::optional<SFileStamp> found = StampOf(path.string());
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", found ? found->crc : 0u);
        return std::to_string(found ? found->size : 0) + " " + crc + " " +
               std::to_string(found ? found->device : 0) + ":" + std::to_string(found ? found->inode : 0);
    };
    std::ofstream(saved / kJournalFileName)
        << "zephra-library-swap 3\nstaging .upgrade-Ab12Cd\nreplace "
        << stamp(installation.Root() / "moved-in") << " " << stamp(saved / CSODefDBReader::kLibraryFileName)
        << " " << CSODefDBReader::kLibraryFileName << "\nend\n";
    const auto before = Snapshot(installation.Sod());
    // As standard error has it; the message box shows the same text, broken into lines to fit.
    const std::string backup = (saved / CSODefDBReader::kLibraryFileName).string();
    const std::string told =
        "zephra: An earlier library installation was interrupted and could not be finished.\n\n" +
        library.string() + " is not the file the installation put there, so " + backup +
        " cannot go back.\n\nNo library can be installed until it is finished. To go back to the library "
        "from before the installation, move " +
        library.string() + " out of the library folder: Zephra puts " + backup +
        " back at its next start. To keep " + library.string() + ", move " + saved.string() +
        " out of the library folder instead.";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        CDriver driver(m_user, installation.Machine(), std::nullopt);
        ASSERT_TRUE(driver.WaitFor("shown Zephra")) << driver.Said();
        EXPECT_EQ(driver.Quit(), 0) << driver.Said();
        EXPECT_EQ(driver.Count(told), 1u) << driver.Said();
        EXPECT_EQ(driver.Count("message An earlier library installation was interrupted"), 1u)
            << driver.Said();
        EXPECT_EQ(driver.Count("Library version 3.205 was found"), 0u) << driver.Said();
        EXPECT_EQ(driver.Count("An error occurred"), 0u) << driver.Said();
        EXPECT_TRUE(Snapshot(installation.Sod()) == before);
    }
}

}  // namespace
}  // namespace startup_test
