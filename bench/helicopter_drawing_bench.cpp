// The sample AW139's plan with all eleven ground areas drawn, against the bare cost of copying and
// placing its stored blocks (part of drawing_bench).
#include <benchmark/benchmark.h>

#include <memory>

#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_helicopter.h"

namespace {

// Sample helicopter state shared by both benchmarks. Members are initialised in declaration order,
// so read must come before data, and data and attr must come before calc, which is built from
// them.
struct SSampleAW139 {
    std::unique_ptr<CSODefDataHelicopter> read = sample_types::Helicopter("AW139");
    CSODefDataHelicopter& data = *read;
    CSODefAttrHelicopter attr;
    std::unique_ptr<CSODefCalcHelicopter> calc = std::make_unique<CSODefCalcHelicopter>(data, attr);

    // This body runs after calc has been constructed, so the plan mode and area styles set here
    // are applied to attr after calc already exists.
    SSampleAW139() {
        attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
        for (const int id : {21, 22, 23, 24, 25}) {
            attr.GetAreaLabel(id).style = SCadStyle(0xFF0000, 0);
            attr.GetAreaStyleA(id) = SCadStyle(0xFF0000, 150);
            attr.GetAreaStyleB(id) = SCadStyle(0x808080, 0);
        }
        // Every entry in m_areas gets state 2 and a filled first style, not only the five ids
        // above.
        for (SSODefHeliAreaItem& item : attr.m_areas) {
            item.state = 2;
            item.styleA.mode = 1;  // filled
        }
    }
};

// This function-local static is built on the first call and then reused, so loading and setup stay
// outside every timed loop.
SSampleAW139& Sample() {
    static SSampleAW139 sample;
    return sample;
}

void BM_AW139PlanWithAllAreas(benchmark::State& state) {
    SSampleAW139& aw139 = Sample();
    for (auto _ : state) {
        // A new drawer and an empty block are made each round, so no entities carry over from one
        // round to the next.
        CSODefCadHelicopter cad(aw139.calc.get());
        CBlockDescriptor block;
        benchmark::DoNotOptimize(cad.DrawAllLayers(block, true));
        benchmark::DoNotOptimize(block.GetCount());
        state.counters["entities"] = static_cast<double>(block.GetCount());
    }
}
BENCHMARK(BM_AW139PlanWithAllAreas);

// Copies the plan's stored blocks and places them: the floor under the plan.
void BM_AW139StoredBlocksCopied(benchmark::State& state) {
    SSampleAW139& aw139 = Sample();
    // The body pose is read once, outside the timing, and each round places the copied blocks with
    // it.
    const CMatrix3D& body = aw139.calc->GetHelicopterPose().body;
    for (auto _ : state) {
        CBlockDescriptor block;
        CBlockDescriptor details = aw139.data.GetDrawing(1, 4);
        block.Append(details);
        block.AddPolyLine(-1.0, SCadStyle(), "", 0, "") = aw139.data.GetDrawingPolylines(1, 5);
        block.AddPolygonArea(SCadStyle(), "", -1).SetOuter(aw139.data.GetDrawingPolylines(1, 100));
        block.Transform(body);
        benchmark::DoNotOptimize(block.GetCount());
        state.counters["entities"] = static_cast<double>(block.GetCount());
    }
}
BENCHMARK(BM_AW139StoredBlocksCopied);

}  // namespace
