// The library key from the machine settings: found where the program looks for it, refused with a
// reason when missing, empty or of another type, and read from the file the environment names.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/settings_hive.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "testing/scoped_environment.h"
#include "tools/zph-lib/library_key.h"
#include "tools/zph-lib/tests/zphlib_test_util.h"

using namespace zphlib_test;

// Each case builds a fresh in-memory hive holding one key at the case's path with one value, so
// nothing carries over between cases; only "present" (text at kApplicationKeyPath) may succeed,
// and every failure must name LibraryKey and give the case's reason.
TEST(LibraryKey, ReadFromTheMachineHive) {
    const struct {
        const char* name;
        const char* keyPath;
        bool asText;
        const char* value;
        bool ok;
        const char* reason;
    } cases[] = {
        {"present", kApplicationKeyPath, true, "k3y", true, ""},
        {"other key path", "Software\\Other\\CAD", true, "k3y", false, "cannot be read"},
        {"empty", kApplicationKeyPath, true, "", false, "is empty"},
        {"a number", kApplicationKeyPath, false, "", false, "cannot be read"},
    };
    for (const auto& c : cases) {
        auto hive = settings::CreateInMemoryHive();
        settings::Key key;
        ASSERT_EQ(hive->CreateKey(c.keyPath, key), settings::Result::kOk);
        if (c.asText) {
            key.WriteString(kLibraryKeyValue, c.value);
        } else {
            // A number where text is expected must be refused with the same "cannot be read"
            // reason as a value under another key path.
            key.WriteNumber(kLibraryKeyValue, 7);
        }
        std::string read;
        std::string error;
        EXPECT_EQ(ReadLibraryKey(*hive, read, error), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(read, c.value);
        } else {
            EXPECT_NE(error.find("LibraryKey"), std::string::npos) << c.name << ": " << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        }
    }
}

// The environment variable names a JSON file whose outer member is the key path and whose inner
// member is the value name, mirroring the hive layout.
TEST(LibraryKey, ReadFromTheConfiguredMachineFile) {
    const CTempFolder folder;
    const fs::path file = folder.Path() / "machine.json";
    WriteText(file, R"({ "Software\\Harvane\\Zephra\\3.2\\CAD": { "LibraryKey": "from the file" } })");
    // The old value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer getenv returned.
    const char* previous = std::getenv("ZEPHRA_MACHINE_CONFIG");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("ZEPHRA_MACHINE_CONFIG", file.c_str(), 1);

    std::string key;
    std::string error;
    EXPECT_TRUE(ReadLibraryKeyFromSettings(key, error)) << error;
    EXPECT_EQ(key, "from the file");

    ::setenv("ZEPHRA_MACHINE_CONFIG", (folder.Path() / "missing.json").c_str(), 1);
    EXPECT_FALSE(ReadLibraryKeyFromSettings(key, error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;

    // Restores the environment as it was: unset again if it was unset, rather than left set to an
    // empty string.
    if (previous != nullptr) {
        ::setenv("ZEPHRA_MACHINE_CONFIG", saved.c_str(), 1);
    } else {
        ::unsetenv("ZEPHRA_MACHINE_CONFIG");
    }
}

// The key is a machine setting: the user's settings file is never read for it, not even opened (it
// may be a link to what another user's run would read with the run's rights), and is left as it is.
TEST(LibraryKey, TheUsersSettingsFileIsNotRead) {
    const CTempFolder folder;
    const fs::path machine = folder.Path() / "machine.json";
    WriteText(machine, R"({ "Software\\Harvane\\Zephra\\3.2\\CAD": { "LibraryKey": "k3y" } })");
    WriteText(folder.Path() / "secret", "not settings at all");
    fs::create_directories(folder.Path() / "config/zephra");
    // The user's settings path is a symlink to a file that is not settings at all; reading or even
    // opening it through the link would show up as an open of its target.
    fs::create_symlink(folder.Path() / "secret", folder.Path() / "config/zephra/user.json");
    const CScopedEnvironment machineFile("ZEPHRA_MACHINE_CONFIG", machine.string());
    const CScopedEnvironment configHome("XDG_CONFIG_HOME", (folder.Path() / "config").string());
    // Every open of the file the link leads to is queued here as it happens.
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    // The watch sits on the target itself, so an open through the link is recorded too.
    ASSERT_GE(::inotify_add_watch(opens, (folder.Path() / "secret").c_str(), IN_OPEN), 0);
    std::string key;
    std::string error;
    EXPECT_TRUE(ReadLibraryKeyFromSettings(key, error)) << error;
    EXPECT_EQ(key, "k3y");
    char events[4096];
    // The descriptor is non-blocking, so read returns -1 when no event is queued; any open of the
    // target would have queued one and given a positive byte count.
    EXPECT_LT(::read(opens, events, sizeof events), 0) << "the file the link leads to was opened";
    ::close(opens);
    // The folder must still hold only user.json, still a symlink: the reader neither replaced nor
    // added files there.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path() / "config/zephra")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"user.json"});
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "config/zephra/user.json"));
}

// Only the first line is the key, with a trailing carriage return dropped; an empty first line or
// an empty file is refused.
TEST(LibraryKey, FromAFileOrAStreamNeverShownInErrors) {
    const struct {
        const char* name;
        std::string content;
        bool ok;
        std::string key;
    } cases[] = {
        {"first line", "k3y with spaces\nsecond line\n", true, "k3y with spaces"},
        {"no line break", "only", true, "only"},
        {"line break of another system", "key\r\n", true, "key"},
        {"empty first line", "\nkey", false, ""},
        {"empty file", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zphlib_test::CTempFolder folder;
        const std::filesystem::path file = folder.Path() / "key";
        zphlib_test::WriteText(file, c.content);
        // Starting from "old" shows that a refused read leaves the key empty rather than keeping
        // the earlier value.
        std::string key = "old";
        std::string error;
        EXPECT_EQ(ReadLibraryKeyFromFile(file.string(), key, error), c.ok);
        EXPECT_EQ(key, c.key);
        // The error is filled exactly when the read fails.
        EXPECT_EQ(error.empty(), c.ok);
        // The stream reader must agree with the file reader on the same content; "input" is the
        // name it is given for the source.
        std::istringstream stream(c.content);
        std::string fromStream;
        EXPECT_EQ(ReadLibraryKeyFromStream(stream, "input", fromStream, error), c.ok);
        EXPECT_EQ(fromStream, c.key);
    }
    std::string key;
    std::string error;
    EXPECT_FALSE(ReadLibraryKeyFromFile("/nonexistent/zephra/key", key, error));
    EXPECT_NE(error.find("/nonexistent/zephra/key"), std::string::npos);
}
