// Envelopes of outlines: contour tracing and its polygons, EnvelopeOfCadPath on small fixtures and
// on the sample 737-800, the failures of ComputeEnvelope, and drawing in rounds when memory runs
// short (a test probe answers "short" on chosen questions).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HvsEnvelope/env_lake_grid.h"
#include "HvsEnvelope/envelope.h"
#include "HvsEnvelope/testing/env_test_util.h"

using namespace env_test;

TEST(EnvContour, StepDirections) {
    const struct {
        double dx, dy, direction;
    } rows[] = {
        {1, 0, 0.0},           {1, 1, M_PI / 4},   {0, 1, 1.570796327},
        {-1, 1, 3 * M_PI / 4}, {-1, 0, M_PI},      {-1, -1, -3 * M_PI / 4},
        {0, -1, 4.712388981},  {1, -1, -M_PI / 4}, {1e-6, -1, 4.712388981},
        {0, 0, 4.712388981},
    };
    for (const auto& r : rows) {
        EXPECT_DOUBLE_EQ(EnvStepDirection(r.dx, r.dy), r.direction) << r.dx << "," << r.dy;
    }
}

TEST(EnvContour, TracesSmallFixtures) {
    const std::vector<SEnvSurface> none;
    const std::vector<std::shared_ptr<const SEnvStrip>> noStrips;
    CEnvLakeGrid grid(&none, &noStrips);
    ASSERT_TRUE(grid.SetGeometry(CQM2DPoint(0, 0), CQM2DPoint(0.1, 0.1), 0.01));  // 50 x 50 cells

    // A 3 x 2 block: the walk goes round it clockwise and ends on its start.
    for (int x = 30; x < 33; ++x) {
        grid.SetCell(x, 30);
        grid.SetCell(x, 31);
    }
    SEnvContour contour;
    ASSERT_TRUE(grid.TraceContour(grid.FindFirstInRow(0, 30), contour));
    EXPECT_EQ(contour, (SEnvContour{{30, 30}, {30, 31}, {31, 31}, {32, 31}, {32, 30}, {31, 30}, {30, 30}}));
    const SEnvPolygon polygon = grid.ContourToPolygon(contour);
    ASSERT_EQ(polygon.size(), 7u);
    EXPECT_NEAR(polygon[1].x, 30 * 0.01 + (0.0 - 20 * 0.01), 1e-12);
    EXPECT_NEAR(polygon[1].heading, (1.570796327 + 0.0) / 2, 1e-12);
    EXPECT_NEAR(polygon.front().heading, polygon.back().heading, 0.0);
    EXPECT_NEAR(polygon.front().heading, (M_PI + 1.570796327) / 2, 1e-9);

    // Drawing it back sets exactly its cells: the block's inside is not restored.
    grid.ClearCells();
    grid.SetCell(40, 40);
    SEnvContour traced = contour;
    grid.DrawContour(traced);
    EXPECT_TRUE(traced.empty());
    EXPECT_EQ(CountSetCells(grid), 7u);

    // A start whose only neighbour is the lower-left one: one cell, empty polygon.
    grid.ClearCells();
    grid.SetCell(10, 10);
    grid.SetCell(9, 9);
    ASSERT_TRUE(grid.TraceContour({10, 10}, contour));
    EXPECT_EQ(contour, (SEnvContour{{10, 10}}));
    EXPECT_TRUE(grid.ContourToPolygon(contour).empty());

    // Two cells draw one line, one cell draws nothing.
    grid.ClearCells();
    SEnvContour two{{1, 1}, {4, 1}};
    grid.DrawContour(two);
    EXPECT_EQ(CountSetCells(grid), 4u);
    grid.ClearCells();
    SEnvContour one{{1, 1}};
    grid.DrawContour(one);
    EXPECT_EQ(CountSetCells(grid), 0u);
}

TEST(EnvelopeOfCadPath, OutlinesOfSmallBlocks) {
    // The 1 m square: one polygon once round it, first location = last.
    const SEnvPolygon square = EnvelopeOfCadPath(Rectangle(0, 0, 1, 1), 0.01);
    ASSERT_GT(square.size(), 100u);
    EXPECT_DOUBLE_EQ(square.front().x, square.back().x);
    EXPECT_DOUBLE_EQ(square.front().y, square.back().y);
    ExpectBox(square, 0, 0, 1, 1, 1e-9);
    EXPECT_NEAR(std::fabs(Area(square)), 1.0, 1e-9);
    EXPECT_EQ(CellsOf(square).size(), square.size() - 1);  // once round: no point repeats but the first

    // Two overlapping rectangles: one outline round their union; the crossing lines inside vanish.
    CBlockDescriptor cross = Rectangle(0, 1, 4, 2);
    CBlockDescriptor upright = Rectangle(1.5, 0, 2.5, 3);
    cross.Append(upright);
    const SEnvPolygon unionOutline = EnvelopeOfCadPath(cross, 0.01);
    ExpectBox(unionOutline, 0, 0, 4, 3, 1e-9);
    EXPECT_NEAR(std::fabs(Area(unionOutline)), 4.0 * 1.0 + 1.0 * 3.0 - 1.0 * 1.0, 1e-3);
    for (const CQM2DLocation& l : unionOutline) {
        EXPECT_FALSE(l.x > 1.505 && l.x < 2.495 && l.y > 1.005 && l.y < 1.995) << l.x << "," << l.y;
    }

    // An arc arrives as chords: a half disc of radius 1 and its diameter.
    CBlockDescriptor halfDisc;
    halfDisc.AddArc(CQM2DPoint(1, 0), CQM2DPoint(-1, 0), CQM2DPoint(0, 1), SCadStyle(), "");
    halfDisc.AddLineXY(SCadStyle(), "", -1, 0, 1, 0);
    const SEnvPolygon half = EnvelopeOfCadPath(halfDisc, 0.01);
    ExpectBox(half, -1, 0, 1, 1, 0.011);
    EXPECT_NEAR(std::fabs(Area(half)), M_PI / 2, 0.02);

    // Nothing to draw after linearization: texts only, or no entity at all.
    CBlockDescriptor textOnly;
    textOnly.AddText(1.0, CQM2DPoint(0, 0), 0.0, "label", SCadStyle(), "");
    EXPECT_TRUE(EnvelopeOfCadPath(textOnly, 0.01).empty());
    EXPECT_TRUE(EnvelopeOfCadPath(CBlockDescriptor(), 0.01).empty());
}

TEST(ComputeEnvelope, RefusesInputItCannotDraw) {
    const double nan = std::nan("");
    const struct {
        const char* name;
        SEnvInput input;
        double cellSize;
        const char* error;
    } cases[] = {
        {"no surface and no strip", SEnvInput(), 0.01, "no surface and no strip"},
        {"shape without entities", Input({Surface(CBlockDescriptor(), {{0, 0, 0}})}), 0.01,
         "nothing to draw"},
        {"no poses", Input({Surface(Rectangle(0, 0, 1, 1), {})}), 0.01, "nothing to draw"},
        {"NaN pose", Input({Surface(Rectangle(0, 0, 1, 1), {{nan, 0, 0}})}), 0.01, "not finite"},
        {"infinite line", Input({Surface(Rectangle(0, 0, HUGE_VAL, 1), {{0, 0, 0}})}), 0.01, "not finite"},
        {"NaN sweep point", Input({Surface(Rectangle(0, 0, 1, 1), {{0, 0, 0}}, {{nan, 1}})}), 0.01,
         "not finite"},
        {"grid past 2^30 cells a side", Input({Surface(Rectangle(0, 0, 2e7, 1), {{0, 0, 0}})}), 0.01,
         "too large"},
        {"tile table past 2^24", Input({Surface(Rectangle(0, 0, 1e4, 1e4), {{0, 0, 0}})}), 0.01, "too large"},
        {"box wider than a double", Input({Surface(Rectangle(-DBL_MAX, 0, DBL_MAX, 1), {{0, 0, 0}})}), 0.01,
         "too large"},
        {"zero cell size", Input({Surface(Rectangle(0, 0, 1, 1), {{0, 0, 0}})}), 0.0, "cell size"},
        {"NaN cell size", Input({Surface(Rectangle(0, 0, 1, 1), {{0, 0, 0}})}), nan, "cell size"},
    };
    for (const auto& c : cases) {
        SEnvInput input = c.input;
        SEnvRunReport report;
        EXPECT_EQ(ComputeEnvelope(input, c.cellSize, 0.05, SEnvRunOptions(), &report), -1) << c.name;
        EXPECT_NE(report.errorText.find(c.error), std::string::npos) << c.name << ": " << report.errorText;
        EXPECT_TRUE(input.polygons.empty()) << c.name;
    }
}

TEST(ComputeEnvelope, AppendsToTheGivenPolygons) {
    SEnvInput input = Input({Surface(Rectangle(0, 0, 1, 1), {{0, 0, 0}})});
    input.polygons.resize(2);
    EXPECT_EQ(ComputeEnvelope(input, 0.01, 0.0), 3);
    EXPECT_TRUE(input.polygons[0].empty());
    ExpectBox(input.polygons[2], 0, 0, 1, 1, 1e-9);
}

TEST(ComputeEnvelope, RoundsGiveTheSameOutlineAsOneRound) {
    // A bar turned about one end in 400 poses, with sweep points at its corners.
    const SEnvInput turned =
        Input({Surface(Rectangle(0, -0.2, 3, 0.2), QuarterTurn(400), {{3, -0.2}, {3, 0.2}})});
    SEnvInput oneRound = turned;
    SEnvRunReport single;
    ASSERT_EQ(ComputeEnvelope(oneRound, 0.01, 0.0, SEnvRunOptions(), &single), 1) << single.errorText;
    EXPECT_EQ(single.rounds, 1u);

    CShortEveryNth probe(100);
    SEnvInput inRounds = turned;
    SEnvRunReport rounds;
    ASSERT_EQ(ComputeEnvelope(inRounds, 0.01, 0.0, AskingEveryPose(probe), &rounds), 1) << rounds.errorText;
    EXPECT_GE(rounds.rounds, 4u);
    EXPECT_EQ(CellsOf(inRounds.polygons[0]), CellsOf(oneRound.polygons[0]));
}

TEST(ComputeEnvelope, EndsWhenMemoryStaysShort) {
    CShortEveryNth alwaysShort(1);
    SEnvInput input = Input({Surface(Rectangle(0, 0, 1, 1), QuarterTurn(10))});
    SEnvRunReport report;
    EXPECT_EQ(ComputeEnvelope(input, 0.01, 0.0, {&alwaysShort}, &report), -1);
    EXPECT_EQ(report.errorText, "Memory exception in 'AEnvEnvelopeGrid' line:208");

    // Only the strips run short: the rounds stop instead of repeating.
    CShortOnlyAfter stripsShort(10);  // the 10 poses pass, every later question is short
    SEnvInput withStrip = Input({Surface(Rectangle(0, 0, 1, 1), QuarterTurn(10))});
    withStrip.strips.push_back(StraightStrip(5));
    EXPECT_EQ(ComputeEnvelope(withStrip, 0.01, 0.05, AskingEveryPose(stripsShort), &report), -1);
    EXPECT_EQ(report.errorText, "Memory exception in 'AEnvEnvelopeGrid' line:208");
}

// The drawing asks after every pose; the machine's memory status is read only once for a run of
// questions, again at once after a short answer, and a run in rounds still ends on the same cells.
TEST(ComputeEnvelope, ReadsTheMemoryStatusOnceForManyPoses) {
    class CCountingProbe : public IMemoryStatusProbe {
    public:
        explicit CCountingProbe(std::uint64_t shortEvery) : m_shortEvery(shortEvery) {}
        bool Read(SMemoryStatus& status) override {
            const bool shortNow = m_shortEvery > 0 && readings > 0 && readings % m_shortEvery == 0;
            ++readings;
            status.availablePhysical = shortNow ? 0 : kPlenty;
            status.availableVirtual = status.availablePhysical;
            return true;
        }
        std::uint64_t readings = 0;  // the guard's start included

    private:
        std::uint64_t m_shortEvery;  // 0: never short
    };
    constexpr int kPoses = 1000;
    const SEnvInput turned = Input({Surface(Rectangle(0, -0.2, 3, 0.2), QuarterTurn(kPoses))});
    SEnvInput oneRound = turned;
    ASSERT_EQ(ComputeEnvelope(oneRound, 0.01, 0.0), 1);

    struct SCase {
        const char* name;
        std::uint64_t shortEvery;
        std::size_t minRounds;
    } const cases[] = {
        {"plenty of memory", 0, 1},
        {"short at every third reading", 3, 4},
    };
    for (const SCase& c : cases) {
        CCountingProbe probe(c.shortEvery);
        SEnvRunOptions options;
        options.memoryProbe = &probe;
        SEnvInput input = turned;
        SEnvRunReport report;
        ASSERT_EQ(ComputeEnvelope(input, 0.01, 0.0, options, &report), 1)
            << c.name << ": " << report.errorText;
        EXPECT_GE(report.rounds, c.minRounds) << c.name;
        // The start, the first pose, then one reading for a run of poses: far fewer than the poses.
        EXPECT_LE(probe.readings * 10, report.rounds * kPoses) << c.name << ": " << probe.readings;
        EXPECT_GE(probe.readings, 2u) << c.name;
        EXPECT_EQ(CellsOf(input.polygons[0]), CellsOf(oneRound.polygons[0])) << c.name;
    }
}

// The guard watches half of the physical memory free at the start: drawing goes on while more than
// that half is free and starts a round at that half (then watches virtual memory above 10,000,000
// bytes). With less than 5,000,000 bytes free at the start it watches virtual memory above
// 5,000,000 bytes from the outset, and a shortage there ends the computation.
TEST(ComputeEnvelope, MemoryGuardWatchesHalfOfWhatWasFreeAtTheStart) {
    // Answers `start` at the guard's start and `later` at every question after it.
    class CStartThenLater : public IMemoryStatusProbe {
    public:
        CStartThenLater(SMemoryStatus start, SMemoryStatus later) : m_start(start), m_later(later) {}
        bool Read(SMemoryStatus& status) override {
            status = m_readings++ == 0 ? m_start : m_later;
            return true;
        }

    private:
        SMemoryStatus m_start;
        SMemoryStatus m_later;
        std::uint64_t m_readings = 0;
    };
    constexpr std::uint64_t kStart = 4000000000;
    constexpr std::uint64_t kLowStart = 4999999;
    struct SCase {
        const char* name;
        SMemoryStatus start;
        SMemoryStatus later;
        int result;
        std::size_t rounds;  // 0: the computation fails
    } const cases[] = {
        {"just above half of the start", {kStart, kStart}, {kStart / 2 + 1, kStart / 2 + 1}, 1, 1},
        {"at half of the start", {kStart, kStart}, {kStart / 2, kStart / 2}, 1, 2},
        {"a low start: virtual memory above 5,000,000", {kLowStart, kStart}, {0, 5000001}, 1, 1},
        {"a low start: virtual memory at 5,000,000", {kLowStart, kStart}, {0, 5000000}, -1, 0},
    };
    for (const SCase& c : cases) {
        CStartThenLater probe(c.start, c.later);
        SEnvInput input = Input({Surface(Rectangle(0, 0, 1, 1), QuarterTurn(10))});
        SEnvRunReport report;
        EXPECT_EQ(ComputeEnvelope(input, 0.01, 0.0, AskingEveryPose(probe), &report), c.result)
            << c.name << ": " << report.errorText;
        if (c.rounds > 0) {
            EXPECT_EQ(report.rounds, c.rounds) << c.name;
        } else {
            EXPECT_EQ(report.errorText, "Memory exception in 'AEnvEnvelopeGrid' line:208") << c.name;
        }
    }
}

TEST(EnvException, FormatsItsMessage) {
    const CEnvException e("AEnvLakeGrid", 369);
    const std::string expected = "Memory exception in 'AEnvLakeGrid' line:369";
    // The message is copied only when it fits with its terminator.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, expected.size(), expected.size() + 1, std::size_t{64}}) {
        std::vector<char> buffer(std::max<std::size_t>(size, 1), '#');
        const bool fits = size > expected.size();
        EXPECT_EQ(e.GetErrorMessage(buffer.data(), size), fits) << size;
        EXPECT_EQ(std::string(buffer.data(), fits ? expected.size() : buffer.size()),
                  fits ? expected : std::string(buffer.size(), '#'))
            << size;
        if (fits) {
            EXPECT_EQ(buffer[expected.size()], '\0') << size;
        }
    }
    EXPECT_FALSE(e.GetErrorMessage(nullptr, 64));
}

TEST(ComputeEnvelope, DrawsCurvesAtTheirPose) {
    const SCadStyle style;
    CBlockDescriptor circle;
    circle.AddCircle(1.0, CQM2DPoint(0, 0), style, "");
    CBlockDescriptor fullArc;  // start = end: the whole circle, not one cell
    fullArc.AddArc(CQM2DPoint(1, 0), CQM2DPoint(1, 0), CQM2DPoint(-1, 0), style, "");
    CBlockDescriptor clockwiseHalf;  // upper half disc, its arc given clockwise
    clockwiseHalf.AddArc(CQM2DPoint(-1, 0), CQM2DPoint(1, 0), CQM2DPoint(0, 1), style, "");
    clockwiseHalf.AddLineXY(style, "", -1, 0, 1, 0);
    CBlockDescriptor ellipse;  // 2 x 1 radii, major axis along y
    ellipse.AddEllipse(2.0, 1.0, CQM2DPoint(0, 0), M_PI / 2, 0.0, 2 * M_PI - 1e-9, style, "");
    CBlockDescriptor flatArc;  // radius 1e5 m: beyond the integer rasterizer, drawn as chords
    const double sagitta = 1e5 - std::sqrt(1e10 - 1.0);
    flatArc.AddArc(CQM2DPoint(1, 0), CQM2DPoint(-1, 0), CQM2DPoint(0, sagitta), style, "");
    flatArc.AddLineXY(style, "", -1, 0, 1, 0);
    flatArc.AddLineXY(style, "", -1, 0, -1, -1);
    flatArc.AddLineXY(style, "", -1, -1, 1, -1);
    flatArc.AddLineXY(style, "", 1, -1, 1, 0);

    const SEnvPose moved{5.0, -3.0, M_PI / 2};  // every shape turned a quarter and moved
    const struct {
        const char* name;
        CBlockDescriptor shape;
        double area;
        double x0, y0, x1, y1;  // box after the pose
    } cases[] = {
        {"circle", circle, M_PI, 4, -4, 6, -2},
        {"full-circle arc", fullArc, M_PI, 4, -4, 6, -2},
        {"clockwise arc", clockwiseHalf, M_PI / 2, 4, -4, 5, -2},
        {"ellipse", ellipse, 2 * M_PI, 3, -4, 7, -2},
        {"arc of a far centre", flatArc, 2.0, 5, -4, 6, -2},
    };
    for (const auto& c : cases) {
        SEnvInput input = Input({Surface(c.shape, {moved})});
        SEnvRunReport report;
        ASSERT_EQ(ComputeEnvelope(input, 0.01, 0.0, SEnvRunOptions(), &report), 1)
            << c.name << report.errorText;
        EXPECT_NEAR(std::fabs(Area(input.polygons[0])), c.area, 0.03 * c.area) << c.name;
        ExpectBox(input.polygons[0], c.x0, c.y0, c.x1, c.y1, 0.015);
    }
}

TEST(ComputeEnvelope, DenseCellsGiveTheSameOutline) {
    const SEnvInput turned =
        Input({Surface(Rectangle(0, -0.2, 3, 0.2), QuarterTurn(200), {{3, -0.2}, {3, 0.2}})});
    SEnvInput tiled = turned;
    SEnvInput dense = turned;
    SEnvRunOptions denseOptions;
    denseOptions.store = CAEnvGrid::EStore::eDenseBits;
    SEnvRunReport tiledReport;
    SEnvRunReport denseReport;
    ASSERT_EQ(ComputeEnvelope(tiled, 0.01, 0.0, SEnvRunOptions(), &tiledReport), 1);
    ASSERT_EQ(ComputeEnvelope(dense, 0.01, 0.0, denseOptions, &denseReport), 1);
    ASSERT_EQ(tiled.polygons[0].size(), dense.polygons[0].size());
    for (std::size_t i = 0; i < tiled.polygons[0].size(); ++i) {
        EXPECT_EQ(tiled.polygons[0][i].x, dense.polygons[0][i].x);
        EXPECT_EQ(tiled.polygons[0][i].y, dense.polygons[0][i].y);
    }
}
