// Start-up as the user meets it: each iteration starts a fresh process (this program again, as a
// child in one of its roles) and times it from the spawn until the first paint it waits for:
//   Startup/Frame:    the program on the sample library until its main window first paints;
//   Startup/General:  the same with selobj=1006 until the A320-200's General page is painted;
//   Startup/BareWindow: a bare QMainWindow until its first paint (the floor of any Qt program here);
//   Startup/FirstPickOfA380: the program on the sample library; the first pick of the A380 as early
//     as a user can make it (a click in the tree at the window's first paint: the tree reports it
//     after its 200 ms delay, while the event loop runs), from the document's select, as the left
//     form calls it, until its General page is painted. Against it, the counter later_pick_ms: in
//     another process, the A380 picked for the first time the same 200 ms after a pick of the A320
//     was painted, so its definition is read from the library as in the first pick, but the program
//     has painted a page before; and repeat_pick_ms: the median of picks of the A380 again right
//     after the A320, its definition cached.
//   Startup/LargeLibrary/<airplanes>: the program on a maker's library of that many airplanes (the
//     sample's copied under new ids, makers and series) until its main window first paints, against
//     the sample's in the same run; with it the time a quit takes while the tree's top level fills,
//     how long the top level takes to be in and the memory the program then holds (see the
//     benchmark).
//   Startup/HeavyLibrary: the program on the sample library whose first 31 definitions each expand to
//     32 MiB (just under what it reads of definitions in all) and whose group texts and a library
//     text are 10 to 50 MB: the time a quit takes while the tree reads those labels, how long the tree
//     takes to be in, and the memory the program holds then and at its peak.
//   Startup/QuitWhileLongTextsOpen: the program on the sample library whose library texts are 50 MB
//     each: the time a quit takes that comes as the library begins to open, and how long the start
//     takes until the main window first paints.
//   Startup/LongAttributeValues: the program on the sample library whose attribute rows hold values of
//     50 MB before, between and after their short ones, against the sample: how long until the main
//     window first paints, and what the process has read by then.
//   Startup/CheckedEnvironment: the program started as zephra starts, its environment settled first
//     (CStartEnvironment), until its main window first paints, with a data-folder list of 200,000
//     entries (the system's data folders in several spellings, a hundred data folders of the
//     benchmark's own with applications, MIME types and icons, and folders that are not there)
//     and a plugin path whose folder holds links to itself, to its parent and to /proc; against the
//     same start in the benchmark's own environment (counter plain_ms, over_plain_ms the difference of
//     the means), and the time the settling of the environment itself takes in both (check_ms,
//     plain_check_ms). The list is set by the child in its own environment (one variable of a
//     program's environment holds at most 128 KiB); the time it takes to make it is not counted.
// Children run offscreen and without the splash's one-second wait. The fixed waits of start-up (the
// splash wait, the 200 ms tree delay before a requested object is selected) are not work: the splash
// wait is left out (its one shortest round is measured and taken off) and reported as the counter
// splash_wait_ms; the measured tree wait of the General run and the splash round are taken off the
// time and reported as the counter fixed_waits_ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/left_form.h"
#include "app/object_tree_ctrl.h"
#include "app/start_environment.h"
#include "app/testing/peers.h"
#include "app/zephra_app.h"
#include "bench/bench_errors.h"
#include "bench/bench_once.h"
#include "bench/paint_counter.h"
#include "bench/sample_installation.h"
#include "document/update_hint.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "testing/test_waits.h"
#include "tools/zph-lib/testing/crafted_library_changes.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/sqlite_wrapper.h"

namespace {

constexpr double kSplashWaitMs = 1000.0;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// --- Children ------------------------------------------------------------------------------------

// Ends the child at the first paint that `done` accepts, printing the waits it measured.
class CPaintWatch : public QObject {
public:
    explicit CPaintWatch(std::function<bool(QObject*)> done) : m_done(std::move(done)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_finished && event->type() == QEvent::Paint && m_done(watched)) {
            m_finished = true;
            onDone();
        }
        return false;
    }
    double waitsMs = 0.0;
    std::function<double()> extraWaitsMs = [] { return 0.0; };
    // By default the child prints its line and ends.
    std::function<void()> onDone = [this] {
        std::printf("painted %.3f\n", waitsMs + extraWaitsMs());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    };

private:
    std::function<bool(QObject*)> m_done;
    bool m_finished = false;
};

// Measures the fixed wait of the requested object's selection: from the end of start-up until the
// document selects.
class CSelectionWatch : public CZephraDocObserver {
public:
    explicit CSelectionWatch(CPaintWatch& watch) : m_watch(watch) {}
    void OnDocumentUpdate(int hint) override {
        if (hint == HINT_SELECTION_CHANGED && !m_seen) {
            m_seen = true;
            m_watch.waitsMs = MillisecondsSince(ready);
        }
    }
    Clock::time_point ready;

private:
    CPaintWatch& m_watch;
    bool m_seen = false;
};

// A pick of the object as the left form makes it, until the viewport has been painted: ms, or -1.
double TimePick(CZephraApp& app, CPaintCounter& counter, unsigned objectId) {
    const int before = counter.paints;
    const auto start = Clock::now();
    if (!app.Document()->SelectObject(objectId, false)) {
        return -1.0;
    }
    while (counter.paints == before) {
        QApplication::processEvents();
        if (MillisecondsSince(start) > test_waits::kWaitMs) {
            return -1.0;
        }
    }
    return MillisecondsSince(start);
}

// Runs the event loop for a while, as the program does while the tree waits to report a click.
void RunEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// With `afterA320`, the A320 is picked and painted before the A380 is.
int RunPicks(int argc, char** argv, bool afterA320) {
    constexpr unsigned kA320 = 1006;
    constexpr unsigned kA380 = 1015;
    constexpr int kRepeats = 5;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SZephraAppOptions options;
    options.splashWaitMilliseconds = 0;
    options.installCrashHandler = false;
    CZephraApp* appPointer = nullptr;
    CPaintCounter counter;
    options.onStage = [&](const std::string& stage) {
        if (stage != "ready") {
            return;
        }
        QTimer::singleShot(0, [&] {
            CZephraApp& app = *appPointer;
            // The frame's first paint comes before the first pick, as the user waits for it.
            CPaintWatch framePainted([&](QObject* object) {
                return object->isWidgetType() && static_cast<QWidget*>(object)->window() == app.MainFrame();
            });
            bool painted = false;
            framePainted.onDone = [&painted] { painted = true; };
            QApplication::instance()->installEventFilter(&framePainted);
            const auto shown = Clock::now();
            while (!painted && MillisecondsSince(shown) < test_waits::kWaitMs) {
                QApplication::processEvents();
            }
            QApplication::instance()->removeEventFilter(&framePainted);
            app.View()->Preview().viewport()->installEventFilter(&counter);
            // A pick through the tree reaches the document no sooner than the tree's delay after
            // the click; the same wait comes before the A380 in both processes.
            if (afterA320) {
                RunEventLoopFor(CSelectObjectTreeCtrl::kSelectionDelayMs);
                TimePick(app, counter, kA320);
            }
            RunEventLoopFor(CSelectObjectTreeCtrl::kSelectionDelayMs);
            const double first = TimePick(app, counter, kA380);
            std::vector<double> repeats;
            for (int i = 0; i < kRepeats; ++i) {
                TimePick(app, counter, kA320);
                repeats.push_back(TimePick(app, counter, kA380));
            }
            std::sort(repeats.begin(), repeats.end());
            std::printf("picked %.3f %.3f\n", first, repeats[repeats.size() / 2]);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    };
    CZephraApp app(std::move(options));
    appPointer = &app;
    if (!app.InitInstance()) {
        return 1;
    }
    QApplication::exec();
    return app.ExitInstance();
}

int RunBareWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    CPaintWatch watch([](QObject* object) { return object->isWidgetType(); });
    application.installEventFilter(&watch);
    QMainWindow window;
    window.setCentralWidget(new QWidget());
    window.resize(1280, 860);
    window.show();
    return QApplication::exec();
}

// What a frame child does after its first paint.
enum class EAfterPaint {
    kEnd,        // ends
    kStay,       // runs on (until a signal ends it)
    kTreeFilled  // waits until the tree's table is built and its top level in, says so with the memory
                 // it holds, and ends
};

// "<resident> <peak>" of this process, in kB.
std::string ResidentMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    long resident = 0;
    long peak = 0;
    while (std::getline(status, line)) {
        std::sscanf(line.c_str(), "VmRSS: %ld", &resident);
        std::sscanf(line.c_str(), "VmHWM: %ld", &peak);
    }
    return std::to_string(resident) + " " + std::to_string(peak);
}

// `splashWaitMs`: how long the splash holds start-up; 0 for its least (one round). With `tellOpen` the
// child says "opening" as the library begins to open (the splash stage comes just before it) and
// "opened <ms>" with the time the open took once it has.
int RunProgram(int argc, char** argv, bool general, EAfterPaint after = EAfterPaint::kEnd,
               int splashWaitMs = 0, bool tellOpen = false) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SZephraAppOptions options;
    options.splashWaitMilliseconds = splashWaitMs;
    options.installCrashHandler = false;
    options.commandLine = general ? "selobj=1006" : "";
    CZephraApp* appPointer = nullptr;
    CPaintWatch watch([&](QObject* object) {
        if (appPointer == nullptr || appPointer->MainFrame() == nullptr || !object->isWidgetType()) {
            return false;
        }
        if (!general) {
            return static_cast<QWidget*>(object)->window() == appPointer->MainFrame();
        }
        CZephraView* view = appPointer->View();
        return view != nullptr && object == view->Preview().viewport() &&
               appPointer->Document()->HasSelection();
    });
    CSelectionWatch selection(watch);
    double splashRound = 0.0;
    Clock::time_point waitStart;
    Clock::time_point opening;
    options.onStage = [&](const std::string& stage) {
        if (tellOpen && stage == "splash") {
            std::printf("opening\n");
            std::fflush(stdout);
            opening = Clock::now();
        }
        if (tellOpen && stage == "splash wait") {
            std::printf("opened %.3f\n", MillisecondsSince(opening));
            std::fflush(stdout);
        }
        // The splash wait is a fixed wait even when shortened to its least (one round).
        if (stage == "splash wait") {
            waitStart = Clock::now();
        }
        if (stage == "splash waited") {
            splashRound = MillisecondsSince(waitStart);
        }
        if (stage == "frame" && general) {
            appPointer->Document()->AddObserver(&selection);
        }
        if (stage == "ready") {
            selection.ready = Clock::now();
        }
    };
    watch.extraWaitsMs = [&splashRound] { return splashRound; };
    if (after != EAfterPaint::kEnd || splashWaitMs > 0) {
        // The splash wait counts as the user waits for it.
        watch.onDone = [&watch, &splashRound, &appPointer, after, splashWaitMs] {
            std::printf("painted %.3f\n", splashWaitMs > 0 ? 0.0 : watch.waitsMs + splashRound);
            std::fflush(stdout);
            if (after == EAfterPaint::kEnd) {
                QCoreApplication::exit(0);
            } else if (after == EAfterPaint::kTreeFilled) {
                auto* poll = new QTimer(QCoreApplication::instance());
                QObject::connect(poll, &QTimer::timeout, [poll, &appPointer] {
                    CSelectObjectTreeCtrl& tree = appPointer->MainFrame()->LeftForm().Tree();
                    if (!tree.IsFilling() && !SObjectTreePeer::IsBuilding(tree)) {
                        poll->stop();
                        std::printf("filled %s\n", ResidentMemory().c_str());
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                    }
                });
                poll->start(5);
            }
        };
    }
    application.installEventFilter(&watch);
    CZephraApp app(std::move(options));
    appPointer = &app;
    if (!app.InitInstance()) {
        return 1;
    }
    QApplication::exec();
    if (app.Document() != nullptr) {
        app.Document()->RemoveObserver(&selection);
    }
    application.removeEventFilter(&watch);
    return app.ExitInstance();
}

// The data-folder list of `entries` entries the heavy environment gives, cycling through the system's
// data folders in several spellings, the data folders below `folder` and folders that are not there.
std::string DataFolderList(const std::string& folder, int entries) {
    std::string list;
    for (int i = 0; i < entries; ++i) {
        list += i == 0 ? "" : ":";
        switch (i % 7) {
            case 0:
                list += "/usr/share";
                break;
            case 1:
                list += "/usr/share/";
                break;
            case 2:
                list += "/usr//share";
                break;
            case 3:
                list += "/usr/local/share/";
                break;
            case 4:
            case 5:
                list += folder + "/data" + std::to_string(i % 100) + (i % 7 == 5 ? "/" : "");
                break;
            default:
                list += "/nonexistent/" + std::to_string(i);
        }
    }
    return list;
}

// As zephra starts: the environment settled before Qt starts, then the program until its main window
// first paints. With a `folder`, the heavy environment first: the data-folder list of `entries`
// entries and the plugin path `folder`/plugins. Says "settled <ms> <ms>" once the environment is
// settled: the time that took, and the time the child took to make its heavy environment (which an
// exec hands a program at no cost of its own).
int RunSettledProgram(int argc, char** argv, const char* folder, int entries) {
    const auto listing = Clock::now();
    if (folder != nullptr) {
        ::setenv("XDG_DATA_DIRS", DataFolderList(folder, entries).c_str(), 1);
        ::setenv("QT_PLUGIN_PATH", (std::string(folder) + "/plugins").c_str(), 1);
    }
    const double listedMs = MillisecondsSince(listing);
    const auto start = Clock::now();
    const CStartEnvironment environment;
    std::printf("settled %.3f %.3f\n", MillisecondsSince(start), listedMs);
    std::fflush(stdout);
    return RunProgram(argc, argv, false);
}

// --- Parent --------------------------------------------------------------------------------------

std::string g_self;

// Spawns the child role on the installation until it has printed `lines` lines: those lines, and the
// time from the spawn to the last. With `quitMs`, the child is then sent SIGTERM (`quitDelayMs` after
// the last line) and `quitMs` is the time until it has ended.
bool SpawnUntilLines(const SSampleInstallation& installation, const QStringList& role, int lines,
                     std::string& output, std::string& error, double* elapsedMs = nullptr,
                     double* quitMs = nullptr, double quitDelayMs = 0.0) {
    QProcessEnvironment environment = installation.Environment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(environment);
    const auto start = Clock::now();
    child.start(QString::fromStdString(g_self), role);
    output.clear();
    while (std::count(output.begin(), output.end(), '\n') < lines) {
        if (!child.waitForReadyRead(test_waits::kWaitMs)) {
            error = std::string("the child ended without its lines: ") + output +
                    child.readAllStandardError().toStdString();
            child.kill();
            child.waitForFinished();
            return false;
        }
        output += child.readAllStandardOutput().toStdString();
    }
    if (elapsedMs != nullptr) {
        *elapsedMs = MillisecondsSince(start);
    }
    if (quitMs != nullptr) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(quitDelayMs));
        const auto signalled = Clock::now();
        ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
        child.waitForFinished(test_waits::kWaitMs);
        *quitMs = MillisecondsSince(signalled);
    }
    child.waitForFinished(test_waits::kWaitMs);
    return true;
}

bool SpawnUntilLine(const char* role, std::string& output, std::string& error, double* elapsedMs = nullptr) {
    return SpawnUntilLines(SampleInstallation(), {QString::fromLatin1(role)}, 1, output, error, elapsedMs);
}

// Spawns the child role; the time from the spawn to its paint line, and the waits it reported.
bool SpawnUntilPainted(const QStringList& role, double& elapsedMs, double& waitsMs, std::string& error,
                       const SSampleInstallation& installation = SampleInstallation()) {
    std::string output;
    if (!SpawnUntilLines(installation, role, 1, output, error, &elapsedMs)) {
        return false;
    }
    waitsMs = 0.0;
    std::sscanf(output.c_str(), "painted %lf", &waitsMs);
    return true;
}

void Run(benchmark::State& state, const char* role, bool reportSplash) {
    if (!SampleInstallation().ready) {
        state.SkipWithError(SampleInstallation().error.c_str());
        return;
    }
    double waitsTotal = 0.0;
    for (auto _ : state) {
        double elapsed = 0.0;
        double waits = 0.0;
        std::string error;
        if (!SpawnUntilPainted({QString::fromLatin1(role)}, elapsed, waits, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        waitsTotal += waits;
        state.SetIterationTime((elapsed - waits) / 1000.0);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["fixed_waits_ms"] = iterations > 0 ? waitsTotal / iterations : 0.0;
    if (reportSplash) {
        state.counters["splash_wait_ms"] = kSplashWaitMs;
    }
}

// Runs a picks child: the time of its A380 pick and the median of its repeated A380 picks.
bool RunPicksChild(const char* role, double& pick, double& repeat, std::string& error) {
    std::string output;
    if (!SpawnUntilLine(role, output, error)) {
        return false;
    }
    if (std::sscanf(output.c_str(), "picked %lf %lf", &pick, &repeat) != 2 || pick < 0.0 || repeat < 0.0) {
        error = "the child did not pick: " + output;
        return false;
    }
    return true;
}

void BM_Startup_FirstPickOfA380(benchmark::State& state) {
    if (!SampleInstallation().ready) {
        state.SkipWithError(SampleInstallation().error.c_str());
        return;
    }
    double laterTotal = 0.0;
    double repeatTotal = 0.0;
    for (auto _ : state) {
        double first = 0.0;
        double later = 0.0;
        double repeat = 0.0;
        double ignored = 0.0;
        std::string error;
        if (!RunPicksChild("--child-picks-first", first, repeat, error) ||
            !RunPicksChild("--child-picks-after-a320", later, ignored, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        laterTotal += later;
        repeatTotal += repeat;
        state.SetIterationTime(first / 1000.0);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["later_pick_ms"] = laterTotal / iterations;
    state.counters["repeat_pick_ms"] = repeatTotal / iterations;
}

// A maker's library of range(0) airplanes (the sample's copied), against the sample in turn. The
// time: from the spawn to the main window's first paint as the user meets it, the splash's
// one-second wait included (counters sample_ms, the sample's, and vs_sample, the ratio of the two
// means); work_vs_sample, the same ratio without the fixed waits (Startup/Frame's measure). quit_ms:
// from SIGTERM at the first paint, while the tree's top level still fills, until the process has
// ended. filled_ms: from the spawn until the top level is in and the table built, its ranked entries
// too (no splash wait), with the process's resident memory then (rss_mb) and its peak until then
// (peak_mb).
void BM_Startup_LargeLibrary(benchmark::State& state) {
    const SSampleInstallation& large = GeneratedInstallation(static_cast<int>(state.range(0)));
    for (const SSampleInstallation* installation : {&std::as_const(SampleInstallation()), &large}) {
        if (!installation->ready) {
            state.SkipWithError(installation->error.c_str());
            return;
        }
    }
    // The user's wait; a short one when the test suite only runs the benchmark through.
    const QStringList asUser = {"--child-frame-waits", BenchRunsOnce() ? "20" : "1000"};
    const QStringList frame = {"--child-frame"};
    double sampleTotal = 0.0;
    double largeTotal = 0.0;
    double sampleWorkTotal = 0.0;
    double largeWorkTotal = 0.0;
    double quitTotal = 0.0;
    double filledTotal = 0.0;
    double residentTotal = 0.0;
    double peakTotal = 0.0;
    for (auto _ : state) {
        double sample = 0.0;
        double mine = 0.0;
        double sampleWork = 0.0;
        double sampleWaits = 0.0;
        double mineWork = 0.0;
        double waits = 0.0;
        double ignored = 0.0;
        double painted = 0.0;
        double quit = 0.0;
        double filled = 0.0;
        std::string output;
        std::string error;
        if (!SpawnUntilPainted(asUser, sample, ignored, error) ||
            !SpawnUntilPainted(asUser, mine, ignored, error, large) ||
            !SpawnUntilPainted(frame, sampleWork, sampleWaits, error) ||
            !SpawnUntilPainted(frame, mineWork, waits, error, large) ||
            !SpawnUntilLines(large, {"--child-frame-stays"}, 1, output, error, &painted, &quit) ||
            !SpawnUntilLines(large, {"--child-tree-filled"}, 2, output, error, &filled)) {
            state.SkipWithError(error.c_str());
            return;
        }
        long resident = 0;
        long peak = 0;
        std::sscanf(output.substr(output.find("filled")).c_str(), "filled %ld %ld", &resident, &peak);
        sampleTotal += sample;
        largeTotal += mine;
        sampleWorkTotal += sampleWork - sampleWaits;
        largeWorkTotal += mineWork - waits;
        quitTotal += quit;
        filledTotal += filled;
        residentTotal += static_cast<double>(resident) / 1024.0;
        peakTotal += static_cast<double>(peak) / 1024.0;
        state.SetIterationTime(mine / 1000.0);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["sample_ms"] = sampleTotal / iterations;
    state.counters["vs_sample"] = largeTotal / sampleTotal;
    state.counters["work_vs_sample"] = largeWorkTotal / sampleWorkTotal;
    state.counters["quit_ms"] = quitTotal / iterations;
    state.counters["filled_ms"] = filledTotal / iterations;
    state.counters["rss_mb"] = residentTotal / iterations;
    state.counters["peak_mb"] = peakTotal / iterations;
}

// 31 definitions of 32 MiB of zeros (32 KiB each when packed), three group texts of 10, 30 and 50 MB and
// a library text of 50 MB named by a fourth group.
std::string HeavyLibraryChange() {
    return sample_testing::DefinitionsJustWithinTheirBoundChange() + ";" + sample_testing::LargeTextsChange();
}

// The time: from SIGTERM at the main window's first paint, while the tree reads the labels of the large
// definitions, until the process has ended (as quit_ms of Startup/LargeLibrary). filled_ms: from the
// spawn until the tree's top level is in, with the resident memory then (rss_mb) and the peak until
// then (peak_mb).
void BM_Startup_HeavyLibrary(benchmark::State& state) {
    const SSampleInstallation& heavy = ChangedSampleInstallation(HeavyLibraryChange());
    if (!heavy.ready) {
        state.SkipWithError(heavy.error.c_str());
        return;
    }
    double filledTotal = 0.0;
    double residentTotal = 0.0;
    double peakTotal = 0.0;
    for (auto _ : state) {
        double painted = 0.0;
        double quit = 0.0;
        double filled = 0.0;
        std::string output;
        std::string error;
        if (!SpawnUntilLines(heavy, {"--child-frame-stays"}, 1, output, error, &painted, &quit) ||
            !SpawnUntilLines(heavy, {"--child-tree-filled"}, 2, output, error, &filled)) {
            state.SkipWithError(error.c_str());
            return;
        }
        long resident = 0;
        long peak = 0;
        std::sscanf(output.substr(output.find("filled")).c_str(), "filled %ld %ld", &resident, &peak);
        filledTotal += filled;
        residentTotal += static_cast<double>(resident) / 1024.0;
        peakTotal += static_cast<double>(peak) / 1024.0;
        state.SetIterationTime(quit / 1000.0);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["filled_ms"] = filledTotal / iterations;
    state.counters["rss_mb"] = residentTotal / iterations;
    state.counters["peak_mb"] = peakTotal / iterations;
}

// The sample library whose library texts are 50 MB each (all of them; two when the suite only runs
// the benchmark through). The time: from SIGTERM at a moment of the open until the process has ended,
// the longest of SIGTERMs a quarter, half and three quarters into the open (open_ms: how long the open
// takes, from the splash stage, which comes just before it, until it has ended).
void BM_Startup_QuitWhileLongTextsOpen(benchmark::State& state) {
    const SSampleInstallation& installation =
        ChangedSampleInstallation(sample_testing::LongLibraryTextsChange(BenchRunsOnce() ? 2 : -1));
    if (!installation.ready) {
        state.SkipWithError(installation.error.c_str());
        return;
    }
    double openTotal = 0.0;
    for (auto _ : state) {
        std::string output;
        std::string error;
        double ignored = 0.0;
        double open = 0.0;
        if (!SpawnUntilLines(installation, {"--child-opening"}, 2, output, error, nullptr, &ignored) ||
            std::sscanf(output.substr(output.find("opened")).c_str(), "opened %lf", &open) != 1) {
            state.SkipWithError(("the open was not told: " + output + error).c_str());
            return;
        }
        double longest = 0.0;
        for (const double share : {0.25, 0.5, 0.75}) {
            double quit = 0.0;
            if (!SpawnUntilLines(installation, {"--child-opening"}, 1, output, error, nullptr, &quit,
                                 share * open)) {
                state.SkipWithError(error.c_str());
                return;
            }
            longest = std::max(longest, quit);
        }
        openTotal += open;
        state.SetIterationTime(longest / 1000.0);
    }
    state.counters["open_ms"] = openTotal / static_cast<double>(state.iterations());
}

// Spawns the child that stays after its main window's first paint on the installation: the time from
// the spawn until it painted, and the bytes it has read by then (rchar of /proc/<pid>/io); it is then
// ended.
bool SpawnUntilPaintedReading(const SSampleInstallation& installation, double& elapsedMs, double& readBytes,
                              std::string& error) {
    QProcessEnvironment environment = installation.Environment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(environment);
    const auto start = Clock::now();
    child.start(QString::fromStdString(g_self), {QStringLiteral("--child-frame-stays")});
    std::string output;
    while (output.find('\n') == std::string::npos) {
        if (!child.waitForReadyRead(300000)) {
            error =
                "the child ended without painting: " + output + child.readAllStandardError().toStdString();
            child.kill();
            child.waitForFinished();
            return false;
        }
        output += child.readAllStandardOutput().toStdString();
    }
    elapsedMs = MillisecondsSince(start);
    std::ifstream io("/proc/" + std::to_string(child.processId()) + "/io");
    std::string line;
    readBytes = -1;
    while (std::getline(io, line)) {
        if (line.rfind("rchar:", 0) == 0) {
            readBytes = std::stod(line.substr(6));
        }
    }
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    child.waitForFinished(60000);
    return readBytes >= 0;
}

// The sample library whose attribute rows hold values of 50 MB (1 MB when the suite only runs the
// benchmark through), against the unchanged sample in turn, both unencrypted. The time: from the spawn
// until the main window first paints (counters sample_ms, the sample's, and vs_sample, the ratio of the
// means); read_mb, what the program has read by then, against file_mb, the library file's size, and
// sample_read_mb, the sample's.
void BM_Startup_LongAttributeValues(benchmark::State& state) {
    const SSampleInstallation& sample = ChangedSampleInstallation("");
    const SSampleInstallation& longValues = ChangedSampleInstallation(
        sample_testing::LongAttributeValuesChange(BenchRunsOnce() ? 1'000'000 : 50'000'000));
    for (const SSampleInstallation* installation : {&sample, &longValues}) {
        if (!installation->ready) {
            state.SkipWithError(installation->error.c_str());
            return;
        }
    }
    double sampleTotal = 0.0;
    double longTotal = 0.0;
    double sampleRead = 0.0;
    double longRead = 0.0;
    for (auto _ : state) {
        double sampleMs = 0.0;
        double longMs = 0.0;
        double sampleBytes = 0.0;
        double longBytes = 0.0;
        std::string error;
        if (!SpawnUntilPaintedReading(sample, sampleMs, sampleBytes, error) ||
            !SpawnUntilPaintedReading(longValues, longMs, longBytes, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        sampleTotal += sampleMs;
        longTotal += longMs;
        sampleRead += sampleBytes;
        longRead += longBytes;
        state.SetIterationTime(longMs / 1000.0);
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double mb = 1024.0 * 1024.0;
    state.counters["sample_ms"] = sampleTotal / iterations;
    state.counters["vs_sample"] = longTotal / sampleTotal;
    state.counters["read_mb"] = longRead / iterations / mb;
    state.counters["sample_read_mb"] = sampleRead / iterations / mb;
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(
                                    longValues.root.Path() / "data/SOD" / CSODefDBReader::kLibraryFileName)) /
                                mb;
}

// The folder of the heavy environment: a hundred data folders with applications, MIME types and
// icons (no fonts, which fontconfig would read in a user's own run, whatever the checks), and a plugin
// folder whose "styles" holds two links to itself, one to its parent and one
// to /proc beside a plugin file. Made once, removed when the program ends.
const std::filesystem::path& HeavyEnvironmentFolder() {
    static const CTempFolder folder;
    static const bool made = [] {
        namespace fs = std::filesystem;
        for (int i = 0; i < 100; ++i) {
            const fs::path data = folder.Path() / ("data" + std::to_string(i));
            for (const char* sub : {"applications", "mime/packages", "icons/hicolor"}) {
                fs::create_directories(data / sub);
                for (int file = 0; file < 20; ++file) {
                    std::ofstream(data / sub / ("f" + std::to_string(file))) << "x";
                }
            }
        }
        const fs::path styles = folder.Path() / "plugins/styles";
        fs::create_directories(styles);
        std::ofstream(styles / "libzstyle.so.txt") << "x";
        fs::create_directory_symlink(".", styles / "a");
        fs::create_directory_symlink(".", styles / "b");
        fs::create_directory_symlink("..", styles / "up");
        fs::create_directory_symlink("/proc", styles / "proc");
        return true;
    }();
    (void)made;
    return folder.Path();
}

// The time: from the spawn until the main window first paints, in the heavy environment.
void BM_Startup_CheckedEnvironment(benchmark::State& state) {
    if (!SampleInstallation().ready) {
        state.SkipWithError(SampleInstallation().error.c_str());
        return;
    }
    const QString heavy = QString::fromStdString(HeavyEnvironmentFolder().string());
    double plainTotal = 0.0;
    double heavyTotal = 0.0;
    double plainCheckTotal = 0.0;
    double heavyCheckTotal = 0.0;
    for (auto _ : state) {
        double plain = 0.0;
        double mine = 0.0;
        std::string plainOutput;
        std::string heavyOutput;
        std::string error;
        if (!SpawnUntilLines(SampleInstallation(), {"--child-settled"}, 2, plainOutput, error, &plain) ||
            !SpawnUntilLines(SampleInstallation(), {"--child-settled", heavy, "200000"}, 2, heavyOutput,
                             error, &mine)) {
            state.SkipWithError(error.c_str());
            return;
        }
        double plainCheck = 0.0;
        double heavyCheck = 0.0;
        double plainListed = 0.0;
        double listed = 0.0;
        std::sscanf(plainOutput.c_str(), "settled %lf %lf", &plainCheck, &plainListed);
        std::sscanf(heavyOutput.c_str(), "settled %lf %lf", &heavyCheck, &listed);
        mine -= listed;
        plainTotal += plain - plainListed;
        heavyTotal += mine;
        plainCheckTotal += plainCheck;
        heavyCheckTotal += heavyCheck;
        state.SetIterationTime(mine / 1000.0);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plainTotal / iterations;
    state.counters["over_plain_ms"] = (heavyTotal - plainTotal) / iterations;
    state.counters["check_ms"] = heavyCheckTotal / iterations;
    state.counters["plain_check_ms"] = plainCheckTotal / iterations;
}

void BM_Startup_Frame(benchmark::State& state) {
    Run(state, "--child-frame", true);
}
void BM_Startup_General(benchmark::State& state) {
    Run(state, "--child-general", true);
}
void BM_Startup_BareWindow(benchmark::State& state) {
    Run(state, "--child-bare", false);
}

BENCHMARK(BM_Startup_BareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(10));
BENCHMARK(BM_Startup_Frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(IterationsOrOnce(10));
BENCHMARK(BM_Startup_General)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(10));
BENCHMARK(BM_Startup_LargeLibrary)
    ->Arg(100)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(5));
BENCHMARK(BM_Startup_HeavyLibrary)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(3));
BENCHMARK(BM_Startup_QuitWhileLongTextsOpen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(5));
BENCHMARK(BM_Startup_LongAttributeValues)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(3));
BENCHMARK(BM_Startup_CheckedEnvironment)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(10));
BENCHMARK(BM_Startup_FirstPickOfA380)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(10));

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        const std::string role = argv[1];
        if (role == "--child-bare") {
            return RunBareWindow(argc, argv);
        }
        if (role == "--child-picks-first" || role == "--child-picks-after-a320") {
            return RunPicks(argc, argv, role == "--child-picks-after-a320");
        }
        if (role == "--child-settled") {
            return RunSettledProgram(argc, argv, argc >= 4 ? argv[2] : nullptr,
                                     argc >= 4 ? std::atoi(argv[3]) : 0);
        }
        if (role == "--child-frame" || role == "--child-general") {
            return RunProgram(argc, argv, role == "--child-general");
        }
        if (role == "--child-frame-waits" && argc >= 3) {
            return RunProgram(argc, argv, false, EAfterPaint::kEnd, std::atoi(argv[2]));
        }
        if (role == "--child-opening") {
            return RunProgram(argc, argv, false, EAfterPaint::kStay, 0, true);
        }
        if (role == "--child-frame-stays" || role == "--child-tree-filled") {
            return RunProgram(argc, argv, false,
                              role == "--child-frame-stays" ? EAfterPaint::kStay : EAfterPaint::kTreeFilled);
        }
    }
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    return status;
}
