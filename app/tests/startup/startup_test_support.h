// Test support for the program's start-up: one installation of the sample library with a test key
// (machine settings file, user settings, runtime, config and data folders under one temporary
// folder), options for an application in this process, and the environment of a zephra process on
// the same installation, also on an X desktop of the test's own; the walk down the object tree as
// the user clicks it.
#pragma once

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <QApplication>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/object_tree_ctrl.h"
#include "app/testing/tree_waits.h"
#include "app/upgrade/testing/upgrade_test_support.h"
#include "app/zephra_app.h"
#include "platform/registry/settings_hive.h"
#include "platform/registry/settings_store.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/testing/recording_launcher.h"
#include "platform/sqlite_codec/sqlite_codec.h"
#include "services/http_client_manager.h"
#include "services/testing/peers.h"
#include "services/update_service.h"
#include "testing/other_user.h"
#include "testing/program_process.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"
#include "testing/x_desktop/x_desktop.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/sqlite_wrapper.h"
#include "widgets/message_box_dlg.h"
#include "widgets/testing/widget_test_support.h"

namespace startup_test {

// How long a test waits for a program it started to reach a state or to end: a program that needs a
// second on a quiet machine gets it ten times over on a busy one. What a test checks is what the
// program did (it ended, normally, before it finished the work the quit was to stop), never how long
// it took; the times themselves are measured by the benchmarks in bench/.
constexpr int kProcessDeadlineMs = test_waits::kWaitMs;

constexpr unsigned kA320 = 1006;
constexpr unsigned kB737 = 1008;
constexpr unsigned kA380 = 1015;
constexpr unsigned kAW139 = 2003;
constexpr const char* kAppKey = "Software\\Harvane\\Zephra\\3.2\\CAD";
constexpr const char* kTestKey = "startup-test-key-0123456789";

// One installation: <root>/data/SOD holds the sample library, <root>/machine.json its machine
// settings; each test gets fresh user settings, runtime and data folders.
class CInstallation {
public:
    // False (with the reason) when the library could not be built.
    static bool Shared(std::string& error) {
        std::unique_ptr<CInstallation>& installation = Instance();
        static std::string reason;
        if (installation == nullptr) {
            installation.reset(new CInstallation());
            SBuildSummary summary;
            if (!BuildLibrary({SampleLibrarySource(), installation->DataFolder() / "SOD", true, kTestKey},
                              summary, reason)) {
                installation->m_ready = false;
            }
        }
        error = reason;
        return installation->m_ready;
    }
    static CInstallation& Get() {
        std::string ignored;
        Shared(ignored);
        return *Instance();
    }

    std::filesystem::path Root() const { return m_root.Path(); }
    std::filesystem::path DataFolder() const { return m_root.Path() / "data"; }

    // The machine settings file of an installation whose data folder is `dataFolder`: the library
    // key and `values` (JSON values by name), by default the start-up update check switched off.
    static void WriteMachineSettings(const std::filesystem::path& file,
                                     const std::filesystem::path& dataFolder,
                                     const std::map<std::string, std::string>& values = {
                                         {"DisableUpdateCheck", "1"}}) {
        std::ofstream out(file);
        out << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n"
            << "    \"DataPath\": \"" << dataFolder.string() << "\",\n"
            << "    \"LibraryKey\": \"" << kTestKey << "\"";
        for (const auto& [name, value] : values) {
            out << ",\n    \"" << name << "\": " << value;
        }
        out << "\n  }\n}\n";
    }

private:
    CInstallation() {
        std::filesystem::create_directories(DataFolder());
        WriteMachineSettings(m_root.Path() / "machine.json", DataFolder());
    }
    static std::unique_ptr<CInstallation>& Instance();
    // Where another user can read it: tests run the program as that user on this installation.
    CTempFolder m_root{test_users::ReachableParent()};
    bool m_ready = true;
};

// The folders of one test's user: settings, runtime (lock and socket), data (usage report). While it
// lives, this process's XDG_DATA_HOME is the user's data folder; it is put back when the object ends,
// however the test ended.
class CUserFolders {
public:
    CUserFolders() {
        for (const char* name : {"config/zephra", "share"}) {
            std::filesystem::create_directories(m_root.Path() / name);
        }
        // The consent question is answered "no" already: no dialog, nothing collected.
        std::ofstream(UserSettingsFile()) << "{\n  \""
                                          << "Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD"
                                          << "\": {\n    \"HVCOLLECTUSAGE\": 0\n  }\n}\n";
    }
    CUserFolders(const CUserFolders&) = delete;
    CUserFolders& operator=(const CUserFolders&) = delete;
    // Gives every folder of the user's to another user (test_users::GiveTo); false when that failed.
    bool GiveTo(const test_users::SUser& user) const {
        return test_users::GiveTo(m_root.Path(), user) && test_users::GiveTo(m_runtime.Path(), user);
    }
    std::filesystem::path Root() const { return m_root.Path(); }
    std::string UserSettingsFile() const { return (m_root.Path() / "config/zephra/user.json").string(); }
    QString RuntimeFolder() const { return QString::fromStdString(m_runtime.Path().string()); }
    std::filesystem::path LockFile() const { return m_runtime.Path() / "zephra/instance.lock"; }
    std::filesystem::path SocketFile() const { return m_runtime.Path() / "zephra/instance"; }

    // Options of an application in this process on the installation with `machineFile`.
    SZephraAppOptions Options(const std::filesystem::path& machineFile) const {
        SZephraAppOptions options;
        options.settings =
            std::make_unique<settings::Store>(settings::Hive::LoadReadOnly(machineFile.string()),
                                              settings::Hive::LoadWritable(UserSettingsFile()));
        options.runtimeFolder = RuntimeFolder();
        options.splashWaitMilliseconds = 0;
        options.installCrashHandler = false;
        return options;
    }

    // The environment of a zephra process of this user on the installation with `machineFile`.
    QProcessEnvironment ProcessEnvironment(const std::filesystem::path& machineFile) const {
        QProcessEnvironment environment = test_process::ProgramEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ZEPHRA_MACHINE_CONFIG", QString::fromStdString(machineFile.string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((m_root.Path() / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((m_root.Path() / "share").string()));
        environment.insert("XDG_RUNTIME_DIR", RuntimeFolder());
        return environment;
    }

private:
    CTempFolder m_root;
    // The runtime folder (the user's alone) holds the instance socket, whose path must stay short.
    CTempFolder m_runtime{CTempFolder::SocketParent(std::string_view("/zephra/instance.lock").size())};
    // This process's user data folder comes from here too.
    CScopedEnvironment m_dataHome{"XDG_DATA_HOME", (m_root.Path() / "share").string()};
};

// While it lives, this thread's file accesses are checked as an ordinary user's (test_users::
// Unprivileged()), also when the tests run as the super-user, who may read any file: only the
// thread's file-system user and group change. As any other user the files' modes apply already and
// nothing changes. The program's code runs in this thread, so a file it may not read stays unread.
// The files to check lie in a test_users::CReachableTempFolder, made before them.
class CUnprivilegedFileChecks {
public:
    CUnprivilegedFileChecks() {
        if (::geteuid() != 0) {
            return;
        }
        const test_users::SUser user = test_users::Unprivileged();
        m_previousGroup = ::setfsgid(user.gid);
        m_previousUser = ::setfsuid(user.uid);
        // The calls return the previous ids whatever happened; asking again (-1 changes nothing)
        // tells whether the switch was made.
        if (static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != user.uid) {
            m_missing = "the thread cannot check files as uid " + std::to_string(user.uid) +
                        " (setfsuid was refused: no CAP_SETUID)";
        }
    }
    ~CUnprivilegedFileChecks() {
        if (m_previousUser >= 0) {
            ::setfsuid(static_cast<uid_t>(m_previousUser));
            ::setfsgid(static_cast<gid_t>(m_previousGroup));
        }
    }
    CUnprivilegedFileChecks(const CUnprivilegedFileChecks&) = delete;
    CUnprivilegedFileChecks& operator=(const CUnprivilegedFileChecks&) = delete;

    // "" when file modes apply to this thread; else why they do not, for a test to skip with.
    const std::string& Missing() const { return m_missing; }

private:
    int m_previousUser = -1;
    int m_previousGroup = -1;
    std::string m_missing;
};

// Makes a folder readable and searchable by every user (a test's temporary folder is its owner's
// alone), so that an ordinary user's check of a file inside meets only the file's own mode.
inline void OpenToEveryone(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

// The shared installation's library file.
inline std::filesystem::path SharedLibrary() {
    return CInstallation::Get().DataFolder() / "SOD" / CSODefDBReader::kLibraryFileName;
}

// An installation of the user's own in <root>/data with the sample library and the help pages (F1
// finds a page to open there); its machine settings file.
inline std::filesystem::path InstallWithHelp(const CUserFolders& user) {
    namespace fs = std::filesystem;
    const fs::path data = user.Root() / "data";
    fs::create_directories(data / "SOD");
    fs::copy_file(SharedLibrary(), data / "SOD" / SharedLibrary().filename());
    fs::copy(fs::path(ZEPHRA_SOURCE_DIR) / "data/help", data / "Help", fs::copy_options::recursive);
    const fs::path machine = user.Root() / "machine.json";
    CInstallation::WriteMachineSettings(machine, data);
    return machine;
}

// The desktop of the user's own for a program started on it: `script` (sh) as the desktop's opener,
// <root>/bin/xdg-open, and the home folder <root>/home (OnOwnDesktop gives a process both). The
// super-user's run finds programs only in the system's folders, whatever PATH says: the system's
// xdg-open starts the script there as the user's own handler of web pages, PDF and HTML files (in the
// user's configuration and data folders of CUserFolders::ProcessEnvironment), and the state driver
// starts it in place of xdg-open (ZEPHRA_TEST_OPENER).
inline void InstallDesktopOpener(const CUserFolders& user, const std::string& script) {
    namespace fs = std::filesystem;
    const fs::path opener = user.Root() / "bin/xdg-open";
    fs::create_directories(opener.parent_path());
    std::ofstream(opener) << "#!/bin/sh\n" << script;
    fs::permissions(opener, fs::perms::owner_all);
    fs::create_directories(user.Root() / "home");
    fs::create_directories(user.Root() / "share/applications");
    std::ofstream(user.Root() / "share/applications/zephra-test-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Opener of the test\nExec=" << opener.string()
        << " %u\nMimeType=text/html;application/pdf;x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(user.Root() / "config/mimeapps.list")
        << "[Default Applications]\ntext/html=zephra-test-opener.desktop\n"
        << "application/pdf=zephra-test-opener.desktop\nx-scheme-handler/http=zephra-test-opener.desktop\n"
        << "x-scheme-handler/https=zephra-test-opener.desktop\n";
}

// `environment` with the home folder and the opener InstallDesktopOpener made: what a dialog saves
// goes to the user's own home, and the opener runs for what the program opens.
inline QProcessEnvironment OnOwnDesktop(const CUserFolders& user, QProcessEnvironment environment) {
    environment.insert("HOME", QString::fromStdString((user.Root() / "home").string()));
    environment.insert("ZEPHRA_TEST_OPENER", QString::fromStdString((user.Root() / "bin/xdg-open").string()));
    return environment;
}

// A desktop of the size for the rest of the test (CXDesktop: Xvfb with openbox), open to every client
// or, START_DESKTOP_WITH kCookie, to those with its authority file's cookie: the test fails naming the
// program that is not installed (scripts/install-deps installs both), or when the desktop does not
// start.
#define START_DESKTOP_WITH(desktop, width, height, access)                                   \
    CXDesktop desktop(width, height, access);                                                \
    ASSERT_EQ(desktop.Missing(), "") << "not installed (scripts/install-deps installs it): " \
                                     << desktop.Missing();                                   \
    ASSERT_TRUE(desktop.Ready()) << "the virtual X server with openbox did not start: " << desktop.Error()
#define START_DESKTOP(desktop, width, height) \
    START_DESKTOP_WITH(desktop, width, height, CXDesktop::EAccess::kOpen)

// Writes `source` (encrypted with the test key) to `target` with `change` (SQL) made to its tables.
inline void CopyChangedLibrary(const std::filesystem::path& source, const std::filesystem::path& target,
                               const std::string& change) {
    const std::string plain = target.string() + ".plain";
    ASSERT_TRUE(sqlite_codec::DecryptDatabaseFile(source.string(), plain, kTestKey));
    {
        CQMSQLite db;
        ASSERT_TRUE(db.Open(plain, {}, ESQLiteOpenMode::kReadWrite)) << db.GetErrorText();
        ASSERT_GE(db.Exec(change), 0) << db.GetErrorText();
    }
    ASSERT_TRUE(sqlite_codec::EncryptDatabaseFile(plain, target.string(), kTestKey));
    std::filesystem::remove(plain);
}

// Writes at `package` a package of the installation's library (with its key) renumbered to `version`,
// with release notes when asked: a package the program can install, whose library its checks pass.
inline void WriteInstallationPackage(const std::filesystem::path& package, int version,
                                     bool withNotes = false) {
    const std::filesystem::path library = package.string() + ".library";
    CopyChangedLibrary(SharedLibrary(), library,
                       "UPDATE tHeader SET fData='" + std::to_string(version) + "' WHERE fDataId=1");
    std::ifstream in(library, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(library);
    upgrade_test::Entries entries = {{upgrade_test::kIniName, upgrade_test::RequiredVersionIni(0, 0)},
                                     {upgrade_test::kLibraryName, bytes}};
    if (withNotes) {
        entries.emplace_back(upgrade_test::kNotesName,
                             "<html>notes of " + std::to_string(version) + "</html>");
    }
    upgrade_test::WritePackage(package, entries);
}

// The message box wraps long lines at blanks, which it drops, or inside a word wider than the line (a
// file name, whose width depends on the temporary folder's random name): its texts are compared
// without blanks.
inline std::string WithoutBlanks(const std::string& text) {
    std::string kept;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            kept += c;
        }
    }
    return kept;
}

// Calls `act` with the next message box once it shows (whatever else is modal, such as the splash),
// looked for every 5 ms, up to a minute.
inline void OnNextMessageBox(std::function<void(CMessageBoxDlg*)> act) {
    widget_test::OnNextWindow<CMessageBoxDlg>(
        [] {
            CMessageBoxDlg* box = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* shown = qobject_cast<CMessageBoxDlg*>(window);
                    shown != nullptr && shown->isVisible()) {
                    box = shown;
                }
            }
            return box;
        },
        std::move(act), "message box");
}

// Opens the tree down to the first object whose label holds `text`; clicks it.
inline bool ClickDownTo(CSelectObjectTreeCtrl& tree, const QString& text) {
    QTreeWidgetItem* item = tree_testing::OpenDownTo(tree, text);
    if (item == nullptr) {
        return false;
    }
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(item).center());
    return true;
}

inline std::unique_ptr<CInstallation>& CInstallation::Instance() {
    // Made on first use; removed with its folder when the test program ends.
    static std::unique_ptr<CInstallation> installation;
    return installation;
}

// A test of the program on the shared installation as a user of its own: windows stay after the
// last one closes, and the library is closed after each test.
class CInstalledProgramTest : public widget_test::WidgetTest {
protected:
    // What the program leaves in the process when it ends is put back for the next test, whatever
    // the test's own TearDown did: the library is closed, the HTTP client that the program's exit
    // cancelled takes requests again and trusts no test's server, the update settings are those of
    // a new process (the program keeps them for its run), and the desktop opener is the real one
    // again.
    ~CInstalledProgramTest() override {
        CSODefDBReader::Instance().Close();
        Hv::Http::CHvHttpClientManager& client = Hv::Http::GetHttpClientManager();
        client.Resume();
        SHttpClientPeer::SetRequestOptions(client, http::SRequestOptions());
        Hv::Http::GetUpdateManager() = Hv::Http::CHvAutomaticUpdateManager();
        shell::GetShellOpener().SetLauncher(std::make_shared<shell::SpawnLauncher>());
    }
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { CSODefDBReader::Instance().Close(); }

    CUserFolders m_user;
};

}  // namespace startup_test
