// The clearance outline of the sample A380: its build against the envelope merge alone on the same
// widened contour, and a draw served from the outline store against copying the stored block.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "HvsEnvelope/envelope.h"
#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/offset_contour.h"

namespace {

constexpr std::array<float, 4> kSet{10.0f, 7.5f, 7.5f, 10.0f};  // front, outline, side, rear

struct SSampleA380 {
    std::unique_ptr<CSODefDataAirplane> read = sample_types::Airplane("A380-800");
    CSODefDataAirplane& data = *read;
    CSODefAttrAirplane attr;
    std::unique_ptr<CSODefCalcAirplane> calc = std::make_unique<CSODefCalcAirplane>(data, attr);

    SSampleA380() {
        attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
        attr.m_clearanceGroups[data.GetIcaoCat()].values = kSet;
        CSODefSxeUserData& item = attr.m_entries.GetOrAdd(130);
        item.state = 2;
        item.label.style = SCadStyle(0x0000FF, 0);
    }
};

SSampleA380& Sample() {
    static SSampleA380 sample;
    return sample;
}

// The widened half outline closed along the axis, as the outline build hands it to the merge.
CBlockDescriptor WidenedContour(const SSampleA380& a380) {
    CBlockDescriptor widened;
    BuildOffsetContour(a380.data.GetDrawing(7, 5), false, widened, kSet[1]);
    const CQM2DPoint last = widened.GetEntity(-1).GetEndPoint();
    const CQM2DPoint first = widened.GetEntity(0).GetStartPoint();
    const double b = std::fmin(0.0, last.y);
    widened.MoveTo(last, SCadStyle(), std::string());
    widened.LineTo(last.x, b);
    widened.LineTo(last.x - kSet[3], b);
    widened.LineTo(first.x + kSet[0], b);
    widened.LineTo(first.x, b);
    widened.LineTo(first.x, first.y);
    return widened;
}

void BM_A380OutlineBuild(benchmark::State& state) {
    SSampleA380& a380 = Sample();
    const CSODefCadAirplane cad(a380.calc.get());
    for (auto _ : state) {
        CBlockDescriptor outline;
        CPoint2D anchor;
        benchmark::DoNotOptimize(cad.BuildClearanceOutline(kSet, outline, anchor));
        benchmark::DoNotOptimize(outline.GetCount());
    }
}
BENCHMARK(BM_A380OutlineBuild)->Unit(benchmark::kMicrosecond);

void BM_A380EnvelopeOfWidenedContour(benchmark::State& state) {
    const CBlockDescriptor widened = WidenedContour(Sample());
    for (auto _ : state) {
        const std::vector<CQM2DLocation> outline = EnvelopeOfCadPath(widened, 0.01);
        benchmark::DoNotOptimize(outline.size());
    }
}
BENCHMARK(BM_A380EnvelopeOfWidenedContour)->Unit(benchmark::kMicrosecond);

void BM_A380CachedDraw(benchmark::State& state) {
    SSampleA380& a380 = Sample();
    const CSODefCadAirplane cad(a380.calc.get());
    CBlockDescriptor warm;
    if (!cad.DrawClearanceOutline(warm)) {
        state.SkipWithError("no outline");
        return;
    }
    for (auto _ : state) {
        CBlockDescriptor target;
        benchmark::DoNotOptimize(cad.DrawClearanceOutline(target));
        benchmark::DoNotOptimize(target.GetCount());
    }
}
BENCHMARK(BM_A380CachedDraw);

// The floor under a cached draw: one copy of the stored outline block.
void BM_A380CachedBlockCopy(benchmark::State& state) {
    SSampleA380& a380 = Sample();
    const CSODefCadAirplane cad(a380.calc.get());
    CBlockDescriptor stored;
    CPoint2D anchor;
    if (!cad.BuildClearanceOutline(kSet, stored, anchor)) {
        state.SkipWithError("no outline");
        return;
    }
    for (auto _ : state) {
        CBlockDescriptor copy = stored;
        benchmark::DoNotOptimize(copy.GetCount());
    }
}
BENCHMARK(BM_A380CachedBlockCopy);

}  // namespace
