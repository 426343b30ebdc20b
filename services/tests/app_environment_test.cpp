/*
 * Tests the application environment against fresh in-memory machine and user hives that are
 * installed as its settings store for each test. The environment only reads the machine hive:
 * folders, the support address and other values come from there, and a value is refused when it is
 * relative, contains "..", holds control characters or exceeds the size limit. The user hive is
 * where values are written by id and type, where an older version's settings are migrated on
 * opening, and where the per-user data folder is recorded. That data folder is built from
 * XDG_DATA_HOME at each start, and the crash file paths follow from it. When no folder can be
 * made, or it would sit in another user's home, the crash paths are empty and the reason can be
 * described.
 */
#include "services/app_environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry/settings_store.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "platform/registry/testing/key_peer.h"
#include "testing/other_user.h"
#include "testing/temp_folder.h"

namespace {

// The same key the settings fixture uses. It exists in the machine hive only after Install(true),
// while OpenAppRegistryKeys creates it in the user hive either way.
constexpr const char* kAppKey = "Software\\Harvane\\Zephra\\3.2\\CAD";

// Gives the environment fresh in-memory hives for each test; the hives stay reachable for setup
// and checks.
class AppEnvironmentTest : public ::testing::Test {
protected:
    // Each test starts with a machine key and an empty user hive. A test that needs other hives
    // calls Install again, which replaces the whole store.
    void SetUp() override { Install(true); }
    // Clearing the store keeps one test's hives from being seen by the next test. After this,
    // m_machine and m_user point at nothing.
    void TearDown() override { SetAppSettingsStore(nullptr); }

    // withMachineKey: whether the machine hive holds the application key at all.
    void Install(bool withMachineKey) {
        auto machine = settings::CreateInMemoryHive();
        auto user = settings::CreateInMemoryHive();
        // The pointers are taken before the hives move into the Store, and each Install replaces
        // them.
        m_machine = machine.get();
        m_user = user.get();
        if (withMachineKey) {
            settings::Key key;
            ASSERT_EQ(m_machine->CreateKey(kAppKey, key), settings::Result::kOk);
        }
        SetAppSettingsStore(std::make_unique<settings::Store>(std::move(machine), std::move(user)));
    }
    // CreateKey succeeds on an existing key, so this helper writes a new value or overwrites an
    // old one.
    void SetMachine(const char* name, const std::string& text) {
        settings::Key key;
        ASSERT_EQ(m_machine->CreateKey(kAppKey, key), settings::Result::kOk);
        ASSERT_EQ(key.WriteString(name, text), settings::Result::kOk);
    }
    void SetMachineNumber(const char* name, std::uint32_t number) {
        settings::Key key;
        ASSERT_EQ(m_machine->CreateKey(kAppKey, key), settings::Result::kOk);
        ASSERT_EQ(key.WriteNumber(name, number), settings::Result::kOk);
    }

    settings::Hive* m_machine = nullptr;
    settings::Hive* m_user = nullptr;
};

TEST_F(AppEnvironmentTest, KeyPath) {
    // 0: both the machine key and the user key opened.
    EXPECT_EQ(GetAppRegistryKey(), kAppKey);
    EXPECT_EQ(OpenAppRegistryKeys(), 0);
}

TEST_F(AppEnvironmentTest, FoldersFromMachineValues) {
    struct Case {
        const char* name;
        const char* dataPath;    // null: not set
        const char* sharedPath;  // null: not set
        std::string common, library, help, upgrades;
    };
    // Trailing slashes are trimmed, so "/data//" gives "/data". The root stays "/", and its
    // children get no doubled slash ("/SOD/"). The library and upgrade folders end in '/', while
    // the common and help folders do not. Relative paths, ".." components and control characters
    // all give empty folders, the same result as an unset value.
    const Case cases[] = {
        {"plain", "/data", "/mnt/s", "/data", "/data/SOD/", "/data/Help", "/mnt/s/Library Upgrades/"},
        {"trailing slashes", "/data//", "/mnt/s/", "/data", "/data/SOD/", "/data/Help",
         "/mnt/s/Library Upgrades/"},
        {"root", "/", "/", "/", "/SOD/", "/Help", "/Library Upgrades/"},
        {"none", nullptr, nullptr, "", "", "", ""},
        {"relative", "data", "share", "", "", "", ""},
        {"parent component", "/a/../b", "/mnt/../s", "", "", "", ""},
        {"control character", "/da\nta", "/mnt/s\t", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Fresh hives for each row, so no value from the previous row is present. Each row also
        // gets different folders, which shows the getters keep nothing across a new store.
        Install(true);
        if (c.dataPath != nullptr) {
            SetMachine("DataPath", c.dataPath);
        }
        if (c.sharedPath != nullptr) {
            SetMachine("SharedPath", c.sharedPath);
        }
        EXPECT_EQ(GetCommonDataFolder(), c.common) << c.name;
        EXPECT_EQ(GetLibraryFolder(), c.library) << c.name;
        EXPECT_EQ(GetHelpFolder(), c.help) << c.name;
        EXPECT_EQ(GetLibraryUpgradeFolder(), c.upgrades) << c.name;
    }
}

TEST_F(AppEnvironmentTest, FolderResultsAndCache) {
    SRegValueBuffer buffer{};
    std::string folder = "unchanged";
    // Return codes as the tests use them: -2 for a value that is absent (or too long, as
    // ValueSizeCap shows), -1 for a value that is present but unusable, and 0 for a folder that
    // was taken.
    EXPECT_EQ(ReadRegFolder(buffer, folder, kRegIdDataPath), -2) << "missing value";

    // A number is no folder; the failure is not kept, so a later text is read.
    SetMachineNumber("DataPath", 5);
    EXPECT_EQ(ReadRegFolder(buffer, folder, kRegIdDataPath), -1);
    SetMachine("DataPath", "data");
    EXPECT_EQ(ReadRegFolder(buffer, folder, kRegIdDataPath), -1) << "relative";
    SetMachine("DataPath", "/a/../b");
    EXPECT_EQ(ReadRegFolder(buffer, folder, kRegIdDataPath), -1);
    // None of the refused reads above touched the output string.
    EXPECT_EQ(folder, "unchanged");
    SetMachine("DataPath", "/first");
    EXPECT_EQ(ReadRegFolder(buffer, folder, kRegIdDataPath), 0);
    EXPECT_EQ(folder, "/first");

    // A good read is kept for the run.
    SetMachine("DataPath", "/second");
    // The call still returns 0, but the folder keeps "/first": the later value is never read.
    EXPECT_EQ(ReadRegFolder(buffer, folder, kRegIdDataPath), 0);
    EXPECT_EQ(folder, "/first");
}

// The limits are stated relative to kRegValueMaxBytes: a text of kRegValueMaxBytes - 1 characters
// plus its terminating zero fills the limit exactly.
TEST_F(AppEnvironmentTest, ValueSizeCap) {
    SRegValueBuffer buffer{};
    std::string folder;
    // 4,094 characters and the terminating zero fill the 4,095 bytes a value may hold.
    SetMachine("DataPath", "/" + std::string(kRegValueMaxBytes - 2, 'a'));
    EXPECT_EQ(ReadRegFolder(buffer, folder, kRegIdDataPath), 0);
    EXPECT_EQ(folder.size(), kRegValueMaxBytes - 1);
    // One character longer than the limit: the read reports -2, as if the value were absent.
    SetMachine("SharedPath", "/" + std::string(kRegValueMaxBytes - 1, 'a'));
    EXPECT_EQ(ReadRegFolder(buffer, folder, kRegIdSharedPath), -2);
    // Writing the user DataPath uses the same limit: one character over gives -1, and exactly at
    // the limit gives 0.
    EXPECT_EQ(WriteUserDataPath(buffer, "/" + std::string(kRegValueMaxBytes - 1, 'a')), -1);
    EXPECT_EQ(WriteUserDataPath(buffer, "/" + std::string(kRegValueMaxBytes - 2, 'a')), 0);
}

TEST_F(AppEnvironmentTest, ValuesByIdAndType) {
    SRegValueBuffer buffer{};
    // Numbers come back as 4 bytes with the lowest byte first, so 0x01020304 reads back as 04 03
    // 02 01.
    SetMachineNumber("Language", 0x01020304u);
    ASSERT_EQ(ReadRegValue(buffer, kRegIdLanguage), 0);
    EXPECT_EQ(buffer.read.type, kRegDword);
    EXPECT_EQ(buffer.read.size, 4u);
    EXPECT_EQ(std::memcmp(buffer.read.data, "\x04\x03\x02\x01", 4), 0);

    // For ReadRegValue, an unknown id and an absent value both give -1, unlike ReadRegFolder's -2
    // for an absent value.
    EXPECT_EQ(ReadRegValue(buffer, 77), -1) << "unknown id";
    EXPECT_EQ(ReadRegValue(buffer, kRegIdTutorials), -1) << "missing value";

    // The machine key is only read; user values are written by type.
    buffer.write.type = kRegSz;
    // The size of 3 counts the terminating zero of "/t".
    std::memcpy(buffer.write.data, "/t", 3);
    buffer.write.size = 3;
    // DataPath is an id of the machine key, so the write is refused. Tutorials lives in the user
    // key and is written there.
    EXPECT_EQ(WriteRegValue(buffer, kRegIdDataPath), -1);
    EXPECT_EQ(WriteRegValue(buffer, kRegIdTutorials), 0);
    ASSERT_EQ(ReadRegValue(buffer, kRegIdTutorials), 0);
    EXPECT_EQ(buffer.read.type, kRegSz);
    EXPECT_STREQ(buffer.read.data, "/t");
    EXPECT_EQ(buffer.read.size, 3u);
    buffer.write.type = kRegDword;
    // A kRegDword value must be 4 bytes. Size 3 is refused here, although the same size was
    // accepted as text.
    buffer.write.size = 3;
    EXPECT_EQ(WriteRegValue(buffer, kRegIdTutorials), -1) << "a number of three bytes";

    // GetRegValueKey returns the value name for an id and sets key to the key that holds it. An id
    // with no name gives "" rather than null, and an unknown id gives nullptr.
    settings::Key* key = nullptr;
    EXPECT_STREQ(GetRegValueKey(kRegIdUserDefinedPath, key), "UserDefinedPath");
    EXPECT_NE(key, nullptr);
    EXPECT_STREQ(GetRegValueKey(kRegIdUserDefault1, key), "");
    EXPECT_EQ(GetRegValueKey(1001, key), nullptr);
}

TEST_F(AppEnvironmentTest, MissingMachineKeyStillMakesTheUserKey) {
    // Without the machine key, opening reports -1 but still creates the user key. Every value
    // taken from the machine hive then reads as empty.
    Install(false);
    EXPECT_EQ(OpenAppRegistryKeys(), -1);
    settings::Key user;
    EXPECT_EQ(m_user->OpenKey(kAppKey, user), settings::Result::kOk);
    EXPECT_EQ(GetCommonDataFolder(), "");
    EXPECT_EQ(GetLibraryFolder(), "");
    EXPECT_EQ(GetHelpFolder(), "");
    EXPECT_EQ(GetSupportAddress(), "");
}

TEST_F(AppEnvironmentTest, MigrationOfOldUserSettings) {
    // The older version's key under the same parent. Its values are copied only when the new user
    // key does not exist yet; after copying, the whole older version key is removed, not just its
    // CAD subkey.
    const std::string oldCad = "Software\\Harvane\\Zephra\\3.0\\CAD";
    struct Case {
        const char* name;
        bool oldKey;
        bool newKeyExists;
        bool expectCopied;
        bool expectOldKept;
    };
    const Case cases[] = {
        {"old key, first run", true, false, true, false},
        {"no old key", false, false, false, false},
        {"user key already there", true, true, false, true},
    };
    for (const Case& c : cases) {
        Install(true);
        settings::Key key;
        if (c.oldKey) {
            ASSERT_EQ(m_user->CreateKey(oldCad, key), settings::Result::kOk);
            ASSERT_EQ(key.WriteNumber("DistUnit", 2), settings::Result::kOk);
        }
        if (c.newKeyExists) {
            ASSERT_EQ(m_user->CreateKey(kAppKey, key), settings::Result::kOk);
        }
        // OpenAppRegistryKeys is the call that migrates. It returns 0 in every row because
        // Install(true) made the machine key.
        EXPECT_EQ(OpenAppRegistryKeys(), 0) << c.name;
        settings::Key cad;
        ASSERT_EQ(m_user->OpenKey(kAppKey, cad), settings::Result::kOk) << c.name;
        std::uint32_t unit = 0;
        EXPECT_EQ(cad.ReadNumber("DistUnit", unit) == settings::Result::kOk, c.expectCopied) << c.name;
        if (c.expectCopied) {
            EXPECT_EQ(unit, 2u) << c.name;
        }
        settings::Key old;
        EXPECT_EQ(m_user->OpenKey("Software\\Harvane\\Zephra\\3.0", old) == settings::Result::kOk,
                  c.expectOldKept)
            << c.name;
        std::vector<std::string> products;
        settings::Key harvane;
        ASSERT_EQ(m_user->OpenKey("Software\\Harvane\\Zephra", harvane), settings::Result::kOk);
        // The comparison below relies on ListSubkeys giving the names in this order.
        settings::SKeyPeer::ListSubkeys(harvane, products);
        const std::vector<std::string> expected =
            c.expectOldKept ? std::vector<std::string>{"3.0", "3.2"} : std::vector<std::string>{"3.2"};
        EXPECT_EQ(products, expected) << c.name;
    }
}

// Points XDG_DATA_HOME at a folder for one test.
class ScopedDataHome {
public:
    // The old value is kept so the destructor can restore it. An unset variable is restored as
    // unset, not as an empty one.
    explicit ScopedDataHome(const std::string& folder) {
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old != nullptr) {
            m_old = old;
            m_hadOld = true;
        }
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~ScopedDataHome() {
        if (m_hadOld) {
            ::setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

private:
    std::string m_old;
    // This is a separate flag because an empty m_old could not tell "unset" from "set to empty".
    bool m_hadOld = false;
};

TEST_F(AppEnvironmentTest, UserDataFolderIsRewrittenAtEveryStart) {
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    ScopedDataHome home(temp.File("share"));
    settings::Key user;
    ASSERT_EQ(m_user->CreateKey(kAppKey, user), settings::Result::kOk);
    // A stale DataPath in the user key, which InitUserDataFolder must overwrite with this run's
    // folder.
    ASSERT_EQ(user.WriteString("DataPath", "/elsewhere"), settings::Result::kOk);

    InitUserDataFolder();
    const std::string folder = temp.File("share/Harvane/Zephra 3");
    // The flag only adds a trailing slash, and both crash files sit directly inside the folder.
    EXPECT_EQ(GetUserDataFolder(false), folder);
    EXPECT_EQ(GetUserDataFolder(true), folder + "/");
    EXPECT_EQ(GetCrashDumpPath(), folder + "/ZPHFaultSender.dmp");
    EXPECT_EQ(GetCrashIniPath(), folder + "/ZPHFaultSender.ini");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The folder is created private to the user, with mode 0700.
    EXPECT_EQ(info.st_mode & 0777u, 0700u);
    std::string stored;
    EXPECT_EQ(user.ReadString("DataPath", stored), settings::Result::kOk);
    EXPECT_EQ(stored, folder);
}

// The crash files go to the user data folder of the run, also when the user settings cannot store it
// (a read-only settings file): a fault is still reported.
TEST_F(AppEnvironmentTest, CrashFilesDoNotDependOnTheSettingsBeingWritten) {
    CTempFolder temp;
    ASSERT_TRUE(temp.Ok());
    ScopedDataHome home(temp.File("share"));
    const std::string settingsFile = temp.File("user.json");
    std::ofstream(settingsFile) << "{}\n";
    ASSERT_EQ(::chmod(settingsFile.c_str(), 0400), 0);
    // Replaces the fixture's store: an empty machine hive, plus a user hive loaded from a file the
    // process may read but not write.
    SetAppSettingsStore(std::make_unique<settings::Store>(settings::CreateInMemoryHive(),
                                                          settings::Hive::LoadWritable(settingsFile)));
    InitUserDataFolder();
    const std::string folder = temp.File("share/Harvane/Zephra 3");
    EXPECT_EQ(GetUserDataFolder(true), folder + "/");
    EXPECT_EQ(GetCrashDumpPath(), folder + "/ZPHFaultSender.dmp");
    EXPECT_EQ(GetCrashIniPath(), folder + "/ZPHFaultSender.ini");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Failing to store the path is not counted as a data-folder problem.
    EXPECT_EQ(DescribeUserDataFolderProblem(), "");
    SRegValueBuffer buffer{};
    // -1: the path never reached the user hive.
    EXPECT_EQ(ReadRegValue(buffer, kRegIdUserDataPath), -1) << "the settings file stays as it was";
}

// <temp>/home with its ".local" folder, given to another user.
class AppEnvironmentOtherUserTest : public AppEnvironmentTest {
protected:
    void SetUp() override {
        AppEnvironmentTest::SetUp();
        // Skipped when the machine has no second user to hand the folder to. `reachable` is
        // declared before `temp`, and members are built in declaration order, so it exists first.
        if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        ASSERT_EQ(reachable.Error(), "");
        ASSERT_TRUE(temp.Ok());
        std::filesystem::create_directories(temp.Path() / "home/.local");
        // From here on, the home and its .local folder belong to the other user.
        ASSERT_TRUE(test_users::GiveTo(temp.Path() / "home", other));
    }

    const test_users::CReachableTempFolder reachable;  // made first: `temp` goes inside
    CTempFolder temp;
    const test_users::SUser other = test_users::Unprivileged();
};

// A data home in another user's home (a super-user started with that user's environment): no folder
// is made or stored there, and the run has no user data folder, so no crash file lands there.
TEST_F(AppEnvironmentOtherUserTest, AnotherUsersDataHomeIsNotUsed) {
    ScopedDataHome home(temp.File("home/.local/share"));
    InitUserDataFolder();
    EXPECT_EQ(GetUserDataFolder(true), "");
    EXPECT_EQ(GetCrashDumpPath(), "");
    EXPECT_EQ(GetCrashIniPath(), "");
    // The description names the first folder found to be owned by another user, together with that
    // user's uid.
    EXPECT_EQ(DescribeUserDataFolderProblem(),
              temp.File("home") + " belongs to another user (uid " + std::to_string(other.uid) + ")");
    // Nothing is created under the foreign home.
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "home/.local/share"));
    SRegValueBuffer buffer{};
    EXPECT_EQ(ReadRegValue(buffer, kRegIdUserDataPath), -1);
}

// A data home under a folder the user may not write (the super-user's, in the user's own home): the
// folder that cannot be made, and why, is the run's reason for having no user data folder.
TEST_F(AppEnvironmentOtherUserTest, ADataFolderThatCannotBeMadeIsTheReasonForNone) {
    // .local is now owned by uid and gid 0 with mode 0755, so the other user can enter it but
    // cannot create "share" inside. temp is opened to 0755 as well so that the other user can
    // reach it.
    ASSERT_EQ(::lchown(temp.File("home/.local").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(temp.File("home/.local").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
    // An empty answer means RunAs can run as that user with this folder reachable.
    ASSERT_EQ(test_users::WhyCannotRun(other, temp.Path()), "");
    ScopedDataHome home(temp.File("home/.local/share"));
    // The lambda runs as the other user and its string comes back. The fields are joined with '|',
    // so the two leading empty fields mean "no folder" and "no crash path".
    EXPECT_EQ(test_users::RunAs(other,
                                [] {
                                    InitUserDataFolder();
                                    return GetUserDataFolder(false) + "|" + GetCrashDumpPath() + "|" +
                                           DescribeUserDataFolderProblem();
                                }),
              "||cannot make the folder " + temp.File("home/.local/share") + ": Permission denied");
}

TEST_F(AppEnvironmentTest, NoUserFolderMeansNoCrashFiles) {
    // In a run where no user data folder was set up, all three paths are empty.
    EXPECT_EQ(GetUserDataFolder(true), "");
    EXPECT_EQ(GetCrashDumpPath(), "");
    EXPECT_EQ(GetCrashIniPath(), "");
}

TEST_F(AppEnvironmentTest, SupportAddress) {
    // The address is read from the machine hive and is empty while unset.
    EXPECT_EQ(GetSupportAddress(), "");
    SetMachine("SupportAddress", "support@example.org");
    EXPECT_EQ(GetSupportAddress(), "support@example.org");
}

}  // namespace
