// The install of a staged library under failures and crashes: every file operation of the install
// fails in turn, and a real process installing the library is killed before each one. Recovery at the
// next start removes only what the journal stamped: a "Saved" folder the installer did not make, a link
// in its place, another user's journal, another user's staging folder and a private folder that has a
// staging name are left alone, also when the program runs as a user who could delete them. A journal of
// an earlier version moves no file it cannot check, and what recovery advises fits what stopped it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "app/upgrade/library_swap.h"
#include "app/upgrade/testing/upgrade_test_support.h"
#include "testing/other_user.h"
#include "testing/same_bytes.h"

namespace {

using namespace upgrade_test;

const CModuleVersion kProgram32 = ProgramVersion(3, 2);

// The system's operations, counted; `before(n)` runs ahead of call n, and call `failAt` fails.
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

// Installs 207 over 203 with the operations.
void InstallWith(CInstallation& installation, SCountingOps& counting) {
    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    CScriptedUpgrader& upgrader = installation.Upgrader(counting.Make());
    upgrader.answers = {0};
    upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
}

// The number of the call that commits the swap (putting the committed journal, the last one written, in
// place) and the number of calls.
std::pair<int, int> CommitAndCount() {
    SCountingOps counting;
    CInstallation installation(203);
    InstallWith(installation, counting);
    EXPECT_EQ(installation.library.GetStoredLibraryVersion(), 207);
    for (std::size_t i = counting.names.size(); i-- > 0;) {
        if (counting.names[i] == "rename upgrade.journal.new") {
            return {static_cast<int>(i) + 1, counting.calls};
        }
    }
    ADD_FAILURE() << "no commit among " << ::testing::PrintToString(counting.names);
    return {0, counting.calls};
}

TEST(LibrarySwap, EachFailedOperationLeavesOneWholeLibraryOpen) {
    const auto [commit, count] = CommitAndCount();
    ASSERT_GT(count, 10);
    for (int failAt = 1; failAt <= count; ++failAt) {
        SCOPED_TRACE("operation " + std::to_string(failAt));
        SCountingOps counting;
        counting.failAt = failAt;
        CInstallation installation(203);
        InstallWith(installation, counting);
        if (failAt <= commit) {
            // Not committed: the old library is back, open and unchanged, and nothing is left over.
            installation.ExpectUnchanged();
            EXPECT_EQ(installation.library.GetStoredLibraryVersion(), 203);
        } else {
            // Committed: the new library is open; the next start finishes the clean-up.
            EXPECT_EQ(installation.library.GetStoredLibraryVersion(), 207);
            EXPECT_EQ(ReadFile(installation.Sod() / kNotesName), "<html>notes of 207</html>");
            const SRecovery recovery = RecoverInterruptedLibraryInstall(installation.Sod().string());
            EXPECT_EQ(recovery.result, ERecovery::kClean) << recovery.cause;
        }
        ExpectClean(installation.Sod());
    }
}

// A process installs the library and is killed just before operation `crashAt`; the disk is left as
// the crash left it.
void InstallAndDieBefore(CInstallation& installation, int crashAt) {
    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SCountingOps counting;
        counting.before = [crashAt](int call) {
            if (call == crashAt) {
                ::kill(::getpid(), SIGKILL);
            }
        };
        CScriptedUpgrader& upgrader = installation.Upgrader(counting.Make());
        upgrader.answers = {0};
        upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

TEST(LibrarySwap, ACrashAtAnyPointIsRolledBackAtTheNextStart) {
    const auto [commit, count] = CommitAndCount();
    for (int crashAt = 1; crashAt <= count; ++crashAt) {
        SCOPED_TRACE("crash before operation " + std::to_string(crashAt));
        CInstallation installation(203);
        InstallAndDieBefore(installation, crashAt);

        const SRecovery recovery = RecoverInterruptedLibraryInstall(installation.Sod().string());
        EXPECT_EQ(recovery.result, ERecovery::kClean) << recovery.cause;
        ExpectClean(installation.Sod());
        const bool committed = crashAt > commit;
        CSODefDBReader reader;
        ASSERT_TRUE(reader.OpenLibrary(installation.Sod().string(), kKey)) << reader.GetErrorText();
        EXPECT_EQ(reader.GetStoredLibraryVersion(), committed ? 207 : 203);
        EXPECT_SAME_BYTES(ReadFile(installation.Sod() / kLibraryName), LibraryBytes(committed ? 207 : 203));
        EXPECT_EQ(ReadFile(installation.Sod() / kNotesName),
                  committed ? "<html>notes of 207</html>" : "<html>old notes</html>");
        EXPECT_EQ(fs::exists(installation.Sod() / kIniName), committed);
        reader.Close();
        SetLibrarySource(&installation.library);
    }
}

// The swap itself when the new library does not open (for want of memory, say): the old files go back
// over the ones moved in, the old library opens again, and the folder is as it was.
TEST(LibrarySwap, ANewLibraryThatDoesNotOpenIsRolledBack) {
    CInstallation installation(203);
    SStaging staging;
    ASSERT_EQ(BeginInstall(installation.Sod().string(), SystemUpgradeFileOps(), staging).result,
              ESwapResult::kInstalled);
    WriteFile(installation.Sod() / staging.name / kLibraryName, LibraryBytes(207));
    WriteFile(installation.Sod() / staging.name / kNotesName, "<html>notes of 207</html>");
    int opens = 0;
    const SSwapOutcome outcome = SwapInStagedFiles(
        {installation.Sod().string(), staging, {kLibraryName, kNotesName}}, SystemUpgradeFileOps(),
        [&] { installation.library.Close(); },
        [&] {
            if (++opens == 1) {
                return ELibraryReopen::kFailed;
            }
            return installation.library.OpenLibrary(installation.Sod().string(), kKey)
                       ? ELibraryReopen::kOpened
                       : ELibraryReopen::kFailed;
        });
    EXPECT_EQ(outcome.result, ESwapResult::kReopenFailed) << outcome.error;
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(installation.library.GetStoredLibraryVersion(), 203);
    installation.ExpectUnchanged();
    ExpectClean(installation.Sod());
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
    const SRecovery recovery = RecoverInterruptedLibraryInstall(installation.Sod().string());
    EXPECT_EQ(recovery.result, ERecovery::kClean) << recovery.cause;
    ExpectClean(installation.Sod());
    EXPECT_SAME_BYTES(ReadFile(installation.Sod() / kLibraryName), LibraryBytes(203));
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

// The stamp of the file at `path` as a journal line writes it.
std::string StampText(const fs::path& path) {
    const std::optional<SFileStamp> stamp = StampOf(path.string());
    EXPECT_TRUE(stamp.has_value()) << path;
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", stamp->crc);
    return std::to_string(stamp->size) + " " + crc + " " + std::to_string(stamp->device) + ":" +
           std::to_string(stamp->inode);
}

// A rollback removes or replaces only the files the swap moved in, known by device, inode, size and
// CRC: a file that has since taken an added file's place stays, a copy with the same bytes is not the
// file, and a saved file whose place is taken by anything else stays saved under its journal for the
// next try.
TEST(LibrarySwap, RecoveryTouchesOnlyTheFilesTheSwapMovedIn) {
    CTempFolder disk;
    const fs::path sod = disk.Path();
    const fs::path saved = sod / kBackupFolderName;
    fs::create_directories(saved);
    const std::string movedIn = "bytes the swap moved in";
    WriteFile(sod / "added.dat", movedIn);               // the swap's: removed
    WriteFile(sod / "user.dat", "the user's own file");  // named in the journal, not the swap's: kept
    WriteFile(sod / "copy.dat", movedIn);                // the same bytes, another file: kept
    fs::create_directories(sod / "folder.dat");          // a folder under an added name: kept
    WriteFile(sod / kLibraryName, movedIn);              // the swap's: the saved library goes back over it
    WriteFile(saved / kLibraryName, "old library");
    WriteFile(sod / kNotesName, "notes written since");  // not the swap's: its saved file cannot go back
    WriteFile(saved / kNotesName, "old notes");
    WriteFile(disk.Path() / "elsewhere.dat", movedIn);
    const std::string journal =
        "zephra-library-swap 3\nstaging .upgrade-Ab12Cd\nreplace " + StampText(sod / kLibraryName) + " " +
        StampText(saved / kLibraryName) + " " + kLibraryName + "\nreplace " + StampText(sod / "added.dat") +
        " " + StampText(saved / kNotesName) + " " + kNotesName + "\nadd " + StampText(sod / "added.dat") +
        " added.dat\nadd " + StampText(sod / "added.dat") + " user.dat\nadd " +
        StampText(sod / "elsewhere.dat") + " copy.dat\nadd " + StampText(sod / "added.dat") +
        " folder.dat\nend\n";
    WriteFile(saved / kJournalFileName, journal);

    const SRecovery first = RecoverInterruptedLibraryInstall(sod.string());
    EXPECT_EQ(first.result, ERecovery::kNotRolledBack);
    EXPECT_NE(first.cause.find((sod / kNotesName).string() + " is not the file the installation put there"),
              std::string::npos)
        << first.cause;
    EXPECT_EQ(ReadFile(sod / kLibraryName), "old library");
    EXPECT_FALSE(fs::exists(sod / "added.dat"));
    EXPECT_EQ(ReadFile(sod / "user.dat"), "the user's own file");
    EXPECT_SAME_BYTES(ReadFile(sod / "copy.dat"), movedIn);
    EXPECT_TRUE(fs::is_directory(sod / "folder.dat"));
    EXPECT_EQ(ReadFile(sod / kNotesName), "notes written since");
    EXPECT_EQ(ReadFile(saved / kNotesName), "old notes");
    EXPECT_SAME_BYTES(ReadFile(saved / kJournalFileName), journal);

    // Once the file in its place is gone, the next start puts the saved notes back and clears up.
    fs::remove(sod / kNotesName);
    const SRecovery second = RecoverInterruptedLibraryInstall(sod.string());
    EXPECT_EQ(second.result, ERecovery::kClean) << second.cause;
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
    const SRecovery recovery = RecoverInterruptedLibraryInstall(disk.Path().string());
    EXPECT_EQ(recovery.result, ERecovery::kNotRolledBack);
    EXPECT_NE(recovery.cause.find("is not one this program can carry out"), std::string::npos)
        << recovery.cause;
    EXPECT_TRUE(Snapshot(disk.Path()) == before);
}

// What start-up recovery must leave alone in a library folder every installing user may write, and
// what it says about it. `make` builds it in `sod`, with `victim` a folder of someone's files outside.
struct SLeftAloneCase {
    const char* name;
    void (*make)(const fs::path& sod, const fs::path& victim);
    ERecovery result;
    const char* cause;       // a part of what the recovery says
    const char* otherCause;  // ... when run as another user than the owner of the files
    friend void PrintTo(const SLeftAloneCase& row, std::ostream* out) { *out << row.name; }
};

const SLeftAloneCase kLeftAloneCases[] = {
    {"SavedFolderOfAnAdministrator",
     [](const fs::path& sod, const fs::path&) {
         fs::create_directories(sod / "Saved/reports");
         WriteFile(sod / "Saved/ObjectLibrary.zph3obj", "the administrator's own copy");
         WriteFile(sod / "Saved/reports/2023.txt", "the administrator's report");
     },
     ERecovery::kUnknownBackup, "holds no journal of an installation",
     "Saved belongs to another user (uid 0)"},
    {"LinkNamedSavedToAnotherUsersFolder",
     [](const fs::path& sod, const fs::path& victim) { fs::create_directory_symlink(victim, sod / "Saved"); },
     ERecovery::kUnknownBackup, "Saved is a link to ", "Saved is a link to "},
    {"LinkNamedSavedWithAJournalInItsTarget",
     [](const fs::path& sod, const fs::path& victim) {
         // A journal of an earlier program beside the victim's file, naming it as "added".
         WriteFile(victim / kJournalFileName, "zephra-library-swap 2\nstaging .upgrade-Ab12Cd\nadd " +
                                                  StampText(victim / "letter.txt") + " letter.txt\nend\n");
         fs::create_directory_symlink(victim, sod / "Saved");
     },
     ERecovery::kUnknownBackup, "Saved is a link to ", "Saved is a link to "},
    {"StagingFolderOfAnotherProgram",
     [](const fs::path& sod, const fs::path&) {
         fs::create_directories(sod / ".upgrade-Notes");
         fs::permissions(sod / ".upgrade-Notes", fs::perms::all);
         WriteFile(sod / ".upgrade-Notes/draft.txt", "someone's draft");
     },
     ERecovery::kClean, "", ""},
};

class LibraryRecoveryLeavesAlone : public ::testing::TestWithParam<SLeftAloneCase> {
protected:
    // <temp>/SOD (every user may write there) and <temp>/victim, a folder of someone's files.
    void SetUp() override {
        fs::create_directories(Sod());
        fs::permissions(Sod(), fs::perms::all);
        fs::create_directories(Victim());
        fs::permissions(Victim(), fs::perms::all);
        WriteFile(Victim() / "letter.txt", "the victim's letter");
        GetParam().make(Sod(), Victim());
    }
    fs::path Sod() const { return m_disk.Path() / "SOD"; }
    fs::path Victim() const { return m_disk.Path() / "victim"; }

    // What recovery said, and what changed on the disk.
    std::string Recover() const {
        const SRecovery recovery = RecoverInterruptedLibraryInstall(Sod().string());
        std::string told = recovery.cause;
        if (recovery.result != GetParam().result) {
            told += " [result " + std::to_string(static_cast<int>(recovery.result)) + "]";
        }
        return told;
    }

    void ExpectTold(const std::string& told, const char* cause) const {
        EXPECT_NE(told.find(cause), std::string::npos) << told;
        EXPECT_EQ(told.find("[result"), std::string::npos) << told;
    }

    const test_users::CReachableTempFolder m_reachable;  // made first: m_disk goes inside
    CTempFolder m_disk;
};

TEST_P(LibraryRecoveryLeavesAlone, WhatTheInstallerDidNotMake) {
    const auto before = Snapshot(m_disk.Path());
    ExpectTold(Recover(), GetParam().cause);
    EXPECT_TRUE(Snapshot(m_disk.Path()) == before);
}

// The files at stake belong to root; recovery runs as another user who may delete them, as any user
// who installs libraries may in a library folder that all of them can write.
TEST_P(LibraryRecoveryLeavesAlone, WhatTheInstallerDidNotMakeAlsoAsAnotherUser) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ASSERT_EQ(m_reachable.Error(), "");
    fs::permissions(m_disk.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const auto& entry : fs::recursive_directory_iterator(m_disk.Path())) {
        if (entry.is_directory() && !entry.is_symlink()) {
            fs::permissions(entry.path(), fs::perms::all);  // writable to every user
        }
    }
    const auto before = Snapshot(m_disk.Path());
    ExpectTold(test_users::RunAs(test_users::Unprivileged(), [this] { return Recover(); }),
               GetParam().otherCause);
    EXPECT_TRUE(Snapshot(m_disk.Path()) == before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryRecoveryLeavesAlone, ::testing::ValuesIn(kLeftAloneCases),
                         [](const ::testing::TestParamInfo<SLeftAloneCase>& row) { return row.param.name; });

// "<device>:<inode>" of the folder at `path`, as a journal stamps its staging folder.
std::string FolderStampText(const fs::path& path) {
    const std::optional<SFolderStamp> stamp = FolderStampOf(path.string());
    EXPECT_TRUE(stamp.has_value()) << path;
    return std::to_string(stamp ? stamp->device : 0) + ":" + std::to_string(stamp ? stamp->inode : 0);
}

// A private folder with a staging name, `.upgrade-x`, in a library folder that every installing user
// may write: another user may have renamed it there (an administrator's own folder, say). Recovery run
// by its owner removes the staging folder its journal stamped and nothing else, whatever the journal
// says of that name. `journal` makes what else the case has in `sod` and returns the journal's text
// ("" for none); `.upgrade-y` is a staging folder the owner's install made, and goes.
struct SStagingNameCase {
    const char* name;
    std::string (*journal)(const fs::path& sod);
    friend void PrintTo(const SStagingNameCase& row, std::ostream* out) { *out << row.name; }
};

// A folder of the install's own staging, with a staged file in it.
fs::path MakeStaging(const fs::path& folder) {
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    WriteFile(folder / kLibraryName, "staged bytes");
    return folder;
}

const SStagingNameCase kStagingNameCases[] = {
    {"NoJournal", [](const fs::path&) { return std::string(); }},
    {"JournalOfAnotherStagingFolder",
     [](const fs::path& sod) {
         return "zephra-library-swap 4\nstaging .upgrade-y " +
                FolderStampText(MakeStaging(sod / ".upgrade-y")) + "\nend\n";
     }},
    {"JournalStampsTheFolderThatHadTheName",
     [](const fs::path& sod) {
         // The install's staging folder was moved away and the private folder renamed into its place.
         return "zephra-library-swap 4\nstaging .upgrade-x " +
                FolderStampText(MakeStaging(sod / "moved-away")) + "\nend\n";
     }},
    {"JournalNamesItBeforeMakingIt",
     [](const fs::path&) { return std::string("zephra-library-swap 4\nstaging .upgrade-x\nend\n"); }},
    {"EarlierJournalNamesIt",
     [](const fs::path&) { return std::string("zephra-library-swap 3\nstaging .upgrade-x\nend\n"); }},
};

class StagingNameRecovery : public ::testing::TestWithParam<SStagingNameCase> {
protected:
    // <temp>/SOD, which every user may write, with the private folder and what the case adds.
    void SetUp() override {
        fs::permissions(m_disk.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directories(Sod() / ".upgrade-x/reports");
        WriteFile(Sod() / ".upgrade-x/ObjectLibrary.zph3obj", "the owner's own copy");
        WriteFile(Sod() / ".upgrade-x/reports/2023.txt", "the owner's report");
        fs::permissions(Sod() / ".upgrade-x", fs::perms::owner_all);
        fs::permissions(Sod(), fs::perms::all);
        if (const std::string journal = GetParam().journal(Sod()); !journal.empty()) {
            fs::create_directory(Sod() / kBackupFolderName);
            fs::permissions(Sod() / kBackupFolderName, fs::perms::owner_all);
            WriteFile(Sod() / kBackupFolderName / kJournalFileName, journal);
        }
        // What is to stay: all but the journal's Saved/ and its staging folder.
        for (const auto& [name, bytes] : Snapshot(Sod())) {
            if (name.rfind(kBackupFolderName, 0) != 0 && name.rfind(".upgrade-y", 0) != 0) {
                m_kept[name] = bytes;
            }
        }
    }
    fs::path Sod() const { return m_disk.Path() / "SOD"; }

    // What recovery said when it did not end clean, and what it changed that it should not have.
    std::string Recover() const {
        const SRecovery recovery = RecoverInterruptedLibraryInstall(Sod().string());
        std::string told = recovery.result == ERecovery::kClean ? "" : "not clean: " + recovery.cause;
        if (Snapshot(Sod()) != m_kept) {
            told += " changed: " + ::testing::PrintToString(Snapshot(Sod()));
        }
        return told;
    }

    const test_users::CReachableTempFolder m_reachable;  // made first: m_disk goes inside
    CTempFolder m_disk;
    std::map<std::string, std::string> m_kept;
};

TEST_P(StagingNameRecovery, RemovesOnlyTheStampedStagingFolder) {
    EXPECT_EQ(Recover(), "");
}

TEST_P(StagingNameRecovery, RemovesOnlyTheStampedStagingFolderAlsoAsAnotherUser) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ASSERT_EQ(m_reachable.Error(), "");
    const test_users::SUser user = test_users::Unprivileged();
    for (const auto& entry : fs::directory_iterator(Sod())) {
        ASSERT_TRUE(test_users::GiveTo(entry.path(), user)) << entry.path();
    }
    EXPECT_EQ(test_users::RunAs(user, [this] { return Recover(); }), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, StagingNameRecovery, ::testing::ValuesIn(kStagingNameCases),
                         [](const ::testing::TestParamInfo<SStagingNameCase>& row) {
                             return row.param.name;
                         });

// A journal of an earlier version gives no stamp of the file it saved: recovery moves no such file,
// whether the live name is free or holds the file the journal's install moved in, and says to check it.
TEST(LibrarySwap, AJournalWithoutStampsMovesNothingItCannotCheck) {
    for (const bool movedInIsThere : {false, true}) {
        for (const int format : {1, 2}) {
            SCOPED_TRACE("format " + std::to_string(format) +
                         (movedInIsThere ? ", moved in" : ", no live file"));
            CTempFolder disk;
            const fs::path sod = disk.Path();
            const fs::path saved = sod / kBackupFolderName;
            fs::create_directories(saved);
            WriteFile(saved / kLibraryName, "whatever is in Saved now");
            if (movedInIsThere) {
                WriteFile(sod / kLibraryName, "bytes the swap moved in");
            }
            // Format 2 stamps the file moved in: the one in its place, or (none there) another file.
            const std::string movedIn =
                format < 2 ? "" : StampText(movedInIsThere ? sod / kLibraryName : saved / kLibraryName) + " ";
            WriteFile(saved / kJournalFileName, "zephra-library-swap " + std::to_string(format) +
                                                    "\nstaging .upgrade-Ab12Cd\nreplace " + movedIn +
                                                    kLibraryName + "\nend\n");
            const auto before = Snapshot(sod);
            const SRecovery recovery = RecoverInterruptedLibraryInstall(sod.string());
            EXPECT_EQ(recovery.result, ERecovery::kNotRolledBack);
            EXPECT_NE(
                recovery.cause.find("of an earlier version of Zephra, does not tell whether " +
                                    (saved / kLibraryName).string() + " is the file the installation saved"),
                std::string::npos)
                << recovery.cause;
            EXPECT_NE(recovery.advice.find("Check the files in " + saved.string() +
                                           ": if they are the library files from before the installation"),
                      std::string::npos)
                << recovery.advice;
            EXPECT_TRUE(Snapshot(sod) == before);
        }
    }
}

// What recovery advises fits what stopped it: never to put back a saved file that is not the
// installation's, nor to undo an installation that is in place.
struct SAdviceCase {
    const char* name;
    // Spoils the state that the interrupted install left in `sod` (its journal at Saved/).
    void (*spoil)(const fs::path& sod);
    bool committed;         // the install was cut short after its commit
    const char* cause;      // a part of the cause
    const char* advice;     // a part of the advice
    const char* notAdvice;  // not a part of it
    friend void PrintTo(const SAdviceCase& row, std::ostream* out) { *out << row.name; }
};

const SAdviceCase kAdviceCases[] = {
    {"SavedLibraryReplaced",
     [](const fs::path& sod) {
         fs::remove(sod / "Saved" / kLibraryName);
         WriteFile(sod / "Saved" / kLibraryName, "another file");
     },
     false, "Saved/ObjectLibrary.zph3obj is not the file the installation saved there",
     "It is not put back, since it is not the library file from before the installation. Move ", "back into"},
    {"LiveLibraryTaken",
     [](const fs::path& sod) {
         fs::remove(sod / kLibraryName);
         WriteFile(sod / kLibraryName, "a file put there since");
     },
     false, "ObjectLibrary.zph3obj is not the file the installation put there, so ",
     "ObjectLibrary.zph3obj out of the library folder: Zephra puts ", "by hand"},
    {"SavedLibraryReplacedAfterTheCommit",
     [](const fs::path& sod) {
         fs::remove(sod / "Saved" / kLibraryName);
         WriteFile(sod / "Saved" / kLibraryName, "another file");
     },
     true, "Saved/ObjectLibrary.zph3obj is not the file the installation saved there",
     "The new library is in place.", "back into"},
    {"SavedHoldsAnotherFile",
     [](const fs::path& sod) { WriteFile(sod / "Saved/note.txt", "someone's note"); }, true,
     "Saved holds files the installation did not put there", "out of the library folder, then start",
     "back into"},
    {"JournalDamaged",
     [](const fs::path& sod) { WriteFile(sod / "Saved" / kJournalFileName, "zephra-library-swap 4\n"); },
     false, "is not one this program can carry out", "Check the files in ", "not put back"},
};

class RecoveryAdvice : public ::testing::TestWithParam<SAdviceCase> {};

TEST_P(RecoveryAdvice, FitsItsCause) {
    const auto [commit, count] = CommitAndCount();
    CInstallation installation(203);
    // Before the commit: the new library and notes are moved in; after it: the clean-up is left.
    InstallAndDieBefore(installation, GetParam().committed ? commit + 1 : commit - 3);
    GetParam().spoil(installation.Sod());
    const SRecovery recovery = RecoverInterruptedLibraryInstall(installation.Sod().string());
    EXPECT_EQ(recovery.result, ERecovery::kNotRolledBack);
    EXPECT_NE(recovery.cause.find(GetParam().cause), std::string::npos) << recovery.cause;
    EXPECT_NE(recovery.advice.find(GetParam().advice), std::string::npos) << recovery.advice;
    EXPECT_EQ(recovery.advice.find(GetParam().notAdvice), std::string::npos) << recovery.advice;
    const std::string text = InstallBlockedText(recovery);
    EXPECT_NE(text.find(recovery.advice), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, RecoveryAdvice, ::testing::ValuesIn(kAdviceCases),
                         [](const ::testing::TestParamInfo<SAdviceCase>& row) { return row.param.name; });

// An interrupted installation of another user (root here) is theirs to finish: recovery run by
// someone else changes nothing and says whose it is; every install attempt says so, with what to do,
// instead of a bare extraction error.
TEST(LibrarySwap, AnotherUsersInterruptedInstallIsToldAndLeftToThem) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    CInstallation installation(203);
    InstallAndDieBefore(installation, CommitAndCount().first - 3);  // the new library is moved in
    ASSERT_TRUE(fs::exists(installation.Sod() / kBackupFolderName / kJournalFileName));
    WritePackage(installation.Shared() / "Zph32.209.libupg.zip", PackageEntries(209));
    const test_users::SUser user = test_users::Unprivileged();
    fs::permissions(installation.Root(), fs::perms::all);
    fs::permissions(installation.Sod(), fs::perms::all);
    const auto before = Snapshot(installation.Sod());

    const std::string told = test_users::RunAs(user, [&] {
        const SRecovery recovery = RecoverInterruptedLibraryInstall(installation.Sod().string());
        CScriptedUpgrader& upgrader = installation.Upgrader();
        upgrader.answers = {0};
        upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
        return recovery.cause + "\n" + ::testing::PrintToString(upgrader.events);
    });
    EXPECT_NE(told.find("Saved belongs to another user (uid 0)"), std::string::npos) << told;
    EXPECT_NE(told.find("message: The library cannot be installed: the library folder holds "),
              std::string::npos)
        << told;
    EXPECT_NE(
        told.find("Ask its owner to start Zephra, which finishes an interrupted installation of theirs"),
        std::string::npos)
        << told;
    EXPECT_EQ(told.find("ask:"), std::string::npos) << told;
    EXPECT_TRUE(Snapshot(installation.Sod()) == before);

    // Its own user finishes it at the next start.
    EXPECT_EQ(RecoverInterruptedLibraryInstall(installation.Sod().string()).result, ERecovery::kClean);
    ExpectClean(installation.Sod());
}

// A "Saved" the installer did not make blocks installing: the attempt says what is in the way and what
// to do, once per run, instead of asking or failing with a bare extraction error.
TEST(LibrarySwap, AnUnknownSavedFolderBlocksInstallingAndIsToldOnce) {
    CInstallation installation(203);
    fs::create_directories(installation.Sod() / kBackupFolderName);
    WriteFile(installation.Sod() / kBackupFolderName / "note.txt", "the administrator's note");
    installation.before = Snapshot(installation.Sod());
    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207));
    installation.clipboard.uriList = "file://" + (installation.Shared() / "Zph32.207.libupg.zip").string();
    CScriptedUpgrader& upgrader = installation.Upgrader();
    upgrader.answers = {0, 0};
    upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
    upgrader.CheckClipboard(kProgram32);
    const std::string saved = (installation.Sod() / kBackupFolderName).string();
    EXPECT_EQ(upgrader.events,
              std::vector<std::string>(
                  {"message: The library cannot be installed: the library folder holds \"Saved\", which the "
                   "library installer cannot use.\n\n" +
                   saved +
                   " holds no journal of an installation.\n\nThe installer keeps the installed library there "
                   "while it installs a new one, and it never changes what it did not put there. Move " +
                   saved + " out of the library folder, then start Zephra again."}));
    installation.ExpectUnchanged();
}

}  // namespace
