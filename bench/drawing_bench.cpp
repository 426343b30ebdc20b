// The airplane plan view against the bare cost of copying and placing its stored blocks, and the
// jet blast drawn as filled surfaces against outlines only, on the sample A380.
#include <benchmark/benchmark.h>

#include <memory>

#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/gadget_jetblast.h"

namespace {

struct SSampleA380 {
    std::unique_ptr<CSODefDataAirplane> read = sample_types::Airplane("A380-800");
    CSODefDataAirplane& data = *read;
    CSODefAttrAirplane attr;
    std::unique_ptr<CSODefCalcAirplane> calc = std::make_unique<CSODefCalcAirplane>(data, attr);

    SSampleA380() { attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan); }
};

SSampleA380& Sample() {
    static SSampleA380 sample;
    return sample;
}

void BM_A380PlanView(benchmark::State& state) {
    SSampleA380& a380 = Sample();
    for (auto _ : state) {
        CSODefCadAirplane cad(a380.calc.get());
        CBlockDescriptor block;
        benchmark::DoNotOptimize(cad.DrawView(block, true));
        benchmark::DoNotOptimize(block.GetCount());
    }
}
BENCHMARK(BM_A380PlanView);

// Copies the plan's stored blocks (details, gear details, outline and fill polylines) and places
// them: the floor under the plan view, which draws the tyres on top.
void BM_A380StoredBlocksCopied(benchmark::State& state) {
    SSampleA380& a380 = Sample();
    const CMatrix3D& body = a380.calc->GetAirplanePose().body;
    for (auto _ : state) {
        CBlockDescriptor block;
        CBlockDescriptor details = a380.data.GetDrawing(1, 4);
        CBlockDescriptor gear = a380.data.GetDrawing(2, 4);
        block.Append(details);
        block.Append(gear);
        block.AddPolyLine(-1.0, SCadStyle(), "", 0, "") = a380.data.GetDrawingPolylines(1, 5);
        CCadPolyLine fill = a380.data.GetDrawingPolylines(1, 100);
        fill.Close();
        block.AddPolygonArea(SCadStyle(), "", -1).SetOuter(fill);
        block.Transform(body);
        benchmark::DoNotOptimize(block.GetCount());
    }
}
BENCHMARK(BM_A380StoredBlocksCopied);

void BM_A380JetBlast(benchmark::State& state) {
    SSampleA380& a380 = Sample();
    const CSODefCadAirplane cad(a380.calc.get());
    const CSODefGadgetCadJetblast gadget(a380.data.m_jetBlast, cad);
    CSODefStyleSet request;
    request.m_state = 2;
    request.m_code = 3;
    request.m_value = static_cast<std::int16_t>(state.range(0));
    for (auto _ : state) {
        CBlockDescriptor block;
        benchmark::DoNotOptimize(gadget.Draw(block, request, true));
        benchmark::DoNotOptimize(block.GetCount());
    }
}
BENCHMARK(BM_A380JetBlast)->Arg(0)->Arg(255);

}  // namespace
