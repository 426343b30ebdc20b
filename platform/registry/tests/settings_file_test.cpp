#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry/settings_file.h"
#include "platform/registry/settings_store.h"
#include "platform/registry/tests/registry_test_util.h"

using registry_test::ModeOf;
using registry_test::ReadText;
using registry_test::TempFolder;
using registry_test::WriteText;
using settings::Bytes;
using settings::Hive;
using settings::Key;
using settings::Result;

namespace {

constexpr const char* kCad = "Software\\Harvane\\Zephra\\3.2\\CAD";
constexpr const char* kSecret = "pw-7Hq2-secret";

const std::string kMachineJson = std::string(R"({
  "Software\\Harvane\\Zephra\\3.2\\CAD": {
    "DataPath": "/srv/zephra",
    "LibraryKey": ")") + kSecret +
                                 R"(",
    "DataCollectionInterval": 7
  }
})";

// True when the hive holds no key and no value at all.
bool IsEmpty(Hive& hive) {
    Key root;
    std::vector<std::string> subkeys;
    std::vector<std::string> values;
    return hive.OpenKey("", root) == Result::kOk && root.ListSubkeys(subkeys) == Result::kOk &&
           root.ListValues(values) == Result::kOk && subkeys.empty() && values.empty();
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class RegistryUserFile : public testing::Test {
protected:
    TempFolder temp_;
    std::string folder_ = temp_.File("config/zephra");
    std::string path_ = folder_ + "/user.json";
};

TEST_F(RegistryUserFile, FirstChangeCreatesPrivateFolderAndFile) {
    const auto hive = Hive::LoadWritable(path_);
    EXPECT_EQ(hive->LoadResult(), Result::kNotFound);
    EXPECT_EQ(ModeOf(temp_.File("config")), -1) << "loading creates nothing";

    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    EXPECT_EQ(ModeOf(temp_.File("config")), 0700);
    EXPECT_EQ(ModeOf(folder_), 0700);
    EXPECT_EQ(ModeOf(path_), 0600);
    EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"user.json"}) << "no temporary file is left";
}

TEST_F(RegistryUserFile, ValuesSurviveAReloadWithTheirTypes) {
    const Bytes setup{0, 1, 254, 255};
    {
        const auto hive = Hive::LoadWritable(path_);
        Key cad;
        ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
        ASSERT_EQ(cad.WriteString("DataPath", "/home/u/Zephra 3"), Result::kOk);
        ASSERT_EQ(cad.WriteNumber("DistUnit", 12), Result::kOk);
        ASSERT_EQ(cad.WriteBytes("PrinterSetup", setup), Result::kOk);
        ASSERT_EQ(cad.WriteNumber("Removed", 1), Result::kOk);
        ASSERT_EQ(cad.DeleteValue("Removed"), Result::kOk);
    }
    const auto reloaded = Hive::LoadWritable(path_);
    ASSERT_EQ(reloaded->LoadResult(), Result::kOk) << reloaded->LoadError();
    Key cad;
    ASSERT_EQ(reloaded->OpenKey(kCad, cad), Result::kOk);
    std::string text;
    std::uint32_t number = 0;
    Bytes bytes;
    EXPECT_EQ(cad.ReadString("DataPath", text), Result::kOk);
    EXPECT_EQ(cad.ReadNumber("DistUnit", number), Result::kOk);
    EXPECT_EQ(cad.ReadBytes("PrinterSetup", bytes), Result::kOk);
    EXPECT_EQ(cad.ReadString("DistUnit", text), Result::kWrongType);
    EXPECT_EQ(cad.ReadNumber("Removed", number), Result::kNotFound);
    EXPECT_EQ(text, "/home/u/Zephra 3");
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(bytes, setup);
}

// The file is replaced, not rewritten in place, so a wider mode set by hand does not survive.
TEST_F(RegistryUserFile, ReplacedFileIsPrivateAgain) {
    std::filesystem::create_directories(folder_);
    WriteText(path_, "{}");
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    const auto hive = Hive::LoadWritable(path_);
    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    EXPECT_EQ(ModeOf(path_), 0600);
}

TEST_F(RegistryUserFile, FailedWriteKeepsFileAndHiveAsTheyWere) {
    {
        const auto hive = Hive::LoadWritable(path_);
        Key cad;
        ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
        ASSERT_EQ(cad.WriteNumber("DistUnit", 1), Result::kOk);
    }
    const std::string before = ReadText(path_);
    const auto hive = Hive::LoadWritable(path_);
    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);

    // A folder in place of the file makes the rename fail.
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EXPECT_EQ(cad.WriteNumber("DistUnit", 2), Result::kIoError);
    EXPECT_NE(hive->LastWriteError().find(path_), std::string::npos) << hive->LastWriteError();
    EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"user.json"}) << "no temporary file is left";

    std::uint32_t number = 0;
    EXPECT_EQ(cad.ReadNumber("DistUnit", number), Result::kOk);
    EXPECT_EQ(number, 1u) << "the hive keeps what the file holds";

    std::filesystem::remove(path_);
    WriteText(path_, before);
    EXPECT_EQ(cad.WriteNumber("DistUnit", 3), Result::kOk);
    EXPECT_TRUE(hive->LastWriteError().empty());
}

TEST_F(RegistryUserFile, ChangeBeyondTheSizeCapIsRefused) {
    const auto hive = Hive::LoadWritable(path_);
    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    const std::string before = ReadText(path_);

    // Two hex digits per byte: half the cap in bytes is already too much.
    const Bytes large(settings::kMaxSettingsFileBytes / 2, 0xAB);
    EXPECT_EQ(cad.WriteBytes("PrinterSetup", large), Result::kTooLarge);
    EXPECT_EQ(ReadText(path_), before);
    Bytes bytes;
    EXPECT_EQ(cad.ReadBytes("PrinterSetup", bytes), Result::kNotFound);
}

// A broken file reads as empty; the first change replaces it with a good one.
TEST_F(RegistryUserFile, ChangeReplacesAMalformedFile) {
    std::filesystem::create_directories(folder_);
    WriteText(path_, "{ not json");
    const auto hive = Hive::LoadWritable(path_);
    EXPECT_EQ(hive->LoadResult(), Result::kIoError);
    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    ASSERT_EQ(cad.WriteNumber("DistUnit", 4), Result::kOk);
    EXPECT_EQ(Hive::LoadWritable(path_)->LoadResult(), Result::kOk);
}

TEST_F(RegistryUserFile, VersionKeyCarriedOverSurvivesAReload) {
    {
        const auto hive = Hive::LoadWritable(path_);
        Key old;
        ASSERT_EQ(hive->CreateKey("Software\\Harvane\\Zephra\\3.0\\CAD", old), Result::kOk);
        ASSERT_EQ(old.WriteNumber("Regulation", 2), Result::kOk);
        bool created = false;
        Key cad;
        ASSERT_EQ(hive->CreateKey(kCad, cad, &created), Result::kOk);
        ASSERT_TRUE(created);
        ASSERT_EQ(hive->CopyKeyTree("Software\\Harvane\\Zephra\\3.0", "Software\\Harvane\\Zephra\\3.2"),
                  Result::kOk);
        ASSERT_EQ(hive->DeleteKeyTree("Software\\Harvane\\Zephra\\3.0"), Result::kOk);
    }
    const auto reloaded = Hive::LoadWritable(path_);
    Key key;
    std::uint32_t number = 0;
    ASSERT_EQ(reloaded->OpenKey(kCad, key), Result::kOk);
    EXPECT_EQ(key.ReadNumber("Regulation", number), Result::kOk);
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(reloaded->OpenKey("Software\\Harvane\\Zephra\\3.0", key), Result::kNotFound);
}

TEST(RegistryMachineHive, ReadsButRefusesEveryChange) {
    TempFolder temp;
    const std::string path = temp.File("machine.json");
    WriteText(path, kMachineJson);
    const auto hive = Hive::LoadReadOnly(path);
    ASSERT_EQ(hive->LoadResult(), Result::kOk) << hive->LoadError();

    Key cad;
    ASSERT_EQ(hive->OpenKey(kCad, cad), Result::kOk);
    std::string key;
    EXPECT_EQ(cad.ReadString("LibraryKey", key), Result::kOk);
    EXPECT_EQ(key, kSecret);

    Key created;
    EXPECT_EQ(hive->CreateKey(kCad, created), Result::kReadOnly) << "even for an existing key";
    EXPECT_EQ(hive->CreateKey("New", created), Result::kReadOnly);
    EXPECT_FALSE(created.IsOpen());
    EXPECT_EQ(hive->DeleteKeyTree(kCad), Result::kReadOnly);
    EXPECT_EQ(hive->CopyKeyTree(kCad, "Copy"), Result::kReadOnly);
    EXPECT_EQ(cad.WriteString("LibraryKey", "other"), Result::kReadOnly);
    EXPECT_EQ(cad.DeleteValue("LibraryKey"), Result::kReadOnly);

    EXPECT_EQ(ReadText(path), kMachineJson);
    EXPECT_EQ(cad.ReadString("LibraryKey", key), Result::kOk);
    EXPECT_EQ(key, kSecret);
}

// How a settings file that cannot be used is reported: the hive is empty and the error names the file.
struct LoadFailureCase {
    const char* name;
    Result expected;
    // Puts the bad thing at `path`.
    void (*make)(const std::string& path);
    friend void PrintTo(const LoadFailureCase& row, std::ostream* out) { *out << row.name; }
};

class RegistryLoadFailure : public testing::TestWithParam<LoadFailureCase> {};

TEST_P(RegistryLoadFailure, LeavesAnEmptyHiveAndNamesTheFile) {
    TempFolder temp;
    const std::string path = temp.File("machine.json");
    GetParam().make(path);
    for (const auto& hive : {Hive::LoadReadOnly(path), Hive::LoadWritable(path)}) {
        EXPECT_EQ(hive->LoadResult(), GetParam().expected);
        EXPECT_NE(hive->LoadError().find(path), std::string::npos) << hive->LoadError();
        EXPECT_EQ(hive->LoadError().find(kSecret), std::string::npos) << hive->LoadError();
        EXPECT_TRUE(IsEmpty(*hive));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryLoadFailure,
    testing::Values(
        LoadFailureCase{"Missing", Result::kNotFound, [](const std::string&) {}},
        LoadFailureCase{"Malformed", Result::kIoError,
                        [](const std::string& path) {
                            // Cut inside the secret's text, so the reader stops right at it.
                            WriteText(path, kMachineJson.substr(0, kMachineJson.find(kSecret) + 4));
                        }},
        LoadFailureCase{"TopLevelArray", Result::kIoError,
                        [](const std::string& path) { WriteText(path, "[]"); }},
        LoadFailureCase{"OverTheCap", Result::kTooLarge,
                        [](const std::string& path) {
                            WriteText(path, "{}" + std::string(settings::kMaxSettingsFileBytes - 1, ' '));
                        }},
        LoadFailureCase{"Folder", Result::kIoError,
                        [](const std::string& path) { std::filesystem::create_directory(path); }},
        // Opening a pipe for reading would wait for a writer if the reader did not refuse it.
        LoadFailureCase{"Pipe", Result::kIoError,
                        [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }}),
    registry_test::CaseName<LoadFailureCase>);

TEST(RegistryLoadLimit, FileExactlyAtTheCapLoads) {
    TempFolder temp;
    const std::string path = temp.File("machine.json");
    WriteText(path, "{}" + std::string(settings::kMaxSettingsFileBytes - 2, ' '));
    EXPECT_EQ(Hive::LoadReadOnly(path)->LoadResult(), Result::kOk);
}

}  // namespace
