#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry/settings_file.h"
#include "platform/registry/settings_store.h"
#include "platform/registry/testing/key_peer.h"
#include "platform/registry/tests/registry_test_util.h"
#include "testing/same_bytes.h"

using registry_test::ModeOf;
using registry_test::ReadText;
using registry_test::TempFolder;
using registry_test::WriteText;
using settings::Bytes;
using settings::Hive;
using settings::Key;
using settings::Result;
using settings::SKeyPeer;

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
    return hive.OpenKey("", root) == Result::kOk && SKeyPeer::ListSubkeys(root, subkeys) == Result::kOk &&
           SKeyPeer::ListValues(root, values) == Result::kOk && subkeys.empty() && values.empty();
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
        ASSERT_EQ(SKeyPeer::DeleteValue(cad, "Removed"), Result::kOk);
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

    // The handler hears of the failure and may use the hive again: it runs without the hive's lock.
    std::vector<std::string> reported;
    hive->SetWriteFailureHandler([&](const std::string& error) {
        std::uint32_t ignored = 0;
        cad.ReadNumber("DistUnit", ignored);
        reported.push_back(error);
    });

    // A folder in place of the file makes the rename fail.
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EXPECT_EQ(cad.WriteNumber("DistUnit", 2), Result::kIoError);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find(path_), std::string::npos) << reported[0];
    EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"user.json"}) << "no temporary file is left";

    std::uint32_t number = 0;
    EXPECT_EQ(cad.ReadNumber("DistUnit", number), Result::kOk);
    EXPECT_EQ(number, 1u) << "the hive keeps what the file holds";

    std::filesystem::remove(path_);
    WriteText(path_, before);
    EXPECT_EQ(cad.WriteNumber("DistUnit", 3), Result::kOk);
    EXPECT_EQ(reported.size(), 1u) << "a good write tells nothing";
}

// Values written together reach the file together: a failed write keeps none of them, a good one all.
TEST_F(RegistryUserFile, ValuesWrittenTogetherAreStoredAllOrNone) {
    const auto hive = Hive::LoadWritable(path_);
    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    ASSERT_EQ(cad.WriteNumber("Regulation", 1), Result::kOk);
    const std::vector<std::pair<std::string, settings::Value>> values = {
        {"Regulation", settings::Value{std::uint32_t{2}}},
        {"DistUnit", settings::Value{std::uint32_t{5}}},
        {"FillColor", settings::Value{std::uint32_t{0x123456}}}};

    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);  // the rename fails
    EXPECT_EQ(cad.WriteValues(values), Result::kIoError);
    std::uint32_t number = 0;
    EXPECT_EQ(cad.ReadNumber("Regulation", number), Result::kOk);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(cad.ReadNumber("DistUnit", number), Result::kNotFound);

    std::filesystem::remove(path_);
    ASSERT_EQ(cad.WriteValues(values), Result::kOk);
    const std::string text = ReadText(path_);
    for (const char* expected : {"\"Regulation\" : 2", "\"DistUnit\" : 5", "\"FillColor\" : 1193046"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
}

TEST_F(RegistryUserFile, ChangeBeyondTheSizeCapIsRefused) {
    const auto hive = Hive::LoadWritable(path_);
    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    const std::string before = ReadText(path_);

    std::vector<std::string> reported;
    hive->SetWriteFailureHandler([&](const std::string& error) { reported.push_back(error); });

    // Two hex digits per byte: half the cap in bytes is already too much.
    const Bytes large(settings::kMaxSettingsFileBytes / 2, 0xAB);
    EXPECT_EQ(cad.WriteBytes("PrinterSetup", large), Result::kTooLarge);
    EXPECT_SAME_BYTES(ReadText(path_), before);
    // Told as a failed write is, naming the file and the cap.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find(path_), std::string::npos) << reported[0];
    EXPECT_NE(reported[0].find(std::to_string(settings::kMaxSettingsFileBytes)), std::string::npos)
        << reported[0];
    Bytes bytes;
    EXPECT_EQ(cad.ReadBytes("PrinterSetup", bytes), Result::kNotFound);
}

// A broken file reads as empty and is never replaced: loading keeps it aside under a new name, the
// first change writes a fresh file, and the next load finds that one and keeps nothing.
TEST_F(RegistryUserFile, ChangeKeepsAMalformedFileAside) {
    std::filesystem::create_directories(folder_);
    WriteText(path_, "{ not json");
    const auto hive = Hive::LoadWritable(path_);
    EXPECT_EQ(hive->LoadResult(), Result::kIoError);
    const std::string kept = hive->KeptFile();
    EXPECT_EQ(kept.rfind(path_ + ".unreadable-", 0), 0u) << kept;
    EXPECT_EQ(ReadText(kept), "{ not json");
    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    ASSERT_EQ(cad.WriteNumber("DistUnit", 4), Result::kOk);
    EXPECT_EQ(ReadText(kept), "{ not json");
    const auto reloaded = Hive::LoadWritable(path_);
    EXPECT_EQ(reloaded->LoadResult(), Result::kOk) << reloaded->LoadError();
    EXPECT_EQ(reloaded->KeptFile(), "");
    EXPECT_EQ(FilesIn(folder_).size(), 2u);
}

// Every kind of unreadable user file: kept aside byte for byte (or moved whole, when it is no regular
// file), the hive starts empty, and its first change writes a fresh file beside the kept one.
struct UnreadableUserFileCase {
    const char* name;
    Result expected;
    std::string text;  // the file's content
    friend void PrintTo(const UnreadableUserFileCase& row, std::ostream* out) { *out << row.name; }
};

class RegistryUnreadableUserFile : public testing::TestWithParam<UnreadableUserFileCase> {
protected:
    TempFolder temp_;
};

std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += R"({"a":)";
    }
    return text + "1" + std::string(static_cast<std::size_t>(depth), '}');
}

const std::string kUserJson = R"({
  "Software\\Harvane\\Zephra\\3.2\\CAD": {
    "HVCOLLECTUSAGE": 1,
    "Regulation": 2
  }
})";

TEST_P(RegistryUnreadableUserFile, IsKeptAsideAndNeverOverwritten) {
    const std::string path = temp_.File("user.json");
    WriteText(path, GetParam().text);
    const auto hive = Hive::LoadWritable(path);
    EXPECT_EQ(hive->LoadResult(), GetParam().expected);
    EXPECT_NE(hive->LoadError().find(path), std::string::npos) << hive->LoadError();
    EXPECT_TRUE(IsEmpty(*hive));
    const std::string kept = hive->KeptFile();
    ASSERT_EQ(kept.rfind(path + ".unreadable-", 0), 0u) << kept << " " << hive->KeepAsideError();
    EXPECT_FALSE(std::filesystem::exists(path));

    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    ASSERT_EQ(cad.WriteNumber("DistUnit", 2), Result::kOk);
    EXPECT_SAME_BYTES(ReadText(kept), GetParam().text);
    EXPECT_EQ(Hive::LoadWritable(path)->LoadResult(), Result::kOk);
    EXPECT_EQ(FilesIn(temp_.Path()).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryUnreadableUserFile,
    testing::Values(
        UnreadableUserFileCase{"Truncated", Result::kIoError, kUserJson.substr(0, kUserJson.size() / 2)},
        UnreadableUserFileCase{"NotJson", Result::kIoError, "DistUnit=2\nRegulation=1\n"},
        UnreadableUserFileCase{"TooLarge", Result::kTooLarge,
                               kUserJson + std::string(settings::kMaxSettingsFileBytes, ' ')},
        UnreadableUserFileCase{"TooDeep", Result::kIoError, Nested(100000)},
        UnreadableUserFileCase{"Empty", Result::kIoError, ""},
        UnreadableUserFileCase{"TopLevelArray", Result::kIoError, "[" + kUserJson + "]"},
        UnreadableUserFileCase{"TrailingComma", Result::kIoError,
                               R"({"Software\\Harvane\\Zephra\\3.2\\CAD": {"HVCOLLECTUSAGE": 1,}})"},
        UnreadableUserFileCase{"NulBytes", Result::kIoError, std::string(64, '\0')}),
    registry_test::CaseName<UnreadableUserFileCase>);

// A name given twice is valid JSON: the file loads (the last one holds) and stays where it is.
TEST_F(RegistryUserFile, DuplicatedNameLoadsTheLastOne) {
    std::filesystem::create_directories(folder_);
    WriteText(path_, R"({"Software\\Harvane\\Zephra\\3.2\\CAD": {"Regulation": 0, "Regulation": 2}})");
    const auto hive = Hive::LoadWritable(path_);
    ASSERT_EQ(hive->LoadResult(), Result::kOk) << hive->LoadError();
    EXPECT_EQ(hive->KeptFile(), "");
    Key cad;
    std::uint32_t number = 0;
    ASSERT_EQ(hive->OpenKey(kCad, cad), Result::kOk);
    EXPECT_EQ(cad.ReadNumber("Regulation", number), Result::kOk);
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"user.json"});
}

// Something that is no file at all in the file's place is moved aside whole, and so is a file that
// cannot even be opened.
TEST_F(RegistryUserFile, FolderOrPipeInThePlaceOfTheFileIsMovedAside) {
    std::filesystem::create_directories(path_ + "/inner");
    WriteText(path_ + "/inner/note", "x");
    auto hive = Hive::LoadWritable(path_);
    EXPECT_EQ(hive->LoadResult(), Result::kIoError);
    ASSERT_FALSE(hive->KeptFile().empty()) << hive->KeepAsideError();
    EXPECT_EQ(ReadText(hive->KeptFile() + "/inner/note"), "x");
    Key cad;
    EXPECT_EQ(hive->CreateKey(kCad, cad), Result::kOk);

    std::filesystem::remove(path_);
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    hive = Hive::LoadWritable(path_);
    EXPECT_EQ(hive->LoadResult(), Result::kIoError);
    ASSERT_FALSE(hive->KeptFile().empty()) << hive->KeepAsideError();
    struct stat info {};
    ASSERT_EQ(::lstat(hive->KeptFile().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
}

// Two unreadable files in a row (within one second, as a quick restart makes them) keep two names.
TEST_F(RegistryUserFile, KeptFilesNeverReplaceEachOther) {
    std::filesystem::create_directories(folder_);
    WriteText(path_, "first");
    const std::string first = Hive::LoadWritable(path_)->KeptFile();
    WriteText(path_, "second");
    const std::string second = Hive::LoadWritable(path_)->KeptFile();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadText(first), "first");
    EXPECT_EQ(ReadText(second), "second");
}

// When the unreadable file cannot be moved (here its kept name would be too long for the file
// system), it stays as it is and no change is written over it.
TEST(RegistryUnmovableUserFile, StaysAndEveryChangeIsRefused) {
    TempFolder temp;
    const std::string path = temp.File(std::string(240, 'u') + ".json");
    WriteText(path, "{ not json");
    const auto hive = Hive::LoadWritable(path);
    EXPECT_EQ(hive->LoadResult(), Result::kIoError);
    EXPECT_EQ(hive->KeptFile(), "");
    EXPECT_NE(hive->KeepAsideError().find(path), std::string::npos) << hive->KeepAsideError();
    Key cad;
    EXPECT_EQ(hive->CreateKey(kCad, cad), Result::kIoError);
    EXPECT_EQ(ReadText(path), "{ not json");
    EXPECT_EQ(FilesIn(temp.Path()).size(), 1u);
}

// What the program does not know in the user's file (written by hand or by a later version) is not
// lost when the program rewrites the file: unknown forms and members stay, and a whole number
// written as "2.0" reads as 2.
TEST_F(RegistryUserFile, MembersTheProgramDoesNotKnowSurviveARewrite) {
    std::filesystem::create_directories(folder_);
    WriteText(path_, R"({
  "comment": "set up by the administrator",
  "Software\\Harvane\\Zephra\\3.2\\CAD": {
    "DistUnit": 2.0,
    "ShowGrid": true,
    "Offsets": [1, -2.5],
    "Later": {"mode": "dark"}
  }
})");
    const auto hive = Hive::LoadWritable(path_);
    ASSERT_EQ(hive->LoadResult(), Result::kOk) << hive->LoadError();
    Key cad;
    ASSERT_EQ(hive->CreateKey(kCad, cad), Result::kOk);
    std::uint32_t number = 0;
    EXPECT_EQ(cad.ReadNumber("DistUnit", number), Result::kOk);
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(cad.ReadNumber("ShowGrid", number), Result::kWrongType);
    ASSERT_EQ(cad.WriteNumber("Regulation", 2), Result::kOk);

    const std::string written = ReadText(path_);
    for (const char* kept : {"\"comment\" : \"set up by the administrator\"", "\"ShowGrid\" : true",
                             "\"Regulation\" : 2", "\"mode\" : \"dark\"", "-2.5"}) {
        EXPECT_NE(written.find(kept), std::string::npos) << kept << " not in " << written;
    }
    const auto reloaded = Hive::LoadWritable(path_);
    Key again;
    ASSERT_EQ(reloaded->OpenKey(kCad, again), Result::kOk);
    std::vector<std::string> names;
    ASSERT_EQ(SKeyPeer::ListValues(again, names), Result::kOk);
    EXPECT_EQ(names, (std::vector<std::string>{"DistUnit", "Later", "Offsets", "Regulation", "ShowGrid"}));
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

    EXPECT_SAME_BYTES(ReadText(path), kMachineJson);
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
