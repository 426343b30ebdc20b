// Truck, trailer, tow-bar and combination drawings on small fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/testing/block_dump.h"
#include "testing/same_bytes.h"
#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_combination.h"
#include "vehicles/cad/cad_towbar.h"
#include "vehicles/cad/cad_trailer.h"
#include "vehicles/cad/cad_truck.h"
#include "vehicles/cad/testing/peers.h"
#include "vehicles/cad/tests/ground_drawing_fixtures.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/testing/test_library_source.h"

namespace {

using namespace drawing_fixture;

// Builds trucks, trailers, tow-bars and combinations from drawing fixtures, prepares their
// attributes for a view mode, and checks what the CAD drawing classes write into a block. The
// checks cover which views draw, how many entities of each kind appear, insert names and layers,
// extents after a transform, the drawbar in side elevation, part-shape requests, cached wheel
// drawings, coupling matrices and registry-made drawings. The SDrawn helpers keep data, attributes
// and calc together, because each calc is built from its data and attributes, and several tests
// change the attributes afterwards and expect the drawing to follow. Extents only forwards to
// GetExtents, so the tests can read the low and high corners through reused locals.
void Extents(const CBlockDescriptor& block, CQM2DPoint& lo, CQM2DPoint& hi) {
    block.GetExtents(lo, hi);
}

// Member order matters here. data and attr are declared before calc, so they are built before it
// and destroyed after it. Tests change attr after calc exists and expect the drawing to see the
// change.
struct SDrawnTruck {
    std::unique_ptr<CSODefDataTruck> data = DrawnTruck(601);
    CSODefAttrTruckAndTrailer attr;
    std::unique_ptr<CSODefCalcTruck> calc;
    SDrawnTruck(int mode, bool wheels = false, bool fill = false) {
        Prepare(attr, mode, wheels, fill);
        calc = std::make_unique<CSODefCalcTruck>(*data, attr);
    }
};

// The same layout as SDrawnTruck, built on trailer fixture 301.
struct SDrawnTrailer {
    std::unique_ptr<CSODefDataTrailer> data = DrawnTrailer(301);
    CSODefAttrTruckAndTrailer attr;
    std::unique_ptr<CSODefCalcTrailer> calc;
    SDrawnTrailer(int mode, bool wheels = false, bool fill = false) {
        Prepare(attr, mode, wheels, fill);
        calc = std::make_unique<CSODefCalcTrailer>(*data, attr);
    }
};

// One row per case of the view dispatch, on both kinds.
TEST(GroundVehicleDrawing, ViewDispatchByModeStateAndFlag) {
    struct Case {
        const char* name;
        int mode;
        int state;
        bool blockFlag;
        bool result;
        bool drawsSomething;
    };
    // Each row pairs the return value with whether anything is drawn. Front elevation (mode 2)
    // returns false with an empty block, while state 0 returns true with an empty block, so "not
    // drawn" and "failed" are told apart.
    const Case cases[] = {
        {"plan", 1, 2, false, true, true},
        {"front elevation is not drawn", 2, 2, false, false, false},
        {"not ready", 1, 0, false, true, false},
        {"mode 4 without the block flag draws the plan", 4, 2, false, true, true},
        {"side elevation", 3, 2, false, true, true},
    };
    // The truck goes through DrawView and the trailer through DrawFullView, and both kinds must
    // give the same result for each row.
    for (const Case& c : cases) {
        SDrawnTruck truck(c.mode);
        // The state is set after the calc is built, so the drawing must read it at draw time.
        truck.attr.m_showState = c.state;
        SDrawnTrailer trailer(c.mode);
        trailer.attr.m_showState = c.state;
        CBlockDescriptor truckBlock;
        CBlockDescriptor trailerBlock;
        EXPECT_EQ(CSODefCadTruck(*truck.calc).DrawView(truckBlock, true), c.result) << c.name;
        EXPECT_EQ(CSODefCadTrailer(*trailer.calc).DrawFullView(trailerBlock, true), c.result) << c.name;
        EXPECT_EQ(!truckBlock.IsEmpty(), c.drawsSomething) << c.name;
        EXPECT_EQ(!trailerBlock.IsEmpty(), c.drawsSomething) << c.name;
    }
    // Mode 4 without the flag is the plan view, entity for entity.
    SDrawnTruck plan(1);
    SDrawnTruck alternate(4);
    CBlockDescriptor a;
    CBlockDescriptor b;
    ASSERT_TRUE(CSODefCadTruck(*plan.calc).DrawView(a, true));
    ASSERT_TRUE(CSODefCadTruck(*alternate.calc).DrawView(b, true));
    EXPECT_EQ(a.GetCount(), b.GetCount());
}

TEST(GroundVehicleDrawing, WheelsOnlyWithKeySevenAndFilledWithKeyThree) {
    for (bool wheels : {false, true}) {
        for (bool fill : {false, true}) {
            SDrawnTruck truck(1, wheels, fill);
            CBlockDescriptor block;
            // Counts by kind for the four combinations. Wheels without fill give 0 areas, 4
            // polylines and 16 lines. Wheels with fill give 5 areas, 0 polylines and 16 lines.
            // Neither gives 0, 0 and 4. Fill alone gives 1 area and 4 lines.
            ASSERT_TRUE(CSODefCadTruck(*truck.calc).DrawView(block, true));
            // The outline is four lines (details are off); each of the four tyres adds one outline (an
            // area when filled) and three tread lines; the fill adds one area.
            const int areas = CountKind(block, eArea);
            const int polylines = CountKind(block, ePolyLine);
            EXPECT_EQ(areas, (fill ? 1 : 0) + (wheels && fill ? 4 : 0)) << wheels << fill;
            EXPECT_EQ(polylines, wheels && !fill ? 4 : 0) << wheels << fill;
            EXPECT_EQ(CountKind(block, eLine), 4 + (wheels ? 12 : 0)) << wheels << fill;
        }
    }
}

TEST(GroundVehicleDrawing, ReferencedElementsBecomeNamedInserts) {
    SDrawnTruck truck(1);
    truck.attr.SetItemStyle(2, SCadStyle(0x00FF00, 0));
    CBlockDescriptor block;
    // With expand false, referenced elements stay as inserts, which InsertNames lists by name.
    ASSERT_TRUE(CSODefCadTruck(*truck.calc).DrawView(block, false));
    const std::vector<std::string> names = InsertNames(block);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "2.601.1.4");  // details are appended before the outline
    EXPECT_EQ(names[1], "2.601.1.5");
    // Every entity, inserts and outline lines alike, lands on the "vehicles" layer.
    for (const CCadEntity& entity : block.GetEntities()) {
        EXPECT_EQ(entity.GetLayerText(), "vehicles");
    }
    SDrawnTrailer trailer(1);
    CBlockDescriptor trailerBlock;
    ASSERT_TRUE(CSODefCadTrailer(*trailer.calc).DrawView(trailerBlock, false));
    // The trailer gives two inserts, with the same name pattern as the truck's but carrying its
    // own handle 301.
    EXPECT_EQ(InsertNames(trailerBlock), (std::vector<std::string>{"2.301.1.5", "2.301.21.5"}));
}

TEST(GroundVehicleDrawing, TrailerLayersPairWithPartMatrices) {
    // The bare trailer gives one layer and one matrix per group.
    SDrawnTrailer bare(1);
    // Three steered wheels on the body group.
    SDrawnTrailer steered(1, true);
    for (double y : {1.0, 0.0, -1.0}) {
        steered.data->m_axleGroups[1].wheelsB.sets.push_back(ground_fixture::WheelSet(-2.0, y));
    }
    // The calc is rebuilt because the first one was made before the three wheel sets were added to
    // the data. SetPose then places the new calc at the identity pose.
    steered.calc = std::make_unique<CSODefCalcTrailer>(*steered.data, steered.attr);
    ASSERT_TRUE(steered.calc->SetPose(CMatrix3D()));

    CCadBlockList layers;
    std::vector<CMatrix3D> matrices;
    const CSODefCadTrailer bareDrawing(*bare.calc);
    ASSERT_TRUE(bareDrawing.GetLayerDrawings(layers));
    ASSERT_TRUE(bareDrawing.GetPartMatrices(matrices));
    EXPECT_EQ(layers.size(), 2u);
    ASSERT_EQ(matrices.size(), 2u);
    // Matrix 1 is either the identity or carries the same x translation as group 1's plan matrix.
    EXPECT_TRUE(matrices[1].IsIdentity() ||
                std::fabs(matrices[1](0, 3) - bare.calc->GetGroups()[1].plan()(0, 3)) < 1e-12);

    const CSODefCadTrailer steeredDrawing(*steered.calc);
    ASSERT_TRUE(steeredDrawing.GetLayerDrawings(layers));
    ASSERT_TRUE(steeredDrawing.GetPartMatrices(matrices));
    // Five is the two group layers plus one layer for each of the three added wheels.
    ASSERT_EQ(layers.size(), 5u);
    ASSERT_EQ(matrices.size(), 5u);
    const std::vector<CMatrix3D>& wheels = steered.calc->GetGroups()[1].wheels();
    ASSERT_EQ(wheels.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // Wheel k's layer sits at 2 + k and pairs with the matrix at the same index, whose y
        // translation must equal that wheel's matrix in the group.
        EXPECT_EQ(matrices[2 + k](1, 3), wheels[k](1, 3));
        EXPECT_FALSE(layers[2 + k]->IsEmpty());
    }
}

TEST(GroundVehicleDrawing, SideViewMirrorsAGroupHeadingBackwards) {
    SDrawnTruck forward(3);
    SDrawnTruck backward(3);
    // A half turn about the vertical heads the truck backwards, so its side extents of x -1 to 5
    // become -5 to 1.
    backward.calc->ApplyTransform(PlacementAt(0.0, 0.0, std::numbers::pi));
    CBlockDescriptor a;
    CBlockDescriptor b;
    ASSERT_TRUE(CSODefCadTruck(*forward.calc).DrawView(a, true));
    ASSERT_TRUE(CSODefCadTruck(*backward.calc).DrawView(b, true));
    CQM2DPoint lo;
    CQM2DPoint hi;
    Extents(a, lo, hi);
    EXPECT_NEAR(lo.x, -1.0, 1e-9);
    EXPECT_NEAR(hi.x, 5.0, 1e-9);
    Extents(b, lo, hi);
    EXPECT_NEAR(lo.x, -5.0, 1e-9);  // mirrored: the front now points to -x
    EXPECT_NEAR(hi.x, 1.0, 1e-9);

    SDrawnTrailer trailer(3);
    trailer.calc->ApplyTransform(PlacementAt(0.0, 0.0, std::numbers::pi));
    CBlockDescriptor side;
    ASSERT_TRUE(CSODefCadTrailer(*trailer.calc).DrawView(side, true));
    Extents(side, lo, hi);
    // After the same half turn, the trailer body's group span of -6 to 0.5 is mirrored, reaching
    // about +6.
    EXPECT_GT(hi.x, 5.9);  // the body (x -6 to 0.5 in its group) lies on the +x side
}

// The side elevation draws the drawbar (stored as one line from the pivot to the eye, 2.5 m) from
// its pivot up to the hitch of the unit in front, 0.9 m high, the pivot standing 0.5 m high: the
// drawbar rises by asin(0.4 / 2.5) = 0.1609 rad. Both poses that carry a drawbar agree: the one
// the path step gives behind a truck, and the plan-view pose of a trailer coupled to that truck.
TEST(GroundVehicleDrawing, SideElevationDrawsTheDrawbarUpToTheHitch) {
    constexpr double kHitchZ = 0.9;
    auto truckData = DrawnTruck(601);
    truckData->m_rearCoupling = ground_fixture::Coupling(-1.0, 0.0, kHitchZ, 1);
    truckData->m_objectInfo.Flags |= 0x400;  // hands its hitch on along a path
    CSODefAttrTruckAndTrailer truckAttr;
    Prepare(truckAttr, 3);
    CSODefCalcTruck truck(*truckData, truckAttr);

    for (const bool onPath : {true, false}) {
        const char* name = onPath ? "stepped along a path" : "coupled in the plan";
        auto trailerData = DrawnTrailer(301);
        // The drawing at keys 4, 5 is replaced by one line from (0, 0) to (2.5, 0), giving the
        // drawbar a known length. FindMutable's result is dereferenced directly, so the fixture
        // must hold that drawing.
        trailerData->m_drawings.FindMutable(4, 5)->primitives.prims = {
            LinePrim(CPoint2D(0.0, 0.0), CPoint2D(2.5, 0.0))};
        CSODefAttrTruckAndTrailer trailerAttr;
        Prepare(trailerAttr, 3);
        CSODefCalcTrailer trailer(*trailerData, trailerAttr);
        // Only the front unit and unit code 32 are set. The trailer finds the hitch through the
        // truck it is coupled behind.
        SCalcCoupling coupling;
        coupling.unitCode = 32;
        coupling.front = &truck;
        trailer.SetCoupling(coupling);

        CQM2DPoint hitch;
        if (onPath) {
            // A flat profile from x -40 to 100 at height 0. A distance of 45 puts the truck well
            // inside it.
            ground_fixture::CProfile level({CQM2DPoint(-40.0, 0.0), CQM2DPoint(100.0, 0.0)});
            SPathPosition position;
            position.path = level.Get();
            position.distance = 45.0;
            ASSERT_TRUE(truck.FollowPathStep(position));
            // After the truck's step, the position's pose is read as the hitch, x from column 3
            // row 0 and height from row 2.
            hitch = CQM2DPoint(position.pose(0, 3), position.pose(2, 3));
            ASSERT_NEAR(hitch.y, kHitchZ, 1e-6);
            // The trailer steps from the position the truck's step left, so it starts from that
            // hitch.
            ASSERT_TRUE(trailer.FollowPathStep(position));
        } else {
            truck.SolveWheelPoses(CMatrix3D(), CPoint3D(), CQM2DPoint(0.0, ground_fixture::kStraight));
            // The eye (x 3 of the drawbar group) at the hitch (x -1); the pitched drawbar reaches
            // 0.5 + 2.5 cos 0.1609 = 2.9678 ahead of the group's origin.
            SSteeringInput straight;
            ASSERT_TRUE(
                trailer.PlaceAtLocation(CQM2DLocation(-4.0, 0.0, 0.0), CQM2DPoint(0.0, 0.0), 16, straight));
            hitch = CQM2DPoint(-4.0 + 2.9678, kHitchZ);
        }
        // The pivot is read from group 0's elevation matrix, x and height, and must stand 0.5 high
        // in both poses.
        const CMatrix3D& elevation = trailer.GetGroups()[0].elevation();
        const CQM2DPoint pivot(elevation(0, 3), elevation(2, 3));
        ASSERT_NEAR(pivot.y, 0.5, 1e-9) << name;

        CBlockDescriptor side;
        ASSERT_TRUE(CSODefCadTrailer(trailer).DrawView(side, true)) << name;
        // The drawbar: the line that starts at the pivot.
        const CCadEntity* drawbar = nullptr;
        // Keeps the last line whose start lies within 1e-6 of the pivot.
        for (const CCadEntity& entity : side.GetEntities()) {
            if (entity.GetKind() == eLine && GetDistance(entity.GetStartPoint(), pivot) < 1e-6) {
                drawbar = &entity;
            }
        }
        ASSERT_NE(drawbar, nullptr) << name;
        // The drawbar's far end must reach the expected hitch within 1 cm in both x and height.
        EXPECT_NEAR(drawbar->GetEndPoint().x, hitch.x, 0.01) << name;
        EXPECT_NEAR(drawbar->GetEndPoint().y, hitch.y, 0.01) << name;
    }
}

TEST(GroundVehicleDrawing, PartShapeRequests) {
    CSODefSxeUserData entry;
    entry.state = 2;
    entry.code = 302;
    entry.text = "contour";
    entry.subItemStyles[1] = SCadStyle(0x0000FF, 0);
    entry.values[3] = 0.3f;
    SDrawnTrailer trailer(1);
    CSODefCadTrailer drawing(*trailer.calc);
    SPartShape shape;
    // The same contour entry is refused for part 16 and answered for part 17.
    EXPECT_FALSE(drawing.GetPartShape(16, entry, nullptr, shape));  // the front group
    EXPECT_TRUE(drawing.GetPartShape(17, entry, nullptr, shape));   // the last group
    EXPECT_EQ(shape.scale, 0.5);
    EXPECT_EQ(shape.closed, 1);
    EXPECT_FALSE(shape.shape.IsEmpty());
    // Code 305 is refused, yet the entry's fourth value, 0.3, is still copied into value.
    entry.code = 305;
    SPartShape other;
    EXPECT_FALSE(drawing.GetPartShape(17, entry, nullptr, other));
    EXPECT_FLOAT_EQ(static_cast<float>(other.value), 0.3f);
}

TEST(GroundVehicleDrawing, TruckWheelDrawingsAreKeptBetweenCalls) {
    SDrawnTruck truck(1, true);
    // A single drawing object is used for both calls, so anything it keeps between calls carries
    // over.
    const CSODefCadTruck drawing(*truck.calc);
    CBlockDescriptor first;
    ASSERT_TRUE(drawing.DrawView(first, true));
    // After the first draw, two wheel drawings are kept at index 0 and two at index 1.
    EXPECT_EQ(STruckDrawingPeer::GetCachedWheelCount(drawing, 0), 2u);
    EXPECT_EQ(STruckDrawingPeer::GetCachedWheelCount(drawing, 1), 2u);
    // The style change after the first draw is not picked up by the kept wheel drawings.
    truck.attr.SetItemStyle(7, SCadStyle(0x00FFFF, 0));
    CBlockDescriptor second;
    ASSERT_TRUE(drawing.DrawView(second, true));
    // The wheels keep the colour of the first drawing.
    bool oldColour = false;
    for (const CCadEntity& entity : second.GetEntities()) {
        oldColour = oldColour || entity.GetPenStyle().colour == 0x202020;
    }
    EXPECT_TRUE(oldColour);
}

TEST(GroundVehicleDrawing, CouplingMatrixTurnsByThePitchBetweenTheUnits) {
    auto truckData = DrawnTruck(601);
    auto trailerData = DrawnTrailer(301);
    truckData->m_rearCoupling.extraDrawing = 0.0f;
    CSODefAttrTruckAndTrailer truckAttr;
    CSODefAttrTruckAndTrailer trailerAttr;
    Prepare(truckAttr, 3);
    Prepare(trailerAttr, 3);
    CSODefCalcTruck truck(*truckData, truckAttr);
    CSODefCalcTrailer trailer(*trailerData, trailerAttr);
    // The coupling is copied out, given the trailer as its rear unit and set back, so the truck's
    // coupling refers to this trailer.
    SCalcCoupling coupling = truck.GetCoupling();
    coupling.rear = &trailer;
    truck.SetCoupling(coupling);
    CMatrix3D pitch;
    pitch.RotateY(-0.05);  // the truck's nose up by 0.05 against the trailer
    // The Y angle of truck part 4 minus trailer part 3, taken before any pitch.
    const double before = truck.GetPartMatrix(4).GetAngleY() - trailer.GetPartMatrix(3).GetAngleY();
    // Only the truck is turned, so the difference moves by exactly -0.05.
    truck.ApplyTransform(pitch);
    const double difference = truck.GetPartMatrix(4).GetAngleY() - trailer.GetPartMatrix(3).GetAngleY();
    EXPECT_NEAR(difference - before, -0.05, 1e-12);
    const CMatrix3D m = CSODefCadTruck(truck).GetCouplingMatrix();
    // The coupling matrix turns by the pitch between the units after the transform. It is
    // translated to the stored coupling's x and z.
    EXPECT_NEAR(m.GetAngleY(), difference, 1e-12);
    const SSODefCoupling& c = truckData->m_rearCoupling;
    EXPECT_NEAR(m(0, 3), c.x, 1e-6);
    EXPECT_NEAR(m(2, 3), c.z, 1e-6);
}

// --- Tow-bar ----------------------------------------------------------------------------------------

struct SDrawnTowbar {
    CSODefDataTowbar data;
    CSODefAttrTruckAndTrailer attr;
    std::unique_ptr<CSODefCalcTowbar> calc;
    // The tow-bar's data is built from its handle alone. The mode defaults to plan (1).
    explicit SDrawnTowbar(std::uint32_t id, int mode = 1) : data(CVehHandle(id)) {
        Prepare(attr, mode);
        calc = std::make_unique<CSODefCalcTowbar>(data, attr);
    }
};

TEST(TowbarDrawing, StripWithFillAndLabelPlacedByTheBar) {
    SDrawnTowbar towbar(106001);
    towbar.attr.SetItemStyle(3, SCadStyle(0x808080, 0));
    towbar.attr.SetItemStyle(4, SCadStyle(0x000000, 0));
    CBlockDescriptor local;
    const CSODefCadTowbar drawing(*towbar.calc);
    ASSERT_TRUE(drawing.DrawTowbar(local, false));
    CQM2DPoint lo;
    CQM2DPoint hi;
    Extents(local, lo, hi);
    // For bar 106001, 1.5 long and 0.1 wide, the strip reaches 0.05 past each end and 0.05 to each
    // side. That is half the width.
    EXPECT_NEAR(lo.x, -0.05, 1e-9);
    EXPECT_NEAR(hi.x, 1.55, 1e-9);
    EXPECT_NEAR(hi.y, 0.05, 1e-9);
    EXPECT_EQ(CountKind(local, eArea), 1);
    // The label is the last entity drawn. It sits at mid-length, 0.75, on the bar's axis, with a
    // height of 0.05.
    const CCadEntity& label = local.GetEntities().back();
    ASSERT_EQ(label.GetKind(), eText);
    EXPECT_NEAR(label.GetGeometry().text.x, 0.75, 1e-12);
    EXPECT_NEAR(label.GetGeometry().text.y, 0.0, 1e-12);
    EXPECT_NEAR(label.GetGeometry().text.height, 0.05, 1e-12);

    // The view is the same strip placed by the bar's plan matrix.
    const CMatrix3D placement = PlacementAt(10.0, 5.0, 0.5);
    towbar.calc->ApplyTransform(placement);
    CBlockDescriptor placed;
    ASSERT_TRUE(drawing.DrawView(placed, true));
    const CMatrix3D& p = towbar.calc->GetGroups().front().plan();
    // The label's local point (0.75, 0) is passed through the group's plan matrix after the
    // placement. The placed label must land exactly there.
    const CPoint3D expected = p.TransformPoint2D(CPoint2D(0.75, 0.0));
    EXPECT_NEAR(placed.GetEntities().back().GetGeometry().text.x, expected.x, 1e-9);
    EXPECT_NEAR(placed.GetEntities().back().GetGeometry().text.y, expected.y, 1e-9);
}

TEST(TowbarDrawing, BlockReferenceSymbolsScaleToTheBar) {
    struct Case {
        std::uint32_t id;
        double length;
        double width;
    };
    // Each id is checked against its length and width first, since the insert scales below come
    // from them.
    for (const Case c : {Case{106001, 1.5, 0.1}, Case{116000, 4.0, 0.05}, Case{116003, 4.0, 0.2}}) {
        SDrawnTowbar towbar(c.id, 4);
        EXPECT_NEAR(towbar.data.GetLength(), c.length, 1e-12);
        EXPECT_NEAR(towbar.data.GetWidthValue(), c.width, 1e-12);
        CBlockDescriptor block;
        ASSERT_TRUE(CSODefCadTowbar(*towbar.calc).DrawTowbarBlockReference(block));
        ASSERT_EQ(InsertNames(block), (std::vector<std::string>{"2.100000.10.201", "2.100000.20.201"}));
        const double* bar = block.GetEntities()[0].GetGeometry().insert.matrix;
        const double* end = block.GetEntities()[1].GetGeometry().insert.matrix;
        // The bar insert scales x by length minus 0.18 and y by width over 0.16, and the end
        // insert is shifted by length minus 0.18. For 116000 this gives 3.82 and 0.3125.
        EXPECT_NEAR(bar[0], c.length - 0.18, 1e-12);
        EXPECT_NEAR(bar[5], c.width / 0.16, 1e-12);
        EXPECT_NEAR(end[3], c.length - 0.18, 1e-12);
    }
}

TEST(TowbarDrawing, NeverFailsAndIsNeverHit) {
    SDrawnTowbar towbar(116000);
    // An empty display style still leaves every call below succeeding.
    towbar.attr.m_display.style = SCadStyle();
    const CSODefCadTowbar drawing(*towbar.calc);
    CBlockDescriptor outline;
    EXPECT_TRUE(drawing.DrawOutline(outline));
    EXPECT_TRUE(outline.IsEmpty());
    EXPECT_FALSE(drawing.IsPointInside(CQM2DPoint(1.0, 0.0)));
    CCadBlockList layers;
    ASSERT_TRUE(drawing.GetLayerDrawings(layers));
    // A second call adds a second layer to the list instead of clearing it, so two calls give two
    // layers.
    ASSERT_TRUE(drawing.GetLayerDrawings(layers));
    EXPECT_EQ(layers.size(), 2u);  // appended, not replaced
    // State 0 makes DrawView return true while drawing nothing.
    towbar.attr.m_showState = 0;
    CBlockDescriptor nothing;
    EXPECT_TRUE(drawing.DrawView(nothing, true));
    EXPECT_TRUE(nothing.IsEmpty());
}

// --- Combination ------------------------------------------------------------------------------------

struct SDrawnCombination {
    // The library is declared first, so it outlives the calc. Only the truck and trailer are
    // added. Tow-bar 116000 is built from its handle alone, as SDrawnTowbar shows.
    CTestLibrarySource library;
    std::unique_ptr<CSODefDataTruck> truck = DrawnTruck(601);
    std::unique_ptr<CSODefDataTrailer> trailer = DrawnTrailer(301);
    CSODefDataTempCombination data;
    std::unique_ptr<CSODefCalcCombination> calc;
    SDrawnCombination() {
        EXPECT_TRUE(library.Add(*truck));
        EXPECT_TRUE(library.Add(*trailer));
        EXPECT_TRUE(data.AddUnits(CVehHandle(601), 1));
        EXPECT_TRUE(data.AddUnits(CVehHandle(116000), 1));
        EXPECT_TRUE(data.AddUnits(CVehHandle(301), 1));
        calc = std::make_unique<CSODefCalcCombination>(data, 0);
        auto& attr = *dynamic_cast<CSODefAttrTruckAndTrailer*>(calc->GetModifiableAttributes());
        Prepare(attr, 1);
    }
};

TEST(CombinationDrawing, UnitsByPartCodeAndUnplacedMarker) {
    SDrawnCombination combination;
    ASSERT_EQ(combination.calc->GetUnits().size(), 3u);
    CSODefCadCombination drawing(*combination.calc);

    CSODefSxeUserData entry;
    entry.state = 2;
    entry.code = 302;
    entry.text = "contour";
    entry.subItemStyles[1] = SCadStyle(0x0000FF, 0);
    SPartShape shape;
    // Part code 35 is answered by unit 32, the tow-bar, which gives true without a shape.
    EXPECT_TRUE(drawing.GetPartShape(35, entry, nullptr, shape));
    EXPECT_TRUE(shape.shape.IsEmpty());
    EXPECT_FALSE(drawing.GetPartShape(64, entry, nullptr, shape));  // one past the last unit

    CBlockDescriptor placed;
    // With every unit placed, the full view holds no area.
    ASSERT_TRUE(drawing.DrawFullView(placed, true));
    EXPECT_EQ(CountKind(placed, eArea), 0);

    // A tug that could not stand where it was asked to shows the red disc on its layer.
    class CNowhere : public IPlacementRequest {
    public:
        void GetHeights(const std::vector<CPoint2D>& points, std::vector<SSurfaceHeight>& heights) override {
            (void)points;
            heights.clear();
        }
        bool TestPoint(const CPoint2D&) override { return false; }
        bool IsSkipped() override { return false; }
    } nowhere;
    CSODefCalcVehicle& tug = *combination.calc->GetUnits().front();
    EXPECT_FALSE(tug.CheckPlacement(nowhere, CMatrix3D()));
    ASSERT_TRUE(tug.IsUnplaced());
    CBlockDescriptor marked;
    ASSERT_TRUE(drawing.DrawFullView(marked, true));
    ASSERT_EQ(CountKind(marked, eArea), 1);
    for (const CCadEntity& entity : marked.GetEntities()) {
        if (entity.GetKind() == eArea) {
            EXPECT_EQ(entity.GetLayerText(), "vehicles");
        }
    }
    // Marking the unplaced tug adds exactly one entity, the disc, to the placed drawing.
    EXPECT_EQ(marked.GetCount(), placed.GetCount() + 1);
}

TEST(CombinationDrawing, UnitsNotReadyAreSkipped) {
    SDrawnCombination combination;
    CSODefCadCombination drawing(*combination.calc);
    CBlockDescriptor all;
    ASSERT_TRUE(drawing.DrawView(all, true));
    EXPECT_FALSE(all.IsEmpty());
    // After one draw, the combination has made a drawing for each of its three units.
    EXPECT_EQ(SCombinationDrawingPeer::GetUnitDrawingCount(drawing), 3u);
    // The units share the combination's attribute object: none is ready, none is drawn.
    combination.calc->GetModifiableAttributes()->m_showState = 0;
    CBlockDescriptor none;
    EXPECT_TRUE(drawing.DrawView(none, true));
    EXPECT_TRUE(none.IsEmpty());
    // The full view also skips units that are not ready, and still returns true on an empty block.
    CBlockDescriptor full;
    EXPECT_TRUE(drawing.DrawFullView(full, true));
    EXPECT_TRUE(full.IsEmpty());
}

// A tug towing an airplane: the airplane unit is drawn by its own drawing (the one the drawing
// registry makes for it), after the tug, in every view and on both roads into the target.
TEST(CombinationDrawing, ATowedAirplaneIsDrawnByItsOwnDrawing) {
    CTestLibrarySource library;
    const std::unique_ptr<CSODefDataTruck> tug = DrawnTruck(601);
    const std::unique_ptr<CSODefDataAirplane> airplane = sample_types::Airplane("A320-200");
    airplane->m_serviceArr.entries.clear();  // its own service vehicles are no part of this
    ASSERT_TRUE(library.Add(*tug));
    ASSERT_TRUE(library.Add(*airplane));
    CSODefDataTempCombination data;
    ASSERT_TRUE(data.AddUnits(CVehHandle(601), 1));
    ASSERT_TRUE(data.AddUnits(airplane->m_objectInfo.Handle, 1));
    CSODefCalcCombination calc(data, 0);
    Prepare(*dynamic_cast<CSODefAttrTruckAndTrailer*>(calc.GetModifiableAttributes()), 1);
    ASSERT_EQ(calc.GetUnits().size(), 2u);
    // The airplane unit already shows state 2 after Prepare ran only on the combination's
    // attributes.
    ASSERT_EQ(calc.GetUnits().back()->GetAttributes()->m_showState, 2);

    struct SCase {
        const char* name;
        bool fullView;
        std::uint16_t flags;  // a flag word makes the units draw apart, 0 lets them draw in place
    } const cases[] = {
        {"view", false, 0},
        {"full view in place", true, 0},
        {"full view with a flag word", true, 1},
    };
    for (const SCase& c : cases) {
        // The expected block is built by drawing each unit alone with its registry-made drawing
        // and appending the result in unit order. It carries the same flag word as the block under
        // test.
        CBlockDescriptor expected;
        expected.SetFlags(c.flags);
        for (const auto& unit : calc.GetUnits()) {
            const std::unique_ptr<CSODefCadVehicle> own = MakeCadVehicle(*unit);
            ASSERT_NE(own, nullptr) << c.name;
            CBlockDescriptor drawn;
            ASSERT_TRUE(c.fullView ? own->DrawFullView(drawn, true) : own->DrawView(drawn, true)) << c.name;
            expected.Append(drawn);
        }
        const CSODefCadCombination drawing(calc);
        CBlockDescriptor block;
        block.SetFlags(c.flags);
        ASSERT_TRUE(c.fullView ? drawing.DrawFullView(block, true) : drawing.DrawView(block, true)) << c.name;
        EXPECT_EQ(CountKind(block, ePolyLine), 1)
            << c.name;  // the airplane's outline besides the tug's boxes
        // The combination's block must equal that unit-by-unit concatenation byte for byte, in
        // every view and with every flag word.
        EXPECT_SAME_BYTES(DumpBlock(block), DumpBlock(expected)) << c.name;
    }
    // Layers and matrices pair up over both units.
    const CSODefCadCombination drawing(calc);
    TCadBlockList layers;
    std::vector<CMatrix3D> matrices;
    ASSERT_TRUE(drawing.GetLayerDrawings(layers));
    ASSERT_TRUE(drawing.GetPartMatrices(matrices));
    // Counts must match so each layer has its matrix across both the tug and the airplane.
    EXPECT_EQ(layers.size(), matrices.size());
}

}  // namespace

// The plan contour (302) is widened by the entry's distance; the side contour (303) never is.
TEST(GroundVehicleDrawing, TruckContourShapesTakeTheEntryDistance) {
    struct Case {
        int code;
        float distance;
        double minX, minY, maxX, maxY;
    };
    // A distance of 0.5 pushes each plan edge out by 0.5, so -1 and 5 become -1.5 and 5.5, and
    // ±1.2 becomes ±1.7. The side contour keeps x -1 to 5 and y 0 to 2.
    const Case cases[] = {
        {302, 0.0f, -1.0, -1.2, 5.0, 1.2},
        {302, 0.5f, -1.5, -1.7, 5.5, 1.7},
        {303, 0.5f, -1.0, 0.0, 5.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.distance);
        CSODefSxeUserData entry;
        entry.state = 2;
        entry.code = c.code;
        entry.text = "contour";
        entry.subItemStyles[1] = SCadStyle(0x0000FF, 0);
        entry.values[0] = c.distance;
        entry.values[3] = 0.01f;
        SDrawnTruck truck(1);
        CSODefCadTruck drawing(*truck.calc);
        SPartShape shape;
        // The truck answers part code 0 for both contour codes and fills in label points.
        ASSERT_TRUE(drawing.GetPartShape(0, entry, nullptr, shape));
        CQM2DPoint lo;
        CQM2DPoint hi;
        Extents(shape.shape, lo, hi);
        EXPECT_NEAR(lo.x, c.minX, 1e-6);
        EXPECT_NEAR(lo.y, c.minY, 1e-6);
        EXPECT_NEAR(hi.x, c.maxX, 1e-6);
        EXPECT_NEAR(hi.y, c.maxY, 1e-6);
        EXPECT_FALSE(shape.labelPoints.empty());
    }
}

// Every vehicle kind's drawing is made through the drawing registry.
TEST(GroundVehicleDrawing, RegistryMakesEachKindsDrawing) {
    SDrawnTruck truck(1);
    std::unique_ptr<CSODefCadVehicle> truckDrawing = MakeCadVehicle(*truck.calc);
    ASSERT_NE(truckDrawing, nullptr);
    EXPECT_EQ(truckDrawing->GetClassID(), CSODefCadTruck::kClassId);
    // The registry-made drawing refers back to the same calc object it was made from, not a copy.
    EXPECT_EQ(truckDrawing->GetCalcVehicle(), truck.calc.get());
    SDrawnTrailer trailer(1);
    std::unique_ptr<CSODefCadVehicle> trailerDrawing = MakeCadVehicle(*trailer.calc);
    ASSERT_NE(trailerDrawing, nullptr);
    EXPECT_EQ(trailerDrawing->GetClassID(), CSODefCadTrailer::kClassId);
}
