// Which variables make an environment another user's, and which a run that is not in its own
// environment keeps as given.
#include "app/own_environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/other_user.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A folder of the user's own and one every user may change (so not the user's alone), with a file in
// each; "{own}" and "{open}" stand for them in the values below.
class OwnEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        fs::create_directories(m_temp.Path() / "own");
        fs::create_directories(m_temp.Path() / "open");
        fs::permissions(m_temp.Path() / "open", fs::perms::all);
        std::ofstream(m_temp.Path() / "own/file") << "x";
        std::ofstream(m_temp.Path() / "open/file") << "x";
    }
    std::string Value(std::string text) const {
        for (const auto& [key, folder] : {std::pair{"{own}", "own"}, std::pair{"{open}", "open"}}) {
            const std::string path = (m_temp.Path() / folder).string();
            for (std::size_t at = text.find(key); at != std::string::npos;
                 at = text.find(key, at + path.size())) {
                text.replace(at, std::string(key).size(), path);
            }
        }
        return text;
    }
    CTempFolder m_temp;
};

TEST_F(OwnEnvironment, EveryPathAValueNamesMustBeTheUsersOwn) {
    const struct {
        const char* name;
        const char* value;
        const char* refused;  // what the answer names after "NAME names "; "" when the variable is own
    } cases[] = {
        {"HOME", "{own}", ""},
        {"LANG", "de_DE.UTF-8", ""},
        {"TZ", "Europe/Berlin", ""},
        {"XDG_SEAT_PATH", "/org/freedesktop/DisplayManager/Seat0", ""},
        {"LESSOPEN", "| /usr/bin/lesspipe %s", ""},
        {"QT_PLUGIN_PATH", "{own}:{open}/plugins", "{open}/plugins: {open} may be changed by every user"},
        {"PATH", "/usr/bin:{open}:/bin", "{open}: {open} may be changed by every user"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path={open}/bus,guid=1", "{open}/bus: {open} may be changed"},
        {"SESSION_MANAGER", "local/host:{own}/ice,unix/host:{open}/ice", "{open}/ice: {open} may be changed"},
        {"BROWSER", "{open}/file", "{open}/file: {open} may be changed"},
        {"XCURSOR_THEME", "../../../home/ann/cursors", "../../../home/ann/cursors, which leads out of"},
        {"TZ", ":../zone", "../zone, which leads out of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const std::string why = own_environment::WhyNotOwn(c.name, Value(c.value));
        if (std::string(c.refused).empty()) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(why.rfind(std::string(c.name) + " names " + Value(c.refused), 0), 0u) << why;
        }
    }
    EXPECT_EQ(own_environment::WhyNotOwnEnvironment({"LANG=C", Value("PATH=/usr/bin:{own}")}), "");
    EXPECT_EQ(own_environment::WhyNotOwnEnvironment({"LANG=C", Value("BROWSER={open}/file"), "PATH=/x/.."}),
              Value("BROWSER names {open}/file: {open} may be changed by every user"));
}

// Another user's file makes a variable not the user's own, wherever it stands in the value.
TEST_F(OwnEnvironment, AnotherUsersFileIsNamed) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::SUser other = test_users::Unprivileged();
    ASSERT_TRUE(test_users::GiveTo(m_temp.Path() / "own/file", other));
    EXPECT_EQ(own_environment::WhyNotOwn("XAUTHORITY", Value("{own}/file")),
              Value("XAUTHORITY names {own}/file: {own}/file belongs to another user (uid ") +
                  std::to_string(other.uid) + ")");
}

TEST_F(OwnEnvironment, ARunNotInItsOwnKeepsOnlyWhatItNeedsAndOnlyWhenItIsTheUsers) {
    const struct {
        const char* name;
        const char* value;
        bool kept;
    } cases[] = {
        {"DISPLAY", ":0", true},
        {"LANG", "de_DE.UTF-8", true},
        {"LC_NUMERIC", "de_DE.UTF-8", true},
        {"LC_ALL", "{own}/locale", false},
        {"LANGUAGE", "de:en", true},
        {"TERM", "xterm-256color", true},
        {"TZ", "Europe/Berlin", true},
        {"TZ", ":/etc/localtime", false},
        {"QT_QPA_PLATFORM", "offscreen", true},
        {"QT_QPA_PLATFORM", "xcb", true},
        {"QT_QPA_PLATFORM", "vnc:port=5900", false},
        {"TMPDIR", "{own}", true},
        {"TMPDIR", "{open}", false},
        {"ZEPHRA_MACHINE_CONFIG", "{own}/file", true},
        {"ZEPHRA_MACHINE_CONFIG", "{open}/file", false},
        {"HOME", "{own}", false},
        {"PATH", "/usr/bin", false},
        {"XAUTHORITY", "{own}/file", false},
        {"BROWSER", "/usr/bin/env", false},
        {"QT_PLUGIN_PATH", "{own}", false},
        {"LD_PRELOAD", "{own}/file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        EXPECT_EQ(own_environment::IsKeptAsGiven(c.name, Value(c.value)), c.kept);
    }
}

}  // namespace
