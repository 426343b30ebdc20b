// Building the ranked object tree from generated libraries of 100, 1,000 and 5,000 airplanes, each
// with a group and every ranking value. Reported per airplane so that growth beyond linear shows.
// The airplanes' data objects are loaded once (the repository keeps them for the run), so the
// figures are those of every rebuild after the first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "vehicles/library/data_airplane.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/object_tree.h"
#include "vehicles/library/writer/library_writer.h"

namespace {

constexpr int kCriteriaAttributes[] = {109, 113, 108, 112, 114, 110, 123, 124, 117,
                                       116, 115, 122, 120, 121, 139, 140, 118, 119};

std::filesystem::path BuildLibrary(int airplanes) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("zephra-tree-bench-" + std::to_string(::getpid()) + "-" + std::to_string(airplanes));
    std::filesystem::create_directories(folder);
    CSODefLibraryWriter w;
    bool ok =
        w.Create((folder / CSODefDBReader::kLibraryFileName).string()) && w.AddAttribute(134, 1, "Group");
    for (const int attribute : kCriteriaAttributes) {
        ok = ok && w.AddAttribute(attribute, 2, "criterion");
    }
    for (int i = 1; ok && i <= airplanes; ++i) {
        const CVehHandle handle(static_cast<std::uint32_t>(i));
        CSODefDataAirplane a;
        a.m_objectInfo.Handle = handle;
        a.m_objectInfo.Name = "Type " + std::to_string(i);
        a.m_objectInfo.Title = "Family " + std::to_string(i / 4);
        a.m_objectInfo.Flags = object_flags::kAirplane;
        a.m_intProperties = {{data_property::kIcaoCodeLetter, i % 6}, {data_property::kFaaAdg, i % 6}};
        ok = w.AddObject(a, a.m_objectInfo.Name) &&
             w.SetAttributeValue(handle, 134, "Maker " + std::to_string(i % 12));
        for (const int attribute : kCriteriaAttributes) {
            ok = ok && w.SetAttributeValue(handle, attribute, std::to_string(10 + (i * attribute) % 70));
        }
    }
    if (!(ok && w.Finish())) {
        throw std::runtime_error("could not build the benchmark library: " + w.GetErrorText());
    }
    return folder;
}

void BM_BuildObjectTree(benchmark::State& state) {
    const int airplanes = static_cast<int>(state.range(0));
    const std::filesystem::path folder = BuildLibrary(airplanes);
    CSODefDBReader reader;
    if (!reader.OpenLibrary(folder.string(), "")) {
        state.SkipWithError("the library did not open");
        return;
    }
    BuildObjectTree(reader, CSODefObjectFilter{});  // loads each airplane once
    for (auto _ : state) {
        BuildObjectTree(reader, CSODefObjectFilter{});
        benchmark::DoNotOptimize(SObjTreeTable::Instance().Items().size());
    }
    state.SetItemsProcessed(state.iterations() * airplanes);
    state.counters["entries"] = static_cast<double>(SObjTreeTable::Instance().Items().size());
    reader.Close();
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_BuildObjectTree)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
