// Support of the tests that run the program (the state driver) on a library folder of their own:
// an installation any user may read, with packages in its shared folder, and the driver process with
// what it says.
#pragma once

#include <QProcess>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/startup/startup_test_support.h"
#include "platform/zip/testing/zip_writer.h"
#include "testing/other_user.h"
#include "testing/private_mounts.h"
#include "testing/program_process.h"
#include "testing/refused_socket_lists.h"
#include "testing/test_waits.h"
#include "tools/zph-lib/testing/crafted_library_changes.h"

namespace startup_test::library_process {

namespace fs = std::filesystem;
using sample_testing::CountRows;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry below a folder (links not followed) with its content, by path relative to it.
inline std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = fs::relative(path, folder).string();
        if (it->is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(path).string();
        } else {
            entries[name] = it->is_directory() ? "<folder>" : ReadFile(path);
        }
    }
    return entries;
}

// An installation of its own that any user may read: <root>/data/SOD with the sample library, a
// library folder that every installing user may write (as one they share), the machine settings at
// <root>/machine.json, and a shared folder with library packages.
class CSharedInstallation {
public:
    // `change` (SQL) is made to the installed library.
    explicit CSharedInstallation(const std::string& change = {}) {
        fs::create_directories(Sod());
        fs::create_directories(m_root.Path() / "shared/Library Upgrades");
        if (change.empty()) {
            fs::copy_file(SharedLibrary(), Sod() / CSODefDBReader::kLibraryFileName);
        } else {
            CopyChangedLibrary(SharedLibrary(), Sod() / CSODefDBReader::kLibraryFileName, change);
        }
        CInstallation::WriteMachineSettings(
            Machine(), m_root.Path() / "data",
            {{"DisableUpdateCheck", "1"}, {"SharedPath", "\"" + (m_root.Path() / "shared").string() + "\""}});
        for (const auto& entry : fs::recursive_directory_iterator(m_root.Path())) {
            fs::permissions(entry.path(), entry.is_directory()
                                              ? fs::perms::all & ~fs::perms::group_write
                                              : fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
        }
        fs::permissions(m_root.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(Sod(), fs::perms::all);
    }
    fs::path Sod() const { return m_root.Path() / "data/SOD"; }
    fs::path Machine() const { return m_root.Path() / "machine.json"; }
    fs::path Root() const { return m_root.Path(); }
    // A package of the sample library renumbered to `version`, in the shared folder.
    // `change` (SQL) is made to the library too. Returns the package's library bytes.
    std::string AddPackage(int version, const std::string& change = {}) {
        const fs::path library = m_root.Path() / "package.zph3obj";
        CopyChangedLibrary(
            SharedLibrary(), library,
            change + ";UPDATE tHeader SET fData='" + std::to_string(version) + "' WHERE fDataId=1");
        const std::string bytes = ReadFile(library);
        ziparchive::ZipWriter writer;
        EXPECT_TRUE(writer.Create(
            (m_root.Path() / "shared/Library Upgrades" / ("Zph32." + std::to_string(version) + ".libupg.zip"))
                .string()));
        EXPECT_TRUE(writer.AddFile("ObjectLibrary.ini", "[RequiredProgramVersion]\r\nMajor=0\r\n"));
        EXPECT_TRUE(writer.AddFile(CSODefDBReader::kLibraryFileName, bytes));
        EXPECT_TRUE(writer.Close());
        fs::remove(library);
        for (const auto& entry : fs::recursive_directory_iterator(m_root.Path() / "shared")) {
            fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
        }
        return bytes;
    }

private:
    CTempFolder m_root;
};

// One state-driver process; what it says on standard output and standard error, as it comes.
class CDriver {
public:
    // `program` with `command` ("" for none) and the further `arguments` in `environment`, as the
    // user `as` where one is given (whom USER and LOGNAME then name, as su names it, unless the test
    // gives them another value), in `workingFolder` (else in a working folder of its own), in the view
    // of the system `mounts` lays out where given (it must live as long as the process starts), and,
    // with `refuseSocketLists`, where the kernel's lists of sockets cannot be asked (as in a sandbox
    // that refuses netlink sockets).
    CDriver(const fs::path& program, const QProcessEnvironment& environment, const std::string& command,
            const std::optional<test_users::SUser>& as, QStringList arguments = {},
            const fs::path& workingFolder = {}, const test_mounts::CPrivateMounts* mounts = nullptr,
            bool refuseSocketLists = false) {
        QProcessEnvironment given = environment;
        if (as) {
            for (const QString& name : {QStringLiteral("USER"), QStringLiteral("LOGNAME")}) {
                if (given.value(name) == qEnvironmentVariable(name.toLatin1().constData())) {
                    given.insert(name, QString::fromStdString(as->name));
                }
            }
        }
        m_process.setProcessEnvironment(given);
        if (!workingFolder.empty()) {
            m_process.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
        }
        if (as || mounts != nullptr || refuseSocketLists) {
            const std::optional<test_users::SUser> other = as;
            m_process.setChildProcessModifier([other, mounts, refuseSocketLists] {
                if (mounts != nullptr && !mounts->Enter()) {
                    ::_exit(127);
                }
                if (other) {
                    test_users::DropToOrExit(*other);
                }
                if (refuseSocketLists && !test_sockets::RefuseSocketLists()) {
                    ::_exit(127);
                }
            });
        }
        if (!command.empty()) {
            arguments.prepend(QString::fromStdString(command));
        }
        m_process.start(QString::fromStdString(program.string()), arguments);
    }
    // The state driver's install run for `user` on the installation with the machine file `machine`.
    CDriver(const CUserFolders& user, const fs::path& machine, const std::optional<test_users::SUser>& as)
        : CDriver(ZEPHRA_STATE_DRIVER, user.ProcessEnvironment(machine), "install", as) {}
    ~CDriver() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(test_waits::kWaitMs);
        }
    }
    // True once the output holds `text` (`times` times; up to `deadlineMs`).
    bool WaitFor(const std::string& text, std::size_t times = 1, int deadlineMs = kProcessDeadlineMs) {
        return WaitUntil([&](const std::string&) { return Count(text) >= times; }, deadlineMs);
    }
    // True once `done` accepts the output so far (up to `deadlineMs`).
    bool WaitUntil(const std::function<bool(const std::string&)>& done, int deadlineMs = kProcessDeadlineMs) {
        static_cast<void>(QTest::qWaitFor(
            [&] {
                Collect();
                return done(m_said) || m_process.state() == QProcess::NotRunning;
            },
            deadlineMs));
        Collect();
        return done(m_said);
    }
    // SIGTERM, and the exit code once it ended; -1 when it did not end normally within
    // kProcessDeadlineMs.
    int Quit() {
        bool ended = m_process.state() == QProcess::NotRunning;
        if (const qint64 pid = m_process.processId(); !ended && pid > 0) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            ended = m_process.waitForFinished(kProcessDeadlineMs);
        }
        return ExitCode(ended);
    }
    // Sends `signal` to the running process and waits up to kProcessDeadlineMs for its end: the exit
    // code, or -1 when it had ended before the signal or did not end normally.
    int Signal(int signal) {
        if (const qint64 pid = m_process.processId(); pid > 0) {
            ::kill(static_cast<pid_t>(pid), signal);
        }
        return ExitCode(m_process.waitForFinished(kProcessDeadlineMs));
    }
    // Waits up to kProcessDeadlineMs for the end: the exit code, or -1 when it did not end normally.
    int Ended() {
        return ExitCode(m_process.waitForFinished(kProcessDeadlineMs) ||
                        m_process.state() == QProcess::NotRunning);
    }
    const std::string& Said() const { return m_said; }
    // How many lines the program told ("zephra: ...") beside those of its quit: the quit signal taken,
    // and the end the quit's bound gives a shut-down held on a busy machine.
    std::size_t ToldBesideTheQuit() const {
        return Count("zephra: ") - Count("zephra: SIGTERM came: ") -
               Count("zephra: the quit was not taken within ");
    }
    QProcess& Process() { return m_process; }
    std::size_t Count(const std::string& text) const {
        std::size_t count = 0;
        for (std::size_t at = m_said.find(text); at != std::string::npos; at = m_said.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

private:
    void Collect() {
        m_said += m_process.readAllStandardOutput().toStdString();
        m_said += m_process.readAllStandardError().toStdString();
    }
    // The exit code of a process that `ended` normally, else -1; the output is collected either way.
    int ExitCode(bool ended) {
        Collect();
        return ended && m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    test_process::CProgramProcess m_process;
    std::string m_said;
};

// Makes the library slow to open but sound: 400,000 hidden rows, each with eight group texts to look
// up (several seconds to open).
inline std::string SlowToOpenChange() {
    return "UPDATE tAttribInfo SET fValueType=20 WHERE fAttrId IN (101, 102, 108, 109, 110, 112, 113, 114);" +
           CountRows(400000) +
           "INSERT INTO tAttribData_1(fObjId, fFilter, f101, f102, f108, f109, f110, f112, f113, f114) "
           "SELECT 'x' || i, 1, '##1', '##1', '##1', '##1', '##1', '##1', '##1', '##1' FROM r";
}

// Makes a crafted library: tables without keys and 150,000 objects whose headers do not read, each to
// be dropped from the in-memory lists (minutes when each drop walks the whole copy).
inline std::string RejectedRowsChange() {
    return "CREATE TABLE o2 AS SELECT * FROM tObjData; DROP TABLE tObjData; ALTER TABLE o2 RENAME TO "
           "tObjData;"
           "CREATE TABLE a2 AS SELECT * FROM tAttribData_1; DROP TABLE tAttribData_1;"
           "ALTER TABLE a2 RENAME TO tAttribData_1;" +
           CountRows(150000) + "INSERT INTO tObjData(fObjId, fHead) SELECT 'X' || i, x'00' FROM r;" +
           CountRows(150000) + "INSERT INTO tAttribData_1(fObjId, fFilter) SELECT 'X' || i, 0 FROM r";
}

using sample_testing::DefinitionBlockOf32MiBHex;
using sample_testing::DefinitionsJustWithinTheirBoundChange;
using sample_testing::LargeTextsChange;
using sample_testing::LongAttributeValuesChange;
using sample_testing::LongLibraryTextsChange;
using sample_testing::SharedValuesAndClaimsChange;

// Makes every definition of the library, and 40 objects more, such a block: 72 times that beyond what
// a library's definitions may expand to in all.
inline std::string DefinitionsBeyondTheirBoundChange() {
    const std::string hex = DefinitionBlockOf32MiBHex();
    return "UPDATE tObjData SET fData = x'" + hex + "';" + CountRows(40) +
           "INSERT INTO tObjData(fObjId, fData) SELECT 'Z' || i, x'" + hex + "' FROM r";
}

// The bytes the process has read so far through read() and its kin (rchar of /proc/<pid>/io); -1 when
// they cannot be read.
inline long long ReadBytes(qint64 pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string line;
    while (std::getline(io, line)) {
        if (line.rfind("rchar:", 0) == 0) {
            return std::stoll(line.substr(6));
        }
    }
    return -1;
}

// The most memory the process has held so far, in kB (VmHWM); -1 when it cannot be read.
inline long PeakMemoryKb(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

}  // namespace startup_test::library_process
