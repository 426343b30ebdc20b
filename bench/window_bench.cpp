// The program as a user runs it: its window on an X server (Xvfb with openbox), picks made by clicks
// in the tree and zoom notches made by the wheel with Ctrl held over the page, all sent through the
// X server (XTest); every figure ends when the pixels are on the X server.
//   BM_Window/1280x860:  the main window at its own size on a 1400x900 screen;
//   BM_Window/1920x1080: the main window full screen on a 1920x1080 screen, reached as a user reaches
//                        it: the window opens at its own size and is maximised and then made full
//                        screen through the window manager (_NET_WM_STATE, as a window menu asks).
// Each iteration starts two programs (this program again, as a child), each on a fresh server:
//   first_pick_ms   the A380's page as the first after start-up: clicked in the tree once the window
//                   is painted at its size, from the tree's report (its 200 ms timer) until the
//                   page's pixels are on the server; first_pick_build_ms of it until the page area's
//                   paint began (the definition read, the pages built, the layout);
//   later_pick_ms   the A380 read for the first time as well, but picked after the A320's page (in
//                   the second program); later_pick_build_ms likewise;
//   repeat_pick_ms  the A380 picked again after the A320's page, its definition read before
//                   (median of ten);
//   notches, slowest_notch_ms, median_notch_ms, notches_over_33ms: every Ctrl+wheel notch from the
//                   fitted zoom up to the largest and back down to the fitted zoom, each from the
//                   wheel's input on the server until the new zoom's pixels are on it;
//   memory_change_mb the program's resident memory after the sweep less before it.
// At 1920x1080 a third program opens at its own size, is maximised, picks, is made full screen and
// picks, with a user's pause of half a second before each new size and after it:
//   after_maximise_pick_ms    the first pick of the run (the A320), after maximising;
//   after_full_screen_pick_ms the first pick after full screen (the A380, read before);
//   maximised_later_pick_ms, full_screen_later_pick_ms the picks after it at that size (median of
//                   five and six), the A380 and the A320 in turn, both read before.
// Figures are medians over the iterations (notch counts and the largest memory change: all of them).
// The time column is the slowest notch. Every notch is also printed on standard error.
//
// The child runs the application as zephra does (without the splash's wait and the crash handler).
// It stamps a paint of the page area once Qt has flushed it to the server and a round trip to the
// server has come back (the server has drawn what came before), and a pick when the tree's timer
// fires; the parent reads the stamps (one monotonic clock for both processes).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/object_tree_ctrl.h"
#include "app/testing/tree_waits.h"
#include "app/zephra_app.h"
#include "bench/bench_errors.h"
#include "bench/bench_once.h"
#include "bench/sample_installation.h"
#include "document/update_hint.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "testing/test_waits.h"
#include "testing/x_desktop/x_desktop.h"

// After Qt: its headers must come before anything of X.
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kA320 = "A320-200";
constexpr const char* kA380 = "A380-800";
constexpr int kOwnWidth = 1280;  // the main window's own first size
constexpr int kOwnHeight = 860;

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// --- Child: the program ---------------------------------------------------------------------------

// Stamps the page area's paints once they are on the X server, and the tree's reports.
class CPixelStamps : public QObject, public CZephraDocObserver {
public:
    explicit CPixelStamps(CZephraApp& app) : m_app(app) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            // The tree reports a selection from its timer; the document announces it within.
            m_lastTimerEventNs = NowNs();
        } else if (event->type() == QEvent::Paint && watched == m_app.View()->Preview().viewport() &&
                   !m_reportQueued) {
            // Qt flushes the window to the server after it has painted its widgets; the report comes
            // after that.
            m_paintStartNs = NowNs();
            m_reportQueued = true;
            QTimer::singleShot(0, this, [this] { Report(); });
        }
        return false;
    }

    void OnDocumentUpdate(int hint) override {
        if (hint == HINT_SELECTION_CHANGED) {
            m_pickStartNs = m_lastTimerEventNs;
            m_pickPending = true;
        }
    }

private:
    void Report() {
        m_reportQueued = false;
        // A round trip: the server has carried out every request sent before the answer.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 != nullptr) {
            xcb_connection_t* connection = x11->connection();
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        }
        const long long now = NowNs();
        const double zoom = m_app.View()->Preview().Zoom();
        if (m_pickPending) {
            m_pickPending = false;
            std::printf("pick %lld %lld %lld %.6f\n", m_pickStartNs, m_paintStartNs, now, zoom);
        } else {
            std::printf("paint %lld %lld %.6f\n", m_paintStartNs, now, zoom);
        }
        std::fflush(stdout);
    }

    CZephraApp& m_app;
    long long m_lastTimerEventNs = 0;
    long long m_pickStartNs = 0;
    long long m_paintStartNs = 0;  // the page area's last paint began
    bool m_pickPending = false;
    bool m_reportQueued = false;
};

// The size the watched window had when it was last painted.
class CPaintSeen : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            paintedSize = static_cast<QWidget*>(watched)->size();
        }
        return false;
    }
    QSize paintedSize;
};

// Each time the main window has been painted at a new size and has stood still for a moment (the
// window manager may move it after it has sized it), opens the tree down to both objects and says
// the window's size and where they and the page are on the screen:
//   ready <X window id> <width> <height> <A320 x y> <A380 x y> <page x y>
// and stamps paints and picks (CPixelStamps) from the first of these on, until it is ended.
class CPlacesTeller : public QObject {
public:
    explicit CPlacesTeller(CZephraApp& app) : m_app(app) {
        m_app.MainFrame()->installEventFilter(&m_seen);
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }
    ~CPlacesTeller() override {
        if (m_stamps) {
            QApplication::instance()->removeEventFilter(m_stamps.get());
            m_app.Document()->RemoveObserver(m_stamps.get());
        }
    }

private:
    void Look() {
        CMainFrame& frame = *m_app.MainFrame();
        if (frame.geometry() != m_place) {
            m_place = frame.geometry();
            m_still.start();
            return;
        }
        if (m_seen.paintedSize != frame.size() || m_still.elapsed() < 150 || frame.size() == m_told) {
            return;
        }
        m_told = frame.size();
        CSelectObjectTreeCtrl& tree = frame.LeftForm().Tree();
        QTreeWidgetItem* a320 = tree_testing::OpenDownTo(tree, kA320);
        QTreeWidgetItem* a380 = tree_testing::OpenDownTo(tree, kA380);
        tree.scrollToItem(a380);
        const QRect shown = tree.viewport()->rect();
        if (a320 == nullptr || a380 == nullptr || !shown.contains(tree.visualItemRect(a320).center()) ||
            !shown.contains(tree.visualItemRect(a380).center())) {
            std::printf("failed: the tree does not show both %s and %s\n", kA320, kA380);
            std::fflush(stdout);
            QCoreApplication::exit(1);
            return;
        }
        const QPoint at320 = tree.viewport()->mapToGlobal(tree.visualItemRect(a320).center());
        const QPoint at380 = tree.viewport()->mapToGlobal(tree.visualItemRect(a380).center());
        CZephraView& view = *m_app.View();
        const QPoint page = view.mapToGlobal(view.rect().center());
        if (!m_stamps) {
            m_stamps = std::make_unique<CPixelStamps>(m_app);
            m_app.Document()->AddObserver(m_stamps.get());
            QApplication::instance()->installEventFilter(m_stamps.get());
        }
        std::printf("ready %lu %d %d %d %d %d %d %d %d\n", static_cast<unsigned long>(frame.winId()),
                    m_told.width(), m_told.height(), at320.x(), at320.y(), at380.x(), at380.y(), page.x(),
                    page.y());
        std::fflush(stdout);
    }

    CZephraApp& m_app;
    CPaintSeen m_seen;
    QTimer m_timer;
    QRect m_place;
    QElapsedTimer m_still;
    QSize m_told;
    std::unique_ptr<CPixelStamps> m_stamps;
};

int RunChild(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SZephraAppOptions options;
    options.splashWaitMilliseconds = 0;
    options.installCrashHandler = false;
    CZephraApp* appPointer = nullptr;
    std::unique_ptr<CPlacesTeller> teller;
    options.onStage = [&](const std::string& stage) {
        if (stage == "ready") {
            teller = std::make_unique<CPlacesTeller>(*appPointer);
        }
    };
    CZephraApp app(std::move(options));
    appPointer = &app;
    if (!app.InitInstance()) {
        return 1;
    }
    QApplication::exec();
    teller.reset();
    return app.ExitInstance();
}

// --- Parent: the X server, the input and the figures ------------------------------------------------

std::string g_self;

// The program as a child on the desktop, read line by line.
class CChild {
public:
    explicit CChild(const CXDesktop& desktop) {
        m_process.setProcessEnvironment(desktop.ForProgram(SampleInstallation().Environment()));
        m_process.start(QString::fromStdString(g_self), {QStringLiteral("--child")});
    }
    ~CChild() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(test_waits::kWaitMs);
        }
    }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

    // The next line, waiting up to `milliseconds`; none when none came.
    std::optional<std::string> Line(int milliseconds) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (m_buffer.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || m_process.state() == QProcess::NotRunning ||
                !m_process.waitForReadyRead(static_cast<int>(std::max<long long>(1, left)))) {
                m_buffer += m_process.readAllStandardOutput().toStdString();
                if (m_buffer.find('\n') == std::string::npos) {
                    return std::nullopt;
                }
                break;
            }
            m_buffer += m_process.readAllStandardOutput().toStdString();
        }
        const std::size_t end = m_buffer.find('\n');
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        m_recent = m_recent.substr(m_recent.size() > 2000 ? m_recent.size() - 2000 : 0) + line + " | ";
        return line;
    }
    // The first line that starts with `word`, waiting up to `milliseconds` for it.
    std::optional<std::string> LineStarting(const std::string& word, int milliseconds) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            std::optional<std::string> line = Line(static_cast<int>(left.count()) + 1);
            if (!line) {
                return std::nullopt;
            }
            if (line->rfind(word + " ", 0) == 0 || line->rfind("failed", 0) == 0) {
                return line;
            }
        }
        return std::nullopt;
    }
    // Resident memory in MB (-1 when it cannot be read).
    double ResidentMegabytes() const {
        std::ifstream status("/proc/" + std::to_string(m_process.processId()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
            }
        }
        return -1.0;
    }
    // What the child said last, on both channels, for an error message.
    std::string Said() {
        return "output: " + m_recent + m_buffer +
               " errors: " + m_process.readAllStandardError().toStdString();
    }

private:
    QProcess m_process;
    std::string m_buffer;
    std::string m_recent;  // the last lines read, ended by " | "
};

struct SPick {
    double ms = 0.0;       // from the tree's report to the pixels on the server
    double buildMs = 0.0;  // of which until the page area's paint begins (read, pages, layout)
    double zoom = 0.0;
};

// Clicks the object's tree entry and waits for its page on the server.
std::optional<SPick> Pick(CXInput& x, CChild& child, QPoint entry, std::string& error) {
    x.MoveTo(entry);
    x.Click(1);
    const std::optional<std::string> line = child.LineStarting("pick", test_waits::kWaitMs);
    long long start = 0;
    long long paint = 0;
    long long end = 0;
    SPick pick;
    if (!line ||
        std::sscanf(line->c_str(), "pick %lld %lld %lld %lf", &start, &paint, &end, &pick.zoom) != 4) {
        error = "no pick was painted: " + child.Said();
        return std::nullopt;
    }
    pick.ms = static_cast<double>(end - start) / 1e6;
    pick.buildMs = static_cast<double>(paint - start) / 1e6;
    return pick;
}

struct SNotch {
    double fromZoom = 0.0;
    double toZoom = 0.0;
    double ms = 0.0;            // from the input on the server to the pixels on it
    double untilPaintMs = 0.0;  // of which until the page area's paint began
};

// One wheel notch (button 4 up, 5 down) with Ctrl held, from the input on the server until the last
// paint of the new zoom is on the server (paints that follow within `settleMs` count with it).
std::optional<SNotch> Notch(CXInput& x, CChild& child, unsigned button, double zoom, std::string& error) {
    constexpr int kSettleMs = 60;
    const long long input = NowNs();
    x.Click(button);
    SNotch notch{zoom, zoom, 0.0, 0.0};
    long long paint = 0;
    long long last = 0;
    while (notch.toZoom == zoom) {
        const std::optional<std::string> line = child.LineStarting("paint", test_waits::kWaitMs);
        if (!line || std::sscanf(line->c_str(), "paint %lld %lld %lf", &paint, &last, &notch.toZoom) != 3) {
            error = "the notch was not painted: " + child.Said();
            return std::nullopt;
        }
    }
    while (const std::optional<std::string> more = child.Line(kSettleMs)) {
        double later = 0.0;
        long long ignored = 0;
        std::sscanf(more->c_str(), "paint %lld %lld %lf", &ignored, &last, &later);
    }
    notch.ms = static_cast<double>(last - input) / 1e6;
    notch.untilPaintMs = static_cast<double>(paint - input) / 1e6;
    return notch;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Where the program shows what the benchmark clicks and turns the wheel over (screen pixels), at the
// window's size.
struct SPlaces {
    unsigned long id = 0;  // the window's X id
    QSize window;
    QPoint a320;
    QPoint a380;
    QPoint page;
};

// Waits for the child's "ready" line of a window of another size than `before` (any at the first).
bool WaitUntilReady(CChild& child, SPlaces& places, std::string& error, QSize before = QSize()) {
    while (const std::optional<std::string> ready = child.LineStarting("ready", test_waits::kWaitMs)) {
        int width = 0;
        int height = 0;
        if (std::sscanf(ready->c_str(), "ready %lu %d %d %d %d %d %d %d %d", &places.id, &width, &height,
                        &places.a320.rx(), &places.a320.ry(), &places.a380.rx(), &places.a380.ry(),
                        &places.page.rx(), &places.page.ry()) != 9) {
            break;
        }
        places.window = QSize(width, height);
        if (places.window != before) {
            return true;
        }
    }
    error = "the program did not show its window at a new size: " + child.Said();
    return false;
}

// What a user does before the next click once the window has a new size: the hand goes to the tree.
void PauseAsAUser(CChild& child) {
    const auto end = Clock::now() + std::chrono::milliseconds(BenchRunsOnce() ? 150 : 500);
    while (Clock::now() < end) {
        (void)child.Line(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count() + 1));
    }
}

// Asks the window manager for the new size (`change` of the window's id) until the window's state
// names it (`state`, such as "_NET_WM_STATE_FULLSCREEN") once the window manager has handled the
// request, then waits for the window at the new size, and the user's pause.
bool Resize(CXInput& x, const std::function<void(unsigned long)>& change, const char* state, CChild& child,
            SPlaces& places, std::string& error) {
    // The window manager at times passes over a request that comes as it is still busy with the
    // window: it is asked again.
    constexpr int kAttempts = 5;
    bool taken = false;
    for (int attempt = 0; attempt < kAttempts && !taken; ++attempt) {
        change(places.id);
        if (!x.WindowManagerHasCaughtUp(test_waits::kWaitMs)) {
            error = std::string("the window manager did not answer after the request for ") + state;
            return false;
        }
        const std::vector<std::string> states = x.States(places.id);
        taken = std::find(states.begin(), states.end(), state) != states.end();
    }
    if (!taken) {
        error = std::string("the window manager did not take the request for ") + state + " in " +
                std::to_string(kAttempts) + " attempts: " + child.Said();
        return false;
    }
    if (!WaitUntilReady(child, places, error, places.window)) {
        return false;
    }
    PauseAsAUser(child);
    return true;
}

bool Maximise(CXInput& x, CChild& child, SPlaces& places, std::string& error) {
    return Resize(
        x, [&x](unsigned long window) { x.Maximise(window); }, "_NET_WM_STATE_MAXIMIZED_VERT", child, places,
        error);
}

bool ShowFullScreen(CXInput& x, CChild& child, SPlaces& places, std::string& error) {
    return Resize(
        x, [&x](unsigned long window) { x.ShowFullScreen(window); }, "_NET_WM_STATE_FULLSCREEN", child,
        places, error);
}

// Maximises the window and then shows it full screen, each through the window manager.
bool MaximiseThenFullScreen(CXInput& x, CChild& child, SPlaces& places, std::string& error) {
    return Maximise(x, child, places, error) && ShowFullScreen(x, child, places, error);
}

// The program (a child) on a fresh desktop of the size, its window shown; at full screen maximised
// and made full screen through the window manager.
class CProgramOnDesktop {
public:
    CProgramOnDesktop(int width, int height) : desktop(width, height) {}
    bool Start(bool fullScreen, std::string& error) {
        if (!desktop.Ready()) {
            error = desktop.Error();
            return false;
        }
        child.emplace(desktop);
        return WaitUntilReady(*child, places, error) &&
               (!fullScreen || MaximiseThenFullScreen(desktop.Input(), *child, places, error));
    }

    CXDesktop desktop;
    std::optional<CChild> child;
    SPlaces places;
};

struct SSession {
    SPick first;                  // the A380 as the first pick after start-up
    SPick later;                  // the A380 read for the first time, after the A320's page
    std::vector<double> repeats;  // the A380 again after the A320's page, ms
    std::vector<SNotch> notches;
    double memoryChangeMb = 0.0;
    // Full screen only: the first pick after the window was maximised, and after it was made full
    // screen, and the picks that followed at each size (all of objects read before), ms.
    std::optional<double> afterMaximise;
    std::vector<double> maximisedLater;
    std::optional<double> afterFullScreen;
    std::vector<double> fullScreenLater;
};

// From the fitted zoom up to the largest and back down, notch by notch (the smoke run turns a few).
bool Sweep(CXInput& x, CChild& child, const SPlaces& places, double fitted, SSession& session,
           std::string& error) {
    const int notchesEachWay = BenchRunsOnce() ? 3 : 1000;
    // Ctrl goes down while the tree has the keyboard; then the pointer goes over the page.
    const unsigned control = x.CodeOf("Control_L");
    x.PressKey(control);
    x.MoveTo(places.page);
    if (!x.HasTakenInput(places.id, test_waits::kWaitMs)) {
        error = "the program did not take Ctrl and the pointer over the page: " + child.Said();
        return false;
    }
    while (child.Line(50)) {
    }
    const double before = child.ResidentMegabytes();
    double zoom = fitted;
    const auto turn = [&](unsigned button) {
        const std::optional<SNotch> notch = Notch(x, child, button, zoom, error);
        if (notch) {
            session.notches.push_back(*notch);
            zoom = notch->toZoom;
        }
        return notch.has_value();
    };
    for (int i = 0; i < notchesEachWay && zoom < printengine::PagePreview::kMaxZoom; ++i) {
        if (!turn(4)) {
            return false;
        }
    }
    for (int i = 0; i < notchesEachWay && zoom > fitted * 1.000001; ++i) {
        if (!turn(5)) {
            return false;
        }
    }
    if (!x.HasTakenInput(places.id, test_waits::kWaitMs)) {
        error = "the program did not take the last notch: " + child.Said();
        return false;
    }
    session.memoryChangeMb = child.ResidentMegabytes() - before;
    x.MoveTo(places.a320);
    x.ReleaseKey(control);
    return true;
}

// Picks the objects in turn, the A380 first when `a380First`, `count` times; the picks' times.
std::optional<std::vector<double>> PickInTurn(CXInput& x, CChild& child, const SPlaces& places,
                                              bool a380First, int count, std::string& error) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const std::optional<SPick> pick =
            Pick(x, child, (i % 2 == 0) == a380First ? places.a380 : places.a320, error);
        if (!pick) {
            return std::nullopt;
        }
        times.push_back(pick->ms);
    }
    return times;
}

// The window opens at its own size and is maximised through the window manager before the first pick,
// then made full screen after picks; at each new size the first pick and the picks after it are
// timed: after maximising the first pick of the run (the A320, then the A380 read first, which is
// not counted), after full screen of objects read before.
bool RunResizes(int width, int height, SSession& session, std::string& error) {
    const int later = BenchRunsOnce() ? 2 : 6;
    CProgramOnDesktop program(width, height);
    // The window opens, and the user maximises it before the first pick (the warm-up of start-up has
    // made its canvas at the window's own size). The A320's page shows at the end of the picks at
    // each size: the next pick is the A380's.
    if (!program.Start(false, error)) {
        return false;
    }
    CXInput& x = program.desktop.Input();
    CChild& child = *program.child;
    SPlaces& places = program.places;
    PauseAsAUser(child);
    if (!Maximise(x, child, places, error)) {
        return false;
    }
    std::optional<std::vector<double>> times = PickInTurn(x, child, places, false, later + 1, error);
    if (!times) {
        return false;
    }
    session.afterMaximise = times->front();
    session.maximisedLater.assign(times->begin() + 2, times->end());  // not the A380's first read
    if (!ShowFullScreen(x, child, places, error)) {
        return false;
    }
    times = PickInTurn(x, child, places, true, later + 1, error);
    if (!times) {
        return false;
    }
    session.afterFullScreen = times->front();
    session.fullScreenLater.assign(times->begin() + 1, times->end());
    return true;
}

// Two programs, each on a fresh desktop, and at full screen a third (RunResizes). The first: the
// A380 as its first pick, the repeated picks and the sweep. The second: the A320 first, then the
// A380. Full screen is reached as a user reaches it: the window opens at its own size and is
// maximised and made full screen through the window manager before the first pick.
bool RunSession(int width, int height, bool fullScreen, SSession& session, std::string& error) {
    const int repeats = BenchRunsOnce() ? 1 : 10;
    {
        CProgramOnDesktop program(width, height);
        if (!program.Start(fullScreen, error)) {
            return false;
        }
        CXInput& x = program.desktop.Input();
        CChild& child = *program.child;
        const SPlaces& places = program.places;
        const std::optional<SPick> first = Pick(x, child, places.a380, error);
        if (!first) {
            return false;
        }
        session.first = *first;
        for (int i = 0; i < repeats; ++i) {
            const std::optional<SPick> other = Pick(x, child, places.a320, error);
            const std::optional<SPick> again = other ? Pick(x, child, places.a380, error) : std::nullopt;
            if (!again) {
                return false;
            }
            session.repeats.push_back(again->ms);
        }
        if (!Sweep(x, child, places, first->zoom, session, error)) {
            return false;
        }
    }
    {
        CProgramOnDesktop program(width, height);
        if (!program.Start(fullScreen, error)) {
            return false;
        }
        CXInput& x = program.desktop.Input();
        const std::optional<SPick> a320 = Pick(x, *program.child, program.places.a320, error);
        const std::optional<SPick> later =
            a320 ? Pick(x, *program.child, program.places.a380, error) : std::nullopt;
        if (!later) {
            return false;
        }
        session.later = *later;
    }
    return !fullScreen || RunResizes(width, height, session, error);
}

void BM_Window(benchmark::State& state, int width, int height, bool fullScreen) {
    if (!SampleInstallation().ready) {
        state.SkipWithError(SampleInstallation().error.c_str());
        return;
    }
    std::vector<double> first;
    std::vector<double> firstBuild;
    std::vector<double> later;
    std::vector<double> laterBuild;
    std::vector<double> repeats;
    std::vector<double> notchMs;
    double largestMemoryChange = 0.0;
    std::vector<double> afterMaximise;
    std::vector<double> maximisedLater;
    std::vector<double> afterFullScreen;
    std::vector<double> fullScreenLater;
    for (auto _ : state) {
        SSession session;
        std::string error;
        if (!RunSession(fullScreen ? width : 1400, fullScreen ? height : 900, fullScreen, session, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        first.push_back(session.first.ms);
        firstBuild.push_back(session.first.buildMs);
        later.push_back(session.later.ms);
        laterBuild.push_back(session.later.buildMs);
        repeats.insert(repeats.end(), session.repeats.begin(), session.repeats.end());
        if (session.afterMaximise && session.afterFullScreen) {
            afterMaximise.push_back(*session.afterMaximise);
            afterFullScreen.push_back(*session.afterFullScreen);
            maximisedLater.insert(maximisedLater.end(), session.maximisedLater.begin(),
                                  session.maximisedLater.end());
            fullScreenLater.insert(fullScreenLater.end(), session.fullScreenLater.begin(),
                                   session.fullScreenLater.end());
        }
        double slowest = 0.0;
        std::ostringstream list;
        list << "window_bench " << width << "x" << height
             << " notches (zoom before->after:ms, of which until the paint began):";
        for (const SNotch& notch : session.notches) {
            notchMs.push_back(notch.ms);
            slowest = std::max(slowest, notch.ms);
            char text[64];
            std::snprintf(text, sizeof text, " %.3f->%.3f:%.1f(%.1f)", notch.fromZoom, notch.toZoom, notch.ms,
                          notch.untilPaintMs);
            list << text;
        }
        std::fprintf(stderr, "%s\n", list.str().c_str());
        if (std::abs(session.memoryChangeMb) > std::abs(largestMemoryChange)) {
            largestMemoryChange = session.memoryChangeMb;
        }
        state.SetIterationTime(slowest / 1000.0);
    }
    const auto over = std::count_if(notchMs.begin(), notchMs.end(), [](double ms) { return ms > 33.0; });
    state.counters["first_pick_ms"] = Median(first);
    state.counters["first_pick_build_ms"] = Median(firstBuild);
    state.counters["later_pick_ms"] = Median(later);
    state.counters["later_pick_build_ms"] = Median(laterBuild);
    state.counters["repeat_pick_ms"] = Median(repeats);
    state.counters["notches"] = static_cast<double>(notchMs.size()) / static_cast<double>(state.iterations());
    state.counters["slowest_notch_ms"] =
        notchMs.empty() ? 0.0 : *std::max_element(notchMs.begin(), notchMs.end());
    state.counters["median_notch_ms"] = Median(notchMs);
    state.counters["notches_over_33ms"] = static_cast<double>(over);
    state.counters["memory_change_mb"] = largestMemoryChange;
    if (!afterMaximise.empty()) {
        state.counters["after_maximise_pick_ms"] = Median(afterMaximise);
        state.counters["maximised_later_pick_ms"] = Median(maximisedLater);
        state.counters["after_full_screen_pick_ms"] = Median(afterFullScreen);
        state.counters["full_screen_later_pick_ms"] = Median(fullScreenLater);
    }
}

BENCHMARK_CAPTURE(BM_Window, 1280x860, kOwnWidth, kOwnHeight, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(3));
BENCHMARK_CAPTURE(BM_Window, 1920x1080, 1920, 1080, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(3));

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--child") {
        return RunChild(argc, argv);
    }
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    return status;
}
