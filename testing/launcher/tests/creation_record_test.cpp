// What the launcher notes of what a test makes in the shared temporary folders where it runs without
// root (CCreationRecord): the launchers these tests start run as the unprivileged user when this is
// root, else as this test's user, and each notes what its program makes, which this program's own
// launcher leaves to them (NO_RECORD: a process has one listener for its calls). Every way a program
// makes an entry there is noted, or refused; an entry is taken only where the launcher made it for the
// test; what the user makes or has there is never taken; whatever way the run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/launcher/tests/launch.h"
#include "testing/other_user.h"
#include "testing/process_file.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"

namespace {

using namespace launch_test;
namespace fs = std::filesystem;

// The entries a launcher's line starting with `head` names, as the line gives them ("a, b, c").
std::vector<std::string> Named(const std::string& output, const std::string& head) {
    const std::size_t at = output.find(head);
    if (at == std::string::npos) {
        return {};
    }
    std::vector<std::string> named;
    std::istringstream list(output.substr(at + head.size(), output.find('\n', at) - at - head.size()));
    for (std::string entry; std::getline(list, entry, ',');) {
        named.push_back(entry.substr(entry.find_first_not_of(' ')));
    }
    std::sort(named.begin(), named.end());
    return named;
}

const std::string kRemoved = "sh: left in the shared temporary folders (removed now): ";
const std::string kChanged =
    "sh: changed in the shared temporary folders what the test did not make (left as it is): ";

// The launchers of a test and the user they run as: the unprivileged user when this is root, else this
// test's. Their temporary folder (`Given()`) and the folder they make theirs in /tmp in are the
// user's; `Mark()` begins the names of what they make in the shared folders, which go with the test.
// Their temporary folder is in /tmp itself, so that what the test moves from its own folders into /tmp
// stays on the mount it was on (a view of its own of /tmp, as this program has as root, lays /tmp over
// this program's own folders: a rename from them into it would fail, EXDEV).
class CreationRecord : public ::testing::Test {
protected:
    void SetUp() override {
        // Launchers inside one that notes what its program makes could note nothing of their own.
        ASSERT_NE(test_process::ReadProcessFile("/proc/self/status").find("\nSeccomp:\t0\n"),
                  std::string::npos)
            << "this program runs under a launcher that notes what its processes make: registered without "
               "NO_RECORD, the record's tests would test nothing";
        ASSERT_EQ(m_reachable.Error(), "");
        m_given = std::make_unique<CTempFolder>(fs::path("/tmp"));
        m_tmp = std::make_unique<CTempFolder>(CTempFolder::TmpFolder());
        ASSERT_TRUE(m_given->Ok() && m_tmp->Ok());
        if (User() != nullptr) {
            for (const CTempFolder* folder : {m_given.get(), m_tmp.get()}) {
                ASSERT_TRUE(test_users::GiveTo(folder->Path(), *User())) << folder->Path();
            }
        }
        m_inTmp.emplace(CTempFolder::kTmpFolderVariable, m_tmp->Path().string());
    }
    void TearDown() override {
        RemoveMarked();
        m_given.reset();
    }

    // Removes what the runs and the user made in the shared folders (Mark()).
    void RemoveMarked() const {
        for (const fs::path& shared : {fs::path("/tmp"), fs::path("/dev/shm"), fs::path("/var/tmp")}) {
            std::error_code failed;
            for (fs::directory_iterator it(shared, failed), end; !failed && it != end; it.increment(failed)) {
                if (it->path().filename().string().starts_with(fs::path(Mark()).filename().string())) {
                    fs::remove_all(it->path(), failed);
                }
            }
        }
    }

    const test_users::SUser* User() const { return ::geteuid() == 0 ? &m_nobody : nullptr; }
    const CTempFolder& Given() const { return *m_given; }
    std::string Mark() const { return "/tmp/zephra-noted-" + std::to_string(::getpid()); }
    // A command that runs long, this test's own.
    static std::string Sleep() { return "sleep 9" + std::to_string(::getpid()); }

    // The launcher on `script`, as the user.
    std::unique_ptr<CLaunch> Start(const std::string& script, const std::string& options = "") const {
        return std::make_unique<CLaunch>(Given(), script, options, CLaunch::EParent::kTest, User());
    }
    // `work` done as the user the launchers run as, as a person beside the run.
    void AsTheUser(const std::function<void()>& work) const {
        if (User() == nullptr) {
            work();
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            test_users::DropToOrExit(*User());
            work();
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(status, 0);
    }

    test_users::SUser m_nobody = test_users::Unprivileged();
    test_users::CReachableTempFolder m_reachable;
    std::unique_ptr<CTempFolder> m_given;
    std::unique_ptr<CTempFolder> m_tmp;  // where the launchers make their folders in /tmp
    std::optional<CScopedEnvironment> m_inTmp;
};

// Every way a program makes an entry in a shared folder is noted: what it left there fails its run,
// named, and is removed: made there, in a folder that was there, through a link of its own or the
// file of a folder it holds open (/proc/self/fd), a file it made without a name and named a second
// later, its own file or folder moved or linked there, a socket bound there; and in each of the
// shared folders.
TEST_F(CreationRecord, EveryWayToMakeAnEntryInTheSharedFoldersIsNoted) {
    const std::string m = Mark();
    const std::string given = Given().Path().string();
    AsTheUser([&] { fs::create_directory(m + "-users-folder"); });
    const struct {
        const char* name;
        std::string script;
        std::vector<std::string> named;
    } cases[] = {
        {"a folder with a file in it",
         "mkdir " + m + "-folder && echo x >" + m + "-folder/file",
         {m + "-folder"}},
        {"a file in a folder that was there",
         "touch " + m + "-users-folder/inside",
         {m + "-users-folder/inside"}},
        {"a pipe", "mkfifo " + m + "-pipe", {m + "-pipe"}},
        {"in /dev/shm",
         "touch /dev/shm/" + fs::path(m).filename().string(),
         {"/dev/shm/" + fs::path(m).filename().string()}},
        {"in /var/tmp",
         "mkdir /var/tmp/" + fs::path(m).filename().string(),
         {"/var/tmp/" + fs::path(m).filename().string()}},
        {"in the temporary folder given, beside the run's own",
         "touch $TMPDIR/../../zephra-noted-given",
         {given + "/zephra-noted-given"}},
        {"through a link of its own",
         "ln -s " + m + "-linked $TMPDIR/link && echo x >$TMPDIR/link && rm $TMPDIR/link",
         {m + "-linked"}},
        {"through the folder it holds open",
         "python3 -c \"import os; fd = os.open(\\\"/tmp\\\", os.O_RDONLY); "
         "open(\\\"/proc/self/fd/%d/" +
             fs::path(m).filename().string() +
             "-through-fd\\\" % fd, \\\"w\\\"); "
             "os.mkdir(\\\"/dev/fd/%d/" +
             fs::path(m).filename().string() + "-through-dev-fd\\\" % fd)\"",
         {m + "-through-dev-fd", m + "-through-fd"}},
        {"a file made without a name, named a second later",
         "python3 -c \"import os, time; fd = os.open(\\\"/tmp\\\", os.O_TMPFILE | os.O_WRONLY, 0o600); "
         "time.sleep(1); os.link(str(fd), \\\"" +
             m +
             "-unnamed\\\", "
             "src_dir_fd=os.open(\\\"/proc/self/fd\\\", os.O_PATH), follow_symlinks=True)\"",
         {m + "-unnamed"}},
        {"its own file moved there", "echo x >$TMPDIR/own && mv $TMPDIR/own " + m + "-moved", {m + "-moved"}},
        {"its own file linked there",
         "echo x >$TMPDIR/own && ln $TMPDIR/own " + m + "-hard && rm $TMPDIR/own",
         {m + "-hard"}},
        {"its own folder moved there, with what it holds",
         "mkdir -p $TMPDIR/d/e && touch $TMPDIR/d/e/f && mv $TMPDIR/d " + m + "-moved-folder",
         {m + "-moved-folder"}},
        {"a socket",
         "python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind(\\\"" + m + "-socket\\\")\"",
         {m + "-socket"}},
    };
    for (const auto& c : cases) {
        const SLaunch launch = Start(c.script)->Finish();
        EXPECT_EQ(launch.status, 1) << c.name << ": " << launch.output;
        EXPECT_EQ(Named(launch.output, kRemoved), c.named) << c.name << ": " << launch.output;
        for (const std::string& entry : c.named) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(entry))) << c.name << ": " << entry;
        }
    }
    EXPECT_TRUE(fs::is_empty(m + "-users-folder"));
}

// The entry the test did not make is never taken: a call that made nothing (a folder in one that is
// not there) notes nothing, also where the user then makes that one with a file in it; an open of
// the user's file to add to it makes nothing; a folder the test made that the user put a file in is
// kept with it; a rename over the user's file or of it is named and left as it is; the call of a
// process the launcher may not look into (one that made itself so, as programs that keep secrets do)
// is named and what it made left. io_uring, which would make entries past the launcher, is refused as
// a kernel without it refuses it.
TEST_F(CreationRecord, WhatTheTestDidNotMakeIsNeverTaken) {
    const std::string m = Mark();
    const std::string go = Given().File("go");
    ASSERT_EQ(::mkfifo(go.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(go.c_str(), 0666), 0);
    const struct {
        const char* name;
        std::string script;  // says "ready" before it waits for `go`, where the user does `meanwhile`
        std::function<void()> before;
        std::function<void()> meanwhile;
        int status;
        std::string told;                  // a line the run prints
        std::vector<std::string> removed;  // what it names as removed
        std::vector<std::string> stay;
    } cases[] = {
        {"a folder in one that is not there, which the user then makes",
         "mkdir " + m + "-project/sub; echo ready; cat " + go,
         {},
         [&] {
             fs::create_directory(m + "-project");
             std::ofstream(m + "-project/results.csv") << "data\n";
         },
         0,
         "",
         {},
         {m + "-project/results.csv"}},
        {"the user's file opened to add to it",
         "echo more >>" + m + "-notes.txt; echo ready; cat " + go,
         [&] { std::ofstream(m + "-notes.txt") << "notes\n"; },
         {},
         0,
         "",
         {},
         {m + "-notes.txt"}},
        {"a folder the test made, with the user's file in it",
         "mkdir " + m + "-shared && touch " + m + "-shared/own; echo ready; cat " + go,
         {},
         [&] { std::ofstream(m + "-shared/users.csv") << "data\n"; },
         1,
         "sh: left in the shared temporary folders and kept, as they hold what the test did not make: " + m +
             "-shared (it holds users.csv)",
         {m + "-shared/own"},
         {m + "-shared/users.csv"}},
        {"a rename over the user's file",
         "echo ready; cat " + go + "; echo mine >$TMPDIR/own && mv $TMPDIR/own " + m + "-users.txt",
         [&] { std::ofstream(m + "-users.txt") << "the user's\n"; },
         {},
         1,
         kChanged + std::string("replaced ") + m + "-users.txt, which the test did not make",
         {},
         {m + "-users.txt"}},
        {"a rename of the user's file",
         "echo ready; cat " + go + "; mv " + m + "-users.txt " + m + "-renamed.txt",
         [&] { std::ofstream(m + "-users.txt") << "the user's\n"; },
         {},
         1,
         kChanged + std::string("moved ") + m + "-users.txt to " + m +
             "-renamed.txt, which the test did not make",
         {},
         {m + "-renamed.txt"}},
        {"a process closed to the launcher",
         "python3 -c \"import ctypes; ctypes.CDLL(None).prctl(4, 0); open(\\\"" + m +
             "-closed\\\", \\\"w\\\")\"; "
             "echo ready; cat " +
             go,
         {},
         {},
         1,
         "sh: made in the shared temporary folders by calls the launcher could not follow (left as they "
         "are): "
         "a call the launcher could not read: open by ",
         {},
         {m + "-closed"}},
        {"io_uring",
         "python3 -c \"import ctypes; c = ctypes.CDLL(None, use_errno=True); "
         "print(\\\"io_uring\\\", c.syscall(425, 4, ctypes.create_string_buffer(120)), "
         "ctypes.get_errno())\"; "
         "echo ready; cat " +
             go,
         {},
         {},
         0,
         "io_uring -1 38",
         {},
         {}},
    };
    for (const auto& c : cases) {
        if (c.before) {
            AsTheUser(c.before);
        }
        std::unique_ptr<CLaunch> launch = Start(c.script);
        ASSERT_TRUE(launch->WaitForLine("ready")) << c.name << ": " << launch->Output();
        if (c.meanwhile) {
            AsTheUser(c.meanwhile);
        }
        ::close(::open(go.c_str(), O_WRONLY | O_CLOEXEC));
        const SLaunch ended = launch->Finish();
        EXPECT_EQ(ended.status, c.status) << c.name << ": " << ended.output;
        EXPECT_EQ(Named(ended.output, kRemoved), c.removed) << c.name << ": " << ended.output;
        if (!c.told.empty()) {
            EXPECT_NE(("\n" + ended.output).find("\n" + c.told), std::string::npos)
                << c.name << ": " << ended.output;
        }
        for (const std::string& entry : c.stay) {
            EXPECT_TRUE(fs::exists(entry)) << c.name << ": " << entry;
        }
        RemoveMarked();
    }
}

// What the test left in the shared folders is named and removed however its run ends: a signal to
// the launcher, its time limit, the process that runs the program and holds the record killed (the
// watcher reads the notes it left), or all three processes of the launcher killed (the next run in
// the same temporary folder reads them).
TEST_F(CreationRecord, WhatTheTestLeftIsNamedAndRemovedHoweverItsRunEnds) {
    const std::string m = Mark();
    enum class EEnd { kSignal, kTimeLimit, kRunnerKilled, kAllKilled };
    const struct {
        const char* name;
        EEnd end;
        int signal;
    } cases[] = {
        {"SIGTERM", EEnd::kSignal, SIGTERM},
        {"SIGHUP", EEnd::kSignal, SIGHUP},
        {"SIGINT", EEnd::kSignal, SIGINT},
        {"its time limit", EEnd::kTimeLimit, 0},
        {"the process that runs the program killed", EEnd::kRunnerKilled, SIGKILL},
        {"all three of the launcher's processes killed", EEnd::kAllKilled, SIGKILL},
    };
    for (const auto& c : cases) {
        const std::string made =
            m + "-" + std::to_string(static_cast<int>(c.end)) + "-" + std::to_string(c.signal);
        const std::string script =
            "mkdir " + made + " && touch " + made + "/file && echo ready; exec " + Sleep();
        // The time limit comes no sooner than its time after the start: the script gets there first on a
        // machine that is not so busy; else the run is tried again with twice the limit.
        std::unique_ptr<CLaunch> launch;
        for (int limit = 2; limit <= 64; limit *= 2) {
            launch = Start(script, c.end == EEnd::kTimeLimit ? "--time-limit " + std::to_string(limit) : "");
            if (launch->WaitForLine("ready")) {
                break;
            }
        }
        ASSERT_NE(launch->Output().find("ready\n"), std::string::npos) << c.name << ": " << launch->Output();
        const auto childOf = [](pid_t parent) {
            pid_t child = -1;
            std::istringstream(test_process::ReadProcessFile("/proc/" + std::to_string(parent) + "/task/" +
                                                             std::to_string(parent) + "/children")) >>
                child;
            return child;
        };
        const pid_t top = launch->Pid();
        const pid_t watcher = childOf(top);
        const pid_t runner = childOf(watcher);
        ASSERT_GT(runner, 0) << c.name;
        std::string output;
        if (c.end == EEnd::kSignal) {
            ASSERT_EQ(::kill(top, c.signal), 0);
        } else if (c.end == EEnd::kRunnerKilled) {
            ASSERT_EQ(::kill(runner, SIGKILL), 0);
        } else if (c.end == EEnd::kAllKilled) {
            const pid_t program = childOf(runner);
            for (const pid_t pid : {top, watcher, runner}) {
                ASSERT_EQ(::kill(pid, SIGKILL), 0);
            }
            ASSERT_TRUE(test_waits::PollUntil([&] { return !IsRunning(watcher) && !IsRunning(runner); }));
            ::kill(program, SIGKILL);  // what the run left running is the next test's (RunTest)
            // The run's folders, unchanged for two minutes as a killed run's are.
            const timespec then[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
            for (fs::directory_iterator it(Given().Path()), end; it != end; ++it) {
                ::utimensat(AT_FDCWD, it->path().c_str(), then, AT_SYMLINK_NOFOLLOW);
            }
            output = Start("true")->Finish().output;
        }
        const SLaunch ended = launch->Finish();
        output = ended.output + output;
        const std::string told =
            c.end == EEnd::kAllKilled
                ? "sh: a run whose launcher was killed left in the shared temporary folders "
                  "(removed now): "
                : kRemoved;
        EXPECT_NE(output.find(told + made + "\n"), std::string::npos) << c.name << ": " << output;
        EXPECT_FALSE(fs::exists(made)) << c.name;
        EXPECT_EQ(KillAllWith(Sleep() + " ").size(), 0u) << c.name;
    }
}

// A call the launcher works on (a folder moved into a shared folder, whose entries it notes one by one
// before it answers) waits for it in a wait only SIGKILL ends: a signal meanwhile, under a handler
// without SA_RESTART, interrupts nothing (EINTR), where the kernel has that wait (Linux 5.19). Tried
// again where the call returned before the probe could signal it (a machine so busy).
TEST_F(CreationRecord, ASignalDoesNotInterruptACallTheLauncherWorksOn) {
    const std::string moved = Mark() + "-moved";
    SLaunch launch;
    for (int attempt = 0; attempt < 5 && launch.output.find("signalled while") == std::string::npos;
         ++attempt) {
        launch = Start(std::string(ZEPHRA_RECORD_PROBE) + " $TMPDIR/many 5000 " + moved)->Finish();
    }
    EXPECT_NE(launch.output.find("signalled while the launcher worked on the call\nrenamed\n"),
              std::string::npos)
        << launch.output;
    EXPECT_NE(launch.output.find(kRemoved + moved + "\n"), std::string::npos) << launch.output;
    EXPECT_FALSE(fs::exists(moved));
}

// Without a view of its own (a user that may not have one), what the program's processes make in the
// shared folders is noted as they make it: what is still there when the test ended fails its run,
// named, and is removed. What the same user makes there meanwhile outside the run (a file, a folder with
// a file in it) and what other runs make at the same time, in the same temporary folder or another, is
// neither named nor touched; each run names its own.
TEST_F(CreationRecord, EachOfRunsAtOnceNamesItsOwnAlone) {
    const test_users::SUser* user = User();
    const std::string mark = Mark() + "-made";
    const CTempFolder& shared = Given();
    CTempFolder other(CTempFolder::TmpFolder());
    ASSERT_TRUE(other.Ok());
    if (user != nullptr) {
        ASSERT_TRUE(test_users::GiveTo(other.Path(), *user)) << other.Path();
    }
    const struct {
        const char* run;
        const CTempFolder& given;
    } runs[] = {{"a", shared}, {"b", shared}, {"c", other}};
    std::vector<std::unique_ptr<CLaunch>> launches;
    // Binds a socket at the path it is given, its address lying across a page boundary with the zero
    // byte of its family before the boundary, as an address on a program's stack may.
    const std::string bind =
        "import ctypes, mmap, socket, sys\n"
        "s = socket.socket(socket.AF_UNIX)\n"
        "pages = mmap.mmap(-1, 2 * mmap.PAGESIZE)\n"
        "address = socket.AF_UNIX.to_bytes(2, sys.byteorder) + sys.argv[1].encode()\n"
        "at = mmap.PAGESIZE - 2\n"
        "pages[at:at + len(address)] = address\n"
        "start = ctypes.addressof(ctypes.c_char.from_buffer(pages))\n"
        "sys.exit(ctypes.CDLL(None).bind(s.fileno(), ctypes.c_void_p(start + at), len(address)))\n";
    for (const auto& r : runs) {
        // Each makes a folder with a file in /tmp, a socket there and a file in the temporary folder it
        // was given, and a file it removes again (whose name the user takes after it), then waits
        // until this test lets it end, and writes to the user's file beside it.
        std::ofstream(r.given.File("bind.py")) << bind;
        const std::string go = r.given.File(std::string("go-") + r.run);
        ASSERT_EQ(::mkfifo(go.c_str(), 0666), 0) << go;
        ASSERT_EQ(::chmod(go.c_str(), 0666), 0) << go;
        const std::string made = mark + "-" + r.run;
        launches.push_back(std::make_unique<CLaunch>(
            r.given,
            "touch " + made + "-gone && rm " + made + "-gone && mkdir " + made + " && echo data >" + made +
                "/results.csv && touch $TMPDIR/../../made-" + r.run + " && python3 " +
                r.given.File("bind.py") + " " + made + "-socket && echo ready; cat " + go +
                " >/dev/null; echo seen >>" + mark + "-notes.txt",
            "", CLaunch::EParent::kTest, user));
    }
    for (const auto& launch : launches) {
        ASSERT_TRUE(launch->WaitForLine("ready")) << launch->Output();
    }
    // Beside the runs, as their user: a file, and a folder with a file, in /tmp, and a file under each
    // name a run gave up.
    const auto makeBeside = [&mark] {
        for (const char* run : {"-a", "-b", "-c"}) {
            std::ofstream(mark + run + "-gone") << "the user's\n";
        }
        std::ofstream(mark + "-notes.txt") << "notes\n";
        std::filesystem::create_directory(mark + "-project");
        std::ofstream(mark + "-project/results.csv") << "data\n";
    };
    if (user == nullptr) {
        makeBeside();
    } else {
        const pid_t child = ::fork();
        if (child == 0) {
            test_users::DropToOrExit(*user);
            makeBeside();
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(status, 0);
    }
    ASSERT_TRUE(std::filesystem::exists(mark + "-project/results.csv"));
    for (const auto& r : runs) {
        const int go = ::open(r.given.File(std::string("go-") + r.run).c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(go, 0) << r.run;
        ::close(go);
    }
    for (std::size_t i = 0; i < launches.size(); ++i) {
        const std::string run = runs[i].run;
        const SLaunch ended = launches[i]->Finish();
        EXPECT_EQ(ended.status, 1) << run << ": " << ended.output;
        const std::size_t at = ended.output.find("sh: left in the shared temporary folders (removed now): ");
        ASSERT_NE(at, std::string::npos) << run << ": " << ended.output;
        const std::string line = ended.output.substr(at, ended.output.find('\n', at) - at);
        for (const auto& r : runs) {
            const std::string theirs = r.run;
            for (const std::string& entry : {mark + "-" + theirs, mark + "-" + theirs + "-socket",
                                             runs[i].given.File("made-" + theirs)}) {
                EXPECT_EQ(line.find(entry + ",") != std::string::npos || line.ends_with(entry), theirs == run)
                    << run << " and " << entry << ": " << line;
            }
        }
        EXPECT_EQ(line.find("-notes.txt"), std::string::npos) << run << ": " << line;
        EXPECT_EQ(line.find("-gone"), std::string::npos) << run << ": " << line;
        EXPECT_EQ(line.find("-project"), std::string::npos) << run << ": " << line;
        EXPECT_FALSE(std::filesystem::exists(mark + "-" + run)) << run;
        EXPECT_FALSE(std::filesystem::exists(mark + "-" + run + "-socket")) << run;
        EXPECT_FALSE(std::filesystem::exists(runs[i].given.File("made-" + run))) << run;
    }
    for (const char* beside : {"-notes.txt", "-project/results.csv", "-a-gone", "-b-gone", "-c-gone"}) {
        EXPECT_TRUE(std::filesystem::exists(mark + beside)) << beside;
    }
}

}  // namespace
