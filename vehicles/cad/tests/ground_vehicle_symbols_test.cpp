// The block-reference view of trucks and trailers: which symbols are inserted, and where.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vehicles/cad/cad_trailer.h"
#include "vehicles/cad/cad_truck.h"
#include "vehicles/cad/tests/ground_drawing_fixtures.h"

namespace {

using namespace drawing_fixture;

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

}  // namespace
