// CCadPolyLine, CCadArea and the paths with attributes: building, closing, placement, look-ups,
// extents and flattening.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/cad_area.h"
#include "geometry/cad_polyline.h"
#include "geometry/cad_with_attr.h"
#include "geometry/tests/cad_test_util.h"
#include "testing/bounded_walk.h"

using cad_test::P;
using cad_test::Placement;
using cad_test::PointNear;

namespace {

constexpr double kPi = std::numbers::pi;

// The extents of a path, starting from an inverted box.
void Extents(const CCadPolyLine& path, CQM2DPoint& minimum, CQM2DPoint& maximum) {
    minimum = P(1e9, 1e9);
    maximum = P(-1e9, -1e9);
    path.AddToExtents(minimum, maximum);
}

}  // namespace

TEST(CadPolyLineBuild, NewPathAndClosing) {
    CCadPolyLine path;
    CPoint2D point(9, 9);
    ASSERT_TRUE(path.GetPoint(0, point));
    EXPECT_TRUE(PointNear(point, 0, 0));
    EXPECT_FALSE(path.GetPoint(1, point));
    path.Close();
    EXPECT_EQ(path.GetSegmentCount(), 0u);
    EXPECT_EQ(path.GetGroupId(), 0x7FFFFFFF);
    EXPECT_TRUE(path.IsIdentity());

    path.LineTo(1, 0);
    path.LineTo(1, 1);
    path.Close();
    ASSERT_EQ(path.GetSegmentCount(), 3u);
    EXPECT_TRUE(path.GetSegments().back().IsStraight());
    EXPECT_TRUE(PointNear(CPoint2D(path.GetSegments().back().endX, path.GetSegments().back().endY), 0, 0));
    path.Close();
    EXPECT_EQ(path.GetSegmentCount(), 3u);
}

TEST(CadPolyLineBuild, FlagBitsFollowClosing) {
    CCadPolyLine flagged;
    flagged.ResetToTranslation(5, 5);
    flagged.LineToAbsoluteFlagged(6, 5, false);
    flagged.LineToAbsoluteFlagged(6, 6, true);
    flagged.Close();
    EXPECT_EQ(flagged.GetFlagBits(), (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(PointNear(CPoint2D(flagged.GetSegments()[1].endX, flagged.GetSegments()[1].endY), 1, 1));

    CCadPolyLine partly;  // fewer bits than segments: closing adds none
    partly.LineToAbsoluteFlagged(1, 0, true);
    partly.LineTo(1, 1);
    partly.Close();
    EXPECT_EQ(partly.GetFlagBits().size(), 1u);
}

TEST(CadPolyLineBuild, ArcsAnd3D) {
    CCadPolyLine path;
    path.ArcToRadius(CQMAngle(0.0), 5, 5, 5);  // a quarter turning left from (0, 0) to (5, 5)
    const SCadSegment& quarter = path.GetSegments().back();
    EXPECT_FALSE(quarter.IsStraight());
    EXPECT_TRUE(PointNear(CPoint2D(quarter.throughX, quarter.throughY), 5 * std::sin(kPi / 4),
                          5 - 5 * std::cos(kPi / 4), 1e-12));
    path.ArcToRadiusPoint(CQMAngle(kPi / 2), -5, P(10, 10));  // and on, turning right
    EXPECT_TRUE(PointNear(CPoint2D(path.GetSegments().back().throughX, path.GetSegments().back().throughY),
                          10 - 5 * std::cos(kPi / 4), 5 + 5 * std::sin(kPi / 4), 1e-12));
    path.ArcToPoints(P(11, 11), P(12, 10));
    EXPECT_EQ(path.GetSegments().back().throughX, 11);
    EXPECT_FALSE(path.Is3D());

    CCadPolyLine lifted;
    lifted.Translate(1, 2, 3);
    lifted.LineTo3D(2, 2, 5);
    EXPECT_TRUE(lifted.Is3D());
    EXPECT_EQ(lifted.GetSegments()[0].endZ, 2);
    CPoint3D end;
    CPoint3D through;
    ASSERT_TRUE(lifted.GetSegment(1, end, through));
    EXPECT_EQ(end.z, 3);  // z taken as 0 in the path frame, then placed
}

TEST(CadPolyLinePlacement, WorldPoints) {
    CCadPolyLine path;
    path.Transform(Placement(10, 0, kPi / 2));
    path.LineTo(1, 0);
    path.LineTo(1, 2);
    CPoint2D point;
    ASSERT_TRUE(path.GetPoint(1, point));
    EXPECT_TRUE(PointNear(point, 10, 1, 1e-12));
    EXPECT_TRUE(PointNear(path.GetLastPoint(), 8, 1, 1e-12));
    EXPECT_TRUE(path.GetLastPoint().IsDefined());

    ASSERT_TRUE(path.GetPointFromEnd(0, point));
    EXPECT_TRUE(PointNear(point, 8, 1, 1e-12));
    ASSERT_TRUE(path.GetPointFromEnd(2, point));
    EXPECT_TRUE(PointNear(point, 10, 0, 1e-12));
    EXPECT_FALSE(path.GetPointFromEnd(3, point));

    CPoint3D end;
    CPoint3D through;
    ASSERT_TRUE(path.GetSegment(0, end, through));
    EXPECT_TRUE(PointNear(end, 10, 0));
    EXPECT_TRUE(PointNear(through, 10, 0));
    EXPECT_FALSE(path.GetSegment(3, end, through));

    // LineToAbsolute removes the translation only: with the quarter turn the point lands elsewhere.
    path.LineToAbsolute(12, 3);
    EXPECT_TRUE(PointNear(CPoint2D(path.GetSegments().back().endX, path.GetSegments().back().endY), 2, 3));

    CCadPolyLine other;
    other.AssignPlacement(path);
    EXPECT_EQ(other.GetSegmentCount(), 0u);
    EXPECT_TRUE(PointNear(other.GetLastPoint(), 10, 0, 1e-12));
}

// GetSegment2D must hand the painter exactly the x and y of GetSegment (up to a NaN's payload): the z column
// of the placement (0 * inf, 0 * NaN, signed zeros) and the projective division included.
TEST(CadPolyLinePlacement, PlanePointsMatchTheSpacePointsBitForBit) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Any NaN is as good as another (the compiler may swap the operands of a sum, which picks the
    // payload); every other value must have the same bits, the sign of a zero included.
    const auto sameBits = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
    };
    const double zColumn[] = {0.0, -0.0, 1e-300, -2.5, 1e300, kInf, -kInf, kNaN};
    const double bottomRows[][4] = {{0, 0, 0, 1},   {-0.0, 0, 0, 1},  {0, 0, 0, 2},    {0, 0, 0, 0},
                                    {0.5, 0, 0, 1}, {0, -0.25, 0, 1}, {0, 0, kInf, 1}, {0, 0, 0, -0.0}};
    const double coordinates[] = {0.0, -0.0, 1.0, -3.75, 1e-310, 1e308, -1e308, kInf, kNaN};
    int compared = 0;
    for (const double heading : {0.0, kPi / 2, 2.0}) {
        for (const double z0 : zColumn) {
            for (const double z1 : zColumn) {
                for (const auto& bottom : bottomRows) {
                    CCadPolyLine path;
                    path.Transform(Placement(-0.0, 12.5, heading));
                    path.Set(0, 2, z0);
                    path.Set(1, 2, z1);
                    for (int c = 0; c < 4; ++c) {
                        path.Set(3, c, bottom[c]);
                    }
                    for (const double x : coordinates) {
                        for (const double y : coordinates) {
                            path.LineTo(x, y);
                            path.ArcTo(y, x, x, 0.5);
                        }
                    }
                    CPoint3D end;
                    CPoint3D through;
                    CQM2DPoint end2D;
                    CQM2DPoint through2D;
                    std::size_t i = 0;
                    test_walks::CBoundedWalk walk("the path's segments");
                    for (; walk.Step() && path.GetSegment(i, end, through); ++i) {
                        ASSERT_TRUE(path.GetSegment2D(i, end2D, through2D));
                        ASSERT_TRUE(sameBits(end.x, end2D.x) && sameBits(end.y, end2D.y) &&
                                    sameBits(through.x, through2D.x) && sameBits(through.y, through2D.y))
                            << "segment " << i << " heading " << heading << " z column " << z0 << ", " << z1
                            << " bottom row " << bottom[0] << " " << bottom[1] << " " << bottom[2] << " "
                            << bottom[3];
                        ++compared;
                    }
                    EXPECT_FALSE(path.GetSegment2D(i, end2D, through2D));
                }
            }
        }
    }
    EXPECT_EQ(compared, 3 * 8 * 8 * 8 * (2 * 9 * 9 + 1));
}

TEST(CadPolyLinePlacement, CopyAndMove) {
    CCadPolyLine path;
    path.ResetToTranslation(3, 4);
    path.SetOffset(0.5);
    path.SetGroupId(7);
    path.LineToAbsoluteFlagged(4, 4, true);
    const CCadPolyLine copy = path;
    EXPECT_EQ(copy.GetSegmentCount(), 1u);
    EXPECT_EQ(copy.GetFlagBits().size(), 1u);
    EXPECT_EQ(copy.GetOffset(), 0.5);
    EXPECT_EQ(copy.GetGroupId(), 7);
    EXPECT_TRUE(PointNear(copy.GetTranslation(), 3, 4));

    CCadPolyLine moved(std::move(path));
    EXPECT_EQ(moved.GetSegmentCount(), 1u);
    EXPECT_EQ(path.GetSegmentCount(), 0u);  // NOLINT(bugprone-use-after-move): the source is left empty
    EXPECT_TRUE(path.GetFlagBits().empty());
}

TEST(CadPolyLineMeasure, CircleAndArcExtents) {
    CCadPolyLine circle;
    circle.LineToAbsoluteFlagged(1, 1, true);
    circle.SetCircle(2, P(5, 5));
    EXPECT_TRUE(PointNear(circle.GetTranslation(), 3, 5));
    ASSERT_EQ(circle.GetSegmentCount(), 2u);
    const SCadSegment& first = circle.GetSegments()[0];
    const SCadSegment& second = circle.GetSegments()[1];
    EXPECT_TRUE(PointNear(CPoint2D(first.endX, first.endY), 4, 0));
    EXPECT_TRUE(PointNear(CPoint2D(first.throughX, first.throughY), 2, -2));
    EXPECT_TRUE(PointNear(CPoint2D(second.endX, second.endY), 0, 0));
    EXPECT_TRUE(PointNear(CPoint2D(second.throughX, second.throughY), 2, 2));
    EXPECT_TRUE(circle.GetFlagBits().empty());
    CQM2DPoint minimum;
    CQM2DPoint maximum;
    Extents(circle, minimum, maximum);
    EXPECT_TRUE(PointNear(minimum, 3, 3, 1e-12));
    EXPECT_TRUE(PointNear(maximum, 7, 7, 1e-12));

    // Through point with the end's x but another y: an arc (centre (1, 0.5)) bulging beyond its ends
    // to the left, the top and the right.
    CCadPolyLine bulge;
    bulge.ArcTo(2, 1, 2, 0);
    Extents(bulge, minimum, maximum);
    const double r = std::sqrt(1.25);
    EXPECT_TRUE(PointNear(minimum, 1 - r, 0, 1e-12));
    EXPECT_TRUE(PointNear(maximum, 1 + r, 0.5 + r, 1e-12));
}

TEST(CadPolyLineMeasure, Flatten) {
    CCadPolyLine straight;
    straight.ResetToTranslation(1, 1);
    straight.LineTo(1, 0);
    straight.LineTo(1, 1);
    const std::vector<CPoint2D> corners = straight.Flatten(0.01);
    EXPECT_EQ(corners, (std::vector<CPoint2D>{CPoint2D(1, 1), CPoint2D(2, 1), CPoint2D(2, 2)}));

    CCadPolyLine half;
    half.ResetToTranslation(-5, 0);
    half.ArcTo(5, 5, 10, 0);  // upper half circle of radius 5 about the origin, in world coordinates
    const std::vector<CPoint2D> points = half.Flatten(0.001);
    ASSERT_EQ(points.size(), 80u);  // start plus 79 chords
    EXPECT_TRUE(PointNear(points.front(), -5, 0));
    EXPECT_TRUE(PointNear(points.back(), 5, 0, 1e-12));
    EXPECT_NE(points[1], points[0]);  // the start is not repeated
    for (const CPoint2D& p : points) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 5, 1e-9);
    }
}

TEST(CadPolyLineArea, OuterPathAndHoles) {
    CCadPolyLine outer;
    outer.LineTo(4, 0);
    outer.LineTo(4, 4);
    CCadPolyLine hole;
    hole.ResetToTranslation(1, 1);
    hole.LineTo(1, 0);

    CCadArea area;
    EXPECT_EQ(area.GetGroupId(), 0x7FFFFFFF);
    area.SetOuter(outer);
    area.AddHole(hole);
    area.AddHole(hole);
    EXPECT_EQ(area.GetOuter().GetSegmentCount(), 3u);  // closed
    EXPECT_EQ(outer.GetSegmentCount(), 2u);            // a copy was taken

    area.Transform(Placement(10, 0, 0));
    EXPECT_TRUE(PointNear(area.GetHoles()[1].GetTranslation(), 11, 1));
    area.SetElevation(2.5);
    EXPECT_EQ(area.GetOuter()(2, 3), 2.5);
    EXPECT_EQ(area.GetHoles()[0](2, 3), 2.5);

    area.GetHoles()[0].ResetToTranslation(-100, -100);  // holes never widen the box
    CQM2DPoint minimum(1e9, 1e9);
    CQM2DPoint maximum(-1e9, -1e9);
    area.AddToExtents(minimum, maximum);
    EXPECT_TRUE(PointNear(minimum, 10, 0));
    EXPECT_TRUE(PointNear(maximum, 14, 4));
}

TEST(CadPolyLineArea, AttributesTravelWithTheContour) {
    const CCadPolyLineWithAttrPtr path = std::make_shared<CCadPolyLineWithAttr>();
    EXPECT_EQ(path->factor, 1.0);
    EXPECT_EQ(path->code, -2);
    EXPECT_FALSE(path->style.IsSet());
    path->LineTo(1, 0);
    path->firstText = "Clearance";
    const CCadPolyLineWithAttr copy = *path;
    EXPECT_EQ(copy.firstText, "Clearance");
    EXPECT_EQ(copy.GetSegmentCount(), 1u);

    const CCadAreaWithAttrPtr area = std::make_shared<CCadAreaWithAttr>();
    EXPECT_EQ(area->code, 0);
    EXPECT_EQ(area->changed, 0);
    EXPECT_EQ(area->GetGroupId(), 0x7FFFFFFF);
}
