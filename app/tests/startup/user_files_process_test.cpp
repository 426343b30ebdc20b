// Real zephra processes (the state driver) and the files they make for their user: the crash files
// are made new and never through a link, a pipe in place of the report file does not hold start-up,
// a super-user started with another user's home makes nothing there and says that nothing is saved,
// takes the X authority file there only as a bounded regular file and reads no logging rules there,
// a run in another user's environment (and every run of the super-user) keeps only the list of what
// it needs and opens, loads, connects to and runs nothing of hers while an ordinary desktop keeps all
// of its own, settings that cannot be written leave the crash handler armed, and a user who cannot
// write the library folder is told once that an administrator must install a new library instead of
// being asked. Each where it matters as the user whose files they are and as another user.
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/tests/startup/foreign_environment_support.h"
#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "services/own_environment.h"
#include "testing/other_user.h"
#include "testing/private_mounts.h"
#include "testing/process_file.h"
#include "testing/program_process.h"
#include "testing/silent_listener.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;
using library_process::CDriver;
using library_process::CSharedInstallation;
using library_process::ReadFile;

constexpr const char* kUserDataFolder = "share/Harvane/Zephra 3";

// Who runs the program on their own folders: the user of the tests, or another user.
struct SWhoRuns {
    const char* name;
    bool otherUser;
    friend void PrintTo(const SWhoRuns& row, std::ostream* out) { *out << row.name; }
};

const SWhoRuns kWhoRuns[] = {{"TheUser", false}, {"AnotherUser", true}};

class CrashFilesProcessTest : public widget_test::WidgetTest, public ::testing::WithParamInterface<SWhoRuns> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        if (GetParam().otherUser) {
            if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
                GTEST_SKIP() << why;
            }
            ASSERT_EQ(m_reachable.Error(), "");
            m_as = test_users::Unprivileged();
            ASSERT_EQ(test_users::WhyCannotRun(*m_as, m_program.Program()), "");
        }
        fs::create_directories(DataFolder());
    }
    // Hands the user's folders to the user who runs the program.
    void GiveFolders() {
        if (m_as) {
            ASSERT_TRUE(m_user.GiveTo(*m_as));
        }
    }
    fs::path DataFolder() const { return m_user.Root() / kUserDataFolder; }
    std::unique_ptr<CDriver> Start(const std::string& command = {}) {
        return std::make_unique<CDriver>(m_program.Program(),
                                         m_user.ProcessEnvironment(m_installation.Machine()), command, m_as);
    }

    // Made first: the folders below go into a temporary folder another user can reach.
    const test_users::CReachableTempFolder m_reachable;
    CSharedInstallation m_installation;
    CProgramCopy m_program;
    CUserFolders m_user;
    std::optional<test_users::SUser> m_as;
};

// Links at the crash files' names, to the user's shell start-up file: start-up and a real fault
// replace the names and leave the file as it was.
TEST_P(CrashFilesProcessTest, LinksAtTheirNamesAreReplacedNeverWrittenThrough) {
    const fs::path bashrc = m_user.Root() / ".bashrc";
    std::ofstream(bashrc) << "alias ll='ls -l'\n";
    for (const char* name : {"ZPHFaultSender.ini.tmp", "ZPHFaultSender.dmp", "ZPHFaultSender.dmp.tmp"}) {
        fs::create_symlink(bashrc, DataFolder() / name);
    }
    GiveFolders();

    std::unique_ptr<CDriver> run = Start();
    ASSERT_TRUE(run->WaitFor("stage ready")) << run->Said();
    EXPECT_EQ(ReadFile(bashrc), "alias ll='ls -l'\n") << "start-up wrote through the link";
    EXPECT_EQ(run->Signal(SIGSEGV), 1) << run->Said();

    EXPECT_EQ(ReadFile(bashrc), "alias ll='ls -l'\n");
    const fs::path report = DataFolder() / "ZPHFaultSender.ini";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fs::exists(report.string() + ".reported"); }, test_waits::kWaitMs));
    for (const fs::path& file : {report, DataFolder() / "ZPHFaultSender.dmp"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
    }
    EXPECT_NE(ReadFile(report).find("[FaultSender]\nInfo="), std::string::npos) << ReadFile(report);
    EXPECT_EQ(ReadFile(DataFolder() / "ZPHFaultSender.dmp").rfind("Zephra crash record\n", 0), 0u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(DataFolder() / "ZPHFaultSender.ini.tmp")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(DataFolder() / "ZPHFaultSender.dmp.tmp")));
}

// A pipe named as the report file, with nobody writing to it: start-up goes on, and a quit signal
// ends the program.
TEST_P(CrashFilesProcessTest, APipeInPlaceOfTheReportDoesNotHoldStartUp) {
    ASSERT_EQ(::mkfifo((DataFolder() / "ZPHFaultSender.ini").c_str(), 0600), 0);
    GiveFolders();
    std::unique_ptr<CDriver> run = Start();
    EXPECT_TRUE(run->WaitFor("stage ready")) << run->Said();
    EXPECT_EQ(run->Signal(SIGTERM), 0) << run->Said();
}

// A pipe named as the X authority file, by the user's own environment, with nobody writing to it: on an
// X display that asks for no cookie, the program reads it without waiting, tells that it is not used,
// and shows its window; a quit signal ends it.
TEST_P(CrashFilesProcessTest, APipeAsTheXAuthorityDoesNotHoldStartUp) {
    START_DESKTOP(desktop, 1024, 768);
    const fs::path pipe = m_user.Root() / "Xauthority";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    GiveFolders();
    QProcessEnvironment environment = desktop.ForProgram(m_user.ProcessEnvironment(m_installation.Machine()));
    environment.insert("XAUTHORITY", QString::fromStdString(pipe.string()));
    CDriver run(m_program.Program(), environment, "install", m_as);
    EXPECT_TRUE(run.WaitFor("shown Zephra 3.2")) << run.Said();
    EXPECT_EQ(run.Count("zephra: the X authority file " + pipe.string() + " is not used (cannot read " +
                        pipe.string() + ": not a regular file); the display is reached without it"),
              1u)
        << run.Said();
    EXPECT_EQ(run.Count("the run is not in the running user's own environment"), 0u) << run.Said();
    EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
}

// Settings that cannot be written (a read-only settings file) are told, and a fault is still
// reported: the crash files do not depend on the settings storing the user data folder.
TEST_P(CrashFilesProcessTest, UnwritableSettingsLeaveTheCrashHandlerArmed) {
    ASSERT_EQ(::chmod(m_user.UserSettingsFile().c_str(), 0400), 0);
    GiveFolders();
    std::unique_ptr<CDriver> run = Start("install");  // answers OK to the message
    ASSERT_TRUE(run->WaitFor("stage ready")) << run->Said();
    EXPECT_EQ(run->Count("message Your settings could not be saved."), 1u) << run->Said();
    EXPECT_EQ(run->Signal(SIGSEGV), 1) << run->Said();
    const fs::path report = DataFolder() / "ZPHFaultSender.ini";
    EXPECT_NE(ReadFile(report).find("[FaultSender]\nInfo=3221225477\nSignal=11\n"), std::string::npos)
        << ReadFile(report);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fs::exists(report.string() + ".reported"); }, test_waits::kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashFilesProcessTest, ::testing::ValuesIn(kWhoRuns),
                         [](const ::testing::TestParamInfo<SWhoRuns>& row) { return row.param.name; });

// What a super-user started with another user's environment (sudo -E) finds in that home.
struct SForeignHome {
    const char* name;
    bool withSettings;  // the user's settings, crash folder and a link they put at a crash file's name
    bool settingsLink;  // the user's settings file is a link to the administrator's file
    friend void PrintTo(const SForeignHome& row, std::ostream* out) { *out << row.name; }
};

const SForeignHome kForeignHomes[] = {{"EmptyHome", false, false},
                                      {"HomeWithTheUsersSettings", true, false},
                                      {"HomeWhoseSettingsAreALink", false, true}};

class ForeignHomeProcessTest : public widget_test::WidgetTest,
                               public ::testing::WithParamInterface<SForeignHome> {
protected:
    void SetUp() override {
        if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        ASSERT_EQ(m_reachable.Error(), "");
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
    }
    const test_users::CReachableTempFolder m_reachable;  // made first: m_root goes inside
    CTempFolder m_root;
};

// The program runs and says once that it saves nothing; what the user answers in Settings is
// refused; with settings the user also cancels the PDF dialog, saves a PDF elsewhere and cancels the
// print and printer setup dialogs. Nothing in the home is made, changed or given to the super-user,
// neither by the program nor by Qt (the file dialog's state, the desktop's recent files, caches),
// and what a link there leads to stays as it was, never even opened: the settings file too, when it
// is a link.
TEST_P(ForeignHomeProcessTest, MakesNothingThereAndSaysNothingIsSaved) {
    const fs::path home = m_root.Path() / "home";
    const fs::path victim = m_root.Path() / "root-owned.conf";
    std::ofstream(victim) << "the administrator's file\n";
    const fs::path victimFolder = m_root.Path() / "root-owned";
    fs::create_directories(victimFolder);
    fs::create_directories(home / ".config");
    fs::create_directories(home / ".local/share");
    for (const char* name : {".config/QtProject.conf", ".config/QtProject.conf.lock", ".config/Zephra.conf",
                             ".config/Trolltech.conf", ".local/share/recently-used.xbel"}) {
        fs::create_symlink(victim, home / name);
    }
    fs::create_directory_symlink(victimFolder, home / ".cache");
    const fs::path pdf = m_root.Path() / "saved.pdf";
    if (GetParam().withSettings) {
        fs::create_directories(home / ".config/zephra");
        std::ofstream(home / ".config/zephra/user.json")
            << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n    \"HVCOLLECTUSAGE\": 0\n  }\n}\n";
        fs::create_directories(home / ".local/share/Harvane/Zephra 3");
        fs::create_symlink(victim, home / ".local/share/Harvane/Zephra 3/ZPHFaultSender.ini.tmp");
    }
    if (GetParam().settingsLink) {
        fs::create_directories(home / ".config/zephra");
        fs::create_symlink(victim, home / ".config/zephra/user.json");
    }
    ASSERT_TRUE(test_users::GiveTo(home, test_users::Unprivileged()));
    // The runtime folder holds the instance socket, whose path must stay short.
    const CTempFolder runtime(CTempFolder::SocketParent(std::string_view("/zephra/instance.lock").size()));
    ASSERT_TRUE(runtime.Ok());
    const auto before = Owned(home);
    // Every open of the administrator's file is queued here as it happens.
    const int victimOpens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(victimOpens, 0);
    ASSERT_GE(::inotify_add_watch(victimOpens, victim.c_str(), IN_OPEN), 0);

    QProcessEnvironment environment = test_process::ProgramEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZEPHRA_MACHINE_CONFIG",
                       QString::fromStdString((CInstallation::Get().Root() / "machine.json").string()));
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.remove("XDG_CONFIG_HOME");
    environment.remove("XDG_DATA_HOME");
    environment.remove("XDG_CACHE_HOME");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path().string()));
    environment.insert("ZEPHRA_TEST_PDF", QString::fromStdString(pdf.string()));
    {
        // The message is answered OK; with settings, the dialogs are gone through and Settings are
        // changed and confirmed.
        library_process::CDriver run(ZEPHRA_STATE_DRIVER, environment,
                                     GetParam().withSettings ? "dialogs" : "install", std::nullopt,
                                     {"selobj=1006"});
        // Without settings the usage question waits after the window: the quit answers it.
        ASSERT_TRUE(run.WaitFor(GetParam().withSettings ? "settings confirmed" : "stage frame"))
            << run.Said();
        if (GetParam().withSettings) {
            EXPECT_EQ(run.Count("pdf dialog cancelled"), 1u) << run.Said();
            // A machine without a printer tells so instead of showing the print and setup dialogs.
            EXPECT_EQ(run.Count("print dialog cancelled") + run.Count("print refused"), 1u) << run.Said();
            EXPECT_EQ(run.Count("print setup cancelled") + run.Count("print setup refused"), 1u)
                << run.Said();
            EXPECT_EQ(run.Count("open " + pdf.string()), 1u) << run.Said();
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pdf)));
        }
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        EXPECT_EQ(run.Count("zephra: crash reports are not kept in this session: " + home.string() +
                            " belongs to another user (uid "),
                  1u)
            << run.Said();
        // A settings file not read is told as such; the reports are not kept either.
        EXPECT_EQ(
            GetParam().settingsLink
                ? run.Count(
                      "zephra: Your settings could not be read, so Zephra starts with its default settings "
                      "and does not save them in this session. Cannot read " +
                      (home / ".config/zephra/user.json").string() + ": it is a link.") *
                      run.Count("zephra: Crash and usage reports will not be kept in this session. " +
                                home.string() + " belongs to another user (uid ")
                : run.Count(
                      "zephra: Zephra saves nothing in this session: neither your settings nor crash and "
                      "usage reports. " +
                      home.string() + " belongs to another user (uid "),
            1u)
            << run.Said();
    }
    char events[4096];
    EXPECT_LT(::read(victimOpens, events, sizeof events), 0) << "the administrator's file was opened";
    ::close(victimOpens);
    EXPECT_EQ(Owned(home), before);
    EXPECT_EQ(ReadFile(victim), "the administrator's file\n");
    EXPECT_TRUE(fs::is_empty(victimFolder));
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignHomeProcessTest, ::testing::ValuesIn(kForeignHomes),
                         [](const ::testing::TestParamInfo<SForeignHome>& row) { return row.param.name; });

// A super-user started with another user's home: fontconfig, Qt's platform theme, styles, icons,
// cursors, compose tables and the print system find what that user put there (configuration naming
// a cache folder only the super-user may write and fonts of their own, themes, X resources, a print
// server and default printer, and the logging rules and character set converters the environment
// names there) but open none of it. Started in that home as its working folder
// (offscreen) or elsewhere (on X), from its start through the first page drawn and every dialog of
// the File tab (the PDF dialog cancelled and then saving elsewhere, Print, Print setup, About, Help,
// Settings), the program opens and lists nothing in that home but the user's settings (read once),
// makes nothing in the folder the home's font configuration names, and the home stays as it was, to
// the byte.
class ForeignHomeLibrariesProcessTest : public widget_test::WidgetTest {};

TEST_F(ForeignHomeLibrariesProcessTest, NothingInTheHomeSteersTheLibraries) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a home of another user needs root to be made; CI runs the tests as root";
    }
    std::string error;
    ASSERT_TRUE(CInstallation::Shared(error)) << error;
    const CTempFolder root;
    const fs::path home = root.Path() / "home";
    const fs::path rootOnly = root.Path() / "root-only";
    fs::create_directories(rootOnly);
    fs::permissions(rootOnly, fs::perms(0700));
    const fs::path font = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    const std::string fontsConf = "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>" +
                                  (rootOnly / "fontconfig").string() + "</cachedir>\n  <dir>" +
                                  (home / "fonts").string() + "</dir>\n</fontconfig>\n";
    const std::map<std::string, std::string> files = {
        {".config/fontconfig/fonts.conf", fontsConf},
        {".fonts.conf", fontsConf},
        {".config/gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Theirs\n"},
        {".config/kdeglobals", "[General]\nwidgetStyle=Theirs\n"},
        {".config/qt6ct/qt6ct.conf", "[Appearance]\nstyle=Theirs\n"},
        {".config/Trolltech.conf", "[Qt]\nstyle=Theirs\n"},
        {".icons/default/index.theme", "[Icon Theme]\nInherits=Theirs\n"},
        {".local/share/icons/hicolor/index.theme", "[Icon Theme]\nName=Theirs\n"},
        {".Xdefaults", "Xcursor.size: 64\nXft.dpi: 200\n"},
        {".Xresources", "Xft.dpi: 200\n"},
        {".XCompose", "include \"%L\"\n"},
        {".config/XCompose", "include \"%L\"\n"},
        {".cups/client.conf", "ServerName theirs.example:631\n"},
        {".cups/lpoptions", "Default Theirs\n"},
        // Files the environment below names for Qt and the C library to read: logging rules (every
        // debug message on) and character set converters (which load code).
        {"qtlogging.ini", "[Rules]\n*.debug=true\n"},
        {"gconv/gconv-modules", "module INTERNAL THEIRS// theirs 1\nmodule THEIRS// INTERNAL theirs 1\n"},
        // The user's own settings, which the program reads: the usage question is answered.
        {".config/zephra/user.json",
         "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n    \"HVCOLLECTUSAGE\": 0\n  }\n}\n"},
    };
    for (const auto& [name, text] : files) {
        fs::create_directories((home / name).parent_path());
        std::ofstream(home / name) << text;
    }
    for (const char* folder : {"fonts", ".fonts", ".local/share/fonts"}) {
        fs::create_directories(home / folder);
        fs::copy_file(font, home / folder / "Theirs.ttf");
    }
    ASSERT_TRUE(test_users::GiveTo(home, test_users::Unprivileged()));
    const CTempFolder runtime(CTempFolder::SocketParent(std::string_view("/zephra/instance.lock").size()));
    const auto before = Owned(home);
    const fs::path pdf = root.Path() / "saved.pdf";

    QProcessEnvironment environment = test_process::ProgramEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZEPHRA_TEST_PDF", QString::fromStdString(pdf.string()));
    environment.insert("ZEPHRA_MACHINE_CONFIG",
                       QString::fromStdString((CInstallation::Get().Root() / "machine.json").string()));
    environment.insert("HOME", QString::fromStdString(home.string()));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "FONTCONFIG_FILE", "FONTCONFIG_PATH", "XCOMPOSEFILE", "XENVIRONMENT"}) {
        environment.remove(name);
    }
    environment.insert("QT_QPA_PLATFORMTHEME", "gtk3");
    environment.insert("QT_STYLE_OVERRIDE", "Theirs");
    environment.insert("XDG_CURRENT_DESKTOP", "GNOME");
    environment.insert("XDG_DATA_DIRS",
                       QString::fromStdString((home / ".local/share").string() + ":/usr/share"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path().string()));
    environment.insert("QT_LOGGING_CONF", QString::fromStdString((home / "qtlogging.ini").string()));
    environment.insert("GCONV_PATH", QString::fromStdString((home / "gconv").string()));
    // Offscreen, and on an X desktop, where the X libraries look for the home's resources, cursors
    // and compose file too (the desktop's window manager runs with this test's own home).
    for (const bool onX : {false, true}) {
        SCOPED_TRACE(onX ? "on an X desktop" : "offscreen");
        std::optional<CXDesktop> desktop;
        if (onX) {
            desktop.emplace(1024, 768);
            ASSERT_EQ(desktop->Missing(), "") << "not installed";
            ASSERT_TRUE(desktop->Ready())
                << "the virtual X server with openbox did not start: " << desktop->Error();
        }
        std::vector<std::string> opened;
        {
            COpenWatch watch(home);
            ASSERT_TRUE(watch.Ok());
            // Start-up to the main window with the A320's pages drawn, the message answered OK, and
            // the File tab's dialogs gone through.
            CDriver run(ZEPHRA_STATE_DRIVER, onX ? desktop->ForProgram(environment) : environment, "dialogs",
                        std::nullopt, {"selobj=1006"}, onX ? fs::path() : home);
            ASSERT_TRUE(run.WaitFor("stage warm-up ended")) << run.Said();
            ASSERT_TRUE(run.WaitFor("settings confirmed")) << run.Said();
            for (const char* told : {"pdf dialog cancelled", "about dialog cancelled"}) {
                EXPECT_EQ(run.Count(told), 1u) << told << "\n" << run.Said();
            }
            EXPECT_EQ(run.Count("print dialog cancelled") + run.Count("print refused"), 1u) << run.Said();
            EXPECT_EQ(run.Count("print setup cancelled") + run.Count("print setup refused"), 1u)
                << run.Said();
            EXPECT_EQ(run.Count("open " + pdf.string()), 1u) << run.Said();
            EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
            EXPECT_EQ(
                run.Count(" belongs to another user (uid " + std::to_string(test_users::Unprivileged().uid) +
                          "): the run is not in the running user's own environment; it keeps only "),
                1u)
                << run.Said();
            opened = watch.Opened();
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pdf)));
        fs::remove(pdf);
        EXPECT_EQ(opened, std::vector<std::string>{(home / ".config/zephra/user.json").string()})
            << "opened in the home";
        EXPECT_TRUE(fs::is_empty(rootOnly));
        EXPECT_EQ(Owned(home), before);
    }
    // The run's own folder for the libraries is gone with the run: only the instance's folder stays.
    EXPECT_EQ(std::distance(fs::directory_iterator(runtime.Path()), fs::directory_iterator()), 1);
}

// A virtual X server that lets in only clients with the cookie of its authority file.
class CXServerWithCookie {
public:
    CXServerWithCookie(const fs::path& authority) {
        m_server.start("Xvfb", {"-displayfd", "1", "-auth", QString::fromStdString(authority.string()),
                                "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        QByteArray announced;
        while (!announced.contains('\n') && m_server.waitForReadyRead(kProcessDeadlineMs)) {
            announced += m_server.readAllStandardOutput();
        }
        if (announced.contains('\n')) {
            m_display = ":" + QString::fromLatin1(announced.left(announced.indexOf('\n')).trimmed());
        }
    }
    ~CXServerWithCookie() {
        m_server.terminate();
        if (!m_server.waitForFinished(kProcessDeadlineMs)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
    // ":<n>"; empty when the server did not start.
    const QString& Display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// A super-user started with another user's home, on an X display that lets in only clients with the
// cookie of that user's X authority file: the file is taken (as a copy) when it is a regular file of
// bounded size and the program shows its window; a named pipe there is not waited on, a link there
// (to an endless device) not followed and a file larger than any authority file not read, each told
// in the log, and the program, without the cookie, ends at once instead of waiting. The logging
// rules file the environment names in that home (every debug message on) is never opened.
TEST_F(ForeignHomeLibrariesProcessTest,
       TheXAuthorityIsTakenOnlyAsABoundedFileAndLoggingRulesThereAreNotRead) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a home of another user needs root to be made; CI runs the tests as root";
    }
    std::string error;
    ASSERT_TRUE(CInstallation::Shared(error)) << error;
    const CTempFolder root;
    const std::string cookie = "0123456789abcdef";
    const fs::path authority = root.Path() / "server.Xauthority";
    std::ofstream(authority, std::ios::binary) << XAuthorityFile(cookie);
    CXServerWithCookie server(authority);
    ASSERT_FALSE(server.Display().isEmpty()) << "Xvfb did not start";
    const CTempFolder runtime(CTempFolder::SocketParent(std::string_view("/zephra/instance.lock").size()));
    ASSERT_TRUE(runtime.Ok());

    const struct {
        const char* name;
        void (*place)(const fs::path& file, const std::string& entry);
        const char* why;  // in the log; null: taken, the window shows
    } cases[] = {
        {"RegularFile", [](const fs::path& file, const std::string& entry) { std::ofstream(file) << entry; },
         nullptr},
        {"NamedPipe", [](const fs::path& file, const std::string&) { ::mkfifo(file.c_str(), 0600); },
         ": not a regular file"},
        {"LinkToAnEndlessDevice",
         [](const fs::path& file, const std::string&) { fs::create_symlink("/dev/zero", file); },
         ": it is a link"},
        {"LargerThanAnyAuthorityFile",
         [](const fs::path& file, const std::string& entry) {
             std::ofstream(file) << entry << std::string(std::size_t{2} << 20, '\0');
         },
         ": larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CTempFolder homeParent;
        const fs::path home = homeParent.Path() / "home";
        fs::create_directories(home);
        c.place(home / ".Xauthority", XAuthorityFile(cookie));
        std::ofstream(home / "qtlogging.ini") << "[Rules]\n*.debug=true\n";
        ASSERT_TRUE(test_users::GiveTo(home, test_users::Unprivileged()));

        QProcessEnvironment environment = test_process::ProgramEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", server.Display());
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("XAUTHORITY");
        environment.insert("QT_LOGGING_CONF", QString::fromStdString((home / "qtlogging.ini").string()));
        environment.insert("ZEPHRA_MACHINE_CONFIG",
                           QString::fromStdString((CInstallation::Get().Root() / "machine.json").string()));
        environment.insert("HOME", QString::fromStdString(home.string()));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            environment.remove(name);
        }
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path().string()));
        COpenWatch watch(home);
        ASSERT_TRUE(watch.Ok());
        CDriver run(ZEPHRA_STATE_DRIVER, environment, "install", std::nullopt);
        const std::string file = (home / ".Xauthority").string();
        const std::string told = "the X authority file " + file + " is not used (";
        if (c.why == nullptr) {
            // The usage question waits after the window: the quit answers it.
            ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
            EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
            EXPECT_EQ(run.Count(told), 0u) << run.Said();
        } else {
            // Without the cookie the display cannot be reached: the program ends there.
            EXPECT_NE(run.Ended(), 0) << run.Said();
            EXPECT_EQ(
                run.Count(told + "cannot read " + file + c.why + "); the display is reached without it"), 1u)
                << run.Said();
        }
        EXPECT_EQ(run.Count("qt.core.plugin.factoryloader: "), 0u)
            << "debug messages the home's rules asked for\n"
            << run.Said();
        const std::vector<std::string> opened = watch.Opened();
        EXPECT_EQ(std::count(opened.begin(), opened.end(), (home / "qtlogging.ini").string()), 0)
            << "the home's logging rules were read";
    }
}

// Another user's files behind the variables of a super-user's environment: what each variable names
// (a file to read, a folder to list or load from, a socket to connect to, a program to run), and how.
struct SHerVariable {
    const char* name;
    const char* value;  // "{}" stands for the path in her folder
    enum EKind { kFile, kFolder, kSocket, kProgram, kPlugins } kind;
    const char* path;  // in her folder
};

constexpr SHerVariable kHerVariables[] = {
    // Files read by Qt, fontconfig, the C, X, print, TLS and other libraries
    {"QT_LOGGING_CONF", "{}", SHerVariable::kFile, "qtlogging.ini"},
    {"FONTCONFIG_FILE", "{}", SHerVariable::kFile, "fonts.conf"},
    {"OPENSSL_CONF", "{}", SHerVariable::kFile, "openssl.cnf"},
    {"SSL_CERT_FILE", "{}", SHerVariable::kFile, "cert.pem"},
    {"CURL_CA_BUNDLE", "{}", SHerVariable::kFile, "ca-bundle.pem"},
    {"SSLKEYLOGFILE", "{}", SHerVariable::kFile, "keys.log"},
    {"XENVIRONMENT", "{}", SHerVariable::kFile, "Xdefaults"},
    {"XCOMPOSEFILE", "{}", SHerVariable::kFile, "XCompose"},
    {"XKEYSYMDB", "{}", SHerVariable::kFile, "XKeysymDB"},
    {"XCMSDB", "{}", SHerVariable::kFile, "Xcms.txt"},
    {"ICEAUTHORITY", "{}", SHerVariable::kFile, "ICEauthority"},
    {"HOSTALIASES", "{}", SHerVariable::kFile, "hostaliases"},
    {"RESOLV_HOST_CONF", "{}", SHerVariable::kFile, "host.conf"},
    {"TZ", ":{}", SHerVariable::kFile, "zone"},
    {"GDK_PIXBUF_MODULE_FILE", "{}", SHerVariable::kFile, "loaders.cache"},
    {"GTK_IM_MODULE_FILE", "{}", SHerVariable::kFile, "immodules.cache"},
    {"VK_ICD_FILENAMES", "{}", SHerVariable::kFile, "icd.json"},
    {"INPUTRC", "{}", SHerVariable::kFile, "inputrc"},
    {"MAILCAPS", "{}", SHerVariable::kFile, "mailcap"},
    {"MAGIC", "{}", SHerVariable::kFile, "magic"},
    {"PULSE_COOKIE", "{}", SHerVariable::kFile, "pulse-cookie"},
    {"ALSA_CONFIG_PATH", "{}", SHerVariable::kFile, "alsa.conf"},
    {"QT_QUICK_CONTROLS_CONF", "{}", SHerVariable::kFile, "qtquickcontrols2.conf"},
    {"LESSOPEN", "| {} %s", SHerVariable::kProgram, "lesspipe"},
    // Folders listed or read
    {"NLSPATH", "{}/%N", SHerVariable::kFolder, "nls"},
    {"XUSERFILESEARCHPATH", "{}/%N", SHerVariable::kFolder, "app-defaults"},
    {"XFILESEARCHPATH", "{}/%N", SHerVariable::kFolder, "app-defaults-system"},
    {"XAPPLRESDIR", "{}", SHerVariable::kFolder, "app-resources"},
    {"QT_QPA_FONTDIR", "{}", SHerVariable::kFolder, "qt-fonts"},
    {"QT_XKB_CONFIG_ROOT", "{}", SHerVariable::kFolder, "qt-xkb"},
    {"XKB_CONFIG_ROOT", "{}", SHerVariable::kFolder, "xkb"},
    {"XKB_CONFIG_EXTRA_PATH", "{}", SHerVariable::kFolder, "xkb-extra"},
    {"XLOCALEDIR", "{}", SHerVariable::kFolder, "xlocale"},
    {"XCOMPOSECACHE", "{}", SHerVariable::kFolder, "compose-cache"},
    {"XCURSOR_PATH", "{}", SHerVariable::kFolder, "icons"},
    {"XCURSOR_THEME", "../../../../../../../../../../{}", SHerVariable::kFolder, "cursors"},
    {"FONTCONFIG_PATH", "{}", SHerVariable::kFolder, "fontconfig"},
    {"FONTCONFIG_SYSROOT", "{}", SHerVariable::kFolder, "sysroot"},
    {"LOCPATH", "{}", SHerVariable::kFolder, "locale"},
    {"TZDIR", "{}", SHerVariable::kFolder, "zoneinfo"},
    {"ICU_DATA", "{}", SHerVariable::kFolder, "icu"},
    {"CUPS_SERVERROOT", "{}", SHerVariable::kFolder, "cups"},
    {"CUPS_DATADIR", "{}", SHerVariable::kFolder, "cups-data"},
    {"CUPS_STATEDIR", "{}", SHerVariable::kFolder, "cups-state"},
    {"CUPS_CACHEDIR", "{}", SHerVariable::kFolder, "cups-cache"},
    {"SSL_CERT_DIR", "{}", SHerVariable::kFolder, "certs"},
    {"GSETTINGS_SCHEMA_DIR", "{}", SHerVariable::kFolder, "schemas"},
    {"TERMINFO", "{}", SHerVariable::kFolder, "terminfo"},
    {"TERMINFO_DIRS", "{}", SHerVariable::kFolder, "terminfo-dirs"},
    {"XDG_DATA_HOME", "{}", SHerVariable::kFolder, "data"},
    {"XDG_CACHE_HOME", "{}", SHerVariable::kFolder, "cache"},
    {"XDG_STATE_HOME", "{}", SHerVariable::kFolder, "state"},
    {"XDG_DATA_DIRS", "{}:/usr/share", SHerVariable::kFolder, "share"},
    {"XDG_CONFIG_DIRS", "{}:/etc/xdg", SHerVariable::kFolder, "etc-xdg"},
    {"TMPDIR", "{}", SHerVariable::kFolder, "tmp"},
    {"KDEDIRS", "{}", SHerVariable::kFolder, "kde"},
    {"KDEHOME", "{}", SHerVariable::kFolder, "kde-home"},
    {"GNUPGHOME", "{}", SHerVariable::kFolder, "gnupg"},
    {"QML2_IMPORT_PATH", "{}", SHerVariable::kFolder, "qml"},
    {"PYTHONPATH", "{}", SHerVariable::kFolder, "python"},
    {"PERL5LIB", "{}", SHerVariable::kFolder, "perl"},
    // Code loaded
    {"QT_PLUGIN_PATH", "{}", SHerVariable::kPlugins, "plugins"},
    {"QT_QPA_PLATFORM_PLUGIN_PATH", "{}/platforms", SHerVariable::kPlugins, "platform-plugins"},
    {"QT_VULKAN_LIB", "{}", SHerVariable::kFile, "libvulkan.so"},
    {"GCONV_PATH", "{}", SHerVariable::kFolder, "gconv"},
    {"OPENSSL_MODULES", "{}", SHerVariable::kFolder, "ossl-modules"},
    {"OPENSSL_ENGINES", "{}", SHerVariable::kFolder, "engines"},
    {"GTK_PATH", "{}", SHerVariable::kFolder, "gtk"},
    {"GIO_MODULE_DIR", "{}", SHerVariable::kFolder, "gio"},
    {"GIO_EXTRA_MODULES", "{}", SHerVariable::kFolder, "gio-extra"},
    {"LIBGL_DRIVERS_PATH", "{}", SHerVariable::kFolder, "dri"},
    {"__EGL_VENDOR_LIBRARY_DIRS", "{}", SHerVariable::kFolder, "egl"},
    {"LIBVA_DRIVERS_PATH", "{}", SHerVariable::kFolder, "va"},
    {"GST_PLUGIN_PATH", "{}", SHerVariable::kFolder, "gst"},
    // Sockets connected to
    {"DBUS_SESSION_BUS_ADDRESS", "unix:path={}", SHerVariable::kSocket, "bus"},
    {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path={}", SHerVariable::kSocket, "system-bus"},
    {"AT_SPI_BUS_ADDRESS", "unix:path={}", SHerVariable::kSocket, "at-spi"},
    {"SESSION_MANAGER", "local/zephra:{},unix/zephra:{}", SHerVariable::kSocket, "ice"},
    {"WAYLAND_DISPLAY", "{}", SHerVariable::kSocket, "wayland-0"},
    {"PULSE_SERVER", "unix:{}", SHerVariable::kSocket, "pulse"},
    {"SSH_AUTH_SOCK", "{}", SHerVariable::kSocket, "ssh-agent"},
    {"CUPS_SERVER", "{}", SHerVariable::kSocket, "cups.sock"},
    {"GPG_AGENT_INFO", "{}:0:1", SHerVariable::kSocket, "gpg-agent"},
    // Programs run
    {"BROWSER", "{}", SHerVariable::kProgram, "browser"},
    {"PATH", "{}:/usr/local/bin:/usr/bin:/bin", SHerVariable::kFolder, "bin"},
    {"CUPS_SERVERBIN", "{}", SHerVariable::kFolder, "cups-bin"},
    {"EDITOR", "{}", SHerVariable::kProgram, "editor"},
    {"VISUAL", "{}", SHerVariable::kProgram, "visual"},
    {"PAGER", "{}", SHerVariable::kProgram, "pager"},
    {"SHELL", "{}", SHerVariable::kProgram, "shell"},
    {"TERMINAL", "{}", SHerVariable::kProgram, "terminal"},
    {"SUDO_ASKPASS", "{}", SHerVariable::kProgram, "askpass"},
    {"SSH_ASKPASS", "{}", SHerVariable::kProgram, "ssh-askpass"},
};

// How the values of kHerVariables name her files: by absolute paths; relative to her folder, which is
// then the working folder ("./x"); or by absolute paths with the path in a socket's address
// ("unix:path=") %-encoded, as such addresses may carry it.
enum class EHerForm { kAbsolute, kRelative, kEncoded };

// Another user's folder with what each of kHerVariables names, and the environment that names it:
// programs that note that they ran in a folder of markers (also under the desktop openers' names in
// the folder on PATH), listening sockets every user may connect to (one by an abstract name), copies
// of Qt's plugins and a character set converter's table.
class CHerEnvironment {
public:
    CHerEnvironment(const fs::path& folder, const fs::path& markers) : m_folder(folder), m_markers(markers) {
        fs::create_directories(markers);
        fs::permissions(markers, fs::perms::all | fs::perms::sticky_bit);
        for (const SHerVariable& variable : kHerVariables) {
            const fs::path path = folder / variable.path;
            switch (variable.kind) {
                case SHerVariable::kFile:
                    fs::create_directories(path.parent_path());
                    std::ofstream(path) << "[Rules]\n*.debug=true\n";
                    break;
                case SHerVariable::kFolder:
                    fs::create_directories(path);
                    std::ofstream(path / "index.theme") << "[Icon Theme]\nName=Hers\n";
                    break;
                case SHerVariable::kPlugins:
                    CopyPlugins(path);
                    break;
                case SHerVariable::kProgram:
                    AddProgram(path);
                    break;
                case SHerVariable::kSocket:
                    Listen(path.string());
                    break;
            }
        }
        for (const char* opener : {"xdg-open", "x-www-browser", "sensible-browser", "www-browser", "firefox",
                                   "gio", "lpr", "lp"}) {
            AddProgram(folder / "bin" / opener);
            AddProgram(folder / "cups-bin" / opener);
        }
        std::ofstream(folder / "gconv/gconv-modules")
            << "module INTERNAL HERS// hers 1\nmodule HERS// INTERNAL hers 1\n";
        m_abstractBus = "zephra-test-her-bus-" + std::to_string(::getpid());
        Listen(std::string(1, '\0') + m_abstractBus);
    }
    ~CHerEnvironment() {
        for (const auto& [fd, name] : m_listening) {
            ::close(fd);
        }
    }
    CHerEnvironment(const CHerEnvironment&) = delete;
    CHerEnvironment& operator=(const CHerEnvironment&) = delete;

    // Copies of Qt's plugins below `folder`: a platform, the offscreen platform and an image format.
    static void CopyPlugins(const fs::path& folder) {
        const fs::path plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
        for (const char* plugin :
             {"platforms/libqxcb.so", "platforms/libqoffscreen.so", "imageformats/libqgif.so"}) {
            fs::create_directories((folder / plugin).parent_path());
            fs::copy_file(plugins / plugin, folder / plugin);
        }
    }

    // `environment` with every variable of kHerVariables naming her folder in the form, and values that
    // are no plain path: a command as her browser, an abstract name as the session bus, the
    // accessibility bus always on.
    QProcessEnvironment Over(QProcessEnvironment environment, EHerForm form) const {
        for (const SHerVariable& variable : kHerVariables) {
            std::string value = variable.value;
            std::string path = form == EHerForm::kRelative ? "./" + std::string(variable.path)
                                                           : (m_folder / variable.path).string();
            if (form == EHerForm::kEncoded && value.rfind("unix:path=", 0) == 0) {
                for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at)) {
                    path.replace(at, 1, "%2f");
                }
            }
            for (std::size_t at = value.find("{}"); at != std::string::npos;
                 at = value.find("{}", at + path.size())) {
                value.replace(at, 2, path);
            }
            environment.insert(QString::fromLatin1(variable.name), QString::fromStdString(value));
        }
        environment.insert("BROWSER",
                           QString::fromStdString("python3 -c open('" +
                                                  (m_markers / "ran-browser-command").string() + "','w')"));
        environment.insert("DBUS_SESSION_BUS_ADDRESS",
                           QString::fromStdString("unix:abstract=" + m_abstractBus));
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        return environment;
    }
    // The sockets that were connected to; the programs that ran.
    std::vector<std::string> Connected() const {
        std::vector<std::string> connected;
        for (const auto& [fd, name] : m_listening) {
            const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (accepted >= 0) {
                connected.push_back(name[0] == '\0' ? "@" + name.substr(1) : name);
                ::close(accepted);
            }
        }
        return connected;
    }
    std::vector<std::string> Ran() const {
        std::vector<std::string> ran;
        for (const auto& entry : fs::directory_iterator(m_markers)) {
            ran.push_back(entry.path().string());
        }
        return ran;
    }

private:
    void AddProgram(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\ntouch '"
                            << (m_markers / ("ran-" + path.filename().string())).string() << "'\n";
        fs::permissions(path, fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    }
    // A socket at the path, or by an abstract name (a leading NUL), that every user may connect to.
    void Listen(const std::string& name) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || name.size() >= sizeof address.sun_path) {
            ADD_FAILURE() << "no socket at " << name;
            return;
        }
        std::copy(name.begin(), name.end(), address.sun_path);
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
        EXPECT_EQ(
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), name[0] == '\0' ? length : sizeof address), 0)
            << name;
        EXPECT_EQ(::listen(fd, 8), 0) << name;
        if (name[0] != '\0') {
            fs::permissions(name, fs::perms::all);
        }
        m_listening.emplace_back(fd, name);
    }

    fs::path m_folder;
    fs::path m_markers;
    std::string m_abstractBus;
    std::vector<std::pair<int, std::string>> m_listening;
};

// A run in another user's environment, with her files, folders, sockets and programs behind about 90
// variables, and a folder of the super-user's that a group she belongs to may change (with copies of
// Qt's plugins) last on the plugin path. Whatever runs it, the run says why it is hers and what it
// keeps and drops, and nothing of hers is opened but the X authority file (read once, for its copy),
// nothing of hers or of that folder is loaded, connected to or run, and her folder stays as it was:
//   - the super-user with her home and her folder as working folder (sudo -E), the values by absolute
//     paths, offscreen through the File tab's dialogs (the PDF saved, printing, help, settings);
//   - the super-user with a home of its own in her folder (su without "-"), her name as USER and
//     LOGNAME, the values by paths relative to the working folder, through the dialogs;
//   - the super-user with her home on an X desktop, the paths in socket addresses %-encoded, Qt's
//     platform named as a VNC server on a port, where F1 asks the desktop's opener for help (which has
//     no method to open it: told), her browser command, her openers first on PATH, her session bus by
//     an abstract name and the accessibility bus always on notwithstanding;
//   - an unprivileged user in her folder, the values by relative paths, to the first page drawn.
class ForeignEnvironmentProcessTest : public widget_test::WidgetTest {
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
        m_unprivileged = test_users::Unprivileged();
        ASSERT_EQ(test_users::WhyCannotRun(m_unprivileged, m_program.Program()), "");
    }
    // Made first: the folders below go into a temporary folder every user can reach.
    const test_users::CReachableTempFolder m_reachable;
    CProgramCopy m_program;
    CUserFolders m_user;    // the super-user's
    CUserFolders m_theirs;  // the unprivileged user's, given to that user before it runs
    fs::path m_machine;
    fs::path m_theirMachine;
    test_users::SUser m_unprivileged;
    const test_users::SUser m_her = Her();
};

TEST_F(ForeignEnvironmentProcessTest, NothingOfHersIsOpenedLoadedConnectedToOrRun) {
    // Short paths: her sockets' addresses hold at most 107 bytes. Every user may pass through.
    const CTempFolder root(CTempFolder::SocketParent(40));
    fs::permissions(root.Path(), fs::perms(0755));
    const fs::path her = root.Path() / "her";
    const fs::path home = her / "home";
    fs::create_directories(home);
    std::ofstream(her / "Xauthority") << XAuthorityFile("0123456789abcdef");
    CHerEnvironment variables(her, root.Path() / "markers");
    ASSERT_TRUE(test_users::GiveTo(her, m_her));
    // The super-user's folder that her group may change.
    const fs::path group = root.Path() / "group";
    CHerEnvironment::CopyPlugins(group);
    ASSERT_EQ(::chown(group.c_str(), 0, m_her.gid), 0);
    fs::permissions(group, fs::perms(02775));
    ASSERT_TRUE(m_theirs.GiveTo(m_unprivileged));
    const auto before = Owned(her);

    const std::string herFolder = "the working folder " + her.string() +
                                  " is not the user's own: " + her.string() +
                                  " belongs to another user (uid " + std::to_string(m_her.uid) + ")";
    const struct {
        const char* name;
        bool unprivileged;
        bool herHome;
        EHerForm form;
        std::string command;  // "dialogs" or "install" offscreen, "opener" on an X desktop
        std::string reason;   // why the run is hers
    } cases[] = {
        {"SuperUserWithHerHome", false, true, EHerForm::kAbsolute, "dialogs", herFolder},
        {"SuperUserWithHerNameInHerFolder", false, false, EHerForm::kRelative, "dialogs",
         "USER names another user (" + m_her.name + ")"},
        {"SuperUserWithHerHomeOnX", false, true, EHerForm::kEncoded, "opener", herFolder},
        {"UnprivilegedUserInHerFolder", true, true, EHerForm::kRelative, "install", herFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool onX = c.command == "opener";
        std::optional<CXDesktop> desktop;
        if (onX) {
            desktop.emplace(1400, 900);
            ASSERT_EQ(desktop->Missing(), "") << "not installed";
            ASSERT_TRUE(desktop->Ready())
                << "the virtual X server with openbox did not start: " << desktop->Error();
        }
        const CUserFolders& user = c.unprivileged ? m_theirs : m_user;
        const QProcessEnvironment own = user.ProcessEnvironment(c.unprivileged ? m_theirMachine : m_machine);
        QProcessEnvironment environment = variables.Over(onX ? desktop->ForProgram(own) : own, c.form);
        environment.insert("QT_PLUGIN_PATH", environment.value("QT_PLUGIN_PATH") + ":" +
                                                 QString::fromStdString(group.string()));
        environment.insert("XAUTHORITY", c.form == EHerForm::kRelative
                                             ? QString("./Xauthority")
                                             : QString::fromStdString((her / "Xauthority").string()));
        environment.insert("HOME", QString::fromStdString((c.herHome ? home : user.Root()).string()));
        if (!c.herHome) {
            environment.insert("USER", QString::fromStdString(m_her.name));
            environment.insert("LOGNAME", QString::fromStdString(m_her.name));
        }
        const fs::path pdf = user.Root() / "saved.pdf";
        environment.insert("ZEPHRA_TEST_PDF", QString::fromStdString(pdf.string()));
        environment.insert(kEnvironmentListed, "1");
        // Qt's platform as a VNC server on a free port, serving the window to anybody there.
        const int vncPort = CSilentListener().Port();  // free once the listener has closed
        if (onX) {
            environment.insert("QT_QPA_PLATFORM", "vnc:port=" + QString::number(vncPort));
        }
        COpenWatch watch(her);
        ASSERT_TRUE(watch.Ok());
        {
            const std::optional<test_users::SUser> as =
                c.unprivileged ? std::optional(m_unprivileged) : std::nullopt;
            CDriver run(c.unprivileged ? m_program.Program() : fs::path(ZEPHRA_STATE_DRIVER), environment,
                        c.command, as, {"/selobj=1006"}, her);
            if (onX) {
                ASSERT_TRUE(run.WaitFor("\nready\n")) << run.Said();
                const std::string told = "message Can not open help file: | ";
                // Once a press is taken the answer of its opener is waited for, however long a busy
                // machine makes it take.
                ASSERT_TRUE(PressF1UntilTaken(*desktop, run,
                                              [&] { return run.Said().find(told) != std::string::npos; }))
                    << "no press of F1 was taken: " << run.Said();
                ASSERT_TRUE(run.WaitFor(told)) << run.Said();
                EXPECT_NE(run.Said().find("xdg-open has no method available to open it"), std::string::npos)
                    << run.Said();
                // The openers that F1 started meanwhile end too, before the program does.
                const qint64 pid = run.Process().processId();
                EXPECT_TRUE(QTest::qWaitFor([&] { return OpenersOf(pid).empty(); }, kProcessDeadlineMs))
                    << OpenersOf(pid).size() << " openers still run";
                // Nothing listens on the VNC port: Qt runs on the X display, as the display the environment
                // names.
                const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                address.sin_port = htons(static_cast<std::uint16_t>(vncPort));
                EXPECT_NE(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
                    << "something serves the window on port " << vncPort;
                ::close(client);
            } else if (c.command == "dialogs") {
                ASSERT_TRUE(run.WaitFor("settings confirmed")) << run.Said();
                EXPECT_EQ(run.Count("open " + pdf.string()), 1u) << run.Said();
            } else {
                ASSERT_TRUE(run.WaitFor("stage warm-up ended")) << run.Said();
            }
            for (const fs::path& folder : {her, group}) {
                EXPECT_EQ(MappedBelow(run.Process().processId(), folder), std::vector<std::string>{})
                    << "loaded from " << folder;
            }
            EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
            const std::string said = run.Said();
            EXPECT_EQ(run.Count("; it keeps only "), 1u) << said;
            const SListLine line = ListLine(said);
            EXPECT_EQ(line.reason, c.reason + ": the run is not in the running user's own environment")
                << said;
            ExpectListed(line.dropped,
                         {"BROWSER", "QT_PLUGIN_PATH", "AT_SPI_BUS_ADDRESS",
                          "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_LOGGING_CONF", "GCONV_PATH"},
                         true, said);
            if (onX) {
                ExpectListed(line.dropped, {"QT_QPA_PLATFORM"}, true, said);
            }
            // Each variable is named once: what the run sets of its own is not told as dropped too.
            ExpectListed(line.set, {"PATH", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "XDG_CONFIG_HOME"},
                         true, said);
            ExpectListed(line.dropped, {"PATH", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "XDG_CONFIG_HOME"},
                         false, said);
            // Her folders are not kept, nor what names her files relative to her folder; the run is
            // another user's, and its libraries get folders of the run's own whatever the user's are.
            ExpectListed(line.kept, {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR", "CUPS_SERVER"}, false,
                         said);
            ExpectListed(line.kept, {"ZEPHRA_MACHINE_CONFIG", "ZEPHRA_TEST_PDF"}, true, said);
        }
        fs::remove(pdf);
        EXPECT_EQ(watch.Opened(), std::vector<std::string>{(her / "Xauthority").string()})
            << "opened in her folder";
        EXPECT_EQ(variables.Connected(), std::vector<std::string>{}) << "her sockets were connected to";
        EXPECT_EQ(variables.Ran(), std::vector<std::string>{}) << "her programs ran";
        EXPECT_EQ(Owned(her), before);
    }
}

// What is no other user's is no alarm: an unprivileged user on a desktop of their own (their runtime
// folder, session bus, input method and accessibility bus, their programs first on PATH, a scale
// factor, the locale's names, the mailbox a login names in a spool the system's mail account may
// write, as /var/mail is, 60,000 icons and fonts of their own in their home, the data folders a
// desktop session names on /usr/local as Debian installs it), started in a team's folder that other
// users may write, with the folder the shell was in before (another user's home) and a variable of
// their own naming the team's folder, keeps all of it, says nothing, and their own opener runs with it
// when F1 asks for help. The super-user in
// an environment of its own, with a plugin path, a browser and a session bus of its own, keeps the
// list of what it needs and says what it drops; nothing is loaded from its plugin path. A user whose
// plugin path alone names a folder a group with another member may change loses that value alone, and
// is told; one whose USER and LOGNAME alone name another user is met by the list, and told why.
TEST_F(ForeignEnvironmentProcessTest, AnOwnEnvironmentKeepsWhatItHasAndTheSuperUserKeepsTheList) {
    const fs::path home = m_theirs.Root() / "home";
    const fs::path opener = home / ".local/bin/xdg-open";
    fs::create_directories(opener.parent_path());
    std::ofstream(opener) << "#!/bin/sh\nenv >'" << home.string() << "/opener.env.tmp' && mv '"
                          << home.string() << "/opener.env.tmp' '" << home.string() << "/opener.env'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const fs::path ownPlugins = m_user.Root() / "plugins";
    CHerEnvironment::CopyPlugins(ownPlugins);
    // Icon themes and fonts installed for themself: data, however many.
    for (const char* data : {".icons/zephra-theme", ".local/share/icons/zephra-theme", ".fonts/zephra"}) {
        fs::create_directories(home / data);
        for (int file = 0; file < 20000; ++file) {
            std::ofstream(home / data / (std::to_string(file) + ".png"));
        }
    }
    ASSERT_TRUE(m_theirs.GiveTo(m_unprivileged));
    // The user's own session bus, scale factor and locale.
    const auto onTheirDesktop = [&](QProcessEnvironment environment, const CUserFolders& user) {
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + user.RuntimeFolder() + "/bus");
        environment.insert("QT_SCALE_FACTOR", "1");
        environment.insert("LANG", "C.UTF-8");
        environment.insert("LC_PAPER", "C.UTF-8");
        environment.remove("XAUTHORITY");
        return environment;
    };

    {
        SCOPED_TRACE("an unprivileged user on a desktop of their own");
        const fs::path spool = m_theirs.Root() / "mail";
        fs::create_directories(spool);
        const struct group* mail = ::getgrnam("mail");
        ASSERT_NE(mail, nullptr) << "no group mail";
        ASSERT_EQ(::chown(spool.c_str(), 0, mail->gr_gid), 0);
        fs::permissions(spool, fs::perms(02775));
        // A team's folder, of the super-user's and a group with both of them in it, as the working
        // folder and named by variables nothing reads through; and her home, as the folder the shell
        // was in before.
        const gid_t team = test_mounts::UnknownGroupId();
        test_mounts::CPrivateMounts mounts;
        mounts.AddGroup("zephrateam", team, m_unprivileged.name + "," + m_her.name, "");
        ASSERT_TRUE(mounts.AddStockLocalFolder({"share/applications"})) << "no group staff";
        ASSERT_EQ(mounts.Error(), "");
        const fs::path share = m_theirs.Root() / "team";
        fs::create_directories(share);
        ASSERT_EQ(::chown(share.c_str(), 0, team), 0);
        fs::permissions(share, fs::perms(02775));
        const fs::path herHome = m_theirs.Root() / "herhome";
        fs::create_directories(herHome);
        ASSERT_TRUE(test_users::GiveTo(herHome, m_her));
        START_DESKTOP(desktop, 1400, 900);
        QProcessEnvironment environment =
            onTheirDesktop(desktop.ForProgram(m_theirs.ProcessEnvironment(m_theirMachine)), m_theirs);
        environment.insert("HOME", QString::fromStdString(home.string()));
        environment.insert("MAIL", QString::fromStdString((spool / m_unprivileged.name).string()));
        const QString path =
            QString::fromStdString(opener.parent_path().string()) + ":" + own_environment::kSystemPath;
        environment.insert("PATH", path);
        environment.insert("OLDPWD", QString::fromStdString(herHome.string()));
        environment.insert("PROJECTS", QString::fromStdString(share.string()));
        // The data folders as GNOME's session names them.
        environment.insert("XDG_DATA_DIRS", "/usr/share/gnome:/usr/local/share/:/usr/share/");
        // The input method and the accessibility bus of the desktop.
        environment.insert("QT_IM_MODULE", "ibus");
        environment.insert("XMODIFIERS", "@im=ibus");
        environment.insert("IBUS_ADDRESS", "unix:path=" + m_theirs.RuntimeFolder() + "/ibus");
        environment.insert("AT_SPI_BUS_ADDRESS", "unix:path=" + m_theirs.RuntimeFolder() + "/at-spi");
        CDriver run(m_program.Program(), environment, "opener", m_unprivileged, {"/selobj=1006"}, share,
                    &mounts);
        ASSERT_TRUE(run.WaitFor("\nready\n")) << run.Said();
        const fs::path recorded = home / "opener.env";
        ASSERT_TRUE(PressF1UntilTaken(desktop, run, [&] { return fs::exists(recorded); }))
            << "no press of F1 was taken: " << run.Said();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(recorded); }, kProcessDeadlineMs))
            << "their opener did not run: " << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        // Nothing is dropped, nothing told.
        EXPECT_EQ(run.ToldBesideTheQuit(), 0u) << run.Said();
        EXPECT_EQ(run.Count("message "), 0u) << run.Said();
        const std::string given = "\n" + ReadFile(recorded);
        for (const char* name : {"PATH", "DBUS_SESSION_BUS_ADDRESS", "QT_SCALE_FACTOR", "LANG", "LC_PAPER",
                                 "XDG_RUNTIME_DIR", "HOME", "MAIL", "OLDPWD", "PROJECTS", "QT_IM_MODULE",
                                 "XMODIFIERS", "IBUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_DATA_DIRS"}) {
            EXPECT_NE(
                given.find("\n" + std::string(name) + "=" + environment.value(name).toStdString() + "\n"),
                std::string::npos)
                << name << " was not kept\n"
                << given;
        }
    }
    {
        SCOPED_TRACE("the super-user in an environment of its own");
        QProcessEnvironment environment = onTheirDesktop(m_user.ProcessEnvironment(m_machine), m_user);
        environment.insert("QT_PLUGIN_PATH", QString::fromStdString(ownPlugins.string()));
        environment.insert("BROWSER", "/usr/bin/true");
        environment.insert(kEnvironmentListed, "1");
        CDriver run(ZEPHRA_STATE_DRIVER, environment, "install", std::nullopt, {}, m_user.Root());
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(MappedBelow(run.Process().processId(), ownPlugins), std::vector<std::string>{})
            << "loaded from its plugin path";
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        const SListLine line = ListLine(run.Said());
        EXPECT_EQ(line.reason, "the run is the super-user's") << run.Said();
        // One short line first; the names follow where asked for.
        EXPECT_EQ(run.Count("zephra: the run is the super-user's; it keeps only what it needs of its "
                            "environment\nzephra: the run keeps "),
                  1u)
            << run.Said();
        ExpectListed(line.kept,
                     {"LANG", "LC_PAPER", "QT_SCALE_FACTOR", "QT_QPA_PLATFORM", "HOME", "XDG_CONFIG_HOME",
                      "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "ZEPHRA_MACHINE_CONFIG"},
                     true, run.Said());
        ExpectListed(line.dropped, {"QT_PLUGIN_PATH", "BROWSER"}, true, run.Said());
        ExpectListed(line.set, {"DBUS_SESSION_BUS_ADDRESS", "PATH"}, true, run.Said());
    }
    {
        // Her run in folders of her own; the folder's group is the unprivileged user's, which is no
        // account of the system's.
        SCOPED_TRACE(
            "a user whose plugin path alone names a folder the unprivileged user's group may change");
        const CUserFolders herFolders;
        const fs::path herMachine = InstallWithHelp(herFolders);
        const fs::path herHome = herFolders.Root() / "home";
        fs::create_directories(herHome);
        const fs::path group = herFolders.Root() / "group";
        CHerEnvironment::CopyPlugins(group);
        ASSERT_TRUE(herFolders.GiveTo(m_her));
        ASSERT_EQ(::chown(group.c_str(), 0, m_unprivileged.gid), 0);
        fs::permissions(group, fs::perms(02775));
        QProcessEnvironment environment =
            onTheirDesktop(herFolders.ProcessEnvironment(herMachine), herFolders);
        environment.insert("HOME", QString::fromStdString(herHome.string()));
        environment.insert("QT_PLUGIN_PATH", QString::fromStdString(group.string()));
        CDriver run(m_program.Program(), environment, "install", m_her, {}, herFolders.Root());
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(MappedBelow(run.Process().processId(), group), std::vector<std::string>{})
            << "loaded from the folder the unprivileged user's group may change";
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        const struct group* theirs = ::getgrgid(m_unprivileged.gid);
        ASSERT_NE(theirs, nullptr) << "no group " << m_unprivileged.gid;
        // What another user may change but does not own makes no run another user's: that one value
        // is dropped, and said.
        EXPECT_EQ(run.Count("; it keeps only "), 0u) << run.Said();
        EXPECT_EQ(run.Count("zephra: QT_PLUGIN_PATH names " + group.string() + ": " + group.string() +
                            " may be changed by the other members of the group " + theirs->gr_name +
                            " (gid " + std::to_string(m_unprivileged.gid) +
                            "); the run drops QT_PLUGIN_PATH and keeps the rest of its environment\n"),
                  1u)
            << run.Said();
    }
    {
        SCOPED_TRACE("an unprivileged user whose USER and LOGNAME name another user");
        QProcessEnvironment environment =
            onTheirDesktop(m_theirs.ProcessEnvironment(m_theirMachine), m_theirs);
        environment.insert("HOME", QString::fromStdString(home.string()));
        environment.insert("USER", QString::fromStdString(m_her.name));
        environment.insert("LOGNAME", QString::fromStdString(m_her.name));
        environment.insert(kEnvironmentListed, "1");
        CDriver run(m_program.Program(), environment, "install", m_unprivileged, {}, m_theirs.Root());
        ASSERT_TRUE(run.WaitFor("stage frame")) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        const SListLine line = ListLine(run.Said());
        EXPECT_EQ(line.reason, "USER names another user (" + m_her.name +
                                   "): the run is not in the running user's own environment")
            << run.Said();
        ExpectListed(line.kept, {"QT_SCALE_FACTOR", "HOME", "XDG_RUNTIME_DIR"}, true, run.Said());
        ExpectListed(line.set, {"XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS", "PATH"}, true, run.Said());
        ExpectListed(line.dropped, {"USER", "LOGNAME"}, true, run.Said());
    }
}

// A user who may not write the library folder (an installation of the administrator's) is not asked
// to install a new library only to fail: told once that an administrator must install it, and not
// again at the next start.
class InstallRightsProcessTest : public widget_test::WidgetTest {};

TEST_F(InstallRightsProcessTest, AUserWhoCannotWriteTheLibraryFolderIsToldOnceNotAsked) {
    if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test_users::CReachableTempFolder reachable;
    ASSERT_EQ(reachable.Error(), "");
    std::string error;
    ASSERT_TRUE(CInstallation::Shared(error)) << error;
    const test_users::SUser nobody = test_users::Unprivileged();
    if (const std::string why = test_users::WhyCannotRun(nobody, ZEPHRA_STATE_DRIVER); !why.empty()) {
        GTEST_SKIP() << why;
    }
    CSharedInstallation installation;
    installation.AddPackage(205);
    fs::permissions(installation.Sod(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
    CUserFolders user;
    ASSERT_TRUE(user.GiveTo(nobody));
    const auto before = library_process::Snapshot(installation.Sod());

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        CDriver run(ZEPHRA_STATE_DRIVER, user.ProcessEnvironment(installation.Machine()), "install", nobody);
        ASSERT_TRUE(run.WaitFor("stage ready")) << run.Said();
        EXPECT_EQ(run.Signal(SIGTERM), 0) << run.Said();
        EXPECT_EQ(
            run.Count("message Library version 3.205 was found on the shared network folder, but it cannot "
                      "be installed with your rights. |  | This user may not write in the library folder " +
                      installation.Sod().string() +
                      "/ (Permission denied). |  | An administrator must "
                      "install it."),
            start == 1 ? 1u : 0u)
            << run.Said();
        EXPECT_EQ(run.Count("shown New Object Library"), 0u) << run.Said();
        EXPECT_EQ(run.Count("An error occurred"), 0u) << run.Said();
    }
    EXPECT_TRUE(library_process::Snapshot(installation.Sod()) == before);
}

}  // namespace
}  // namespace startup_test
