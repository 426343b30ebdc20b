// Test support: a print service of the test's own. A CUPS scheduler (cupsd) runs with its own
// configuration, spool and logs in a fresh folder and takes requests only on a local socket there, so
// that the machine's own print service is neither asked nor changed; queues are made and changed with
// the print system's own tools (lpadmin, cupsreject) against that socket. A program started with
// CUPS_SERVER set to Socket() prints there; ServeThisProcess() points this process's print system
// client at it while the object lives. Its programs are the print system's own, and backends of the
// test's own (AddBackend) beside them.
//
//   CPrintService service;
//   ASSERT_EQ(service.Error(), "");
//   ASSERT_EQ(service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-E"}), "");
//
// Run as root, the scheduler runs its jobs' programs as the user "lp", as an installed one does; run
// as any other user, as that user.
#pragma once

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/other_user.h"
#include "testing/temp_folder.h"

extern char** environ;

namespace printengine::testing {

class CPrintService {
public:
    CPrintService() : m_folder(FolderParent()) {
        if (!m_folder.Ok()) {
            m_error = "no folder for the print service";
            return;
        }
        const std::filesystem::path& root = m_folder.Path();
        for (const char* folder : {"spool/tmp", "cache", "state", "log", "programs/backend"}) {
            std::filesystem::create_directories(root / folder);
        }
        // The print system's programs, with the test's backends beside its own.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(kProgramFolder, ignored)) {
            const std::filesystem::path name = entry.path().filename();
            if (name != "backend") {
                std::filesystem::create_directory_symlink(entry.path(), root / "programs" / name, ignored);
            }
        }
        for (const auto& entry : std::filesystem::directory_iterator(kProgramFolder / "backend", ignored)) {
            std::filesystem::create_symlink(entry.path(), root / "programs/backend" / entry.path().filename(),
                                            ignored);
        }
        std::ofstream(root / "cups-files.conf")
            << RunAs() << "FileDevice Yes\nServerRoot " << root.string() << "\nStateDir "
            << (root / "state").string() << "\nCacheDir " << (root / "cache").string() << "\nRequestRoot "
            << (root / "spool").string() << "\nTempDir " << (root / "spool/tmp").string() << "\nServerBin "
            << (root / "programs").string()
            << "\nDataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root"
            << "\nAccessLog " << (root / "log/access_log").string() << "\nErrorLog "
            << (root / "log/error_log").string() << "\nPageLog " << (root / "log/page_log").string() << "\n";
        // Every operation of every client is allowed: only the test reaches the socket.
        std::ofstream(root / "cupsd.conf") << "Listen " << Socket()
                                           << "\nBrowsing No\nLogLevel warn\nDefaultAuthType None\n"
                                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  "
                                              "</Limit>\n</Policy>\n<Location />\n  Order deny,allow\n"
                                              "</Location>\n";
        const std::string scheduler = Program("cupsd");
        if (scheduler.empty()) {
            m_error = "the print service (cupsd) is not installed";
            return;
        }
        if (!Spawn({scheduler, "-f", "-c", (root / "cupsd.conf").string(), "-s",
                    (root / "cups-files.conf").string()},
                   m_scheduler)) {
            m_error = "cupsd could not be started";
            return;
        }
        // Up once it answers on its socket; a scheduler that ended says why in its log.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::string answer;
        while (Tool({"lpstat", "-r"}, &answer) != "" ||
               answer.find("scheduler is running") == std::string::npos) {
            int status = 0;
            if (::waitpid(m_scheduler, &status, WNOHANG) == m_scheduler) {
                m_scheduler = 0;
                m_error = "cupsd ended at its start: " + Log();
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                m_error = "cupsd did not answer within a minute: " + Log();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~CPrintService() {
        if (m_served) {
            cupsSetServer(nullptr);
            if (m_servedBefore) {
                ::setenv("CUPS_SERVER", m_servedBefore->c_str(), 1);
            } else {
                ::unsetenv("CUPS_SERVER");
            }
        }
        if (m_scheduler > 0) {
            ::kill(m_scheduler, SIGTERM);
            int status = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (::waitpid(m_scheduler, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(m_scheduler, SIGKILL);
                    ::waitpid(m_scheduler, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    CPrintService(const CPrintService&) = delete;
    CPrintService& operator=(const CPrintService&) = delete;

    // Why the service does not run; "" once it answers.
    const std::string& Error() const { return m_error; }
    // The value of CUPS_SERVER that reaches it.
    std::string Socket() const { return (m_folder.Path() / "cups.sock").string(); }

    // Runs a tool of the print system (lpadmin, cupsreject, lpstat, ...) against this service: ""
    // when it succeeded, else what it printed (or why it could not run).
    std::string Tool(const std::vector<std::string>& argv, std::string* output = nullptr) const {
        std::vector<std::string> arguments = argv;
        arguments[0] = Program(argv[0]);
        if (arguments[0].empty()) {
            return argv[0] + " is not installed";
        }
        const std::string said = m_folder.File("tool-output");
        pid_t child = 0;
        if (!Spawn(arguments, child, said)) {
            return argv[0] + " could not be started";
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        std::ifstream in(said);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (output != nullptr) {
            *output = text;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : argv[0] + ": " + text;
    }

    // A backend of the test's own for device addresses "<name>:...": a shell script that the scheduler
    // runs for each job (with its job id, user, title, copies, options and file), as a backend runs
    // (run as root, it runs as root). "" when it is in place, else why not.
    std::string AddBackend(const std::string& name, const std::string& script) const {
        const std::filesystem::path path = m_folder.Path() / "programs/backend" / name;
        std::ofstream(path) << "#!/bin/sh\n" << script;
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms(0700), error);
        return error ? "the backend " + name + " could not be made: " + error.message() : "";
    }

    // Points this process's print system client (and the programs it starts) at the service until
    // the object ends.
    void ServeThisProcess() {
        if (!m_served) {
            if (const char* before = ::getenv("CUPS_SERVER")) {
                m_servedBefore = before;
            }
            m_served = true;
        }
        ::setenv("CUPS_SERVER", Socket().c_str(), 1);
        cupsSetServer(Socket().c_str());
    }

    // The scheduler's log of errors.
    std::string Log() const {
        std::ifstream in(m_folder.Path() / "log/error_log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    inline static const std::filesystem::path kProgramFolder = "/usr/lib/cups";

    // Where the service's folder goes: the temporary folder, but where the user its jobs' programs run
    // as may not pass through it (a private TMPDIR of root's), the folder in /tmp: the scheduler hands
    // them its spool files by name.
    static std::filesystem::path FolderParent() {
        const std::filesystem::path parent = CTempFolder::SocketParent(std::string_view("/cups.sock").size());
        const passwd* runs = ::geteuid() == 0 ? ::getpwnam("lp") : nullptr;
        return runs == nullptr || test_users::CanPassThrough(parent, {runs->pw_uid, runs->pw_gid, "lp"})
                   ? parent
                   : CTempFolder::TmpFolder();
    }

    // The user the scheduler runs its jobs' programs as.
    static std::string RunAs() {
        if (::geteuid() == 0) {
            return {};  // its own default, "lp"
        }
        const passwd* user = ::getpwuid(::geteuid());
        const group* group = ::getgrgid(::getegid());
        return user == nullptr || group == nullptr
                   ? std::string()
                   : "User " + std::string(user->pw_name) + "\nGroup " + group->gr_name + "\n";
    }

    // The program's full path in the folders the print system installs its programs in; "" when none.
    static std::string Program(const std::string& name) {
        for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
            const std::string path = folder + name;
            if (::access(path.c_str(), X_OK) == 0) {
                return path;
            }
        }
        return {};
    }

    // Starts `argv` with CUPS_SERVER naming this service, its output into `output` (else nowhere).
    bool Spawn(const std::vector<std::string>& argv, pid_t& child,
               const std::string& output = "/dev/null") const {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string_view(*entry).rfind("CUPS_SERVER=", 0) != 0) {
                environment.emplace_back(*entry);
            }
        }
        environment.push_back("CUPS_SERVER=" + Socket());
        std::vector<char*> arguments;
        for (const std::string& argument : argv) {
            arguments.push_back(const_cast<char*>(argument.c_str()));
        }
        arguments.push_back(nullptr);
        std::vector<char*> variables;
        for (std::string& variable : environment) {
            variables.push_back(variable.data());
        }
        variables.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned =
            posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), variables.data());
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0;
    }

    CTempFolder m_folder;
    std::string m_error;
    pid_t m_scheduler = 0;
    bool m_served = false;
    std::optional<std::string> m_servedBefore;  // CUPS_SERVER before ServeThisProcess
};

}  // namespace printengine::testing
