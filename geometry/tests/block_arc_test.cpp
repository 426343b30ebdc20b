// CBlockDescriptorArc: centres, direction, mid points, validity, extents, crossings, chords, growing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/block_arc.h"
#include "geometry/tests/cad_test_util.h"

using cad_test::P;
using cad_test::PointNear;

namespace {

constexpr double kPi = std::numbers::pi;
const double kRoot2 = std::sqrt(2.0);

// The counter-clockwise quarter of radius 10 about the origin, from (10, 0) to (0, 10).
CBlockDescriptorArc_S_E_P QuarterCcw() {
    return CBlockDescriptorArc_S_E_P(P(10, 0), P(0, 10), P(10 / kRoot2, 10 / kRoot2));
}

// Upper half of the unit circle about `centre`, counter-clockwise.
CBlockDescriptorArc_S_E_P UpperHalf(double cx) {
    return CBlockDescriptorArc_S_E_P(P(cx + 1, 0), P(cx - 1, 0), P(cx, 1));
}

// Arc of the unit circle about (cx, 0), counter-clockwise from angle `from` to `to` (degrees).
CBlockDescriptorArc_S_E_P UnitArc(double cx, double from, double to) {
    const auto at = [cx](double degrees) {
        const double a = degrees * kPi / 180.0;
        return P(cx + std::cos(a), std::sin(a));
    };
    return CBlockDescriptorArc_S_E_P(at(from), at(to), at((from + to) / 2));
}

std::vector<CBlockDescriptorArc::SStrikeData> StrikeAll(const CBlockDescriptorArc& arc, double tolerance) {
    std::vector<CBlockDescriptorArc::SStrikeData> points;
    arc.Strike([&points](const CBlockDescriptorArc::SStrikeData& d) { points.push_back(d); }, tolerance);
    return points;
}

}  // namespace

// --- Centre, radius, construction ----------------------------------------------------------------

TEST(BlockArcCentre, VerticalChordSwapsCopiesOnly) {
    // Start and third point on one vertical: the computation swaps its copies, the arc keeps order.
    const CBlockDescriptorArc_S_E_P arc(P(0, 0), P(5, 5), P(0, 5));
    ASSERT_TRUE(arc.CalcCenter());
    EXPECT_TRUE(PointNear(arc.GetCenter(), 2.5, 2.5));
    EXPECT_TRUE(PointNear(arc.GetStartPoint(), 0, 0));
    EXPECT_TRUE(PointNear(arc.GetEndPoint(), 5, 5));
    EXPECT_TRUE(PointNear(arc.GetMidPoint(), 0, 5));
    EXPECT_NEAR(arc.GetRadius(), std::sqrt(12.5), 1e-12);
    EXPECT_TRUE(arc.IsValid());
}

TEST(BlockArcCentre, CollinearPointsHaveNoCentre) {
    const CBlockDescriptorArc_S_E_P arc(P(0, 0), P(2, 0), P(1, 0));
    EXPECT_FALSE(arc.CalcCenter());
    EXPECT_FALSE(arc.IsValid());
    CQM2DPoint minimum(-1, -1);
    CQM2DPoint maximum(1, 1);
    arc.AddToExtents(minimum, maximum);
    EXPECT_TRUE(PointNear(minimum, -1, -1));
    EXPECT_TRUE(PointNear(maximum, 1, 1));
}

TEST(BlockArcCentre, DefaultArcIsNotValid) {
    const CBlockDescriptorArc arc;
    EXPECT_EQ(arc.GetStartPoint().x, CBlockDescriptorArc::kUnset);
    EXPECT_TRUE(arc.GetStartPoint().IsDefined());
    EXPECT_FALSE(arc.IsValid());
}

TEST(BlockArcCentre, SignedRadiusPutsTheCentreLeftOrRight) {
    struct SCase {
        const char* name;
        double radius;
        CQM2DLocation start;
        CQM2DPoint end;
        double cx, cy;
        bool counterClockwise;
    };
    const SCase cases[] = {
        {"left of heading 0", 5, CQM2DLocation(0, 0, 0), P(5, 5), 0, 5, true},
        {"right of heading 0", -5, CQM2DLocation(0, 0, 0), P(5, -5), 0, -5, false},
        {"left of heading pi/2", 5, CQM2DLocation(1, 1, kPi / 2), P(-4, 6), -4, 1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CBlockDescriptorArc_S_E_R arc(c.radius, c.start, c.end);
        EXPECT_TRUE(PointNear(arc.GetCenter(), c.cx, c.cy, 1e-12));
        EXPECT_EQ(arc.IsCounterClockwise(), c.counterClockwise);
        EXPECT_DOUBLE_EQ(arc.GetRadius(), 5.0);
        EXPECT_TRUE(arc.IsValid());
    }
}

TEST(BlockArcCentre, EntityWithCoincidentEndsIsAFullCircle) {
    // Ends closer than 0.001 in x and y; the third point lies opposite the start.
    const CBlockDescriptorArc arc(SCadArc{1, 0, -1, 0, 1.0005, 0.0003});
    EXPECT_TRUE(arc.IsFullCircle());
    EXPECT_TRUE(PointNear(arc.GetCenter(), 0, 0));
    EXPECT_TRUE(PointNear(arc.GetMidPoint(), -1, 0));
    for (double a : {0.0, 1.0, 2.5, 4.0, 6.0}) {
        EXPECT_TRUE(arc.IsAngleOnArc(CQMAngle(a))) << a;
    }
    CQM2DPoint minimum(0, 0);
    CQM2DPoint maximum(0, 0);
    arc.AddToExtents(minimum, maximum);
    EXPECT_TRUE(PointNear(minimum, -1, -1));
    EXPECT_TRUE(PointNear(maximum, 1, 1));
}

TEST(BlockArcCentre, CircleFromRadiusStartsAtTheBottom) {
    CBlockDescriptorArc circle(2, P(3, 4));
    EXPECT_TRUE(PointNear(circle.GetStartPoint(), 3, 2));
    EXPECT_TRUE(PointNear(circle.GetEndPoint(), 3, 2));
    EXPECT_TRUE(PointNear(circle.GetMidPoint(), 3, 6));
    EXPECT_FALSE(circle.IsCounterClockwise());  // the range shrinks to the start angle
    circle.MakeCounterClockwise();
    EXPECT_TRUE(PointNear(circle.GetStartPoint(), 3, 2));
    EXPECT_FALSE(circle.IsCounterClockwise());
    CQM2DPoint minimum(3, 4);
    CQM2DPoint maximum(3, 4);
    circle.AddToExtents(minimum, maximum);
    EXPECT_TRUE(PointNear(minimum, 1, 2));
    EXPECT_TRUE(PointNear(maximum, 5, 6));
}

// --- Direction, mid point, tangents, reversal ---------------------------------------------------

TEST(BlockArcDirection, MidPointFromStartTangent) {
    struct SCase {
        const char* name;
        CQM2DLocation start;
        CQM2DPoint end;
        double midX, midY;
        bool counterClockwise;
        double sweep;
    };
    const double m = 10 / kRoot2;
    const SCase cases[] = {
        {"quarter counter-clockwise", CQM2DLocation(10, 0, kPi / 2), P(0, 10), m, m, true, kPi / 2},
        {"three quarters clockwise", CQM2DLocation(10, 0, -kPi / 2), P(0, 10), -m, -m, false, 1.5 * kPi},
        {"half through angle 0", CQM2DLocation(0, -10, 0), P(0, 10), 10, 0, true, kPi},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CBlockDescriptorArc_S_E_C arc(c.start, c.end, P(0, 0));
        EXPECT_TRUE(PointNear(arc.GetMidPoint(), c.midX, c.midY, 1e-9));
        EXPECT_EQ(arc.IsCounterClockwise(), c.counterClockwise);
        EXPECT_NEAR(arc.GetSweep().GetValue(), c.sweep, 1e-12);
        EXPECT_TRUE(arc.IsValid());
    }
}

TEST(BlockArcDirection, TangentsAndStartLocation) {
    const CBlockDescriptorArc_S_E_P ccw = QuarterCcw();
    EXPECT_NEAR(ccw.GetStartTangent().GetValue(), kPi / 2, 1e-12);
    EXPECT_NEAR(ccw.GetEndTangent().GetValue(), kPi, 1e-12);
    const CQM2DLocation location = ccw.GetStartLocation();
    EXPECT_TRUE(PointNear(location, 10, 0));
    EXPECT_NEAR(location.heading, kPi / 2, 1e-12);

    const CBlockDescriptorArc_S_E_P cw(P(0, 10), P(10, 0), P(10 / kRoot2, 10 / kRoot2));
    EXPECT_FALSE(cw.IsCounterClockwise());
    EXPECT_NEAR(cw.GetStartTangent().GetValue(), 0.0, 1e-12);
    EXPECT_NEAR(cw.GetEndTangent().GetValue(), 1.5 * kPi, 1e-12);
}

TEST(BlockArcDirection, ReverseKeepsTheCircle) {
    CBlockDescriptorArc_S_E_P threePoints = QuarterCcw();
    ASSERT_TRUE(threePoints.IsCounterClockwise());
    threePoints.Reverse();
    EXPECT_TRUE(PointNear(threePoints.GetStartPoint(), 0, 10));
    EXPECT_FALSE(threePoints.IsCounterClockwise());
    EXPECT_TRUE(PointNear(threePoints.GetCenter(), 0, 0, 1e-9));
    EXPECT_NEAR(threePoints.GetStartTangent().GetValue(), 0.0, 1e-9);  // heading +x at (0, 10)

    // Built from a start location: the mid point is found before the swap, so the reversed arc still
    // runs over the same quarter.
    CBlockDescriptorArc_S_E_C located(CQM2DLocation(10, 0, kPi / 2), P(0, 10), P(0, 0));
    located.Reverse();
    EXPECT_FALSE(located.IsCounterClockwise());
    EXPECT_TRUE(PointNear(located.GetMidPoint(), 10 / kRoot2, 10 / kRoot2, 1e-9));
    EXPECT_NEAR(located.GetSweep().GetValue(), kPi / 2, 1e-9);

    located.MakeCounterClockwise();
    EXPECT_TRUE(located.IsCounterClockwise());
    EXPECT_TRUE(PointNear(located.GetStartPoint(), 10, 0));
}

TEST(BlockArcDirection, AnglesOnTheArc) {
    const CBlockDescriptorArc_S_E_P arc = UnitArc(0, -45, 45);  // through angle 0
    EXPECT_TRUE(arc.IsAngleOnArc(CQMAngle(0.0)));
    EXPECT_TRUE(arc.IsAngleOnArc(CQMAngle(-kPi / 4 - 0.00005)));  // within the 0.0001 tolerance
    EXPECT_FALSE(arc.IsAngleOnArc(CQMAngle(kPi / 2)));
    EXPECT_TRUE(arc.IsPointOnArc(0.01, P(1.005, 0)));
    EXPECT_FALSE(arc.IsPointOnArc(0.001, P(1.005, 0)));
    EXPECT_FALSE(arc.IsPointOnArc(0.01, P(-1, 0)));
}

// The direction of a three-point arc may be told from the sides its points lie on; every answer,
// before and after growing or resizing, must be the one the angles give. The reference arc takes
// its angles first, which makes it decide by them.
bool SameValue(double a, double b) {
    return a == b ? std::signbit(a) == std::signbit(b) : std::isnan(a) && std::isnan(b);
}

void ExpectSameAnswers(const CBlockDescriptorArc& arc, const CBlockDescriptorArc& byAngles) {
    EXPECT_EQ(arc.IsCounterClockwise(), byAngles.IsCounterClockwise());
    EXPECT_TRUE(SameValue(arc.GetStartAngle().GetValue(), byAngles.GetStartAngle().GetValue()));
    EXPECT_TRUE(SameValue(arc.GetEndAngle().GetValue(), byAngles.GetEndAngle().GetValue()));
    EXPECT_TRUE(SameValue(arc.GetMidPointAngle().GetValue(), byAngles.GetMidPointAngle().GetValue()));
    EXPECT_TRUE(SameValue(arc.GetSweep().GetValue(), byAngles.GetSweep().GetValue()));
    EXPECT_TRUE(SameValue(arc.GetStartTangent().GetValue(), byAngles.GetStartTangent().GetValue()));
    CQM2DPoint min1(1e300, 1e300), max1(-1e300, -1e300), min2 = min1, max2 = max1;
    arc.AddToExtents(min1, max1);
    byAngles.AddToExtents(min2, max2);
    EXPECT_TRUE(SameValue(min1.x, min2.x) && SameValue(min1.y, min2.y));
    EXPECT_TRUE(SameValue(max1.x, max2.x) && SameValue(max1.y, max2.y));
}

TEST(BlockArcDirection, SidesDecideAsTheAnglesDo) {
    // Directions in radians: the seam at 0, the tolerance (1e-4) and twice it, half turns.
    const double t = 1e-4;
    const double directions[] = {
        0.0,     1e-9,        -1e-9, t / 2,       t,    1.9 * t,     2.1 * t,        -t, -2.1 * t, 0.7,
        kPi / 2, kPi - 1e-12, kPi,   kPi + 3 * t, -2.0, 2 * kPi - t, 2 * kPi - 1e-12};
    // Where the third point sits: the middle either way round, or near an end on either side.
    const double nearEnd[] = {0.5 * t, 0.99 * t, 1.01 * t, 1.99 * t, 2.01 * t, 3 * t, 0.3};
    struct SCircle {
        double cx, cy, r;
    };
    const SCircle circles[] = {{0, 0, 1}, {1000.25, -50.5, 3.7}, {-2e5, 3e5, 0.02}};
    int count = 0;
    for (const SCircle& c : circles) {
        const auto at = [&c](double a) { return P(c.cx + c.r * std::cos(a), c.cy + c.r * std::sin(a)); };
        for (const double from : directions) {
            for (const double to : directions) {
                std::vector<double> thirds = {(from + to) / 2, (from + to) / 2 + kPi};
                for (const double d : nearEnd) {
                    for (const double end : {from, to}) {
                        thirds.push_back(end + d);
                        thirds.push_back(end - d);
                    }
                }
                for (const double third : thirds) {
                    SCOPED_TRACE(testing::Message() << "circle " << c.r << " from " << from << " to " << to
                                                    << " third " << third);
                    const CBlockDescriptorArc_S_E_P arc(at(from), at(to), at(third));
                    CBlockDescriptorArc_S_E_P byAngles = arc;
                    byAngles.GetMidPointAngle();
                    byAngles.GetStartAngle();
                    byAngles.GetEndAngle();
                    ExpectSameAnswers(arc, byAngles);

                    CBlockDescriptorArc_S_E_P grown(at(from), at(to), at(third));
                    CBlockDescriptorArc_S_E_P grownByAngles = grown;
                    grownByAngles.GetMidPointAngle();
                    grownByAngles.GetStartAngle();
                    grownByAngles.GetEndAngle();
                    grown.IsCounterClockwise();
                    grownByAngles.IsCounterClockwise();
                    EXPECT_EQ(grown.GrowToRadius(c.r * 1.5), grownByAngles.GrowToRadius(c.r * 1.5));
                    ExpectSameAnswers(grown, grownByAngles);

                    CBlockDescriptorArc_S_E_P resized(at(from), at(to), at(third));
                    CBlockDescriptorArc_S_E_P resizedByAngles = resized;
                    resizedByAngles.GetMidPointAngle();
                    resizedByAngles.GetStartAngle();
                    resizedByAngles.GetEndAngle();
                    resized.IsCounterClockwise();
                    resizedByAngles.IsCounterClockwise();
                    EXPECT_EQ(resized.ResizeToRadius(c.r * 0.3), resizedByAngles.ResizeToRadius(c.r * 0.3));
                    ExpectSameAnswers(resized, resizedByAngles);

                    CBlockDescriptorArc_S_E_P turned(at(from), at(to), at(third));
                    CBlockDescriptorArc_S_E_P turnedByAngles = turned;
                    turnedByAngles.GetMidPointAngle();
                    turnedByAngles.GetStartAngle();
                    turnedByAngles.GetEndAngle();
                    turned.MakeCounterClockwise();
                    turnedByAngles.MakeCounterClockwise();
                    ExpectSameAnswers(turned, turnedByAngles);
                    std::vector<CQM2DPoint> chords;
                    std::vector<CQM2DPoint> chordsByAngles;
                    turned.StrikeToPoints(chords, c.r / 50);
                    turnedByAngles.StrikeToPoints(chordsByAngles, c.r / 50);
                    ASSERT_EQ(chords.size(), chordsByAngles.size());
                    for (std::size_t i = 0; i < chords.size(); ++i) {
                        EXPECT_TRUE(SameValue(chords[i].x, chordsByAngles[i].x));
                        EXPECT_TRUE(SameValue(chords[i].y, chordsByAngles[i].y));
                    }
                    ++count;
                }
            }
        }
    }
    EXPECT_GT(count, 10000);
}

// --- Extents -------------------------------------------------------------------------------------

TEST(BlockArcExtents, BoxOfArcs) {
    struct SCase {
        const char* name;
        CBlockDescriptorArc_S_E_P arc;
        double minX, minY, maxX, maxY;
    };
    const SCase cases[] = {
        {"quarter", QuarterCcw(), 0, 0, 10, 10},
        {"through angle 0", UnitArc(0, -45, 45), 1 / kRoot2, -1 / kRoot2, 1, 1 / kRoot2},
        {"upper half", UpperHalf(0), -1, 0, 1, 1},
        {"lower half", CBlockDescriptorArc_S_E_P(P(-1, 0), P(1, 0), P(0, -1)), -1, -1, 1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQM2DPoint minimum(1e9, 1e9);
        CQM2DPoint maximum(-1e9, -1e9);
        c.arc.AddToExtents(minimum, maximum);
        EXPECT_TRUE(PointNear(minimum, c.minX, c.minY, 1e-9));
        EXPECT_TRUE(PointNear(maximum, c.maxX, c.maxY, 1e-9));
    }
}

// --- Crossings -----------------------------------------------------------------------------------

TEST(BlockArcIntersect, RelationCodesOfTwoArcs) {
    const double h = std::sqrt(0.75);
    struct SCase {
        const char* name;
        CBlockDescriptorArc_S_E_P self;
        CBlockDescriptorArc_S_E_P other;
        int code;
        std::vector<CQM2DPoint> points;
    };
    const SCase cases[] = {
        {"crossing on both", UpperHalf(0), UpperHalf(1), 1, {P(0.5, h)}},
        {"crossing only on this", UpperHalf(0), UnitArc(1, 180, 360), 3, {P(0.5, h)}},
        {"crossing only on the other", UnitArc(0, 90, 270), UpperHalf(1), 2, {P(0.5, h)}},
        {"carriers only", UnitArc(0, 90, 270), UnitArc(1, -30, 30), 4, {P(0.5, h), P(0.5, -h)}},
        {"touching from outside", UpperHalf(0), UpperHalf(2), 1, {P(1, 0)}},
        {"one circle, shared end", UpperHalf(0), UnitArc(0, 180, 270), 1, {P(-1, 0)}},
        {"one circle, nothing shared", UpperHalf(0), UnitArc(0, 260, 280), 0, {}},
        {"one circle, overlapping", UpperHalf(0), UnitArc(0, 90, 200), 1, {P(0, 1), P(-1, 0)}},
        {"concentric", UpperHalf(0), CBlockDescriptorArc_S_E_P(P(2, 0), P(-2, 0), P(0, 2)), 0, {}},
        {"far apart", UpperHalf(0), UpperHalf(5), 0, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CQM2DPoint> crossings;
        EXPECT_EQ(c.self.IntersectArc(c.other, crossings), c.code);
        ASSERT_EQ(crossings.size(), c.points.size());
        for (std::size_t i = 0; i < crossings.size(); ++i) {
            EXPECT_TRUE(PointNear(crossings[i], c.points[i].x, c.points[i].y, 1e-9));
        }
    }
}

TEST(BlockArcIntersect, RelationCodesWithASegment) {
    const double h = std::sqrt(0.75);
    struct SCase {
        const char* name;
        CBlockDescriptorArc_S_E_P arc;
        CQM2DPoint from, to;
        double tangency;
        int code;
        std::vector<CQM2DPoint> points;
    };
    const SCase cases[] = {
        {"through both", UpperHalf(0), P(-2, 0.5), P(2, 0.5), 0.0, 1, {P(h, 0.5), P(-h, 0.5)}},
        {"segment ends inside", UpperHalf(0), P(0, 0), P(0, 0.5), 0.0, 3, {P(0, 1)}},
        {"crossing only on the segment", UnitArc(0, 0, 90), P(-0.5, -2), P(-0.5, 0), 0.0, 2, {P(-0.5, -h)}},
        {"crossings on neither", UpperHalf(0), P(1.5, -0.5), P(2, -0.5), 0.0, 4, {P(h, -0.5), P(-h, -0.5)}},
        {"just outside, tolerated", UpperHalf(0), P(-2, 1.0005), P(2, 1.0005), 0.2, 1, {P(0, 1.0005)}},
        {"just outside, not tolerated", UpperHalf(0), P(-2, 1.0005), P(2, 1.0005), 0.1, 0, {}},
        {"segment of no length", UpperHalf(0), P(0, 0.5), P(0.0005, 0.5), 0.0, 0, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CQM2DPoint> crossings;
        EXPECT_EQ(c.arc.IntersectLine(c.from, c.to, crossings, c.tangency), c.code);
        ASSERT_EQ(crossings.size(), c.points.size());
        for (std::size_t i = 0; i < crossings.size(); ++i) {
            EXPECT_TRUE(PointNear(crossings[i], c.points[i].x, c.points[i].y, 1e-9));
        }
    }
}

// --- Chords --------------------------------------------------------------------------------------

TEST(BlockArcStrike, SegmentCountsFollowTheTolerance) {
    struct SCase {
        const char* name;
        CBlockDescriptorArc_S_E_P arc;
        double radius;
        double tolerance;
        int segments;
    };
    const SCase cases[] = {
        {"quarter, radius 10", QuarterCcw(), 10, 0.01, 18},
        {"half, radius 5", CBlockDescriptorArc_S_E_P(P(5, 0), P(-5, 0), P(0, 5)), 5, 0.001, 79},
        {"tolerance 0", QuarterCcw(), 10, 0.0, 1},
        {"tolerance of the diameter", QuarterCcw(), 10, 20.0, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = StrikeAll(c.arc, c.tolerance);
        ASSERT_EQ(points.size(), static_cast<std::size_t>(c.segments + 1));
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].index, static_cast<int>(i));
            EXPECT_NEAR(std::hypot(points[i].x, points[i].y), c.radius, 1e-9);
        }
        // The ends are the stored points themselves.
        EXPECT_EQ(points.front().x, c.arc.GetStartPoint().x);
        EXPECT_EQ(points.front().y, c.arc.GetStartPoint().y);
        EXPECT_EQ(points.back().x, c.arc.GetEndPoint().x);
        EXPECT_EQ(points.back().y, c.arc.GetEndPoint().y);
        // Every chord stays within the tolerance of the arc (sagitta of its half angle).
        for (std::size_t i = 1; c.segments > 1 && i < points.size(); ++i) {
            const double midX = (points[i].x + points[i - 1].x) / 2;
            const double midY = (points[i].y + points[i - 1].y) / 2;
            EXPECT_LE(c.radius - std::hypot(midX, midY), c.tolerance);
        }
    }
}

TEST(BlockArcStrike, ClockwiseArcAndFullCircle) {
    const CBlockDescriptorArc_S_E_P clockwise(P(0, 10), P(10, 0), P(10 / kRoot2, 10 / kRoot2));
    const auto cw = StrikeAll(clockwise, 0.01);
    ASSERT_EQ(cw.size(), 19u);
    for (std::size_t i = 1; i < cw.size(); ++i) {
        EXPECT_GT(cw[i].x, cw[i - 1].x);  // walks from the top down to the right
    }

    // A full circle is walked all the way round, not collapsed to its two (equal) ends.
    const CBlockDescriptorArc full(SCadArc{1, 0, -1, 0, 1, 0});
    const auto points = StrikeAll(full, 0.01);
    const double step = 2 * std::acos(0.99);
    EXPECT_EQ(points.size(), static_cast<std::size_t>(std::floor(2 * kPi / step) + 2));
    for (std::size_t i = 1; i < points.size(); ++i) {
        EXPECT_LE(std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y),
                  2 * std::sin(step / 2) + 1e-12);
    }
}

TEST(BlockArcStrike, PointListAndEmptyHandler) {
    std::vector<CQM2DPoint> points{P(99, 99)};
    QuarterCcw().StrikeToPoints(points, 0.01);
    ASSERT_EQ(points.size(), 19u);
    EXPECT_TRUE(points[5].IsDefined());
    EXPECT_TRUE(PointNear(points.front(), 10, 0));

    EXPECT_THROW(QuarterCcw().Strike(CBlockDescriptorArc::StrikeHandler(), 0.01), std::bad_function_call);
}

// --- Growing -------------------------------------------------------------------------------------

TEST(BlockArcGrow, EndsMoveRadiallyOutwards) {
    CBlockDescriptorArc_S_E_P ccw = QuarterCcw();
    ASSERT_TRUE(ccw.GrowToRadius(12));
    EXPECT_TRUE(PointNear(ccw.GetStartPoint(), 12, 0, 1e-9));
    EXPECT_TRUE(PointNear(ccw.GetEndPoint(), 0, 12, 1e-9));
    EXPECT_DOUBLE_EQ(ccw.GetRadius(), 12);
    EXPECT_TRUE(PointNear(ccw.GetMidPoint(), 12 / kRoot2, 12 / kRoot2, 1e-9));

    CBlockDescriptorArc_S_E_P cw(P(0, 10), P(10, 0), P(10 / kRoot2, 10 / kRoot2));
    ASSERT_TRUE(cw.GrowToRadius(12));
    EXPECT_TRUE(PointNear(cw.GetStartPoint(), 0, 12, 1e-9));
    EXPECT_TRUE(PointNear(cw.GetEndPoint(), 12, 0, 1e-9));
}

TEST(BlockArcGrow, TooSmallGrowthChangesNothing) {
    CBlockDescriptorArc_S_E_P arc = QuarterCcw();
    EXPECT_FALSE(arc.GrowToRadius(10.0005));
    EXPECT_FALSE(arc.GrowToRadius(9));
    EXPECT_TRUE(PointNear(arc.GetStartPoint(), 10, 0));
    EXPECT_TRUE(PointNear(arc.GetEndPoint(), 0, 10));
    EXPECT_DOUBLE_EQ(arc.GetRadius(), 10);
}

TEST(BlockArcGrow, CopiesAsTheBaseType) {
    // A subclass is held and copied as the base type with every cached value.
    const CBlockDescriptorArc_S_E_R located(-5, CQM2DLocation(0, 0, 0), P(5, -5));
    const CBlockDescriptorArc copy = located;
    EXPECT_FALSE(copy.IsCounterClockwise());
    EXPECT_TRUE(PointNear(copy.GetCenter(), 0, -5, 1e-12));
}
