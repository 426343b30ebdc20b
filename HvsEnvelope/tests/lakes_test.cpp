// Lakes: areas a shape encloses without covering them come out as inner polygons after the outer
// one, once per boundary, and only when the envelope still encloses them.
#include <gtest/gtest.h>

#include "HvsEnvelope/envelope.h"
#include "HvsEnvelope/testing/env_test_util.h"

using namespace env_test;

namespace {

constexpr double kCell = 0.02;
constexpr double kLakeCell = 0.05;

CBlockDescriptor Ring() {
    CBlockDescriptor ring = Rectangle(0, 0, 10, 10);
    CBlockDescriptor inner = Rectangle(3, 3, 7, 7);
    ring.Append(inner);
    return ring;
}

}  // namespace

TEST(EnvLakes, EnclosedAreasBecomeInnerPolygons) {
    CBlockDescriptor ringWithDivider = Ring();
    ringWithDivider.AddLineXY(SCadStyle(), "", 5, 3, 5, 7);  // two lakes in the lake pass, one hole after
    const struct {
        const char* name;
        CBlockDescriptor surface;
        CBlockDescriptor lakeSurface;
        std::size_t polygons;
    } cases[] = {
        {"ring: the outline and its hole", Ring(), Ring(), 2},
        {"square: its inside touches the outline", Rectangle(0, 0, 10, 10), Rectangle(0, 0, 10, 10), 1},
        {"two lakes tracing one boundary", Ring(), ringWithDivider, 2},
        {"lake filled in the envelope pass", Rectangle(0, 0, 10, 10), Ring(), 1},
    };
    for (const auto& c : cases) {
        SEnvInput input = Input({Surface(c.surface, {{0, 0, 0}})}, {Surface(c.lakeSurface, {{0, 0, 0}})});
        SEnvRunReport report;
        ASSERT_EQ(ComputeEnvelope(input, kCell, kLakeCell, SEnvRunOptions(), &report),
                  static_cast<int>(c.polygons))
            << c.name << ": " << report.errorText;
        ExpectBox(input.polygons[0], 0, 0, 10, 10, 1e-9);
        if (c.polygons == 2) {
            // The hole runs along the inner square's cells.
            ExpectBox(input.polygons[1], 3, 3, 7, 7, 1e-9);
            EXPECT_NEAR(std::fabs(Area(input.polygons[1])), 16.0, 0.01) << c.name;
        }
    }
}

TEST(EnvLakes, ShortStripsDrawNothing) {
    for (const int sections : {3, 4}) {
        SEnvInput input;
        input.strips.push_back(StraightStrip(sections, 0.0));
        SEnvRunReport report;
        ASSERT_EQ(ComputeEnvelope(input, kCell, kLakeCell, SEnvRunOptions(), &report), 1) << report.errorText;
        if (sections == 3) {
            EXPECT_TRUE(input.polygons[0].empty());
        } else {
            ExpectBox(input.polygons[0], 0, 0, 1.5, 1, 1e-9);
        }
    }
}

TEST(EnvLakes, EndWhenMemoryStaysShortInTheLakePass) {
    CShortEveryNth alwaysShort(1);
    SEnvInput input = Input({Surface(Ring(), {{0, 0, 0}})}, {Surface(Ring(), {{0, 0, 0}, {0, 0, 0}})});
    SEnvRunReport report;
    EXPECT_EQ(ComputeEnvelope(input, kCell, kLakeCell, {&alwaysShort}, &report), -1);
    EXPECT_EQ(report.errorText, "Memory exception in 'AEnvLakeGrid' line:369");
}

TEST(EnvLakes, HoleSurvivesDrawingInRounds) {
    // The ring drawn at 30 poses; memory short after every 7th: the lakes are traced and drawn back
    // in every round.
    const std::vector<SEnvPose> poses(30, SEnvPose{0.0, 0.0, 0.0});
    const SEnvInput ring = Input({Surface(Ring(), poses)}, {Surface(Ring(), {{0, 0, 0}})});
    SEnvInput oneRound = ring;
    ASSERT_EQ(ComputeEnvelope(oneRound, kCell, kLakeCell), 2);
    CShortEveryNth probe(7);
    SEnvInput inRounds = ring;
    SEnvRunReport report;
    ASSERT_EQ(ComputeEnvelope(inRounds, kCell, kLakeCell, AskingEveryPose(probe), &report), 2)
        << report.errorText;
    EXPECT_GE(report.rounds, 4u);
    EXPECT_EQ(CellsOf(inRounds.polygons[0]), CellsOf(oneRound.polygons[0]));
    EXPECT_EQ(CellsOf(inRounds.polygons[1]), CellsOf(oneRound.polygons[1]));
}

TEST(EnvLakes, SeedCoveredInTheEnvelopeGivesNoHole) {
    // The ring moves 29 cm while it is drawn: its left edges become bands that cover the seeds the
    // lake pass found at the first pose. Only real holes come out, never a few cells round a seed.
    std::vector<SEnvPose> poses;
    for (int i = 0; i < 30; ++i) {
        poses.push_back({0.01 * i, 0.0, 0.0});
    }
    SEnvInput input = Input({Surface(Ring(), poses)}, {Surface(Ring(), {{0, 0, 0}})});
    ASSERT_EQ(ComputeEnvelope(input, kCell, kLakeCell), 2);
    ExpectBox(input.polygons[0], 0, 0, 10.29, 10, 0.011);
    // The area between the squares, inside the outer square's band.
    ExpectBox(input.polygons[1], 0.29, 0, 10, 10, 0.011);
}
