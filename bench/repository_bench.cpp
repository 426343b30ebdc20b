// The object repository's cost per object, read off one run:
// - the first GetDataByHandle of a large airplane definition: the library source hands over the
//   unpacked bytes, the class id is peeked, the factory builds the object and it is cached;
// - a cached GetDataByHandle of the same definition.
// The airplane is written with the project's writers and served from memory by a library source of
// the benchmark's own for every id, so each first-load iteration asks for a new id.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "geometry/archive.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/library_source.h"
#include "vehicles/library/object_repository.h"

namespace {

constexpr std::uint32_t kFirstBenchId = 700000;  // library ids no other part of the program asks for
constexpr int kFirstLoadIterations = 200;        // each iteration keeps one more object in the cache

// An airplane with every list well filled: about 180 KB as stored.
std::vector<std::uint8_t> LargeAirplaneDefinition() {
    CSODefDataAirplane airplane;
    airplane.m_objectInfo.Handle = CVehHandle(kFirstBenchId);
    airplane.m_objectInfo.Name = "Bench airplane";
    airplane.m_mainBlock.SetFloat(airplane_main::kOverallLength, 70.0f);
    for (int e = 0; e < 120; ++e) {
        SSODefDrawingElem& element = airplane.m_drawings.AddElement(e + 1);
        for (int p = 0; p < 60; ++p) {
            SSODefDrawingPrim line;
            line.kind = SSODefDrawingPrim::kLine;
            line.p = {0.1f * static_cast<float>(p), 0.2f * static_cast<float>(e), 1.0f, 2.0f, 0, 0, 0};
            element.primitives.prims.push_back(line);
        }
    }
    for (int s = 0; s < 40; ++s) {
        CSODefGearGroup set;
        set.x = static_cast<float>(s);
        set.wheels.resize(8);
        set.outline.resize(20);
        airplane.m_wheelSets.sets.push_back(set);
    }
    airplane.m_servicePoints.points.resize(200);
    for (int j = 0; j < 9; ++j) {
        SSODefJetBlastEntry entry;
        entry.SetKey(static_cast<std::uint16_t>(1 + j % 3 + 16 * (j / 3)));
        entry.distances.assign(200, 12.5f);
        entry.contour.assign(200, {1.0f, 2.0f});
        airplane.m_jetBlast.entries.push_back(entry);
    }
    airplane.m_labelledItems.resize(200);
    for (SSODefLabelledItem& item : airplane.m_labelledItems) {
        item.text = "labelled item";
    }
    airplane.m_intProperties = {{1, 78000}, {5, 3}};

    CSODefArchive written;
    if (!airplane.Write(written)) {
        return {};
    }
    return written.GetBuffer();
}

// Serves one stored definition under every id.
class CBenchLibrarySource : public ISODefLibrarySource {
public:
    explicit CBenchLibrarySource(std::vector<std::uint8_t> definition)
        : m_definition(std::move(definition)) {}

    bool LoadObjectArchive(CVehHandle handle, CSODefArchive& definition) override {
        (void)handle;
        definition.SetBuffer(m_definition.data(), m_definition.size());
        return true;
    }
    bool ReadObjectInfo(CVehHandle handle, CSODefObjectInfo& header) override {
        (void)handle, (void)header;
        return false;
    }

    std::size_t Size() const { return m_definition.size(); }

private:
    std::vector<std::uint8_t> m_definition;
};

CBenchLibrarySource& BenchSource() {
    static CBenchLibrarySource source(LargeAirplaneDefinition());
    SetLibrarySource(&source);
    return source;
}

void BM_GetDataByHandleFirst(benchmark::State& state) {
    const CBenchLibrarySource& source = BenchSource();
    static std::uint32_t nextId = kFirstBenchId + 1;
    for (auto _ : state) {
        std::shared_ptr<CSODefDataBase> data = GetDataByHandle(CVehHandle(nextId++));
        if (!data) {
            state.SkipWithError("the definition did not load");
            break;
        }
        benchmark::DoNotOptimize(data.get());
    }
    state.counters["definition_bytes"] = static_cast<double>(source.Size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(source.Size()));
}
BENCHMARK(BM_GetDataByHandleFirst)->Iterations(kFirstLoadIterations)->Unit(benchmark::kMicrosecond);

void BM_GetDataByHandleCached(benchmark::State& state) {
    BenchSource();
    const CVehHandle handle(kFirstBenchId);
    if (!GetDataByHandle(handle)) {
        state.SkipWithError("the definition did not load");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetDataByHandle(handle).get());
    }
}
BENCHMARK(BM_GetDataByHandleCached);

}  // namespace
