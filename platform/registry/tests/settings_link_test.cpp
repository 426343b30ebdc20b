// The user settings file changes only itself: a user.json that is a link to something that is not a
// regular file of the settings folder (a folder of documents, a file elsewhere, a pipe, a device), or
// a file the program may not replace (read-only, another user's), is refused and left as it is, and
// so is what it leads to; nothing is made in another user's home. Each case runs as the user who owns the
// files, and, where the tests can change their user, as another user who could write to the files at stake.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry/settings_file.h"
#include "platform/registry/settings_store.h"
#include "platform/registry/tests/registry_test_util.h"
#include "testing/other_user.h"

using registry_test::ReadText;
using registry_test::TempFolder;
using registry_test::WriteText;
using settings::Hive;
using settings::Key;
using settings::Result;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCad = "Software\\Harvane\\Zephra\\3.2\\CAD";
const std::string kValidJson = R"({"Software\\Harvane\\Zephra\\3.2\\CAD": {"DistUnit": 2}})";

// Everything about a node and what lies below it that a rename, a replacement or a write would change.
std::string Fingerprint(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return "<missing>";
    }
    std::string text = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + " mode " +
                       std::to_string(info.st_mode) + " uid " + std::to_string(info.st_uid) + " size " +
                       std::to_string(info.st_size);
    if (S_ISREG(info.st_mode)) {
        text += " [" + ReadText(path.string()) + "]";
    } else if (S_ISLNK(info.st_mode)) {
        text += " -> " + fs::read_symlink(path).string();
    } else if (S_ISDIR(info.st_mode)) {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::directory_iterator(path)) {
            entries[entry.path().filename().string()] = Fingerprint(entry.path());
        }
        for (const auto& [name, print] : entries) {
            text += "\n  " + name + ": " + print;
        }
    }
    return text;
}

// Loads the user settings at `path` and changes a value, as the program does at its first change;
// tells what the hive said.
std::string LoadAndChange(const std::string& path) {
    const auto hive = Hive::LoadWritable(path);
    std::string failure;
    hive->SetWriteFailureHandler([&](const std::string& error) { failure = error; });
    std::string told = "load: " + std::string(settings::ResultText(hive->LoadResult())) + " " +
                       hive->LoadError() + " | kept: " + hive->KeptFile() + " " + hive->KeepAsideError() +
                       " | unsaved: " + hive->UnsavedReason();
    Key cad;
    const Result created = hive->CreateKey(kCad, cad);
    const Result written = created == Result::kOk ? cad.WriteNumber("DistUnit", 5) : created;
    return told + " | write: " + settings::ResultText(written) + " " + failure;
}

// One settings file the program must not touch: `make` puts it (and what it leads to) in place and
// returns the node whose fingerprint must not change.
struct SForeignCase {
    const char* name;
    // Makes `settings` (the user.json path) in `shared`, a folder every user may write; returns the
    // node at stake.
    fs::path (*make)(const fs::path& settings, const fs::path& shared);
    const char* told;  // what the hive's refusal says
    bool rootOnly = false;
    friend void PrintTo(const SForeignCase& row, std::ostream* out) { *out << row.name; }
};

const SForeignCase kForeignCases[] = {
    {"LinkToAFolderOfDocuments",
     [](const fs::path& settings, const fs::path& shared) {
         fs::create_directories(shared / "Documents/letters");
         WriteText((shared / "Documents/letters/offer.txt").string(), "the user's letter");
         fs::create_symlink(shared / "Documents", settings);
         return shared / "Documents";
     },
     "outside the settings folder"},
    {"LinkToAFileElsewhere",
     [](const fs::path& settings, const fs::path& shared) {
         WriteText((shared / ".bashrc").string(), "alias ll='ls -l'\n");
         fs::create_symlink("../../shared/.bashrc", settings);
         return shared / ".bashrc";
     },
     "outside the settings folder"},
    {"LinkToValidSettingsElsewhere",
     [](const fs::path& settings, const fs::path& shared) {
         WriteText((shared / "zephra.json").string(), kValidJson);
         fs::create_symlink(shared / "zephra.json", settings);
         return shared / "zephra.json";
     },
     "outside the settings folder"},
    {"LinkToANamedPipe",
     [](const fs::path& settings, const fs::path& shared) {
         EXPECT_EQ(::mkfifo((shared / "pipe").c_str(), 0666), 0);
         fs::create_symlink(shared / "pipe", settings);
         return shared / "pipe";
     },
     "outside the settings folder"},
    {"LinkToADevice",
     [](const fs::path& settings, const fs::path& shared) {
         // A node of the zero device, as /dev/zero is: only root may make one.
         EXPECT_EQ(::mknod((shared / "zero").c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0);
         fs::create_symlink(shared / "zero", settings);
         return shared / "zero";
     },
     "outside the settings folder", true},
    {"LinkToAFolderInsideTheSettingsFolder",
     [](const fs::path& settings, const fs::path&) {
         fs::create_directories(settings.parent_path() / "profiles/notes");
         fs::create_symlink("profiles", settings);
         return settings.parent_path() / "profiles";
     },
     "is a link to the folder"},
    {"ReadOnlyFile",
     [](const fs::path& settings, const fs::path&) {
         WriteText(settings.string(), kValidJson);
         EXPECT_EQ(::chmod(settings.c_str(), 0400), 0);
         return settings;
     },
     "is read-only"},
};

class RegistryForeignSettingsFile : public testing::TestWithParam<SForeignCase> {
protected:
    // <temp>/shared (every user may write there) and <temp>/home/config/zephra/user.json.
    void SetUp() override {
        if (GetParam().rootOnly && ::geteuid() != 0) {
            GTEST_SKIP() << "only root may make a device node";
        }
        fs::create_directories(settings_.parent_path());
        fs::create_directories(shared_);
        fs::permissions(shared_, fs::perms::all);
    }

    // Made first, so that the folders below are in a temporary folder another user can reach.
    const test_users::CReachableTempFolder reachable_;
    TempFolder temp_;
    fs::path shared_ = temp_.Path() / "shared";
    fs::path settings_ = temp_.Path() / "home/config/zephra/user.json";
};

TEST_P(RegistryForeignSettingsFile, IsRefusedAndLeftAsItIs) {
    const fs::path atStake = GetParam().make(settings_, shared_);
    const std::string before = Fingerprint(atStake);
    const std::string settingsBefore = Fingerprint(settings_);

    const std::string told = LoadAndChange(settings_.string());
    EXPECT_NE(told.find(GetParam().told), std::string::npos) << told;
    EXPECT_EQ(Fingerprint(atStake), before) << told;
    EXPECT_EQ(Fingerprint(settings_), settingsBefore) << told;
    EXPECT_NE(told.find("write: settings file error"), std::string::npos) << told;
}

// The files at stake belong to root; the settings are those of another user, who may write into the
// shared folder but must not have the program rename or replace anything there.
TEST_P(RegistryForeignSettingsFile, IsRefusedAndLeftAsItIsForAnotherUser) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ASSERT_EQ(reachable_.Error(), "");
    const test_users::SUser user = test_users::Unprivileged();
    const fs::path atStake = GetParam().make(settings_, shared_);
    ASSERT_TRUE(test_users::GiveTo(temp_.Path() / "home", user));
    fs::permissions(temp_.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string before = Fingerprint(atStake);

    const std::string told = test_users::RunAs(user, [&] { return LoadAndChange(settings_.string()); });
    EXPECT_NE(told.find(GetParam().told), std::string::npos) << told;
    if (atStake != settings_) {
        EXPECT_EQ(Fingerprint(atStake), before) << told;
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(settings_)) || fs::is_regular_file(settings_)) << told;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryForeignSettingsFile, testing::ValuesIn(kForeignCases),
                         registry_test::CaseName<SForeignCase>);

// A settings file of another user in this user's settings folder (left there by a run as that user)
// is not replaced by one of this user's: its owner would lose it.
TEST(RegistryForeignSettingsOwner, AnotherUsersFileIsNotReplaced) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    const test_users::SUser user = test_users::Unprivileged();
    TempFolder temp;
    const fs::path folder = temp.Path() / "zephra";
    fs::create_directories(folder);
    const fs::path settings = folder / "user.json";
    WriteText(settings.string(), kValidJson);
    ::chmod(settings.c_str(), 0644);
    ASSERT_TRUE(test_users::GiveTo(temp.Path(), user));
    ASSERT_EQ(::chown(settings.c_str(), 0, 0), 0);  // root's, in the other user's folder
    const std::string before = Fingerprint(settings);

    const std::string told = test_users::RunAs(user, [&] { return LoadAndChange(settings.string()); });
    EXPECT_NE(told.find("belongs to another user (uid 0)"), std::string::npos) << told;
    EXPECT_EQ(Fingerprint(settings), before) << told;
}

// A link to a file of the settings folder (through a chain of relative and absolute links) is the
// user's own arrangement: a change replaces that file and the links stay, also when the file does not
// exist yet; an unreadable file behind the link is kept aside beside itself.
TEST(RegistryOwnSettingsLink, StaysALinkAndItsFileIsReplaced) {
    TempFolder temp;
    const fs::path folder = temp.Path() / "config/zephra";
    const fs::path path = folder / "user.json";
    fs::create_directories(folder / "profiles");
    const fs::path real = folder / "profiles/work.json";
    fs::create_symlink(folder / "middle.json", path);
    fs::create_symlink("profiles/work.json", folder / "middle.json");
    const auto isLink = [&] { return fs::is_symlink(fs::symlink_status(path)); };

    {
        const auto hive = Hive::LoadWritable(path.string());
        EXPECT_EQ(hive->LoadResult(), Result::kNotFound);
        Key cad;
        ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
        ASSERT_EQ(cad.WriteNumber("DistUnit", 2), Result::kOk);
    }
    EXPECT_TRUE(isLink());
    EXPECT_NE(ReadText(real.string()).find("\"DistUnit\" : 2"), std::string::npos);
    EXPECT_EQ(registry_test::ModeOf(real.string()), 0600);

    WriteText(real.string(), "{ broken");
    const auto hive = Hive::LoadWritable(path.string());
    EXPECT_EQ(hive->KeptFile().rfind(real.string() + ".unreadable-", 0), 0u) << hive->KeepAsideError();
    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    EXPECT_TRUE(isLink());
    EXPECT_EQ(Hive::LoadWritable(path.string())->LoadResult(), Result::kOk);
    EXPECT_EQ(ReadText(hive->KeptFile()), "{ broken");
}

}  // namespace

// A super-user started with another user's HOME (sudo -E) reads that user's settings but makes and
// changes nothing in their home: a root-owned folder or file there would lock the user out of their
// own settings. The hive says why from the start, and no file of the store is written there.
TEST(RegistryAnotherUsersHome, IsReadButNothingIsMadeOrChangedThere) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    const test_users::SUser user = test_users::Unprivileged();
    for (const bool withSettings : {true, false}) {
        SCOPED_TRACE(withSettings ? "the user's settings file" : "no settings folder yet");
        TempFolder temp;
        const fs::path home = temp.Path() / "home";
        const fs::path settings = home / ".config/zephra/user.json";
        fs::create_directories(home / ".config");
        if (withSettings) {
            fs::create_directories(settings.parent_path());
            WriteText(settings.string(), kValidJson);
        }
        ASSERT_TRUE(test_users::GiveTo(home, user));
        const std::string before = Fingerprint(home);

        const auto hive = Hive::LoadWritable(settings.string());
        EXPECT_EQ(hive->LoadResult(), withSettings ? Result::kOk : Result::kNotFound);
        EXPECT_NE(
            hive->UnsavedReason().find(" belongs to another user (uid " + std::to_string(user.uid) + ")"),
            std::string::npos)
            << hive->UnsavedReason();
        Key cad;
        if (withSettings) {
            std::uint32_t unit = 0;
            ASSERT_EQ(hive->OpenKey(kCad, cad), Result::kOk);
            EXPECT_EQ(cad.ReadNumber("DistUnit", unit), Result::kOk);
            EXPECT_EQ(unit, 2u);
        }
        EXPECT_EQ(hive->CreateKey("Software\\Other", cad), Result::kIoError);
        std::string error;
        EXPECT_EQ(
            settings::WriteSettingsFileAtomically((home / ".config/zephra/report.dat").string(), "x", error),
            Result::kIoError);
        EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
        EXPECT_EQ(Fingerprint(home), before);
    }
}
