// Print engine: PDF export of five busy pages through cairo (and, with the GUI modules, through
// QPdfWriter and the QPainter renderer for comparison), one page to a 100-dpi image, and measuring
// table cell texts with and without the layout cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/printengine/testing/sample_pages.h"

#ifdef ZEPHRA_BENCH_QT
#include <QGuiApplication>
#include <QPdfWriter>

#include "platform/printengine/qt/page_renderer.h"
#include "testing/qt_test_application.h"
#endif

namespace {

using namespace printengine;

constexpr int kPages = 5;

// Five pages of 2,000 lines, 200 polygons and 300 framed cells each.
const PrintDocument& BusyDocument() {
    static const PrintDocument* document = [] {
        auto* doc = new PrintDocument(*testing::SharedFonts());
        for (int page = 0; page < kPages; ++page) {
            testing::BuildSyntheticPage(*doc, 2000, 200, 300, 17u + static_cast<unsigned>(page));
        }
        return doc;
    }();
    return *document;
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void BM_PdfFivePagesCairo(benchmark::State& state) {
    const PrintDocument& document = BusyDocument();
    const std::string path = TempPath("zephra-bench-cairo.pdf");
    PdfInfo info;
    info.title = "Zephra 3";
    info.author = "Zephra 3";
    info.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1765000000)); };
    for (auto _ : state) {
        const PdfResult result = WritePdf(document, path, info);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_PdfFivePagesCairo)->Unit(benchmark::kMillisecond);

// 10,000 cell texts out of 500 distinct ones, the way tables measure every cell more than once.
std::vector<std::string> CellTexts() {
    std::vector<std::string> texts;
    char text[64];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(text, sizeof text, "[N R RGB 0 0 0 ]Cell %d value %d.%02d", i % 500, (i % 500) * 7,
                      i % 100 % 13);
        texts.emplace_back(text);
    }
    return texts;
}

void BM_MeasureCellsWithoutCache(benchmark::State& state) {
    const FontSet& fonts = *testing::SharedFonts();
    const std::vector<std::string> texts = CellTexts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            benchmark::DoNotOptimize(LayoutText(fonts, text, FontStyle::kRegular, 10, -1).width);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_MeasureCellsWithoutCache)->Unit(benchmark::kMillisecond);

void BM_MeasureCellsWithCache(benchmark::State& state) {
    const FontSet& fonts = *testing::SharedFonts();
    const std::vector<std::string> texts = CellTexts();
    for (auto _ : state) {
        // A fresh cache per run: the first sight of each text is measured, repeats are looked up.
        TextLayoutCache cache(fonts);
        for (const std::string& text : texts) {
            benchmark::DoNotOptimize(cache.Get(text, FontStyle::kRegular, 10, -1)->width);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_MeasureCellsWithCache)->Unit(benchmark::kMillisecond);

#ifdef ZEPHRA_BENCH_QT

const QtFontFaces& QtFaces() {
    static const QtFontFaces* faces = [] {
        test_scope::TestApplication<QGuiApplication>("printengine_bench");
        std::string error;
        return QtFontFaces::Load(*testing::SharedFonts(), &error).release();
    }();
    return *faces;
}

void BM_PdfFivePagesQPdfWriter(benchmark::State& state) {
    const PrintDocument& document = BusyDocument();
    const QtFontFaces& faces = QtFaces();
    const std::string path = TempPath("zephra-bench-qt.pdf");
    for (auto _ : state) {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int n = 1; n <= document.PageCount(); ++n) {
            if (n > 1) {
                writer.newPage();
            }
            RenderPage(painter, document, n, faces, writer.resolution() / 254.0);
        }
        painter.end();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_PdfFivePagesQPdfWriter)->Unit(benchmark::kMillisecond);

void BM_PageToImage100Dpi(benchmark::State& state) {
    const PrintDocument& document = BusyDocument();
    const QtFontFaces& faces = QtFaces();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderPageImage(document, 1, faces, 100).width());
    }
}
BENCHMARK(BM_PageToImage100Dpi)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
