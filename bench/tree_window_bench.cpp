// The object tree a user waits for at start-up: the program on an X server (Xvfb with openbox) with a
// maker's library of range(0) airplanes (the sample's copied under new ids, makers and series), against
// the sample library in the same iteration. Each figure starts when the program's process is spawned
// and ends when the pixels are on the X server: the program (this benchmark again, as a child, run as
// zephra runs it) stamps the tree's paint once its top level is in and the first top-level item's
// entries with it, once Qt has flushed the window to the server and a round trip to it has come back.
//   Time, tree_ms         the large library's tree painted, the splash's one-second wait counted as
//                         the user meets it; sample_ms the sample's, vs_sample the ratio of the means;
//   work_ms, work_vs_sample the same without the splash's wait (its least, one round);
//   ranked_ms             until the whole table is built, its ranked entries too (no splash wait);
//   peak_mb               the large library's peak resident memory from the start until the table is
//                         built and a page is shown (its first airplane picked in the tree);
//                         sample_peak_mb the sample's.
//   search_ms             the search box's list for "A3" (the Airbus types) on the server, from its
//                         500 ms delay's end; search_entries the entries it lists; sample_search_ms.
//   stall_ms              the longest time the window's thread went without turning its event loop
//                         (so without painting or taking input), from its first turn until the tree is
//                         painted, with the splash's one-second wait (the longest of the iterations);
//                         sample_stall_ms the sample's; first_turn_ms from the spawn to that first turn.
//                         The stage start-up was in when the longest stall began is printed.
// A child prints "stall <first turn ns> <longest stall ns> <stage>" and "tree <ns>" (steady clock, the
// same for both processes), then "ranked <ns>", "page <peak kB>" and
// "search <delay ended ns> <list painted ns> <entries>".
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/object_tree_ctrl.h"
#include "app/testing/peers.h"
#include "app/testing/tree_waits.h"
#include "app/zephra_app.h"
#include "bench/bench_errors.h"
#include "bench/bench_once.h"
#include "bench/sample_installation.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "testing/test_waits.h"
#include "testing/x_desktop/x_desktop.h"
#include "widgets/top_bar.h"
#include "widgets/tt_combo_box.h"

// After Qt: its headers must come before anything of X.
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The peak resident memory of this process, kB.
long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    long peak = 0;
    while (std::getline(status, line)) {
        std::sscanf(line.c_str(), "VmHWM: %ld", &peak);
    }
    return peak;
}

// A round trip to the X server: it has carried out every request sent before the answer.
void RoundTrip() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr) {
        xcb_connection_t* connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// --- Child: the program ---------------------------------------------------------------------------

// The longest time the thread goes without turning its event loop: a timer due every millisecond
// fires at each turn, and the time between two of its firings, less the millisecond, is a stall.
class CStallWatch : public QObject {
public:
    CStallWatch() {
        connect(&m_beat, &QTimer::timeout, this, [this] { Beat(); });
        m_beat.setTimerType(Qt::PreciseTimer);
        m_beat.start(kBeatMs);
    }
    // The stage start-up has reached, named with the longest stall that begins in it.
    void Stage(const std::string& stage) { m_stage = stage; }
    // Stops watching and says what it saw.
    void Tell() {
        Beat();
        m_beat.stop();
        Say("stall " + std::to_string(m_firstNs) + " " + std::to_string(m_longestNs) + " " +
            (m_longestStage.empty() ? std::string("-") : m_longestStage));
    }

private:
    static constexpr int kBeatMs = 1;
    void Beat() {
        const long long now = NowNs();
        if (m_lastNs == 0) {
            m_firstNs = now;
        } else if (const long long stall = now - m_lastNs - kBeatMs * 1'000'000LL; stall > m_longestNs) {
            m_longestNs = stall;
            m_longestStage = m_lastStage;
        }
        m_lastNs = now;
        m_lastStage = m_stage;
    }
    QTimer m_beat;
    long long m_firstNs = 0;
    long long m_lastNs = 0;
    long long m_longestNs = 0;
    std::string m_stage = "start";
    std::string m_lastStage;
    std::string m_longestStage;
};

// Watches the tree: stamps its first paint with the top level in, waits for the whole table, picks the
// first airplane and tells the peak memory once its page is painted.
class CTreeWatch : public QObject {
public:
    CTreeWatch(CZephraApp& app, CStallWatch& stalls) : m_app(app), m_stalls(stalls) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_searchTyped && m_searchFiredNs == 0 && event->type() == QEvent::Timer) {
            // The search box's delay: the one single-shot timer of that interval.
            const auto* timer = qobject_cast<QTimer*>(watched);
            if (timer != nullptr && timer->isSingleShot() && timer->interval() == kSearchDelayMs) {
                m_searchFiredNs = NowNs();
            }
        }
        if (event->type() != QEvent::Paint || m_app.MainFrame() == nullptr) {
            return false;
        }
        CTTComboBox& box = *m_app.MainFrame()->TopBar().SearchBox();
        if (m_searchFiredNs != 0 && !m_listSeen && watched == box.view()->viewport() && box.count() > 0) {
            m_listSeen = true;
            QTimer::singleShot(0, this, [this, &box] {
                RoundTrip();
                Say("search " + std::to_string(m_searchFiredNs) + " " + std::to_string(NowNs()) + " " +
                    std::to_string(box.count()));
                QCoreApplication::exit(0);
            });
        }
        CSelectObjectTreeCtrl& tree = m_app.MainFrame()->LeftForm().Tree();
        if (!m_treeSeen && watched == tree.viewport() && TopLevelIn(tree)) {
            m_treeSeen = true;
            // Qt flushes the window to the server after it has painted its widgets.
            QTimer::singleShot(0, this, [this] {
                RoundTrip();
                m_stalls.Tell();
                Say("tree " + std::to_string(NowNs()));
                WaitForRanked();
            });
        }
        if (m_picked && !m_pageSeen && m_app.View() != nullptr &&
            watched == m_app.View()->Preview().viewport() && m_app.Document()->HasSelection()) {
            m_pageSeen = true;
            QTimer::singleShot(0, this, [this] {
                RoundTrip();
                Say("page " + std::to_string(PeakKilobytes()));
                Search();
            });
        }
        return false;
    }

private:
    // The top level's rows and those of its first item, which opens with it.
    static bool TopLevelIn(CSelectObjectTreeCtrl& tree) {
        return !tree.IsLoading(tree.invisibleRootItem()) && tree.topLevelItemCount() > 0 &&
               !tree.IsLoading(tree.topLevelItem(0)) && tree.topLevelItem(0)->childCount() > 0;
    }

    void WaitForRanked() {
        CSelectObjectTreeCtrl& tree = m_app.MainFrame()->LeftForm().Tree();
        if (SObjectTreePeer::IsBuilding(tree)) {
            QTimer::singleShot(5, this, [this] { WaitForRanked(); });
            return;
        }
        Say("ranked " + std::to_string(NowNs()));
        // The first airplane as a user finds it: its group, its title, the object.
        QTreeWidgetItem* object = tree_testing::OpenDownTo(tree, QString());
        if (object == nullptr) {
            Say("failed: no object in the tree");
            QCoreApplication::exit(1);
            return;
        }
        m_picked = true;
        tree.setCurrentItem(object);  // reported after the tree's delay
    }

    // Types the search text into the search box, as a user's keys reach it.
    void Search() {
        CTTComboBox& box = *m_app.MainFrame()->TopBar().SearchBox();
        box.setFocus(Qt::OtherFocusReason);
        m_searchTyped = true;
        for (const QChar c : QString::fromLatin1(kSearchText)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box.lineEdit(), &press);
        }
    }

    static constexpr int kSearchDelayMs = 500;
    static constexpr const char* kSearchText = "A3";

    CZephraApp& m_app;
    CStallWatch& m_stalls;
    bool m_treeSeen = false;
    bool m_picked = false;
    bool m_pageSeen = false;
    bool m_searchTyped = false;
    long long m_searchFiredNs = 0;
    bool m_listSeen = false;
};

// `splashWaitMs` < 0: the program's own wait.
int RunChild(int argc, char** argv, int splashWaitMs) {
    QApplication application(argc, argv);
    CStallWatch stalls;
    QApplication::setApplicationName(QStringLiteral("Zephra"));
    SZephraAppOptions options;
    if (splashWaitMs >= 0) {
        options.splashWaitMilliseconds = splashWaitMs;
    }
    options.installCrashHandler = false;
    options.onStage = [&stalls](const std::string& stage) { stalls.Stage(stage); };
    CZephraApp app(std::move(options));
    CTreeWatch watch(app, stalls);
    application.installEventFilter(&watch);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    QApplication::exec();
    application.removeEventFilter(&watch);
    return app.ExitInstance();
}

// --- Parent ----------------------------------------------------------------------------------------

std::string g_self;

struct SRun {
    double firstTurnMs = 0.0;
    double stallMs = 0.0;
    std::string stallStage;
    double treeMs = 0.0;
    double rankedMs = 0.0;
    double peakMb = 0.0;
    double searchMs = 0.0;
    int entries = 0;
};

// Reads the child's lines until one starts with `word` (or "failed"), up to `milliseconds`.
std::optional<std::string> LineStarting(QProcess& child, std::string& buffer, const std::string& word,
                                        int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        for (std::size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (line.rfind(word + " ", 0) == 0 || line.rfind("failed", 0) == 0) {
                return line;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !child.waitForReadyRead(static_cast<int>(left))) {
            return std::nullopt;
        }
        buffer += child.readAllStandardOutput().toStdString();
    }
}

// The program on a fresh desktop with the installation, from its spawn to the tree painted and, with
// `toPage`, on to the whole table and a page.
bool RunProgram(const SSampleInstallation& installation, const QString& splashWait, bool toPage, SRun& run,
                std::string& error) {
    CXDesktop desktop(1400, 900);
    if (!desktop.Ready()) {
        error = desktop.Error();
        return false;
    }
    QProcess child;
    child.setProcessEnvironment(desktop.ForProgram(installation.Environment()));
    const long long start = NowNs();
    child.start(QString::fromStdString(g_self), {QStringLiteral("--child"), splashWait});
    std::string buffer;
    const auto said = [&](const std::string& word, long long& value) {
        const std::optional<std::string> line = LineStarting(child, buffer, word, 120000);
        if (!line || std::sscanf(line->c_str() + word.size(), " %lld", &value) != 1) {
            error = "the program did not say \"" + word + "\": " + (line ? *line : buffer) +
                    child.readAllStandardError().toStdString();
            return false;
        }
        return true;
    };
    long long tree = 0;
    long long ranked = 0;
    long long peak = 0;
    const std::optional<std::string> stall = LineStarting(child, buffer, "stall", 120000);
    long long firstTurn = 0;
    long long longest = 0;
    char stage[64] = "";
    if (!stall || std::sscanf(stall->c_str(), "stall %lld %lld %63[^\n]", &firstTurn, &longest, stage) != 3) {
        error = "the program did not say how long it stalled: " + (stall ? *stall : buffer) +
                child.readAllStandardError().toStdString();
        child.kill();
        child.waitForFinished(test_waits::kWaitMs);
        return false;
    }
    run.firstTurnMs = static_cast<double>(firstTurn - start) / 1e6;
    run.stallMs = static_cast<double>(longest) / 1e6;
    run.stallStage = stage;
    bool ok = said("tree", tree);
    run.treeMs = static_cast<double>(tree - start) / 1e6;
    if (ok && toPage) {
        ok = said("ranked", ranked) && said("page", peak);
        run.rankedMs = static_cast<double>(ranked - start) / 1e6;
        run.peakMb = static_cast<double>(peak) / 1024.0;
        const std::optional<std::string> line =
            ok ? LineStarting(child, buffer, "search", 120000) : std::nullopt;
        long long fired = 0;
        long long listed = 0;
        if (ok && (!line ||
                   std::sscanf(line->c_str(), "search %lld %lld %d", &fired, &listed, &run.entries) != 3)) {
            error = "the program did not list a search: " + (line ? *line : buffer);
            ok = false;
        }
        run.searchMs = static_cast<double>(listed - fired) / 1e6;
    }
    child.kill();
    child.waitForFinished(test_waits::kWaitMs);
    return ok;
}

void BM_TreeOnDesktop(benchmark::State& state) {
    const SSampleInstallation& large = GeneratedInstallation(static_cast<int>(state.range(0)));
    for (const SSampleInstallation* installation : {&std::as_const(SampleInstallation()), &large}) {
        if (!installation->ready) {
            state.SkipWithError(installation->error.c_str());
            return;
        }
    }
    const QString asUser = QStringLiteral("-1");
    const QString noWait = QStringLiteral("0");
    double sampleTotal = 0.0;
    double largeTotal = 0.0;
    double sampleWorkTotal = 0.0;
    double largeWorkTotal = 0.0;
    double rankedTotal = 0.0;
    double peakTotal = 0.0;
    double samplePeakTotal = 0.0;
    double searchTotal = 0.0;
    double sampleSearchTotal = 0.0;
    double stall = 0.0;
    double sampleStall = 0.0;
    double firstTurnTotal = 0.0;
    int entries = 0;
    for (auto _ : state) {
        SRun sample;
        SRun mine;
        SRun sampleWork;
        SRun mineWork;
        std::string error;
        if (!RunProgram(SampleInstallation(), asUser, false, sample, error) ||
            !RunProgram(large, asUser, false, mine, error) ||
            !RunProgram(SampleInstallation(), noWait, true, sampleWork, error) ||
            !RunProgram(large, noWait, true, mineWork, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        sampleTotal += sample.treeMs;
        largeTotal += mine.treeMs;
        sampleWorkTotal += sampleWork.treeMs;
        largeWorkTotal += mineWork.treeMs;
        rankedTotal += mineWork.rankedMs;
        peakTotal += mineWork.peakMb;
        samplePeakTotal += sampleWork.peakMb;
        searchTotal += mineWork.searchMs;
        sampleSearchTotal += sampleWork.searchMs;
        entries = mineWork.entries;
        stall = std::max(stall, mine.stallMs);
        sampleStall = std::max(sampleStall, sample.stallMs);
        firstTurnTotal += mine.firstTurnMs;
        std::fprintf(stderr, "longest stall %.1f ms in stage \"%s\" (the sample's %.1f ms in \"%s\")\n",
                     mine.stallMs, mine.stallStage.c_str(), sample.stallMs, sample.stallStage.c_str());
        state.SetIterationTime(mine.treeMs / 1000.0);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["tree_ms"] = largeTotal / iterations;
    state.counters["sample_ms"] = sampleTotal / iterations;
    state.counters["vs_sample"] = largeTotal / sampleTotal;
    state.counters["work_ms"] = largeWorkTotal / iterations;
    state.counters["work_vs_sample"] = largeWorkTotal / sampleWorkTotal;
    state.counters["ranked_ms"] = rankedTotal / iterations;
    state.counters["peak_mb"] = peakTotal / iterations;
    state.counters["sample_peak_mb"] = samplePeakTotal / iterations;
    state.counters["search_ms"] = searchTotal / iterations;
    state.counters["sample_search_ms"] = sampleSearchTotal / iterations;
    state.counters["search_entries"] = entries;
    state.counters["stall_ms"] = stall;
    state.counters["sample_stall_ms"] = sampleStall;
    state.counters["first_turn_ms"] = firstTurnTotal / iterations;
}

BENCHMARK(BM_TreeOnDesktop)
    ->Arg(100)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(3));

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        return RunChild(argc, argv, std::atoi(argv[2]));
    }
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    return status;
}
