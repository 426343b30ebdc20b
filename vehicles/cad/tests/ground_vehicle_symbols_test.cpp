// The block-reference view of trucks and trailers: which symbols are inserted, and where.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vehicles/cad/cad_trailer.h"
#include "vehicles/cad/cad_truck.h"
#include "vehicles/cad/tests/ground_drawing_fixtures.h"

namespace {

using namespace drawing_fixture;

// The insert names the symbol and stands where the placement puts it (every element within 1e-9).
void ExpectSymbolAt(const CCadEntity& entity, const std::string& name, const CMatrix3D& placement) {
    ASSERT_EQ(entity.GetKind(), eInsert) << name;
    EXPECT_EQ(std::string(entity.GetGeometry().insert.name), name);
    const CMatrix3D placed = GetInsertMatrix(entity.GetGeometry().insert);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(placed(i, j), placement(i, j), 1e-9) << name << " element (" << i << ", " << j << ")";
        }
    }
}

// A half turn about z: the symbol of a wheel on the other side from the one it borrows from.
CMatrix3D HalfTurn() {
    CMatrix3D turn;
    turn.SetRotationZ(std::numbers::pi);
    return turn;
}

// Display mode 4, or a forced block view in display mode 1.
void BlockViewBy(CSODefAttrTruckAndTrailer& attr, bool forced) {
    attr.SetDisplayMode(forced ? 1 : 4);
    attr.m_alternateView = forced ? 1 : -1;
}

TEST(GroundVehicleSymbols, TruckBodyLinkedSymbolsAndReusedWheelSymbols) {
    auto data = DrawnTruck(601);
    data->m_objectInfo.Flags |= kBlockViewFlag;
    Store(*data, {Box(1, 5, -1.0, -1.2, 5.0, 1.2), Box(1, 4, 0.0, -0.5, 1.0, 0.5),
                  Box(50, 201, -1.0, -1.2, 5.0, 1.2), Box(100, 201, 0.0, -1.0, 2.0, 1.0),
                  Box(60, 201, -0.5, -0.15, 0.5, 0.15)});
    // Element 100 is drawn by library object 4711, placed by the element's own matrix.
    SSODefDrawingElem* linked = data->m_drawings.FindMutable(100, 201);
    ASSERT_NE(linked, nullptr);
    linked->value = 4711;
    linked->matrix = CMatrix3D(CPoint3D(1.5, 0.0, 0.0));
    CSODefAttrTruckAndTrailer attr;
    Prepare(attr, 4);
    CSODefCalcTruck calc(*data, attr);
    calc.PoseWithSteeringAngle(0.2);
    const CSODefCadTruck drawing(calc);

    CCadBlockList layers;
    std::vector<CMatrix3D> matrices;
    ASSERT_TRUE(drawing.GetLayerDrawings(layers));
    ASSERT_TRUE(drawing.GetPartMatrices(matrices));
    // Body, then one symbol per steered front wheel; no coupling device.
    ASSERT_EQ(layers.size(), 3u);
    ASSERT_EQ(matrices.size(), 3u);
    EXPECT_EQ(InsertNames(*layers[0]), (std::vector<std::string>{"2.601.50.201", "2.4711.100.201"}));
    EXPECT_EQ(layers[0]->GetEntities()[1].GetGeometry().insert.matrix[3], 1.5);
    // Wheel 0 (y +1) has symbol 60; wheel 1 (y -1) has none and reuses it turned by pi.
    EXPECT_EQ(InsertNames(*layers[1]), std::vector<std::string>{"2.601.60.201"});
    EXPECT_EQ(InsertNames(*layers[2]), std::vector<std::string>{"2.601.60.201"});
    const double* turned = layers[2]->GetEntities()[0].GetGeometry().insert.matrix;
    EXPECT_NEAR(turned[0], -1.0, 1e-12);
    EXPECT_EQ(matrices[1].GetAngleZ(), calc.GetTruckPose().frontWheels[0].GetAngleZ());

    // A GUID handle cannot name the symbol's object: the truck's own symbol stands in.
    linked->value = CVehHandle::kFirstGuidId + 3;
    ASSERT_TRUE(drawing.GetLayerDrawings(layers));
    EXPECT_EQ(InsertNames(*layers[0]), (std::vector<std::string>{"2.601.50.201", "2.601.100.201"}));

    // The view places each layer by its matrix and keeps what the target held.
    CBlockDescriptor view;
    view.AddLineXY(SCadStyle(), "", 0.0, 0.0, 1.0, 0.0);
    ASSERT_TRUE(drawing.DrawView(view, false));
    EXPECT_EQ(view.GetCount(), 1u + 2u + 2u);
}

TEST(GroundVehicleSymbols, TrailerDrawbarBodyDeviceAndMatrices) {
    auto data = DrawnTrailer(301);
    data->m_objectInfo.Flags |= kBlockViewFlag;
    CSODefAttrTruckAndTrailer attr;
    Prepare(attr, 4);
    CSODefCalcTrailer calc(*data, attr);
    const CSODefCadTrailer drawing(calc);
    CCadBlockList layers;
    std::vector<CMatrix3D> matrices;
    ASSERT_TRUE(drawing.GetLayerDrawings(layers));
    ASSERT_TRUE(drawing.GetPartMatrices(matrices));
    // Group 0: drawbar and body; group 1 (no drawbar): body and its coupling device.
    std::vector<std::string> names;
    for (const auto& layer : layers) {
        for (const std::string& name : InsertNames(*layer)) {
            names.push_back(name);
        }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"2.301.51.201", "2.301.50.201", "2.301.70.201", "2.301.72.201"}));
    ASSERT_EQ(matrices.size(), 4u);
    EXPECT_EQ(matrices[0](0, 3), calc.GetGroups()[0].elevation()(0, 3));
    const CMatrix3D device = calc.GetGroups()[1].plan() * drawing.GetCouplingMatrix();
    EXPECT_EQ(matrices[3](0, 3), device(0, 3));

    // Without the device value the device symbol and its matrix go together.
    data->m_axleGroups[1].rearCoupling.extraDrawing = -1.0f;
    ASSERT_TRUE(drawing.GetLayerDrawings(layers));
    ASSERT_TRUE(drawing.GetPartMatrices(matrices));
    EXPECT_EQ(layers.size(), 3u);
    EXPECT_EQ(matrices.size(), 3u);
}

// The view the program draws in display mode 4 (as the service arrangement asks for it, through
// either view slot): after what the target held, one insert per symbol in the order of the layers,
// each placed by the part of the pose it stands for, times its own placement in its layer.
TEST(GroundVehicleSymbols, TruckViewPlacesEachSymbolByItsPart) {
    auto data = DrawnTruck(601);
    data->m_objectInfo.Flags |= kBlockViewFlag;
    Store(*data, {Box(1, 5, -1.0, -1.2, 5.0, 1.2), Box(1, 4, 0.0, -0.5, 1.0, 0.5),
                  Box(50, 201, -1.0, -1.2, 5.0, 1.2), Box(100, 201, 0.0, -1.0, 2.0, 1.0),
                  Box(60, 201, -0.5, -0.15, 0.5, 0.15)});
    SSODefDrawingElem* linked = data->m_drawings.FindMutable(100, 201);
    ASSERT_NE(linked, nullptr);
    linked->value = 4711;
    const CMatrix3D linkedPlacement(CPoint3D(1.5, 0.0, 0.0));
    linked->matrix = linkedPlacement;
    CSODefAttrTruckAndTrailer attr;
    Prepare(attr, 4);
    CSODefCalcTruck calc(*data, attr);
    ASSERT_TRUE(calc.PoseWithSteeringAngle(0.2));
    calc.ApplyTransform(PlacementAt(7.0, -3.0, 0.6));
    const STruckPose& pose = calc.GetTruckPose();
    ASSERT_EQ(pose.frontWheels.size(), 2u);
    const CSODefCadTruck drawing(calc);

    for (const bool forced : {false, true}) {
        BlockViewBy(attr, forced);
        for (const bool full : {false, true}) {
            SCOPED_TRACE(std::string(forced ? "forced block view" : "display mode 4") +
                         (full ? ", full view" : ", view"));
            CBlockDescriptor view;
            view.AddLineXY(SCadStyle(), "kept", 0.0, 0.0, 1.0, 0.0);
            ASSERT_TRUE(full ? drawing.DrawFullView(view, true) : drawing.DrawView(view, true));
            ASSERT_EQ(view.GetCount(), 5u);
            EXPECT_EQ(view.GetEntity(0).GetLayerText(), "kept");
            ExpectSymbolAt(view.GetEntity(1), "2.601.50.201", pose.body);
            ExpectSymbolAt(view.GetEntity(2), "2.4711.100.201", pose.body * linkedPlacement);
            ExpectSymbolAt(view.GetEntity(3), "2.601.60.201", pose.frontWheels[0]);
            // The right wheel (y -1) has no symbol of its own: the left one's, turned.
            ExpectSymbolAt(view.GetEntity(4), "2.601.60.201", pose.frontWheels[1] * HalfTurn());
        }
    }
}

TEST(GroundVehicleSymbols, TrailerViewPlacesEachSymbolByItsPart) {
    auto data = DrawnTrailer(301);
    data->m_objectInfo.Flags |= kBlockViewFlag;
    // Two steered wheels on the body group, the first (left) with a symbol of its own (e(55) of group
    // 1 is element 75).
    for (const double y : {1.0, -1.0}) {
        data->m_axleGroups[1].wheelsB.sets.push_back(ground_fixture::WheelSet(-2.0, y));
    }
    Store(*data, {Box(1, 5, -1.0, -1.0, 1.0, 1.0), Box(1, 4, -0.5, -0.5, 0.5, 0.5),
                  Box(50, 201, -1.0, -1.0, 1.0, 1.0), Box(70, 201, -6.0, -1.2, 0.5, 1.2),
                  Box(72, 201, 0.0, 0.0, 0.4, 0.3), Box(75, 201, -0.3, -0.1, 0.3, 0.1)});
    CSODefAttrTruckAndTrailer attr;
    Prepare(attr, 4);
    CSODefCalcTrailer calc(*data, attr);
    ASSERT_TRUE(calc.SetPose(PlacementAt(4.0, 2.0, -0.4)));
    const std::vector<SAxleGroupPose>& groups = calc.GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[1].wheels().size(), 2u);
    const CSODefCadTrailer drawing(calc);

    for (const bool forced : {false, true}) {
        BlockViewBy(attr, forced);
        for (const bool full : {false, true}) {
            SCOPED_TRACE(std::string(forced ? "forced block view" : "display mode 4") +
                         (full ? ", full view" : ", view"));
            CBlockDescriptor view;
            view.AddLineXY(SCadStyle(), "kept", 0.0, 0.0, 1.0, 0.0);
            ASSERT_TRUE(full ? drawing.DrawFullView(view, true) : drawing.DrawView(view, true));
            ASSERT_EQ(view.GetCount(), 7u);
            EXPECT_EQ(view.GetEntity(0).GetLayerText(), "kept");
            // Group 0: its drawbar and its body; group 1: its body, the coupling device at its rear
            // and its two steered wheels.
            ExpectSymbolAt(view.GetEntity(1), "2.301.51.201", groups[0].elevation());
            ExpectSymbolAt(view.GetEntity(2), "2.301.50.201", groups[0].plan());
            ExpectSymbolAt(view.GetEntity(3), "2.301.70.201", groups[1].plan());
            ExpectSymbolAt(view.GetEntity(4), "2.301.72.201", groups[1].plan() * drawing.GetCouplingMatrix());
            ExpectSymbolAt(view.GetEntity(5), "2.301.75.201", groups[1].wheels()[0]);
            ExpectSymbolAt(view.GetEntity(6), "2.301.75.201", groups[1].wheels()[1] * HalfTurn());
        }
    }
}

}  // namespace
