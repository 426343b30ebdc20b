#include "vehicles/cad/cad_helicopter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/testing/block_dump.h"
#include "testing/same_bytes.h"
#include "vehicles/cad/tests/helicopter_fixtures.h"
#include "vehicles/library/factory_registry.h"

using heli_test::Count;
using heli_test::Elevations;
using heli_test::SDrawnHelicopter;

namespace {

void Extents(const CBlockDescriptor& block, CQM2DPoint& lo, CQM2DPoint& hi) {
    block.GetExtents(lo, hi);
}

// The circles of the block with the radius (within 1 mm).
int CirclesOfRadius(const CBlockDescriptor& block, double radius) {
    int n = 0;
    for (const CCadEntity& e : block.GetEntities()) {
        n += e.GetKind() == eCircle && std::fabs(e.GetGeometry().circle.radius - radius) < 1e-3 ? 1 : 0;
    }
    return n;
}

void ExpectPointNear(const CQM2DPoint& point, double x, double y) {
    EXPECT_NEAR(point.x, x, 1e-9);
    EXPECT_NEAR(point.y, y, 1e-9);
}

CMatrix3D Placement(double x, double y, double heading) {
    CMatrix3D m;
    m.ResetToTranslation(x, y);
    m.RotateZ(heading);
    return m;
}

}  // namespace

// Sample H145 (skids) with every area shown: the ICAO sizes, placed by the body matrix, and no FAA
// outline, fill or label while the ICAO areas draw theirs.
TEST(HelicopterDrawing, SampleH145AreasArePlacedByTheBody) {
    SDrawnHelicopter h145("H145");
    heli_test::ShowAllAreas(h145.attr);
    const CSODefCadHelicopter cad = h145.Cad();
    CBlockDescriptor outlines;
    cad.DrawGroundAreas(5, outlines);
    ASSERT_EQ(outlines.GetCount(), 6u);
    const double expectedHalfWidths[] = {45.0, 13.64, 0.4 * 13.64 + 8.184, 8.184, 6.82, 5.6606};
    for (int i = 0; i < 6; ++i) {
        CQM2DPoint lo(1e300, 1e300);
        CQM2DPoint hi(-1e300, -1e300);
        outlines.GetEntity(i).GetPolyLine().AddToExtents(lo, hi);
        EXPECT_NEAR(hi.y, expectedHalfWidths[i], 1e-4) << i;
        if (i == 0) {
            EXPECT_NEAR(hi.x - lo.x, 133.64, 1e-4);  // SA-IMC 133.64 by 90
            EXPECT_NEAR(hi.y - lo.y, 90.0, 1e-9);
        }
    }

    h145.calc->SolvePose(Placement(10.0, 5.0, std::numbers::pi / 2.0), CPoint3D(0, 0, 0),
                         GetUndefinedCentre());
    bool ok = false;
    const CBlockDescriptor plan = h145.Draw(1, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Count(plan, ePolyLine, "ICAO"), 6);
    EXPECT_EQ(Count(plan, eArea, "ICAO"), 6);
    EXPECT_EQ(Count(plan, eText, "ICAO"), 12);
    EXPECT_EQ(Count(plan, ePolyLine, "FAA") + Count(plan, eArea, "FAA") + Count(plan, eText, "FAA"), 0);
    CQM2DPoint lo;
    CQM2DPoint hi;
    Extents(plan, lo, hi);  // the SA-IMC box turned by 90 degrees about (10, 5)
    EXPECT_NEAR(lo.x, 10.0 - 45.0, 1e-6);
    EXPECT_NEAR(hi.x, 10.0 + 45.0, 1e-6);
    EXPECT_NEAR(hi.y - lo.y, 133.64, 1e-4);

    // Without ICAO areas the FAA set stands in.
    for (SSODefHeliAreaItem& item : h145.attr.m_areas) {
        item.state = item.areaId < 20 ? 1 : 2;
    }
    const CBlockDescriptor faa = h145.Draw();
    EXPECT_EQ(Count(faa, ePolyLine, "FAA"), 5);
    EXPECT_EQ(Count(faa, eText, "FAA"), 10);
}

// The page's styles on preset 1: the AW139 draws two nose and two main tyres, the H145 none; both
// show the rotor disc.
TEST(HelicopterDrawing, SamplePlansShowWheelsAndRotorDisc) {
    struct Case {
        const char* name;
        int tyres;
        double rotorDiameter;
    };
    for (const Case c : {Case{"AW139", 4, 13.8}, Case{"H145", 0, 11.0}}) {
        SDrawnHelicopter heli(c.name);
        bool ok = false;
        const CBlockDescriptor plan = heli.Draw(1, &ok);
        ASSERT_TRUE(ok) << c.name;
        SDrawnHelicopter bare(c.name);
        bare.attr.SetItemStyle(7, SCadStyle());
        const CBlockDescriptor withoutWheels = bare.Draw();
        // Filled tyres are areas; the page fills them because key 3 is set.
        EXPECT_EQ(Count(plan, eArea) - Count(withoutWheels, eArea), c.tyres) << c.name;
        EXPECT_EQ(CirclesOfRadius(plan, c.rotorDiameter / 2.0), 1) << c.name;
        // Preset 1 lists the ICAO areas without drawing them.
        EXPECT_EQ(Count(plan, ePolyLine), 1) << c.name;  // the outline alone
    }
}

TEST(HelicopterDrawing, PlanLayerCases) {
    {  // Drawing state 1: the ground areas alone, placed; the full view draws nothing.
        SDrawnHelicopter heli("AW139");
        heli_test::ShowAllAreas(heli.attr);
        heli.attr.m_showState = 1;
        heli.calc->SolvePose(Placement(3.0, 0.0, 0.0), CPoint3D(0, 0, 0), GetUndefinedCentre());
        bool ok = false;
        const CBlockDescriptor plan = heli.Draw(1, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(plan.GetCount(), 6u + 6u + 12u);
        EXPECT_EQ(Count(plan, ePolyLine, "ICAO"), 6);
        CQM2DPoint lo;
        CQM2DPoint hi;
        Extents(plan, lo, hi);
        EXPECT_NEAR((lo.x + hi.x) / 2.0, 3.0 + 1.0, 1e-6);  // rotor at x 1, moved by 3
        CBlockDescriptor full;
        EXPECT_TRUE(heli.Cad().DrawFullView(full, true));
        EXPECT_TRUE(full.IsEmpty());
    }
    {  // Skids: no wheel layer even with key 7, the body matrix alone but in mode 4.
        SDrawnHelicopter heli("H145");
        const CSODefCadHelicopter cad = heli.Cad();
        std::vector<std::shared_ptr<CBlockDescriptor>> layers;
        ASSERT_TRUE(cad.GetLayerDrawings(layers));
        EXPECT_EQ(layers.size(), 1u);
        std::vector<CMatrix3D> matrices;
        for (const int mode : {1, 2, 3}) {
            heli.attr.SetDisplayMode(mode);
            cad.GetPartMatrices(matrices);
            EXPECT_EQ(matrices.size(), 1u) << mode;
        }
        heli.attr.SetDisplayMode(1);
        heli.attr.m_alternateView = 1;  // forced block view
        cad.GetPartMatrices(matrices);
        EXPECT_EQ(matrices.size(), 2u);
    }
    {  // Wheeled without key 7: two layer blocks, the body matrix alone.
        SDrawnHelicopter heli("AW139");
        heli.attr.SetItemStyle(7, SCadStyle());
        const CSODefCadHelicopter cad = heli.Cad();
        std::vector<std::shared_ptr<CBlockDescriptor>> layers;
        layers.push_back(std::make_shared<CBlockDescriptor>());  // kept: the list is appended to
        ASSERT_TRUE(cad.GetLayerDrawings(layers));
        ASSERT_EQ(layers.size(), 3u);
        EXPECT_EQ(Count(*layers[2], eArea), 2);  // the two steered tyres, filled
        std::vector<CMatrix3D> matrices;
        cad.GetPartMatrices(matrices);
        EXPECT_EQ(matrices.size(), 1u);
        heli.attr.SetItemStyle(7, heli_test::Drawn(0));
        cad.GetPartMatrices(matrices);
        EXPECT_EQ(matrices.size(), 2u);
    }
    {  // Key 4 drawn while the data hold no (1, 7): false, the target as it was.
        SDrawnHelicopter heli("AW139");
        heli.attr.SetItemStyle(4, heli_test::Drawn(0x0000FF));
        CBlockDescriptor target;
        target.AddLineXY(SCadStyle(), "kept", 0, 0, 1, 1);
        const CSODefCadHelicopter cad = heli.Cad();
        EXPECT_FALSE(cad.DrawAllLayers(target, true));
        ASSERT_EQ(target.GetCount(), 1u);
        EXPECT_EQ(target.GetEntity(0).GetLayerText(), "kept");
        std::vector<std::shared_ptr<CBlockDescriptor>> layers;
        EXPECT_FALSE(cad.GetLayerDrawings(layers));
        EXPECT_TRUE(layers.empty());
    }
    {  // Not expanded: the outline and the details are single named inserts.
        SDrawnHelicopter heli("AW139");
        heli.attr.m_labelText = "heli";
        const CSODefCadHelicopter cad = heli.Cad();
        const std::string id = std::to_string(heli.data->m_objectInfo.Handle.GetId());
        CBlockDescriptor outline;
        ASSERT_TRUE(cad.DrawPlanOutline(outline, false));
        ASSERT_EQ(outline.GetCount(), 1u);
        EXPECT_EQ(outline.GetEntity(0).GetKind(), eInsert);
        EXPECT_STREQ(outline.GetEntity(0).GetGeometry().insert.name, ("2." + id + ".1.5").c_str());
        EXPECT_EQ(outline.GetEntity(0).GetLayerText(), "heli");
        CBlockDescriptor details;
        ASSERT_TRUE(cad.DrawPlanDetails(details, false));
        ASSERT_EQ(details.GetCount(), 1u);
        EXPECT_STREQ(details.GetEntity(0).GetGeometry().insert.name, ("2." + id + ".1.4").c_str());
        CBlockDescriptor placed;
        heli.calc->SolvePose(Placement(2.0, 1.0, 0.5), CPoint3D(0, 0, 0), GetUndefinedCentre());
        ASSERT_TRUE(cad.DrawOutline(placed));
        EXPECT_NEAR(GetInsertMatrix(placed.GetEntity(0).GetGeometry().insert).GetAngleZ(), 0.5, 1e-12);
    }
}

// The plan is its layers in their order (area fills, fill, wheels, details, extra layers, labels,
// outline, area outlines), each styled as its own builder styles it, after what the target held,
// all placed by the body. Every layer is drawn here, and the outlines come from the FAA set.
TEST(HelicopterDrawing, PlanIsItsLayersInOrderEachStyledAsItsOwn) {
    std::vector<SDrawingElement> extra{{1, 7, {}}, {1, 2, {}}};
    AddRectangle(extra[0].prims, CPoint2D(-2.0, -0.5), CPoint2D(2.0, 0.5));
    extra[1].prims.push_back(LinePrim(CPoint2D(-3.0, 0.0), CPoint2D(3.0, 0.0)));
    SDrawnHelicopter heli("AW139", extra);
    heli_test::ShowAllAreas(heli.attr);
    for (const int id : {2, 3, 4, 5, 6, 7}) {
        heli.attr.GetAreaLabel(id).style = SCadStyle();  // no ICAO outline: the FAA set stands in
    }
    heli.attr.SetItemStyle(4, heli_test::Drawn(0x0000FF));
    heli.attr.SetItemStyle(5, heli_test::Drawn(0x00FF00));
    heli.attr.m_labelText = "body";
    heli.attr.m_display.text = "outline";
    heli.attr.m_display.code = 9;
    heli.calc->SolvePose(Placement(2.0, 1.0, 0.5), CPoint3D(0, 0, 0), GetUndefinedCentre());
    const CSODefCadHelicopter cad = heli.Cad();
    for (const bool expand : {true, false}) {
        CBlockDescriptor expected;
        expected.AddLineXY(SCadStyle(), "kept", 0, 0, 1, 1);
        CBlockDescriptor drawn = expected;
        CBlockDescriptor outline;
        CBlockDescriptor details;
        CBlockDescriptor fill;
        CBlockDescriptor wheels;
        CBlockDescriptor extraLayers;
        ASSERT_TRUE(cad.DrawPlanOutline(outline, expand) && cad.DrawPlanDetails(details, expand) &&
                    cad.DrawPlanFill(fill) && cad.DrawPlanWheels(wheels) &&
                    cad.DrawPlanExtraLayers(extraLayers));
        CBlockDescriptor areas[3];
        const int passes[3] = {100, 7, 5};
        for (int i = 0; i < 3; ++i) {
            cad.DrawGroundAreas(passes[i], areas[i]);
            if (areas[i].IsEmpty()) {
                cad.DrawFaaGroundAreas(passes[i], areas[i]);
            }
        }
        EXPECT_EQ(Count(areas[2], ePolyLine, "FAA"), 5);
        for (CBlockDescriptor* layer :
             {&areas[0], &fill, &wheels, &details, &extraLayers, &areas[1], &outline, &areas[2]}) {
            expected.Append(*layer);
        }
        expected.Transform(heli.calc->GetHelicopterPose().body);
        ASSERT_TRUE(cad.DrawAllLayers(drawn, expand));
        EXPECT_SAME_BYTES(DumpBlock(drawn), DumpBlock(expected)) << expand;
    }
}

// The second extra plan layer, stored drawing (1, 2), is drawn in the pen of style key 5 whenever
// that key is set, whatever key 4 (the first extra layer's) holds, on the body's layer and placed by
// the body; a helicopter without that drawing draws without it. The plan and the layer drawings
// agree.
TEST(HelicopterDrawing, SecondExtraPlanLayerFollowsItsOwnKey) {
    constexpr std::uint32_t kFirstPen = 0x0000FF;
    constexpr std::uint32_t kSecondPen = 0x00FF00;
    std::vector<SDrawingElement> extra{{1, 7, {}}, {1, 2, {}}};
    AddRectangle(extra[0].prims, CPoint2D(-2.0, -0.5), CPoint2D(2.0, 0.5));
    extra[1].prims.push_back(LinePrim(CPoint2D(-3.0, 0.25), CPoint2D(3.0, 0.25)));
    // The lines of the block in the pen, on the body's layer.
    const auto linesIn = [](const CBlockDescriptor& block, std::uint32_t colour) {
        std::vector<const CCadEntity*> lines;
        for (const CCadEntity& e : block.GetEntities()) {
            if (e.GetKind() == eLine && e.GetPenStyle() == heli_test::Drawn(colour) &&
                e.GetLayerText() == "body") {
                lines.push_back(&e);
            }
        }
        return lines;
    };
    struct SCase {
        const char* name;
        bool firstKey;
        bool secondKey;
        bool secondStored;
        std::size_t firstLines;
        std::size_t secondLines;
    };
    const SCase cases[] = {
        {"both keys", true, true, true, 4, 1},
        {"the second key alone", false, true, true, 0, 1},
        {"the first key alone", true, false, true, 4, 0},
        {"the second key without its drawing", true, true, false, 4, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SDrawnHelicopter heli("AW139", c.secondStored ? extra : std::vector<SDrawingElement>{extra[0]});
        ASSERT_EQ(heli.data->GetDrawing(1, 2).IsEmpty(), !c.secondStored);
        heli.attr.m_labelText = "body";
        if (c.firstKey) {
            heli.attr.SetItemStyle(4, heli_test::Drawn(kFirstPen));
        }
        if (c.secondKey) {
            heli.attr.SetItemStyle(5, heli_test::Drawn(kSecondPen));
        }
        heli.calc->SolvePose(Placement(2.0, 1.0, std::numbers::pi / 2.0), CPoint3D(0, 0, 0),
                             GetUndefinedCentre());
        bool ok = false;
        const CBlockDescriptor plan = heli.Draw(1, &ok);
        ASSERT_TRUE(ok);
        std::vector<std::shared_ptr<CBlockDescriptor>> layers;
        ASSERT_TRUE(heli.Cad().GetLayerDrawings(layers));
        ASSERT_FALSE(layers.empty());
        EXPECT_EQ(linesIn(plan, kFirstPen).size(), c.firstLines);
        EXPECT_EQ(linesIn(*layers[0], kFirstPen).size(), c.firstLines);
        EXPECT_EQ(linesIn(*layers[0], kSecondPen).size(), c.secondLines);
        const std::vector<const CCadEntity*> second = linesIn(plan, kSecondPen);
        ASSERT_EQ(second.size(), c.secondLines);
        if (!second.empty()) {
            // (-3, 0.25)-(3, 0.25) turned a quarter and moved by (2, 1).
            ExpectPointNear(second[0]->GetStartPoint(), 1.75, -2.0);
            ExpectPointNear(second[0]->GetEndPoint(), 1.75, 4.0);
        }
    }
}

// Elevations exist only where the data hold them: a writer-made AW139 with both views draws them in
// modes 2 and 3 (side view mirrored at heading 0); without them every mode is the plan.
TEST(HelicopterDrawing, ElevationsOnlyWhereTheDataHoldThem) {
    SDrawnHelicopter withViews("AW139", Elevations());
    withViews.data->m_objectInfo.Flags |= 0x400000 | 0x800000;
    heli_test::ShowAllAreas(withViews.attr);
    bool ok = false;
    CQM2DPoint lo;
    CQM2DPoint hi;
    const CBlockDescriptor front = withViews.Draw(2, &ok);
    ASSERT_TRUE(ok);
    Extents(front, lo, hi);
    EXPECT_NEAR(lo.x, -1.5, 1e-6);
    EXPECT_NEAR(hi.x, 1.5, 1e-6);
    EXPECT_NEAR(hi.y, 4.0, 1e-6);
    EXPECT_EQ(Count(front, ePolyLine, "ICAO"), 0);  // no ground areas
    const CBlockDescriptor side = withViews.Draw(3, &ok);
    ASSERT_TRUE(ok);
    Extents(side, lo, hi);
    EXPECT_NEAR(lo.x, -5.0, 1e-6);  // x negated
    EXPECT_NEAR(hi.x, 8.0, 1e-6);
    EXPECT_NEAR(hi.y, 4.5, 1e-6);

    SDrawnHelicopter plain("AW139");
    heli_test::ShowAllAreas(plain.attr);
    const std::string plan = DumpBlock(plain.Draw(1));
    EXPECT_SAME_BYTES(DumpBlock(plain.Draw(2)), plan);
    EXPECT_SAME_BYTES(DumpBlock(plain.Draw(3)), plan);
    EXPECT_SAME_BYTES(DumpBlock(withViews.Draw(4)), DumpBlock(withViews.Draw(1)));
}

TEST(HelicopterDrawing, InsideTestUsesTheOutlineBoxInPose) {
    SDrawnHelicopter heli("AW139");
    const CSODefCadHelicopter cad = heli.Cad();
    EXPECT_TRUE(cad.IsPointInside(CQM2DPoint(0.5, 0.1)));
    EXPECT_FALSE(cad.IsPointInside(CQM2DPoint(30.0, 0.0)));
    heli.calc->SolvePose(Placement(30.0, 0.0, 0.0), CPoint3D(0, 0, 0), GetUndefinedCentre());
    EXPECT_TRUE(cad.IsPointInside(CQM2DPoint(30.5, 0.1)));
    EXPECT_FALSE(cad.IsPointInside(CQM2DPoint(0.5, 0.1)));
}

// The drawing registry makes the helicopter's drawing, and its slots draw what the class draws.
TEST(HelicopterDrawing, RegistryMakesTheDrawingBehindTheSlots) {
    SDrawnHelicopter heli("AW139");
    std::unique_ptr<CSODefCadVehicle> made = MakeCadVehicle(*heli.calc);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), CSODefCadHelicopter::kClassId);
    EXPECT_EQ(made->GetCalcVehicle(), heli.calc.get());
    EXPECT_EQ(made->GetModifiableCalcVehicle(), heli.calc.get());
    const CSODefCadVehicleIface& slots = *made;
    CBlockDescriptor view;
    ASSERT_TRUE(slots.DrawView(view, true));
    EXPECT_SAME_BYTES(DumpBlock(view), DumpBlock(heli.Draw(1)));
}
