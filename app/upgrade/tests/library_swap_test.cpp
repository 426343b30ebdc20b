// The swap of a staged library under failures and crashes: every file operation of the swap fails in
// turn, and the disk is captured just before each one as a crash would leave it.
#include <gtest/gtest.h>

#include <cerrno>

#include "app/upgrade/library_swap.h"
#include "upgrade_test_support.h"

namespace {

using namespace upgrade_test;

const CModuleVersion kProgram32 = ProgramVersion(3, 2);

// The system's operations, counted; `before(n, name)` runs ahead of call n, and call `failAt` fails.
struct SCountingOps {
    int calls = 0;
    int failAt = 0;
    std::vector<std::string> names;  // "<operation> <last path component>", in call order
    std::function<void(int)> before;

    SUpgradeFileOps Make() {
        const SUpgradeFileOps system = SystemUpgradeFileOps();
        SUpgradeFileOps ops;
        auto step = [this](const char* operation, const std::string& path) {
            ++calls;
            names.push_back(std::string(operation) + " " + fs::path(path).filename().string());
            if (before) {
                before(calls);
            }
            if (calls == failAt) {
                errno = EIO;
                return false;
            }
            return true;
        };
        ops.rename = [=](const std::string& from, const std::string& to) {
            return step("rename", from) ? system.rename(from, to) : -1;
        };
        ops.unlink = [=](const std::string& path) { return step("unlink", path) ? system.unlink(path) : -1; };
        ops.mkdir = [=](const std::string& path, mode_t mode) {
            return step("mkdir", path) ? system.mkdir(path, mode) : -1;
        };
        ops.rmdir = [=](const std::string& path) { return step("rmdir", path) ? system.rmdir(path) : -1; };
        ops.sync = [=](const std::string& path) { return step("sync", path) ? system.sync(path) : -1; };
        ops.writeNewFile = [=](const std::string& path, const std::string& text) {
            return step("write", path) ? system.writeNewFile(path, text) : -1;
        };
        return ops;
    }
};

void ExpectClean(const fs::path& sod) {
    for (const auto& entry : fs::directory_iterator(sod)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name, kBackupFolderName) << sod;
        EXPECT_NE(name.rfind(kStagingFolderPrefix, 0), 0u) << name;
    }
}

// Installs 207 over 203 with the operations; returns the installation for inspection.
std::unique_ptr<CInstallation> InstallWith(SCountingOps& counting) {
    auto installation = std::make_unique<CInstallation>(203);
    WritePackage(installation->Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    CScriptedUpgrader& upgrader = installation->Upgrader(counting.Make());
    upgrader.answers = {0};
    upgrader.CheckSharedFolder(installation->Shared().string(), kProgram32);
    return installation;
}

// The number of the call that commits the swap (removing the journal) and the number of calls.
std::pair<int, int> CommitAndCount() {
    SCountingOps counting;
    auto installation = InstallWith(counting);
    EXPECT_EQ(installation->library.GetStoredLibraryVersion(), 207);
    const auto commit = std::find(counting.names.begin(), counting.names.end(), "unlink upgrade.journal");
    EXPECT_NE(commit, counting.names.end());
    return {static_cast<int>(commit - counting.names.begin()) + 1, counting.calls};
}

TEST(LibrarySwap, EachFailedOperationLeavesOneWholeLibraryOpen) {
    const auto [commit, count] = CommitAndCount();
    ASSERT_GT(count, 10);
    for (int failAt = 1; failAt <= count; ++failAt) {
        SCOPED_TRACE("operation " + std::to_string(failAt));
        SCountingOps counting;
        counting.failAt = failAt;
        auto installation = InstallWith(counting);
        if (failAt <= commit) {
            // Not committed: the old library is back, open and unchanged, and nothing is left over.
            installation->ExpectUnchanged();
            EXPECT_EQ(installation->library.GetStoredLibraryVersion(), 203);
        } else {
            // Committed: the new library is open; the next start finishes the clean-up.
            EXPECT_EQ(installation->library.GetStoredLibraryVersion(), 207);
            EXPECT_EQ(ReadFile(installation->Sod() / kNotesName), "<html>notes of 207</html>");
            EXPECT_TRUE(RecoverInterruptedLibraryInstall(installation->Sod().string()));
        }
        ExpectClean(installation->Sod());
    }
}

TEST(LibrarySwap, ACrashAtAnyPointIsRolledBackAtTheNextStart) {
    const auto [commit, count] = CommitAndCount();
    for (int crashAt = 1; crashAt <= count; ++crashAt) {
        SCOPED_TRACE("crash before operation " + std::to_string(crashAt));
        CTempFolder disk;
        const fs::path crashed = disk.Path() / "SOD";
        SCountingOps counting;
        std::unique_ptr<CInstallation>* current = nullptr;
        counting.before = [&](int call) {
            if (call == crashAt) {
                fs::copy(current->get()->Sod(), crashed, fs::copy_options::recursive);
            }
        };
        std::unique_ptr<CInstallation> installation = std::make_unique<CInstallation>(203);
        current = &installation;
        WritePackage(installation->Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
        CScriptedUpgrader& upgrader = installation->Upgrader(counting.Make());
        upgrader.answers = {0};
        upgrader.CheckSharedFolder(installation->Shared().string(), kProgram32);
        ASSERT_TRUE(fs::exists(crashed));

        EXPECT_TRUE(RecoverInterruptedLibraryInstall(crashed.string()));
        ExpectClean(crashed);
        const bool committed = crashAt > commit;
        CSODefDBReader reader;
        ASSERT_TRUE(reader.OpenLibrary(crashed.string(), kKey)) << reader.GetErrorText();
        EXPECT_EQ(reader.GetStoredLibraryVersion(), committed ? 207 : 203);
        EXPECT_EQ(ReadFile(crashed / kLibraryName), LibraryBytes(committed ? 207 : 203));
        EXPECT_EQ(ReadFile(crashed / kNotesName),
                  committed ? "<html>notes of 207</html>" : "<html>old notes</html>");
        EXPECT_EQ(fs::exists(crashed / kIniName), committed);
        reader.Close();
        SetLibrarySource(&installation->library);
    }
}

TEST(LibrarySwap, ANewLibraryThatDoesNotOpenIsRolledBack) {
    // The swapped-in file is spoilt just before the last flush, so the reopen fails after the move.
    SCountingOps counting;
    std::unique_ptr<CInstallation> installation = std::make_unique<CInstallation>(203);
    counting.before = [&](int call) {
        if (counting.names[static_cast<std::size_t>(call - 1)].rfind("sync", 0) == 0 &&
            ReadFile(installation->Sod() / kLibraryName) == LibraryBytes(207)) {
            WriteFile(installation->Sod() / kLibraryName, std::string(8192, 'x'));
        }
    };
    WritePackage(installation->Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    CScriptedUpgrader& upgrader = installation->Upgrader(counting.Make());
    upgrader.answers = {0};
    upgrader.CheckSharedFolder(installation->Shared().string(), kProgram32);
    EXPECT_EQ(upgrader.events.back(), "message: An error occurred when loading the new library files");
    EXPECT_EQ(installation->library.GetStoredLibraryVersion(), 203);
    installation->ExpectUnchanged();
    ExpectClean(installation->Sod());
}

// The state a package with an entry named "Saved" left behind before such packages were refused: the
// swap failed, its rollback could not remove the "added" Saved (the backup folder itself), and the
// journal stayed, blocking every later installation. The next start clears it without touching the
// folder as an added file, and a valid package installs afterwards.
TEST(LibrarySwap, ALeftOverJournalOfTheSavedPackageIsClearedAndTheNextPackageInstalls) {
    CInstallation installation(203);
    const fs::path saved = installation.Sod() / kBackupFolderName;
    fs::create_directories(saved);
    WriteFile(saved / kJournalFileName,
              "zephra-library-swap 1\nstaging .upgrade-Ab12Cd\nreplace ObjectLibrary.zph3obj\nreplace "
              "ZephraLibraryReleaseNotes.html\nadd ObjectLibrary.ini\nadd Saved\nend\n");
    installation.library.Close();
    EXPECT_TRUE(RecoverInterruptedLibraryInstall(installation.Sod().string()));
    ExpectClean(installation.Sod());
    EXPECT_EQ(ReadFile(installation.Sod() / kLibraryName), LibraryBytes(203));
    EXPECT_EQ(ReadFile(installation.Sod() / kNotesName), "<html>old notes</html>");
    ASSERT_TRUE(installation.library.OpenLibrary(installation.Sod().string(), kKey));

    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    CScriptedUpgrader& upgrader = installation.Upgrader();
    upgrader.answers = {0};
    upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
    EXPECT_EQ(upgrader.events,
              std::vector<std::string>(
                  {"ask: Library version 3.207 was found on the shared network folder [3 buttons]"}));
    EXPECT_EQ(installation.library.GetStoredLibraryVersion(), 207);
    ExpectClean(installation.Sod());
}

// A rollback removes or replaces only the files the swap moved in (known by their bytes here: the
// folder could be a copy, so device and inode 0:0 name no file of it): a file
// that has since taken an added file's place stays, and a saved file whose place is taken by anything
// else stays saved under its journal for the next try.
TEST(LibrarySwap, RecoveryTouchesOnlyTheFilesTheSwapMovedIn) {
    CTempFolder disk;
    const fs::path sod = disk.Path();
    const fs::path saved = sod / kBackupFolderName;
    fs::create_directories(saved);
    const std::string movedIn = "bytes the swap moved in";
    WriteFile(sod / "added.dat", movedIn);               // the swap's: removed
    WriteFile(sod / "user.dat", "the user's own file");  // named in the journal, not the swap's: kept
    fs::create_directories(sod / "folder.dat");          // a folder under an added name: kept
    WriteFile(sod / kLibraryName, movedIn);              // the swap's: the saved library goes back over it
    WriteFile(saved / kLibraryName, "old library");
    WriteFile(sod / kNotesName, "notes written since");  // not the swap's: its saved file cannot go back
    WriteFile(saved / kNotesName, "old notes");
    // The stamp of the bytes the swap moved in: their size and CRC-32.
    const std::string stamp = std::to_string(movedIn.size()) + " 1e88f1e7 0:0 ";
    const std::string journal = "zephra-library-swap 2\nstaging .upgrade-Ab12Cd\nreplace " + stamp +
                                kLibraryName + "\nreplace " + stamp + kNotesName + "\nadd " + stamp +
                                "added.dat\nadd " + stamp + "user.dat\nadd " + stamp + "folder.dat\nend\n";
    WriteFile(saved / kJournalFileName, journal);

    EXPECT_FALSE(RecoverInterruptedLibraryInstall(sod.string()));
    EXPECT_EQ(ReadFile(sod / kLibraryName), "old library");
    EXPECT_FALSE(fs::exists(sod / "added.dat"));
    EXPECT_EQ(ReadFile(sod / "user.dat"), "the user's own file");
    EXPECT_TRUE(fs::is_directory(sod / "folder.dat"));
    EXPECT_EQ(ReadFile(sod / kNotesName), "notes written since");
    EXPECT_EQ(ReadFile(saved / kNotesName), "old notes");
    EXPECT_EQ(ReadFile(saved / kJournalFileName), journal);

    // Once the file in its place is gone, the next start puts the saved notes back and clears up.
    fs::remove(sod / kNotesName);
    EXPECT_TRUE(RecoverInterruptedLibraryInstall(sod.string()));
    EXPECT_EQ(ReadFile(sod / kNotesName), "old notes");
    EXPECT_FALSE(fs::exists(saved));
}

TEST(LibrarySwap, AnUnreadableJournalIsLeftAlone) {
    CTempFolder disk;
    fs::create_directories(disk.Path() / kBackupFolderName);
    WriteFile(disk.Path() / kLibraryName, "live");
    WriteFile(disk.Path() / kBackupFolderName / kLibraryName, "saved");
    WriteFile(disk.Path() / kBackupFolderName / kJournalFileName,
              "zephra-library-swap 1\nstaging .upgrade-x\nadd ../../etc/passwd\nend\n");
    const auto before = Snapshot(disk.Path());
    EXPECT_FALSE(RecoverInterruptedLibraryInstall(disk.Path().string()));
    EXPECT_TRUE(Snapshot(disk.Path()) == before);
}

}  // namespace
