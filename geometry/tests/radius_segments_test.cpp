// CRadiusSegmentsCalc: offset paths, their cache, crossings and locations along them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/radius_segments.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEps = 1e-6;

SPathSegment Line(double x1, double y1, double x2, double y2) {
    SPathSegment s;
    s.InitLine(CQM2DPoint(x1, y1), CQM2DPoint(x2, y2));
    return s;
}

void ExpectLocation(const CQM2DLocation& actual, double x, double y, double heading,
                    const std::string& what) {
    EXPECT_NEAR(actual.x, x, kEps) << what;
    EXPECT_NEAR(actual.y, y, kEps) << what;
    EXPECT_NEAR(actual.heading, heading, kEps) << what;
}

// A left turn: 10 m east from (0, 0), a quarter circle of radius 5 about (10, 5), 10 m north.
// Offset +1 (left, inside the turn): (0, 1)-(10, 1), radius 4 to (14, 5), (14, 5)-(14, 15).
class RadiusSegmentsTurn : public ::testing::Test {
protected:
    RadiusSegmentsTurn() {
        SPathSegment arc;
        arc.InitArc(CQM2DLocation(10, 0, 0), CQM2DPoint(10, 5), CQM2DLocation(15, 5, kPi / 2));
        m_base = {Line(0, 0, 10, 0), arc, Line(15, 5, 15, 15)};
    }

    std::vector<SPathSegment> m_base;
    CRadiusSegmentsCalc m_calc{m_base};
};

}  // namespace

TEST_F(RadiusSegmentsTurn, OffsetPathsFollowTheTurn) {
    struct SCase {
        double offset;
        std::vector<double> lengths;
        CQM2DLocation arcStart;
        CQM2DLocation end;
    };
    const std::vector<SCase> cases = {
        {1.0, {10.0, 2 * kPi, 10.0}, {10, 1, 0}, {14, 15, kPi / 2}},
        {-1.0, {10.0, 3 * kPi, 10.0}, {10, -1, 0}, {16, 15, kPi / 2}},
        {0.0, {10.0, 2.5 * kPi, 10.0}, {10, 0, 0}, {15, 15, kPi / 2}},
    };
    for (const SCase& c : cases) {
        const SOffsetPath& path = m_calc.GetOffsetPath(c.offset);
        ASSERT_EQ(path.segments.size(), 3u) << c.offset;
        ASSERT_EQ(path.lengths.size(), 3u) << c.offset;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(path.lengths[i], c.lengths[i], kEps) << c.offset << " segment " << i;
        }
        ExpectLocation(path.segments[1].GetStartLocation(), c.arcStart.x, c.arcStart.y, c.arcStart.heading,
                       "arc start");
        ExpectLocation(path.segments[2].GetEndLocation(), c.end.x, c.end.y, c.end.heading, "path end");
    }
}

TEST_F(RadiusSegmentsTurn, OffsetsSharingAKeyShareAPath) {
    EXPECT_EQ(CRadiusSegmentsCalc::GetOffsetKey(1.0004), 1000u);
    EXPECT_EQ(CRadiusSegmentsCalc::GetOffsetKey(1.0006), 1000u);
    EXPECT_EQ(CRadiusSegmentsCalc::GetOffsetKey(-1.0004), 0xFFFFFC18u);  // two's complement of -1000
    EXPECT_EQ(CRadiusSegmentsCalc::GetOffsetKey(-0.0004), 0u);
    EXPECT_EQ(CRadiusSegmentsCalc::GetOffsetKey(1e300), CRadiusSegmentsCalc::GetOffsetKey(2e300));

    const SOffsetPath& first = m_calc.GetOffsetPath(1.0004);
    EXPECT_EQ(&m_calc.GetOffsetPath(1.0006), &first);
    EXPECT_NE(&m_calc.GetOffsetPath(-1.0004), &first);
    EXPECT_TRUE(m_calc.GetOffsetPath(std::nan("")).segments.empty());
}

TEST_F(RadiusSegmentsTurn, LocationAtDistance) {
    struct SCase {
        std::string name;
        double distance;
        bool ok;
        bool clamped;
        double distanceAfter;
        CQM2DLocation location;
    };
    const double q = 4 * std::cos(kPi / 4);
    const std::vector<SCase> cases = {
        {"first straight", 5.0, true, false, 5.0, {5, 1, 0}},
        {"half way round the arc", 10 + kPi, true, false, 10 + kPi, {10 + q, 5 - q, kPi / 4}},
        // The last segment is reached, not clamped to the end of the one before it.
        {"last straight", 15 + 2 * kPi, true, false, 15 + 2 * kPi, {14, 10, kPi / 2}},
        {"beyond the end", 100.0, true, true, 20 + 2 * kPi, {14, 15, kPi / 2}},
        {"negative", -1.0, false, false, -1.0, {}},
    };
    for (const SCase& c : cases) {
        double distance = c.distance;
        CQM2DLocation location;
        bool clamped = true;
        ASSERT_EQ(m_calc.GetLocationAt(1.0, distance, location, clamped), c.ok) << c.name;
        EXPECT_EQ(clamped, c.clamped) << c.name;
        EXPECT_NEAR(distance, c.distanceAfter, kEps) << c.name;
        if (c.ok) {
            ExpectLocation(location, c.location.x, c.location.y, c.location.heading, c.name);
        }
    }
}

TEST_F(RadiusSegmentsTurn, CrossingsAndTheirDistances) {
    struct SCase {
        std::string name;
        SPathSegment other;
        int startIndex;
        bool found;
        int indexAfter;
        double distance;
        CQM2DLocation location;
    };
    const double q = 4 * std::cos(kPi / 4);
    const std::vector<SCase> cases = {
        {"on the first straight", Line(5, -5, 5, 5), 0, true, 0, 5.0, {5, 1, 0}},
        {"on the arc", Line(10, 5, 20, -5), 0, true, 1, 10 + kPi, {10 + q, 5 - q, kPi / 4}},
        {"on the last straight", Line(0, 12, 20, 12), 0, true, 2, 17 + 2 * kPi, {14, 12, kPi / 2}},
        // Nothing from segment 2 on: the backward pass finds segment 0.
        {"behind the start index", Line(5, -5, 5, 5), 2, true, 0, 5.0, {5, 1, 0}},
        {"start index past the end", Line(0, 12, 20, 12), 7, true, 2, 17 + 2 * kPi, {14, 12, kPi / 2}},
        {"no crossing", Line(50, 0, 60, 0), 0, false, 0, -1.0, {}},
        {"no crossing from index 2", Line(50, 0, 60, 0), 2, false, 0, -1.0, {}},
    };
    for (const SCase& c : cases) {
        int index = c.startIndex;
        double distance = -1.0;
        CQM2DLocation location;
        ASSERT_EQ(m_calc.FindCrossing(1.0, c.other, index, location, distance), c.found) << c.name;
        EXPECT_EQ(index, c.indexAfter) << c.name;
        EXPECT_NEAR(distance, c.distance, kEps) << c.name;
        if (c.found) {
            ExpectLocation(location, c.location.x, c.location.y, c.location.heading, c.name);
        }
    }
}

TEST(RadiusSegmentsJoin, CornersGapsAndSegmentsWithoutGeometry) {
    // A sharp left corner: on the outside (right) the offset straights are extended to meet, on
    // the inside they are cut back to their crossing.
    const std::vector<SPathSegment> corner = {Line(0, 0, 10, 0), Line(10, 0, 10, 10)};
    CRadiusSegmentsCalc cornerCalc(corner);
    const SOffsetPath& outside = cornerCalc.GetOffsetPath(-1.0);
    ExpectLocation(outside.segments[0].GetEndLocation(), 11, -1, 0, "outside end");
    ExpectLocation(outside.segments[1].GetStartLocation(), 11, -1, kPi / 2, "outside start");
    EXPECT_NEAR(outside.lengths[0], 11.0, kEps);
    const SOffsetPath& inside = cornerCalc.GetOffsetPath(1.0);
    EXPECT_NEAR(inside.lengths[0], 9.0, kEps);
    EXPECT_NEAR(inside.lengths[1], 9.0, kEps);

    // Parallel neighbours do not cross: their offset copies keep their gap.
    const std::vector<SPathSegment> gap = {Line(0, 0, 10, 0), Line(12, 0, 20, 0)};
    CRadiusSegmentsCalc gapCalc(gap);
    const SOffsetPath& parallel = gapCalc.GetOffsetPath(1.0);
    ExpectLocation(parallel.segments[0].GetEndLocation(), 10, 1, 0, "gap end");
    ExpectLocation(parallel.segments[1].GetStartLocation(), 12, 1, 0, "gap start");

    // A segment without geometry stays at offset 0 and is left out of any other offset path, its
    // neighbours joined directly.
    const std::vector<SPathSegment> withList = {Line(0, 0, 10, 0), SPathSegment(), Line(14, 0, 14, 10)};
    CRadiusSegmentsCalc listCalc(withList);
    const SOffsetPath& same = listCalc.GetOffsetPath(0.0);
    ASSERT_EQ(same.segments.size(), 3u);
    EXPECT_EQ(same.segments[1].GetKind(), SPathSegment::kNone);
    const SOffsetPath& moved = listCalc.GetOffsetPath(0.5);
    ASSERT_EQ(moved.segments.size(), 2u);
    ExpectLocation(moved.segments[0].GetEndLocation(), 13.5, 0.5, 0, "joined end");
    ExpectLocation(moved.segments[1].GetStartLocation(), 13.5, 0.5, kPi / 2, "joined start");
}

TEST(RadiusSegmentsQueries, EmptyAndSingleSegmentPaths) {
    const std::vector<SPathSegment> none;
    CRadiusSegmentsCalc empty(none);
    double distance = 1.0;
    CQM2DLocation location;
    bool clamped = true;
    EXPECT_FALSE(empty.GetLocationAt(0.0, distance, location, clamped));
    EXPECT_FALSE(clamped);
    int index = 0;
    EXPECT_FALSE(empty.FindCrossing(0.0, Line(0, 0, 1, 1), index, location, distance));
    EXPECT_FALSE(empty.StartsBackward());

    // One segment answers as the segment itself: no clamping beyond its end.
    const std::vector<SPathSegment> one = {Line(5, 0, 0, 0)};
    CRadiusSegmentsCalc single(one);
    distance = 5.0005;
    EXPECT_TRUE(single.GetLocationAt(0.0, distance, location, clamped));
    distance = 5.002;
    EXPECT_FALSE(single.GetLocationAt(0.0, distance, location, clamped));
    EXPECT_TRUE(single.StartsBackward());
    const std::vector<SPathSegment> forward = {Line(0, 0, 5, 0)};
    EXPECT_FALSE(CRadiusSegmentsCalc(forward).StartsBackward());
}
