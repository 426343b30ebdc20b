// The general page: picking the sample A380 with a warm repository (alternating with the A320, so
// that every pick changes the selection) until its page stands built in the page model, against the
// three view drawings of the same airplane alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/vpe_engine.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "platform/printengine/font_set.h"
#include "platform/printengine/print_document.h"
#include "platform/registry/settings_hive.h"
#include "platform/testing/temp_folder.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/sample_source.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/object_repository.h"

namespace {

constexpr unsigned kA320 = 1006;
constexpr unsigned kA380 = 1015;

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
    static CTempFolder folder;
    static const bool opened = [] {
        SBuildSummary summary;
        std::string error;
        if (!BuildLibrary({SampleLibrarySource(), folder.Path() / "SOD", false, ""}, summary, error) ||
            !CSODefDBReader::Instance().OpenLibrary((folder.Path() / "SOD").string(), "")) {
            Fail("sample library: " + error + CSODefDBReader::Instance().GetErrorText());
        }
        return true;
    }();
    (void)opened;
}

SPageFooterSource FixedFooter() {
    SPageFooterSource source;
    source.now = [] { return std::tm{}; };
    source.localeName = "C";
    source.version = [] { return std::string("3.2.0.0/001"); };
    return source;
}

void BM_GeneralPageOfA380(benchmark::State& state) {
    OpenSampleLibrary();
    auto hive = settings::Hive::CreateInMemory();
    CZephraDoc doc(*hive);
    doc.SetFooterSource(FixedFooter());
    // Warm: both airplanes loaded once.
    doc.SelectObject(kA320, false);
    doc.SelectObject(kA380, false);
    for (auto _ : state) {
        doc.SelectObject(kA320, false);
        printengine::PrintDocument pages(Fonts());
        doc.m_hVpeDoc = &pages;
        doc.SelectObject(kA380, false);
        doc.BuildPages(SPageMargins{});
        benchmark::DoNotOptimize(pages.GetPage(1).objects.size());
        doc.m_hVpeDoc = nullptr;
    }
}
BENCHMARK(BM_GeneralPageOfA380)->Unit(benchmark::kMillisecond);

// The page builder alone (calculation, views, dimensions, table cells), without laying out the page.
void BM_GeneralPageBuilderOfA380(benchmark::State& state) {
    OpenSampleLibrary();
    auto hive = settings::Hive::CreateInMemory();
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
