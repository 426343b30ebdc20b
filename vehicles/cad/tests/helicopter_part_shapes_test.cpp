#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "vehicles/cad/tests/helicopter_fixtures.h"
#include "vehicles/library/vehicle_dimensions.h"

using heli_test::Count;
using heli_test::SDrawnHelicopter;

namespace {

CSODefSxeUserData Entry(int code, float margin) {
    CSODefSxeUserData entry;
    entry.code = code;
    entry.state = 1;
    entry.text = "clearance";
    entry.label.style = SCadStyle(0x0000FF, 0);
    entry.values[0] = margin;
    entry.values[3] = 0.02f;
    return entry;
}

bool Shape(SDrawnHelicopter& heli, const CSODefSxeUserData& entry, SPartShape& out) {
    CSODefCadHelicopter cad = heli.Cad();
    return cad.GetPartShape(16, entry, nullptr, out);
}

// A stored rotor drawing (2, 5): the disc and the mast as circles, and one blade line.
std::vector<SDrawingElement> RotorDrawing() {
    SDrawingElement rotor{2, 5, {}};
    rotor.prims.push_back(CirclePrim(CPoint2D(3.0, 0.0), 6.0));
    rotor.prims.push_back(LinePrim(CPoint2D(3.0, 0.0), CPoint2D(9.0, 0.0)));
    rotor.prims.push_back(CirclePrim(CPoint2D(-5.0, 0.0), 6.0));
    return {rotor};
}

void SetFloat(CSODefDataHelicopter& data, std::size_t offset, float value) {
    data.m_block.SetFloat(offset, value);
}

bool HasPoint(const std::vector<CQM2DPoint>& points, double x, double y) {
    for (const CQM2DPoint& p : points) {
        if (std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(HelicopterPartShapes, RotorDiscsFromTheStoredDrawing) {
    SDrawnHelicopter heli("AW139", RotorDrawing());
    SetFloat(*heli.data, helicopter_block::kRotorDiameter, 12.0f);
    SetFloat(*heli.data, helicopter_block::kRotorX, 3.0f);
    SetFloat(*heli.data, helicopter_block::kSecondRotorX, -5.0f);

    SPartShape bare;  // margin unset: the stored drawing without its circles
    ASSERT_TRUE(Shape(heli, Entry(200, FLT_MAX), bare));
    EXPECT_EQ(bare.shape.GetCount(), 1u);
    EXPECT_EQ(bare.shape.GetEntity(0).GetKind(), eLine);
    ASSERT_EQ(bare.labelPoints.size(), 2u);
    EXPECT_TRUE(HasPoint({bare.labelPoints[0]}, 3.0, 0.0));
    EXPECT_TRUE(HasPoint({bare.labelPoints[1]}, -5.0, 0.0));
    EXPECT_EQ(bare.closed, 1);
    EXPECT_DOUBLE_EQ(bare.scale, 1.0);
    EXPECT_NEAR(bare.value, 0.02, 1e-7);

    SPartShape discs;  // margin 1, RD 12: circles of radius 7 about both rotors
    ASSERT_TRUE(Shape(heli, Entry(200, 1.0f), discs));
    EXPECT_EQ(Count(discs.shape, eArc), 4);
    for (const CCadEntity& e : discs.shape.GetEntities()) {
        if (e.GetKind() == eArc) {
            const SCadArc& a = e.GetGeometry().arc;
            const double centre = a.startX;  // every arc runs between (x0, -r) and (x0, r)
            EXPECT_NEAR(std::fabs(a.startY), 7.0, 1e-9);
            EXPECT_NEAR(std::fabs(a.throughX - centre), 7.0, 1e-9);
            EXPECT_TRUE(std::fabs(centre - 3.0) < 1e-9 || std::fabs(centre + 5.0) < 1e-9);
        }
    }
    ASSERT_EQ(discs.labelPoints.size(), 6u);  // two centres, then four disc points
    EXPECT_TRUE(HasPoint({discs.labelPoints[2]}, 3.0, -7.0));
    EXPECT_TRUE(HasPoint({discs.labelPoints[3]}, 3.0, 7.0));
    EXPECT_TRUE(HasPoint({discs.labelPoints[4]}, -5.0, -7.0));
    EXPECT_TRUE(HasPoint({discs.labelPoints[5]}, -5.0, 7.0));

    SDrawnHelicopter without("AW139");  // no stored rotor drawing
    SPartShape none;
    EXPECT_FALSE(Shape(without, Entry(200, 1.0f), none));
}

TEST(HelicopterPartShapes, WheelClearanceAheadAndBehind) {
    struct Case {
        float steeredX;
        float margin;
        int arcs;
        int lines;
    };
    // Ahead with margin 0: box, two lines, sweep circle. Behind with 0.5: the front end rounded.
    for (const Case c : {Case{4.0f, 0.0f, 2, 6}, Case{-3.0f, 0.5f, 4, 7}}) {
        SDrawnHelicopter heli("AW139");
        SetFloat(*heli.data, helicopter_block::kSteeredWheelX, c.steeredX);
        CPoint2D minA;
        CPoint2D maxA;
        CPoint2D minB;
        CPoint2D maxB;
        ASSERT_TRUE(heli.data->m_wheelSets.sets[1].GetWheelExtent(true, minA, maxA));
        ASSERT_TRUE(heli.data->m_wheelSets.sets[0].GetWheelExtent(true, minB, maxB));
        const double m = c.margin;
        const double s = maxB.y + m;
        SPartShape out;
        ASSERT_TRUE(Shape(heli, Entry(201, c.margin), out)) << c.steeredX;
        EXPECT_EQ(Count(out.shape, eArc), c.arcs) << c.steeredX;
        EXPECT_EQ(Count(out.shape, eLine), c.lines) << c.steeredX;
        ASSERT_EQ(out.labelPoints.size(), 6u);
        EXPECT_TRUE(HasPoint({out.labelPoints[0]}, c.steeredX, -s));
        EXPECT_TRUE(HasPoint({out.labelPoints[1]}, c.steeredX, s));
        EXPECT_TRUE(HasPoint({out.labelPoints[5]}, maxA.x, minA.y - m));
        // The lines to the steered wheel leave the box end that faces it.
        const double fromX = c.steeredX > 0.0f ? maxA.x : minA.x;
        bool found = false;
        for (const CCadEntity& e : out.shape.GetEntities()) {
            const SCadLine& l = e.GetGeometry().line;
            found = found || (e.GetKind() == eLine && std::fabs(l.fromX - fromX) < 1e-9 &&
                              std::fabs(l.fromY - (minA.y - m)) < 1e-9 && std::fabs(l.toY + s) < 1e-9);
        }
        EXPECT_TRUE(found) << c.steeredX;
        CQM2DPoint lo;
        CQM2DPoint hi;
        out.shape.GetExtents(lo, hi);
        if (c.margin > 0.0f) {
            EXPECT_GE(hi.x, maxA.x + m - 1e-9);  // rounded front end
        }
    }
}

TEST(HelicopterPartShapes, SkidFootprintAndRefusedEntries) {
    SDrawnHelicopter h145("H145");
    SPartShape skids;
    ASSERT_TRUE(Shape(h145, Entry(202, -0.5f), skids));  // a negative margin counts as 0
    CQM2DPoint lo;
    CQM2DPoint hi;
    skids.shape.GetExtents(lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 3.6, 1e-6);
    EXPECT_NEAR(hi.y - lo.y, 2.2, 1e-6);
    EXPECT_NEAR((hi.x + lo.x) / 2.0, 0.2, 1e-6);  // the skid centre
    EXPECT_EQ(skids.labelPoints.size(), 4u);
    SPartShape widened;
    ASSERT_TRUE(Shape(h145, Entry(202, 0.5f), widened));
    widened.shape.GetExtents(lo, hi);
    EXPECT_NEAR(hi.y - lo.y, 3.2, 1e-6);  // sideways only
    EXPECT_NEAR(hi.x - lo.x, 3.6, 1e-6);

    SDrawnHelicopter aw139("AW139");
    SPartShape out;
    EXPECT_FALSE(Shape(h145, Entry(201, 0.0f), out));   // skids have no wheel clearance
    EXPECT_FALSE(Shape(aw139, Entry(202, 0.0f), out));  // and wheels no skid clearance

    out.value = 99.0;
    EXPECT_FALSE(Shape(aw139, Entry(251, 0.0f), out));  // outside the accepted codes: nothing written
    EXPECT_DOUBLE_EQ(out.value, 99.0);
    EXPECT_FALSE(Shape(aw139, Entry(210, 0.0f), out));  // accepted, not drawn: the value is written
    EXPECT_NEAR(out.value, 0.02, 1e-7);

    CSODefSxeUserData unnamed = Entry(202, 0.0f);
    unnamed.text.clear();
    EXPECT_FALSE(Shape(h145, unnamed, out));
    CSODefSxeUserData unstyled = Entry(202, 0.0f);
    unstyled.label.style = SCadStyle();
    EXPECT_FALSE(Shape(h145, unstyled, out));
    unstyled.subItemStyles[3] = SCadStyle(0xFF, 0);
    EXPECT_TRUE(Shape(h145, unstyled, out));
    CSODefSxeUserData hidden = Entry(202, 0.0f);
    hidden.state = 0;
    EXPECT_FALSE(Shape(h145, hidden, out));
}
