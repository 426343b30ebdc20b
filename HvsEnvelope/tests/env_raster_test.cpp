// The sparse bit grid and the curve rasterizers: tile allocation, cells off the grid, the cells of
// lines, lake lines, circular arcs (fixed rows and seeded random arcs against the circle) and
// elliptic arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HvsEnvelope/env_conic.h"
#include "HvsEnvelope/env_curves.h"
#include "HvsEnvelope/env_grid.h"
#include "HvsEnvelope/testing/peers.h"

namespace {

using CellList = std::vector<std::pair<int, int>>;

// A grid that also records every cell handed to it, on the grid or off it, in order.
class CRecordingGrid : public CAEnvGrid {
public:
    void SetCell(int x, int y) override {
        cells.emplace_back(x, y);
        CAEnvGrid::SetCell(x, y);
    }
    CellList cells;
};

CellList SetCellsOf(const CAEnvGrid& grid) {
    CellList cells;
    for (int x = 0; x < static_cast<int>(grid.GetWidth()); ++x) {
        for (int y = 0; y < static_cast<int>(grid.GetHeight()); ++y) {
            if (grid.IsCellSet(x, y)) {
                cells.emplace_back(x, y);
            }
        }
    }
    return cells;
}

}  // namespace

TEST(EnvGrid, CellsOffTheGridAllocateNothing) {
    CAEnvGrid grid;
    ASSERT_TRUE(grid.Resize(100, 50));
    const std::pair<int, int> offGrid[] = {{-1, 5}, {100, 0}, {0, 50}, {5, -1}, {-2147483647 - 1, 0}};
    for (const auto& [x, y] : offGrid) {
        grid.SetCell(x, y);
        EXPECT_FALSE(grid.IsCellSet(x, y)) << x << "," << y;
    }
    EXPECT_EQ(SEnvGridPeer::GetPoolCount(grid), 0u);
    EXPECT_EQ(grid.GetFirstRow(), -1);
    EXPECT_TRUE(grid.FindFirstInRow(0, -1).IsNone());
    EXPECT_TRUE(grid.FindFirstInRow(0, 50).IsNone());

    grid.SetCell(99, 49);
    grid.SetCell(40, 49);
    EXPECT_TRUE(grid.IsCellSet(99, 49));
    EXPECT_EQ(grid.GetFirstRow(), 49);
    EXPECT_EQ(grid.FindFirstInRow(0, 49), (SEnvCell{40, 49}));
    EXPECT_EQ(grid.FindFirstInRow(41, 49), (SEnvCell{99, 49}));
    EXPECT_EQ(grid.FindFirstInRow(-7, 49), (SEnvCell{40, 49}));
    EXPECT_TRUE(grid.FindFirstInRow(100, 49).IsNone());

    grid.ClearCells();
    EXPECT_FALSE(grid.IsCellSet(99, 49));
    EXPECT_EQ(grid.GetFirstRow(), -1);
    EXPECT_EQ(grid.GetWidth(), 100u);
}

TEST(EnvGrid, TilesNeverMoveWhenASecondPoolOpens) {
    CAEnvGrid grid;
    ASSERT_TRUE(grid.Resize(32 * 101, 32));
    std::vector<const CAEnvGrid::STile*> first;
    for (int t = 0; t < 100; ++t) {
        grid.SetCell(32 * t + 3, 7);
        first.push_back(grid.GetTile(32 * t, 0));
    }
    EXPECT_EQ(SEnvGridPeer::GetPoolCount(grid), 1u);
    grid.SetCell(32 * 100, 31);  // the 101st tile
    EXPECT_EQ(SEnvGridPeer::GetPoolCount(grid), 2u);
    for (int t = 0; t < 100; ++t) {
        EXPECT_EQ(grid.GetTile(32 * t, 0), first[static_cast<std::size_t>(t)]);
        EXPECT_EQ((*first[static_cast<std::size_t>(t)])[3], 1u << 7);  // word x % 32, bit y % 32
    }
    EXPECT_TRUE(grid.IsCellSet(3200, 31));
    EXPECT_EQ(grid.GetCellBytes(), 102 * 2 * sizeof(void*) + 2 * 100 * 128);
}

TEST(EnvGrid, RefusesGridsPastTheCaps) {
    CAEnvGrid grid;
    EXPECT_FALSE(grid.Resize((1u << 30) + 1, 10));
    EXPECT_FALSE(grid.Resize(1u << 20, 1u << 20));  // 2^30 tiles in the table
    EXPECT_EQ(grid.GetWidth(), 0u);
    EXPECT_TRUE(grid.Resize(1u << 23, 100));
    EXPECT_FALSE(grid.Resize(1u << 20, 1u << 14, CAEnvGrid::EStore::eDenseBits));
}

TEST(EnvLine, SetsTheCellsOfEachClass) {
    const struct {
        const char* name;
        int x1, y1, x2, y2;
        int lineClass;
        CellList cells;
    } cases[] = {
        {"vertical, drawn upward",
         5,
         9,
         5,
         2,
         0,
         {{5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}},
        {"horizontal, drawn leftward", 3, 1, 0, 1, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"gentle rise", 0, 0, 4, 2, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"gentle rise, reversed", 4, 2, 0, 0, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"steep rise", 0, 0, 2, 4, 3, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"steep fall", 2, 0, 0, 4, 4, {{2, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 4}}},
        {"gentle fall", 0, 2, 4, 0, 5, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
        {"diagonal", 3, 3, 0, 0, 2, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"one cell", 6, 6, 6, 6, 0, {{6, 6}}},
    };
    for (const auto& c : cases) {
        CRecordingGrid grid;
        ASSERT_TRUE(grid.Resize(20, 20));
        CAEnvLine line(&grid);
        line.SetEnds(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(SEnvLinePeer::GetLineClass(line), c.lineClass) << c.name;
        line.Draw();
        EXPECT_EQ(grid.cells, c.cells) << c.name;
    }
}

TEST(EnvLine, LakeLineIsTwoCellsWide) {
    CRecordingGrid grid;
    ASSERT_TRUE(grid.Resize(20, 20));
    CAEnvLakeLine lake(&grid);
    lake.SetEnds(0, 0, 3, 0);
    lake.Draw();
    EXPECT_EQ(grid.cells, (CellList{{0, 0}, {0, -1}, {1, 0}, {1, -1}, {2, 0}, {2, -1}, {3, 0}, {3, -1}}));
    EXPECT_EQ(SetCellsOf(grid), (CellList{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));  // row -1 is off the grid

    grid.cells.clear();
    lake.SetEnds(5, 5, 6, 8);  // steep: the second cell is to the left
    lake.Draw();
    EXPECT_EQ(grid.cells, (CellList{{5, 5}, {4, 5}, {5, 6}, {4, 6}, {6, 7}, {5, 7}, {6, 8}, {5, 8}}));

    grid.cells.clear();
    lake.Shift(2, -1);
    lake.Draw();
    EXPECT_EQ(grid.cells.front(), (std::pair<int, int>{7, 4}));
}

TEST(EnvConic, QuarterCircleFollowsTheMidpointCells) {
    CRecordingGrid grid;
    ASSERT_TRUE(grid.Resize(40, 40));
    CAEnvCircle circle(&grid);
    circle.SetArc(10, 0, 0, 10, 0, 0, 10.0, 0.0, 0.0, 10.0, 0.0, 0.0);
    circle.Draw();
    const CellList expected = {{10, 0}, {10, 1}, {10, 2}, {10, 3}, {9, 4},  {9, 5},  {8, 6}, {7, 7},
                               {6, 8},  {5, 9},  {4, 9},  {3, 10}, {2, 10}, {1, 10}, {0, 10}};
    EXPECT_EQ(grid.cells, expected);

    // The cells nearest to the circle, found independently, agree with the walk.
    for (const auto& [x, y] : expected) {
        EXPECT_LT(std::fabs(std::hypot(x, y) - 10.0), 0.75) << x << "," << y;
    }
}

TEST(EnvConic, EqualStartAndEndCellSetsThatCell) {
    CRecordingGrid grid;
    ASSERT_TRUE(grid.Resize(40, 40));
    CAEnvCircle circle(&grid);
    circle.SetArc(0, -5, 0, -5, 20, 20, 0.0, -5.0, 0.0, -5.0, 0.0, 0.0);
    circle.Draw();
    EXPECT_EQ(grid.cells, (CellList{{20, 15}, {20, 15}}));
    EXPECT_EQ(SetCellsOf(grid), (CellList{{20, 15}}));
}

// An arc whose end lies a hair before its start, in the same cell, goes once round the circle: its
// sweep is a full turn less the hair, not nothing.
TEST(EnvConic, AnArcEndingJustBeforeItsStartGoesOnceRound) {
    CRecordingGrid grid;
    ASSERT_TRUE(grid.Resize(40, 40));
    CAEnvCircle circle(&grid);
    const double hair = -1e-9;
    circle.SetArc(10, 0, 10, 0, 20, 20, 10.0, 0.0, 10.0 * std::cos(hair), 10.0 * std::sin(hair), 0.0, 0.0);
    circle.Draw();
    const CellList cells = SetCellsOf(grid);
    for (const std::pair<int, int>& onCircle : {std::pair{20, 30}, std::pair{10, 20}, std::pair{20, 10}}) {
        EXPECT_NE(std::find(cells.begin(), cells.end(), onCircle), cells.end())
            << onCircle.first << "," << onCircle.second;
    }
}

// Small circles, where the cells lie far off the integer circle relative to its size. Each row is
// an arc about centre cell (20, 20) from a start cell to an end cell, counter-clockwise; r is the
// radius the squared radius comes from. Checked against the geometry: the walk starts on the start
// cell, ends on the end cell, steps to a neighbouring cell each time, keeps within 1.5 cells of the
// circle (a cell is within half a cell's diagonal of it, and the end cells are rounded) and passes
// the cell that lies exactly on the circle half way round, where the row names one.
TEST(EnvConic, SmallArcsReachTheirEndCell) {
    using Cell = std::pair<int, int>;
    struct Case {
        const char* name;
        Cell start;
        Cell end;
        double r;
        std::optional<Cell> passes;
    };
    const Case cases[] = {
        {"quarter of radius 1", {1, 0}, {0, 1}, 1.0, std::nullopt},
        {"half of radius 1", {0, -1}, {0, 1}, 1.0, Cell{1, 0}},
        {"three quarters of radius 1", {-1, 0}, {0, 1}, 1.0, Cell{0, -1}},
        {"one cell on top of radius 5", {0, 5}, {0, 5}, 5.0, std::nullopt},
        {"one cell on top of radius 4.74", {0, 5}, {0, 5}, 4.74, std::nullopt},
        {"one cell at the side of radius 2", {2, 0}, {2, 0}, 2.0, std::nullopt},
        {"quarter of radius 2", {2, 0}, {0, 2}, 2.0, std::nullopt},
        {"half of radius 3 over the top", {3, 0}, {-3, 0}, 3.0, Cell{0, 3}},
    };
    for (const Case& c : cases) {
        CRecordingGrid grid;
        ASSERT_TRUE(grid.Resize(40, 40));
        CAEnvCircle circle(&grid);
        const auto [xs, ys] = c.start;
        const auto [xe, ye] = c.end;
        // The unrounded start and end on the circle.
        const double startScale = c.r / std::hypot(xs, ys);
        const double endScale = c.r / std::hypot(xe, ye);
        circle.SetArc(xs, ys, xe, ye, 20, 20, xs * startScale, ys * startScale, xe * endScale, ye * endScale,
                      0.0, 0.0);
        circle.Draw();
        if (grid.cells.empty()) {
            ADD_FAILURE() << c.name << ": no cell set";
            continue;
        }
        EXPECT_EQ(grid.cells.front(), (Cell{20 + xs, 20 + ys})) << c.name;
        EXPECT_EQ(grid.cells.back(), (Cell{20 + xe, 20 + ye})) << c.name;
        if (c.passes) {
            const Cell passed{20 + c.passes->first, 20 + c.passes->second};
            EXPECT_NE(std::find(grid.cells.begin(), grid.cells.end(), passed), grid.cells.end()) << c.name;
        }
        for (std::size_t i = 0; i < grid.cells.size(); ++i) {
            const auto [x, y] = grid.cells[i];
            EXPECT_LT(std::fabs(std::hypot(x - 20, y - 20) - c.r), 1.5) << c.name << " cell " << i;
            if (i > 0) {
                const auto [px, py] = grid.cells[i - 1];
                EXPECT_LE(std::max(std::abs(x - px), std::abs(y - py)), 1) << c.name << " cell " << i;
            }
        }
    }
}

namespace {

// An arc about a centre off the cell grid near (50, 50), counter-clockwise from angle a0 to a1,
// handed over as the envelope pass does: start and end rounded to cells about the centre cell
// (50, 50), the unrounded points and centre for the radius and the sweep.
struct SSeededArc {
    int xs = 0;
    int ys = 0;
    int xe = 0;
    int ye = 0;
    CellList cells;  // as the walk set them, in order
};

SSeededArc DrawSeededArc(double r, double cx, double cy, double a0, double a1) {
    const auto pointOf = [&](double a) {
        return std::pair<double, double>{cx + r * std::cos(a), cy + r * std::sin(a)};
    };
    const auto [sx, sy] = pointOf(a0);
    const auto [ex, ey] = pointOf(a1);
    SSeededArc arc;
    arc.xs = static_cast<int>(std::round(sx)) - 50;
    arc.ys = static_cast<int>(std::round(sy)) - 50;
    arc.xe = static_cast<int>(std::round(ex)) - 50;
    arc.ye = static_cast<int>(std::round(ey)) - 50;
    CRecordingGrid grid;
    if (!grid.Resize(100, 100)) {
        ADD_FAILURE() << "grid of 100 x 100 cells";
        return arc;
    }
    CAEnvCircle circle(&grid);
    circle.SetArc(arc.xs, arc.ys, arc.xe, arc.ye, 50, 50, sx, sy, ex, ey, cx, cy);
    circle.Draw();
    arc.cells = std::move(grid.cells);
    return arc;
}

}  // namespace

// Seeded arcs of radius 1 to 9 cells about centres off the cell grid, handed over as the envelope
// pass does (start and end rounded to cells, the squared radius from the unrounded start): every
// one runs from its start cell to its end cell without a gap.
TEST(EnvConic, SeededSmallArcsReachTheirEndCell) {
    std::mt19937 random(491130);
    std::uniform_real_distribution<double> radiusOf(1.0, 9.0);
    std::uniform_real_distribution<double> angleOf(0.0, 2.0 * M_PI);
    std::uniform_real_distribution<double> offsetOf(-0.5, 0.5);
    int missed = 0;
    std::string firstMissed;
    for (int run = 0; run < 4000; ++run) {
        const double r = radiusOf(random);
        const double cx = 50.0 + offsetOf(random);
        const double cy = 50.0 + offsetOf(random);
        const double a0 = angleOf(random);
        const double a1 = angleOf(random);
        const SSeededArc arc = DrawSeededArc(r, cx, cy, a0, a1);
        const std::string what = "run " + std::to_string(run) + " r " + std::to_string(r);
        if (arc.cells.empty() || arc.cells.back() != std::pair<int, int>{arc.xe + 50, arc.ye + 50}) {
            firstMissed = missed == 0 ? what : firstMissed;
            ++missed;
            continue;
        }
        EXPECT_EQ(arc.cells.front(), (std::pair<int, int>{arc.xs + 50, arc.ys + 50})) << what;
        for (std::size_t i = 1; i < arc.cells.size(); ++i) {
            const auto [x, y] = arc.cells[i];
            const auto [px, py] = arc.cells[i - 1];
            ASSERT_LE(std::max(std::abs(x - px), std::abs(y - py)), 1) << what << " cell " << i;
        }
    }
    EXPECT_EQ(missed, 0) << "first: " << firstMissed;
}

// Seeded arcs of a small sweep on small circles, handed over as the envelope pass does: where the
// rounded end cell lies just behind the rounded start cell, the walk still draws the short arc, not
// the whole circle round to it.
TEST(EnvConic, SeededShortArcsStayShort) {
    std::mt19937 random(20261213);
    std::uniform_real_distribution<double> radiusOf(1.0, 9.0);
    std::uniform_real_distribution<double> angleOf(0.0, 2.0 * M_PI);
    std::uniform_real_distribution<double> sweepOf(0.0, 0.3);
    std::uniform_real_distribution<double> offsetOf(-0.5, 0.5);
    int tooLong = 0;
    std::string firstTooLong;
    for (int run = 0; run < 4000; ++run) {
        const double r = radiusOf(random);
        const double cx = 50.0 + offsetOf(random);
        const double cy = 50.0 + offsetOf(random);
        const double a0 = angleOf(random);
        const double a1 = a0 + sweepOf(random);
        const SSeededArc arc = DrawSeededArc(r, cx, cy, a0, a1);
        const std::set<std::pair<int, int>> cells(arc.cells.begin(), arc.cells.end());
        // The cells of the arc and one more at each end for the rounding of start, end and circle.
        if (static_cast<double>(cells.size()) > r * (a1 - a0) + 4.0) {
            if (tooLong++ == 0) {
                firstTooLong = "run " + std::to_string(run) + " r " + std::to_string(r) + " cells " +
                               std::to_string(cells.size());
            }
        }
        ASSERT_FALSE(arc.cells.empty()) << "run " << run;
        EXPECT_EQ(arc.cells.back(), (std::pair<int, int>{arc.xe + 50, arc.ye + 50})) << "run " << run;
    }
    EXPECT_EQ(tooLong, 0) << "first: " << firstTooLong;
}

TEST(EnvConic, LakeCircleSetsAPlusBrush) {
    CRecordingGrid grid;
    ASSERT_TRUE(grid.Resize(40, 40));
    CAEnvLakeCircle circle(&grid);
    circle.SetArc(3, 0, 3, 0, 10, 10, 3.0, 0.0, 3.0, 0.0, 0.0, 0.0);
    circle.Draw();
    const std::set<std::pair<int, int>> cells(grid.cells.begin(), grid.cells.end());
    EXPECT_EQ(cells, (std::set<std::pair<int, int>>{{13, 10}, {12, 10}, {14, 10}, {13, 9}, {13, 11}}));
}

TEST(EnvConic, SeededRandomArcsStayOnTheirCircle) {
    std::mt19937 random(20261212);
    std::uniform_real_distribution<double> radiusOf(3.0, 400.0);
    std::uniform_real_distribution<double> angleOf(0.0, 2.0 * M_PI);
    std::uniform_real_distribution<double> centreOf(-600.0, 600.0);
    for (int run = 0; run < 400; ++run) {
        const double r = radiusOf(random);
        // Centres on and off the grid (the grid covers 0..200 in both axes).
        const double cx = centreOf(random);
        const double cy = centreOf(random);
        const double a0 = angleOf(random);
        const double a1 = angleOf(random);
        const int centreX = static_cast<int>(std::round(cx));
        const int centreY = static_cast<int>(std::round(cy));
        const auto cellOf = [&](double a, int& x, int& y) {
            x = static_cast<int>(std::round(cx + r * std::cos(a))) - centreX;
            y = static_cast<int>(std::round(cy + r * std::sin(a))) - centreY;
        };
        int xs = 0, ys = 0, xe = 0, ye = 0;
        cellOf(a0, xs, ys);
        cellOf(a1, xe, ye);
        CRecordingGrid grid;
        ASSERT_TRUE(grid.Resize(200, 200));
        CAEnvCircle circle(&grid);
        circle.SetArc(xs, ys, xe, ye, centreX, centreY, cx + r * std::cos(a0), cy + r * std::sin(a0),
                      cx + r * std::cos(a1), cy + r * std::sin(a1), cx, cy);
        circle.Draw();
        const std::string what = "run " + std::to_string(run) + " r " + std::to_string(r);
        ASSERT_FALSE(grid.cells.empty()) << what;
        EXPECT_EQ(grid.cells.front(), (std::pair<int, int>{xs + centreX, ys + centreY})) << what;
        EXPECT_EQ(grid.cells.back(), (std::pair<int, int>{xe + centreX, ye + centreY})) << what;
        for (std::size_t i = 0; i < grid.cells.size(); ++i) {
            const auto [x, y] = grid.cells[i];
            const double off = std::hypot(x - cx, y - cy) - r;
            ASSERT_LT(std::fabs(off), 1.5) << what << " cell " << i;
            if (i > 0) {
                const auto [px, py] = grid.cells[i - 1];
                ASSERT_LE(std::max(std::abs(x - px), std::abs(y - py)), 1) << what << " cell " << i;
            }
        }
    }
}

TEST(EnvEllipse, ChordsFollowTheEllipse) {
    CRecordingGrid grid;
    ASSERT_TRUE(grid.Resize(200, 200));
    CAEnvEllipse ellipse(&grid);
    // Half of an ellipse 40 x 20 cells turned by 30 degrees: polar angles 0 to pi from the major axis.
    const double q = M_PI / 6;
    ellipse.Set(100.0, 100.0, 40.0, 20.0, q, 0.0, M_PI, 0.001);
    EXPECT_NEAR(SEnvEllipsePeer::GetStartParameter(ellipse), 0.0, 1e-12);
    EXPECT_NEAR(SEnvEllipsePeer::GetEndParameter(ellipse), M_PI, 1e-9);
    EXPECT_NEAR(SEnvEllipsePeer::GetStep(ellipse), 2 * std::acos((20.0 - 0.001) / 20.0), 1e-12);
    ellipse.Draw();
    ASSERT_FALSE(grid.cells.empty());
    for (const auto& [x, y] : grid.cells) {
        // Back into the ellipse's frame: every cell lies within two cells of the curve.
        const double u = (x - 100.0) * std::cos(q) + (y - 100.0) * std::sin(q);
        const double v = -(x - 100.0) * std::sin(q) + (y - 100.0) * std::cos(q);
        const double radial = std::hypot(u / 40.0, v / 20.0);
        EXPECT_NEAR(radial, 1.0, 2.0 / 20.0) << x << "," << y;
    }
    EXPECT_EQ(grid.cells.front(), (std::pair<int, int>{134, 120}));  // (100 + 40 cos q, 100 + 40 sin q)

    // Degenerate radii: nothing, or the chord between the ends; never a NaN step.
    const struct {
        const char* name;
        double a, b;
        std::size_t cells;
    } degenerate[] = {{"zero radius", 0.0, 0.0, 0},
                      {"negative radius", 5.0, -1.0, 0},
                      {"NaN radius", NAN, 1.0, 0},
                      {"radius at the tolerance", 10.0, 0.001, 21}};
    for (const auto& c : degenerate) {
        grid.cells.clear();
        ellipse.Set(50.0, 50.0, c.a, c.b, 0.0, 0.0, M_PI, 0.001);
        ellipse.Draw();
        EXPECT_EQ(grid.cells.size(), c.cells) << c.name;
    }
}

// The arc runs counter-clockwise from its start to within the turn after it: equal parameters draw
// the start alone, an end a full turn on the whole ellipse. On a circle of 20 cells, with angles at
// -2pi, -pi, 0, pi, 2pi and beyond two turns, the drawn cells turn about the centre by the sweep.
TEST(EnvEllipse, EdgeAnglesDrawWithinTheTurnAfterTheStart) {
    const double pi = M_PI;
    const struct {
        double start, end;
        double sweep;
    } cases[] = {
        {0, 0, 0},
        {0, 2 * pi, 2 * pi},
        {2 * pi, 0, 0},
        {0, -2 * pi, 0},
        {-pi, pi, 0},
        {0, pi, pi},
        {pi, 0, pi},
        {-pi, 0, pi},
        {0, -pi, pi},
        {1.5 * pi, 0.5 * pi, pi},
        {0, 5 * pi, pi},
        {-5 * pi, 0, pi},
        {0, 4.5 * pi, 0.5 * pi},
    };
    CRecordingGrid grid;
    ASSERT_TRUE(grid.Resize(200, 200));
    CAEnvEllipse ellipse(&grid);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start / pi << " pi to " << c.end / pi << " pi");
        grid.cells.clear();
        ellipse.Set(100.0, 100.0, 20.0, 20.0, 0.0, c.start, c.end, 0.001);
        ellipse.Draw();
        ASSERT_FALSE(grid.cells.empty());
        double turned = 0.0;
        for (std::size_t i = 1; i < grid.cells.size(); ++i) {
            const auto [x0, y0] = grid.cells[i - 1];
            const auto [x1, y1] = grid.cells[i];
            turned += std::remainder(std::atan2(y1 - 100.0, x1 - 100.0) - std::atan2(y0 - 100.0, x0 - 100.0),
                                     2 * pi);
        }
        EXPECT_NEAR(turned, c.sweep, 0.15);
    }
}
