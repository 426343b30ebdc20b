// The data-sheet pages in the page model, each against a baseline in the same run:
// - picking the sample A380 with a warm repository (alternating with the A320, so that every pick
//   changes the selection) until its general page, and then all five pages, stand built, against
//   the drawing calls of those pages alone;
// - five compared airplanes to the compare page, against their five plan drawings;
// - the A380's five pages to a PDF in memory (a file on tmpfs), beside rendering them as 100-dpi
//   images.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/vpe_engine.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "platform/printengine/font_set.h"
#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/printengine/print_document.h"
#include "platform/registry/settings_hive.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "tools/zph-lib/testing/sample_library_open.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/gadget_jetblast.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/object_repository.h"

#ifdef ZEPHRA_BENCH_QT
#include <QGuiApplication>
#include <QImage>

#include "platform/printengine/qt/page_renderer.h"
#include "platform/printengine/qt/qt_fonts.h"
#include "testing/qt_test_application.h"
#endif

namespace {

constexpr unsigned kA320 = 1006;
constexpr unsigned kA380 = 1015;
// The compared airplanes: A380-800, 747-400, 777-300ER, 777-200ER, 787-8.
constexpr std::array<unsigned, 5> kCompared{1015, 1014, 1013, 1012, 1011};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

const printengine::FontSet& Fonts() {
    static const std::unique_ptr<printengine::FontSet> fonts = [] {
        std::string error;
        auto loaded = printengine::FontSet::Load(&error);
        if (!loaded) {
            Fail(error);
        }
        return loaded;
    }();
    return *fonts;
}

// The sample library, built and opened once for the whole run.
void OpenSampleLibrary() {
    static const sample_testing::COpenSampleLibrary library;
    if (!library.Open()) {
        Fail("sample library: " + library.Error());
    }
}

SPageFooterSource FixedFooter() {
    SPageFooterSource source;
    source.now = [] { return std::tm{}; };
    source.localeName = "C";
    source.version = [] { return std::string("3.2.0.0/001"); };
    return source;
}

std::shared_ptr<CSODefDataAirplane> Airplane(unsigned id) {
    OpenSampleLibrary();
    auto data = std::dynamic_pointer_cast<CSODefDataAirplane>(GetDataByHandle(CVehHandle(id)));
    if (!data) {
        Fail("no sample airplane " + std::to_string(id));
    }
    return data;
}

// Each iteration picks the A320 and then the A380 and builds the A380's pages of the page order
// into a fresh page model.
void PickA380AndBuild(benchmark::State& state, const std::vector<int>& pageOrder) {
    OpenSampleLibrary();
    auto hive = settings::CreateInMemoryHive();
    CZephraDoc doc(*hive);
    doc.SetFooterSource(FixedFooter());
    doc.m_pageOrder = pageOrder;
    // Warm: both airplanes loaded once.
    doc.SelectObject(kA320, false);
    doc.SelectObject(kA380, false);
    std::size_t built = 0;
    for (auto _ : state) {
        doc.SelectObject(kA320, false);
        printengine::PrintDocument pages(Fonts());
        doc.m_hVpeDoc = &pages;
        doc.SelectObject(kA380, false);
        doc.BuildPages(SPageMargins{});
        built = doc.m_builtPages.size();
        benchmark::DoNotOptimize(pages.GetPage(1).objects.size());
        doc.m_hVpeDoc = nullptr;
    }
    state.counters["pages"] = static_cast<double>(built);
}

void BM_GeneralPageOfA380(benchmark::State& state) {
    PickA380AndBuild(state, {PAGE_GENERAL});
}
BENCHMARK(BM_GeneralPageOfA380)->Unit(benchmark::kMillisecond);

void BM_FivePagesOfA380(benchmark::State& state) {
    PickA380AndBuild(
        state, {PAGE_GENERAL, PAGE_DOORS, PAGE_SERVICE_POINTS, PAGE_SERVICE_ARRANGEMENT, PAGE_JET_BLAST});
}
BENCHMARK(BM_FivePagesOfA380)->Unit(benchmark::kMillisecond);

// The drawing calls of the five pages alone, with the page styles: the plan, front and side view
// of the general page, the side view of the doors page, the plan of the service points and of the
// jet-blast page, the service view, and the jet-blast contours of the three thrust settings.
void BM_FivePageDrawingsOfA380(benchmark::State& state) {
    const auto data = Airplane(kA380);
    auto hive = settings::CreateInMemoryHive();
    CZephraDoc doc(*hive);
    CSODefCalcAirplane calc(*data, 1);
    doc.ApplyAirplaneStyles(calc);
    CSODefCadAirplane cad(&calc);
    CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
    attr.m_gadgets.SetGroupShown(CSODefAttrGadgetList::kAllGroups, true);
    for (const std::int32_t group : {17, 18, 19, 36}) {  // as the service arrangement page hides them
        attr.m_gadgets.SetGroupShown(group, false);
    }
    const CSODefGadgetCadJetblast jetBlast(data->m_jetBlast, cad);
    attr.m_styleSet.m_state = 2;
    const int settings[] = {SSODefJetBlastEntry::kTakeOff, SSODefJetBlastEntry::kBreakAway,
                            SSODefJetBlastEntry::kIdle};
    std::size_t entities = 0;  // drawn per iteration, so the work can be told from an empty draw
    for (auto _ : state) {
        entities = 0;
        for (const int mode : {1, 2, 3, 3, 1, 1}) {
            attr.SetDisplayMode(mode);
            CBlockDescriptor view;
            cad.DrawView(view, true);
            entities += view.GetCount();
        }
        attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
        CBlockDescriptor service;
        cad.DrawServiceView(service, true);
        entities += service.GetCount();
        for (const int setting : settings) {
            attr.m_styleSet.m_code = setting;
            CBlockDescriptor contours;
            jetBlast.Draw(contours, attr.m_styleSet, true);
            entities += contours.GetCount();
        }
        benchmark::DoNotOptimize(entities);
    }
    state.counters["entities"] = static_cast<double>(entities);
}
BENCHMARK(BM_FivePageDrawingsOfA380)->Unit(benchmark::kMillisecond);

// The five airplanes picked into Compare, then the compare page built into a fresh page model.
void BM_ComparePageOfFive(benchmark::State& state) {
    OpenSampleLibrary();
    auto hive = settings::CreateInMemoryHive();
    CZephraDoc doc(*hive);
    doc.SetFooterSource(FixedFooter());
    doc.SelectTab(CZephraDoc::TAB_COMPARE);
    for (const unsigned id : kCompared) {
        doc.SelectObject(id, true);
    }
    for (auto _ : state) {
        printengine::PrintDocument pages(Fonts());
        doc.m_hVpeDoc = &pages;
        doc.BuildPages(SPageMargins{});
        benchmark::DoNotOptimize(pages.GetPage(1).objects.size());
        doc.m_hVpeDoc = nullptr;
    }
    state.counters["pages"] = static_cast<double>(doc.m_builtPages.size());
}
BENCHMARK(BM_ComparePageOfFive)->Unit(benchmark::kMillisecond);

void BM_FivePlanViews(benchmark::State& state) {
    std::vector<std::shared_ptr<CSODefDataAirplane>> data;
    std::vector<std::unique_ptr<CSODefCalcAirplane>> calcs;
    std::vector<std::unique_ptr<CSODefCadAirplane>> cads;
    for (const unsigned id : kCompared) {
        data.push_back(Airplane(id));
        calcs.push_back(std::make_unique<CSODefCalcAirplane>(*data.back(), 1));
        calcs.back()->GetModifiableAirplaneAttributes()->SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
        cads.push_back(std::make_unique<CSODefCadAirplane>(calcs.back().get()));
    }
    std::size_t entities = 0;
    for (auto _ : state) {
        entities = 0;
        for (const auto& cad : cads) {
            CBlockDescriptor plan;
            cad->DrawView(plan, true);
            entities += plan.GetCount();
        }
        benchmark::DoNotOptimize(entities);
    }
    state.counters["entities"] = static_cast<double>(entities);
}
BENCHMARK(BM_FivePlanViews)->Unit(benchmark::kMillisecond);

// The A380's five pages, built once.
const printengine::PrintDocument& A380Pages() {
    static const std::unique_ptr<printengine::PrintDocument> pages = [] {
        OpenSampleLibrary();
        auto hive = settings::CreateInMemoryHive();
        CZephraDoc doc(*hive);
        doc.SetFooterSource(FixedFooter());
        auto built = std::make_unique<printengine::PrintDocument>(Fonts());
        doc.m_hVpeDoc = built.get();
        doc.SelectObject(kA380, false);
        doc.BuildPages(SPageMargins{});
        doc.m_hVpeDoc = nullptr;
        return built;
    }();
    return *pages;
}

// tmpfs when the machine has it, so the file stays in memory.
std::string MemoryPath(const char* name) {
    const std::filesystem::path shm("/dev/shm");
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
    return (folder / name).string();
}

void BM_A380PagesToPdf(benchmark::State& state) {
    const printengine::PrintDocument& pages = A380Pages();
    const std::string path = MemoryPath("zephra-pages-bench.pdf");
    printengine::PdfInfo info;
    info.title = "A380-800";
    info.clock = [] { return std::chrono::system_clock::time_point(); };
    for (auto _ : state) {
        const printengine::PdfResult result = printengine::WritePdf(pages, path, info);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            break;
        }
    }
    state.counters["pages"] = pages.PageCount();
    std::error_code error;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, error));
    std::filesystem::remove(path, error);
}
BENCHMARK(BM_A380PagesToPdf)->Unit(benchmark::kMillisecond);

#ifdef ZEPHRA_BENCH_QT
const printengine::QtFontFaces& QtFaces() {
    static const printengine::QtFontFaces* faces = [] {
        test_scope::TestApplication<QGuiApplication>("pages_bench");
        std::string error;
        auto loaded = printengine::QtFontFaces::Load(Fonts(), &error);
        if (!loaded) {
            Fail(error);
        }
        return loaded.release();
    }();
    return *faces;
}

void BM_A380PagesToImages100Dpi(benchmark::State& state) {
    const printengine::PrintDocument& pages = A380Pages();
    const printengine::QtFontFaces& faces = QtFaces();
    for (auto _ : state) {
        for (int n = 1; n <= pages.PageCount(); ++n) {
            benchmark::DoNotOptimize(printengine::RenderPageImage(pages, n, faces, 100.0).width());
        }
    }
    state.counters["pages"] = pages.PageCount();
}
BENCHMARK(BM_A380PagesToImages100Dpi)->Unit(benchmark::kMillisecond);
#endif

// The page builder alone (calculation, views, dimensions, table cells), without laying out the page.
void BM_GeneralPageBuilderOfA380(benchmark::State& state) {
    OpenSampleLibrary();
    auto hive = settings::CreateInMemoryHive();
    CZephraDoc doc(*hive);
    doc.SelectObject(kA380, false);
    printengine::PrintDocument pages(Fonts());
    CVpeDocumentEngine engine(pages);
    for (auto _ : state) {
        CBlockDescriptor drawing;
        CVpeTable table(engine);
        doc.BuildGeneralPage(drawing, table);
        benchmark::DoNotOptimize(drawing.GetCount());
    }
}
BENCHMARK(BM_GeneralPageBuilderOfA380)->Unit(benchmark::kMillisecond);

void BM_ThreeViewsOfA380(benchmark::State& state) {
    OpenSampleLibrary();
    const auto data = std::dynamic_pointer_cast<CSODefDataAirplane>(GetDataByHandle(CVehHandle(kA380)));
    if (!data) {
        Fail("no sample A380");
    }
    CSODefCalcAirplane calc(*data, 1);
    CSODefCadAirplane cad(&calc);
    CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
    for (auto _ : state) {
        for (const int mode : {1, 2, 3}) {
            attr.SetDisplayMode(mode);
            CBlockDescriptor view;
            cad.DrawView(view, true);
            benchmark::DoNotOptimize(view.GetCount());
        }
    }
}
BENCHMARK(BM_ThreeViewsOfA380)->Unit(benchmark::kMillisecond);

}  // namespace
