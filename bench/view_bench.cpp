// The view as the user drives it, through its own event and paint path: the widgets are shown on the
// offscreen platform and every figure ends when Qt has painted the preview's viewport into the
// window's backing store, the way it does on the screen.
//   SelectionToPaintedViewport: a pick of the sample A380 (after the A320) until its General page
//     is painted at fit height in a pane 1,000 pixels high; the document's select operation, its
//     hint, the rebuild of all five pages and the paint that follows.
//   CtrlWheelNotch/<zoom %>: one Ctrl+wheel notch up from that zoom until the new zoom is painted.
//   CtrlWheelSweep: notch by notch from the fitted zoom up to the largest zoom and down to the
//     smallest, each notch painted; counters give the slowest and the median notch and the peak
//     memory above the memory of the fitted view.
//   PaintBuiltPageAgain: the renderer alone, the built General page into a kept image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_errors.h"
#include "bench/bench_once.h"
#include "bench/paint_counter.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "platform/printengine/qt/page_renderer.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "testing/qt_runtime_folder.h"
#include "testing/test_waits.h"
#include "tools/zph-lib/testing/sample_library_open.h"

namespace {

constexpr unsigned kA320 = 1006;
constexpr unsigned kA380 = 1015;

using Clock = std::chrono::steady_clock;

struct SViewFixture {
    SViewFixture() {
        std::string error;
        ready = library.Open();
        fonts = printengine::FontSet::Load(&error);
        if (fonts) {
            faces = printengine::QtFontFaces::Load(*fonts, &error);
        }
        ready = ready && faces != nullptr;
        if (!ready) {
            return;
        }
        doc = std::make_unique<CZephraDoc>(*hive);
        doc->m_nZoomMode = 1;
        view = std::make_unique<CZephraView>(*doc, *fonts, *faces);
        view->resize(800, 1000);
        view->show();
        view->Preview().viewport()->installEventFilter(&counter);
        ready = doc->SelectObject(kA380, false) && view->Pages() != nullptr &&
                view->Preview().CurrentPage() == 1 && !doc->m_builtPages.empty() &&
                doc->m_builtPages.front().id == PAGE_GENERAL && PaintNow();
    }

    // Lets Qt deliver what is pending until the viewport has been painted; false when no paint
    // came within the tests' wait.
    bool PaintNow() {
        const int before = counter.paints;
        const auto deadline = Clock::now() + test_waits::kWait;
        while (counter.paints == before) {
            QApplication::processEvents();
            if (Clock::now() > deadline) {
                return false;
            }
        }
        return true;
    }

    // A pick as the left form makes it, painted.
    bool Pick(unsigned objectId) { return doc->SelectObject(objectId, false) && PaintNow(); }

    // One Ctrl+wheel notch over the preview, painted.
    bool Notch(int delta) {
        QWidget* viewport = view->Preview().viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        return PaintNow();
    }

    // Sets the zoom as a zoom in percent would, painted.
    bool ZoomTo(double zoom) {
        doc->m_nZoomMode = 2;
        view->Preview().SetZoom(zoom);
        return PaintNow();
    }

    sample_testing::COpenSampleLibrary library;
    std::unique_ptr<settings::Hive> hive = settings::CreateInMemoryHive();
    std::unique_ptr<printengine::FontSet> fonts;
    std::unique_ptr<printengine::QtFontFaces> faces;
    std::unique_ptr<CZephraDoc> doc;
    std::unique_ptr<CZephraView> view;
    CPaintCounter counter;
    bool ready = false;
};

// The fixture holds widgets: main destroys it while the application object still exists.
std::unique_ptr<SViewFixture>& FixtureSlot() {
    static std::unique_ptr<SViewFixture> fixture;
    return fixture;
}

SViewFixture& Fixture() {
    std::unique_ptr<SViewFixture>& fixture = FixtureSlot();
    if (!fixture) {
        fixture = std::make_unique<SViewFixture>();
    }
    return *fixture;
}

// Back to the General page of the A380 at fit height.
bool ResetToFittedA380(SViewFixture& f) {
    f.doc->m_nZoomMode = 1;
    f.view->ApplyZoom(false);
    return f.Pick(kA320) && f.Pick(kA380);
}

// Memory of this process in MB from /proc/self/status ("VmRSS" now, "VmHWM" the peak).
double StatusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
        }
    }
    return -1.0;
}

// Lets the peak memory start again from the memory in use now.
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

void BM_SelectionToPaintedViewport(benchmark::State& state) {
    SViewFixture& f = Fixture();
    if (!f.ready || !ResetToFittedA380(f)) {
        state.SkipWithError("sample library or fonts not available, or the view did not paint");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool other = f.Pick(kA320);
        state.ResumeTiming();
        if (!other || !f.Pick(kA380)) {
            state.SkipWithError("the view did not paint");
            return;
        }
    }
    state.counters["zoom"] = f.view->Preview().Zoom();
    state.counters["pages"] = f.view->Pages()->PageCount();
}
BENCHMARK(BM_SelectionToPaintedViewport)->Unit(benchmark::kMillisecond);

void BM_CtrlWheelNotch(benchmark::State& state) {
    SViewFixture& f = Fixture();
    if (!f.ready || !ResetToFittedA380(f)) {
        state.SkipWithError("sample library or fonts not available, or the view did not paint");
        return;
    }
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool zoomed = f.ZoomTo(zoom);
        state.ResumeTiming();
        if (!zoomed || !f.Notch(120)) {
            state.SkipWithError("the view did not paint");
            return;
        }
    }
    state.counters["zoom_after"] = f.view->Preview().Zoom();
    ResetToFittedA380(f);
}
BENCHMARK(BM_CtrlWheelNotch)
    ->Arg(50)
    ->Arg(100)
    ->Arg(190)
    ->Arg(280)
    ->Arg(395)
    ->Arg(560)
    ->Arg(790)
    ->Unit(benchmark::kMillisecond);

void BM_CtrlWheelSweep(benchmark::State& state) {
    SViewFixture& f = Fixture();
    if (!f.ready || !ResetToFittedA380(f)) {
        state.SkipWithError("sample library or fonts not available, or the view did not paint");
        return;
    }
    std::vector<double> notches;
    double peakOverFitted = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetToFittedA380(f);
        const bool reset = ResetPeakMemory();
        const double fitted = StatusMegabytes("VmRSS");
        state.ResumeTiming();
        const auto sweep = [&](int delta, double limit) {
            while (delta > 0 ? f.view->Preview().Zoom() < limit : f.view->Preview().Zoom() > limit) {
                const auto start = Clock::now();
                if (!f.Notch(delta)) {
                    return false;
                }
                notches.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            return true;
        };
        if (!sweep(120, printengine::PagePreview::kMaxZoom) ||
            !sweep(-120, printengine::PagePreview::kMinZoom)) {
            state.SkipWithError("the view did not paint");
            return;
        }
        if (reset) {
            peakOverFitted = std::max(peakOverFitted, StatusMegabytes("VmHWM") - fitted);
        } else {
            peakOverFitted = -1.0;
        }
    }
    std::sort(notches.begin(), notches.end());
    state.counters["notches"] = static_cast<double>(notches.size()) / static_cast<double>(state.iterations());
    state.counters["slowest_notch_ms"] = notches.empty() ? 0.0 : notches.back();
    state.counters["median_notch_ms"] = notches.empty() ? 0.0 : notches[notches.size() / 2];
    state.counters["peak_mb_over_fitted"] = peakOverFitted;
    ResetToFittedA380(f);
}
BENCHMARK(BM_CtrlWheelSweep)->Unit(benchmark::kMillisecond)->Iterations(IterationsOrOnce(3));

void BM_PaintBuiltPageAgain(benchmark::State& state) {
    SViewFixture& f = Fixture();
    if (!f.ready || !ResetToFittedA380(f)) {
        state.SkipWithError("sample library or fonts not available, or the view did not paint");
        return;
    }
    const QRect box = f.view->Preview().PageBox();
    const double perTenth = static_cast<double>(box.height()) / f.view->Pages()->PageHeight();
    QImage image(box.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(0xFFFFFFFFU);  // white, as a plain memory fill
        QPainter painter(&image);
        painter.setClipRect(image.rect());  // as the preview and page images paint
        printengine::RenderPage(painter, *f.view->Pages(), 1, *f.faces, perTenth);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintBuiltPageAgain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    test_scope::ProvideRuntimeFolder();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    FixtureSlot().reset();
    return status;
}
