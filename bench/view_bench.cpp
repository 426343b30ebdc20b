// The view's road from a selection to the painted page: hint 0 on the sample A380 rebuilds the
// print-engine document (the document's page assembly builds all of the airplane's pages) and the
// preview paints the current page, the General page, at fit height in a pane 1,000 pixels high,
// against painting that built page again from the model.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "platform/printengine/qt/page_renderer.h"
#include "platform/testing/temp_folder.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/sample_source.h"
#include "vehicles/library/db_reader.h"

namespace {

constexpr unsigned kA380 = 1015;

struct SViewFixture {
    SViewFixture() {
        SBuildSummary summary;
        std::string error;
        ready = BuildLibrary({SampleLibrarySource(), folder.Path() / "SOD", false, ""}, summary, error) &&
                CSODefDBReader::Instance().OpenLibrary((folder.Path() / "SOD").string(), "");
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
        ready = doc->SelectObject(kA380, false) && view->Pages() != nullptr &&
                view->Preview().CurrentPage() == 1 && !doc->m_builtPages.empty() &&
                doc->m_builtPages.front().id == PAGE_GENERAL;
        QApplication::processEvents();
    }

    CTempFolder folder;
    std::unique_ptr<settings::Hive> hive = settings::Hive::CreateInMemory();
    std::unique_ptr<printengine::FontSet> fonts;
    std::unique_ptr<printengine::QtFontFaces> faces;
    std::unique_ptr<CZephraDoc> doc;
    std::unique_ptr<CZephraView> view;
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

void BM_SelectionToPaintedPage(benchmark::State& state) {
    SViewFixture& f = Fixture();
    if (!f.ready) {
        state.SkipWithError("sample library or fonts not available");
        return;
    }
    for (auto _ : state) {
        f.view->OnDocumentUpdate(HINT_SELECTION_CHANGED);
        QImage shot(f.view->Preview().viewport()->size(), QImage::Format_RGB32);
        f.view->Preview().viewport()->render(&shot);
        benchmark::DoNotOptimize(shot.constBits());
    }
    state.counters["zoom"] = f.view->Preview().Zoom();
    state.counters["pages"] = f.view->Pages()->PageCount();
}
BENCHMARK(BM_SelectionToPaintedPage)->Unit(benchmark::kMillisecond);

void BM_PaintBuiltPageAgain(benchmark::State& state) {
    SViewFixture& f = Fixture();
    if (!f.ready) {
        state.SkipWithError("sample library or fonts not available");
        return;
    }
    const QRect box = f.view->Preview().PageBox();
    const double perTenth = static_cast<double>(box.height()) / f.view->Pages()->PageHeight();
    for (auto _ : state) {
        QImage image(box.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        printengine::RenderPage(painter, *f.view->Pages(), 1, *f.faces, perTenth);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintBuiltPageAgain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FixtureSlot().reset();
    return 0;
}
