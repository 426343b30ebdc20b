// Building the ranked object tree from generated libraries of 100, 1,000 and 5,000 airplanes, each
// with a group and every ranking value. Reported per airplane so that growth beyond linear shows.
// The airplanes' data objects are loaded once (the repository keeps them for the run), so the
// figures are those of every rebuild after the first.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

#include "bench/tree_library.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/object_tree.h"

namespace {

void BM_BuildObjectTree(benchmark::State& state) {
    const int airplanes = static_cast<int>(state.range(0));
    const std::filesystem::path folder = bench_tree::BuildLibrary("tree-bench", airplanes);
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
