// Curve algorithms on long inputs: arc fitting of sampled vehicle tracks (reduction, run search
// and path building) and the edge-polyline builder on a straight run, a noisy straight run and a
// circle, where each added point must be checked against the whole pending run. Items are input
// points, so the per-item time shows how the cost grows with the input.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "geometry/arc_fitting.h"
#include "geometry/polyline_edges.h"

namespace {

// A track of count points, 0.1 m apart, alternating 10 m straights with turns of radius 8 to 40
// and alternating direction, like the wheel track of a vehicle manoeuvring.
std::vector<CQM2DPoint> MakeTrack(int count) {
    std::vector<CQM2DPoint> points;
    points.reserve(static_cast<std::size_t>(count));
    const double step = 0.1;
    double x = 0.0;
    double y = 0.0;
    double heading = 0.0;
    int piece = 0;
    while (static_cast<int>(points.size()) < count) {
        const bool turn = piece % 2 == 1;
        const double radius = 8.0 + 8.0 * (piece % 5);
        const double side = (piece / 2) % 2 == 0 ? 1.0 : -1.0;
        const int steps = turn ? static_cast<int>(radius * std::numbers::pi / 2 / step) : 100;
        for (int i = 0; i < steps && static_cast<int>(points.size()) < count; ++i) {
            points.emplace_back(x, y);
            if (turn) {
                heading += side * step / radius;
            }
            x += step * std::cos(heading);
            y += step * std::sin(heading);
        }
        ++piece;
    }
    return points;
}

void BM_ArcFittingTrack(benchmark::State& state) {
    const std::vector<CQM2DPoint> track = MakeTrack(static_cast<int>(state.range(0)));
    std::vector<SPathSegment> path;
    for (auto _ : state) {
        path.clear();
        benchmark::DoNotOptimize(ApproxArcsDefault(track, path, 0.05));
    }
    state.counters["items_out"] = static_cast<double>(path.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArcFittingTrack)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_EdgeBuilderCollinear(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CIncrCurveApprox builder(200.0);
        for (int i = 0; i < count; ++i) {
            builder.AddPoint(0.01 * i, 0.005 * i, 0);
        }
        builder.Flush();
        benchmark::DoNotOptimize(builder.RemoveLoops());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EdgeBuilderCollinear)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A straight run whose samples wander a tenth of a grid unit off the line (seeded) and are rounded
// to the grid, as contour points of a long straight outline are: many points lie on the band's edge,
// and the run seldom breaks.
void BM_EdgeBuilderNoisyLine(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::mt19937 random(59);
    std::uniform_real_distribution<double> jitter(-0.0005, 0.0005);
    std::vector<std::pair<double, double>> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        points.emplace_back(0.01 * i, 0.003 * i + jitter(random));
    }
    int written = 0;
    for (auto _ : state) {
        CIncrCurveApprox builder(200.0);
        for (const auto& [x, y] : points) {
            builder.AddPoint(x, y, 0);
        }
        builder.Flush();
        benchmark::DoNotOptimize(builder.RemoveLoops());
        written = 0;
        std::int32_t flags = 0;
        for (double x = 0, y = 0; builder.GetPoint(written, x, y, flags);) {
            ++written;
        }
    }
    state.counters["points_out"] = written;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EdgeBuilderNoisyLine)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A circle of radius 40 m sampled every centimetre: many short runs.
void BM_EdgeBuilderCircle(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CIncrCurveApprox builder(200.0);
        for (int i = 0; i < count; ++i) {
            const double angle = 0.01 * i / 40.0;
            builder.AddPoint(40.0 * std::cos(angle), 40.0 * std::sin(angle), 0);
        }
        builder.Flush();
        benchmark::DoNotOptimize(builder.RemoveLoops());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EdgeBuilderCircle)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
