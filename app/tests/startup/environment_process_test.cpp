// One rule for every program of Zephra and every value of its environment, through real processes:
// a display another user serves (her X server by any form of its name the X library reads as hers, her
// TCP listener) shows no window of the super-user's or his, and the reason that decided is told; what
// another user owns or may change below a plugin path or a data folder loads and runs nothing; what
// another user may change (a sticky folder every user may write, a folder of a group whose other
// member only the group shadow names) loads nothing; a listener under an abstract name is kept only as
// the user's own, and another user's is never connected to; a team's folder as working folder decides
// nothing; a display whose listener the kernel cannot name is not kept; the library tool and the
// crash-report program keep the list too and load no OpenSSL configuration or module of anybody's; a
// run keeping its list has no session bus and starts none, a run that is another user's saves nothing
// wherever its XDG folders point, and the run's own folder goes also after a crash.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/startup/foreign_environment_support.h"
#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "services/x_display.h"
#include "testing/held_display.h"
#include "testing/listening_socket.h"
#include "testing/other_user.h"
#include "testing/private_mounts.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

using library_process::CDriver;
using library_process::ReadFile;

// A folder every user may pass through, with a copy of a program every user may run.
class CRunnableCopy {
public:
    explicit CRunnableCopy(const char* program) {
        fs::permissions(m_folder.Path(), fs::perms(0755));
        fs::copy_file(program, Path());
    }
    fs::path Path() const { return m_folder.Path() / "program"; }

private:
    CTempFolder m_folder;
};

// A marker library (testing/marker_library) at `path`, given to `owner`, with its "loaded" file, which
// every user may write.
void PlaceMarker(const char* library, const fs::path& path, const test_users::SUser& owner) {
    fs::create_directories(path.parent_path());
    fs::copy_file(library, path);
    std::ofstream(path.parent_path() / "loaded");
    fs::permissions(path.parent_path() / "loaded", fs::perms(0666));
    ASSERT_TRUE(test_users::GiveTo(path, owner));
}

class EnvironmentProcessTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        ASSERT_EQ(m_reachable.Error(), "");
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        ASSERT_NE(m_her.uid, test_users::SUser().uid) << "the user database holds no third user";
        m_machine = InstallWithHelp(m_user);
        m_theirMachine = InstallWithHelp(m_theirs);
        fs::create_directories(m_theirs.Root() / "home");
        ASSERT_TRUE(m_theirs.GiveTo(m_him));
        ASSERT_EQ(test_users::WhyCannotRun(m_him, m_program.Program()), "");
        fs::permissions(m_root.Path(), fs::perms(0755));
    }
    // His environment on his own folders, with a home of his own.
    QProcessEnvironment HisEnvironment() const {
        QProcessEnvironment environment = m_theirs.ProcessEnvironment(m_theirMachine);
        environment.insert("HOME", QString::fromStdString((m_theirs.Root() / "home").string()));
        return environment;
    }
    // Made first: the folders below go into a temporary folder every user can reach.
    const test_users::CReachableTempFolder m_reachable;
    CProgramCopy m_program;
    CUserFolders m_user;    // the super-user's
    CUserFolders m_theirs;  // his, the unprivileged user's
    CTempFolder m_root;     // where her files and the shared folders go; every user may pass through
    fs::path m_machine;
    fs::path m_theirMachine;
    const test_users::SUser m_him = test_users::Unprivileged();
    const test_users::SUser m_her = Her();
};

// The machine's own name where it names the loopback (as an X client resolves it); "" where it does not.
std::string LoopbackHostName() {
    char name[256] = "";
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return {};
    }
    for (const sockaddr_storage& address : x_display::AddressesOf(name, 6000)) {
        if (address.ss_family != AF_INET ||
            (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 24) != 127) {
            return {};
        }
    }
    return name;
}

// The super-user, and he, on a display her own X server serves (its sockets hers) and on her TCP
// listener at a display's port (a forward of hers to her server), by every form of the display's name
// that the X library reads as hers: the run is taken for hers, the display is not kept, the reason is
// told in the log and where the user is told that there is no display, and nothing of theirs reaches
// her server (whose audit names every client) or her listener.
TEST_F(EnvironmentProcessTest, NoWindowShowsOnADisplayAnotherUserServes) {
    // The folder of the X sockets is the super-user's, as the system makes it, before she starts hers.
    if (!fs::exists("/tmp/.X11-unix")) {
        fs::create_directory("/tmp/.X11-unix");
        fs::permissions("/tmp/.X11-unix", fs::perms::all | fs::perms::sticky_bit);
    }
    QProcess server;
    const test_users::SUser her = m_her;
    server.setChildProcessModifier([her] { test_users::DropToOrExit(her); });
    server.start("Xvfb",
                 {"-displayfd", "1", "-nolisten", "tcp", "-audit", "4", "-screen", "0", "640x480x24"});
    QByteArray announced;
    while (!announced.contains('\n') && server.waitForReadyRead(kProcessDeadlineMs)) {
        announced += server.readAllStandardOutput();
    }
    ASSERT_TRUE(announced.contains('\n')) << "her Xvfb did not start";
    const std::string number = announced.left(announced.indexOf('\n')).trimmed().toStdString();
    CListeningTcpSocket forward(m_her.uid);
    ASSERT_TRUE(forward.Ok() && forward.Port() > 6000);
    const std::string tcp = std::to_string(forward.Port() - 6000);
    const std::string uid = std::to_string(m_her.uid);
    const std::string bySocket =
        "the socket @/tmp/.X11-unix/X" + number + " belongs to another user (uid " + uid + ")";
    const std::string byTcp = "the TCP listener 127.0.0.1:" + std::to_string(forward.Port()) +
                              " belongs to another user (uid " + uid + ")";
    const std::string host = LoopbackHostName();
    const struct {
        bool asHim;
        std::string display;
        const std::string& clause;
    } cases[] = {
        {false, ":" + number, bySocket},      {false, ":0" + number, bySocket},
        {false, "unix:0" + number, bySocket}, {false, ":0" + number + ".0", bySocket},
        {false, "localhost:" + tcp, byTcp},   {true, ":0" + number, bySocket},
        {true, "unix:0" + number, bySocket},  {true, ":+" + number, bySocket},
        {true, ": " + number, bySocket},      {true, "localhost:" + tcp + ".0", byTcp},
        {true, "127.0.0.1:" + tcp, byTcp},    {true, (host.empty() ? "localhost" : host) + ":" + tcp, byTcp},
    };
    const CRunnableCopy zephra(ZEPHRA_PROGRAM);
    for (const auto& c : cases) {
        SCOPED_TRACE((c.asHim ? "he runs it on " : "the super-user runs it on ") + c.display);
        const CUserFolders& user = c.asHim ? m_theirs : m_user;
        QProcessEnvironment environment = c.asHim ? HisEnvironment() : m_user.ProcessEnvironment(m_machine);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", QString::fromStdString(c.display));
        environment.remove("XAUTHORITY");
        environment.insert(kEnvironmentListed, "1");
        CDriver run(zephra.Path(), environment, "", c.asHim ? std::optional(m_him) : std::nullopt, {},
                    user.Root());
        EXPECT_EQ(run.Ended(), 1) << run.Said();
        const std::string why = "DISPLAY names " + c.display + ", which another user serves: " + c.clause;
        EXPECT_EQ(ListLine(run.Said()).reason, why + ": the run is not in the running user's own environment")
            << run.Said();
        ExpectListed(ListLine(run.Said()).dropped, {"DISPLAY"}, true, run.Said());
        EXPECT_EQ(run.Count("zephra: cannot start without a display: " + why + ".\n"), 1u) << run.Said();
    }
    EXPECT_EQ(forward.Connections(), 0) << "her listener was connected to";
    server.terminate();
    server.waitForFinished(kProcessDeadlineMs);
    const QByteArray audit = server.readAllStandardError();
    EXPECT_FALSE(audit.contains(" connected")) << "a client reached her server:\n" << audit.toStdString();
}

// The reason told is the one that decided. Her X server by its abstract name alone: the super-user and
// he are told that she serves it, and never reach her listener. A name by which the X library reaches
// no display is told as that to the super-user, whose line names the reason of each value of its list
// it drops; and a listener nobody has for his accessibility bus is told in a sentence of its own.
TEST_F(EnvironmentProcessTest, TheReasonToldIsTheOneThatDecided) {
    // A display number whose abstract name is free, taken by her listener.
    const int from = 59000 + ::getpid() % 500;
    CHeldDisplay hers(from, from + 100, m_her.uid);
    ASSERT_TRUE(hers.Ok());
    const std::string number = hers.Number();
    const std::string socket = "/tmp/.X11-unix/X" + number;
    const std::string herServer = "DISPLAY names :" + number + ", which another user serves: the socket @" +
                                  socket + " belongs to another user (uid " + std::to_string(m_her.uid) + ")";
    const std::string noDisplay =
        "DISPLAY names localhost/unix:" + number + ", which is no display the X library reaches";
    const std::string bus = "zephra-test-atspi-" + std::to_string(::getpid());
    const struct {
        bool asHim;
        std::string display;
        std::string told;    // after "cannot start without a display: "
        std::string reason;  // the log line's first reason
    } cases[] = {
        {false, ":" + number, herServer,
         herServer + ": the run is not in the running user's own environment"},
        {true, ":" + number, herServer, herServer + ": the run is not in the running user's own environment"},
        {false, "localhost/unix:" + number, noDisplay, "the run is the super-user's"},
    };
    const CRunnableCopy zephra(ZEPHRA_PROGRAM);
    for (const auto& c : cases) {
        SCOPED_TRACE((c.asHim ? "he runs it on " : "the super-user runs it on ") + c.display);
        const CUserFolders& user = c.asHim ? m_theirs : m_user;
        QProcessEnvironment environment = c.asHim ? HisEnvironment() : m_user.ProcessEnvironment(m_machine);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", QString::fromStdString(c.display));
        environment.remove("XAUTHORITY");
        environment.insert(kEnvironmentListed, "1");
        CDriver run(zephra.Path(), environment, "", c.asHim ? std::optional(m_him) : std::nullopt, {},
                    user.Root());
        EXPECT_EQ(run.Ended(), 1) << run.Said();
        EXPECT_EQ(ListLine(run.Said()).reason, c.reason) << run.Said();
        EXPECT_EQ(run.Count("zephra: cannot start without a display: " + c.told + ".\n"), 1u) << run.Said();
        if (c.reason == "the run is the super-user's") {
            ExpectListed(ListLine(run.Said()).dropped, {"DISPLAY"}, true, run.Said());
            EXPECT_EQ(ListLine(run.Said()).reasons, c.told) << "the line names why DISPLAY is dropped";
        }
    }
    EXPECT_EQ(hers.Listener().Reached().connections, 0) << "her listener was connected to";
    {
        SCOPED_TRACE("his accessibility bus that nobody listens on");
        QProcessEnvironment environment = HisEnvironment();
        environment.insert("AT_SPI_BUS_ADDRESS", QString::fromStdString("unix:abstract=" + bus));
        CDriver run(m_program.Program(), environment, "install", m_him, {}, m_theirs.Root());
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        EXPECT_EQ(run.Count("zephra: AT_SPI_BUS_ADDRESS names the address unix:abstract=" + bus +
                            ": no listener of the user's own has the abstract name @" + bus +
                            "; the run drops AT_SPI_BUS_ADDRESS and keeps the rest of its environment\n"),
                  1u)
            << run.Said();
    }
}

// Where the kernel's lists of sockets cannot be asked (a sandbox that refuses netlink sockets), nobody
// can tell who listens under a display's abstract name, which the X library tries before the socket's
// file: the super-user, with a stale socket file of its own at the display's path, and he, in a run of
// his own, both on the display whose abstract name her listener has (a forward to her server), are told
// that its server cannot be told, start nothing on it and never reach her listener.
TEST_F(EnvironmentProcessTest, ADisplayWhoseListenerTheKernelCannotNameIsNotKept) {
    if (!fs::exists("/tmp/.X11-unix")) {
        fs::create_directory("/tmp/.X11-unix");
        fs::permissions("/tmp/.X11-unix", fs::perms::all | fs::perms::sticky_bit);
    }
    const int from = 59300 + ::getpid() % 200;
    CHeldDisplay hers(from, from + 100, m_her.uid);
    ASSERT_TRUE(hers.Ok());
    const std::string socket = "/tmp/.X11-unix/X" + hers.Number();
    const struct SRemoved {
        std::string file;
        ~SRemoved() { ::unlink(file.c_str()); }
    } removed{socket};
    // The super-user's socket file whose listener has gone.
    ASSERT_TRUE(LeaveSocketFileNobodyListensOn(socket)) << socket;
    const std::string display = ":" + hers.Number();
    const std::string told = "DISPLAY names " + display +
                             ", whose server cannot be told: the kernel does not tell who listens at @" +
                             socket;
    const CRunnableCopy zephra(ZEPHRA_PROGRAM);
    for (const bool asHim : {false, true}) {
        SCOPED_TRACE(asHim ? "he runs it" : "the super-user runs it");
        const CUserFolders& user = asHim ? m_theirs : m_user;
        QProcessEnvironment environment = asHim ? HisEnvironment() : m_user.ProcessEnvironment(m_machine);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", QString::fromStdString(display));
        environment.remove("XAUTHORITY");
        CDriver run(zephra.Path(), environment, "", asHim ? std::optional(m_him) : std::nullopt, {},
                    user.Root(), nullptr, true);
        EXPECT_EQ(run.Ended(), 1) << run.Said();
        EXPECT_EQ(run.Count("zephra: cannot start without a display: " + told + ".\n"), 1u) << run.Said();
        if (asHim) {
            EXPECT_EQ(run.Count("zephra: " + told +
                                "; the run drops DISPLAY and keeps the rest of its environment\n"),
                      1u)
                << run.Said();
        } else {
            EXPECT_EQ(ListLine(run.Said()).reason, "the run is the super-user's") << run.Said();
            EXPECT_EQ(ListLine(run.Said()).reasons, told) << run.Said();
        }
    }
    EXPECT_EQ(hers.Listener().Reached().connections, 0) << "her listener was connected to";
}

// What Qt loads from below a plugin path is checked, sub-folders and files too: a folder of the
// super-user's whose "styles" sub-folder a team (her and him) may write, holding her style plugin,
// makes his run hers and loads nothing; holding his own, the team could change it: his run drops the
// plugin path and tells why, and loads nothing either. A data folder whose applications are hers makes
// his run hers too, and her application never runs when F1 asks the desktop's opener for help.
TEST_F(EnvironmentProcessTest, WhatIsLoadedFromBelowAFolderIsChecked) {
    const gid_t team = test_mounts::UnknownGroupId();
    test_mounts::CPrivateMounts mounts;
    mounts.AddGroup("zephrateam", team, m_her.name + "," + m_him.name, "");
    ASSERT_EQ(mounts.Error(), "");
    const auto pluginFolder = [&](const char* name, const test_users::SUser& owner) {
        const fs::path folder = m_root.Path() / name;
        PlaceMarker(ZEPHRA_MARKER_STYLE, folder / "styles/libzstyle.so", owner);
        EXPECT_EQ(::chown((folder / "styles").c_str(), 0, team), 0);
        fs::permissions(folder / "styles", fs::perms(02775));
        fs::permissions(folder, fs::perms(0755));
        return folder;
    };
    const fs::path herPlugin = pluginFolder("herplugin", m_her);
    const fs::path hisPlugin = pluginFolder("hisplugin", m_him);
    for (const auto& [folder, told] :
         {std::pair{herPlugin, "QT_PLUGIN_PATH names " + herPlugin.string() + ": " + herPlugin.string() +
                                   "/styles/libzstyle.so belongs to another user (uid " +
                                   std::to_string(m_her.uid) +
                                   "): the run is not in the running user's own "
                                   "environment; it keeps only "},
          std::pair{hisPlugin,
                    "zephra: QT_PLUGIN_PATH names " + hisPlugin.string() + ": " + hisPlugin.string() +
                        "/styles may be changed by the other members of the group zephrateam (gid " +
                        std::to_string(team) +
                        "); the run drops QT_PLUGIN_PATH and keeps the rest of "
                        "its environment\n"}}) {
        SCOPED_TRACE(folder.string());
        QProcessEnvironment environment = HisEnvironment();
        environment.insert("QT_PLUGIN_PATH", QString::fromStdString(folder.string()));
        environment.insert("QT_STYLE_OVERRIDE", "zstyle");
        CDriver run(m_program.Program(), environment, "install", m_him, {}, m_theirs.Root(), &mounts);
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        EXPECT_EQ(run.Count(told), 1u) << run.Said();
        EXPECT_EQ(ReadFile(folder / "styles/loaded"), "") << "the team's style plugin was loaded";
    }
    {
        // The desktop's opener runs the application a data folder's "applications" names for a file
        // type: hers, for the help page F1 asks it to open, would run as him.
        SCOPED_TRACE("her applications in a data folder");
        const fs::path data = m_root.Path() / "data";
        const fs::path applications = data / "applications";
        const fs::path markers = m_root.Path() / "markers";
        fs::create_directories(applications);
        fs::create_directories(markers);
        fs::permissions(markers, fs::perms::all | fs::perms::sticky_bit);
        std::ofstream(applications / "hers.sh")
            << "#!/bin/sh\nid -u >>'" << (markers / "ran").string() << "'\n";
        fs::permissions(applications / "hers.sh", fs::perms(0755));
        std::ofstream(applications / "zephra-hers.desktop")
            << "[Desktop Entry]\nType=Application\nName=Hers\nExec=" << (applications / "hers.sh").string()
            << " %f\nMimeType=text/html;text/plain;\n";
        for (const char* list : {"defaults.list", "mimeapps.list"}) {
            std::ofstream(applications / list)
                << "[Default Applications]\ntext/html=zephra-hers.desktop\ntext/plain=zephra-hers.desktop\n";
            ASSERT_TRUE(test_users::GiveTo(applications / list, m_her));
        }
        ASSERT_TRUE(test_users::GiveTo(applications / "hers.sh", m_her));
        ASSERT_TRUE(test_users::GiveTo(applications / "zephra-hers.desktop", m_her));
        fs::permissions(data, fs::perms(0755));
        START_DESKTOP(desktop, 1400, 900);
        QProcessEnvironment environment = desktop.ForProgram(HisEnvironment());
        environment.remove("XAUTHORITY");
        environment.insert("XDG_DATA_DIRS", QString::fromStdString(data.string() + ":/usr/share"));
        CDriver run(m_program.Program(), environment, "opener", m_him, {"/selobj=1006"}, m_theirs.Root());
        ASSERT_TRUE(run.WaitFor("\nready\n")) << run.Said();
        const std::string told = "message Can not open help file: | ";
        ASSERT_TRUE(PressF1UntilTaken(
            desktop, run,
            [&] { return fs::exists(markers / "ran") || run.Said().find(told) != std::string::npos; }))
            << "no press of F1 was taken: " << run.Said();
        // The opener's answer: her application ran, or the program tells that help could not be opened.
        EXPECT_TRUE(run.WaitUntil([&](const std::string& said) {
            return fs::exists(markers / "ran") || said.find(told) != std::string::npos;
        })) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        const SListLine line = ListLine(run.Said());
        EXPECT_EQ(
            line.reason.rfind("XDG_DATA_DIRS names " + data.string() + ": " + applications.string() + "/", 0),
            0u)
            << run.Said();
        EXPECT_NE(line.reason.find(" belongs to another user (uid " + std::to_string(m_her.uid) +
                                   "): the run is not in the running user's own environment"),
                  std::string::npos)
            << run.Said();
        EXPECT_FALSE(fs::exists(markers / "ran")) << "her application ran: " << ReadFile(markers / "ran");
        EXPECT_NE(run.Said().find(told), std::string::npos) << run.Said();
    }
}

// What another user may change loads nothing: his plugin path and style naming a sticky folder every
// user may write, where her style plugin is, and a folder of a group whose other member only the
// group shadow names, where her plugin is too. Only that value is dropped, and told; her plugin is
// never loaded. The super-user reads the group shadow: its own folder for settings there is not kept,
// while one in a folder of a group with nobody else is.
TEST_F(EnvironmentProcessTest, WhatAnotherUserMayChangeLoadsNothing) {
    const fs::path sticky = m_root.Path() / "sticky";
    fs::create_directories(sticky);
    PlaceMarker(ZEPHRA_MARKER_STYLE, sticky / "styles/libzstyle.so", m_her);
    ASSERT_TRUE(test_users::GiveTo(sticky / "styles", m_her));
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    const gid_t shadowGroup = test_mounts::UnknownGroupId();
    const gid_t ownGroup = shadowGroup + 1;
    test_mounts::CPrivateMounts mounts;
    mounts.AddGroup("zephragsh", shadowGroup, "", m_her.name);
    mounts.AddGroup("zephraalone", ownGroup, "", "");
    ASSERT_EQ(mounts.Error(), "");
    const auto groupFolder = [&](const char* name, gid_t gid) {
        const fs::path folder = m_root.Path() / name;
        fs::create_directories(folder / "config/zephra");
        std::ofstream(folder / "config/zephra/user.json") << ReadFile(m_user.UserSettingsFile());
        EXPECT_EQ(::chown(folder.c_str(), 0, gid), 0);
        fs::permissions(folder, fs::perms(02775));
        return folder;
    };
    const fs::path shadowed = groupFolder("shadowed", shadowGroup);
    const fs::path alone = groupFolder("alone", ownGroup);
    PlaceMarker(ZEPHRA_MARKER_STYLE, shadowed / "styles/libzstyle.so", m_her);

    for (const fs::path& folder : {sticky, shadowed}) {
        SCOPED_TRACE(folder.string());
        QProcessEnvironment environment = HisEnvironment();
        environment.insert("QT_PLUGIN_PATH", QString::fromStdString(folder.string()));
        environment.insert("QT_STYLE_OVERRIDE", "zstyle");
        CDriver run(m_program.Program(), environment, "install", m_him, {}, m_theirs.Root(), &mounts);
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        EXPECT_EQ(run.Count("; it keeps only "), 0u) << run.Said();
        EXPECT_EQ(run.Count("zephra: QT_PLUGIN_PATH names " + folder.string() + ": " + folder.string() +
                            " may be changed by "),
                  1u)
            << run.Said();
        EXPECT_EQ(run.Count("; the run drops QT_PLUGIN_PATH and keeps the rest of its environment\n"), 1u)
            << run.Said();
        EXPECT_EQ(ReadFile(folder / "styles/loaded"), "") << "her style plugin was loaded";
    }
    for (const auto& [folder, kept] : {std::pair{shadowed, false}, std::pair{alone, true}}) {
        SCOPED_TRACE("the super-user's settings in " + folder.string());
        QProcessEnvironment environment = m_user.ProcessEnvironment(m_machine);
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
        environment.insert(kEnvironmentListed, "1");
        CDriver run(ZEPHRA_STATE_DRIVER, environment, "install", std::nullopt, {}, m_user.Root(), &mounts);
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        ExpectListed(ListLine(run.Said()).kept, {"XDG_CONFIG_HOME"}, kept, run.Said());
    }
}

// Her listener under an abstract name, as his and the super-user's session bus and input method: the
// run is taken for hers and the listener is never connected to. His own listener under an abstract
// name is his session bus, kept.
TEST_F(EnvironmentProcessTest, AnAbstractNameIsKeptOnlyWhereTheUsersOwnListenerHasIt) {
    const std::string name = "zephra-test-bus-" + std::to_string(::getpid());
    CListeningSocket hers(std::string(1, '\0') + name + "-hers", m_her.uid);
    const CListeningSocket his(std::string(1, '\0') + name + "-his", m_him.uid);
    ASSERT_TRUE(hers.Ok() && his.Ok());
    for (const bool asHim : {true, false}) {
        SCOPED_TRACE(asHim ? "he runs it" : "the super-user runs it");
        const CUserFolders& user = asHim ? m_theirs : m_user;
        QProcessEnvironment environment = asHim ? HisEnvironment() : m_user.ProcessEnvironment(m_machine);
        const QString address = QString::fromStdString("unix:abstract=" + name + "-hers");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("IBUS_ADDRESS", address);
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        CDriver run(asHim ? m_program.Program() : fs::path(ZEPHRA_STATE_DRIVER), environment, "install",
                    asHim ? std::optional(m_him) : std::nullopt, {}, user.Root());
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        EXPECT_EQ(ListLine(run.Said()).reason,
                  "DBUS_SESSION_BUS_ADDRESS names the address unix:abstract=" + name + "-hers: the socket @" +
                      name + "-hers belongs to another user (uid " + std::to_string(m_her.uid) +
                      "): the run is not in the running user's own environment")
            << run.Said();
        EXPECT_EQ(hers.Reached().connections, 0) << "her listener was connected to";
    }
    {
        SCOPED_TRACE("his own bus");
        QProcessEnvironment environment = HisEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS",
                           QString::fromStdString("unix:abstract=" + name + "-his"));
        CDriver run(m_program.Program(), environment, "install", m_him, {}, m_theirs.Root());
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        // Nothing dropped, nothing told.
        EXPECT_EQ(run.ToldBesideTheQuit(), 0u) << run.Said();
    }
}

// An OpenSSL configuration at `folder`/openssl.cnf that loads the provider module at
// `folder`/ossl/zmodule.so (a marker library of `owner`'s, testing/marker_library).
void PlaceOpenSslConfiguration(const fs::path& folder, const test_users::SUser& owner) {
    PlaceMarker(ZEPHRA_MARKER_MODULE, folder / "ossl/zmodule.so", owner);
    std::ofstream(folder / "openssl.cnf")
        << "openssl_conf = init\n[init]\nproviders = providers\n"
           "[providers]\nzmodule = zmodule\ndefault = default\n"
           "[zmodule]\nmodule = "
        << (folder / "ossl/zmodule.so").string() << "\nactivate = 1\n[default]\nactivate = 1\n";
}

// The library tool and the crash-report program settle their environment as zephra does: the
// super-user in her folder with her OpenSSL configuration (which loads a module of hers) and her
// machine settings (the library's key), by relative and by absolute paths, loads and opens nothing of
// hers, and the tool, without her key, cannot open the library.
TEST_F(EnvironmentProcessTest, TheToolsLoadNoOpenSslConfigurationOrModuleOfAnybodys) {
    const fs::path her = m_root.Path() / "her";
    fs::create_directories(her);
    PlaceOpenSslConfiguration(her, m_her);
    CInstallation::WriteMachineSettings(her / "machine.json", CInstallation::Get().DataFolder());
    ASSERT_TRUE(test_users::GiveTo(her, m_her));
    const QString library = QString::fromStdString((CInstallation::Get().DataFolder() / "SOD").string());
    // A report of the super-user's own for the crash-report program to show.
    const fs::path report = m_user.Root() / "ZPHFaultSender.ini";
    std::ofstream(report) << "[Product]\nName=Zephra\nVersion=3.2.0.1\n[FaultSender]\nInfo=1\nSignal=11\n";

    const std::string herFolder = "the working folder " + her.string() +
                                  " is not the user's own: " + her.string() +
                                  " belongs to another user (uid " + std::to_string(m_her.uid) + ")";
    const struct {
        const char* name;
        bool relative;  // in her folder, by relative paths
        const char* program;
        QStringList arguments;
        std::string reason;
    } cases[] = {
        {"zph-lib tree in her folder", true, ZPHLIB_PROGRAM, {"tree", library}, herFolder},
        {"zph-lib dump by absolute paths",
         false,
         ZPHLIB_PROGRAM,
         {"dump", library, "--object", "1006"},
         "OPENSSL_CONF names " + (her / "openssl.cnf").string() + ": " + her.string() +
             " belongs to another user (uid " + std::to_string(m_her.uid) + ")"},
        {"zephra-crash-report in her folder",
         true,
         ZEPHRA_CRASH_REPORT,
         {QString::fromStdString(report.string())},
         herFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = m_user.ProcessEnvironment(m_machine);
        const auto named = [&](const char* file) {
            return QString::fromStdString(c.relative ? std::string(file) : (her / file).string());
        };
        environment.insert("OPENSSL_CONF", named("openssl.cnf"));
        environment.insert("OPENSSL_MODULES", named("ossl"));
        environment.insert("ZEPHRA_MACHINE_CONFIG", named("machine.json"));
        COpenWatch watch(her);
        ASSERT_TRUE(watch.Ok());
        CDriver run(c.program, environment, "", std::nullopt, c.arguments, c.relative ? her : m_user.Root());
        const bool shows = std::string(c.program) == ZEPHRA_CRASH_REPORT;
        if (shows) {
            // The report's window waits for its reader: the line of what the run keeps comes first.
            ASSERT_TRUE(run.WaitFor("; it keeps only ")) << run.Said();
            run.Signal(SIGTERM);
        } else {
            // Without her key the tool cannot open the library.
            EXPECT_EQ(run.Ended(), 1) << run.Said();
            EXPECT_EQ(
                run.Count("zph-lib: " + c.reason + ": the run is not in the running user's own environment"),
                1u)
                << run.Said();
        }
        EXPECT_EQ(ListLine(run.Said()).reason,
                  c.reason + ": the run is not in the running user's own environment")
            << run.Said();
        // The names of what the run keeps, sets and drops only where a maintainer asks for them.
        EXPECT_EQ(run.Count(": the run keeps "), 0u) << run.Said();
        EXPECT_EQ(watch.Opened(), std::vector<std::string>{}) << "opened in her folder";
        EXPECT_EQ(ReadFile(her / "ossl/loaded"), "") << "her OpenSSL module was loaded";
    }
}

// A run keeping its list has no session bus and starts none: the super-user on its own X desktop,
// where D-Bus would start "dbus-launch --autolaunch" to find or start a bus for the display, starts
// none (a dbus-launch of the test's own stands where the system keeps it), and its openers are given
// no bus either.
TEST_F(EnvironmentProcessTest, ARunKeepingItsListStartsNoSessionBus) {
    START_DESKTOP(desktop, 1024, 768);
    const fs::path markers = m_root.Path() / "markers";
    fs::create_directories(markers);
    test_mounts::CPrivateMounts mounts;
    mounts.AddProgram("/usr/bin/dbus-launch",
                      "#!/bin/sh\ntouch '" + (markers / "ran-dbus-launch").string() + "'\nexit 1\n");
    ASSERT_EQ(mounts.Error(), "");
    QProcessEnvironment environment = desktop.ForProgram(m_user.ProcessEnvironment(m_machine));
    environment.insert(kEnvironmentListed, "1");
    CDriver run(ZEPHRA_STATE_DRIVER, environment, "install", std::nullopt, {}, m_user.Root(), &mounts);
    ASSERT_TRUE(run.WaitFor("shown Zephra 3.2")) << run.Said();
    EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
    ExpectListed(ListLine(run.Said()).set, {"DBUS_SESSION_BUS_ADDRESS"}, true, run.Said());
    EXPECT_TRUE(fs::is_empty(markers)) << "dbus-launch ran";
}

// A run keeping its list writes fontconfig a configuration of its own, naming a cache folder in the
// run's own folder, as XML whatever the runtime folder's path holds: "&", "<", ">" and a quote in it
// are written as XML, and fontconfig reads the file without a word while the first page is drawn.
TEST_F(EnvironmentProcessTest, TheRunsFontconfigFileIsXmlWhateverItsFolderIsNamed) {
    constexpr std::string_view kName = "a&b<c>\"d";
    const CTempFolder parent(
        CTempFolder::SocketParent(1 + kName.size() + std::string_view("/zephra/instance.lock").size()));
    const fs::path runtime = parent.Path() / kName;
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms(0700));
    QProcessEnvironment environment = m_user.ProcessEnvironment(m_machine);
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    CDriver run(ZEPHRA_STATE_DRIVER, environment, "install", std::nullopt, {"selobj=1006"}, m_user.Root());
    ASSERT_TRUE(run.WaitFor("selected 1006")) << run.Said();
    std::string fontsConf;
    for (const auto& entry : fs::directory_iterator(runtime)) {
        if (entry.path().filename().string().rfind("home-", 0) == 0) {
            fontsConf = ReadFile(entry.path() / "fonts.conf");
        }
    }
    const std::string escaped = "a&amp;b&lt;c&gt;\"d";
    EXPECT_NE(fontsConf.find("<cachedir>" + (parent.Path() / escaped).string() + "/home-"), std::string::npos)
        << fontsConf;
    EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
    EXPECT_EQ(run.Said().find("Fontconfig"), std::string::npos) << run.Said();
}

// A run that is another user's (her name and home, the super-user running it) saves nothing, wherever
// the XDG folders she gives point: folders the super-user could make in a shared folder stay unmade.
// A run whose end removed nothing (a crash) leaves its own folder with its copy of the X authority
// file: the next start removes it.
TEST_F(EnvironmentProcessTest, NothingIsSavedForAnotherUserAndTheRunsOwnFolderGoes) {
    const fs::path shared = m_root.Path() / "vartmp";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path herHome = m_root.Path() / "herhome";
    fs::create_directories(herHome);
    ASSERT_TRUE(test_users::GiveTo(herHome, m_her));
    {
        QProcessEnvironment environment = m_user.ProcessEnvironment(m_machine);
        environment.insert("USER", QString::fromStdString(m_her.name));
        environment.insert("HOME", QString::fromStdString(herHome.string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((shared / "x/cfg").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((shared / "x/data").string()));
        CDriver run(ZEPHRA_STATE_DRIVER, environment, "install", std::nullopt, {}, m_user.Root());
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        EXPECT_EQ(run.Count("zephra: Zephra saves nothing in this session"), 1u) << run.Said();
        EXPECT_TRUE(fs::is_empty(shared)) << "saved in " << shared;
    }
    {
        std::ofstream(m_user.Root() / "Xauthority") << XAuthorityFile("0123456789abcdef");
        QProcessEnvironment environment = m_user.ProcessEnvironment(m_machine);
        environment.insert("XAUTHORITY", QString::fromStdString((m_user.Root() / "Xauthority").string()));
        const fs::path runtime = m_user.RuntimeFolder().toStdString();
        const auto ownFolders = [&runtime] {
            std::vector<std::string> folders;
            for (const auto& entry : fs::directory_iterator(runtime)) {
                if (entry.path().filename().string().rfind("home-", 0) == 0) {
                    folders.push_back(entry.path().string());
                }
            }
            return folders;
        };
        std::vector<std::string> crashed;
        {
            // The copy's crash reporter is a stand-in that ends at once.
            CDriver run(m_program.Program(), environment, "install", std::nullopt, {}, m_user.Root());
            ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
            EXPECT_EQ(run.Signal(SIGSEGV), 1) << run.Said();
            crashed = ownFolders();
            ASSERT_EQ(crashed.size(), 1u) << "a crash removes nothing";
            EXPECT_TRUE(fs::is_regular_file(fs::path(crashed[0]) / "Xauthority"));
        }
        CDriver next(m_program.Program(), environment, "install", std::nullopt, {}, m_user.Root());
        ASSERT_TRUE(next.WaitFor("stage frame")) << next.Said();
        EXPECT_FALSE(fs::exists(crashed[0])) << "the crashed run's own folder is still there";
        EXPECT_EQ(ownFolders().size(), 1u);
        EXPECT_EQ(next.Signal(SIGTERM), 0) << next.Said();
        EXPECT_EQ(ownFolders(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace startup_test
