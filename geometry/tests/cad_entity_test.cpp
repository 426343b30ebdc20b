// CCadEntity: end points, scaling and mirroring, end matching, extents, debug text, ownership, and
// the nearest and farthest point helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/cad_entity.h"
#include "geometry/nearest_point.h"
#include "geometry/tests/cad_test_util.h"
#include "testing/same_bytes.h"

using cad_test::P;
using cad_test::Placement;
using cad_test::PointNear;

namespace {

constexpr double kPi = std::numbers::pi;

// Every test entity gets an unset style and the layer "layer".
CCadEntity Make(const SCadGeometry& g) {
    return CCadEntity(g, SCadStyle(), "layer");
}

CCadEntity Line(double x1, double y1, double x2, double y2) {
    SCadGeometry g;
    g.kind = eLine;
    g.line = SCadLine{x1, y1, x2, y2};
    return Make(g);
}

CCadEntity Arc(CQM2DPoint start, CQM2DPoint through, CQM2DPoint end) {
    SCadGeometry g;
    g.kind = eArc;
    g.arc = SCadArc{start.x, start.y, through.x, through.y, end.x, end.y};
    return Make(g);
}

CCadEntity Ellipse(double cx, double cy, double a, double b, double axis, double start, double end) {
    SCadGeometry g;
    g.kind = eEllipse;
    g.ellipse = SCadEllipse{cx, cy, a, b, axis, start, end};
    return Make(g);
}

CCadEntity Circle(double cx, double cy, double r) {
    SCadGeometry g;
    g.kind = eCircle;
    g.circle = SCadCircle{cx, cy, r};
    return Make(g);
}

CCadEntity Text(double x, double y, double width, double height, double rotation, const char* chars) {
    SCadGeometry g;
    g.kind = eText;
    g.text = SCadText{x, y, width, height, rotation, chars};
    return Make(g);
}

CCadEntity Insert(const CMatrix3D& placement, const char* name = nullptr) {
    SCadGeometry g;
    g.kind = eInsert;
    g.insert.name = name;
    SetInsertMatrix(g.insert, placement);
    return Make(g);
}

// A polyline entity placed at (x, y) with one straight segment by (1, 0).
CCadEntity PolyLine(double x, double y) {
    SCadGeometry g;
    g.kind = ePolyLine;
    CCadEntity entity = Make(g);
    entity.GetPolyLine().ResetToTranslation(x, y);
    entity.GetPolyLine().LineTo(1, 0);
    return entity;
}

// The outer path is built from two LineTo calls. The hole lies at (-50, -50), far outside it, so
// the extents test can show that holes do not count.
CCadEntity Area(double size) {
    SCadGeometry g;
    g.kind = eArea;
    CCadEntity entity = Make(g);
    CCadPolyLine outer;
    outer.LineTo(size, 0);
    outer.LineTo(size, size);
    entity.GetArea().SetOuter(outer);
    CCadPolyLine hole;
    hole.ResetToTranslation(-50, -50);
    hole.LineTo(1, 0);
    entity.GetArea().AddHole(hole);
    return entity;
}

}  // namespace

// --- End points ----------------------------------------------------------------------------------

TEST(CadEntityPoints, StartAndEndByKind) {
    struct SCase {
        const char* name;
        CCadEntity entity;
        double sx, sy, ex, ey;
    };
    // Only lines, arcs, ellipses and polylines have end points. Every other kind, including an
    // empty entity, reports (0, 0) for both.
    const SCase cases[] = {
        {"line", Line(1, 2, 3, 4), 1, 2, 3, 4},
        {"arc", Arc(P(1, 0), P(0, 1), P(-1, 0)), 1, 0, -1, 0},
        // The major axis points up: angle 0 lies on it (4 away), angle pi/2 on the minor axis (2 away).
        {"ellipse", Ellipse(1, 2, 4, 2, kPi / 2, 0, kPi / 2), 1, 6, -1, 2},
        {"polyline", PolyLine(3, 4), 3, 4, 4, 4},
        {"circle", Circle(5, 5, 1), 0, 0, 0, 0},
        {"text", Text(5, 5, 0, 1, 0, "x"), 0, 0, 0, 0},
        {"insert", Insert(Placement(5, 5, 0)), 0, 0, 0, 0},
        {"area", Area(3), 0, 0, 0, 0},
        {"none", CCadEntity(), 0, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PointNear(c.entity.GetStartPoint(), c.sx, c.sy, 1e-12));
        EXPECT_TRUE(PointNear(c.entity.GetEndPoint(), c.ex, c.ey, 1e-12));
        // Even kinds without ends return a defined point.
        EXPECT_TRUE(c.entity.GetStartPoint().IsDefined());
    }
}

// --- Scaling, mirroring, reversing ---------------------------------------------------------------

TEST(CadEntityScale, MirroredArcKeepsItsSense) {
    // Mirroring (0, 0), (1, 1), (2, 0) at the y axis gives (0, 0), (-1, 1), (-2, 0). Start and end
    // are swapped so the arc keeps its turning sense, which puts the start at (-2, 0).
    CCadEntity arc = Arc(P(0, 0), P(1, 1), P(2, 0));
    arc.Scale(-1, 1);
    const SCadArc& a = arc.GetGeometry().arc;
    EXPECT_TRUE(PointNear(CPoint2D(a.startX, a.startY), -2, 0));
    EXPECT_TRUE(PointNear(CPoint2D(a.throughX, a.throughY), -1, 1));
    EXPECT_TRUE(PointNear(CPoint2D(a.endX, a.endY), 0, 0));

    CCadEntity scaled = Arc(P(0, 0), P(1, 1), P(2, 0));
    scaled.Scale(2, 3);  // no mirror: ends stay in place
    EXPECT_TRUE(PointNear(scaled.GetStartPoint(), 0, 0));
    EXPECT_TRUE(PointNear(scaled.GetEndPoint(), 4, 0));
}

TEST(CadEntityScale, TextAlignmentAndRotation) {
    struct SCase {
        const char* name;
        double width;
        double sx, sy;
        double expectedWidth;
        double expectedRotation;
    };
    // A flip of x alone swaps the left and right width codes, -1 and -2, and keeps the rotation. A
    // flip of y, or of both axes, turns the rotation 0.5 into 2π − 0.5 and keeps the width.
    const SCase cases[] = {
        {"left, mirrored at y", -1, -1, 1, -2, 0.5},
        {"right, mirrored at y", -2, -1, 1, -1, 0.5},
        {"left, mirrored at x", -1, 1, -1, -1, 2 * kPi - 0.5},
        {"box width, half turn", 3, -1, -1, 3, 2 * kPi - 0.5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCadEntity text = Text(1, 2, c.width, 1, 0.5, "A");
        text.Scale(c.sx, c.sy);
        const SCadText& t = text.GetGeometry().text;
        EXPECT_EQ(t.width, c.expectedWidth);
        EXPECT_NEAR(t.rotation, c.expectedRotation, 1e-12);
        // The position is scaled with the entity, so (1, 2) goes to (sx, 2·sy).
        EXPECT_TRUE(PointNear(CPoint2D(t.x, t.y), c.sx, 2 * c.sy));
        EXPECT_EQ(text.GetText(), "A");  // never mirrored
    }
}

TEST(CadEntityScale, EllipseAngles) {
    struct SCase {
        const char* name;
        double sx, sy;
        double axis, start, end;
    };
    // A single flip negates the parameter angles and swaps them, so 0.2 and 1.0 become -1.0 and
    // -0.2. The half turn keeps them and adds π to the axis angle.
    const SCase cases[] = {
        {"mirror at x", 1, -1, 2 * kPi - 0.5, -1.0, -0.2},
        {"half turn", -1, -1, kPi + 0.5, 0.2, 1.0},
        {"mirror at y", -1, 1, kPi - 0.5, -1.0, -0.2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCadEntity ellipse = Ellipse(1, 1, 3, 2, 0.5, 0.2, 1.0);
        const CQM2DPoint startBefore = ellipse.GetStartPoint();
        const CQM2DPoint endBefore = ellipse.GetEndPoint();
        ellipse.Scale(c.sx, c.sy);
        const SCadEllipse& e = ellipse.GetGeometry().ellipse;
        EXPECT_NEAR(e.axisAngle, c.axis, 1e-12);
        EXPECT_NEAR(e.startAngle, c.start, 1e-12);
        EXPECT_NEAR(e.endAngle, c.end, 1e-12);
        EXPECT_EQ(e.majorRadius, 3);
        // The mirrored ellipse runs through the mirrored end points.
        const bool swapped = c.sx * c.sy < 0;
        const CQM2DPoint& start = swapped ? endBefore : startBefore;
        const CQM2DPoint& end = swapped ? startBefore : endBefore;
        EXPECT_TRUE(PointNear(ellipse.GetStartPoint(), c.sx * start.x, c.sy * start.y, 1e-12));
        EXPECT_TRUE(PointNear(ellipse.GetEndPoint(), c.sx * end.x, c.sy * end.y, 1e-12));
    }
}

TEST(CadEntityScale, PlacedKinds) {
    // An insert is scaled in its own frame: M * S; the placement's origin stays.
    CCadEntity insert = Insert(Placement(2, 3, kPi / 2));
    insert.Scale(-1, 1);
    const CMatrix3D m = GetInsertMatrix(insert.GetGeometry().insert);
    EXPECT_TRUE(PointNear(m.GetTranslation(), 2, 3, 1e-12));
    // The scale is applied first: (1, 0) becomes (-1, 0). The quarter turn takes it to (0, -1),
    // and the translation (2, 3) moves it to (2, 2).
    EXPECT_TRUE(PointNear(m.TransformPoint(CPoint3D(1, 0, 0)), 2, 2, 1e-12));

    // Paths are scaled about the world origin: S * placement.
    CCadEntity path = PolyLine(2, 3);
    path.Scale(-1, 1);
    EXPECT_TRUE(PointNear(path.GetStartPoint(), -2, 3, 1e-12));
    EXPECT_TRUE(PointNear(path.GetEndPoint(), -3, 3, 1e-12));

    CCadEntity circle = Circle(2, 3, 1.5);
    // The centre (2, 3) is scaled to (4, -3), while the radius 1.5 is left as it is.
    circle.Scale(2, -1);
    EXPECT_TRUE(
        PointNear(CPoint2D(circle.GetGeometry().circle.centreX, circle.GetGeometry().circle.centreY), 4, -3));
    EXPECT_EQ(circle.GetGeometry().circle.radius, 1.5);

    CCadEntity line = Line(1, 2, 3, 4);
    // Reverse swaps the ends. The arc keeps its through point, so throughY stays at 1.
    line.Reverse();
    EXPECT_TRUE(PointNear(line.GetStartPoint(), 3, 4));
    CCadEntity arc = Arc(P(1, 0), P(0, 1), P(-1, 0));
    arc.Reverse();
    EXPECT_TRUE(PointNear(arc.GetStartPoint(), -1, 0));
    EXPECT_EQ(arc.GetGeometry().arc.throughY, 1);
}

// --- End matching --------------------------------------------------------------------------------

TEST(CadEntityMatchEnds, PairingsTiesAndTolerance) {
    struct SCase {
        const char* name;
        CCadEntity self, other;
        double tolerance;
        int code;
        double distance;
    };
    // The codes are 1 for start–start, 2 for start–end, 3 for end–start and 4 for end–end, with 0
    // for no match. A gap equal to the tolerance still matches. The diagonal gap from (1, 0) to
    // (1.4, 0.4) is about 0.566, which is beyond 0.5.
    const SCase cases[] = {
        {"exact starts win at once", Line(0, 0, 1, 0), Line(0, 0, 1, 0), 0.1, 1, 0},
        {"start to end", Line(0, 0, 1, 0), Line(-1, 0, 0.002, 0), 0.01, 2, 0.002},
        {"end to start", Line(0, 0, 1, 0), Line(1, 0.003, 2, 0), 0.01, 3, 0.003},
        {"end to end", Line(0, 0, 1, 0), Line(5, 0, 1, 0.004), 0.01, 4, 0.004},
        {"gap of exactly the tolerance", Line(0, 0, 1, 0), Line(1.5, 0, 3, 0), 0.5, 3, 0.5},
        {"gap beyond the tolerance", Line(0, 0, 1, 0), Line(1.5, 0, 3, 0), 0.4, 0, -1},
        {"within the tolerance in x and in y, beyond it diagonally", Line(0, 0, 1, 0), Line(1.4, 0.4, 3, 0),
         0.5, 0, -1},
        {"exact contact also with no tolerance", Line(0, 0, 1, 0), Line(1.000004, 0, 2, 0), 0.0, 3, 0.000004},
        {"tie: the earlier pairing", Line(0, 0, 1, 0), Line(0.5, 0.1, 0.5, -0.1), 1.0, 1,
         std::hypot(0.5, 0.1)},
        {"circle never matches", Circle(0, 0, 1), Line(0, 0, 1, 0), 10, 0, -1},
        {"nor does a circle as other", Line(0, 0, 1, 0), Circle(0, 0, 1), 10, 0, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance starts at -1, which is what the non-matching cases expect to read back.
        double distance = -1;
        EXPECT_EQ(c.self.MatchEnds(c.tolerance, c.other, distance), c.code);
        EXPECT_NEAR(distance, c.distance, 1e-12);
    }
}

// --- Extents -------------------------------------------------------------------------------------

TEST(CadEntityExtents, BoxesByKind) {
    const double r2 = std::sqrt(2.0);
    struct SCase {
        const char* name;
        CCadEntity entity;
        double minX, minY, maxX, maxY;
        double tolerance = 1e-9;
    };
    // The text of width 0, turned a quarter, spans only its height 2, from x = 4 to 6, with no
    // extent in y. The half ellipse is checked to 0.01 only.
    const SCase cases[] = {
        {"line", Line(3, -1, 1, 2), 1, -1, 3, 2},
        {"quarter arc", Arc(P(10, 0), P(10 / r2, 10 / r2), P(0, 10)), 0, 0, 10, 10},
        {"circle", Circle(1, 2, 3), -2, -1, 4, 5},
        {"ellipse, half: chord points at 0.01", Ellipse(0, 0, 4, 2, 0, 0, kPi), -4, 0, 4, 2, 0.01},
        {"text of width 0, turned", Text(5, 5, 0, 2, kPi / 2, "T"), 4, 5, 6, 5},
        {"text of width code -1", Text(5, 5, -1, 2, 0, "T"), 4.5, 4, 5.5, 6},
        {"polyline", PolyLine(3, 4), 3, 4, 4, 4},
        {"area: outer path only", Area(3), 0, 0, 3, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQM2DPoint minimum(1e9, 1e9);
        CQM2DPoint maximum(-1e9, -1e9);
        c.entity.AddToExtents(minimum, maximum);
        EXPECT_TRUE(PointNear(minimum, c.minX, c.minY, c.tolerance));
        EXPECT_TRUE(PointNear(maximum, c.maxX, c.maxY, c.tolerance));
    }

    // An insert contributes nothing, so a box already holding (1, 1)-(2, 2) is left unchanged.
    CQM2DPoint minimum(1, 1);
    CQM2DPoint maximum(2, 2);
    Insert(Placement(50, 50, 0)).AddToExtents(minimum, maximum);
    EXPECT_TRUE(PointNear(minimum, 1, 1));
    EXPECT_TRUE(PointNear(maximum, 2, 2));
}

// --- Debug text ----------------------------------------------------------------------------------

TEST(CadEntityDump, ExactTexts) {
    struct SCase {
        const char* name;
        CCadEntity entity;
        const char* text;
    };
    // Numbers print with six significant digits, and the ellipse line adds its computed end
    // points. Polylines, inserts, areas and empty entities print just a newline. Dump to a stream
    // and DumpText give the same text.
    const SCase cases[] = {
        {"line", Line(1, 2, 3.5, -4), "Line: From[1:2] To[3.5:-4]\n"},
        {"arc", Arc(P(1, 0), P(0, 1), P(-1, 0)), "Arc: Start[1:0] End[-1:0] Pnt[0:1]\n"},
        {"ellipse", Ellipse(1, 2, 4, 2, 0, 0, kPi / 2),
         "Ellipse: Center[1:2] StartAng[0] EndAng[1.5708] MajAng[0] MajRad[4] MinRad[2]\n"
         "       (Start[5:2] End[1:4])\n"},
        {"circle", Circle(0, 0, 2.5), "Circle: Center[0:0] Radius[2.5]\n"},
        {"text", Text(1, 2, -1, 0.5, 0, "Gear\\nMain"),
         "Text: Center[1:2] Height[0.5] Width[-1] Rot[0] Text[Gear\\nMain]\n"},
        {"six significant digits", Line(1.23456789, 1e-7, 1234567, -0.5),
         "Line: From[1.23457:1e-07] To[1.23457e+06:-0.5]\n"},
        {"polyline", PolyLine(1, 2), "\n"},
        {"insert", Insert(Placement(1, 2, 0)), "\n"},
        {"area", Area(2), "\n"},
        {"none", CCadEntity(), "\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.entity.DumpText(), c.text);
        std::ostringstream out;
        c.entity.Dump(out);
        EXPECT_EQ(out.str(), c.text);
    }
}

// --- Ownership -----------------------------------------------------------------------------------

TEST(CadEntityCopy, TextsAndPathsAreOwned) {
    std::string characters = "Main gear";
    // The entity copies the characters into its own text. The geometry's chars pointer then
    // designates that copy, so changing the caller's string afterwards has no effect.
    CCadEntity source = Text(0, 0, 0, 1, 0, characters.c_str());
    characters = "changed";
    EXPECT_EQ(source.GetText(), "Main gear");
    EXPECT_EQ(source.GetGeometry().text.chars, source.GetText().c_str());

    // After copy construction, assignment, move construction and the moves during vector growth,
    // each entity's chars still points at its own text.
    CCadEntity copy(source);
    EXPECT_EQ(copy.GetGeometry().text.chars, copy.GetText().c_str());
    CCadEntity assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetGeometry().text.chars, assigned.GetText().c_str());
    CCadEntity moved(std::move(copy));
    EXPECT_EQ(moved.GetGeometry().text.chars, moved.GetText().c_str());
    EXPECT_STREQ(moved.GetGeometry().text.chars, "Main gear");
    std::vector<CCadEntity> many(40, source);  // vector growth moves the entities
    many.push_back(source);
    EXPECT_STREQ(many.front().GetGeometry().text.chars, "Main gear");

    CCadEntity path = PolyLine(0, 0);
    // Copies own separate paths, so drawing on the copy leaves the source with one segment.
    CCadEntity pathCopy = path;
    pathCopy.GetPolyLine().LineTo(5, 5);
    EXPECT_EQ(path.GetPolyLine().GetSegmentCount(), 1u);
    EXPECT_EQ(pathCopy.GetPolyLine().GetSegmentCount(), 2u);

    // An insert's name reference designates each entity's own copy, through copies and moves.
    std::string name = "2.1234.60.5 placed well past the short string buffer";
    const CCadEntity insert = Insert(Placement(1, 2, 0), name.c_str());
    name = "changed";
    EXPECT_STREQ(insert.GetGeometry().insert.name, "2.1234.60.5 placed well past the short string buffer");
    EXPECT_STREQ(Insert(Placement(1, 2, 0)).GetGeometry().insert.name, "");
    std::vector<CCadEntity> inserts(3, Insert(Placement(0, 0, 0), "short"));
    inserts.push_back(insert);  // vector growth moves the entities
    inserts[1] = insert;
    EXPECT_STREQ(inserts[0].GetGeometry().insert.name, "short");
    for (const CCadEntity* e : {&inserts[1], &inserts[3]}) {
        EXPECT_STREQ(e->GetGeometry().insert.name, insert.GetGeometry().insert.name);
        // Copies hold equal names at different addresses.
        EXPECT_NE(e->GetGeometry().insert.name, insert.GetGeometry().insert.name);
    }
    // A move out and a move back still leave a valid name.
    CCadEntity movedInsert(std::move(inserts.back()));
    inserts.back() = std::move(movedInsert);
    EXPECT_STREQ(inserts.back().GetGeometry().insert.name, insert.GetGeometry().insert.name);

    // A line carries an empty path and area, flags 0 and an unset fill style.
    const CCadEntity line = Line(0, 0, 1, 0);
    EXPECT_EQ(line.GetPolyLine().GetSegmentCount(), 0u);
    EXPECT_TRUE(line.GetArea().GetHoles().empty());
    EXPECT_EQ(line.GetFlags(), 0u);
    EXPECT_FALSE(line.GetFillStyle().IsSet());
}

// The shape bytes of a geometry as a copy must reproduce them; a text's character pointer and an
// insert's name pointer left out, as they designate each entity's own characters.
std::vector<unsigned char> ShapeBytes(const SCadGeometry& g) {
    // The bytes are copied from the start of the insert member for sizeof(SCadInsert). The pointer
    // field is then zeroed at its offset, because each entity's pointer differs by design while
    // all other bytes must match exactly.
    std::vector<unsigned char> bytes(sizeof(SCadInsert));
    std::memcpy(bytes.data(), &g.insert, bytes.size());
    if (g.kind == eText) {
        std::memset(bytes.data() + offsetof(SCadText, chars), 0, sizeof(const char*));
    } else if (g.kind == eInsert) {
        std::memset(bytes.data() + offsetof(SCadInsert, name), 0, sizeof(const char*));
    }
    return bytes;
}

void ExpectSameGeometry(const CCadEntity& copy, const CCadEntity& source) {
    const SCadGeometry& a = copy.GetGeometry();
    const SCadGeometry& b = source.GetGeometry();
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.elevation, b.elevation);
    EXPECT_EQ(a.groupId, b.groupId);
    EXPECT_SAME_BYTES(ShapeBytes(a), ShapeBytes(b));
    EXPECT_EQ(copy.GetText(), source.GetText());
    // For inserts, the name pointers are compared by content instead.
    if (b.kind == eInsert) {
        EXPECT_STREQ(a.insert.name, b.insert.name);
    }
}

TEST(CadEntityCopy, GeometryAcrossKinds) {
    const CCadEntity insert = Insert(Placement(3, 4, 0.5), "a name reaching well past the small shapes");
    CCadEntity line = Line(1, 2, 3, 4);
    line.GetGeometry().code = 7;
    line.GetGeometry().size = 2.5;
    line.GetGeometry().elevation = -1.25;
    line.GetGeometry().groupId = 12;
    const std::vector<CCadEntity> kinds = {CCadEntity(),
                                           line,
                                           Arc(P(0, 0), P(1, 1), P(2, 0)),
                                           Ellipse(1, 2, 3, 1, 0.3, -1, 2),
                                           Circle(1, 2, 3),
                                           Text(1, 2, 3, 4, 0.5, "Nose gear"),
                                           insert,
                                           PolyLine(1, 2)};
    // Each kind is copied, and is also assigned and move-assigned over every other kind.
    // Replacing, say, an insert with a text must leave no stale name or path behind.
    for (const CCadEntity& source : kinds) {
        const CCadEntity copied(source);
        ExpectSameGeometry(copied, source);
        for (const CCadEntity& earlier : kinds) {
            CCadEntity assigned(earlier);
            assigned = source;
            ExpectSameGeometry(assigned, source);
            CCadEntity moved(earlier);
            CCadEntity temporary(source);
            moved = std::move(temporary);
            ExpectSameGeometry(moved, source);
        }
    }
}

// --- Nearest and farthest points -----------------------------------------------------------------

TEST(CadEntityNearest, Segments) {
    struct SCase {
        const char* name;
        CQM2DPoint point;
        double x, y;
        bool onSegment;
    };
    const SCase cases[] = {
        {"above the middle", P(1, 1), 1, 0, true},
        {"before the start", P(-1, 1), 0, 0, false},
        {"beyond the end", P(5, -1), 2, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQM2DPoint result;
        // onSegment starts as the opposite of the expected value, so the test sees that it was
        // written.
        bool onSegment = !c.onSegment;
        // The result is clamped to the nearer end when the foot of the perpendicular falls outside
        // the segment.
        const double d = NearestPointOnSegment(c.point, P(0, 0), P(2, 0), result, onSegment);
        EXPECT_TRUE(PointNear(result, c.x, c.y, 1e-12));
        EXPECT_EQ(onSegment, c.onSegment);
        EXPECT_NEAR(d, GetDistance(c.point, result), 1e-12);
    }
    CQM2DPoint result;
    // From (0.5, 1), the end (2, 0) is the farther one, at hypot(1.5, 1).
    EXPECT_NEAR(Line(0, 0, 2, 0).FarthestPoint(P(0.5, 1), result), std::hypot(1.5, 1), 1e-12);
    EXPECT_TRUE(PointNear(result, 2, 0));
    // From (1, 1), both ends lie √2 away, and the second end, (2, 0), is returned.
    EXPECT_NEAR(FarthestPointOnSegment(P(1, 1), P(0, 0), P(2, 0), result), std::sqrt(2.0), 1e-12);
    EXPECT_TRUE(PointNear(result, 2, 0));  // equally far: the second end
}

TEST(CadEntityNearest, Arcs) {
    const double r2 = std::sqrt(2.0);
    const CCadEntity quarter = Arc(P(10, 0), P(10 / r2, 10 / r2), P(0, 10));
    CQM2DPoint result;
    // From (20, 20), the nearest point lies on the ray through the centre at 45 degrees, 20√2 − 10
    // away.
    EXPECT_NEAR(quarter.NearestPoint(P(20, 20), result), std::hypot(20, 20) - 10, 1e-9);
    EXPECT_TRUE(PointNear(result, 10 / r2, 10 / r2, 1e-9));
    // The ray toward (3, -8) points below the x axis and so misses the quarter. The nearest point
    // falls back to the end (10, 0).
    quarter.NearestPoint(P(3, -8), result);  // the radial crossing misses the quarter
    EXPECT_TRUE(PointNear(result, 10, 0));

    const CCadEntity upper = Arc(P(1, 0), P(0, 1), P(-1, 0));
    // From (0, -5), the top (0, 1) of the upper half circle is 6 away.
    EXPECT_NEAR(upper.FarthestPoint(P(0, -5), result), 6, 1e-9);
    EXPECT_TRUE(PointNear(result, 0, 1, 1e-9));
    // From far up-right the quarter's crossing loses to its (equally far) ends: the end point wins.
    EXPECT_NEAR(quarter.FarthestPoint(P(20, 20), result), std::hypot(20, 10), 1e-9);
    EXPECT_TRUE(PointNear(result, 0, 10));
}
