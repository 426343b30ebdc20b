// The discs of a page drawing keep apart: the asked place when it is clear, else the nearest clear
// one (a small turn, or a longer leader), never over a text, a dot or another disc, and no leader
// through a text.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/mark_placement.h"

namespace {

constexpr double kPi = std::numbers::pi;

std::array<CPoint2D, 4> Box(double left, double bottom, double right, double top) {
    return {CPoint2D(left, bottom), CPoint2D(right, bottom), CPoint2D(right, top), CPoint2D(left, top)};
}

double Distance(const CPoint2D& a, const CPoint2D& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(MarkPlacement, TheAskedPlaceWhenClearElseTheNearestClearOne) {
    // Discs of radius 1 on leaders 2.5 long, 0.25 kept free.
    const struct {
        const char* name;
        double placedDirection;  // a disc placed first from (0, 0); NAN for none
        std::array<CPoint2D, 4> text;
        double expectedTurn;    // of the second disc, from (1, 0) asked straight up
        double expectedLength;  // of its leader
    } cases[] = {
        {"nothing_in_the_way", NAN, Box(50, 50, 51, 51), 0.0, 2.5},
        // A disc placed from the neighbouring point straight up: the second turns away from it,
        // by the 30 degrees that keep the two apart.
        {"a_disc_next_to_it", kPi / 2, Box(50, 50, 51, 51), -3 * kPi / 18, 2.5},
        // A text over the asked place: no longer leader passes it; turned 70 degrees the disc is
        // clear, counter-clockwise first of the two equal turns.
        {"a_text_above", NAN, Box(-0.5, 2.0, 2.5, 4.0), 7 * kPi / 18, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMarkPlacer placer(1.0, 0.25);
        placer.KeepClear(c.text);
        if (!std::isnan(c.placedDirection)) {
            placer.Ask(CPoint2D(0.0, 0.0), c.placedDirection, 2.5);
        }
        const CPoint2D point(1.0, 0.0);
        placer.Ask(point, kPi / 2, 2.5);
        const CPoint2D centre = placer.PlaceAll().back();
        EXPECT_NEAR(Distance(centre, point), c.expectedLength, 1e-9);
        EXPECT_NEAR(std::atan2(centre.y - point.y, centre.x - point.x), kPi / 2 + c.expectedTurn, 1e-9);
    }
}

// A shape kept free of discs (a fin above a door) turns the disc off it while its leader may cross
// the shape; a disc asked on its own point (a vehicle's) stays there when that is clear and moves
// off along a leader from it when not.
TEST(MarkPlacement, ShapesKeepDiscsOffAndDiscsOnTheirPointMoveOnlyWhenTaken) {
    {
        CMarkPlacer placer(1.0, 0.25);
        // A fin: a slanted shape over the asked place, from x = -1 rising to the right.
        placer.KeepDiscsOff(
            {CPoint2D(-1.0, 0.0), CPoint2D(6.0, 0.0), CPoint2D(6.0, 9.0), CPoint2D(4.0, 9.0)});
        placer.Ask(CPoint2D(0.0, -2.0), kPi / 2, 6.0);
        const CPoint2D centre = placer.PlaceAll().front();
        EXPECT_LT(centre.x, 0.0);  // turned away from the fin, to the left
        // Clear of its edges by the radius and the gap: left of the edge from (-1, 0) to (4, 9).
        const double edge =
            ((4.0 - -1.0) * (centre.y - 0.0) - (9.0 - 0.0) * (centre.x - -1.0)) / std::hypot(5.0, 9.0);
        EXPECT_GE(edge, 1.25 - 1e-9);
    }
    {
        CMarkPlacer placer(1.0, 0.25);
        placer.AskOn(CPoint2D(0.0, 0.0), 0.0, 2.0);
        EXPECT_NEAR(Distance(placer.PlaceAll().front(), CPoint2D(0.0, 0.0)), 0.0, 1e-12);
    }
    {
        CMarkPlacer placer(1.0, 0.25);
        placer.KeepClear(Box(-0.5, -0.5, 0.5, 0.5));      // a tyre under the asked place
        placer.AskOn(CPoint2D(0.0, 3.0), -kPi / 2, 2.0);  // asked on (0, 3) first, then towards the tyre
        placer.AskOn(CPoint2D(3.0, 0.0), 0.0, 2.0);
        const std::vector<CPoint2D> centres = placer.PlaceAll();
        EXPECT_NEAR(Distance(centres[0], CPoint2D(0.0, 3.0)), 0.0, 1e-12);  // clear where it stands
        EXPECT_NEAR(Distance(centres[1], CPoint2D(3.0, 0.0)), 0.0, 1e-12);
        CMarkPlacer taken(1.0, 0.25);
        taken.KeepClear(Box(-0.5, -0.5, 0.5, 0.5));
        taken.AskOn(CPoint2D(0.0, 0.5), kPi / 2, 2.0);  // on the tyre's edge: moves up its leader
        const CPoint2D moved = taken.PlaceAll().front();
        EXPECT_NEAR(moved.x, 0.0, 1e-9);
        EXPECT_NEAR(moved.y, 2.5, 1e-9);
    }
}

TEST(MarkPlacement, ACrowdOfPointsGetsDiscsThatNeitherOverlapNorCoverADot) {
    // Six points 0.5 apart in a row, all asking for the same direction.
    CMarkPlacer placer(1.0, 0.25);
    std::vector<CPoint2D> points;
    for (int i = 0; i < 6; ++i) {
        points.emplace_back(0.5 * i, 0.0);
        placer.AddDot(points.back(), 0.2);
    }
    for (const CPoint2D& p : points) {
        placer.Ask(p, kPi / 2, 2.5);
    }
    const std::vector<CPoint2D> discs = placer.PlaceAll();
    for (std::size_t i = 0; i < discs.size(); ++i) {
        for (std::size_t j = 0; j < discs.size(); ++j) {
            if (i != j) {
                EXPECT_GE(Distance(discs[i], discs[j]), 2.0 + 0.25) << i << " " << j;
            }
            EXPECT_GE(Distance(discs[i], points[j]), 1.0 + 0.25 + 0.2) << i << " " << j;
        }
    }
}

// The last of a row of points beside a text finds every way out shut by the discs placed before
// it; placed first on a new try, it takes the way along the text, and the others still find room.
TEST(MarkPlacement, ADiscShutInIsPlacedFirstOnANewTry) {
    CMarkPlacer placer(0.75, 0.19);
    placer.KeepClear(Box(-0.9, -1.82, 5.95, 0.0));
    std::vector<CPoint2D> points;
    for (int i = 0; i < 6; ++i) {
        points.emplace_back(-0.71 + 0.4 * i, 0.5);
        placer.AddDot(points.back(), 0.125);
        placer.Ask(points.back(), -kPi / 2, 1.88);  // every disc asked for over the text
    }
    const std::vector<CPoint2D> discs = placer.PlaceAll();
    ASSERT_EQ(discs.size(), 6u);
    for (std::size_t i = 0; i < discs.size(); ++i) {
        EXPECT_FALSE(discs[i].y < 0.0 + 0.75 && discs[i].x > -0.9 - 0.75 && discs[i].x < 5.95 + 0.75 &&
                     discs[i].y > -1.82 - 0.75)
            << "disc " << i << " on the text at " << discs[i].x << " " << discs[i].y;
        for (std::size_t j = i + 1; j < discs.size(); ++j) {
            EXPECT_GE(Distance(discs[i], discs[j]), 1.5) << i << " " << j;
        }
    }
}

TEST(MarkPlacement, WhenNothingIsClearTheAskedPlaceIsTaken) {
    CMarkPlacer placer(1.0, 0.25);
    placer.KeepClear(Box(-100, -100, 100, 100));
    placer.Ask(CPoint2D(0.0, 0.0), 0.0, 2.5);
    const CPoint2D centre = placer.PlaceAll().front();
    EXPECT_NEAR(centre.x, 2.5, 1e-12);
    EXPECT_NEAR(centre.y, 0.0, 1e-12);
}

}  // namespace
