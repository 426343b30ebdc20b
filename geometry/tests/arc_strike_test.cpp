// SArcStrike and SEllipseStrike: point sequences, ends, steps and boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/arc_strike.h"
#include "geometry/tests/cad_test_util.h"
#include "testing/bounded_walk.h"

using cad_test::P;
using cad_test::PointNear;

namespace {

constexpr double kPi = std::numbers::pi;

template <class TStrike>
std::vector<CQM2DPoint> Collect(TStrike& strike) {
    std::vector<CQM2DPoint> points(1);
    strike.First(points.front());
    CQM2DPoint point;
    test_walks::CBoundedWalk walk("the strike's points");
    while (walk.Step() && strike.Next(point) != 0) {
        points.push_back(point);
    }
    return points;
}

SEllipseStrike Ellipse(double a, double b, double axis, double start, double end, double tolerance) {
    SEllipseStrike strike;
    strike.Init(1, 2, a, b, axis, start, end, tolerance);
    return strike;
}

// (x/a)^2 + (y/b)^2 of the point taken into the frame of the ellipse made by Ellipse().
double EllipseLevel(const CQM2DPoint& p, double a, double b, double axis) {
    double x = p.x - 1;
    double y = p.y - 2;
    RotateVector(-axis, x, y);
    return (x / a) * (x / a) + (y / b) * (y / b);
}

}  // namespace

// --- SArcStrike ----------------------------------------------------------------------------------

TEST(ArcStrikeCircle, StepsAndEnds) {
    struct SCase {
        const char* name;
        CQM2DPoint start, end;
        double tolerance;
        std::size_t count;
    };
    const double step = 2 * std::acos(0.99);  // radius 1, tolerance 0.01
    const SCase cases[] = {
        {"quarter", P(1, 0), P(0, 1), 0.01, static_cast<std::size_t>(std::floor(kPi / 2 / step)) + 2},
        {"full circle from equal ends", P(0, 1), P(0, 1), 0.01,
         static_cast<std::size_t>(std::floor(2 * kPi / step)) + 2},
        {"tolerance of the radius: one chord", P(1, 0), P(0, 1), 1.0, 2},
        {"tolerance 0: one chord", P(1, 0), P(0, 1), 0.0, 2},
        {"negative tolerance: one chord", P(1, 0), P(-1, 0), -0.5, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SArcStrike strike(P(0, 0), c.start, c.end, c.tolerance);
        const auto points = Collect(strike);
        ASSERT_EQ(points.size(), c.count);
        EXPECT_TRUE(PointNear(points.front(), c.start.x, c.start.y, 1e-12));
        EXPECT_TRUE(PointNear(points.back(), c.end.x, c.end.y, 1e-12));
        for (const CQM2DPoint& p : points) {
            EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
        }
        CQM2DPoint after;
        EXPECT_EQ(strike.Next(after), 0);  // stays exhausted
    }
}

TEST(ArcStrikeCircle, AnglesRunCounterClockwiseAcrossZero) {
    SArcStrike strike(P(0, 0), P(0, -1), P(0, 1), 0.01);  // from 270 degrees up through 0
    EXPECT_NEAR(strike.startAngle, 1.5 * kPi, 1e-12);
    EXPECT_NEAR(strike.endAngle, 2.5 * kPi, 1e-12);
    const auto points = Collect(strike);
    for (const CQM2DPoint& p : points) {
        EXPECT_GE(p.x, -1e-12);  // the right half only
    }
}

// The end angle lies in the turn after the start angle, and equal ends are the full circle: ends at
// the directions 0, pi and -pi (a y of -0.0), a hair either side of 0, and an end a turn on from the
// start. The ends are points, so their directions never lie beyond a turn.
TEST(ArcStrikeCircle, EdgeAnglesEndWithinTheTurnAfterTheStart) {
    const double tiny = 1e-6;
    const struct {
        const char* name;
        CQM2DPoint start, end;
        double startAngle, endAngle;
    } cases[] = {
        {"equal ends at 0", P(1, 0), P(1, 0), 0, 2 * kPi},
        {"an end a turn on: y -0.0", P(1, 0), P(1, -0.0), 0, 2 * kPi},
        {"0 to pi", P(1, 0), P(-1, 0), 0, kPi},
        {"pi to 0", P(-1, 0), P(1, 0), kPi, 2 * kPi},
        {"pi to -pi: equal ends", P(-1, 0), P(-1, -0.0), kPi, 3 * kPi},
        {"-pi to 0", P(-1, -0.0), P(1, 0), kPi, 2 * kPi},
        {"0 to a hair below it", P(1, 0), P(std::cos(-tiny), std::sin(-tiny)), 0, 2 * kPi - tiny},
        {"a hair above 0 to 0", P(std::cos(tiny), std::sin(tiny)), P(1, 0), tiny, 2 * kPi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SArcStrike strike(P(0, 0), c.start, c.end, 0.01);
        EXPECT_NEAR(strike.startAngle, c.startAngle, 1e-12);
        EXPECT_NEAR(strike.endAngle, c.endAngle, 1e-12);
        const auto points = Collect(strike);
        EXPECT_TRUE(PointNear(points.front(), c.start.x, c.start.y, 1e-12));
        EXPECT_TRUE(PointNear(points.back(), c.end.x, c.end.y, 1e-12));
        // Equal steps all the way: as many points as the sweep takes.
        EXPECT_EQ(points.size(),
                  static_cast<std::size_t>(std::floor((c.endAngle - c.startAngle) / strike.step)) + 2);
    }
}

TEST(ArcStrikeCircle, ExactMultipleOfTheStepRepeatsTheEnd) {
    SArcStrike strike(P(0, 0), P(1, 0), P(-1, 0), 0.01);
    strike.step = strike.endAngle / 2;  // 0, pi/2, pi exactly
    const auto points = Collect(strike);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(PointNear(points[1], 0, 1, 1e-12));
    EXPECT_TRUE(PointNear(points[2], -1, 0, 1e-12));
    EXPECT_TRUE(PointNear(points[3], -1, 0, 1e-12));
}

// --- SEllipseStrike ------------------------------------------------------------------------------

TEST(ArcStrikeEllipse, PointsLieOnTheEllipse) {
    SEllipseStrike strike = Ellipse(4, 2, 0.3, 0.2, 2.0, 0.001);
    const auto points = Collect(strike);
    ASSERT_GT(points.size(), 10u);
    for (const CQM2DPoint& p : points) {
        EXPECT_NEAR(EllipseLevel(p, 4, 2, 0.3), 1.0, 1e-12);
    }
    // The ends lie in the directions of the polar angles (measured in the ellipse's frame).
    for (const auto& [point, polar] : {std::pair{points.front(), 0.2}, std::pair{points.back(), 2.0}}) {
        double x = point.x - 1;
        double y = point.y - 2;
        RotateVector(-0.3, x, y);
        EXPECT_NEAR(std::atan2(y, x), polar, 1e-12);
    }
    EXPECT_NEAR(strike.currentX, points.front().x, 0.0);
    EXPECT_NEAR(strike.currentY, points.front().y, 0.0);
}

TEST(ArcStrikeEllipse, AnglesAndSteps) {
    SEllipseStrike same = Ellipse(4, 2, 0, 1, 1, 0.01);
    EXPECT_EQ(Collect(same).size(), 1u);  // equal angles: the start point only

    const double deg = kPi / 180;
    SEllipseStrike acrossZero = Ellipse(4, 2, 0, 350 * deg, 10 * deg, 0.01);
    EXPECT_GT(acrossZero.endParameter, 2 * kPi);
    EXPECT_LT(acrossZero.startParameter, 2 * kPi);
    for (const CQM2DPoint& p : Collect(acrossZero)) {
        EXPECT_GT(p.x - 1, 3.5);  // near the positive end of the major axis
    }

    SEllipseStrike coarse = Ellipse(4, 2, 0, 0, kPi, 5.0);
    EXPECT_NEAR(coarse.step, 2 * std::acos(-0.99999999), 1e-15);
    EXPECT_LT(coarse.step, 2 * kPi);
    EXPECT_EQ(Collect(coarse).size(), 2u);  // start and end
}

// An end angle a full turn after a start at 0 (2pi itself, a turn more, or a hair less) keeps the
// whole ellipse: the walk goes once round and ends where it started. Only equal angles give one point.
TEST(ArcStrikeEllipse, AnEndAFullTurnOnKeepsTheWholeEllipse) {
    for (const double end : {2 * kPi, 4 * kPi, 2 * kPi - 5e-9}) {
        SCOPED_TRACE(end);
        SEllipseStrike strike = Ellipse(4, 2, 0, 0, end, 0.0001);
        const auto points = Collect(strike);
        ASSERT_GT(points.size(), 20u);
        EXPECT_TRUE(PointNear(points.front(), 1 + 4, 2, 1e-12));
        EXPECT_TRUE(PointNear(points.back(), 1 + 4, 2, 1e-7));
        CQM2DPoint minimum(100, 100);
        CQM2DPoint maximum(-100, -100);
        strike.ExtendBox(minimum, maximum);
        EXPECT_TRUE(PointNear(minimum, 1 - 4, 2 - 2, 1e-3));
        EXPECT_TRUE(PointNear(maximum, 1 + 4, 2 + 2, 1e-3));
    }
    SEllipseStrike fullTurnsOnBoth = Ellipse(4, 2, 0, 2 * kPi, 2 * kPi, 0.01);
    EXPECT_EQ(Collect(fullTurnsOnBoth).size(), 1u);
}

// The end parameter lies in the turn after the start parameter; equal ones stay equal (one point),
// and an end a full turn on keeps the whole ellipse. On a circle the parameter is the polar angle,
// wrapped into [0, 2pi] with 2pi kept: angles at -2pi, -pi, 0, pi, 2pi and beyond two turns.
TEST(ArcStrikeEllipse, EdgeAnglesEndWithinTheTurnAfterTheStart) {
    const struct {
        double start, end;
        double startParameter, endParameter;
    } cases[] = {
        {0, 0, 0, 0},
        {0, 2 * kPi, 0, 2 * kPi},
        {2 * kPi, 0, 2 * kPi, 2 * kPi},
        {0, -2 * kPi, 0, 0},
        {-2 * kPi, 0, 0, 0},
        {kPi, -kPi, kPi, kPi},
        {-kPi, kPi, kPi, kPi},
        {0, kPi, 0, kPi},
        {kPi, 0, kPi, 2 * kPi},
        {-kPi, 0, kPi, 2 * kPi},
        {0, -kPi, 0, kPi},
        {0, 5 * kPi, 0, kPi},
        {5 * kPi, 0, kPi, 2 * kPi},
        {0, 4 * kPi, 0, 2 * kPi},
        {-5 * kPi, 4.5 * kPi, kPi, 2.5 * kPi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start / kPi << " pi to " << c.end / kPi << " pi");
        SEllipseStrike strike = Ellipse(3, 3, 0, c.start, c.end, 0.01);
        EXPECT_NEAR(strike.startParameter, c.startParameter, 1e-9);
        EXPECT_NEAR(strike.endParameter, c.endParameter, 1e-9);
        const auto points = Collect(strike);
        EXPECT_EQ(points.size() == 1, c.startParameter == c.endParameter);
        EXPECT_TRUE(PointNear(points.back(), 1 + 3 * std::cos(c.endParameter),
                              2 + 3 * std::sin(c.endParameter), 1e-9));
    }
}

TEST(ArcStrikeEllipse, EndPointComesOnce) {
    SEllipseStrike strike = Ellipse(3, 3, 0, 0, kPi, 0.01);
    strike.step = kPi / 4;  // the sweep is an exact multiple of the step
    const auto points = Collect(strike);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_TRUE(PointNear(points.back(), 1 - 3, 2, 1e-12));
}

TEST(ArcStrikeEllipse, ExtendBoxWidensCoordinatesOnly) {
    SEllipseStrike strike = Ellipse(4, 2, 0, 0, 2 * kPi - 0.001, 0.0001);
    CQM2DPoint minimum;  // not defined: the flags must stay so
    minimum.x = 100;
    minimum.y = 100;
    CQM2DPoint maximum(-100, -100);
    strike.ExtendBox(minimum, maximum);
    EXPECT_FALSE(minimum.IsDefined());
    EXPECT_TRUE(PointNear(minimum, 1 - 4, 2 - 2, 1e-3));
    EXPECT_TRUE(PointNear(maximum, 1 + 4, 2 + 2, 1e-3));
}
