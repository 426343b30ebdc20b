// points, vectors, boxes, distances, point-in-polygon, stored-record conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "geometry/archive.h"
#include "geometry/box2d.h"
#include "geometry/location2d.h"
#include "geometry/matrix3d.h"
#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"

TEST(PointTypes, DefaultsAndConstruction) {
    const CPoint2D p;
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    const CPoint2D q(1.5, -2.0);
    const CPoint2D copy(q);
    EXPECT_EQ(copy, q);

    const CVector3D v;
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.y, 0.0);
    EXPECT_EQ(v.z, 0.0);
    EXPECT_EQ(v.w, 1.0);
    EXPECT_EQ(CVector3D(1, 2, 3).w, 1.0);

    static_assert(std::is_trivially_copyable_v<CPoint2D>);
    static_assert(sizeof(CPoint2D) == 2 * sizeof(double));
}

TEST(PointTypes, Point3DConversionsAndDifference) {
    const CPoint3D a(4, 5, 6);
    const CPoint3D b(1, 2, 3);
    EXPECT_EQ(a - b, CPoint3D(3, 3, 3));
    EXPECT_EQ(a.ToPoint2D(), CPoint2D(4, 5));
    EXPECT_EQ(ToPoint2D(a), CPoint2D(4, 5));
}

TEST(PointTypes, VectorCrossAndLength) {
    const CVector3D c = CVector3D(1, 0, 0).Cross(CVector3D(0, 1, 0));
    EXPECT_EQ(c, CVector3D(0, 0, 1));
    EXPECT_EQ(c.w, 1.0);
    const CVector3D d = CVector3D(0, 1, 0).Cross(CVector3D(1, 0, 0));
    EXPECT_EQ(d, CVector3D(0, 0, -1));
    CVector3D e(3, 4, 12);
    e.w = 7;  // ignored by the length
    EXPECT_DOUBLE_EQ(e.GetLength(), 13.0);
}

TEST(PointTypes, Distances) {
    EXPECT_DOUBLE_EQ(GetDistance3D(CPoint3D(1, 2, 2), CPoint3D(0, 0, 0)), 3.0);
    EXPECT_DOUBLE_EQ(GetDistance2D(CPoint2D(0, 0), CPoint2D(3, 4)), 5.0);
    EXPECT_DOUBLE_EQ(GetDistance2D(CPoint3D(0, 0, 9), CPoint2D(3, 4)), 5.0);
    EXPECT_DOUBLE_EQ(GetDistanceTo(CPoint2D(1, 1), 4, 5), 5.0);
}

TEST(PointPolygon, EvenOddRule) {
    EXPECT_FALSE(IsPointInPolygon({CPoint2D(0, 0), CPoint2D(1, 1)}, CPoint2D(0.5, 0.5)));
    EXPECT_FALSE(IsPointInPolygon({}, CPoint2D(0, 0)));
    const std::vector<CPoint2D> square{CPoint2D(0, 0), CPoint2D(0, 1), CPoint2D(1, 1), CPoint2D(1, 0)};
    EXPECT_TRUE(IsPointInPolygon(square, CPoint2D(0.5, 0.5)));
    EXPECT_FALSE(IsPointInPolygon(square, CPoint2D(1.5, 0.5)));
    EXPECT_FALSE(IsPointInPolygon(square, CPoint2D(-0.5, 0.5)));
    EXPECT_FALSE(IsPointInPolygon(square, CPoint2D(0.5, 1.5)));
    // On the horizontal through a horizontal edge: that edge never toggles.
    EXPECT_TRUE(IsPointInPolygon(square, CPoint2D(0.5, 0.0)));
    // Even-odd: a self-overlapping outline walked twice is outside everywhere.
    std::vector<CPoint2D> twice = square;
    twice.insert(twice.end(), square.begin(), square.end());
    EXPECT_FALSE(IsPointInPolygon(twice, CPoint2D(0.5, 0.5)));
}

// A point on the outline: an edge counts only when one of its ends lies strictly above the point
// and the other does not, and only when it crosses strictly right of the point. So an outline holds
// the points of its left and lower edges and not those of its right and upper edges, and of two
// shapes side by side only one claims a point of the edge they share.
TEST(PointPolygon, PointsOnTheOutline) {
    const std::vector<CPoint2D> square{CPoint2D(0, 0), CPoint2D(0, 1), CPoint2D(1, 1), CPoint2D(1, 0)};
    // The right angle at the lower left: the slanted edge (2, 0)-(0, 2) is its right edge.
    const std::vector<CPoint2D> lowerLeft{CPoint2D(0, 0), CPoint2D(2, 0), CPoint2D(0, 2)};
    // The right angle at the upper right: the same slanted edge is its left edge.
    const std::vector<CPoint2D> upperRight{CPoint2D(2, 0), CPoint2D(2, 2), CPoint2D(0, 2)};
    const struct {
        const char* name;
        const std::vector<CPoint2D>& polygon;
        CPoint2D point;
        bool inside;
    } cases[] = {
        {"left edge", square, CPoint2D(0.0, 0.5), true},
        {"right edge", square, CPoint2D(1.0, 0.5), false},
        {"lower edge", square, CPoint2D(0.5, 0.0), true},
        {"upper edge", square, CPoint2D(0.5, 1.0), false},
        {"lower left corner", square, CPoint2D(0.0, 0.0), true},
        {"lower right corner", square, CPoint2D(1.0, 0.0), false},
        {"upper left corner", square, CPoint2D(0.0, 1.0), false},
        {"upper right corner", square, CPoint2D(1.0, 1.0), false},
        {"slanted right edge", lowerLeft, CPoint2D(1.0, 1.0), false},
        {"vertical left edge beside it", lowerLeft, CPoint2D(0.0, 1.0), true},
        {"slanted left edge", upperRight, CPoint2D(1.0, 1.0), true},
        {"vertical right edge beside it", upperRight, CPoint2D(2.0, 1.0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPointInPolygon(c.polygon, c.point), c.inside) << c.name;
    }
}

TEST(PointBox, ToPolygonAndUnion) {
    const SBox2D box{CPoint2D(0, 0), CPoint2D(2, 1)};
    const std::vector<CPoint2D> expected{CPoint2D(0, 0), CPoint2D(0, 1), CPoint2D(2, 1), CPoint2D(2, 0),
                                         CPoint2D(0, 0)};
    EXPECT_EQ(box.ToPolygon(), expected);

    SBox2D a{CPoint2D(0, 0), CPoint2D(1, 1)};
    a.Union(SBox2D{CPoint2D(2, -1), CPoint2D(3, 0)});
    EXPECT_EQ(a.minimum, CPoint2D(0, -1));
    EXPECT_EQ(a.maximum, CPoint2D(3, 1));
}

TEST(PointBox, PolygonTransformed) {
    // The hit test of the drawing classes: the box outline placed by a turn and a shift, then the
    // even-odd test. Each probe is also taken back into the box's own frame by the inverse turn and
    // shift, where "inside" is simply |x| < 1 and |y| < 1: both answers must agree.
    const SBox2D box{CPoint2D(-1, -1), CPoint2D(1, 1)};
    std::vector<CPoint2D> outline = box.ToPolygon();
    const double turn = std::numbers::pi / 6.0;
    CMatrix3D place(CPoint3D(10, 5, 0));
    place.RotateZ(turn);
    TransformPoints(outline, place);
    const auto insideBoxFrame = [&](const CPoint2D& p) {
        const double dx = p.x - 10.0;
        const double dy = p.y - 5.0;
        const double lx = std::cos(turn) * dx + std::sin(turn) * dy;
        const double ly = -std::sin(turn) * dx + std::cos(turn) * dy;
        return std::fabs(lx) < 1.0 && std::fabs(ly) < 1.0;
    };
    const struct {
        const char* name;
        CPoint2D probe;
    } kCases[] = {
        {"centre", CPoint2D(10, 5)},
        {"near a turned corner", CPoint2D(10.0 + 1.3 * std::cos(turn + std::numbers::pi / 4.0) * 0.9,
                                          5.0 + 1.3 * std::sin(turn + std::numbers::pi / 4.0) * 0.9)},
        {"beyond a turned corner", CPoint2D(10.0 + 1.5 * std::cos(turn + std::numbers::pi / 4.0),
                                            5.0 + 1.5 * std::sin(turn + std::numbers::pi / 4.0))},
        {"inside the unturned box only", CPoint2D(10.95, 5.95)},
        {"the unplaced box", CPoint2D(0, 0)},
        {"along the turned x axis", CPoint2D(10.0 + 0.9 * std::cos(turn), 5.0 + 0.9 * std::sin(turn))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPointInPolygon(outline, c.probe), insideBoxFrame(c.probe));
    }
    EXPECT_TRUE(IsPointInPolygon(outline, CPoint2D(10, 5)));
    EXPECT_FALSE(IsPointInPolygon(outline, CPoint2D(10.95, 5.95)));  // the corner the turn moved away
}

TEST(PointTypes, ArchivePointContainers) {
    CSODefArchive out;
    out.WritePoints(std::vector<CPoint2D>{CPoint2D(1, 2), CPoint2D(-3, 4.5)});
    CSODefArchive in(out.GetBuffer().data(), out.GetBuffer().size());
    std::vector<CPoint2D> points;
    ASSERT_TRUE(in.ReadPoints(points));
    EXPECT_EQ(points, (std::vector<CPoint2D>{CPoint2D(1, 2), CPoint2D(-3, 4.5)}));
}
