// CIncrCurveApprox: grid rounding, straight runs, corners, loop cutting, long edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "geometry/polyline_edges.h"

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
    for (int i = 0; builder.GetPoint(i, x, y, flags); ++i) {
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
    EXPECT_EQ(builder.GetAddedCount(), 21);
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
    EXPECT_EQ(builder.GetAddedCount(), 0);
    EXPECT_TRUE(builder.AddPoint(1e300, -1e300, 0));
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, flags = 0;
    builder.Flush();
    ASSERT_TRUE(builder.GetSegment(0, x1, y1, x2, y2, flags));
    EXPECT_EQ(x1, CIncrCurveApprox::kGridLimit);
    EXPECT_EQ(y1, -CIncrCurveApprox::kGridLimit);
}

TEST(PolylineEdgesRead, SegmentsAndPointsStopAtTheEnd) {
    const CIncrCurveApprox builder = Build(2.0, {{0, 0, 4}, {5, 5, 1}, {5, 0, 8}}, false);
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, flags = 0;
    ASSERT_TRUE(builder.GetSegment(0, x1, y1, x2, y2, flags));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 10);
    EXPECT_EQ(y2, 10);
    EXPECT_EQ(flags, 5);  // OR of both ends' flags
    EXPECT_TRUE(builder.GetSegment(1, x1, y1, x2, y2, flags));
    EXPECT_FALSE(builder.GetSegment(2, x1, y1, x2, y2, flags));
    EXPECT_FALSE(builder.GetSegment(-1, x1, y1, x2, y2, flags));

    double x = 0, y = 0;
    ASSERT_TRUE(builder.GetPoint(1, x, y, flags));
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(flags, 1);
    EXPECT_FALSE(builder.GetPoint(3, x, y, flags));

    CIncrCurveApprox empty(1.0);
    EXPECT_FALSE(empty.RemoveLoops());
    EXPECT_FALSE(empty.GetPoint(0, x, y, flags));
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
