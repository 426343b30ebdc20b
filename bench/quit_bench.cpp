// How soon SIGTERM ends the program in a state that waits for the user or the network: the program
// (the state driver of the start-up tests, which is the program with its windows told on standard
// output) on the sample installation, on Qt's offscreen platform, brought into the state and sent
// SIGTERM; the figure runs from the signal until the process has ended. The tests only check that it
// ends, normally and storing nothing; the time is this benchmark's. Some states are windows over
// windows, each running a loop of its own.
//
//   BM_SigtermToEnd/<state>   quit_ms, the mean of the iterations; slowest_quit_ms
#include <benchmark/benchmark.h>
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bench/bench_errors.h"
#include "bench/bench_once.h"
#include "bench/sample_installation.h"
#include "testing/tls_test_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct SState {
    const char* name;
    const char* command;  // of the state driver
    const char* shown;    // the driver's line that tells the state is reached
    bool slowService;     // Check Now waits on an update service that answers one byte a second
};

const SState kStates[] = {
    {"SplashWait", "splash", "stage splash wait", false},
    {"SettingsDialog", "settings", "shown Settings", false},
    // Windows over windows: the colour choice and the update check's answer over Settings.
    {"ColourChoiceOverSettings", "settingscolor", "shown Select Color", false},
    {"UpdateAnswerOverSettings", "checknow", "shown Automatic Updates Notification", false},
    {"AboutBox", "about", "shown About", false},
    {"CheckNowWaitingOnASlowService", "checknow", "shown Automatic Updates Notification", true},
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
    QProcessEnvironment environment = installation.Environment();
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
    double total = 0;
    double slowest = 0;
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QProcess driver;
        driver.setProcessEnvironment(environment);
        driver.start(QStringLiteral(ZEPHRA_STATE_DRIVER), {QString::fromLatin1(which.command)});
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
        total += took;
        slowest = std::max(slowest, took);
        ++iterations;
    }
    state.counters["quit_ms"] = iterations > 0 ? total / iterations : 0;
    state.counters["slowest_quit_ms"] = slowest;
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
    benchmark::Initialize(&argc, argv);
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    return status;
}
