/*
 * Tests the tyre drawing routines: the rounded-rectangle outline, the plan view with its mirror
 * copies, fill styles and kinds, the side view's discs and rims, and the translate shortcut. Small
 * helpers build tyre records, count entity kinds and compare paths bit for bit. The later tests
 * draw the same input two ways and require identical output: many tyres in one call against one
 * call per tyre, built-in mirror copies against copies moved by the block's own TransformFrom, and
 * TranslateFrom against TransformFrom with a pure translation.
 */
#include "vehicles/cad/tyre_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Packs the kind into the low bits of flags and the mirror code from bit 4 up, so a kind above 15
// would spill into the mirror bits. The diameter goes into length, which the plan extents below
// show lying along x, with the width along y.
SSODefWheel Tyre(int kind, int mirror, float x, float y, float diameter, float width) {
    SSODefWheel tyre;
    tyre.flags = static_cast<std::uint16_t>(kind | (mirror << 4));
    tyre.x = x;
    tyre.y = y;
    tyre.length = diameter;
    tyre.width = width;
    return tyre;
}

// Walks every entity of the block; an empty block gives 0.
int CountKind(const CBlockDescriptor& block, ECadKind kind) {
    int n = 0;
    for (const CCadEntity& e : block.GetEntities()) {
        n += e.GetKind() == kind ? 1 : 0;
    }
    return n;
}

// Bit for bit: the placement's elements and every segment's points.
bool SamePath(const CCadPolyLine& a, const CCadPolyLine& b) {
    // memcmp tells -0.0 from 0.0 and compares NaNs by their bits, so signed zeros left by a move
    // count as differences here where == would accept them.
    if (std::memcmp(a.Data(), b.Data(), 16 * sizeof(double)) != 0 ||
        a.GetSegmentCount() != b.GetSegmentCount()) {
        return false;
    }
    for (std::size_t i = 0; i < a.GetSegmentCount(); ++i) {
        if (std::memcmp(&a.GetSegments()[i], &b.GetSegments()[i], sizeof(SCadSegment)) != 0) {
            return false;
        }
    }
    return true;
}

// Thin wrapper so each test reads the block's bounding box in one call.
void Extents(const CBlockDescriptor& block, CQM2DPoint& lo, CQM2DPoint& hi) {
    block.GetExtents(lo, hi);
}

}  // namespace

// The box is {centre x, centre y, width, length}, with length along x. For the first case the
// bounds come out as x 2 to 4 and y -1.5 to -0.5. The third case has length = 2r and still gives
// 8, because the reference in the next test always writes both sides along the length, even at
// zero length.
TEST(TyreDrawing, RoundedRectangleSpansItsBoxForEveryProportion) {
    struct Case {
        double radius, width, length;
        std::size_t segments;
    };
    // 8 segments with straight sides both ways; width = 2r drops the two sides across.
    for (const Case c : {Case{0.1, 1.0, 2.0, 8}, Case{0.5, 1.0, 2.0, 6}, Case{0.5, 2.0, 1.0, 8}}) {
        CCadPolyLine path;
        DrawRoundedRectangle(c.radius, path, {3.0, -1.0, c.width, c.length});
        EXPECT_EQ(path.GetSegmentCount(), c.segments);
        // Inverted seeds, so the first point AddToExtents sees sets both corners.
        CQM2DPoint lo(1e9, 1e9);
        CQM2DPoint hi(-1e9, -1e9);
        path.AddToExtents(lo, hi);
        EXPECT_NEAR(lo.x, 3.0 - c.length / 2.0, 1e-9);
        EXPECT_NEAR(hi.x, 3.0 + c.length / 2.0, 1e-9);
        EXPECT_NEAR(lo.y, -1.0 - c.width / 2.0, 1e-9);
        EXPECT_NEAR(hi.y, -1.0 + c.width / 2.0, 1e-9);
        EXPECT_NEAR(path.GetLastPoint().x, path.GetTranslation().x, 1e-9);  // closed
        EXPECT_NEAR(path.GetLastPoint().y, path.GetTranslation().y, 1e-9);
    }
}

// Segments are compared in the outline's local frame, with the start on the bottom side at (0, 0);
// the placement at (1, 2) must not show in them.
TEST(TyreDrawing, RoundedCornersRunThroughTheMidpointsOfTheirQuarterCircles) {
    // The corners as general arcs leaving each side along its heading: the reference for the
    // quarter circles the outline writes directly.
    const auto reference = [](double r, double width, double length) {
        // b and c are the straight runs along the length and across. For r = 0.05, width 0.4 and
        // length 1.2: b = 1.1, c = 0.3, and the first corner ends at (1.15, 0.05). In the last
        // case b = 0.5 - 0.6 = -0.1, so the first line runs backwards.
        const double b = length - 2.0 * r;
        const double c = width - 2.0 * r;
        CCadPolyLine path;
        path.LineTo(b, 0.0);
        path.ArcToRadiusPoint(CQMAngle(0.0), r, CQM2DPoint(b + r, r));
        if (c > 0.0) {
            path.LineTo(b + r, r + c);
        }
        path.ArcToRadiusPoint(CQMAngle(std::numbers::pi / 2.0), r, CQM2DPoint(b, width));
        path.LineTo(0.0, width);
        path.ArcToRadiusPoint(CQMAngle(std::numbers::pi), r, CQM2DPoint(-r, r + c));
        if (c > 0.0) {
            path.LineTo(-r, r);
        }
        path.ArcToRadiusPoint(CQMAngle(-std::numbers::pi / 2.0), r, CQM2DPoint(0.0, 0.0));
        return path.GetSegments();
    };
    struct Case {
        double radius, width, length;
    };
    for (const Case c :
         {Case{0.05, 0.4, 1.2}, Case{0.2, 0.4, 1.2}, Case{0.5, 2.0, 1.0}, Case{0.3, 0.6, 0.5}}) {
        CCadPolyLine path;
        DrawRoundedRectangle(c.radius, path, {1.0, 2.0, c.width, c.length});
        const std::vector<SCadSegment> expected = reference(c.radius, c.width, c.length);
        // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
        ASSERT_EQ(path.GetSegmentCount(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const SCadSegment& got = path.GetSegments()[i];
            EXPECT_NEAR(got.endX, expected[i].endX, 1e-12) << i;
            EXPECT_NEAR(got.endY, expected[i].endY, 1e-12) << i;
            EXPECT_NEAR(got.throughX, expected[i].throughX, 1e-12) << i;
            EXPECT_NEAR(got.throughY, expected[i].throughY, 1e-12) << i;
            EXPECT_EQ(got.IsStraight(), expected[i].IsStraight()) << i;
        }
    }
}

// Mirror code 3 gives the tyre plus three copies, hence four outlines. Each tread tyre adds three
// lines, which makes the 12 on top of the earlier line. The bounds follow from the centre (2,
// 1.5): x reaches ±(2 + 1.2/2) = ±2.6, and y reaches ±(1.5 + 0.4/2) = ±1.7.
TEST(TyreDrawing, TreadTyreWithMirrorCodeThreeGivesFourTyresWithTreads) {
    CSODefGadgetDataWheel wheel;
    wheel.wheels = {Tyre(1, 3, 2.0f, 1.5f, 1.2f, 0.4f)};
    CBlockDescriptor out;
    out.AddLine(CQM2DPoint(0, 0), CQM2DPoint(1, 1), SCadStyle(), "old");
    ASSERT_TRUE(DrawTyresPlan(wheel, out, SCadStyle(0xFF, 0), SCadStyle(0xFF00, 0), false, "gear"));
    EXPECT_EQ(CountKind(out, ePolyLine), 4);
    EXPECT_EQ(CountKind(out, eLine), 1 + 12);
    for (const CCadEntity& e : out.GetEntities()) {
        EXPECT_EQ(e.GetLayerText(), "gear");  // also the entity that was there before
    }
    CQM2DPoint lo;
    CQM2DPoint hi;
    Extents(out, lo, hi);
    EXPECT_NEAR(lo.x, -2.6, 1e-6);
    EXPECT_NEAR(hi.x, 2.6, 1e-6);
    EXPECT_NEAR(lo.y, -1.7, 1e-6);
    EXPECT_NEAR(hi.y, 1.7, 1e-6);
}

// With filling on, kind 2 fills with the tyre style and kinds 3 and 4 with the solid style. Kinds
// 7 and 0 draw nothing at all.
TEST(TyreDrawing, PlanKindsChooseShapeAndStyle) {
    const SCadStyle tyre(0x0000FF, 0);
    const SCadStyle solid(0x00FF00, 0);
    struct Case {
        int kind;
        int entities;
        std::uint32_t colour;
    };
    for (const Case c :
         {Case{2, 1, 0x0000FF}, Case{3, 1, 0x00FF00}, Case{4, 1, 0x00FF00}, Case{7, 0, 0}, Case{0, 0, 0}}) {
        CSODefGadgetDataWheel wheel;
        wheel.wheels = {Tyre(c.kind, 0, 0.0f, 0.0f, 1.0f, 0.5f)};
        CBlockDescriptor out;
        DrawTyresPlan(wheel, out, tyre, solid, true, "l");
        ASSERT_EQ(static_cast<int>(out.GetCount()), c.entities) << c.kind;
        if (c.entities > 0) {
            EXPECT_EQ(out.GetEntity(0).GetKind(), eArea);
            EXPECT_EQ(out.GetEntity(0).GetFillStyle().colour, c.colour);
        }
    }
    // Kind 4 unfilled at (1, 2): both bounds put the disc's radius at 0.5.
    CSODefGadgetDataWheel disc;
    disc.wheels = {Tyre(4, 0, 1.0f, 2.0f, 1.0f, 0.5f)};
    CBlockDescriptor out;
    DrawTyresPlan(disc, out, tyre, solid, false, "l");
    CQM2DPoint lo;
    CQM2DPoint hi;
    Extents(out, lo, hi);
    EXPECT_NEAR(lo.x, 0.5, 1e-6);  // radius = width
    EXPECT_NEAR(hi.y, 2.5, 1e-6);
}

// The two tyres at x 0.5 share one disc. The tyre at y = -1 is on the right and draws nothing, so
// only one entity comes back. The x bounds add the placement's x translation of 10 to the tyre's x
// of 0.5. The placement's y translation of 7 does not appear in the vertical bound.
TEST(TyreDrawing, SideViewShowsOneDiscPerDistinctTyreOnTheLeft) {
    CSODefGadgetDataWheel wheel;
    wheel.wheels = {Tyre(1, 0, 0.5f, 1.0f, 1.2f, 0.4f), Tyre(1, 0, 0.5f, 2.0f, 1.2f, 0.4f),
                    Tyre(1, 0, 3.0f, -1.0f, 1.2f, 0.4f)};
    CMatrix3D placement;
    placement.ResetToTranslation(10.0, 7.0);
    placement.Set(2, 3, 0.3);
    CBlockDescriptor plain;
    ASSERT_TRUE(DrawTyresSide(wheel, plain, placement, SCadStyle(1, 0), SCadStyle(2, 0), false, "g"));
    ASSERT_EQ(plain.GetCount(), 1u);
    CQM2DPoint lo;
    CQM2DPoint hi;
    Extents(plain, lo, hi);
    EXPECT_NEAR(lo.x, 10.5 - 0.6, 1e-6);
    EXPECT_NEAR(hi.x, 10.5 + 0.6, 1e-6);
    EXPECT_NEAR(lo.y, 0.3 - 0.6, 1e-6);  // height from the placement's z

    // Filled, the disc becomes a ring area with one hole, followed by a rim filled in the second
    // style, colour 2.
    CBlockDescriptor filled;
    DrawTyresSide(wheel, filled, placement, SCadStyle(1, 0), SCadStyle(2, 0), true, "g");
    ASSERT_EQ(filled.GetCount(), 2u);
    EXPECT_EQ(filled.GetEntity(0).GetArea().GetHoles().size(), 1u);
    EXPECT_EQ(filled.GetEntity(1).GetFillStyle().colour, 2u);

    // A lone tyre on the right side leaves the block empty.
    CSODefGadgetDataWheel right;
    right.wheels = {Tyre(1, 0, 0.0f, -1.0f, 1.2f, 0.4f)};
    CBlockDescriptor none;
    DrawTyresSide(right, none, placement, SCadStyle(), SCadStyle(), false, "g");
    EXPECT_TRUE(none.IsEmpty());
}

// A tyre kind without a side view (3, 4 or an unknown kind) leaves the place to the tyre behind it:
// a tread or round-ended tyre at the same x with the same diameter still shows its disc, with the
// rim of its own kind.
TEST(TyreDrawing, SideViewKindsWithoutADiscDoNotHideTheNextTyre) {
    // rim is checked against the width of entity 1's bounds. A kind-1 tyre of diameter 1.2 gets a
    // rim of radius 0.4, so the bounds must be 0.8 wide and centred on x = 0.5.
    struct SCase {
        const char* name;
        int firstKind;
        int secondKind;
        double rim;  // radius of the rim disc drawn, as a share of the diameter; 0 for none
    } const cases[] = {
        {"plain rectangle before a tread tyre", 3, 1, 1.0 / 3.0},
        {"round disc before a round-ended tyre", 4, 2, 1.0 / 4.0},
        {"unknown kind before a tread tyre", 7, 1, 1.0 / 3.0},
        {"tread tyre before a round-ended twin", 1, 2, 1.0 / 3.0},
        {"two kinds without a side view", 3, 4, 0.0},
    };
    const double diameter = 1.2;
    // Both tyres share x 0.5 and the diameter and differ only in y, so at most one disc may
    // appear.
    for (const SCase& c : cases) {
        CSODefGadgetDataWheel wheel;
        wheel.wheels = {Tyre(c.firstKind, 0, 0.5f, 1.0f, static_cast<float>(diameter), 0.4f),
                        Tyre(c.secondKind, 0, 0.5f, 2.0f, static_cast<float>(diameter), 0.4f)};
        CBlockDescriptor side;
        ASSERT_TRUE(DrawTyresSide(wheel, side, CMatrix3D(), SCadStyle(1, 0), SCadStyle(2, 0), true, "g"));
        if (c.rim == 0.0) {
            EXPECT_TRUE(side.IsEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(side.GetCount(), 2u) << c.name;  // the ring and its rim
        CQM2DPoint lo;
        CQM2DPoint hi;
        // Entity 1 is copied alone into its own block, so the ring does not widen the measured
        // bounds.
        CBlockDescriptor rimOnly;
        rimOnly.AddEntity(side.GetEntity(1));
        Extents(rimOnly, lo, hi);
        EXPECT_NEAR(hi.x - lo.x, 2.0 * c.rim * diameter, 1e-6) << c.name;
        EXPECT_NEAR((hi.x + lo.x) / 2.0, 0.5, 1e-6) << c.name;
    }
}

// Extreme x with mirror copies, a NaN x, and a zero-size tyre. The checks are that both views
// still report success and that the plan's bounds stay finite.
TEST(TyreDrawing, DamagedTyresDrawNothingAndStayFinite) {
    CSODefGadgetDataWheel wheel;
    wheel.wheels = {Tyre(1, 3, 1e30f, 0.0f, 1.0f, 0.5f),
                    Tyre(1, 0, std::numeric_limits<float>::quiet_NaN(), 0, 1, 1),
                    Tyre(1, 0, 0.0f, 0.0f, 0.0f, 0.0f)};
    CBlockDescriptor plan;
    EXPECT_TRUE(DrawTyresPlan(wheel, plan, SCadStyle(), SCadStyle(), true, "g"));
    CBlockDescriptor side;
    EXPECT_TRUE(DrawTyresSide(wheel, side, CMatrix3D(), SCadStyle(), SCadStyle(), true, "g"));
    CQM2DPoint lo;
    CQM2DPoint hi;
    Extents(plan, lo, hi);
    EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(hi.y));
}

TEST(TyreDrawing, TyresSharingASizeDrawAsIfEachWereDrawnAlone) {
    // Later tyres of a size take their segments from the first; the result must be what drawing
    // every tyre on its own gives, entity for entity. Ten sizes overflow the table of sizes, the
    // 0.3 by 0.5 tyres take the general-arc corners, and a kind-3 box sits between them.
    std::vector<SSODefWheel> tyres;
    // Lengths 1.0 to 1.9 give ten sizes in each of kinds 1 and 2, and mirror codes cycle through 0
    // to 3.
    for (int i = 0; i < 10; ++i) {
        const float length = 1.0f + 0.1f * static_cast<float>(i);
        tyres.push_back(Tyre(1, i % 4, 0.5f * static_cast<float>(i), 1.0f, length, 0.4f));
        tyres.push_back(Tyre(2, 0, -0.5f * static_cast<float>(i), -2.0f, length, 0.4f));
    }
    for (int i = 0; i < 6; ++i) {
        tyres.push_back(Tyre(1 + i % 2, i % 4, 0.25f * static_cast<float>(i), 3.0f, 1.2f, 0.4f));
        tyres.push_back(Tyre(3, 0, 1.0f, 1.0f, 0.3f, 0.5f));
        tyres.push_back(Tyre(2, 1, 0.7f * static_cast<float>(i), 0.5f, 0.3f, 0.5f));
        tyres.push_back(Tyre(1, 2, -0.3f * static_cast<float>(i), 0.25f, 0.3f, 0.5f));
    }
    // Both fill modes are checked, since filled tyres produce areas where unfilled ones produce
    // outlines.
    for (const bool filled : {false, true}) {
        CSODefGadgetDataWheel record;
        record.wheels = tyres;
        CBlockDescriptor together;
        DrawTyresPlan(record, together, SCadStyle(0xFF, 0), SCadStyle(0xFF00, 0), filled, "gear");
        // One block filled by one call per tyre. The comparison index by index therefore needs the
        // combined call to emit each tyre's entities, copies included, in the same order.
        CBlockDescriptor alone;
        for (const SSODefWheel& tyre : tyres) {
            CSODefGadgetDataWheel single;
            single.wheels = {tyre};
            DrawTyresPlan(single, alone, SCadStyle(0xFF, 0), SCadStyle(0xFF00, 0), filled, "gear");
        }
        ASSERT_EQ(together.GetCount(), alone.GetCount()) << filled;
        for (std::size_t i = 0; i < alone.GetCount(); ++i) {
            const int index = static_cast<int>(i);
            const CCadEntity& got = together.GetEntity(index);
            const CCadEntity& expected = alone.GetEntity(index);
            EXPECT_EQ(got.DumpText(), expected.DumpText()) << filled << i;
            EXPECT_TRUE(SamePath(got.GetPolyLine(), expected.GetPolyLine())) << filled << i;
            EXPECT_TRUE(SamePath(got.GetArea().GetOuter(), expected.GetArea().GetOuter())) << filled << i;
            // The raw line geometry is compared by bytes as well, so differences in signed zeros
            // are caught.
            EXPECT_EQ(std::memcmp(&got.GetGeometry().line, &expected.GetGeometry().line, sizeof(SCadLine)),
                      0);
        }
    }
}

TEST(TyreDrawing, MirrorCopiesAreTheTyreMovedAsTransformFromMovesIt) {
    // The copies are moved without reading the translation's angle back; they must come out as the
    // block's own TransformFrom leaves them, signed zeros included.
    const auto translation = [](double x, double y) {
        CMatrix3D m;
        m.ResetToTranslation(x, y);
        return m;
    };
    for (const bool filled : {false, true}) {
        for (const int kind : {1, 2, 3, 4}) {
            for (const float x : {0.0f, -0.0f, 1.25f, -2.5f}) {
                for (const float y : {0.0f, -0.0f, 0.75f, -1.5f}) {
                    for (const int mirror : {1, 2, 3}) {
                        CSODefGadgetDataWheel plain;
                        plain.wheels = {Tyre(kind, 0, x, y, 1.2f, 0.4f)};
                        CBlockDescriptor expected;
                        DrawTyresPlan(plain, expected, SCadStyle(0xFF, 0), SCadStyle(0xFF00, 0), filled, "g");
                        // The count for the unmirrored tyre; only the copies after it are
                        // compared.
                        const std::size_t own = expected.GetCount();
                        // Duplicates every entity present, including earlier copies, then moves
                        // only the duplicates from index end onward. Mirror 3 therefore gives the
                        // tyre, its y-copy, and x-copies of both.
                        const auto copy = [&](const CMatrix3D& move) {
                            const std::size_t end = expected.GetCount();
                            for (std::size_t i = 0; i < end; ++i) {  // the earlier copies too
                                expected.AddEntity(expected.GetEntity(static_cast<int>(i)));
                            }
                            expected.TransformFrom(move, end);
                        };
                        // Mirror codes 1 and 3 copy across x = 0 by moving -2y. For y = 0.75 the
                        // copy lands at -0.75. For y = -0.0 the move is +0.0, which is where
                        // signed zeros can differ.
                        if (mirror != 2) {
                            copy(translation(0.0, -2.0 * static_cast<double>(y)));
                        }
                        // Mirror codes 2 and 3 copy across y = 0 by moving -2x.
                        if (mirror != 1) {
                            copy(translation(-2.0 * static_cast<double>(x), 0.0));
                        }
                        CSODefGadgetDataWheel mirrored;
                        mirrored.wheels = {Tyre(kind, mirror, x, y, 1.2f, 0.4f)};
                        CBlockDescriptor got;
                        DrawTyresPlan(mirrored, got, SCadStyle(0xFF, 0), SCadStyle(0xFF00, 0), filled, "g");
                        ASSERT_EQ(got.GetCount(), expected.GetCount());
                        for (std::size_t i = own; i < got.GetCount(); ++i) {
                            const CCadEntity& a = got.GetEntity(static_cast<int>(i));
                            const CCadEntity& b = expected.GetEntity(static_cast<int>(i));
                            const std::string where = std::to_string(kind) + " " + std::to_string(x) + " " +
                                                      std::to_string(y) + " " + std::to_string(mirror);
                            EXPECT_EQ(a.DumpText(), b.DumpText()) << where;
                            EXPECT_EQ(
                                std::memcmp(&a.GetGeometry().line, &b.GetGeometry().line, sizeof(SCadLine)),
                                0)
                                << where;
                            // Elevation is compared by bits too, since copies must keep it
                            // exactly.
                            EXPECT_EQ(std::memcmp(&a.GetGeometry().elevation, &b.GetGeometry().elevation,
                                                  sizeof(double)),
                                      0)
                                << where;
                            EXPECT_TRUE(SamePath(a.GetPolyLine(), b.GetPolyLine())) << where;
                            EXPECT_TRUE(SamePath(a.GetArea().GetOuter(), b.GetArea().GetOuter())) << where;
                        }
                    }
                }
            }
        }
    }
}

TEST(TyreDrawing, TranslateFromGivesWhatTransformFromGivesForEveryKindFromTheFirst) {
    // A block holding more than the tyre kinds past `first` is moved by TransformFrom itself; the
    // entity before `first` stays where it is.
    for (const bool withText : {false, true}) {
        // Lines with -0.0 ends, a polyline, an area built on that polyline and optionally a text
        // give TranslateFrom a mix of entity kinds to move.
        CBlockDescriptor block;
        block.AddLine(CQM2DPoint(-0.0, 0.0), CQM2DPoint(1.0, -2.0), SCadStyle(), "before");
        block.AddLine(CQM2DPoint(-0.0, -0.0), CQM2DPoint(0.5, -0.25), SCadStyle(), "l");
        CCadPolyLine& path = block.AddPolyLine(-1.0, SCadStyle(), "p", -2, "");
        path.ResetToTranslation(0.25, -0.75);
        path.LineTo(1.0, 0.0);
        block.AddPolygonArea(SCadStyle(1, 0), "a", -1).SetOuter(path);
        if (withText) {
            block.AddText(0.5, CQM2DPoint(1.0, 2.0), 0.0, "t", SCadStyle(), "t");
        }
        // The copy is taken before either move, so both blocks start identical.
        CBlockDescriptor expected = block;
        CMatrix3D move;
        // An x move of -0.0 checks that signed zeros come out the same both ways.
        move.ResetToTranslation(-0.0, 3.5);
        expected.TransformFrom(move, 1);
        TranslateFrom(block, 1, -0.0, 3.5);
        for (std::size_t i = 0; i < block.GetCount(); ++i) {
            const CCadEntity& a = block.GetEntity(static_cast<int>(i));
            const CCadEntity& b = expected.GetEntity(static_cast<int>(i));
            EXPECT_EQ(a.DumpText(), b.DumpText()) << i;
            EXPECT_EQ(std::memcmp(&a.GetGeometry().line, &b.GetGeometry().line, sizeof(SCadLine)), 0) << i;
            EXPECT_EQ(std::memcmp(&a.GetGeometry().elevation, &b.GetGeometry().elevation, sizeof(double)), 0)
                << i;
            EXPECT_TRUE(SamePath(a.GetPolyLine(), b.GetPolyLine())) << i;
            EXPECT_TRUE(SamePath(a.GetArea().GetOuter(), b.GetArea().GetOuter())) << i;
        }
        // Entity 0 sits before index 1 and keeps its end y of exactly -2.0, untouched by the 3.5
        // move.
        EXPECT_EQ(block.GetEntity(0).GetGeometry().line.toY, -2.0);
    }
}
