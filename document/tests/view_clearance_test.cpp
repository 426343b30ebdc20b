// The shapes by which the General page keeps its views clear of one another: arcs, circles and
// ellipses are taken as the geometry kernel chords them, so a view keeps its gap to every part of a
// curve the page draws, and to nothing the page does not draw.
#include "document/view_clearance.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <ostream>

namespace {

constexpr double kGap = 0.1;
constexpr double kTolerance = 0.01;
constexpr double kPi = std::numbers::pi;

// A short upright stroke centred on the point: what must keep the gap to the curve.
CViewShape Probe(double x, double y) {
    CBlockDescriptor block;
    block.AddLine(CQM2DPoint(x, y - 0.05), CQM2DPoint(x, y + 0.05), SCadStyle(), std::string());
    return CViewShape(block, 0, block.GetCount(), kTolerance);
}

struct SCurveCase {
    const char* name;
    std::function<void(CBlockDescriptor&)> draw;
    CQM2DPoint near;  // just inside the gap from the drawn curve
    CQM2DPoint far;   // clear of it, though near where an undrawn part of the curve would run
};

const SCurveCase kCurveCases[] = {
    {"Circle", [](CBlockDescriptor& b) { b.AddCircle(1.0, CQM2DPoint(0, 0), SCadStyle(), ""); },
     CQM2DPoint(1.05, 0), CQM2DPoint(1.2, 0)},
    // A half circle bulging to the right, drawn either way round; its chord is the y axis.
    {"ArcCounterClockwise",
     [](CBlockDescriptor& b) {
         b.AddArc(CQM2DPoint(0, -1), CQM2DPoint(0, 1), CQM2DPoint(1, 0), SCadStyle(), "");
     },
     CQM2DPoint(1.05, 0), CQM2DPoint(-1.05, 0)},
    {"ArcClockwise",
     [](CBlockDescriptor& b) {
         b.AddArc(CQM2DPoint(0, 1), CQM2DPoint(0, -1), CQM2DPoint(1, 0), SCadStyle(), "");
     },
     CQM2DPoint(1.05, 0), CQM2DPoint(-1.05, 0)},
    // The same half circle as the arc of a polyline (outlines are drawn so), either way round.
    {"PolylineArcCounterClockwise",
     [](CBlockDescriptor& b) {
         CCadPolyLine& path = b.AddPolyLine(0.0, SCadStyle(), "", 0, "");
         path.ResetToTranslation(0, -1);
         path.ArcTo(1, 1, 0, 2);
     },
     CQM2DPoint(1.05, 0), CQM2DPoint(-1.05, 0)},
    {"PolylineArcClockwise",
     [](CBlockDescriptor& b) {
         CCadPolyLine& path = b.AddPolyLine(0.0, SCadStyle(), "", 0, "");
         path.ResetToTranslation(0, 1);
         path.ArcTo(1, -1, 0, -2);
     },
     CQM2DPoint(1.05, 0), CQM2DPoint(-1.05, 0)},
    // Ends closer than 0.001: the whole circle, not the sliver between them.
    {"ArcWhoseEndsMeet",
     [](CBlockDescriptor& b) {
         b.AddArc(CQM2DPoint(1, 0), CQM2DPoint(1, 0.0005), CQM2DPoint(-1, 0), SCadStyle(), "");
     },
     CQM2DPoint(0, -1.05), CQM2DPoint(0, -1.2)},
    // The upper half of an ellipse 2 by 1, counter-clockwise from its start angle to its end angle.
    {"EllipticArc",
     [](CBlockDescriptor& b) { b.AddEllipse(2.0, 1.0, CQM2DPoint(0, 0), 0.0, 0.0, kPi, SCadStyle(), ""); },
     CQM2DPoint(0, 1.05), CQM2DPoint(0, -1.05)},
    {"TurnedEllipse",
     [](CBlockDescriptor& b) {
         b.AddEllipse(2.0, 1.0, CQM2DPoint(0, 0), kPi / 2, 0.0, 2 * kPi - 0.001, SCadStyle(), "");
     },
     CQM2DPoint(0, -2.05), CQM2DPoint(2.05, 0)},
};

void PrintTo(const SCurveCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewClearanceOfCurves : public ::testing::TestWithParam<SCurveCase> {};

TEST_P(ViewClearanceOfCurves, KeepsTheGapToWhatIsDrawnOnly) {
    const SCurveCase& c = GetParam();
    CBlockDescriptor block;
    c.draw(block);
    const CViewShape shape(block, 0, block.GetCount(), kTolerance);
    EXPECT_FALSE(shape.IsClearOf(Probe(c.near.x, c.near.y), kGap)) << "at " << c.near.x << ", " << c.near.y;
    EXPECT_TRUE(shape.IsClearOf(Probe(c.far.x, c.far.y), kGap)) << "at " << c.far.x << ", " << c.far.y;
}

INSTANTIATE_TEST_SUITE_P(Curves, ViewClearanceOfCurves, ::testing::ValuesIn(kCurveCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Equal start and end angles: the page draws nothing of the ellipse, so nothing keeps a gap to it.
TEST(ViewClearance, AnEllipseWithoutSweepIsNotThere) {
    CBlockDescriptor block;
    block.AddEllipse(2.0, 1.0, CQM2DPoint(0, 0), 0.0, 1.0, 1.0, SCadStyle(), "");
    const CViewShape shape(block, 0, block.GetCount(), kTolerance);
    for (const CQM2DPoint& p : {CQM2DPoint(2.05, 0), CQM2DPoint(0, 1.05), CQM2DPoint(-2.05, 0)}) {
        EXPECT_TRUE(shape.IsClearOf(Probe(p.x, p.y), kGap)) << "at " << p.x << ", " << p.y;
    }
}

}  // namespace
