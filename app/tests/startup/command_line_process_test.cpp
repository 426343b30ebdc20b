// The command line is the program's alone: zephra takes the request selobj= and nothing else, and
// refuses any other argument, Qt's own options among them, with its usage line before Qt or anything
// else starts. Given to Qt, -platformpluginpath and -platform would load a platform plugin from any
// folder, -platform vnc serve the window to the network, -style and -stylesheet load and read what
// they name: none of that happens, whoever runs the program.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "testing/other_user.h"
#include "testing/program_process.h"
#include "testing/silent_listener.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;
using library_process::ReadFile;

// A folder every user may pass through with the marker plugins, each beside its "loaded" file, which
// every user may write: platforms/libzplat.so (the platform "zplat") and styles/libzstyle.so (the
// style "zstyle"), with a style sheet; and a copy of zephra that every user may run.
class CMarkedFolder {
public:
    CMarkedFolder() {
        fs::permissions(m_root.Path(), fs::perms(0755));
        Place(ZEPHRA_MARKER_PLATFORM, "platforms/libzplat.so");
        Place(ZEPHRA_MARKER_STYLE, "styles/libzstyle.so");
        std::ofstream(StyleSheet()) << "* { color: red }\n";
        fs::copy_file(ZEPHRA_PROGRAM, Program());
    }
    fs::path Path() const { return m_root.Path(); }
    fs::path Program() const { return m_root.Path() / "zephra"; }
    fs::path StyleSheet() const { return m_root.Path() / "sheet.qss"; }
    // What the marker plugins wrote: "" when neither was loaded.
    std::string Loaded() const {
        return ReadFile(m_root.Path() / "platforms/loaded") + ReadFile(m_root.Path() / "styles/loaded");
    }

private:
    void Place(const char* library, const std::string& name) {
        const fs::path target = m_root.Path() / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(library, target);
        std::ofstream(target.parent_path() / "loaded");
        fs::permissions(target.parent_path() / "loaded", fs::perms(0666));
    }
    CTempFolder m_root;
};

class CommandLineProcessTest : public widget_test::WidgetTest {};

TEST_F(CommandLineProcessTest, QtsOwnOptionsAreRefusedBeforeAnythingStarts) {
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    const CMarkedFolder marked;
    const CTempFolder runtime(CTempFolder::SocketParent(std::string_view("/zephra/instance.lock").size()));
    std::optional<test_users::SUser> unprivileged;
    if (test_users::WhyNoOtherUser().empty()) {
        unprivileged = test_users::Unprivileged();
        ASSERT_EQ(test_users::WhyCannotRun(*unprivileged, marked.Program()), "");
    }
    const std::string platforms = (marked.Path() / "platforms").string();
    const int vncPort = CSilentListener().Port();  // free once the listener has closed
    const QStringList cases[] = {
        {"-platformpluginpath", QString::fromStdString(platforms), "-platform", "zplat", "selobj=1006"},
        {"-platform", "vnc:port=" + QString::number(vncPort)},
        {"--platform", "xcb", "/selobj=1006"},
        {"-style", "zstyle"},
        {"-stylesheet", QString::fromStdString(marked.StyleSheet().string())},
        {"-display", ":0"},
        {"-qwindowgeometry", "640x480+0+0", "selobj=1006"},
        {"-reverse"},
        {"-plugin", "evdevkeyboard"},
        {"1006"},
        {"--", "selobj=1006"},
    };
    for (const bool asUnprivileged : {false, true}) {
        if (asUnprivileged && !unprivileged) {
            continue;  // only root can act as another user; the runs of this user stand
        }
        for (const QStringList& arguments : cases) {
            SCOPED_TRACE((asUnprivileged ? "an unprivileged user: " : "the user of the tests: ") +
                         arguments.join(' ').toStdString());
            QProcessEnvironment environment = test_process::ProgramEnvironment();
            environment.insert("QT_QPA_PLATFORM", "offscreen");
            environment.insert("QT_PLUGIN_PATH", QString::fromStdString(marked.Path().string()));
            environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path().string()));
            test_process::CProgramProcess program;
            program.setProcessEnvironment(environment);
            if (asUnprivileged) {
                const test_users::SUser as = *unprivileged;
                program.setChildProcessModifier([as] { test_users::DropToOrExit(as); });
            }
            program.start(QString::fromStdString(marked.Program().string()), arguments);
            ASSERT_TRUE(program.waitForFinished(kProcessDeadlineMs)) << "the program did not end";
            const std::string said = program.readAllStandardError().toStdString();
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said;
            EXPECT_EQ(program.exitCode(), 2) << said;
            // The usage line alone: neither the environment nor the display was looked at.
            EXPECT_EQ(said, "zephra: unknown argument \"" + arguments.first().toStdString() +
                                "\"\nusage: zephra [selobj=<object id>]\n");
            EXPECT_EQ(marked.Loaded(), "") << "a plugin was loaded";
        }
    }
    // Nothing serves a window on the VNC port.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(vncPort));
    EXPECT_NE(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(client);
    EXPECT_EQ(std::distance(fs::directory_iterator(runtime.Path()), fs::directory_iterator()), 0)
        << "the program settled its runtime folder";
}

// What follows the request belongs to its value ("selobj= 1006" typed with a blank): Qt's options
// there are no options either. The program starts as asked, offscreen, and loads nothing of them.
TEST_F(CommandLineProcessTest, QtsOptionsAfterTheRequestAreNotQtsEither) {
    std::string error;
    ASSERT_TRUE(CInstallation::Shared(error)) << error;
    const CMarkedFolder marked;
    const CUserFolders user;
    library_process::CDriver run(
        ZEPHRA_STATE_DRIVER, user.ProcessEnvironment(CInstallation::Get().Root() / "machine.json"), "install",
        std::nullopt,
        {"/selobj=1006", "-platformpluginpath",
         QString::fromStdString((marked.Path() / "platforms").string()), "-platform", "zplat", "-style",
         "zstyle", "-stylesheet", QString::fromStdString(marked.StyleSheet().string())});
    ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
    EXPECT_EQ(run.Count("requested 1006"), 1u) << run.Said();
    EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
    EXPECT_EQ(marked.Loaded(), "") << "a plugin was loaded";
}

}  // namespace
}  // namespace startup_test
