#include "vehicles/cad/offset_contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/block_arc.h"

namespace {

constexpr double kD = 2.0;

struct SPiece {
    bool arc = false;
    CQM2DPoint from;
    CQM2DPoint to;
    CQM2DPoint through;  // arcs only
};

SPiece Line(double x1, double y1, double x2, double y2) {
    return {false, {x1, y1}, {x2, y2}, {}};
}
SPiece Arc(double x1, double y1, double tx, double ty, double x2, double y2) {
    return {true, {x1, y1}, {x2, y2}, {tx, ty}};
}

CBlockDescriptor Chain(const std::vector<SPiece>& pieces) {
    CBlockDescriptor block;
    for (const SPiece& p : pieces) {
        if (p.arc) {
            block.AddArc(p.from, p.to, p.through, SCadStyle(), std::string());
        } else {
            block.AddLine(p.from, p.to, SCadStyle(), std::string());
        }
    }
    return block;
}

std::string Kinds(const CBlockDescriptor& block) {
    std::string kinds;
    for (const CCadEntity& e : block.GetEntities()) {
        kinds += e.GetKind() == eLine ? 'L' : e.GetKind() == eArc ? 'A' : '?';
    }
    return kinds;
}

double Dist(const CQM2DPoint& p, const CQM2DPoint& q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

// Centre and radius of an arc entity.
void ArcCircle(const CCadEntity& e, CQM2DPoint& centre, double& radius) {
    const CBlockDescriptorArc arc(e.GetGeometry().arc);
    centre = arc.GetCenter();
    radius = arc.GetRadius();
}

}  // namespace

TEST(OffsetContour, CasesByShape) {
    const double s = std::sqrt(0.5);
    struct Case {
        const char* name;
        std::vector<SPiece> source;
        bool openEnds;
        const char* kinds;  // L line, A arc, in output order
    };
    const std::vector<Case> cases{
        {"one line, capped", {Line(0, 0, -10, 2)}, false, "AL"},
        {"one line, open ends", {Line(0, 0, -10, 2)}, true, "L"},
        {"straight on", {Line(0, 0, -10, 5), Line(-10, 5, -20, 10)}, true, "LL"},
        {"convex corner (left turn)", {Line(0, 0, -10, 0), Line(-10, 0, -20, -5)}, true, "LAL"},
        {"concave corner (right turn)", {Line(0, 0, -10, 0), Line(-10, 0, -20, 5)}, true, "LL"},
        {"arc run counter-clockwise, then a tangent line",
         {Line(2, 0, 0, 0), Arc(0, 0, -5 + 5 * s, 5 * s, -5, 5), Line(-5, 5, -10, 5)},
         true,
         "LAL"},
        {"arc run clockwise", {Line(5, 5, 0, 5), Arc(0, 5, -5 + 5 * s, 5 - 5 * s, -5, 0)}, true, "LL"},
        {"last line aft", {Line(0, 0, -10, 5), Line(-10, 5, -20, 0)}, false, "ALAL A"},
        {"last arc", {Line(2, 0, 0, 0), Arc(0, 0, -5 + 5 * s, 5 * s, -5, 5)}, false, "ALA"},
    };
    for (const Case& c : cases) {
        CBlockDescriptor out;
        ASSERT_TRUE(BuildOffsetContour(Chain(c.source), c.openEnds, out, kD)) << c.name;
        std::string expected = c.kinds;
        std::erase(expected, ' ');
        EXPECT_EQ(Kinds(out), expected) << c.name;
    }
}

TEST(OffsetContour, JoinArcsAndOffsetArcsHaveTheRightCircles) {
    // A left turn at (-10, 0): the join arc runs about the corner at the distance.
    CBlockDescriptor out;
    ASSERT_TRUE(BuildOffsetContour(Chain({Line(0, 0, -10, 0), Line(-10, 0, -20, -5)}), true, out, kD));
    ASSERT_EQ(Kinds(out), "LAL");
    CQM2DPoint centre;
    double radius = 0.0;
    ArcCircle(out.GetEntity(1), centre, radius);
    EXPECT_NEAR(Dist(centre, {-10, 0}), 0.0, 1e-9);
    EXPECT_NEAR(radius, kD, 1e-9);
    // The join leaves the first offset line's end and reaches the second's start.
    EXPECT_NEAR(Dist(out.GetEntity(0).GetEndPoint(), out.GetEntity(1).GetStartPoint()), 0.0, 1e-9);
    EXPECT_NEAR(Dist(out.GetEntity(1).GetEndPoint(), out.GetEntity(2).GetStartPoint()), 0.0, 1e-9);

    // A counter-clockwise run of the nose arc (radius 5 about (-5, 0)) grows to radius 5 + d, and the
    // line that continues it tangentially starts where the offset arc ends.
    const double s = std::sqrt(0.5);
    ASSERT_TRUE(BuildOffsetContour(
        Chain({Line(2, 0, 0, 0), Arc(0, 0, -5 + 5 * s, 5 * s, -5, 5), Line(-5, 5, -10, 5)}), true, out, kD));
    ArcCircle(out.GetEntity(1), centre, radius);
    EXPECT_NEAR(Dist(centre, {-5, 0}), 0.0, 1e-9);
    EXPECT_NEAR(radius, 5 + kD, 1e-9);
    EXPECT_NEAR(Dist(out.GetEntity(1).GetEndPoint(), out.GetEntity(2).GetStartPoint()), 0.0, 1e-4);

    // A concave corner: the two offset lines do not meet.
    ASSERT_TRUE(BuildOffsetContour(Chain({Line(0, 0, -10, 0), Line(-10, 0, -20, 5)}), true, out, kD));
    EXPECT_GT(Dist(out.GetEntity(0).GetEndPoint(), out.GetEntity(1).GetStartPoint()), 0.1);

    // A clockwise run becomes its chord moved out by the distance.
    ASSERT_TRUE(BuildOffsetContour(Chain({Line(5, 5, 0, 5), Arc(0, 5, -5 + 5 * s, 5 - 5 * s, -5, 0)}), true,
                                   out, kD));
    const CCadEntity& chord = out.GetEntity(1);
    EXPECT_NEAR(Dist(chord.GetStartPoint(), chord.GetEndPoint()), std::hypot(5.0, 5.0), 1e-9);
}

TEST(OffsetContour, EndTreatments) {
    // Capped start: from (A.x + d, A.y) about A.
    CBlockDescriptor out;
    ASSERT_TRUE(BuildOffsetContour(Chain({Line(0, 0, -10, 2)}), false, out, kD));
    EXPECT_NEAR(Dist(out.GetEntity(0).GetStartPoint(), {kD, 0}), 0.0, 1e-9);

    // Last line aft: the tail cap ends at (B.x - d, B.y).
    ASSERT_TRUE(BuildOffsetContour(Chain({Line(0, 0, -10, 5), Line(-10, 5, -20, 0)}), false, out, kD));
    EXPECT_EQ(out.GetEntity(-1).GetKind(), eArc);
    EXPECT_NEAR(Dist(out.GetEntity(-1).GetEndPoint(), {-20 - kD, 0}), 0.0, 1e-9);

    // Last line forward: the offset line ends on the horizontal through B, no cap.
    ASSERT_TRUE(BuildOffsetContour(Chain({Line(0, 0, -10, 5), Line(-10, 5, -5, 0)}), false, out, kD));
    EXPECT_EQ(out.GetEntity(-1).GetKind(), eLine);
    EXPECT_NEAR(out.GetEntity(-1).GetEndPoint().y, 0.0, 1e-9);
    EXPECT_NEAR(out.GetEntity(-1).GetEndPoint().x, -5 - kD / std::cos(std::numbers::pi / 4), 1e-9);

    // Last line forward along the axis (a = 0): finite, closed back to B itself.
    ASSERT_TRUE(BuildOffsetContour(Chain({Line(0, 0, -10, 5), Line(-10, 5, -10, 0), Line(-10, 0, -5, 0)}),
                                   false, out, kD));
    for (const CCadEntity& e : out.GetEntities()) {
        EXPECT_TRUE(std::isfinite(e.GetEndPoint().x) && std::isfinite(e.GetEndPoint().y));
    }
    EXPECT_NEAR(Dist(out.GetEntity(-1).GetEndPoint(), {-5, 0}), 0.0, 1e-12);

    // Open ends: no caps at either end.
    ASSERT_TRUE(BuildOffsetContour(Chain({Line(0, 0, -10, 5), Line(-10, 5, -20, 0)}), true, out, kD));
    EXPECT_EQ(out.GetEntity(-1).GetKind(), eLine);
}

TEST(OffsetContour, OtherKindsLeaveNoTraceAndBadInputIsRefused) {
    CBlockDescriptor source = Chain({Line(0, 0, -10, 5)});
    source.AddCircle(3.0, {-5, 2}, SCadStyle(), std::string());
    source.AddText(1.0, {-5, 2}, 0.0, "x", SCadStyle(), std::string());
    CBlockDescriptor out;
    ASSERT_TRUE(BuildOffsetContour(source, true, out, kD));
    EXPECT_EQ(Kinds(out), "L");

    out.AddLine({0, 0}, {1, 1}, SCadStyle(), std::string());
    EXPECT_FALSE(BuildOffsetContour(CBlockDescriptor(), false, out, kD));
    EXPECT_TRUE(out.IsEmpty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(BuildOffsetContour(Chain({Line(0, 0, -10, 5), Line(-10, 5, nan, 0)}), false, out, kD));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(BuildOffsetContour(Chain({Line(0, 0, -10, 5)}), false, out, nan));
}
