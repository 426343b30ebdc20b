#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vehicles/calc/calc_vehicle.h"

namespace {

std::vector<CQM2DPoint> StraightPath(int points, double spacing) {
    std::vector<CQM2DPoint> path;
    for (int i = 0; i < points; ++i) {
        path.emplace_back(i * spacing, 0.0);
    }
    return path;
}

}  // namespace

TEST(LookAhead, FindsThePointAtTheDistanceAhead) {
    struct Row {
        const char* name;
        std::vector<CQM2DPoint> path;
        CQM2DPoint reference;
        double distance;
        unsigned index;
        bool found;
        unsigned indexAfter;
        double x, y;
    };
    const std::vector<CQM2DPoint> line = StraightPath(11, 1.0);  // (0, 0) to (10, 0)
    const std::vector<CQM2DPoint> corner{{0, 0}, {10, 0}, {10, 10}};
    const Row rows[] = {
        {"circle on a straight path", line, {2.0, 0.0}, 2.5, 0, true, 4, 4.5, 0.0},
        {"the farther of two crossings on one segment",
         {{0, 0}, {10, 0}},
         {5.0, 0.0},
         3.0,
         0,
         true,
         0,
         8.0,
         0.0},
        {"search starts at the carried index", line, {2.0, 0.0}, 2.5, 3, true, 4, 4.5, 0.0},
        {"round a corner", corner, {8.0, 0.0}, 5.0, 0, true, 1, 10.0, std::sqrt(21.0)},
        {"beyond the end on the last segment's extension", line, {9.0, 0.0}, 3.0, 0, true, 0, 12.0, 0.0},
        // Standing on the extension 3 m past the end, the circle of 2 m crosses it at 11 and 15 m:
        // the crossing ahead, not the one behind the reference.
        {"from the extension, the crossing ahead", line, {13.0, 0.0}, 2.0, 0, true, 0, 15.0, 0.0},
        {"index at the last point, circle not reaching ahead", line, {2.0, 0.0}, 3.0, 10, false, 10, 0, 0},
        {"index past the end", line, {2.0, 0.0}, 3.0, 11, false, 11, 0, 0},
        {"distance 0: the foot beside the path lies abeam, not ahead",
         line,
         {5.0, 3.0},
         0.0,
         0,
         false,
         0,
         0,
         0},
        {"distance 0: the foot ahead of the path's end", line, {12.0, 3.0}, 0.0, 0, true, 0, 12.0, 0.0},
    };
    for (const Row& row : rows) {
        unsigned index = row.index;
        CQM2DPoint found(-1.0, -1.0);
        EXPECT_EQ(CSODefCalcVehicle::FindLookAheadPoint(row.reference, row.distance, row.path, index, found),
                  row.found)
            << row.name;
        EXPECT_EQ(index, row.indexAfter) << row.name;
        if (row.found) {
            EXPECT_NEAR(found.x, row.x, 1e-9) << row.name;
            EXPECT_NEAR(found.y, row.y, 1e-9) << row.name;
        }
    }
}

TEST(LookAhead, SteppingAlongAPathCarriesTheIndex) {
    const std::vector<CQM2DPoint> path = StraightPath(200, 0.5);
    unsigned index = 0;
    for (double x = 0.0; x < 90.0; x += 0.7) {
        CQM2DPoint found;
        ASSERT_TRUE(CSODefCalcVehicle::FindLookAheadPoint(CQM2DPoint(x, 0.2), 4.0, path, index, found));
        EXPECT_NEAR(found.x, x + std::sqrt(16.0 - 0.04), 1e-9);
        EXPECT_LE(path[index].x, found.x);
        EXPECT_GE(path[index + 1].x, found.x);
    }
}

// A path that runs along x to a corner at (10, 0) and bends there by an angle to one side; the
// reference point stands 4.5 m before the corner and looks 5 m ahead. The look-ahead point lies on
// the second leg, t metres past the corner, where |(4.5 + t cos b, t sin b)| = 5:
// t = -4.5 cos b + sqrt(25 - 20.25 sin^2 b). By hand: 30 degrees t = 0.5680 (10.4919, 0.2840);
// 60 degrees t = 0.8825 (10.4412, 0.7643); 90 degrees t = 2.1794 (10, 2.1794); 120 degrees
// t = 5.3825 (7.3088, 4.6614). Seen from the reference point these lie 26.7, 51.2, 64.2 and 51.2
// degrees off the second leg's direction, yet each is where the path leaves the circle.
TEST(LookAhead, FindsThePointOnTheLegAfterABend) {
    struct Row {
        double degrees;
        double t;  // metres past the corner, by hand
    };
    const Row rows[] = {{30.0, 0.5680}, {60.0, 0.8825}, {90.0, 2.1794}, {120.0, 5.3825}};
    for (const Row& row : rows) {
        for (const double side : {1.0, -1.0}) {
            const double b = side * row.degrees * std::numbers::pi / 180.0;
            const std::vector<CQM2DPoint> path{
                {0.0, 0.0}, {10.0, 0.0}, {10.0 + 20.0 * std::cos(b), 20.0 * std::sin(b)}};
            unsigned index = 0;
            CQM2DPoint found;
            ASSERT_TRUE(CSODefCalcVehicle::FindLookAheadPoint(CQM2DPoint(5.5, 0.0), 5.0, path, index, found))
                << row.degrees << " degrees, side " << side;
            EXPECT_EQ(index, 1u) << row.degrees << " degrees, side " << side;
            EXPECT_NEAR(found.x, 10.0 + row.t * std::cos(b), 1e-4)
                << row.degrees << " degrees, side " << side;
            EXPECT_NEAR(found.y, row.t * std::sin(b), 1e-4) << row.degrees << " degrees, side " << side;
            EXPECT_NEAR(std::hypot(found.x - 5.5, found.y), 5.0, 1e-9)
                << row.degrees << " degrees, side " << side;
        }
    }
}

// Where a point found on a path lies along it, measured from where the reference stands on the
// path, whatever index the search started from. By hand, on the straight path from (0, 0) to
// (10, 0) (points every metre) and on the corner path (0, 0), (10, 0), (10, 10):
//   reference (7.1, 0), point (9.5, 0): 2.4 m, from index 0 as from index 7;
//   reference (7.1, 0), point (22.7, 0), past the end: 15.6 m (not 7.1 - 1 + 22.7 - 1 = 27.8);
//   reference (12, 0) on the extension, point (15, 0): 3 m;
//   reference (4, 1.5) beside the path, point (6.5, 0): from its foot (4, 0), 2.5 m;
//   reference (8, 0) before the corner, point (10, 3): 2 + 3 = 5 m, turning by 90 degrees.
TEST(LookAhead, MeasuresThePathFromWhereTheReferenceStands) {
    struct Row {
        const char* name;
        bool corner;
        unsigned index;
        CQM2DPoint reference;
        CQM2DPoint found;
        double along;
        double turn;  // degrees
        bool pastEnd;
    };
    const std::vector<CQM2DPoint> line = StraightPath(11, 1.0);
    const std::vector<CQM2DPoint> corner{{0, 0}, {10, 0}, {10, 10}};
    const Row rows[] = {
        {"on the path", false, 0, {7.1, 0.0}, {9.5, 0.0}, 2.4, 0.0, false},
        {"on the path, index carried", false, 7, {7.1, 0.0}, {9.5, 0.0}, 2.4, 0.0, false},
        {"past the end, stale index", false, 0, {7.1, 0.0}, {22.7, 0.0}, 15.6, 0.0, true},
        {"from the extension", false, 0, {12.0, 0.0}, {15.0, 0.0}, 3.0, 0.0, true},
        {"beside the path", false, 0, {4.0, 1.5}, {6.5, 0.0}, 2.5, 0.0, false},
        {"round the corner", true, 0, {8.0, 0.0}, {10.0, 3.0}, 5.0, 90.0, false},
    };
    for (const Row& row : rows) {
        const SPathReach reach = CSODefCalcVehicle::MeasurePathTo(
            row.corner ? corner : line, row.index, CQM2DLocation(row.reference, 0.0), row.found);
        EXPECT_NEAR(reach.along, row.along, 1e-9) << row.name;
        EXPECT_NEAR(reach.turn * 180.0 / std::numbers::pi, row.turn, 1e-9) << row.name;
        EXPECT_EQ(reach.pastEnd, row.pastEnd) << row.name;
    }
}
