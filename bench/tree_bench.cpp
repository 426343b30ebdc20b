// Building the ranked object tree from generated libraries of 100, 1,000, 5,000 and 20,000 airplanes
// (the sample's copied under new ids, makers and series, encrypted as a maker's library is). Every
// build reads each airplane's code letters from its stored definition for the class labels, as the
// program's first build does: nothing of it is kept between builds. Reported per airplane, so that
// growth beyond linear shows; the counter entries is the size of the table built.
// BM_BuildObjectTreeGroups: the part of a build the tree's top level waits for. BM_OpenLibrary: the
// reader's open that comes before any of it (the checks and the in-memory copy), as at start-up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

#include "testing/temp_folder.h"
#include "tools/zph-lib/testing/generated_library.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/object_tree.h"

namespace {

constexpr const char* kKey = "tree-bench-key-0123456789";

// One library per size for the whole run, removed when the program ends.
const std::filesystem::path* Library(int airplanes, std::string& error) {
    static std::map<int, std::unique_ptr<CTempFolder>> folders;
    std::unique_ptr<CTempFolder>& folder = folders[airplanes];
    if (!folder) {
        folder = std::make_unique<CTempFolder>(CTempFolder::ProgramParent());
        if (!sample_testing::BuildGeneratedLibrary(folder->Path(), airplanes, kKey, error)) {
            return nullptr;
        }
    }
    return &folder->Path();
}

// Runs `build` on the generated library of state.range(0) airplanes once per iteration.
template <class Build>
void TimeTreeBuild(benchmark::State& state, Build build) {
    const int airplanes = static_cast<int>(state.range(0));
    std::string error;
    const std::filesystem::path* folder = Library(airplanes, error);
    CSODefDBReader reader;
    if (folder == nullptr || !reader.OpenLibrary(folder->string(), kKey)) {
        state.SkipWithError(folder == nullptr ? error.c_str() : reader.GetErrorText().c_str());
        return;
    }
    for (auto _ : state) {
        build(reader);
        benchmark::DoNotOptimize(SObjTreeTable::Instance().Items().size());
    }
    state.SetItemsProcessed(state.iterations() * airplanes);
    state.counters["entries"] = static_cast<double>(SObjTreeTable::Instance().Items().size());
    reader.Close();
}

void BM_BuildObjectTree(benchmark::State& state) {
    TimeTreeBuild(state, [](CSODefDBReader& reader) { BuildObjectTree(reader, CSODefObjectFilter{}); });
}

// The part the tree's top level waits for: the build until every entry outside the ranked folders is
// in (no definition read).
void BM_BuildObjectTreeGroups(benchmark::State& state) {
    TimeTreeBuild(state, [](CSODefDBReader& reader) {
        CObjectTreeBuild build(reader, CSODefObjectFilter{});
        build.Step([&build] { return build.GroupsBuilt(); });
    });
}

void BM_OpenLibrary(benchmark::State& state) {
    const int airplanes = static_cast<int>(state.range(0));
    std::string error;
    const std::filesystem::path* folder = Library(airplanes, error);
    if (folder == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        CSODefDBReader reader;
        if (!reader.OpenLibrary(folder->string(), kKey)) {
            state.SkipWithError(reader.GetErrorText().c_str());
            return;
        }
        benchmark::DoNotOptimize(reader.GetStoredLibraryVersion());
    }
    state.SetItemsProcessed(state.iterations() * airplanes);
}

}  // namespace

BENCHMARK(BM_OpenLibrary)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildObjectTreeGroups)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildObjectTree)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
