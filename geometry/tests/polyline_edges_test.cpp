// CIncrCurveApprox: grid rounding, straight runs, corners, loop cutting, long edges; the band of
// chord directions against the plain rule on seeded streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/chord_band.h"
#include "geometry/polyline_edges.h"
#include "testing/bounded_walk.h"

namespace {

struct SSample {
    double x;
    double y;
    std::int32_t flags = 0;
};

struct SGridPoint {
    double x;
    double y;
    bool operator==(const SGridPoint&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SGridPoint& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

// The output in metres.
std::vector<SGridPoint> Output(const CIncrCurveApprox& builder) {
    std::vector<SGridPoint> points;
    double x = 0;
    double y = 0;
    std::int32_t flags = 0;
    test_walks::CBoundedWalk walk("the builder's points");
    for (int i = 0; walk.Step() && builder.GetPoint(i, x, y, flags); ++i) {
        points.push_back({x, y});
    }
    return points;
}

// Adds the samples, flushes, and (when asked) removes loops.
CIncrCurveApprox Build(double scale, const std::vector<SSample>& samples, bool removeLoops) {
    CIncrCurveApprox builder(scale);
    for (const SSample& s : samples) {
        builder.AddPoint(s.x, s.y, s.flags);
    }
    builder.Flush();
    if (removeLoops) {
        builder.RemoveLoops();
    }
    return builder;
}

}  // namespace

TEST(PolylineEdgesBuild, StraightRunKeepsOnlyItsEnds) {
    CIncrCurveApprox builder(100.0);
    EXPECT_TRUE(builder.AddPoint(0.0, 0.0, 0));  // the first point is written at once
    for (int i = 1; i <= 20; ++i) {
        EXPECT_FALSE(builder.AddPoint(i, 0.5 * i, 0)) << i;
    }
    EXPECT_EQ(Output(builder), (std::vector<SGridPoint>{{0, 0}}));
    builder.Flush();
    EXPECT_EQ(Output(builder), (std::vector<SGridPoint>{{0, 0}, {20, 10}}));
}

TEST(PolylineEdgesBuild, RunsCornersAndRounding) {
    struct SCase {
        std::string name;
        double scale;
        std::vector<SSample> samples;
        std::vector<SGridPoint> output;  // metres
    };
    const std::vector<SCase> cases = {
        // Exactly one unit from the chord stays in the run (the test is strictly greater).
        {"one unit off", 1.0, {{0, 0}, {100, 1}, {200, 0}}, {{0, 0}, {200, 0}}},
        {"two units off", 1.0, {{0, 0}, {100, 2}, {200, 0}}, {{0, 0}, {100, 2}, {200, 0}}},
        {"corner in a straight run",
         1.0,
         {{0, 0}, {10, 0}, {20, 0, 1}, {30, 0}, {40, 0}},
         {{0, 0}, {20, 0}, {40, 0}}},
        // Truncation towards zero after adding half a unit: -1.7 becomes -1.
        {"negative rounding", 100.0, {{-0.017, 0.017}}, {{-0.01, 0.02}, {-0.01, 0.02}}},
        // Corners only: each run restarts at the point just written, so no corner is lost.
        {"rectangle corners",
         1.0,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        // Out and straight back: when the chord shrinks to a point, the run's points are
        // measured from that point, so the excursion ends the run instead of being dropped.
        {"run returning to its start",
         1.0,
         {{0, 0}, {10, 0}, {20, 0}, {10, 0}, {0, 0}, {0, 10}},
         {{0, 0}, {10, 0}, {0, 0}, {0, 10}}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Output(Build(c.scale, c.samples, false)), c.output) << c.name;
    }
}

TEST(PolylineEdgesBuild, NonFiniteSamplesIgnoredAndFarOnesClamped) {
    CIncrCurveApprox builder(1.0);
    EXPECT_FALSE(builder.AddPoint(std::numeric_limits<double>::quiet_NaN(), 0.0, 0));
    EXPECT_FALSE(builder.AddPoint(0.0, std::numeric_limits<double>::infinity(), 0));
    EXPECT_TRUE(builder.AddPoint(1e300, -1e300, 0));
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, flags = 0;
    builder.Flush();
    ASSERT_TRUE(builder.GetSegment(0, x1, y1, x2, y2, flags));
    EXPECT_EQ(x1, CIncrCurveApprox::kGridLimit);
    EXPECT_EQ(y1, -CIncrCurveApprox::kGridLimit);
}

TEST(PolylineEdgesRead, PointsStopAtTheEnd) {
    // For each polyline: segment i runs from output point i to point i + 1 (GetSegment in grid
    // units, GetPoint in metres, so the two agree through the scale), carries the OR of both ends'
    // flags, and both readers stop at the last point: one segment fewer than points, nothing at -1.
    const struct {
        const char* name;
        double scale;
        std::vector<SSample> samples;
        double firstX, firstY;  // the first sample on the grid, worked out by hand (halves round up)
    } kCases[] = {
        {"corner", 2.0, {{0, 0, 4}, {5, 5, 1}, {5, 0, 8}}, 0, 0},
        {"zigzag", 200.0, {{0, 0, 1}, {1, 0.5, 2}, {2, 0, 4}, {3, 0.5, 8}, {4, 0, 16}}, 0, 0},
        {"single point", 10.0, {{1.25, -3.5, 3}}, 1.3, -3.4},
        {"negative half units", 1.0, {{-0.5, -1.5, 0}, {-4.5, 2.5, 1}, {3, 3, 2}}, 0, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const CIncrCurveApprox builder = Build(c.scale, c.samples, false);
        struct SRead {
            double x, y;
            std::int32_t flags;
        };
        std::vector<SRead> points;
        SRead r{};
        test_walks::CBoundedWalk pointWalk("the builder's points");
        while (pointWalk.Step() && builder.GetPoint(static_cast<int>(points.size()), r.x, r.y, r.flags)) {
            points.push_back(r);
        }
        ASSERT_FALSE(points.empty());
        std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, flags = 0;
        int segments = 0;
        test_walks::CBoundedWalk segmentWalk("the builder's segments", points.size());
        while (segmentWalk.Step() && builder.GetSegment(segments, x1, y1, x2, y2, flags)) {
            const SRead& from = points[static_cast<std::size_t>(segments)];
            const SRead& to = points[static_cast<std::size_t>(segments) + 1];
            EXPECT_EQ(x1, std::lround(from.x * c.scale));
            EXPECT_EQ(y1, std::lround(from.y * c.scale));
            EXPECT_EQ(x2, std::lround(to.x * c.scale));
            EXPECT_EQ(y2, std::lround(to.y * c.scale));
            EXPECT_EQ(flags, from.flags | to.flags);
            ++segments;
        }
        EXPECT_EQ(static_cast<std::size_t>(segments) + 1, points.size());
        EXPECT_FALSE(builder.GetSegment(-1, x1, y1, x2, y2, flags));
        EXPECT_FALSE(builder.GetPoint(-1, r.x, r.y, r.flags));
        EXPECT_DOUBLE_EQ(points.front().x, c.firstX);
        EXPECT_DOUBLE_EQ(points.front().y, c.firstY);
    }
    double x = 0, y = 0;
    std::int32_t flags = 0;
    CIncrCurveApprox empty(1.0);
    EXPECT_FALSE(empty.RemoveLoops());
    EXPECT_FALSE(empty.GetPoint(0, x, y, flags));
    std::int32_t gx = 0, gy = 0, hx = 0, hy = 0;
    EXPECT_FALSE(empty.GetSegment(0, gx, gy, hx, hy, flags));
}

TEST(PolylineEdgesLoops, CutsAndKeeps) {
    struct SCase {
        std::string name;
        double scale;
        std::vector<SSample> samples;
        std::vector<SGridPoint> output;  // metres, after RemoveLoops
    };
    const std::vector<SCase> cases = {
        // Segment 0 crosses segment 2 at (5, 5), which replaces the point between them.
        {"figure of eight", 1.0, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {{0, 0}, {5, 5}, {0, 10}}},
        {"corner at the crossing segment's start",
         1.0,
         {{0, 0}, {10, 10}, {10, 0, 1}, {0, 10}},
         {{0, 0}, {10, 10}, {10, 0}, {0, 10}}},
        // Two loops: the second cut's positions shift by the point the first removed.
        {"two loops",
         1.0,
         {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {30, 30}, {30, 10}, {10, 30}},
         {{0, 0}, {5, 5}, {0, 10}, {18, 22}, {10, 30}}},
        // A closed outline meets itself only where it closes: nothing is cut.
        {"closed outline",
         1.0,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        // 1,000 m at 200 units per metre: differences of 200,000 units, products beyond 32 bits.
        {"long edges", 200.0, {{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}}, {{0, 0}, {500, 500}, {0, 1000}}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Output(Build(c.scale, c.samples, true)), c.output) << c.name;
    }
}

namespace {

// The edge rule written out plainly, as the builder ran it before it kept the run's band: every
// point strictly inside the pending run is measured against the chord from the run's first to its
// newest point, in doubles.
struct SReferenceEdge {
    explicit SReferenceEdge(double gridScale) : scale(gridScale) {}

    bool AddPoint(double x, double y, std::int32_t flags) {
        const SEdgePoint newest{static_cast<std::int32_t>(std::trunc(scale * x + 0.5)),
                                static_cast<std::int32_t>(std::trunc(scale * y + 0.5)), flags};
        pending.push_back(newest);
        bool wrote = false;
        if (output.empty()) {
            output.push_back(newest);
            wrote = true;
        }
        if (pending.size() >= 3 && IsRunOffChord()) {
            const SEdgePoint end = pending[pending.size() - 2];
            output.push_back(end);
            pending.assign({end, newest});
            wrote = true;
        }
        if ((flags & CIncrCurveApprox::kCornerFlag) != 0) {
            if (!(wrote && output.size() == 1 && pending.size() == 1)) {
                output.push_back(newest);
            }
            pending.assign({newest});
            wrote = true;
        }
        return wrote;
    }

    bool IsRunOffChord() const {
        const SEdgePoint& first = pending.front();
        const SEdgePoint& last = pending.back();
        const double cx = static_cast<double>(last.x) - first.x;
        const double cy = static_cast<double>(last.y) - first.y;
        const double length = std::hypot(cx, cy);
        for (std::size_t i = 1; i + 1 < pending.size(); ++i) {
            const double px = static_cast<double>(pending[i].x) - first.x;
            const double py = static_cast<double>(pending[i].y) - first.y;
            if (length == 0.0 ? px * px + py * py > 1.0 : std::fabs(px * cy - py * cx) > length) {
                return true;
            }
        }
        return false;
    }

    void Flush() {
        if (!pending.empty()) {
            output.push_back(pending.back());
            pending.clear();
        }
    }

    double scale;
    std::vector<SEdgePoint> pending;
    std::vector<SEdgePoint> output;
};

// The builder's output in grid units with flags.
std::vector<std::array<std::int32_t, 3>> GridOutput(const CIncrCurveApprox& builder, double scale) {
    std::vector<std::array<std::int32_t, 3>> points;
    double x = 0, y = 0;
    std::int32_t flags = 0;
    test_walks::CBoundedWalk walk("the builder's points");
    for (int i = 0; walk.Step() && builder.GetPoint(i, x, y, flags); ++i) {
        points.push_back({static_cast<std::int32_t>(std::lround(x * scale)),
                          static_cast<std::int32_t>(std::lround(y * scale)), flags});
    }
    return points;
}

std::vector<std::array<std::int32_t, 3>> GridOutput(const std::vector<SEdgePoint>& output) {
    std::vector<std::array<std::int32_t, 3>> points;
    for (const SEdgePoint& p : output) {
        points.push_back({p.x, p.y, p.flags});
    }
    return points;
}

// Seeded sample streams of the kinds contour points come in (grid units at scale 1).
std::vector<SSample> SampleStream(const std::string& kind, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto between = [&](double low, double high) { return low + (high - low) * unit(random); };
    std::vector<SSample> samples;
    const int count = 1500 + static_cast<int>(random() % 1500);
    const double angle = between(0.0, 2.0 * std::numbers::pi);
    const double x0 = between(-5000.0, 5000.0);
    const double y0 = between(-5000.0, 5000.0);
    const double step = between(0.05, 3.0);
    const double jitter = kind == "noisy" ? between(0.1, 2.0) : kind == "rounded" ? between(0.0, 0.3) : 0.0;
    const double radius = between(3.0, 3000.0);
    double x = x0;
    double y = y0;
    double heading = angle;
    for (int i = 0; i < count; ++i) {
        if (kind == "straight" || kind == "rounded" || kind == "noisy") {
            x = x0 + i * step * std::cos(angle) + between(-jitter, jitter);
            y = y0 + i * step * std::sin(angle) + between(-jitter, jitter);
        } else if (kind == "curved") {
            x = x0 + radius * std::cos(angle + i * step / radius);
            y = y0 + radius * std::sin(angle + i * step / radius);
        } else {  // "wandering": a path that turns, stops, doubles back and repeats points
            const double r = unit(random);
            if (r < 0.02) {
                heading += std::numbers::pi;  // back along itself
            } else if (r < 0.05) {
                heading += between(-1.5, 1.5);
            } else if (r > 0.97) {
                samples.push_back(samples.empty() ? SSample{x, y} : samples.back());  // a repeat
                continue;
            }
            x += step * std::cos(heading);
            y += step * std::sin(heading);
        }
        const std::int32_t flags = unit(random) < 0.01 ? CIncrCurveApprox::kCornerFlag | 4 : 0;
        samples.push_back({x, y, flags});
    }
    return samples;
}

}  // namespace

// The builder keeps the band of chord directions instead of re-testing its run: on every kind of
// stream it writes exactly what the plain rule writes, call by call.
TEST(PolylineEdgesBuild, SameOutputAsThePlainRuleOnSeededStreams) {
    for (const std::string kind : {"straight", "rounded", "noisy", "curved", "wandering"}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::mt19937 random(seed);
            const std::vector<SSample> samples = SampleStream(kind, random);
            const double scale = seed % 4 == 0 ? 7.5 : 1.0;
            CIncrCurveApprox builder(scale);
            SReferenceEdge reference(scale);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const SSample& s = samples[i];
                ASSERT_EQ(builder.AddPoint(s.x / scale, s.y / scale, s.flags),
                          reference.AddPoint(s.x / scale, s.y / scale, s.flags))
                    << kind << " seed " << seed << " sample " << i;
            }
            builder.Flush();
            reference.Flush();
            EXPECT_EQ(GridOutput(builder, scale), GridOutput(reference.output)) << kind << " seed " << seed;
        }
    }
}

// A long straight run of rounded samples, where many points lie exactly one unit off the chord: the
// band keeps a handful of points to test, not the run.
TEST(PolylineEdgesBand, LongRoundedRunKeepsFewCandidates) {
    struct SLine {
        std::string name;
        std::int64_t (*y)(std::int64_t k);
    };
    const std::vector<SLine> lines = {
        {"level", [](std::int64_t) { return std::int64_t{0}; }},
        {"one unit up every other point", [](std::int64_t k) { return k % 2; }},
        {"rounded, slope 1/pi",
         [](std::int64_t k) {
             return std::int64_t{std::llround(static_cast<double>(k) / std::numbers::pi)};
         }},
        {"diagonal", [](std::int64_t k) { return k; }},
        {"steep", [](std::int64_t k) { return std::int64_t{std::llround(2.5 * static_cast<double>(k))}; }},
        {"falling",
         [](std::int64_t k) {
             return std::int64_t{std::llround(-std::numbers::sqrt2 / 2 * static_cast<double>(k))};
         }},
    };
    for (const SLine& line : lines) {
        CChordBand band;
        std::size_t most = 0;
        std::int64_t previousX = 0;
        std::int64_t previousY = 0;
        int breaks = 0;
        for (std::int64_t k = 1; k <= 100000; ++k) {
            const std::int64_t y = line.y(k);
            if (k >= 2) {
                band.AddInner(previousX, previousY);
            }
            if (band.IsOffChord(k, y)) {
                ++breaks;
                band.Reset();
            }
            previousX = k;
            previousY = y;
            most = std::max(most, band.CandidateCount());
        }
        EXPECT_EQ(breaks, 0) << line.name;
        EXPECT_LE(most, 6u) << line.name;
    }
}
