#include "vehicles/cad/helicopter_ground_areas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

SHeliAreaInput Input(double d, double rd, double rotorX, double secondRotorX = 0.0) {
    SHeliAreaInput input;
    input.overallLength = d;
    input.rotorDiameter = rd;
    input.rotorX = rotorX;
    input.secondRotorX = secondRotorX;
    return input;
}

SHeliAreaShape Shape(const SHeliAreaInput& input, int id) {
    SHeliAreaShape shape;
    EXPECT_TRUE(GetHeliAreaShape(input, id, shape)) << id;
    return shape;
}

void PathExtents(const SHeliAreaShape& shape, CQM2DPoint& lo, CQM2DPoint& hi) {
    lo = CQM2DPoint(1e300, 1e300);
    hi = CQM2DPoint(-1e300, -1e300);
    MakeHeliAreaPath(shape).AddToExtents(lo, hi);
}

CSODefAttrHelicopter AreasInState(int state) {
    CSODefAttrHelicopter attr;
    for (const int id : {2, 3, 4, 5, 6, 7, 21, 22, 23, 24, 25}) {
        attr.GetAreaLabel(id).style = SCadStyle(0xFF0000, 0);
        attr.GetAreaStyleA(id) = SCadStyle(0xFF0000, 150);
        attr.GetAreaStyleB(id) = SCadStyle(0x808080, 0);
    }
    for (SSODefHeliAreaItem& item : attr.m_areas) {
        item.state = state;
    }
    return attr;
}

}  // namespace

// D = 20, RD = 16, one rotor at x 4: every size of both sets.
TEST(HelicopterGroundAreas, WorkedHelicopterSizes) {
    const SHeliAreaInput input = Input(20.0, 16.0, 4.0);
    EXPECT_DOUBLE_EQ(input.CentreX(), 4.0);
    struct Case {
        int id;
        bool circle;
        double halfWidth;
    };
    for (const Case c : {Case{3, true, 20.0}, Case{4, true, 20.0}, Case{5, true, 12.0}, Case{6, true, 10.0},
                         Case{7, true, 8.3}, Case{21, false, 21.096}, Case{22, false, 15.0},
                         Case{23, false, 8.0}, Case{24, true, 12.0}, Case{25, true, 8.0}}) {
        const SHeliAreaShape shape = Shape(input, c.id);
        EXPECT_EQ(shape.circle, c.circle) << c.id;
        EXPECT_NEAR(shape.halfWidth, c.halfWidth, 1e-9) << c.id;
        EXPECT_DOUBLE_EQ(shape.centreX, 4.0) << c.id;
        CQM2DPoint lo;
        CQM2DPoint hi;
        PathExtents(shape, lo, hi);
        EXPECT_NEAR(lo.x, 4.0 - c.halfWidth, 1e-9) << c.id;
        EXPECT_NEAR(hi.x, 4.0 + c.halfWidth, 1e-9) << c.id;
        EXPECT_NEAR(hi.y, c.halfWidth, 1e-9) << c.id;
        EXPECT_NEAR(lo.y, -c.halfWidth, 1e-9) << c.id;
    }
    CQM2DPoint lo;
    CQM2DPoint hi;
    PathExtents(Shape(input, 2), lo, hi);  // SA-IMC
    EXPECT_NEAR(lo.x, -66.0, 1e-9);
    EXPECT_NEAR(hi.x, 74.0, 1e-9);
    EXPECT_NEAR(lo.y, -45.0, 1e-9);
    EXPECT_NEAR(hi.y, 45.0, 1e-9);
    EXPECT_NEAR(2.0 * Shape(input, 21).halfWidth, 42.192, 1e-9);  // S = F + 2 x 6.096
}

TEST(HelicopterGroundAreas, TandemRotorsAndLargeRotorsChangeTheFaaSquares) {
    // Tandem rotors at +-6: the centre is midway, the touchdown square takes the spacing.
    const SHeliAreaInput tandem = Input(20.0, 16.0, 6.0, -6.0);
    EXPECT_DOUBLE_EQ(tandem.CentreX(), 0.0);
    EXPECT_DOUBLE_EQ(2.0 * Shape(tandem, 23).halfWidth, 16.0 + 12.0);
    EXPECT_DOUBLE_EQ(Shape(tandem, 3).centreX, 0.0);
    // RD 24: the safety margin is RD / 3 = 8 per side instead of 6.096.
    const SHeliAreaInput large = Input(20.0, 24.0, 0.0);
    EXPECT_DOUBLE_EQ(2.0 * Shape(large, 21).halfWidth - 2.0 * Shape(large, 22).halfWidth, 16.0);
}

TEST(HelicopterGroundAreas, MissingValuesGiveFiniteAreas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const SHeliAreaInput& input : {Input(0.0, 0.0, 0.0), Input(nan, nan, nan, nan)}) {
        for (const int id : {2, 3, 4, 5, 6, 7, 21, 22, 23, 24, 25}) {
            CQM2DPoint lo;
            CQM2DPoint hi;
            PathExtents(Shape(input, id), lo, hi);
            EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) &&
                        std::isfinite(hi.y))
                << id;
        }
    }
    SHeliAreaShape shape;
    EXPECT_FALSE(GetHeliAreaShape(Input(20.0, 16.0, 4.0), 8, shape));
    EXPECT_EQ(GetHeliAreaName(8), "");
    EXPECT_EQ(GetHeliAreaName(2), "SA-IMC");
    EXPECT_EQ(GetHeliAreaName(24), "PO");
}

TEST(HelicopterGroundAreas, PassesDrawOnlyShownAreasWithSetStyles) {
    const SHeliAreaInput input = Input(20.0, 16.0, 4.0);
    CBlockDescriptor block;
    EXPECT_TRUE(DrawIcaoGroundAreas(input, AreasInState(1), eHeliAreaOutlines, block));
    EXPECT_TRUE(block.IsEmpty());  // state 1: listed, not drawn

    CSODefAttrHelicopter shown = AreasInState(2);
    for (const int pass : {eHeliAreaOutlines, eHeliAreaFills}) {
        CBlockDescriptor icao;
        DrawIcaoGroundAreas(input, shown, pass, icao);
        EXPECT_EQ(icao.GetCount(), 6u) << pass;
        CBlockDescriptor faa;
        DrawFaaGroundAreas(input, shown, pass, faa);
        EXPECT_EQ(faa.GetCount(), 5u) << pass;
    }
    CBlockDescriptor other;
    DrawIcaoGroundAreas(input, shown, 4, other);
    EXPECT_TRUE(other.IsEmpty());

    // A shown area without a fill style keeps its outline and label.
    shown.GetAreaStyleA(6) = SCadStyle();
    CBlockDescriptor fills;
    DrawIcaoGroundAreas(input, shown, eHeliAreaFills, fills);
    EXPECT_EQ(fills.GetCount(), 5u);
    CBlockDescriptor labels;
    DrawIcaoGroundAreas(input, shown, eHeliAreaLabels, labels);
    EXPECT_EQ(labels.GetCount(), 12u);

    // Outline entities carry the item's outline record and layer.
    shown.m_areas[0].text = "areas";
    shown.GetAreaLabel(2).size = 0.25f;
    shown.GetAreaLabel(2).code = 7;
    shown.GetAreaLabel(2).text = "note";
    CBlockDescriptor outlines;
    DrawIcaoGroundAreas(input, shown, eHeliAreaOutlines, outlines);
    const CCadEntity& first = outlines.GetEntity(0);
    EXPECT_EQ(first.GetKind(), ePolyLine);
    EXPECT_EQ(first.GetLayerText(), "areas");
    EXPECT_EQ(first.GetSecondText(), "note");
    EXPECT_EQ(first.GetGeometry().code, 7);
    EXPECT_DOUBLE_EQ(first.GetGeometry().size, 0.25);
}

TEST(HelicopterGroundAreas, LabelsStandInsideTheEdgeInTheAreasOrder) {
    const SHeliAreaInput input = Input(20.0, 16.0, 4.0);
    const CSODefAttrHelicopter shown = AreasInState(2);
    CBlockDescriptor icao;
    DrawIcaoGroundAreas(input, shown, eHeliAreaLabels, icao);
    CBlockDescriptor faa;
    DrawFaaGroundAreas(input, shown, eHeliAreaLabels, faa);
    struct Expected {
        const CBlockDescriptor* block;
        int index;  // of the area's first text
        const char* name;
        double e;
        bool lowerFirst;
    };
    for (const Expected x :
         {Expected{&icao, 0, "SA-IMC", 45.0, false}, Expected{&icao, 2, "SA-VMC", 20.0, false},
          Expected{&icao, 4, "PZ", 20.0, true}, Expected{&icao, 6, "PA", 12.0, true},
          Expected{&icao, 8, "FATO", 10.0, false}, Expected{&faa, 0, "SA", 21.096, false},
          Expected{&faa, 6, "PO", 12.0, true}, Expected{&faa, 8, "PA", 8.0, true}}) {
        const CCadEntity& first = x.block->GetEntity(x.index);
        const CCadEntity& second = x.block->GetEntity(x.index + 1);
        ASSERT_EQ(first.GetKind(), eText) << x.name;
        EXPECT_EQ(first.GetText(), x.name);
        EXPECT_EQ(second.GetText(), x.name);
        const SCadText& lower = (x.lowerFirst ? first : second).GetGeometry().text;
        const SCadText& upper = (x.lowerFirst ? second : first).GetGeometry().text;
        EXPECT_NEAR(upper.y, x.e - 0.5, 1e-9) << x.name;
        EXPECT_NEAR(lower.y, 0.5 - x.e, 1e-9) << x.name;
        EXPECT_DOUBLE_EQ(upper.x, 4.0);
        EXPECT_NEAR(upper.rotation, 0.0, 1e-12) << x.name;
        EXPECT_NEAR(lower.rotation, std::numbers::pi, 1e-12) << x.name;
        EXPECT_DOUBLE_EQ(upper.height, 0.5);
    }
}
