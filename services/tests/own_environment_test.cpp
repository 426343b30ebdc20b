// Which runs are another user's (by who runs them, where, and what their values name that another
// user owns: a display by the listener the X library reaches, what is loaded from below a folder),
// which variables of a user's own run are not kept (what they read through another user may change,
// or an address that cannot be checked), and which variables a run that keeps only its list keeps as
// given, each refusal told by the reason that decided.
#include "services/own_environment.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/held_display.h"
#include "testing/listening_socket.h"
#include "testing/other_user.h"
#include "testing/private_mounts.h"
#include "testing/refused_socket_lists.h"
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

// The questions of own_environment.h, each about a run of its own in `workingFolder`.
std::string WhyAnotherUsersRun(std::vector<std::string> variables, const std::string& workingFolder) {
    own_environment::CChecks checks(std::move(variables), workingFolder);
    return own_environment::WhyAnotherUsersRun(checks);
}

std::string WhyNotKept(const std::string& name, const std::string& value, const std::string& workingFolder) {
    own_environment::CChecks checks({name + "=" + value}, workingFolder);
    return own_environment::WhyNotKept(checks, 0);
}

bool IsKeptAsGiven(const std::string& name, const std::string& value, const std::string& workingFolder,
                   bool anotherUsersRun, std::string* why = nullptr) {
    own_environment::CChecks checks({name + "=" + value}, workingFolder);
    return own_environment::IsKeptAsGiven(checks, 0, anotherUsersRun, why);
}

// A folder of the user's own, one every user may change (so not the user's alone) and a sticky one
// every user may write, with a file in the first two, and in the own folder a link "m" to the open
// one; "{own}", "{open}" and "{sticky}" stand for them in the values below, "{open%}" for the open
// one's path with every "/" as "%2f", "{bus}" for an abstract name nobody listens on, "{ownbus}" for
// the one a test's own listener has.
class OwnEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Ok());
        fs::create_directories(m_temp.Path() / "own");
        fs::create_directories(m_temp.Path() / "open");
        fs::create_directories(m_temp.Path() / "sticky/mine");
        fs::permissions(m_temp.Path() / "open", fs::perms::all);
        fs::permissions(m_temp.Path() / "sticky", fs::perms::all | fs::perms::sticky_bit);
        std::ofstream(m_temp.Path() / "own/file") << "x";
        std::ofstream(m_temp.Path() / "open/file") << "x";
        fs::create_directory_symlink(m_temp.Path() / "open", m_temp.Path() / "own/m");
        // Plugins by their kind, and data folders: "{own}/plugins", "{own}/data".
        fs::create_directories(m_temp.Path() / "own/plugins/styles");
        fs::create_directories(m_temp.Path() / "own/plugins/platforms");
        std::ofstream(m_temp.Path() / "own/plugins/styles/libzstyle.so") << "x";
        fs::create_directories(m_temp.Path() / "own/data/fonts");
        fs::create_directories(m_temp.Path() / "own/data/other");
        // A plugin every user may change, and a data folder's applications folder every user may
        // write.
        fs::create_directories(m_temp.Path() / "own/plugins2/imageformats");
        std::ofstream(m_temp.Path() / "own/plugins2/imageformats/libzimg.so") << "x";
        fs::permissions(m_temp.Path() / "own/plugins2/imageformats/libzimg.so", fs::perms(0666));
        fs::create_directories(m_temp.Path() / "own/data2/applications/zephra");
        fs::permissions(m_temp.Path() / "own/data2/applications/zephra", fs::perms::all);
        fs::permissions(m_temp.Path() / "own/data/other", fs::perms::all);
        // Fonts, icons and themes every user may write in a data folder and in a home: data, which no
        // program runs.
        for (const char* data : {"own/data3/fonts/truetype", "own/data3/icons/hicolor", "own/data3/themes/x",
                                 "own/home/.icons/x", "own/home/.fonts/x", "own/home/.local/share/icons/x"}) {
            fs::create_directories(m_temp.Path() / data);
            fs::permissions(m_temp.Path() / data, fs::perms::all);
        }
    }
    std::string Value(std::string text) const {
        std::string encoded = (m_temp.Path() / "open").string();
        for (std::size_t at = encoded.find('/'); at != std::string::npos; at = encoded.find('/', at)) {
            encoded.replace(at, 1, "%2f");
        }
        for (const auto& [key, path] :
             {std::pair{std::string("{own}"), (m_temp.Path() / "own").string()},
              std::pair{std::string("{open}"), (m_temp.Path() / "open").string()},
              std::pair{std::string("{sticky}"), (m_temp.Path() / "sticky").string()},
              std::pair{std::string("{open%}"), encoded}, std::pair{std::string("{bus}"), BusName("nobody")},
              std::pair{std::string("{ownbus}"), BusName("own")}}) {
            for (std::size_t at = text.find(key); at != std::string::npos;
                 at = text.find(key, at + path.size())) {
                text.replace(at, key.size(), path);
            }
        }
        return text;
    }
    // An abstract name of this test's.
    static std::string BusName(const std::string& whose) {
        return "zephra-test-bus-" + whose + "-" + std::to_string(::getpid());
    }
    CTempFolder m_temp;
};

// What a user's own run reads, loads, connects to or runs through a variable must be trusted: a
// value naming what another user may change, climbing out of where it is looked up, or an address
// that cannot be checked is not kept. A variable nothing reads through decides nothing.
TEST_F(OwnEnvironment, WhatIsReadThroughAVariableMustBeTrusted) {
    const CListeningSocket ownBus(std::string(1, '\0') + BusName("own"));
    ASSERT_TRUE(ownBus.Ok());
    const struct {
        const char* name;
        const char* value;
        const char* workingFolder;  // "" when it cannot be told
        const char* refused;        // what the answer names after "NAME names "; "" when it is kept
    } cases[] = {
        {"HOME", "{own}", "{own}", ""},
        {"LANG", "de_DE.UTF-8", "{own}", ""},
        {"LANG", "de_DE.UTF-8", "{open}", ""},
        {"TZ", "Europe/Berlin", "{own}", ""},
        {"XDG_SEAT_PATH", "/org/freedesktop/DisplayManager/Seat0", "{own}", ""},
        {"LESSOPEN", "| /usr/bin/lesspipe %s", "{own}", ""},
        {"QT_PLUGIN_PATH", "{own}/plugins:{open}/plugins", "{own}",
         "{open}/plugins: {open} may be changed by every user"},
        {"QT_PLUGIN_PATH", "{sticky}", "{own}", "{sticky}: {sticky} may be changed by every user"},
        {"QT_PLUGIN_PATH", "{sticky}/mine", "{own}", ""},
        {"QT_LOGGING_CONF", "{sticky}/none.ini", "{own}",
         "{sticky}/none.ini: {sticky}/none.ini is not there"},
        {"PATH", "/usr/bin:{open}:/bin", "{own}", "{open}: {open} may be changed by every user"},
        // Files are made in the temporary folder by names of their own: a sticky one serves.
        {"TMPDIR", "{sticky}", "{own}", ""},
        {"TMPDIR", "{open}", "{own}", "{open}: {open} may be changed by every user"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path={open}/bus,guid=1", "{own}",
         "{open}/bus: {open} may be changed"},
        {"SESSION_MANAGER", "local/host:{own}/ice,unix/host:{open}/ice", "{own}",
         "{open}/ice: {open} may be"},
        {"BROWSER", "{open}/file", "{own}", "{open}/file: {open} may be changed"},
        {"XCURSOR_THEME", "../../../home/ann/cursors", "{own}", "../../../home/ann/cursors: it leads out of"},
        {"TZ", ":../zone", "{own}", "../zone: it leads out of"},
        // A command, and an address whose path is %-encoded.
        {"BROWSER", "sh -c 'touch {open}/ran' %s", "{own}", "{open}/ran: {open} may be changed"},
        {"BROWSER", "python3 -c open(\"{open}/ran\",\"w\")", "{own}", "{open}/ran: {open} may be changed"},
        {"AT_SPI_BUS_ADDRESS", "unix:path={open%}%2fatspi", "{own}", "{open}/atspi: {open} may be changed"},
        // A "%" that is no escape is no address; an address whose escapes do not decode cannot be
        // checked (D-Bus refuses a bad escape, and ends a path at "%00").
        {"BROWSER", "firefox %s", "{own}", ""},
        {"AT_SPI_BUS_ADDRESS", "unix:path=%2fhome%2fann%2fbus%00x", "{own}",
         "the address unix:path=%2fhome%2fann%2fbus%00x: its path does not decode"},
        {"AT_SPI_BUS_ADDRESS", "unix:path=%2fhome%2fann%2fbus%2", "{own}",
         "the address unix:path=%2fhome%2fann%2fbus%2: its path does not decode"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:abstract={ownbus}%00", "{own}",
         "the address unix:abstract={ownbus}%00: its abstract name does not decode"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:abstract={ownbus}%zz,guid=3", "{own}",
         "the address unix:abstract={ownbus}%zz: its abstract name does not decode"},
        // Addresses: by an abstract name only where the user's own listener has it; TCP and programs
        // never.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:abstract={bus}", "{own}",
         "the address unix:abstract={bus}: no listener of the user's own has the abstract name @{bus}"},
        {"IBUS_ADDRESS", "unix:abstract={bus},guid=2", "{own}",
         "the address unix:abstract={bus}: no listener of the user's own"},
        {"DBUS_SESSION_BUS_ADDRESS", "tcp:host=127.0.0.1,port=4000", "{own}",
         "the address tcp:host=127.0.0.1: it cannot be checked to reach the user's own"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent;autolaunch:", "{own}",
         "the address autolaunch:: it cannot be checked"},
        {"DBUS_SESSION_BUS_ADDRESS", "unixexec:path=/bin/sh,argv1=-c", "{own}", "the address unixexec:"},
        {"SESSION_MANAGER", "tcp/host:4000", "{own}", "the address tcp/host:4000: it cannot be checked"},
        {"PULSE_SERVER", "tcp:host:4713", "{own}", "the address tcp:host:4713: it cannot be checked"},
        // A display nobody serves is nobody's, by its socket or over TCP; one on another machine is as the
        // user's desktop gives it. A name by which the X library reaches no display is not kept.
        {"DISPLAY", ":59998", "{own}", ""},
        {"DISPLAY", "localhost:59998", "{own}", ""},
        {"DISPLAY", "203.0.113.5:10.0", "{own}", ""},
        {"DISPLAY", "localhost/unix:59998", "{own}",
         "localhost/unix:59998, which is no display the X library reaches"},
        {"DISPLAY", ":1.x", "{own}", ":1.x, which is no display the X library reaches"},
        // What is loaded from below a plugin path or a data folder: every folder and file there, links
        // followed; other sub-folders of a data folder are not read.
        {"QT_PLUGIN_PATH", "{own}/plugins", "{own}", ""},
        {"QT_PLUGIN_PATH", "{own}/plugins:{own}", "{own}", "{own}: "},
        {"QT_PLUGIN_PATH", "{own}/plugins2", "{own}",
         "{own}/plugins2: {own}/plugins2/imageformats/libzimg.so may be changed by every user"},
        {"QT_QPA_PLATFORM_PLUGIN_PATH", "{own}/plugins2/imageformats", "{own}",
         "{own}/plugins2/imageformats: {own}/plugins2/imageformats/libzimg.so may be changed"},
        {"XDG_DATA_DIRS", "{own}/data:{own}", "{own}", ""},
        {"XDG_DATA_DIRS", "/usr/share:{own}/data2", "{own}",
         "{own}/data2: {own}/data2/applications/zephra may be changed by every user"},
        {"XDG_DATA_DIRS", "/usr/share:{own}/data3", "{own}", ""},
        {"XDG_DATA_HOME", "{own}/data3", "{own}", ""},
        {"HOME", "{own}/home", "{own}", ""},
        {"QT_PLUGIN_PATH", "{own}/m", "{own}", "{own}/m: {open} may be changed by every user"},
        // Relative paths are looked up in the working folder, through its links; a word that names
        // nothing there names nothing.
        {"QT_PLUGIN_PATH", "plugins", "{own}", ""},
        {"QT_PLUGIN_PATH", "m/plugins", "{own}", "m/plugins: {open} may be changed by every user"},
        {"XAUTHORITY", "./file", "{open}", "./file: {open} may be changed by every user"},
        {"QT_PLUGIN_PATH", "m/plugins", "", "m/plugins: a path in a working folder that cannot be told"},
        {"LANG", "C", "", ""},
        // Nothing is read through these: they decide nothing.
        {"PROJECTS", "{open}", "{own}", ""},
        {"OLDPWD", "{open}", "{own}", ""},
        {"PWD", "{open}", "{open}", ""},
        {"MAIL", "{sticky}/none", "{own}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value + " in " + c.workingFolder);
        const std::string why = WhyNotKept(c.name, Value(c.value), Value(c.workingFolder));
        if (std::string(c.refused).empty()) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(why.rfind(std::string(c.name) + " names " + Value(c.refused), 0), 0u) << why;
        }
    }
    // The user's own listener keeps the address.
    EXPECT_EQ(WhyNotKept("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=" + BusName("own"), Value("{own}")), "");
}

// Who runs the program and where make a run another user's before any value does; the first reason
// found is told. What others may only change makes no run another user's.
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
        {{"LANG=C"}, "", "the working folder cannot be told"},
        // A team's folder, a sticky one: what another user may change is nobody's run.
        {{"LANG=C", "OLDPWD={open}", "PROJECTS={open}", "QT_PLUGIN_PATH=m/plugins", "BROWSER={open}/file"},
         "{open}",
         ""},
        {{"QT_PLUGIN_PATH={sticky}", "DBUS_SESSION_BUS_ADDRESS=tcp:host=localhost"}, "{sticky}", ""},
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
        EXPECT_EQ(WhyAnotherUsersRun(variables, Value(c.workingFolder)), Value(c.why));
    }
}

// Another user's file, folder or listener makes a run another user's, wherever it stands in a value,
// but in what the shell keeps of where it was and in the mailbox.
TEST_F(OwnEnvironment, AnotherUsersFileFolderOrListenerIsNamed) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::SUser other = test_users::Unprivileged();
    const std::string uid = std::to_string(other.uid);
    ASSERT_TRUE(test_users::GiveTo(m_temp.Path() / "own/file", other));
    fs::create_directories(m_temp.Path() / "theirs");
    ASSERT_TRUE(test_users::GiveTo(m_temp.Path() / "theirs", other));
    const CListeningSocket theirBus(std::string(1, '\0') + BusName("theirs"), other.uid);
    ASSERT_TRUE(theirBus.Ok());
    // Their display: an X server's socket under its abstract name only, and their listener on TCP, at
    // the port of a display (6000 + its number).
    const CListeningTcpSocket theirTcp(other.uid);
    ASSERT_TRUE(theirTcp.Ok() && theirTcp.Port() > 6000);
    const std::string tcpNumber = std::to_string(theirTcp.Port() - 6000);
    const std::string tcpListener = "the TCP listener 127.0.0.1:" + std::to_string(theirTcp.Port()) +
                                    " belongs to another user (uid " + uid + ")";
    std::string number;
    std::unique_ptr<CListeningSocket> theirX;
    for (int free = 59000 + ::getpid() % 500; (!theirX || !theirX->Ok()) && free < 59600; ++free) {
        number = std::to_string(free);
        theirX =
            std::make_unique<CListeningSocket>(std::string(1, '\0') + "/tmp/.X11-unix/X" + number, other.uid);
    }
    ASSERT_TRUE(theirX->Ok());
    const std::string theirSocket =
        "the socket @/tmp/.X11-unix/X" + number + " belongs to another user (uid " + uid + ")";
    // An own folder of plugins with a plugin of theirs, their folder of fonts in a data folder.
    fs::create_directories(m_temp.Path() / "own/plugins/styles/theirs");
    ASSERT_TRUE(test_users::GiveTo(m_temp.Path() / "own/plugins/styles/libzstyle.so", other));
    fs::create_directories(m_temp.Path() / "own/data/applications/theirs");
    ASSERT_TRUE(test_users::GiveTo(m_temp.Path() / "own/data/applications/theirs", other));
    // Their fonts, icons and themes in a data folder or a home are data.
    for (const char* data : {"own/data3/fonts/theirs", "own/data3/icons/theirs", "own/home/.icons/theirs"}) {
        fs::create_directories(m_temp.Path() / data);
        ASSERT_TRUE(test_users::GiveTo(m_temp.Path() / data, other));
    }
    const std::string theirs = Value("{own}/file belongs to another user (uid ") + uid + ")";
    const std::string theirFolder = (m_temp.Path() / "theirs").string();
    const struct {
        std::vector<std::string> variables;
        std::string workingFolder;
        std::string why;
    } cases[] = {
        {{"XAUTHORITY={own}/file"}, "{own}", "XAUTHORITY names {own}/file: " + theirs},
        {{"XAUTHORITY=file"}, "{own}", "XAUTHORITY names file: " + theirs},
        {{"PROJECTS={own}/file"}, "{own}", "PROJECTS names {own}/file: " + theirs},
        {{"LANG=C"},
         theirFolder,
         "the working folder " + theirFolder + " is not the user's own: " + theirFolder +
             " belongs to another user (uid " + uid + ")"},
        {{"DBUS_SESSION_BUS_ADDRESS=unix:abstract=" + BusName("theirs")},
         "{own}",
         "DBUS_SESSION_BUS_ADDRESS names the address unix:abstract=" + BusName("theirs") + ": the socket @" +
             BusName("theirs") + " belongs to another user (uid " + uid + ")"},
        {{"OLDPWD={own}/file", "PWD={own}/file", "MAIL={own}/file"}, "{own}", ""},
        // A display as the X library reads its name, by the listener it reaches: the socket's abstract
        // name, TCP after the socket, TCP to this machine by any of its names.
        {{"DISPLAY=:" + number},
         "{own}",
         "DISPLAY names :" + number + ", which another user serves: " + theirSocket},
        {{"DISPLAY=:0" + number + ".0"},
         "{own}",
         "DISPLAY names :0" + number + ".0, which another user serves: " + theirSocket},
        {{"DISPLAY=unix:0" + number},
         "{own}",
         "DISPLAY names unix:0" + number + ", which another user serves: " + theirSocket},
        {{"DISPLAY=:+" + number},
         "{own}",
         "DISPLAY names :+" + number + ", which another user serves: " + theirSocket},
        {{"DISPLAY=: " + number},
         "{own}",
         "DISPLAY names : " + number + ", which another user serves: " + theirSocket},
        {{"DISPLAY=:" + tcpNumber},
         "{own}",
         "DISPLAY names :" + tcpNumber + ", which another user serves: " + tcpListener},
        {{"DISPLAY=localhost:" + tcpNumber + ".0"},
         "{own}",
         "DISPLAY names localhost:" + tcpNumber + ".0, which another user serves: " + tcpListener},
        {{"DISPLAY=127.0.0.1:" + tcpNumber},
         "{own}",
         "DISPLAY names 127.0.0.1:" + tcpNumber + ", which another user serves: " + tcpListener},
        {{"DISPLAY=tcp/127.0.0.2:" + tcpNumber}, "{own}", ""},
        {{"DISPLAY=unix:" + tcpNumber}, "{own}", ""},
        // Below a plugin path or a data folder's fonts.
        {{"QT_PLUGIN_PATH=/usr/lib/nonexistent:{own}/plugins"},
         "{own}",
         "QT_PLUGIN_PATH names {own}/plugins: {own}/plugins/styles/libzstyle.so belongs to another user "
         "(uid " +
             uid + ")"},
        {{"XDG_DATA_DIRS={own}/data"},
         "{own}",
         "XDG_DATA_DIRS names {own}/data: {own}/data/applications/theirs belongs to another user (uid " +
             uid + ")"},
        {{"XDG_DATA_DIRS={own}/data3", "XDG_DATA_HOME={own}/data3", "HOME={own}/home"}, "{own}", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> variables;
        for (const std::string& variable : c.variables) {
            variables.push_back(Value(variable));
        }
        SCOPED_TRACE(::testing::PrintToString(variables) + " in " + c.workingFolder);
        EXPECT_EQ(WhyAnotherUsersRun(variables, Value(c.workingFolder)), Value(c.why));
    }
}

TEST_F(OwnEnvironment, ARunKeepingItsListKeepsOnlyWhatItNeedsAndOnlyWhenItIsTheUsers) {
    const struct {
        const char* name;
        const char* value;
        bool kept;
        bool anotherUsersRun;
    } cases[] = {
        {"DISPLAY", ":59998", true, false},
        {"DISPLAY", ":59998.0", true, false},
        {"DISPLAY", "/tmp/x:0", false, false},
        {"DISPLAY", "localhost:59998.0", true, false},
        {"DISPLAY", "203.0.113.5:0", false, false},
        {"DISPLAY", "localhost/unix:59998", false, false},
        {"LANG", "de_DE.UTF-8", true, false},
        {"LC_NUMERIC", "de_DE.UTF-8", true, false},
        {"LC_ALL", "{own}/locale", false, false},
        {"LANGUAGE", "de:en", true, false},
        {"TERM", "xterm-256color", true, false},
        {"TZ", "Europe/Berlin", true, false},
        {"TZ", ":/etc/localtime", false, false},
        {"QT_QPA_PLATFORM", "offscreen", true, false},
        {"QT_QPA_PLATFORM", "xcb", true, false},
        {"QT_QPA_PLATFORM", "wayland;xcb", true, false},
        {"QT_QPA_PLATFORM", "vnc:port=5900", false, false},
        {"QT_QPA_PLATFORM", "xcb;vnc", false, false},
        {"QT_QPA_PLATFORM", "minimal", false, false},
        {"QT_SCALE_FACTOR", "1.5", true, false},
        {"QT_SCREEN_SCALE_FACTORS", "DP-1=2;HDMI-1=1.25", true, false},
        {"QT_FONT_DPI", "/96", false, false},
        {"HOME", "{own}", true, false},
        {"HOME", "{open}", false, false},
        {"HOME", "{sticky}", false, false},
        {"HOME", "/", false, false},
        {"HOME", "own", false, false},
        // A run that is another user's saves nothing, and its libraries use folders of its own.
        {"HOME", "{own}", true, true},
        {"XDG_CONFIG_HOME", "{own}", true, false},
        {"XDG_CONFIG_HOME", "{own}", false, true},
        {"XDG_CACHE_HOME", "{open}/cache", false, false},
        {"TMPDIR", "{own}", true, false},
        {"TMPDIR", "{sticky}", true, false},
        {"TMPDIR", "{open}", false, false},
        {"TMPDIR", "m", false, false},
        {"ZEPHRA_MACHINE_CONFIG", "{own}/file", true, false},
        {"ZEPHRA_MACHINE_CONFIG", "{open}/file", false, false},
        {"ZEPHRA_MACHINE_CONFIG", "{sticky}/machine.json", false, false},
        {"ZEPHRA_TEST_CHECK_LIMIT_MS", "5000", true, false},
        {"CUPS_SERVER", "{own}/cups.sock", true, false},
        {"CUPS_SERVER", "{open}/cups.sock", false, false},
        {"CUPS_SERVER", "print.example:631", false, false},
        {"PATH", "/usr/bin", false, false},
        {"XAUTHORITY", "{own}/file", false, false},
        {"XDG_RUNTIME_DIR", "{own}", false, false},
        {"BROWSER", "/usr/bin/env", false, false},
        {"QT_PLUGIN_PATH", "{own}", false, false},
        {"QT_LOGGING_CONF", "{own}/file", false, false},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path={own}/bus", false, false},
        {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", false, false},
        {"LD_PRELOAD", "{own}/file", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value +
                     (c.anotherUsersRun ? " in another user's run" : ""));
        EXPECT_EQ(IsKeptAsGiven(c.name, Value(c.value), Value("{own}"), c.anotherUsersRun), c.kept);
    }
    // A display the user serves over TCP (as an ssh server's forward) is kept.
    const CListeningTcpSocket own;
    ASSERT_TRUE(own.Ok() && own.Port() > 6000);
    EXPECT_TRUE(IsKeptAsGiven("DISPLAY", "localhost:" + std::to_string(own.Port() - 6000) + ".0",
                              Value("{own}"), false));
    // What is not kept is told by the reason that decided.
    const struct {
        const char* name;
        const char* value;
        const char* why;
    } reasons[] = {
        {"DISPLAY", "203.0.113.5:0",
         "DISPLAY names 203.0.113.5:0, a display of another machine (203.0.113.5 is not this machine)"},
        {"DISPLAY", "tcp/:0", "DISPLAY names tcp/:0, which is no display the X library reaches"},
        {"TZ", ":/etc/localtime", "TZ names :/etc/localtime, a time zone's file rather than its name"},
        {"HOME", "{open}", "HOME names {open}: {open} may be changed by every user"},
        {"LANG", "de_DE.UTF-8", ""},
        {"PATH", "/usr/bin", ""},
    };
    for (const auto& c : reasons) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        std::string why = "unset";
        IsKeptAsGiven(c.name, Value(c.value), Value("{own}"), false, &why);
        EXPECT_EQ(why, Value(c.why));
    }
}

// A list of folders far longer than a desktop's is kept as what the libraries find through it: each
// folder there once (whichever spelling names it), in its order, without the relative entries and the
// folders that are not there; where none is, its first entry, which finds nothing as the list did. A
// desktop's list, and every other variable, is kept as given.
TEST_F(OwnEnvironment, AFolderListFarLongerThanADesktopsIsKeptAsWhatItFinds) {
    fs::create_directories(m_temp.Path() / "own/data/b");
    const std::string own = Value("{own}");
    const auto repeated = [](const std::vector<std::string>& entries) {
        std::string list;
        for (std::size_t i = 0; i <= own_environment::kMaxFolderListEntries; ++i) {
            list += (i == 0 ? "" : ":") + entries[i % entries.size()];
        }
        return list;
    };
    const struct {
        std::string name;
        std::string value;
        std::optional<std::string> kept;  // nothing: as given
        std::size_t folders;
    } cases[] = {
        {"XDG_DATA_DIRS",
         repeated({own + "/data", "relative", own + "//data/", own + "/none", own + "/data/b", "/usr/share"}),
         own + "/data:" + own + "/data/b:/usr/share", 3},
        {"XDG_CONFIG_DIRS", repeated({own + "/none", own + "/none2"}), own + "/none", 0},
        {"XDG_DATA_DIRS", own + "/data:" + own + "/data:" + own + "/none", std::nullopt, 0},
        {"QT_PLUGIN_PATH", repeated({own + "/data", own + "/none"}), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "=" + c.value.substr(0, 200));
        own_environment::CChecks checks({c.name + "=" + c.value}, own);
        const std::optional<own_environment::SShortenedList> shortened =
            own_environment::ShortenedFolderList(checks, 0);
        ASSERT_EQ(shortened.has_value(), c.kept.has_value());
        if (shortened) {
            EXPECT_EQ(shortened->list, *c.kept);
            EXPECT_EQ(shortened->folders, c.folders);
        }
    }
}

// Where the kernel's lists of sockets cannot be asked (a sandbox that refuses netlink sockets), nobody
// can tell who listens under a display's abstract name, which the X library tries before the socket's
// file: a display whose file is the user's own (stale: nobody listens there) is not kept, in a run
// keeping its list as in the user's own, nor is a session manager's address the X transport reaches
// by its abstract name first. What cannot be told is no other user's either; what no abstract name
// reaches is judged as ever. Asked of the kernel, the listener of the user's own keeps the display.
TEST_F(OwnEnvironment, WhatTheKernelCannotNameIsNotTrusted) {
    const int from = 59600 + ::getpid() % 300;
    CHeldDisplay held(from, from + 100);
    ASSERT_TRUE(held.Ok());
    const std::string display = ":" + held.Number();
    const fs::path folder = "/tmp/.X11-unix";
    const bool madeFolder = !fs::exists(folder);
    if (madeFolder) {
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
    }
    const std::string socket = (folder / ("X" + held.Number())).string();
    const struct SRemoved {
        std::string file;
        bool folder;
        ~SRemoved() {
            ::unlink(file.c_str());
            if (folder) {
                ::rmdir("/tmp/.X11-unix");
            }
        }
    } removed{socket, madeFolder};
    // A socket file whose listener has gone.
    ASSERT_TRUE(LeaveSocketFileNobodyListensOn(socket)) << socket;
    const std::string unknown = "the kernel does not tell who listens at @" + socket;
    const std::string own = Value("{own}");
    std::vector<std::string> told;
    bool refused = false;
    std::thread([&] {
        refused = test_sockets::RefuseSocketLists();
        if (!refused) {
            return;
        }
        std::string why;
        told.push_back(IsKeptAsGiven("DISPLAY", display, own, false, &why) ? "kept" : why);
        told.push_back(WhyNotKept("DISPLAY", display, own));
        told.push_back(WhyNotKept("SESSION_MANAGER", "local/host:" + socket, own));
        told.push_back(WhyNotKept("HOME", own, own));
        told.push_back(
            WhyAnotherUsersRun({"DISPLAY=" + display, "SESSION_MANAGER=local/host:" + socket}, own));
    }).join();
    ASSERT_TRUE(refused) << "the socket lists could not be refused";
    const std::string notTold = "DISPLAY names " + display + ", whose server cannot be told: " + unknown;
    EXPECT_EQ(told, (std::vector<std::string>{notTold, notTold,
                                              "SESSION_MANAGER names " + socket + ": " + unknown, "", ""}));
    std::string why;
    EXPECT_TRUE(IsKeptAsGiven("DISPLAY", display, own, false, &why)) << why;
}

// The data folders as a Debian desktop's session names them, on /usr/local as Debian installs it (the
// super-user's and the group staff's, mode 2775, with the applications an administrator installed
// there): nothing is dropped and no run is another user's, for a user who cannot read the group shadow
// as for the super-user.
TEST(StockDesktop, ItsDataFoldersAreKeptInSilence) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    test_mounts::CPrivateMounts mounts;
    ASSERT_TRUE(mounts.AddStockLocalFolder({"share/applications"})) << "no group staff";
    ASSERT_EQ(mounts.Error(), "");
    for (const test_users::SUser& as : {test_users::Unprivileged(), test_users::SUser{0, 0, "root"}}) {
        SCOPED_TRACE(as.name);
        EXPECT_EQ(test_users::RunAs(
                      as,
                      [] {
                          std::string told;
                          for (const std::string value : {"/usr/local/share:/usr/share",
                                                          "/usr/share/gnome:/usr/local/share/:/usr/share/"}) {
                              told += WhyNotKept("XDG_DATA_DIRS", value, "/") +
                                      WhyAnotherUsersRun({"XDG_DATA_DIRS=" + value}, "/");
                          }
                          return told;
                      },
                      [&mounts] { return mounts.Enter(); }),
                  "");
    }
}

}  // namespace
