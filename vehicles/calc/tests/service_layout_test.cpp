// The service layout an airplane calculation owns.
#include <gtest/gtest.h>

#include <vector>

#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/service_layout.h"
#include "vehicles/calc/testing/peers.h"

namespace {

TEST(ServiceLayout, SetRequestEmptiesThePlacedVehiclesAndFindPlacedGoesByKey) {
    CSODefServiceArr arrangement;
    CSODefAttrGadgetList gadgets;
    CSODefServiceLayout layout(&arrangement, &gadgets);
    EXPECT_TRUE(layout.GetBasePose().IsIdentity());
    EXPECT_EQ(layout.GetSurfaceRequest(), nullptr);
    layout.GetPlaced().emplace_back().key = 401;
    layout.GetPlaced().emplace_back().key = 402;
    ASSERT_NE(layout.FindPlaced(402), nullptr);
    EXPECT_EQ(layout.FindPlaced(402)->key, 402);
    EXPECT_EQ(layout.FindPlaced(403), nullptr);

    CMatrix3D placement(CPoint3D(1.0, 2.0, 3.0));
    layout.SetRequest(nullptr, 0.75, placement);
    EXPECT_TRUE(layout.GetPlaced().empty());
    EXPECT_EQ(layout.GetSurfaceHeight(), 0.75);
    EXPECT_EQ(layout.GetSurfaceMatrix().GetTranslation().z, 3.0);
}

TEST(ServiceLayout, TheAirplaneBuildsItOnTheCurrentArrangement) {
    const auto data = sample_types::Airplane("737-800");
    CSODefCalcAirplane calc(*data, 1);
    CSODefServiceLayout* layout = calc.GetServiceLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout, calc.GetServiceLayout());
    EXPECT_EQ(layout->GetArrangement(), &calc.GetCurrentArrangement());
    EXPECT_EQ(layout->GetGadgets(), &calc.GetAirplaneAttributes().m_gadgets);
    EXPECT_EQ(layout->GetArrangement()->entries.size(), data->m_serviceArr.entries.size());
    // The configurations offered: the default one, built from the airplane's own arrangement.
    const std::vector<SSODefServiceConfig>& configs = SAirplaneCalcPeer::GetServiceConfigs(calc);
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs.front().name, "Default");
    EXPECT_EQ(configs.front().vehicle, data->m_objectInfo.Handle);
    EXPECT_EQ(configs.front().arrangement.entries.size(), data->m_serviceArr.entries.size());
}

}  // namespace
