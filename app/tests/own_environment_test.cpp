// Which runs are another user's (by who runs them, where, and what every value names), and which
// variables a run that keeps only its list keeps as given.
#include "app/own_environment.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/other_user.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A user other than the one who runs the tests, by name and id: the unprivileged user for the
// super-user, the super-user for anybody else.
struct SSomeoneElse {
    std::string name;
    uid_t uid;
};

SSomeoneElse SomeoneElse() {
    if (::geteuid() != 0) {
        return {"root", 0};
    }
    const test_users::SUser other = test_users::Unprivileged();
    return {other.name, other.uid};
}

std::string OwnName() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? user->pw_name : std::string();
}

// A folder of the user's own and one every user may change (so not the user's alone), with a file in
// each, and in the own folder a link "m" to the open one; "{own}" and "{open}" stand for them in the
// values below, "{open%}" for the open one's path with every "/" as "%2f".
class OwnEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        fs::create_directories(m_temp.Path() / "own");
        fs::create_directories(m_temp.Path() / "open");
        fs::permissions(m_temp.Path() / "open", fs::perms::all);
        std::ofstream(m_temp.Path() / "own/file") << "x";
        std::ofstream(m_temp.Path() / "open/file") << "x";
        fs::create_directory_symlink(m_temp.Path() / "open", m_temp.Path() / "own/m");
    }
    std::string Value(std::string text) const {
        std::string encoded = (m_temp.Path() / "open").string();
        for (std::size_t at = encoded.find('/'); at != std::string::npos; at = encoded.find('/', at)) {
            encoded.replace(at, 1, "%2f");
        }
        for (const auto& [key, path] : {std::pair{std::string("{own}"), (m_temp.Path() / "own").string()},
                                        std::pair{std::string("{open}"), (m_temp.Path() / "open").string()},
                                        std::pair{std::string("{open%}"), encoded}}) {
            for (std::size_t at = text.find(key); at != std::string::npos;
                 at = text.find(key, at + path.size())) {
                text.replace(at, key.size(), path);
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
        const char* workingFolder;  // "" when it cannot be told
        const char* refused;        // what the answer names after "NAME names "; "" when the variable is own
    } cases[] = {
        {"HOME", "{own}", "{own}", ""},
        {"LANG", "de_DE.UTF-8", "{own}", ""},
        {"TZ", "Europe/Berlin", "{own}", ""},
        {"XDG_SEAT_PATH", "/org/freedesktop/DisplayManager/Seat0", "{own}", ""},
        {"LESSOPEN", "| /usr/bin/lesspipe %s", "{own}", ""},
        {"QT_PLUGIN_PATH", "{own}:{open}/plugins", "{own}",
         "{open}/plugins: {open} may be changed by every user"},
        {"PATH", "/usr/bin:{open}:/bin", "{own}", "{open}: {open} may be changed by every user"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path={open}/bus,guid=1", "{own}",
         "{open}/bus: {open} may be changed"},
        {"SESSION_MANAGER", "local/host:{own}/ice,unix/host:{open}/ice", "{own}",
         "{open}/ice: {open} may be"},
        {"BROWSER", "{open}/file", "{own}", "{open}/file: {open} may be changed"},
        {"XCURSOR_THEME", "../../../home/ann/cursors", "{own}",
         "../../../home/ann/cursors, which leads out of"},
        {"TZ", ":../zone", "{own}", "../zone, which leads out of"},
        // A command, and an address whose path is %-encoded.
        {"BROWSER", "sh -c 'touch {open}/ran' %s", "{own}", "{open}/ran: {open} may be changed"},
        {"BROWSER", "python3 -c open(\"{open}/ran\",\"w\")", "{own}", "{open}/ran: {open} may be changed"},
        {"AT_SPI_BUS_ADDRESS", "unix:path={open%}%2fatspi", "{own}", "{open}/atspi: {open} may be changed"},
        // Relative paths are looked up in the working folder, through its links.
        {"QT_PLUGIN_PATH", "plugins", "{own}", ""},
        {"QT_PLUGIN_PATH", "m/plugins", "{own}", "m/plugins: {open} may be changed by every user"},
        {"XAUTHORITY", "./file", "{open}", "./file: {open} may be changed by every user"},
        {"QT_PLUGIN_PATH", "m/plugins", "", "m/plugins: a path in a working folder that cannot be told"},
        {"LANG", "C", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value + " in " + c.workingFolder);
        const std::string why = own_environment::WhyNotOwn(c.name, Value(c.value), Value(c.workingFolder));
        if (std::string(c.refused).empty()) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(why.rfind(std::string(c.name) + " names " + Value(c.refused), 0), 0u) << why;
        }
    }
}

// Who runs the program and where make a run another user's before any value does; the first reason
// found is told.
TEST_F(OwnEnvironment, ARunIsAnotherUsersByWhoRunsItWhereAndWhatItNames) {
    const SSomeoneElse other = SomeoneElse();
    const std::string self = std::to_string(::geteuid());
    const struct {
        std::vector<std::string> variables;
        const char* workingFolder;
        std::string why;  // "" for the user's own run
    } cases[] = {
        {{"LANG=C", "PATH=/usr/bin:{own}", "USER=" + OwnName(), "LOGNAME=" + OwnName(), "SUDO_UID=" + self,
          "PKEXEC_UID=" + self, "USER="},
         "{own}",
         ""},
        {{"LANG=C", "USER=" + other.name}, "{own}", "USER names another user (" + other.name + ")"},
        {{"LOGNAME=" + other.name}, "{own}", "LOGNAME names another user (" + other.name + ")"},
        {{"SUDO_USER=" + other.name}, "{own}", "SUDO_USER names another user (" + other.name + ")"},
        {{"DOAS_USER=" + other.name}, "{own}", "DOAS_USER names another user (" + other.name + ")"},
        {{"SUDO_UID=" + std::to_string(other.uid)},
         "{own}",
         "SUDO_UID names another user (uid " + std::to_string(other.uid) + ")"},
        {{"PKEXEC_UID=12x"}, "{own}", "PKEXEC_UID names another user (uid 12x)"},
        {{"USER=no-such-user-zephra"}, "{own}", "USER names another user (no-such-user-zephra)"},
        {{"LANG=C"},
         "{open}",
         "the working folder {open} is not the user's own: {open} may be changed by every user"},
        {{"LANG=C"}, "", "the working folder cannot be told"},
        {{"LANG=C", "QT_PLUGIN_PATH=m/plugins", "BROWSER={open}/file"},
         "{own}",
         "QT_PLUGIN_PATH names m/plugins: {open} may be changed by every user"},
        {{"XAUTHORITY=./file", "USER=" + other.name},
         "{open}",
         "USER names another user (" + other.name + ")"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> variables;
        for (const std::string& variable : c.variables) {
            variables.push_back(Value(variable));
        }
        SCOPED_TRACE(::testing::PrintToString(variables) + " in " + c.workingFolder);
        EXPECT_EQ(own_environment::WhyAnotherUsersRun(variables, Value(c.workingFolder)), Value(c.why));
    }
}

// Another user's file makes a variable not the user's own, wherever it stands in the value.
TEST_F(OwnEnvironment, AnotherUsersFileIsNamed) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::SUser other = test_users::Unprivileged();
    ASSERT_TRUE(test_users::GiveTo(m_temp.Path() / "own/file", other));
    EXPECT_EQ(own_environment::WhyNotOwn("XAUTHORITY", Value("{own}/file"), Value("{own}")),
              Value("XAUTHORITY names {own}/file: {own}/file belongs to another user (uid ") +
                  std::to_string(other.uid) + ")");
    EXPECT_EQ(own_environment::WhyNotOwn("XAUTHORITY", "file", Value("{own}")),
              Value("XAUTHORITY names file: {own}/file belongs to another user (uid ") +
                  std::to_string(other.uid) + ")");
}

TEST_F(OwnEnvironment, ARunKeepingItsListKeepsOnlyWhatItNeedsAndOnlyWhenItIsTheUsers) {
    const struct {
        const char* name;
        const char* value;
        bool kept;
    } cases[] = {
        {"DISPLAY", ":0", true},
        {"DISPLAY", "/tmp/x:0", false},
        {"LANG", "de_DE.UTF-8", true},
        {"LC_NUMERIC", "de_DE.UTF-8", true},
        {"LC_ALL", "{own}/locale", false},
        {"LANGUAGE", "de:en", true},
        {"TERM", "xterm-256color", true},
        {"TZ", "Europe/Berlin", true},
        {"TZ", ":/etc/localtime", false},
        {"QT_QPA_PLATFORM", "offscreen", true},
        {"QT_QPA_PLATFORM", "xcb", true},
        {"QT_QPA_PLATFORM", "wayland;xcb", true},
        {"QT_QPA_PLATFORM", "vnc:port=5900", false},
        {"QT_QPA_PLATFORM", "xcb;vnc", false},
        {"QT_QPA_PLATFORM", "minimal", false},
        {"QT_SCALE_FACTOR", "1.5", true},
        {"QT_SCREEN_SCALE_FACTORS", "DP-1=2;HDMI-1=1.25", true},
        {"QT_FONT_DPI", "/96", false},
        {"HOME", "{own}", true},
        {"HOME", "{open}", false},
        {"HOME", "/", false},
        {"HOME", "own", false},
        {"XDG_CONFIG_HOME", "{own}", true},
        {"XDG_CACHE_HOME", "{open}/cache", false},
        {"TMPDIR", "{own}", true},
        {"TMPDIR", "{open}", false},
        {"TMPDIR", "m", false},
        {"ZEPHRA_MACHINE_CONFIG", "{own}/file", true},
        {"ZEPHRA_MACHINE_CONFIG", "{open}/file", false},
        {"ZEPHRA_TEST_CHECK_LIMIT_MS", "5000", true},
        {"CUPS_SERVER", "{own}/cups.sock", true},
        {"CUPS_SERVER", "{open}/cups.sock", false},
        {"CUPS_SERVER", "print.example:631", false},
        {"PATH", "/usr/bin", false},
        {"XAUTHORITY", "{own}/file", false},
        {"XDG_RUNTIME_DIR", "{own}", false},
        {"BROWSER", "/usr/bin/env", false},
        {"QT_PLUGIN_PATH", "{own}", false},
        {"QT_LOGGING_CONF", "{own}/file", false},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path={own}/bus", false},
        {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", false},
        {"LD_PRELOAD", "{own}/file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        EXPECT_EQ(own_environment::IsKeptAsGiven(c.name, Value(c.value), Value("{own}")), c.kept);
    }
}

}  // namespace
