#include "vehicles/cad/dimension_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// One record at (x, y) with one tyre of the kind at its centre.
CSODefGearGroup Record(double x, double y, int kind, double diameter = 1.0, double width = 0.4) {
    CSODefGearGroup record;
    record.x = static_cast<float>(x);
    record.y = static_cast<float>(y);
    SSODefWheel wheel;
    wheel.flags = static_cast<std::uint16_t>(kind);
    wheel.length = static_cast<float>(diameter);
    wheel.width = static_cast<float>(width);
    record.wheels.push_back(wheel);
    return record;
}

int Count(const CBlockDescriptor& block, ECadKind kind) {
    int n = 0;
    for (const CCadEntity& e : block.GetEntities()) {
        n += e.GetKind() == kind ? 1 : 0;
    }
    return n;
}

CBlockDescriptor Rectangle(double x0, double y0, double x1, double y1) {
    CBlockDescriptor block;
    block.MoveTo(CQM2DPoint(x0, y0), SCadStyle(), std::string());
    block.LineTo(x1, y0);
    block.LineTo(x1, y1);
    block.LineTo(x0, y1);
    block.LineTo(x0, y0);
    return block;
}

}  // namespace

TEST(DimensionShapes, FootprintBox) {
    const std::vector<CSODefGearGroup> wheels = {Record(2.0, 1.0, 1), Record(2.0, -1.0, 2)};
    SPartShape bare;
    BuildWheelFootprintShape(0.0, wheels, bare);
    ASSERT_EQ(bare.shape.GetCount(), 4u);
    CQM2DPoint lo;
    CQM2DPoint hi;
    bare.shape.GetExtents(lo, hi);
    EXPECT_NEAR(lo.x, 1.7, 1e-6);  // 0.3 of the diameter each way
    EXPECT_NEAR(hi.x, 2.3, 1e-6);
    EXPECT_NEAR(lo.y, -1.2, 1e-6);
    EXPECT_NEAR(hi.y, 1.2, 1e-6);
    ASSERT_EQ(bare.labelPoints.size(), 4u);
    EXPECT_NEAR(bare.labelPoints[2].x, 1.7, 1e-6);  // (min.x, max.y)
    EXPECT_NEAR(bare.labelPoints[2].y, 1.2, 1e-6);

    SPartShape widened;
    BuildWheelFootprintShape(0.5, wheels, widened);
    widened.shape.GetExtents(lo, hi);
    EXPECT_NEAR(hi.y, 1.7, 1e-6);
    EXPECT_NEAR(hi.x, 2.3, 1e-6);

    SPartShape none;  // plain rectangles and discs are no tyres
    BuildWheelFootprintShape(0.5, std::vector<CSODefGearGroup>{Record(0, 1, 3), Record(0, -1, 4)}, none);
    EXPECT_TRUE(none.shape.IsEmpty());
    EXPECT_TRUE(none.labelPoints.empty());

    // A record with a position or size that is not a number does not count.
    CSODefGearGroup broken = Record(std::numeric_limits<double>::quiet_NaN(), 1.0, 1);
    CSODefGearGroup huge = Record(0.0, 1.0, 1, std::numeric_limits<double>::infinity());
    CPoint2D min;
    CPoint2D max;
    EXPECT_FALSE(GetWheelsExtent(std::vector<CSODefGearGroup>{broken, huge}, min, max));
    EXPECT_TRUE(GetWheelsExtent(std::vector<CSODefGearGroup>{broken, Record(2.0, 1.0, 1)}, min, max));
    EXPECT_NEAR(min.x, 1.7, 1e-6);
}

TEST(DimensionShapes, TurningZonesAndAxleBars) {
    // Two steered records at one x (within the millimetre) give one bar between their centres.
    SPartShape axle;
    BuildWheelTurningShapes(0.0, std::vector<CSODefGearGroup>{Record(3.0, 1.0, 1), Record(3.0004, -1.0, 1)},
                            axle);
    EXPECT_EQ(Count(axle.shape, eArc), 4);
    EXPECT_EQ(Count(axle.shape, eLine), 4);  // the bar only
    CQM2DPoint lo;
    CQM2DPoint hi;
    CBlockDescriptor bar;
    for (const CCadEntity& e : axle.shape.GetEntities()) {
        if (e.GetKind() == eLine) {
            bar.AddEntity(e);
        }
    }
    bar.GetExtents(lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 0.04, 1e-9);
    EXPECT_NEAR(lo.y, -1.0, 1e-6);
    EXPECT_NEAR(hi.y, 1.0, 1e-6);
    EXPECT_EQ(axle.labelPoints.size(), 6u);
    // The marker points lie on the outer side: above for the left record, below for the right.
    EXPECT_GT(axle.labelPoints[0].y, 1.0);
    EXPECT_LT(axle.labelPoints[3].y, -1.0);

    SPartShape single;  // one record: its circle, no bar; a margin pulls the halves apart
    BuildWheelTurningShapes(0.3, std::vector<CSODefGearGroup>{Record(3.0, 1.0, 1)}, single);
    EXPECT_EQ(Count(single.shape, eArc), 2);
    EXPECT_EQ(Count(single.shape, eLine), 2);
    single.shape.GetExtents(lo, hi);
    EXPECT_NEAR(hi.y - lo.y, 0.4 + 0.6, 1e-6);
}

TEST(DimensionShapes, OffsetOutline) {
    std::vector<CQM2DPoint> points;
    {  // 0.2 is not above half the tolerance 0.5: the outline is kept and its corners collected.
        CBlockDescriptor outline = Rectangle(0, 0, 4, 2);
        outline.AddCircle(0.3, CQM2DPoint(1.0, 1.0), SCadStyle(), std::string());
        EXPECT_TRUE(OffsetShapeOutline(outline, 0.2, 0.5, points));
        ASSERT_EQ(points.size(), 4u);  // three corners after the first line, then the circle centre
        EXPECT_NEAR(points[0].x, 4.0, 1e-9);
        EXPECT_NEAR(points[3].x, 1.0, 1e-9);
        EXPECT_EQ(Count(outline, eCircle), 0);
        CQM2DPoint lo;
        CQM2DPoint hi;
        outline.GetExtents(lo, hi);
        EXPECT_NEAR(lo.x, 0.0, 1e-9);
        EXPECT_NEAR(hi.x, 4.0, 1e-9);
    }
    {  // Counter-clockwise 4 by 2 rectangle offset by 0.5: 0.5 larger on every side, closed.
        points.clear();
        CBlockDescriptor outline = Rectangle(0, 0, 4, 2);
        EXPECT_TRUE(OffsetShapeOutline(outline, 0.5, 0.01, points));
        CQM2DPoint lo;
        CQM2DPoint hi;
        outline.GetExtents(lo, hi);
        EXPECT_NEAR(lo.x, -0.5, 1e-6);
        EXPECT_NEAR(lo.y, -0.5, 1e-6);
        EXPECT_NEAR(hi.x, 4.5, 1e-6);
        EXPECT_NEAR(hi.y, 2.5, 1e-6);
        EXPECT_EQ(Count(outline, eArc), 0);  // linearised
        const CQM2DPoint start = outline.GetEntity(0).GetStartPoint();
        const CQM2DPoint end = outline.GetEntity(-1).GetEndPoint();
        EXPECT_NEAR(start.x, end.x, 1e-9);
        EXPECT_NEAR(start.y, end.y, 1e-9);
        EXPECT_EQ(points.size(), 4u);  // every corner's join, the closing one included
        // The rounded corner stays 0.5 away from the rectangle's corner.
        for (const CQM2DPoint& p : points) {
            const double dx = p.x < 2.0 ? p.x : p.x - 4.0;
            const double dy = p.y < 1.0 ? p.y : p.y - 2.0;
            EXPECT_NEAR(std::hypot(dx, dy), 0.5, 1e-9);
        }
    }
    {  // A clockwise arc of radius 0.1 offset by 0.2 disappears; a counter-clockwise one grows.
        points.clear();
        CBlockDescriptor clockwise;
        clockwise.AddArc(CQM2DPoint(-0.1, 0.0), CQM2DPoint(0.1, 0.0), CQM2DPoint(0.0, 0.1), SCadStyle(),
                         std::string());
        EXPECT_TRUE(OffsetShapeOutline(clockwise, 0.2, 0.01, points));
        EXPECT_TRUE(clockwise.IsEmpty());
        CBlockDescriptor counter;
        counter.AddArc(CQM2DPoint(0.1, 0.0), CQM2DPoint(-0.1, 0.0), CQM2DPoint(0.0, 0.1), SCadStyle(),
                       std::string());
        CBlockDescriptor barely = counter;
        EXPECT_TRUE(OffsetShapeOutline(counter, 0.2, 0.01, points));
        CQM2DPoint lo;
        CQM2DPoint hi;
        counter.GetExtents(lo, hi);
        EXPECT_NEAR(hi.y, 0.3, 1e-3);
        // A growth below a millimetre is refused: the arc stays as it is, and stays in the outline.
        EXPECT_TRUE(OffsetShapeOutline(barely, 0.0008, 0.001, points));
        barely.GetExtents(lo, hi);
        EXPECT_LE(hi.y, 0.1 + 1e-9);
        EXPECT_GT(hi.y, 0.1 - 0.001 / 3.0);  // the chords lie within a third of the tolerance
    }
    {  // An empty outline stays empty.
        points.clear();
        CBlockDescriptor empty;
        EXPECT_TRUE(OffsetShapeOutline(empty, 0.5, 0.01, points));
        EXPECT_TRUE(empty.IsEmpty());
        EXPECT_TRUE(points.empty());
    }
}

TEST(DimensionShapes, EntryValues) {
    CSODefSxeUserData entry;
    EXPECT_DOUBLE_EQ(GetShapeDistance(entry), 0.0);  // unset
    entry.values[0] = -1.0f;
    EXPECT_DOUBLE_EQ(GetShapeDistance(entry), 0.0);
    entry.values[0] = 0.75f;
    entry.values[3] = 0.02f;
    EXPECT_DOUBLE_EQ(GetShapeDistance(entry), 0.75);
    EXPECT_NEAR(GetShapeTolerance(entry), 0.02, 1e-7);
}
