// SPathSegment: construction, lengths, locations along segments, crossings, classification.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/path_segment.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEps = 1e-9;

SPathSegment Line(double x1, double y1, double x2, double y2) {
    SPathSegment s;
    s.InitLine(CQM2DPoint(x1, y1), CQM2DPoint(x2, y2));
    return s;
}

SPathSegment Arc(const CQM2DLocation& start, const CQM2DPoint& centre, const CQM2DLocation& end) {
    SPathSegment s;
    s.InitArc(start, centre, end);
    return s;
}

// Quarter circles of radius 5: counter-clockwise about (0, 0) from (5, 0) to (0, 5), and clockwise
// about (0, -5) from (0, 0) to (5, -5).
SPathSegment QuarterLeft() {
    return Arc({5, 0, kPi / 2}, {0, 0}, {0, 5, kPi});
}
SPathSegment QuarterRight() {
    return Arc({0, 0, 0}, {0, -5}, {5, -5, -kPi / 2});
}

}  // namespace

TEST(PathSegmentShape, LengthRadiusAndTurn) {
    struct SCase {
        std::string name;
        SPathSegment segment;
        double length;
        double radius;
        double turn;
    };
    SPathSegment zeroStraight;
    zeroStraight.InitStraight(0.0, CQM2DLocation(1, 2, 1.0));
    const std::vector<SCase> cases = {
        {"line", Line(0, 0, 3, 4), 5.0, DBL_MAX, 0.0},
        {"straight of length 0", zeroStraight, 0.0, DBL_MAX, 0.0},
        {"arc turning left", QuarterLeft(), 2.5 * kPi, 5.0, 1.0},
        {"arc turning right", QuarterRight(), 2.5 * kPi, 5.0, -1.0},
        {"arc with equal headings", Arc({5, 0, kPi / 2}, {0, 0}, {0, 5, kPi / 2}), 0.0, 5.0, 1.0},
        {"default", SPathSegment(), 0.0, DBL_MAX, 0.0},
    };
    for (const SCase& c : cases) {
        EXPECT_NEAR(c.segment.GetLength(), c.length, kEps) << c.name;
        EXPECT_EQ(c.segment.GetRadius(), c.radius) << c.name;
        EXPECT_EQ(c.segment.GetTurnDirection(), c.turn) << c.name;
    }
    // A straight of length 0 takes the heading of atan2(0, 0), not the location's.
    EXPECT_EQ(zeroStraight.GetStartLocation().heading, 0.0);
    EXPECT_EQ(zeroStraight.GetEndLocation().GetPoint().x, 1.0);
}

TEST(PathSegmentShape, EndChangesClearTheLengthAndCarryStraightHeadings) {
    SPathSegment s = Line(0, 0, 10, 0);
    EXPECT_DOUBLE_EQ(s.GetLength(), 10.0);
    s.SetEndLocation(CQM2DLocation(4, 0, 0.5));
    EXPECT_DOUBLE_EQ(s.GetLength(), 4.0);
    EXPECT_EQ(s.GetStartLocation().heading, 0.5);
    s.SetStartLocation(CQM2DLocation(1, 0, 0.25));
    EXPECT_DOUBLE_EQ(s.GetLength(), 3.0);
    EXPECT_EQ(s.GetEndLocation().heading, 0.25);

    SPathSegment arc = QuarterLeft();
    EXPECT_NEAR(arc.GetLength(), 2.5 * kPi, kEps);
    arc.SetEndLocation(CQM2DLocation(-5, 0, 1.5 * kPi));
    EXPECT_NEAR(arc.GetLength(), 5.0 * kPi, kEps);
    EXPECT_EQ(arc.GetStartLocation().heading, kPi / 2);  // an arc keeps its other end
}

TEST(PathSegmentShape, LineBetweenLocationsIgnoresTheirHeadings) {
    // Whatever headings the two locations carry, the segment is the straight line between their
    // positions: the same as InitLine between the points, heading along the line at both ends.
    const struct {
        const char* name;
        CQM2DLocation a, b;
        double length, heading;
    } kRows[] = {
        {"along x, headings across", CQM2DLocation(0, 0, kPi / 2), CQM2DLocation(3, 0, -kPi / 2), 3, 0},
        {"3-4-5, headings backwards", CQM2DLocation(1, 1, kPi), CQM2DLocation(4, 5, 0), 5, std::atan2(4, 3)},
        {"downwards, a heading beyond a turn", CQM2DLocation(CQM2DPoint(2, 2), 0.0),
         CQM2DLocation(CQM2DPoint(2, -6), 7.0), 8, -kPi / 2},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        SPathSegment s;
        s.InitLineLocations(row.a, row.b);
        SPathSegment byPoints;
        byPoints.InitLine(row.a.GetPoint(), row.b.GetPoint());
        EXPECT_EQ(s.GetKind(), SPathSegment::kStraight);
        EXPECT_NEAR(s.GetLength(), row.length, kEps);
        EXPECT_NEAR(s.GetStartLocation().x, row.a.x, kEps);
        EXPECT_NEAR(s.GetEndLocation().y, row.b.y, kEps);
        EXPECT_NEAR(s.GetStartLocation().heading, row.heading, kEps);
        EXPECT_NEAR(s.GetEndLocation().heading, row.heading, kEps);
        EXPECT_NEAR(s.GetStartLocation().heading, byPoints.GetStartLocation().heading, kEps);
        EXPECT_NEAR(s.GetLength(), byPoints.GetLength(), kEps);
    }
}

TEST(PathSegmentLocation, AtDistance) {
    struct SCase {
        std::string name;
        SPathSegment segment;
        double s;
        bool ok;
        CQM2DLocation expected;
    };
    const double h = std::sqrt(12.5);  // 5 cos(pi/4)
    const std::vector<SCase> cases = {
        {"straight middle", Line(0, 0, 0, 10), 4.0, true, {0, 4, kPi / 2}},
        {"straight slightly beyond", Line(0, 0, 10, 0), 10.0005, true, {10.0005, 0, 0}},
        {"straight too far", Line(0, 0, 10, 0), 10.002, false, {}},
        {"negative distance", Line(0, 0, 10, 0), -0.001, false, {}},
        {"left arc half way", QuarterLeft(), 1.25 * kPi, true, {h, h, 0.75 * kPi}},
        {"right arc half way", QuarterRight(), 1.25 * kPi, true, {h, -5 + h, -kPi / 4}},
        {"default segment", SPathSegment(), 0.0, false, {}},
    };
    for (const SCase& c : cases) {
        CQM2DLocation at;
        ASSERT_EQ(c.segment.GetLocationAt(c.s, at), c.ok) << c.name;
        if (c.ok) {
            EXPECT_NEAR(at.x, c.expected.x, kEps) << c.name;
            EXPECT_NEAR(at.y, c.expected.y, kEps) << c.name;
            EXPECT_NEAR(at.heading, c.expected.heading, kEps) << c.name;
        }
    }
}

TEST(PathSegmentCrossing, RelationCodes) {
    struct SCase {
        std::string name;
        SPathSegment self;
        SPathSegment other;
        int code;
        std::vector<CQM2DPoint> points;
    };
    const SPathSegment horizontal = Line(0, 0, 10, 0);
    const SPathSegment chordBelow = Line(-6, -3, 6, -3);  // crosses the left quarter's circle off the arc
    const SPathSegment secondArc = Arc({6, 5, kPi}, {6, 0}, {1, 0, 1.5 * kPi});
    const std::vector<SCase> cases = {
        {"lines crossing", horizontal, Line(5, -5, 5, 5), SPathSegment::kOnBoth, {{5, 0}}},
        {"lines on extensions", horizontal, Line(12, 1, 12, 5), SPathSegment::kOnNeither, {{12, 0}}},
        {"on this only", horizontal, Line(5, 1, 5, 5), SPathSegment::kOnThisOnly, {{5, 0}}},
        {"on the other only", horizontal, Line(12, -1, 12, 5), SPathSegment::kOnOtherOnly, {{12, 0}}},
        {"parallel lines", horizontal, Line(0, 1, 10, 1), SPathSegment::kApart, {}},
        // Both circle crossings lie on the straight only; the first of them is reported.
        {"straight against arc extension", chordBelow, QuarterLeft(), SPathSegment::kOnThisOnly, {{4, -3}}},
        {"arc extension against straight", QuarterLeft(), chordBelow, SPathSegment::kOnOtherOnly, {{4, -3}}},
        {"two arcs", QuarterLeft(), secondArc, SPathSegment::kOnBoth, {{3, 4}}},
        {"default segment", SPathSegment(), horizontal, SPathSegment::kApart, {}},
    };
    for (const SCase& c : cases) {
        std::vector<CQM2DPoint> points = {CQM2DPoint(99, 99)};  // emptied first
        EXPECT_EQ(c.self.Intersect(c.other, points), c.code) << c.name;
        ASSERT_EQ(points.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.points[i].x, 1e-6) << c.name << " point " << i;
            EXPECT_NEAR(points[i].y, c.points[i].y, 1e-6) << c.name << " point " << i;
        }
    }
}

TEST(PathSegmentLocate, Codes) {
    struct SCase {
        std::string name;
        SPathSegment segment;
        CQM2DPoint point;
        int code;
        CQM2DPoint foot;
        double along;
    };
    const double h = std::sqrt(12.5);
    const std::vector<SCase> cases = {
        {"line before start", Line(0, 0, 10, 0), {-0.01, 0}, 2, {0, 0}, 0.0},
        {"line within tolerance of start", Line(0, 0, 10, 0), {-0.0005, 3}, 3, {0, 0}, 0.0},
        {"line beside", Line(0, 0, 10, 0), {5, 2}, 6, {5, 0}, 5.0},
        {"line at end", Line(0, 0, 10, 0), {10.0005, 0}, 4, {10, 0}, 0.0},
        {"line beyond end", Line(0, 0, 10, 0), {10.01, 0}, 5, {10, 0}, 0.0},
        {"left arc outside", QuarterLeft(), {6, 8}, 6, {3, 4}, 5 * std::atan2(4.0, 3.0)},
        {"left arc at start", QuarterLeft(), {5, -0.0005}, 3, {5, 0}, 0.0},
        {"left arc at end", QuarterLeft(), {0.0004, 5}, 4, {0, 5}, 0.0},
        {"left arc beyond end", QuarterLeft(), {-1, 6}, 5, {0, 5}, 0.0},
        {"right arc inside", QuarterRight(), {h / 2, -5 + h / 2}, 6, {h, -5 + h}, 1.25 * kPi},
        {"right arc before start", QuarterRight(), {-1, 0.5}, 2, {0, 0}, 0.0},
    };
    for (const SCase& c : cases) {
        SPathPointTest test;
        test.point = c.point;
        test.tolerance = 0.001;
        ASSERT_TRUE(c.segment.Locate(test)) << c.name;
        EXPECT_EQ(test.code, c.code) << c.name;
        EXPECT_NEAR(test.foot.x, c.foot.x, 1e-9) << c.name;
        EXPECT_NEAR(test.foot.y, c.foot.y, 1e-9) << c.name;
        EXPECT_NEAR(test.along, c.along, 1e-9) << c.name;
    }
    SPathPointTest test;
    EXPECT_FALSE(SPathSegment().Locate(test));
}

TEST(PathSegmentCrossing, CrossingLocations) {
    struct SCase {
        std::string name;
        SPathSegment self;
        SPathSegment other;
        int code;
        std::vector<CQM2DLocation> locations;
    };
    const double d = std::sqrt(12.5);
    const std::vector<SCase> cases = {
        // Touching end to end: codes 4 and 3, the shared end kept with this segment's heading.
        {"lines end to end", Line(0, 0, 10, 0), Line(10, 0, 10, 10), 1, {{10, 0, 0}}},
        {"lines end to end, other side", Line(10, 0, 10, 10), Line(0, 0, 10, 0), 1, {{10, 0, kPi / 2}}},
        {"lines on extensions", Line(0, 0, 10, 0), Line(12, 1, 12, 5), 2, {}},
        {"arc crossed by a line", QuarterLeft(), Line(0, 0, 10, 10), 1, {{d, d, 0.75 * kPi}}},
        {"right arc crossed by a line", QuarterRight(), Line(d, -10, d, 0), 1, {{d, -5 + d, -kPi / 4}}},
    };
    for (const SCase& c : cases) {
        std::vector<CQM2DLocation> locations = {CQM2DLocation(9, 9, 9)};
        EXPECT_EQ(c.self.GetCrossingLocations(c.other, locations), c.code) << c.name;
        ASSERT_EQ(locations.size(), c.locations.size()) << c.name;
        for (std::size_t i = 0; i < locations.size(); ++i) {
            EXPECT_NEAR(locations[i].x, c.locations[i].x, 1e-6) << c.name;
            EXPECT_NEAR(locations[i].y, c.locations[i].y, 1e-6) << c.name;
            EXPECT_NEAR(locations[i].heading, c.locations[i].heading, 1e-9) << c.name;
        }
    }
}

TEST(PathSegmentShape, SharedEmptyListsAreOneEach) {
    EXPECT_TRUE(GetSharedEmptyAngles().empty());
    EXPECT_TRUE(GetSharedEmptyPoints().empty());
    EXPECT_EQ(&GetSharedEmptyPoints(), &GetSharedEmptyPoints());
}
