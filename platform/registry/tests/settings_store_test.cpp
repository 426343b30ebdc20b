/*
 * Tests how the settings store picks its two files from the environment and opens them. A
 * parameterized table sets or clears the machine-config, XDG_CONFIG_HOME and HOME variables
 * through ScopedEnvironment guards, then checks MachineSettingsPath and UserSettingsPath. Two
 * store tests then open both hives, either from files in a temporary folder or from an environment
 * with no home. The machine hive is read back and refuses writes; the user hive is written on its
 * first change with owner-only permissions.
 */
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry/settings_paths.h"
#include "platform/registry/settings_store.h"
#include "platform/registry/tests/registry_test_util.h"

using registry_test::ModeOf;
using registry_test::ScopedEnvironment;
using registry_test::TempFolder;
using registry_test::WriteText;
using settings::Key;
using settings::Result;

namespace {

using Variable = std::optional<std::string>;

// One environment row. Each Variable is either unset (nullopt) or set to its text, and the empty
// text counts as set. machinePath and userPath are the paths expected back, with "" meaning no
// user file.
struct PathCase {
    const char* name;
    Variable machineConfig;  // ZEPHRA_MACHINE_CONFIG
    Variable xdgConfigHome;  // XDG_CONFIG_HOME
    Variable home;           // HOME
    std::string machinePath;
    std::string userPath;
    // gtest calls PrintTo for failure output, so a failing row shows only its name rather than all
    // of its fields.
    friend void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }
};

class RegistryEnvironment : public testing::TestWithParam<PathCase> {};

TEST_P(RegistryEnvironment, ChoosesTheSettingsFiles) {
    // Every row sets or clears all three variables, so an unset value in the row means absent
    // rather than inherited from the test process.
    const PathCase& c = GetParam();
    const ScopedEnvironment machine("ZEPHRA_MACHINE_CONFIG", c.machineConfig);
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
    const ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(settings::MachineSettingsPath(), c.machinePath);
    EXPECT_EQ(settings::UserSettingsPath(), c.userPath);
}

// The rows trace as follows. A non-empty machine variable is used as is, and an empty one falls
// back to the fixed default. An absolute XDG_CONFIG_HOME gives its own folder plus the user file
// name. A relative or empty one falls back to HOME's .config folder. A HOME that is relative, such
// as "home/u", or absent gives "".
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryEnvironment,
    testing::Values(
        PathCase{"AllSet", "/opt/m.json", "/x/cfg", "/home/u", "/opt/m.json", "/x/cfg/zephra/user.json"},
        PathCase{"NothingSet", std::nullopt, std::nullopt, std::nullopt, "/etc/zephra/machine.json", ""},
        PathCase{"EmptyMachineConfig", "", std::nullopt, "/home/u", "/etc/zephra/machine.json",
                 "/home/u/.config/zephra/user.json"},
        PathCase{"RelativeXdgFallsBackToHome", std::nullopt, "cfg", "/home/u", "/etc/zephra/machine.json",
                 "/home/u/.config/zephra/user.json"},
        PathCase{"EmptyXdgFallsBackToHome", std::nullopt, "", "/home/u", "/etc/zephra/machine.json",
                 "/home/u/.config/zephra/user.json"},
        PathCase{"RelativeHome", std::nullopt, std::nullopt, "home/u", "/etc/zephra/machine.json", ""}),
    registry_test::CaseName<PathCase>);

TEST(RegistryStore, OpensBothHivesFromTheEnvironment) {
    TempFolder temp;
    const std::string machinePath = temp.File("machine.json");
    // The JSON backslashes are doubled inside the raw string, so the stored key name is the same
    // backslash-separated path that OpenKey is given below.
    WriteText(machinePath, R"({"Software\\Harvane\\Zephra\\3.2\\CAD": {"DataPath": "/srv/zephra"}})");
    const ScopedEnvironment machine("ZEPHRA_MACHINE_CONFIG", machinePath);
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", temp.File("config"));

    settings::Store store = settings::Store::OpenFromEnvironment();
    // LoadError is streamed only when the check fails, to show why the machine file did not load.
    EXPECT_EQ(store.Machine().LoadResult(), Result::kOk) << store.Machine().LoadError();
    Key key;
    std::string text;
    ASSERT_EQ(store.Machine().OpenKey("Software\\Harvane\\Zephra\\3.2\\CAD", key), Result::kOk);
    EXPECT_EQ(key.ReadString("DataPath", text), Result::kOk);
    EXPECT_EQ(text, "/srv/zephra");
    // The machine hive refuses every change with kReadOnly, even creating a key the file already
    // holds.
    EXPECT_EQ(store.Machine().CreateKey("Software", key), Result::kReadOnly);

    // Creating a user key writes the user file under the temporary config folder, and its mode
    // must be 0600: read and write for the owner only.
    ASSERT_EQ(store.User().CreateKey("Software\\Harvane\\Zephra\\3.2\\CAD", key), Result::kOk);
    EXPECT_EQ(ModeOf(temp.File("config/zephra/user.json")), 0600);
}

// Without a usable home folder the user hive stays empty and every change fails cleanly.
TEST(RegistryStore, UserHiveWithoutAHomeFolderRefusesChanges) {
    // With both variables cleared, the user path is "", as in the NothingSet row. The user hive
    // then has nowhere to write, so CreateKey reports kIoError.
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
    const ScopedEnvironment home("HOME", std::nullopt);
    settings::Store store = settings::Store::OpenFromEnvironment();
    Key key;
    EXPECT_EQ(store.User().CreateKey("Software", key), Result::kIoError);
}

}  // namespace
