// CBlockDescriptor: access and cursor, the Add operations, pen drawing, appending, block-wide changes,
// transform and mirror, extents and extreme points.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "geometry/block_arc.h"
#include "geometry/block_descriptor.h"
#include "geometry/tests/cad_test_util.h"
#include "testing/bounded_walk.h"

using cad_test::P;
using cad_test::Placement;
using cad_test::PointNear;

namespace {

constexpr double kPi = std::numbers::pi;
// The two styles differ only so that tests can tell which style an entity carries. Styles are
// compared with ==, and a default SCadStyle reads as unset.
const SCadStyle kRed(0x0000FF, 0);
const SCadStyle kBlue(0xFF0000, 0);

// Block of the lines (0, 0)-(1, 0), (1, 0)-(1, 1), (1, 1)-(0, 1) in kRed on layer "outline".
CBlockDescriptor ThreeLines() {
    CBlockDescriptor block;
    block.AddLineXY(kRed, "outline", 0, 0, 1, 0);
    block.AddLineXY(kRed, "outline", 1, 0, 1, 1);
    block.AddLineXY(kRed, "outline", 1, 1, 0, 1);
    return block;
}

::testing::AssertionResult LineIs(const CCadEntity& e, double x1, double y1, double x2, double y2,
                                  double tolerance = 1e-12) {
    // The check returns an AssertionResult so that a failure names the wrong kind or prints the
    // whole entity through DumpText. Each of the four coordinates must lie within the tolerance,
    // which defaults to 1e-12.
    if (e.GetKind() != eLine) {
        return ::testing::AssertionFailure() << "kind " << e.GetKind() << " is not a line";
    }
    const SCadLine& l = e.GetGeometry().line;
    if (std::fabs(l.fromX - x1) > tolerance || std::fabs(l.fromY - y1) > tolerance ||
        std::fabs(l.toX - x2) > tolerance || std::fabs(l.toY - y2) > tolerance) {
        return ::testing::AssertionFailure() << "line " << e.DumpText();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// --- Access and cursor ---------------------------------------------------------------------------

TEST(BlockDescriptorAccess, EntityIndexes) {
    CBlockDescriptor block = ThreeLines();
    // Index -1 reads the last entity and index 0 the first. With three entities, the valid indexes
    // are 0, 1, 2 and -1.
    EXPECT_TRUE(LineIs(block.GetEntity(-1), 1, 1, 0, 1));
    EXPECT_TRUE(LineIs(block.GetEntity(0), 0, 0, 1, 0));
    // With a count of 3, these indexes fall past either end. Both const and non-const access
    // return an entity of kind eNone instead of failing.
    for (int invalid : {3, -2, 1000}) {
        SCOPED_TRACE(invalid);
        EXPECT_EQ(std::as_const(block).GetEntity(invalid).GetKind(), eNone);
        // Writing through the reference of an invalid index reaches no block.
        CCadEntity& scratch = block.GetEntity(invalid);
        EXPECT_EQ(scratch.GetKind(), eNone);
        // This check also runs after the previous pass wrote "scribbled" into the returned entity.
        // So every call on an invalid index hands back an entity with an empty layer again.
        EXPECT_TRUE(scratch.GetLayerText().empty());
        scratch.SetLayerText("scribbled");
        scratch.GetGeometry().kind = eCircle;
    }
    // After the writes through invalid indexes, the count is still 3 and every real entity keeps
    // its layer and kind.
    EXPECT_EQ(block.GetCount(), 3u);
    for (const CCadEntity& entity : block.GetEntities()) {
        EXPECT_EQ(entity.GetLayerText(), "outline");
        EXPECT_EQ(entity.GetKind(), eLine);
    }
    // An empty block answers index -1 the same way, with an eNone entity.
    EXPECT_EQ(CBlockDescriptor().GetEntity(-1).GetKind(), eNone);
    EXPECT_TRUE(CBlockDescriptor::Empty().IsEmpty());
}

TEST(BlockDescriptorAccess, CursorWalk) {
    CBlockDescriptor block = ThreeLines();
    int walked = 0;
    // The bounded walk ends the loop when Step returns false, because the ternary then yields
    // nullptr. A GetNext that never returned nullptr therefore cannot hang the test.
    test_walks::CBoundedWalk walk("the block's entities");
    // GetNext hands out entities in insertion order and returns nullptr once the cursor has passed
    // the last one.
    while (const CCadEntity* entity = walk.Step() ? block.GetNext() : nullptr) {
        // The pointers are checked against the block's own storage, which shows GetNext hands out
        // no copies.
        EXPECT_EQ(entity, &block.GetEntities()[static_cast<std::size_t>(walked)]);
        ++walked;
    }
    EXPECT_EQ(walked, 3);
    // Once exhausted, the cursor stays at the end, so further calls keep returning nullptr.
    EXPECT_EQ(block.GetNext(), nullptr);
    // ResetCursor returns the entity count, 3 here, and rewinds the cursor so the next call yields
    // entry 0.
    EXPECT_EQ(block.ResetCursor(), 3u);
    EXPECT_EQ(block.GetNext(), &block.GetEntities()[0]);

    const CBlockDescriptor copy = block;  // the cursor is copied too
    CBlockDescriptor walker = copy;
    EXPECT_EQ(walker.GetNext(), &walker.GetEntities()[1]);
}

// --- Building ------------------------------------------------------------------------------------

TEST(BlockDescriptorBuild, LinesRectangleArcs) {
    CBlockDescriptor block;
    // From corners (0, 0) and (2, 1), the rectangle is drawn as four lines in this order: up the
    // left side, across the top, down the right side and back along the bottom.
    block.AddRectangle(P(0, 0), P(2, 1), kRed, "frame");
    ASSERT_EQ(block.GetCount(), 4u);
    EXPECT_TRUE(LineIs(block.GetEntity(0), 0, 0, 0, 1));
    EXPECT_TRUE(LineIs(block.GetEntity(1), 0, 1, 2, 1));
    EXPECT_TRUE(LineIs(block.GetEntity(2), 2, 1, 2, 0));
    EXPECT_TRUE(LineIs(block.GetEntity(3), 2, 0, 0, 0));
    for (const CCadEntity& e : block.GetEntities()) {
        // Entities added without a group id get -1.
        EXPECT_EQ(e.GetGeometry().groupId, -1);
        EXPECT_TRUE(e.GetPenStyle() == kRed);
        EXPECT_EQ(e.GetLayerText(), "frame");
    }

    // The last argument sets the group id, which here is 12.
    block.AddLine(P(5, 5), P(6, 6), kBlue, "g", 12);
    EXPECT_EQ(block.GetEntity(-1).GetGeometry().groupId, 12);

    block.AddArc(P(1, 0), P(-1, 0), P(0, 1), kRed, "a");  // start, end, through
    const SCadArc& arc = block.GetEntity(-1).GetGeometry().arc;
    EXPECT_EQ(arc.throughY, 1);
    EXPECT_EQ(arc.endX, -1);

    // The arc starts at the location's point (10, 0), ends at (0, 10) and has its centre at (0,
    // 0), so its radius is 10. The stored through point is derived halfway along the arc, at
    // (10/√2, 10/√2), about (7.071, 7.071).
    block.AddArcSEC(CQM2DLocation(10, 0, kPi / 2), P(0, 10), P(0, 0), kRed, "a");
    const SCadArc& located = block.GetEntity(-1).GetGeometry().arc;
    EXPECT_TRUE(PointNear(CPoint2D(located.startX, located.startY), 10, 0));
    EXPECT_TRUE(PointNear(CPoint2D(located.throughX, located.throughY), 10 / std::sqrt(2.0),
                          10 / std::sqrt(2.0), 1e-9));
    EXPECT_TRUE(PointNear(CPoint2D(located.endX, located.endY), 0, 10));
}

TEST(BlockDescriptorBuild, EllipsesCirclesTexts) {
    CBlockDescriptor block;
    // An end angle of 7 lies past a full turn and is stored as 2π − 0.001.
    block.AddEllipse(4, 2, P(1, 1), 0.3, 0, 7, kRed, "");
    EXPECT_DOUBLE_EQ(block.GetEntity(-1).GetGeometry().ellipse.endAngle, 2 * kPi - 0.001);
    // An end angle of exactly 2π is kept as given.
    block.AddEllipse(4, 2, P(1, 1), 0.3, 0, 2 * kPi, kRed, "");
    EXPECT_EQ(block.GetEntity(-1).GetGeometry().ellipse.endAngle, 2 * kPi);
    block.AddEllipse(4, 2, P(1, 1), 0.3, 1, 2, kRed, "");
    const SCadEllipse& e = block.GetEntity(-1).GetGeometry().ellipse;
    EXPECT_EQ(e.majorRadius, 4);
    EXPECT_EQ(e.minorRadius, 2);
    EXPECT_EQ(e.axisAngle, 0.3);

    block.AddCircle(2.5, P(3, 4), kRed, "");
    EXPECT_EQ(block.GetEntity(-1).GetGeometry().circle.radius, 2.5);

    // The three text adders share one signature, so a member-function pointer runs the same checks
    // on each. The arguments are height, position, rotation, characters, style and layer.
    struct SCase {
        const char* name;
        void (CBlockDescriptor::*add)(double, const CQM2DPoint&, double, const std::string&, const SCadStyle&,
                                      const std::string&);
        double width;
    };
    // Each adder stores its own width code: 0 for AddText, -1 for AddTextLeft and -2 for
    // AddTextAligned.
    const SCase cases[] = {
        {"centred", &CBlockDescriptor::AddText, 0},
        {"left", &CBlockDescriptor::AddTextLeft, -1},
        {"right", &CBlockDescriptor::AddTextAligned, -2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        (block.*c.add)(0.25, P(1, 2), 0.5, "Nose gear", kRed, "labels");
        const CCadEntity& text = block.GetEntity(-1);
        EXPECT_EQ(text.GetKind(), eText);
        EXPECT_EQ(text.GetGeometry().text.width, c.width);
        EXPECT_EQ(text.GetGeometry().text.height, 0.25);
        EXPECT_EQ(text.GetGeometry().text.rotation, 0.5);
        EXPECT_EQ(text.GetText(), "Nose gear");
    }
    // AddTextBox stores its first argument, 3, as the width and copies the characters into the
    // geometry's chars field.
    block.AddTextBox(3, -10, P(0, 0), 0, "10 pt", kRed, "");
    EXPECT_EQ(block.GetEntity(-1).GetGeometry().text.width, 3);
    EXPECT_STREQ(block.GetEntity(-1).GetGeometry().text.chars, "10 pt");
}

TEST(BlockDescriptorBuild, Inserts) {
    CBlockDescriptor block;
    SCadEntityRef reference;
    reference.text = "2.1234.5.1";
    // The last argument, 2, is the insert's scale. The name is taken from the reference's text.
    block.AddInsert(CQM2DLocation(2, 3, kPi / 2), reference, "inserts", kRed, 2);
    const CCadEntity& insert = block.GetEntity(-1);
    EXPECT_EQ(insert.GetKind(), eInsert);
    EXPECT_STREQ(insert.GetGeometry().insert.name, "2.1234.5.1");
    // S(2) T(2, 3) Rz(pi/2): (1, 0) turns to (0, 1), moves to (2, 4), scales to (4, 8).
    const CMatrix3D m = GetInsertMatrix(insert.GetGeometry().insert);
    EXPECT_TRUE(PointNear(m.TransformPoint(CPoint3D(1, 0, 0)), 4, 8, 1e-12));

    // A 300-byte reference text is cut to 126 bytes by AddInsert, while AddInsertMatrix keeps up
    // to 254 bytes.
    reference.text = std::string(300, 'a');
    block.AddInsert(CQM2DLocation(0, 0, 0), reference, "", kRed, 1);
    EXPECT_EQ(std::string(block.GetEntity(-1).GetGeometry().insert.name).size(), 126u);
    block.AddInsertMatrix(Placement(1, 2, 0), reference, "", kRed);
    EXPECT_EQ(std::string(block.GetEntity(-1).GetGeometry().insert.name).size(), 254u);
    // Placement(1, 2, 0) puts its x translation at matrix index 3 and its y translation at index
    // 7.
    EXPECT_EQ(block.GetEntity(-1).GetGeometry().insert.matrix[3], 1);
    EXPECT_EQ(block.GetEntity(-1).GetGeometry().insert.matrix[7], 2);

    // A cut never splits a character: 125 bytes, then a two-byte character.
    reference.text = std::string(125, 'b') + "\xC3\xA9" + "c";
    block.AddInsert(CQM2DLocation(0, 0, 0), reference, "", kRed, 1);
    EXPECT_EQ(std::string(block.GetEntity(-1).GetGeometry().insert.name), std::string(125, 'b'));
}

TEST(BlockDescriptorBuild, PathsAreasAndFlags) {
    CBlockDescriptor block;
    block.SetFlags(0x4003);
    // AddPolyLine takes a size, style, layer, code and second text, and returns the new path for
    // further drawing. The path is placed at (1, 1) and one LineTo by (2, 0) leaves its end at (3,
    // 1).
    CCadPolyLine& path = block.AddPolyLine(-1.0, kBlue, "contour", -2, "Wing tip clearance");
    path.ResetToTranslation(1, 1);
    path.LineTo(2, 0);
    // An area takes the style as its fill style and leaves its pen style unset. The outer path
    // built from two LineTo calls reads back with a segment count of 3.
    CCadArea& area = block.AddPolygonArea(kRed, "fill", 5);
    CCadPolyLine outer;
    outer.LineTo(1, 0);
    outer.LineTo(1, 1);
    area.SetOuter(outer);

    const CCadEntity& line = block.GetEntity(0);
    EXPECT_EQ(line.GetKind(), ePolyLine);
    EXPECT_EQ(line.GetGeometry().size, -1.0);
    EXPECT_EQ(line.GetGeometry().code, -2);
    EXPECT_EQ(line.GetSecondText(), "Wing tip clearance");
    EXPECT_TRUE(PointNear(line.GetEndPoint(), 3, 1));
    const CCadEntity& filled = block.GetEntity(1);
    EXPECT_EQ(filled.GetKind(), eArea);
    EXPECT_EQ(filled.GetGeometry().groupId, 5);
    EXPECT_FALSE(filled.GetPenStyle().IsSet());
    EXPECT_TRUE(filled.GetFillStyle() == kRed);
    EXPECT_EQ(filled.GetArea().GetOuter().GetSegmentCount(), 3u);
    for (const CCadEntity& e : block.GetEntities()) {
        EXPECT_EQ(e.GetFlags(), 0x4003u);
    }

    // The copy keeps its own flags of 7 when added, because the block's flag word is then 0.
    CCadEntity own = block.GetEntity(0);
    own.SetFlags(7);
    block.SetFlags(0);
    EXPECT_EQ(block.AddEntity(own).GetFlags(), 7u);  // a flag word of 0 stamps nothing
    // AddGeometry wraps a raw geometry in a new entity with the given style and layer.
    SCadGeometry circle;
    circle.kind = eCircle;
    circle.circle = SCadCircle{0, 0, 1};
    EXPECT_EQ(block.AddGeometry(circle, kRed, "c").GetKind(), eCircle);
}

TEST(BlockDescriptorBuild, PenDrawingAndClosing) {
    CBlockDescriptor block;
    // LineTo needs a pen point set by MoveTo first.
    block.LineTo(5, 5);  // no pen point yet: nothing drawn
    EXPECT_TRUE(block.IsEmpty());
    // CloseOutline also needs a pen point; without one it reports false and adds nothing.
    EXPECT_FALSE(block.CloseOutline());
    EXPECT_TRUE(block.IsEmpty());

    // MoveTo sets the pen point and also the style and layer used by later LineTo calls. The first
    // LineTo therefore draws (0, 0)-(2, 0) as entity 0 and moves the pen to (2, 0).
    block.MoveTo(0, 0, kBlue, "pen");
    block.LineTo(P(2, 0));
    block.LineTo(2, 2);
    ASSERT_EQ(block.GetCount(), 2u);
    EXPECT_TRUE(LineIs(block.GetEntity(1), 2, 0, 2, 2));
    EXPECT_TRUE(block.GetEntity(1).GetPenStyle() == kBlue);
    EXPECT_EQ(block.GetEntity(1).GetLayerText(), "pen");
    EXPECT_TRUE(PointNear(block.GetPenPoint(), 2, 2));

    // Closing draws from the pen point (2, 2) back to the MoveTo point (0, 0). That closing line
    // gets no pen style and an empty layer, unlike the drawn lines.
    ASSERT_TRUE(block.CloseOutline());
    EXPECT_TRUE(LineIs(block.GetEntity(-1), 2, 2, 0, 0));
    EXPECT_FALSE(block.GetEntity(-1).GetPenStyle().IsSet());
    EXPECT_TRUE(block.GetEntity(-1).GetLayerText().empty());
    ASSERT_TRUE(block.CloseOutline());  // already closed: a line of length 0
    EXPECT_TRUE(LineIs(block.GetEntity(-1), 0, 0, 0, 0));
}

// --- Appending -----------------------------------------------------------------------------------

TEST(BlockDescriptorAppend, StylesCountsAndCursor) {
    CBlockDescriptor target;
    target.AddCircle(1, P(0, 0), kBlue, "");
    CBlockDescriptor other = ThreeLines();
    // Append returns the number of entities copied and walks the source's own cursor. Without a
    // style argument, the copies keep the source's styles.
    EXPECT_EQ(target.Append(other), 3u);
    EXPECT_EQ(other.GetNext(), nullptr);  // its cursor walked to the end
    EXPECT_TRUE(target.GetEntity(1).GetPenStyle() == kRed);

    target.SetFlags(0x8100);
    // With a style argument, each copy takes that pen style, and the target's flag word 0x8100 is
    // stamped onto the copies. The count is 1 + 3 + 3 = 7, and the source entities keep flags 0.
    EXPECT_EQ(target.Append(other, kBlue), 3u);
    ASSERT_EQ(target.GetCount(), 7u);
    EXPECT_TRUE(target.GetEntity(-1).GetPenStyle() == kBlue);
    EXPECT_EQ(target.GetEntity(-1).GetFlags(), 0x8100u);
    EXPECT_EQ(other.GetEntity(0).GetFlags(), 0u);
}

TEST(BlockDescriptorAppend, ToItself) {
    CBlockDescriptor block = ThreeLines();
    // Appending a block to itself copies its three original entities once, in order, giving six.
    EXPECT_EQ(block.Append(block), 3u);
    ASSERT_EQ(block.GetCount(), 6u);
    for (int i = 0; i < 3; ++i) {
        const SCadLine& a = block.GetEntity(i).GetGeometry().line;
        const SCadLine& b = block.GetEntity(i + 3).GetGeometry().line;
        EXPECT_EQ(a.fromX, b.fromX);
        EXPECT_EQ(a.toY, b.toY);
    }
}

TEST(BlockDescriptorAppend, MovedGivesWhatACopyGives) {
    // Into a block that holds entities, into an empty one (which takes the storage) and with a flag
    // word to stamp: the same entities as Append, and the source is left empty.
    for (const bool empty : {false, true}) {
        for (const std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{0x8100}}) {
            CBlockDescriptor copied;
            CBlockDescriptor moved;
            if (!empty) {
                copied.AddCircle(1, P(0, 0), kBlue, "");
                moved.AddCircle(1, P(0, 0), kBlue, "");
            }
            copied.SetFlags(flags);
            moved.SetFlags(flags);
            CBlockDescriptor source = ThreeLines();
            source.AddText(0.5, P(2, 2), 0.0, "T", kRed, "text");
            copied.Append(source);
            // The source holds three lines and a text, so 4 entities are moved. The loop then
            // compares each one's dump text and flags with the copied block.
            EXPECT_EQ(moved.AppendMoved(std::move(source)), 4u);
            EXPECT_TRUE(source.IsEmpty());
            ASSERT_EQ(moved.GetCount(), copied.GetCount());
            for (int i = 0; i < static_cast<int>(moved.GetCount()); ++i) {
                EXPECT_EQ(moved.GetEntity(i).DumpText(), copied.GetEntity(i).DumpText()) << i;
                EXPECT_EQ(moved.GetEntity(i).GetFlags(), copied.GetEntity(i).GetFlags()) << i;
            }
            // The moved text entity still reads its own characters after the source was emptied.
            EXPECT_EQ(moved.GetEntity(-1).GetText(), "T");
        }
    }
}

TEST(BlockDescriptorTransform, FromAnIndexLeavesTheEarlierEntities) {
    CBlockDescriptor block = ThreeLines();
    CMatrix3D shift;
    shift.ResetToTranslation(10, 0);
    // Only entities from index 1 on are shifted by 10 in x, and entity 0 keeps its place.
    block.TransformFrom(shift, 1);
    EXPECT_TRUE(LineIs(block.GetEntity(0), 0, 0, 1, 0));
    EXPECT_TRUE(LineIs(block.GetEntity(1), 11, 0, 11, 1));
    EXPECT_TRUE(LineIs(block.GetEntity(2), 11, 1, 10, 1));
    // A start index equal to the count transforms nothing.
    block.TransformFrom(shift, 3);  // past the end: nothing
    EXPECT_TRUE(LineIs(block.GetEntity(2), 11, 1, 10, 1));
}

// --- Block-wide changes --------------------------------------------------------------------------

TEST(BlockDescriptorChange, SettersRemoveAndClear) {
    CBlockDescriptor block = ThreeLines();
    // Each block-wide setter writes its value into every entity: the pen style, layer, second
    // text, geometry code and geometry size.
    block.SetPenStyle(kBlue);
    block.SetLayerText("L");
    block.SetSecondText("S");
    block.SetEntityCode(42);
    block.SetEntityDouble(1.5);
    for (const CCadEntity& e : block.GetEntities()) {
        EXPECT_TRUE(e.GetPenStyle() == kBlue);
        EXPECT_EQ(e.GetLayerText(), "L");
        EXPECT_EQ(e.GetSecondText(), "S");
        EXPECT_EQ(e.GetGeometry().code, 42);
        EXPECT_EQ(e.GetGeometry().size, 1.5);
    }

    CBlockDescriptor mixed;
    mixed.AddLineXY(kRed, "", 0, 0, 1, 0);
    mixed.AddCircle(1, P(0, 0), kRed, "");
    mixed.AddArc(P(1, 0), P(-1, 0), P(0, 1), kRed, "");
    mixed.AddCircle(2, P(0, 0), kRed, "");
    // RemoveKind returns how many entities it removed, here the two circles, and keeps the rest in
    // their order.
    EXPECT_EQ(mixed.RemoveKind(eCircle), 2u);
    ASSERT_EQ(mixed.GetCount(), 2u);
    EXPECT_EQ(mixed.GetEntity(0).GetKind(), eLine);
    EXPECT_EQ(mixed.GetEntity(1).GetKind(), eArc);

    block.SetHeader({1, 2, 3, 4});
    block.SetName("plan");
    block.SetFlags(9);
    block.MoveTo(7, 7, kRed, "");
    // Clear empties the entities and resets the flags to 0. It keeps the name and the pen point
    // (7, 7) set before.
    block.Clear(16);
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.GetFlags(), 0);
    EXPECT_EQ(block.GetName(), "plan");
    EXPECT_TRUE(PointNear(block.GetPenPoint(), 7, 7));

    CBlockDescriptor other = ThreeLines();
    other.SetFlags(5);
    // AssignHeader takes the header and the flags from block, which are 0 after its Clear, and
    // leaves other's three entities in place.
    other.AssignHeader(block);
    EXPECT_EQ(other.GetHeader()[3], 4u);
    EXPECT_EQ(other.GetFlags(), 0);
    EXPECT_EQ(other.GetCount(), 3u);
    // ResetToHeaderOf empties the entities and takes block's name.
    other.ResetToHeaderOf(block);
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(other.GetName(), "plan");
}

TEST(BlockDescriptorChange, TakeCircleByStyle) {
    CBlockDescriptor block;
    block.AddLineXY(kRed, "", 0, 0, 1, 0);
    block.AddCircle(1, P(0, 0), kRed, "");
    block.AddCircle(2, P(0, 0), kBlue, "");

    // TakeCircleByStyle removes the circle whose style matches and returns it, so the blue circle
    // of radius 2 comes out and two entities remain.
    const CCadEntity blue = block.TakeCircleByStyle(kBlue);
    EXPECT_EQ(blue.GetGeometry().circle.radius, 2);
    EXPECT_EQ(block.GetCount(), 2u);

    // When no circle matches, it returns an eNone entity and the block is left unchanged.
    const CCadEntity none = block.TakeCircleByStyle(kBlue);
    EXPECT_EQ(none.GetKind(), eNone);
    EXPECT_EQ(block.GetCount(), 2u);

    // An unset style matches the remaining red circle, so only the line is left.
    const CCadEntity any = block.TakeCircleByStyle(SCadStyle());
    EXPECT_EQ(any.GetGeometry().circle.radius, 1);
    ASSERT_EQ(block.GetCount(), 1u);
    EXPECT_EQ(block.GetEntity(0).GetKind(), eLine);
}

TEST(BlockDescriptorTransform, RotationAndTranslation) {
    CBlockDescriptor block;
    block.AddLineXY(kRed, "", 1, 0, 2, 0);
    block.AddText(1, P(1, 0), 6.0, "T", kRed, "");
    block.AddEllipse(2, 1, P(1, 0), 0.5, 0, 1, kRed, "");
    SCadEntityRef reference;
    block.AddInsertMatrix(Placement(1, 0, 0), reference, "", kRed);
    CCadPolyLine& path = block.AddPolyLine(0, kRed, "", 0, "");
    path.ResetToTranslation(1, 0);
    path.LineTo(1, 0);

    // The placement turns by a quarter. Setting element (2, 3) adds a z translation of 0.75, which
    // each entity takes as its elevation.
    CMatrix3D quarter = Placement(0, 0, kPi / 2);
    quarter.Set(2, 3, 0.75);
    // One transform moves every kind. The line (1, 0)-(2, 0) turns to (0, 1)-(0, 2), the text
    // rotation and ellipse axis angle gain π/2, and the insert, ellipse centre and path start all
    // land on (0, 1).
    block.Transform(quarter);

    EXPECT_TRUE(LineIs(block.GetEntity(0), 0, 1, 0, 2, 1e-12));
    EXPECT_EQ(block.GetEntity(0).GetGeometry().elevation, 0.75);
    EXPECT_DOUBLE_EQ(block.GetEntity(1).GetGeometry().text.rotation, 6.0 + kPi / 2);  // not normalised
    EXPECT_DOUBLE_EQ(block.GetEntity(2).GetGeometry().ellipse.axisAngle, 0.5 + kPi / 2);
    EXPECT_TRUE(PointNear(CPoint2D(block.GetEntity(2).GetGeometry().ellipse.centreX,
                                   block.GetEntity(2).GetGeometry().ellipse.centreY),
                          0, 1, 1e-12));
    EXPECT_TRUE(
        PointNear(GetInsertMatrix(block.GetEntity(3).GetGeometry().insert).GetTranslation(), 0, 1, 1e-12));
    EXPECT_TRUE(PointNear(block.GetEntity(4).GetStartPoint(), 0, 1, 1e-12));
    EXPECT_TRUE(PointNear(block.GetEntity(4).GetEndPoint(), 0, 2, 1e-12));
}

TEST(BlockDescriptorTransform, MirrorModes) {
    struct SCase {
        const char* name;
        int mode;
        double x1, y1, x2, y2;
    };
    // Mode 0 negates y, mode 1 negates x, mode 2 negates both, and any other mode leaves the
    // points as they are.
    const SCase cases[] = {
        {"at the x axis", 0, 1, -2, 3, -4},
        {"at the y axis", 1, -1, 2, -3, 4},
        {"half turn", 2, -1, -2, -3, -4},
        {"any other mode", 3, 1, 2, 3, 4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockDescriptor block;
        block.AddLineXY(kRed, "", 1, 2, 3, 4);
        CBlockDescriptor target = ThreeLines();
        // MirrorTo replaces target's three lines with the mirrored copy and leaves the source
        // block unchanged. Mirror then applies the same mode in place.
        block.MirrorTo(c.mode, target);
        ASSERT_EQ(target.GetCount(), 1u);
        EXPECT_TRUE(LineIs(target.GetEntity(0), c.x1, c.y1, c.x2, c.y2));
        EXPECT_TRUE(LineIs(block.GetEntity(0), 1, 2, 3, 4));
        block.Mirror(c.mode);
        EXPECT_TRUE(LineIs(block.GetEntity(0), c.x1, c.y1, c.x2, c.y2));
    }
}

// --- Measuring -----------------------------------------------------------------------------------

TEST(BlockDescriptorMeasure, Extents) {
    CQM2DPoint minimum;
    CQM2DPoint maximum;
    // An empty block yields an inverted box, with DBL_MAX as the minimum and -DBL_MAX as the
    // maximum. That minimum still counts as a defined point.
    CBlockDescriptor().GetExtents(minimum, maximum);
    EXPECT_EQ(minimum.x, DBL_MAX);
    EXPECT_EQ(minimum.y, DBL_MAX);
    EXPECT_EQ(maximum.x, -DBL_MAX);
    EXPECT_EQ(maximum.y, -DBL_MAX);
    EXPECT_TRUE(minimum.IsDefined());

    CBlockDescriptor block = ThreeLines();
    block.AddCircle(1, P(5, 5), kRed, "");
    // The circle of radius 1 about (5, 5) widens the box of the lines from (1, 1) to (6, 6).
    block.GetExtents(minimum, maximum);
    EXPECT_TRUE(PointNear(minimum, 0, 0));
    EXPECT_TRUE(PointNear(maximum, 6, 6));
}

TEST(BlockDescriptorMeasure, LeftmostAndRightmostPoints) {
    CBlockDescriptor lines;
    lines.AddLineXY(kRed, "", 1, 5, 3, 1);
    lines.AddLineXY(kRed, "", 3, 7, -2, 4);
    lines.AddLineXY(kRed, "", -2, 9, 0, 0);  // an equal x: the first point stays
    CQM2DPoint left;
    CQM2DPoint right;
    // The return value is the right point. Among the ends with x = -2, the point (-2, 4) comes
    // first, and among those with x = 3, the point (3, 1) does.
    const CQM2DPoint returned = lines.GetGeometryExtents(left, right);
    EXPECT_TRUE(PointNear(left, -2, 4));
    EXPECT_TRUE(PointNear(right, 3, 1));
    EXPECT_TRUE(PointNear(returned, 3, 1));

    // A lone right half circle: its bulge is the right point, its ends give the left point.
    CBlockDescriptor half;
    // The arc runs from (0, -1) through (1, 0) to (0, 1).
    half.AddArc(P(0, -1), P(0, 1), P(1, 0), kRed, "");
    half.GetGeometryExtents(left, right);
    EXPECT_TRUE(PointNear(right, 1, 0, 1e-12));
    EXPECT_NEAR(left.x, 0, 1e-12);

    CBlockDescriptor circle;
    circle.AddCircle(2, P(1, 1), kRed, "");
    // The circle of radius 2 about (1, 1) alone gives (-1, 1) and (3, 1).
    circle.AddArc(P(0, 0), P(2, 0), P(1, 1e-9), kRed, "");  // three points on a line: skipped
    circle.GetGeometryExtents(left, right);
    EXPECT_TRUE(PointNear(left, -1, 1));
    EXPECT_TRUE(PointNear(right, 3, 1));
}

TEST(BlockDescriptorMeasure, LowestAndHighestPoints) {
    struct SCase {
        const char* name;
        CBlockDescriptor block;
        double x, y;
        int index;
    };
    // In every case below, the reported point is the lowest or the highest, whichever lies farther
    // from y = 0. In the band case, -1.005 lies farther from 0 than 0.5.
    CBlockDescriptor band;
    band.AddLineXY(kRed, "", 5, -1.000, 5, 0.5);
    band.AddLineXY(kRed, "", 3, -1.005, 3, 0.5);
    CBlockDescriptor higher;
    higher.AddLineXY(kRed, "", 0, -1, 1, 0);
    higher.AddLineXY(kRed, "", 1, 0, 0, 2);
    CBlockDescriptor arcs;
    arcs.AddLineXY(kRed, "", -1, 0, 1, 0);
    arcs.AddArc(P(1, 0), P(-1, 0), P(0, -3), kRed, "");  // lower part of a circle about (0, -4/3)
    // Radius 1 from 0 degrees through 0.8 rad to 95 degrees: the end (-0.087, 0.996) lies inside
    // the band below the top, but the top itself is the highest point.
    CBlockDescriptor pastTop;
    pastTop.AddArc(P(1, 0), P(std::cos(95 * kPi / 180), std::sin(95 * kPi / 180)),
                   P(std::cos(0.8), std::sin(0.8)), kRed, "");
    CBlockDescriptor skipped;
    skipped.AddCircle(5, P(0, 0), kRed, "");
    skipped.AddText(1, P(0, 9), 0, "t", kRed, "");
    // Vertical lines whose lower (or upper) ends lie 0.008 or 0.012 apart: inside the 0.01 band the
    // smaller x wins even over a lower (higher) end, beyond it the lower (higher) end wins.
    const auto pair = [](double x0, double y0, double x1, double y1, double otherEnd) {
        CBlockDescriptor block;
        block.AddLineXY(kRed, "", x0, y0, x0, otherEnd);
        block.AddLineXY(kRed, "", x1, y1, x1, otherEnd);
        return block;
    };
    const SCase cases[] = {
        {"within the band the smaller x wins", band, 3, -1.005, 1},
        {"within the band a higher end wins by its smaller x", pair(5, -1.008, 3, -1.000, 0.5), 3, -1.000, 1},
        {"within the band a lower end loses by its larger x", pair(3, -1.000, 5, -1.008, 0.5), 3, -1.000, 0},
        {"beyond the band the lower end wins", pair(3, -1.000, 5, -1.012, 0.5), 5, -1.012, 1},
        {"within the band a lower top wins by its smaller x", pair(5, 2.008, 3, 2.000, 0.0), 3, 2.000, 1},
        {"beyond the band the higher top wins", pair(3, 2.000, 5, 2.012, 0.0), 5, 2.012, 1},
        {"the highest point lies farther out", higher, 0, 2, 1},
        {"bottom of an arc", arcs, 0, -3, 1},
        {"top of an arc that ends just past it", pastTop, 0, 1, 0},
        {"nothing qualifies", skipped, -DBL_MAX, -DBL_MAX, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQM2DPoint point;
        // The index starts at 99 so that the test can tell it was written.
        int index = 99;
        c.block.FindExtremeY(point, index);
        EXPECT_TRUE(PointNear(point, c.x, c.y, 1e-9));
        EXPECT_EQ(index, c.index);
    }
}
