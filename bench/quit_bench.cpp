// How soon SIGTERM ends the program in a state that waits for the user or the network: the program
// (the state driver of the start-up tests, which is the program with its windows told on standard
// output) on the sample installation, on Qt's offscreen platform, brought into the state and sent
// SIGTERM; the figure runs from the signal until the process has ended. The tests only check that it
// ends, normally and storing nothing; the time is this benchmark's. Some states are windows over
// windows, each running a loop of its own; in one, "Print..." waits for a print service that takes the
// connection and never answers; one is the message a run in another user's environment shows before
// the main window.
//
//   BM_SigtermToEnd/<state>   quit_ms, the mean of the iterations; slowest_quit_ms
//
// And how soon SIGTERM ends it at any moment of a bounded load, on two processor cores that two busy
// loops also use: the benchmark keeps itself and its children to the first two cores it may use and
// runs a busy loop on each of them. The program (the driver's "treeahead": start-up as the user meets
// it, the splash's wait included, until the tree's ranked folders are in and the largest class folder
// is open) runs once on the library whose load is measured (load_ms, from the spawn until that end),
// then is sent SIGTERM at each 21st of that time in turn:
//   BM_SigtermDuringLoad/<load>   quit_ms, the mean of the twenty; slowest_quit_ms, the longest, and
//                                 slowest_at_ms, the moment after the spawn it was sent at
// The loads: the sample library; its first 31 definitions each expanding to 32 MiB (just under what
// the program reads of definitions in all); blocks whose zlib streams claim 4 GB and a 32 MB header
// named by 100,000 rows; group texts of 10 to 50 MB and a library text of 50 MB beside those
// definitions; library texts of 50 MB each; attribute values of 50 MB before, between and after the
// short ones of every row.
//
// And how soon the program ends as a user ends it, on a virtual X server with a window manager, on two
// processor cores with two busy loops: once a page shows on the File tab, from the click on "Exit",
// Ctrl+Q or SIGTERM until the process has ended; and SIGTERM after Ctrl+P given 1, 4 and 10 times
// at once on a desktop whose print service does not run:
//   BM_QuitFromTheFileTab/<Sigterm|Exit|CtrlQ>          quit_ms, the mean of five; slowest_quit_ms
//   BM_SigtermAfterCtrlPWithoutPrintService/<presses>   quit_ms, the mean of three; slowest_quit_ms
// And SIGTERM after Ctrl+P and "Print setup..." with a print service that stops answering after its
// first N connections (a proxy in front of a print system scheduler of the benchmark's own: the
// printers, a printer's offer or the setup's questions left without an answer), the signal sent as
// the setup's dialog shows (or its message has been answered), for N from 1 to 8:
//   BM_SigtermAfterPrintAndSetupOnAStallingPrintService/<N>   quit_ms, the mean of three;
//                                                             slowest_quit_ms
// And SIGTERM with the window's thread held in a read that never returns (a library call waiting on a
// service that never answers), at once or as the shut-down deletes the main window: the quit's
// watchdog ends the program:
//   BM_SigtermWithTheWindowsThreadHeld/<Now|InTheShutDown>   quit_ms, the mean of three; slowest_quit_ms
// And SIGTERM while what the user just confirmed is being written to a slow disk (every flush of a
// file held kSlowFlushMs), the quit waiting for the write: Settings confirmed with OK, a PDF saved:
//   BM_SigtermDuringAWriteToASlowDisk/<Settings|Pdf>   quit_ms, the mean of three; slowest_quit_ms
// And SIGTERM while the window's thread is asleep in the kernel on a folder that stopped answering (a
// FUSE folder of the benchmark's own, as root), in the midst of a PDF's write: from the signal until the
// quit gives the write up (the process ends once the folder lets its thread go, which the benchmark then
// does):
//   BM_SigtermDuringAWriteToAFolderThatStopsAnswering   quit_ms, the mean of three; slowest_quit_ms
// And SIGTERM at the first moment of a start (once main has made its first thread) whose XDG_DATA_DIRS
// names 12,000 folders, about as many as the kernel passes in one variable (128 KiB), on two busy cores:
// from the signal until the process has ended, with status 0:
//   BM_SigtermAtTheFirstMomentOfAStart   quit_ms, the mean of five; slowest_quit_ms
// The states, the held-thread, stalling-service and slow-disk cases report an error when a quit takes
// over kQuitLimitMs (beyond the slow disk's own flushes, and the quit's bound for a write that does not
// move): a quit ends the program within a second.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/quit_watchdog.h"
#include "bench/bench_errors.h"
#include "bench/bench_once.h"
#include "bench/sample_installation.h"
#include "platform/printengine/testing/print_service.h"
#include "platform/printengine/testing/stalling_print_service.h"
#include "platform/printengine/testing/test_ppd.h"
#include "testing/other_user.h"
#include "testing/program_process.h"
#include "testing/silent_listener.h"
#include "testing/stalled_folder.h"
#include "testing/tls_test_server.h"
#include "testing/x_desktop/x_desktop.h"
#include "tools/zph-lib/testing/crafted_library_changes.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a quit may take at most, on a busy machine, before the benchmark fails.
constexpr double kQuitLimitMs = 5000;
// How long the slow disk holds every flush of a file.
constexpr int kSlowFlushMs = 2000;

// False, and the benchmark failed, when a quit took longer than `limit` ms.
bool QuitWithin(benchmark::State& state, double took, double limit) {
    if (took <= limit) {
        return true;
    }
    const std::string error = "the quit took " + std::to_string(static_cast<long>(took)) + " ms, more than " +
                              std::to_string(static_cast<long>(limit)) + " ms";
    state.SkipWithError(error.c_str());
    return false;
}

// The quits of a benchmark's iterations: their mean and the longest as its counters.
class CQuitTimes {
public:
    void Add(double took) {
        m_total += took;
        m_slowest = std::max(m_slowest, took);
        ++m_count;
    }
    void Report(benchmark::State& state) const {
        state.counters["quit_ms"] = m_count > 0 ? m_total / m_count : 0;
        state.counters["slowest_quit_ms"] = m_slowest;
    }

private:
    double m_total = 0;
    double m_slowest = 0;
    int m_count = 0;
};

struct SState {
    const char* name;
    const char* command;           // of the state driver
    const char* shown;             // the driver's line that tells the state is reached
    bool slowService;              // Check Now waits on an update service that answers one byte a second
    bool silentPrintService;       // the print service takes connections and never answers
    bool anotherUsersRun = false;  // USER names another user: the run saves nothing and says so
};

const SState kStates[] = {
    // The message before the main window of a run in another user's environment.
    {"NothingSavedMessage", "install", "message Zephra saves nothing in this session", false, false, true},
    {"SplashWait", "splash", "stage splash wait", false, false},
    {"SettingsDialog", "settings", "shown Settings", false, false},
    // Windows over windows: the colour choice and the update check's answer over Settings.
    {"ColourChoiceOverSettings", "settingscolor", "shown Select Color", false, false},
    {"UpdateAnswerOverSettings", "checknow", "shown Automatic Updates Notification", false, false},
    {"AboutBox", "about", "shown About", false, false},
    {"CheckNowWaitingOnASlowService", "checknow", "shown Automatic Updates Notification", true, false},
    {"PrintAskingAPrintServiceThatSaysNothing", "print", "print system asked", false, true},
};

// A loopback update service that takes every query and answers one byte a second, for the run.
class CSlowService {
public:
    CSlowService() {
        if (!m_server.Ok()) {
            return;
        }
        m_server.Server().Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            AnswerOneByteASecond(res, m_stopping);
        });
        m_started = m_server.Start();
    }
    ~CSlowService() {
        m_stopping = true;
        m_server.Stop();
    }
    bool Ok() const { return m_started; }
    int Port() const { return m_server.Port(); }
    std::string CertificateFile() const { return m_server.CertificateFile(); }

private:
    CTlsTestServer m_server;
    std::atomic<bool> m_stopping{false};
    bool m_started = false;
};

// The sample installation's machine settings naming the service, in a file beside them.
std::string MachineWithService(const SSampleInstallation& installation, int port) {
    const std::filesystem::path machine = installation.root.Path() / "machine.json";
    std::ifstream in(machine);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string off = "\"DisableUpdateCheck\": 1";
    text.replace(text.find(off), off.size(),
                 off + ",\n    \"CheckUpdateUrl\": \"127.0.0.1:" + std::to_string(port) + "\"");
    const std::filesystem::path file = installation.root.Path() / "machine-with-service.json";
    std::ofstream(file) << text;
    return file.string();
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_SigtermToEnd(benchmark::State& state, const SState& which) {
    SSampleInstallation& installation = SampleInstallation();
    if (!installation.ready) {
        state.SkipWithError(installation.error.c_str());
        return;
    }
    std::unique_ptr<CSlowService> service;
    QProcessEnvironment environment = test_process::WithoutTestVariables(installation.Environment());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (which.slowService) {
        service = std::make_unique<CSlowService>();
        if (!service->Ok()) {
            state.SkipWithError("the update service did not start");
            return;
        }
        environment.insert("ZEPHRA_MACHINE_CONFIG",
                           QString::fromStdString(MachineWithService(installation, service->Port())));
        environment.insert("ZEPHRA_TEST_CA_FILE", QString::fromStdString(service->CertificateFile()));
    }
    if (which.anotherUsersRun) {
        environment.insert("USER", QString::fromStdString(test_users::Unprivileged().name));
    }
    const CSilentListener silentPrintService;
    QStringList arguments = {QString::fromLatin1(which.command)};
    if (which.silentPrintService) {
        environment.insert("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(silentPrintService.Port()));
        arguments << QStringLiteral("/selobj=1006");
    }
    CQuitTimes quits;
    for (auto _ : state) {
        state.PauseTiming();
        test_process::CProgramProcess driver;
        driver.setProcessEnvironment(environment);
        driver.start(QStringLiteral(ZEPHRA_STATE_DRIVER), arguments);
        std::string said;
        const std::string line = std::string("\n") + which.shown;
        while (("\n" + said).find(line) == std::string::npos) {
            if (!driver.waitForReadyRead(60000)) {
                state.SkipWithError(("the state did not show: " + said).c_str());
                driver.kill();
                driver.waitForFinished();
                return;
            }
            said += driver.readAllStandardOutput().toStdString();
        }
        state.ResumeTiming();
        const auto signalled = Clock::now();
        ::kill(static_cast<pid_t>(driver.processId()), SIGTERM);
        const bool ended = driver.waitForFinished(60000);
        const double took = MillisecondsSince(signalled);
        state.SetIterationTime(took / 1000.0);
        if (!ended || driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0) {
            state.SkipWithError("the program did not end normally after SIGTERM");
            driver.kill();
            driver.waitForFinished();
            return;
        }
        if (!QuitWithin(state, took, kQuitLimitMs)) {
            return;
        }
        quits.Add(took);
    }
    quits.Report(state);
}

// --- Quits during a load -------------------------------------------------------------------------

struct SLoad {
    const char* name;
    std::string (*change)();  // SQL made to the sample library; null: the sample as it is
    bool heavy;               // left out when the test suite runs the benchmarks once
};

const SLoad kLoads[] = {
    {"Sample", nullptr, false},
    {"DefinitionsOf32MiB", [] { return sample_testing::DefinitionsJustWithinTheirBoundChange(); }, true},
    {"ClaimedSizesAndSharedHeader", [] { return sample_testing::SharedValuesAndClaimsChange(); }, true},
    {"LargeTextsBesideDefinitions",
     [] {
         return sample_testing::DefinitionsJustWithinTheirBoundChange() + ";" +
                sample_testing::LargeTextsChange();
     },
     true},
    {"LibraryTextsOf50MB", [] { return sample_testing::LongLibraryTextsChange(-1); }, true},
    {"AttributeValuesOf50MB", [] { return sample_testing::LongAttributeValuesChange(50'000'000); }, true},
};

// Two busy loops, each on one of the first two cores this process may use, to which it then keeps
// itself (and the children it starts); ended with the object.
class CBusyCores {
public:
    CBusyCores() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
            return;
        }
        cpu_set_t two;
        CPU_ZERO(&two);
        for (std::size_t cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &two);
                m_cores.push_back(cpu);
            }
        }
        m_ok = m_cores.size() == 2 && ::sched_setaffinity(0, sizeof two, &two) == 0;
        for (const std::size_t cpu : m_cores) {
            const pid_t loop = ::fork();
            if (loop == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // ends with the benchmark, however it ends
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                ::sched_setaffinity(0, sizeof one, &one);
                volatile unsigned spin = 0;
                for (;;) {
                    spin = spin + 1;
                }
            }
            m_loops.push_back(loop);
        }
    }
    ~CBusyCores() {
        for (const pid_t loop : m_loops) {
            if (loop > 0) {
                ::kill(loop, SIGKILL);
                ::waitpid(loop, nullptr, 0);
            }
        }
    }
    CBusyCores(const CBusyCores&) = delete;
    CBusyCores& operator=(const CBusyCores&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::vector<std::size_t> m_cores;
    std::vector<pid_t> m_loops;
    bool m_ok = false;
};

// The two busy cores of a measurement; none when the suite runs each benchmark once. False, with the
// benchmark skipped, when they could not be taken.
bool TakeBusyCores(benchmark::State& state, std::unique_ptr<CBusyCores>& cores) {
    if (BenchRunsOnce()) {
        return true;
    }
    cores = std::make_unique<CBusyCores>();
    if (!cores->Ok()) {
        state.SkipWithError("two processor cores could not be taken for the measurement");
        return false;
    }
    return true;
}

// Starts the driver on the installation; reads what it says until `line` comes or `deadline` passes
// (whichever first; nothing waits for a line when `line` is empty). False when it ended before.
bool RunUntil(QProcess& driver, const std::string& line, Clock::time_point deadline, std::string& said) {
    while (line.empty() || said.find(line) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return line.empty();
        }
        driver.waitForReadyRead(static_cast<int>(left));
        said += driver.readAllStandardOutput().toStdString();
        if (driver.state() == QProcess::NotRunning) {
            return false;
        }
    }
    return true;
}

void BM_SigtermDuringLoad(benchmark::State& state, const SLoad& load) {
    SSampleInstallation& installation =
        load.change != nullptr ? ChangedSampleInstallation(load.change()) : SampleInstallation();
    if (!installation.ready) {
        state.SkipWithError(installation.error.c_str());
        return;
    }
    std::unique_ptr<CBusyCores> cores;
    if (!TakeBusyCores(state, cores)) {
        return;
    }
    QProcessEnvironment environment = test_process::WithoutTestVariables(installation.Environment());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const auto start = [&environment](QProcess& driver) {
        driver.setProcessEnvironment(environment);
        driver.start(QStringLiteral(ZEPHRA_STATE_DRIVER), {QStringLiteral("treeahead")});
    };
    constexpr int kMoments = 20;
    double total = 0;
    double slowest = 0;
    double slowestAt = 0;
    double loadTotal = 0;
    int quits = 0;
    for (auto _ : state) {
        test_process::CProgramProcess whole;
        const auto spawned = Clock::now();
        start(whole);
        std::string said;
        if (!RunUntil(whole, "\nexpanded ", spawned + std::chrono::minutes(5), said) ||
            said.find("Could not load library!") != std::string::npos) {
            state.SkipWithError(("the load did not end: " + said.substr(0, 2000)).c_str());
            whole.kill();
            whole.waitForFinished();
            return;
        }
        const double loadMs = MillisecondsSince(spawned);
        loadTotal += loadMs;
        ::kill(static_cast<pid_t>(whole.processId()), SIGTERM);
        whole.waitForFinished(60000);
        for (int moment = 1; moment <= (BenchRunsOnce() ? 1 : kMoments); ++moment) {
            const double at = loadMs * moment / (kMoments + 1);
            test_process::CProgramProcess driver;
            const auto begun = Clock::now();
            start(driver);
            std::string ignored;
            if (!RunUntil(driver, "", begun + std::chrono::microseconds(static_cast<long>(at * 1000)),
                          ignored)) {
                state.SkipWithError("the program ended before the signal");
                return;
            }
            const auto signalled = Clock::now();
            ::kill(static_cast<pid_t>(driver.processId()), SIGTERM);
            const bool ended = driver.waitForFinished(60000);
            const double took = MillisecondsSince(signalled);
            // A signal that comes before the program has taken SIGTERM ends it as the signal's default
            // does; the time counts all the same.
            if (!ended || (driver.exitStatus() == QProcess::NormalExit && driver.exitCode() != 0)) {
                state.SkipWithError(("the program did not end after SIGTERM at " + std::to_string(at) +
                                     " ms: exit code " + std::to_string(driver.exitCode()))
                                        .c_str());
                driver.kill();
                driver.waitForFinished();
                return;
            }
            std::fprintf(stderr, "%s: SIGTERM at %.0f ms of %.0f: ended after %.1f ms\n", load.name, at,
                         loadMs, took);
            total += took;
            ++quits;
            if (took > slowest) {
                slowest = took;
                slowestAt = MillisecondsSince(begun) - took;
            }
        }
        state.SetIterationTime(slowest / 1000.0);
    }
    state.counters["quit_ms"] = quits > 0 ? total / quits : 0;
    state.counters["slowest_quit_ms"] = slowest;
    state.counters["slowest_at_ms"] = slowestAt;
    state.counters["load_ms"] = loadTotal / static_cast<double>(state.iterations());
}

// --- Quits a user gives, and SIGTERM after keys the program has not taken yet --------------------

// How the program is asked to end once a page shows on the File tab, on a virtual X server with a
// window manager, input through the server.
enum class EUserQuit { kSigterm, kExit, kCtrlQ, kCtrlPThenSigterm };

struct SUserQuit {
    const char* name;
    EUserQuit how;
    int ctrlP;   // Ctrl+P given before the signal, at once, without a print service
    bool heavy;  // left out when the test suite runs the benchmarks once
};

const SUserQuit kUserQuits[] = {
    {"Sigterm", EUserQuit::kSigterm, 0, true},
    {"Exit", EUserQuit::kExit, 0, false},
    {"CtrlQ", EUserQuit::kCtrlQ, 0, true},
};

const SUserQuit kQuitsAfterCtrlP[] = {
    {"1", EUserQuit::kCtrlPThenSigterm, 1, true},
    {"4", EUserQuit::kCtrlPThenSigterm, 4, true},
    {"10", EUserQuit::kCtrlPThenSigterm, 10, false},
};

// From the quit (the signal sent, the click or the key given) until the process has ended, on two
// processor cores that two busy loops, the X server and the window manager also use (but when the
// suite runs it once).
void BM_QuitFromTheFileTab(benchmark::State& state, const SUserQuit& quit) {
    SSampleInstallation& installation = SampleInstallation();
    if (!installation.ready) {
        state.SkipWithError(installation.error.c_str());
        return;
    }
    std::unique_ptr<CBusyCores> cores;
    if (!TakeBusyCores(state, cores)) {
        return;
    }
    CXDesktop desktop(1400, 900);
    if (!desktop.Ready()) {
        state.SkipWithError(("the X desktop did not start: " + desktop.Error()).c_str());
        return;
    }
    CXInput& x = desktop.Input();
    QProcessEnvironment environment =
        desktop.ForProgram(test_process::WithoutTestVariables(installation.Environment()));
    if (quit.ctrlP > 0) {
        // Where the print service would take connections; nothing does.
        environment.insert("CUPS_SERVER",
                           QString::fromStdString((installation.root.Path() / "no-print-service").string()));
    }
    CQuitTimes quits;
    for (auto _ : state) {
        test_process::CProgramProcess driver;
        driver.setProcessEnvironment(environment);
        driver.start(QStringLiteral(ZEPHRA_STATE_DRIVER),
                     {QStringLiteral("filetab"), QStringLiteral("/selobj=1006")});
        std::string said;
        const std::string shown = "file tab ";
        const auto told = [&] {
            const std::size_t at = said.find(shown);
            return at != std::string::npos && said.find('\n', at) != std::string::npos;
        };
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        while (!told() && driver.state() != QProcess::NotRunning && Clock::now() < deadline) {
            driver.waitForReadyRead(1000);
            said += driver.readAllStandardOutput().toStdString();
        }
        if (!told()) {
            state.SkipWithError(("the File tab did not show: " + said.substr(0, 2000)).c_str());
            driver.kill();
            driver.waitForFinished();
            return;
        }
        std::istringstream where(said.substr(said.find(shown) + shown.size()));
        QPoint exit;
        where >> exit.rx() >> exit.ry();
        x.MoveTo(exit);
        const unsigned control = x.CodeOf("Control_L");
        for (int i = 0; i < quit.ctrlP; ++i) {
            x.Key(x.CodeOf("p"), {control});
        }
        const Clock::time_point from = Clock::now();
        switch (quit.how) {
            case EUserQuit::kSigterm:
            case EUserQuit::kCtrlPThenSigterm:
                ::kill(static_cast<pid_t>(driver.processId()), SIGTERM);
                break;
            case EUserQuit::kExit:
                x.Click(1);
                break;
            case EUserQuit::kCtrlQ:
                x.Key(x.CodeOf("q"), {control});
                break;
        }
        const bool ended = driver.waitForFinished(120000);
        const double took = MillisecondsSince(from);
        state.SetIterationTime(took / 1000.0);
        if (!ended || driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0) {
            state.SkipWithError("the program did not end normally");
            driver.kill();
            driver.waitForFinished();
            return;
        }
        std::fprintf(stderr, "%s: ended after %.1f ms\n", quit.name, took);
        quits.Add(took);
    }
    quits.Report(state);
}

// A print service of the benchmark's own: a plotter with papers, sizes of one's own and two sides, the
// default, and an office printer without a PPD.
class CBenchPrintService {
public:
    CBenchPrintService() {
        if (!m_service.Error().empty() || !m_ppds.Ok()) {
            m_error = m_service.Error().empty() ? "no folder for the PPD" : m_service.Error();
            return;
        }
        const std::string plotter = m_ppds.File("plotter.ppd");
        printengine::testing::WriteTestPpd(plotter, "Bench Plotter",
                                           {{"A4", "A4", 595, 842}, {"A2", "A2", 1191, 1684}},
                                           printengine::testing::STestCustomRange{288, 288, 2592, 43200},
                                           printengine::testing::ETestSides::kTwoSided);
        for (const std::vector<std::string>& tool :
             {std::vector<std::string>{"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-P", plotter,
                                       "-E"},
              std::vector<std::string>{"lpadmin", "-p", "Office", "-v", "file:///dev/null", "-E"},
              std::vector<std::string>{"lpadmin", "-d", "Plotter"}}) {
            if (m_error = m_service.Tool(tool); !m_error.empty()) {
                m_error += " (" + tool[1] + " " + tool[2] + "): " + m_service.Log();
                return;
            }
        }
    }
    const std::string& Error() const { return m_error; }
    std::string Socket() const { return m_service.Socket(); }

private:
    printengine::testing::CPrintService m_service;
    CTempFolder m_ppds;
    std::string m_error;
};

// From the signal, sent once the setup's dialog shows or its message has been answered, until the
// process has ended; on two processor cores with two busy loops (but when the suite runs it once).
void BM_SigtermAfterPrintAndSetupOnAStallingPrintService(benchmark::State& state, int forwarded) {
    SSampleInstallation& installation = SampleInstallation();
    if (!installation.ready) {
        state.SkipWithError(installation.error.c_str());
        return;
    }
    const CBenchPrintService service;
    if (!service.Error().empty()) {
        state.SkipWithError(("the print service did not start: " + service.Error()).c_str());
        return;
    }
    std::unique_ptr<CBusyCores> cores;
    if (!TakeBusyCores(state, cores)) {
        return;
    }
    CXDesktop desktop(1400, 900);
    if (!desktop.Ready()) {
        state.SkipWithError(("the X desktop did not start: " + desktop.Error()).c_str());
        return;
    }
    CXInput& x = desktop.Input();
    CQuitTimes quits;
    for (auto _ : state) {
        const printengine::testing::CStallingPrintService stalling(service.Socket(), forwarded);
        if (!stalling.Error().empty()) {
            state.SkipWithError(stalling.Error().c_str());
            return;
        }
        QProcessEnvironment environment =
            desktop.ForProgram(test_process::WithoutTestVariables(installation.Environment()));
        environment.insert("CUPS_SERVER", QString::fromStdString(stalling.Socket()));
        test_process::CProgramProcess driver;
        driver.setProcessEnvironment(environment);
        driver.start(QStringLiteral(ZEPHRA_STATE_DRIVER),
                     {QStringLiteral("printthensetup"), QStringLiteral("/selobj=1006")});
        std::string said;
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        const auto until = [&](const std::function<bool()>& done) {
            while (!done() && driver.state() != QProcess::NotRunning && Clock::now() < deadline) {
                driver.waitForReadyRead(100);
                said += driver.readAllStandardOutput().toStdString();
            }
            return done();
        };
        const bool ready = until([&] {
            return said.find("\nready\n") != std::string::npos && x.HasKeyboard(x.WindowTitled("Zephra 3.2"));
        });
        if (ready) {
            x.Key(x.CodeOf("p"), {x.CodeOf("Control_L")});
        }
        if (!ready || !until([&] {
                return said.find("print setup dialog shown") != std::string::npos ||
                       said.find("print setup ended") != std::string::npos;
            })) {
            state.SkipWithError(("the print setup did not come: " + said.substr(0, 2000)).c_str());
            driver.kill();
            driver.waitForFinished();
            return;
        }
        const Clock::time_point from = Clock::now();
        ::kill(static_cast<pid_t>(driver.processId()), SIGTERM);
        const bool ended = driver.waitForFinished(120000);
        const double took = MillisecondsSince(from);
        state.SetIterationTime(took / 1000.0);
        const std::string errors = driver.readAllStandardError().toStdString();
        if (!ended || driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0 ||
            errors.find("the quit was not taken") != std::string::npos) {
            state.SkipWithError(("the program did not end normally: " + errors.substr(0, 2000)).c_str());
            driver.kill();
            driver.waitForFinished();
            return;
        }
        if (!QuitWithin(state, took, kQuitLimitMs)) {
            return;
        }
        std::fprintf(stderr, "%d connections answered: ended after %.1f ms\n", forwarded, took);
        quits.Add(took);
    }
    quits.Report(state);
}

// --- Quits the watchdog ends, and quits that wait for a write -------------------------------------

// The sample installation's environment for a program on Qt's offscreen platform, the benchmark and its
// children on two busy cores; false, the benchmark failed, where either is not to be had.
bool OffscreenOnBusyCores(benchmark::State& state, std::unique_ptr<CBusyCores>& cores,
                          QProcessEnvironment& environment) {
    SSampleInstallation& installation = SampleInstallation();
    if (!installation.ready) {
        state.SkipWithError(installation.error.c_str());
        return false;
    }
    if (!TakeBusyCores(state, cores)) {
        return false;
    }
    environment = test_process::WithoutTestVariables(installation.Environment());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return true;
}

// Starts the state driver with `arguments` in `environment` and reads what it says until `done`
// accepts it or a minute has passed; false (the driver killed) when it did not come.
bool StartUntil(test_process::CProgramProcess& driver, const QProcessEnvironment& environment,
                const QStringList& arguments, const std::function<bool(const std::string&)>& done,
                std::string& said) {
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start(QStringLiteral(ZEPHRA_STATE_DRIVER), arguments);
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (!done(said) && driver.state() != QProcess::NotRunning && Clock::now() < deadline) {
        driver.waitForReadyRead(100);
        said += driver.readAllStandardOutput().toStdString();
    }
    if (!done(said)) {
        driver.kill();
        driver.waitForFinished();
        return false;
    }
    return true;
}

// Sends SIGTERM and waits for the end: the time it took, or -1 (with `said` completed) when the program
// did not end normally.
double SigtermToEnd(test_process::CProgramProcess& driver, std::string& said) {
    const Clock::time_point from = Clock::now();
    ::kill(static_cast<pid_t>(driver.processId()), SIGTERM);
    const bool ended = driver.waitForFinished(120000);
    const double took = MillisecondsSince(from);
    said += driver.readAllStandardOutput().toStdString();
    if (!ended || driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0) {
        driver.kill();
        driver.waitForFinished();
        return -1;
    }
    return took;
}

// Sends SIGTERM and counts the time until the end among `quits`; false, the benchmark failed, when the
// program did not end with status 0 within `limit` ms.
bool CountSigtermToEnd(benchmark::State& state, test_process::CProgramProcess& driver, std::string& said,
                       double limit, CQuitTimes& quits) {
    const double took = SigtermToEnd(driver, said);
    state.SetIterationTime(std::max(took, 0.0) / 1000.0);
    if (took < 0) {
        state.SkipWithError(("the program did not end with status 0: " + said.substr(0, 3000)).c_str());
        return false;
    }
    if (!QuitWithin(state, took, limit)) {
        return false;
    }
    quits.Add(took);
    return true;
}

void BM_SigtermWithTheWindowsThreadHeld(benchmark::State& state, const char* hold) {
    std::unique_ptr<CBusyCores> cores;
    QProcessEnvironment environment;
    if (!OffscreenOnBusyCores(state, cores, environment)) {
        return;
    }
    environment.insert("ZEPHRA_TEST_HOLD", hold);
    const std::string shown = std::string(hold) == "now" ? "\nholding\n" : "\nready\n";
    CQuitTimes quits;
    for (auto _ : state) {
        test_process::CProgramProcess driver;
        std::string said;
        if (!StartUntil(
                driver, environment, {QStringLiteral("hold"), QStringLiteral("/selobj=1006")},
                [&](const std::string& text) { return text.find(shown) != std::string::npos; }, said)) {
            state.SkipWithError(("the window's thread was not held: " + said.substr(0, 2000)).c_str());
            return;
        }
        if (!CountSigtermToEnd(state, driver, said, kQuitLimitMs, quits)) {
            return;
        }
    }
    quits.Report(state);
}

struct SSlowWrite {
    const char* name;
    const char* command;    // of the state driver
    const char* confirmed;  // the driver's line before the write
    const char* file;       // the name of the file written
};

const SSlowWrite kSlowWrites[] = {
    {"Settings", "settingsok", "shown Settings", "user.json"},
    {"Pdf", "savepdf", "pdf dialog confirmed", "saved.pdf"},
};

void BM_SigtermDuringAWriteToASlowDisk(benchmark::State& state, const SSlowWrite& write) {
    std::unique_ptr<CBusyCores> cores;
    QProcessEnvironment environment;
    if (!OffscreenOnBusyCores(state, cores, environment)) {
        return;
    }
    const std::filesystem::path pdf = SampleInstallation().root.Path() / "saved.pdf";
    environment.insert("LD_PRELOAD", ZEPHRA_SLOW_FSYNC);
    environment.insert("ZEPHRA_TEST_SLOW_FSYNC_MS", QString::number(kSlowFlushMs));
    environment.insert("ZEPHRA_TEST_PDF", QString::fromStdString(pdf.string()));
    const std::string held = std::string("slow disk: holding the flush of ");
    CQuitTimes quits;
    for (auto _ : state) {
        std::filesystem::remove(pdf);
        test_process::CProgramProcess driver;
        std::string said;
        // The hold of the file's write after the confirmation.
        const auto writing = [&](const std::string& text) {
            const std::size_t confirmed = text.find(write.confirmed);
            for (std::size_t hold = confirmed == std::string::npos ? confirmed : text.find(held, confirmed);
                 hold != std::string::npos; hold = text.find(held, hold + 1)) {
                const std::size_t end = text.find('\n', hold);
                if (end != std::string::npos &&
                    text.substr(hold, end - hold).find(write.file) != std::string::npos) {
                    return true;
                }
            }
            return false;
        };
        if (!StartUntil(driver, environment,
                        {QString::fromLatin1(write.command), QStringLiteral("/selobj=1006")}, writing,
                        said)) {
            state.SkipWithError(("the write did not begin: " + said.substr(0, 3000)).c_str());
            return;
        }
        const double took = SigtermToEnd(driver, said);
        state.SetIterationTime(std::max(took, 0.0) / 1000.0);
        if (took < 0) {
            state.SkipWithError(("the program did not end normally: " + said.substr(0, 3000)).c_str());
            return;
        }
        // The flushes held from the one under way at the signal on come on top of the quit's own bound.
        int flushes = 0;
        for (std::size_t at = said.find(held, said.find(write.confirmed)); at != std::string::npos;
             at = said.find(held, at + 1)) {
            ++flushes;
        }
        if (!QuitWithin(state, took, kQuitLimitMs + flushes * kSlowFlushMs)) {
            return;
        }
        if (said.find("the quit waits for a file of the program's own being written") == std::string::npos) {
            state.SkipWithError(("the quit did not wait for the write: " + said.substr(0, 3000)).c_str());
            return;
        }
        quits.Add(took);
    }
    std::filesystem::remove(pdf);
    quits.Report(state);
}

// The folder that stops answering: the PDF is saved into it, and its server leaves the lookup of the
// PDF's temporary file without an answer.
void BM_SigtermDuringAWriteToAFolderThatStopsAnswering(benchmark::State& state) {
    std::unique_ptr<CBusyCores> cores;
    QProcessEnvironment environment;
    if (!OffscreenOnBusyCores(state, cores, environment)) {
        return;
    }
    CQuitTimes quits;
    int iteration = 0;
    for (auto _ : state) {
        // A folder of its own each time: the dialog opens in the folder last used, and the next start takes
        // over the record of the write given up.
        const std::filesystem::path mount =
            SampleInstallation().root.Path() / ("network-" + std::to_string(++iteration));
        environment.insert("ZEPHRA_TEST_PDF", QString::fromStdString((mount / "c.pdf").string()));
        const std::string givenUp = "the quit gives up writing " + (mount / "c.pdf").string();
        test_folders::CStalledFolder folder(ZEPHRA_STALLED_FOLDER, mount, ".c.pdf.");
        if (!folder.Error().empty()) {
            state.SkipWithError(folder.Error().c_str());
            return;
        }
        test_process::CProgramProcess driver;
        std::string said;
        if (!StartUntil(
                driver, environment, {QStringLiteral("savepdf"), QStringLiteral("/selobj=1006")},
                [](const std::string& text) {
                    return text.find("pdf dialog confirmed") != std::string::npos;
                },
                said) ||
            folder.WaitUntilStalled().empty()) {
            state.SkipWithError(("the write did not stall: " + said.substr(0, 3000)).c_str());
            return;
        }
        const Clock::time_point from = Clock::now();
        ::kill(static_cast<pid_t>(driver.processId()), SIGTERM);
        const auto deadline = from + std::chrono::minutes(1);
        while (said.find(givenUp) == std::string::npos && Clock::now() < deadline) {
            driver.waitForReadyRead(100);
            said += driver.readAllStandardOutput().toStdString();
        }
        const double took = MillisecondsSince(from);
        state.SetIterationTime(took / 1000.0);
        folder.Release();
        const bool ended = driver.waitForFinished(60000);
        said += driver.readAllStandardOutput().toStdString();
        if (said.find(givenUp) == std::string::npos || !ended ||
            driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0) {
            driver.kill();
            driver.waitForFinished();
            state.SkipWithError(("the quit did not give the write up: " + said.substr(0, 3000)).c_str());
            return;
        }
        if (!QuitWithin(state, took,
                        kQuitLimitMs + static_cast<double>(CQuitWatchdog::kStallBound.count()))) {
            return;
        }
        quits.Add(took);
    }
    quits.Report(state);
}

void BM_SigtermAtTheFirstMomentOfAStart(benchmark::State& state) {
    std::unique_ptr<CBusyCores> cores;
    QProcessEnvironment environment;
    if (!OffscreenOnBusyCores(state, cores, environment)) {
        return;
    }
    QString folders;
    for (int i = 0; i < 12000; ++i) {
        folders += QStringLiteral("/u%1:").arg(i);
    }
    environment.insert("XDG_DATA_DIRS", folders + QStringLiteral("/usr/share"));
    CQuitTimes quits;
    for (auto _ : state) {
        test_process::CProgramProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(ZEPHRA_PROGRAM), {});
        if (!program.waitForStarted()) {
            state.SkipWithError("the program did not start");
            return;
        }
        // Its main has begun once it has a second thread (the quit's watchdog, its first).
        const std::filesystem::path tasks = "/proc/" + std::to_string(program.processId()) + "/task";
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        for (std::error_code error; std::distance(std::filesystem::directory_iterator(tasks, error),
                                                  std::filesystem::directory_iterator()) < 2 &&
                                    !error && Clock::now() < deadline;) {
            std::this_thread::yield();
        }
        std::string said;
        if (!CountSigtermToEnd(state, program, said, kQuitLimitMs, quits)) {
            return;
        }
    }
    quits.Report(state);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);  // for QProcess
    for (const SState& which : kStates) {
        benchmark::RegisterBenchmark((std::string("BM_SigtermToEnd/") + which.name).c_str(),
                                     [&which](benchmark::State& state) { BM_SigtermToEnd(state, which); })
            ->UseManualTime()
            ->Iterations(IterationsOrOnce(5))
            ->Unit(benchmark::kMillisecond);
    }
    for (const SLoad& load : kLoads) {
        if (BenchRunsOnce() && load.heavy) {
            continue;
        }
        benchmark::RegisterBenchmark((std::string("BM_SigtermDuringLoad/") + load.name).c_str(),
                                     [&load](benchmark::State& state) { BM_SigtermDuringLoad(state, load); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    for (const SUserQuit& quit : kUserQuits) {
        if (BenchRunsOnce() && quit.heavy) {
            continue;
        }
        benchmark::RegisterBenchmark((std::string("BM_QuitFromTheFileTab/") + quit.name).c_str(),
                                     [&quit](benchmark::State& state) { BM_QuitFromTheFileTab(state, quit); })
            ->UseManualTime()
            ->Iterations(IterationsOrOnce(5))
            ->Unit(benchmark::kMillisecond);
    }
    for (const SUserQuit& quit : kQuitsAfterCtrlP) {
        if (BenchRunsOnce() && quit.heavy) {
            continue;
        }
        benchmark::RegisterBenchmark(
            (std::string("BM_SigtermAfterCtrlPWithoutPrintService/") + quit.name).c_str(),
            [&quit](benchmark::State& state) { BM_QuitFromTheFileTab(state, quit); })
            ->UseManualTime()
            ->Iterations(IterationsOrOnce(3))
            ->Unit(benchmark::kMillisecond);
    }
    for (int forwarded = 1; forwarded <= 8; ++forwarded) {
        // The suite runs the case whose setup dialog shows while it asks (3).
        if (BenchRunsOnce() && forwarded != 3) {
            continue;
        }
        benchmark::RegisterBenchmark(
            ("BM_SigtermAfterPrintAndSetupOnAStallingPrintService/" + std::to_string(forwarded)).c_str(),
            [forwarded](benchmark::State& state) {
                BM_SigtermAfterPrintAndSetupOnAStallingPrintService(state, forwarded);
            })
            ->UseManualTime()
            ->Iterations(IterationsOrOnce(3))
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* hold : {"now", "shutdown"}) {
        benchmark::RegisterBenchmark(
            (std::string("BM_SigtermWithTheWindowsThreadHeld/") +
             (hold == std::string("now") ? "Now" : "InTheShutDown"))
                .c_str(),
            [hold](benchmark::State& state) { BM_SigtermWithTheWindowsThreadHeld(state, hold); })
            ->UseManualTime()
            ->Iterations(IterationsOrOnce(3))
            ->Unit(benchmark::kMillisecond);
    }
    for (const SSlowWrite& write : kSlowWrites) {
        benchmark::RegisterBenchmark(
            (std::string("BM_SigtermDuringAWriteToASlowDisk/") + write.name).c_str(),
            [&write](benchmark::State& state) { BM_SigtermDuringAWriteToASlowDisk(state, write); })
            ->UseManualTime()
            ->Iterations(IterationsOrOnce(3))
            ->Unit(benchmark::kMillisecond);
    }
    // The folder that stops answering is a FUSE mount, which needs root (testing/stalled_folder.h).
    if (::geteuid() == 0) {
        benchmark::RegisterBenchmark("BM_SigtermDuringAWriteToAFolderThatStopsAnswering",
                                     BM_SigtermDuringAWriteToAFolderThatStopsAnswering)
            ->UseManualTime()
            ->Iterations(IterationsOrOnce(3))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_SigtermAtTheFirstMomentOfAStart", BM_SigtermAtTheFirstMomentOfAStart)
        ->UseManualTime()
        ->Iterations(IterationsOrOnce(5))
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    return status;
}
