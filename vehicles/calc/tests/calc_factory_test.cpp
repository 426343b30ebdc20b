#include "vehicles/calc/calc_factory.h"

#include <gtest/gtest.h>

#include <string>

#include "vehicles/calc/tests/calc_test_vehicle.h"
#include "vehicles/library/attr_airplane.h"
#include "vehicles/library/attr_helicopter.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_helicopter.h"
#include "vehicles/library/data_trailer.h"
#include "vehicles/library/factory_registry.h"

namespace {

constexpr int kTestDataClass = 9015;

class CTestTruckData : public CSODefDataTruck {
public:
    int GetClassID() const override { return kTestDataClass; }
};

// The test vehicle as a registered kind: slot 0 brings its own attribute object.
class CTestKind : public CTestVehicle {
public:
    CTestKind(const CTestTruckData& data, int preset)
        : CTestVehicle(data, OwnAttributes(), &OwnAttributes()), builtWithPreset(preset) {}
    CTestKind(const CTestTruckData& data, const CSODefAttrTruckAndTrailer& attr)
        : CTestVehicle(data, attr, nullptr), readOnly(true) {}
    CTestKind(const CTestTruckData& data, CSODefAttrTruckAndTrailer& attr)
        : CTestVehicle(data, attr, &attr) {}

    int builtWithPreset = -1;
    bool readOnly = false;

private:
    // Shared by the objects of slot 0 here; a real kind embeds its own.
    static CSODefAttrTruckAndTrailer& OwnAttributes() {
        static CSODefAttrTruckAndTrailer attr;
        return attr;
    }
};

class COtherData : public CSODefDataTruck {
public:
    int GetClassID() const override { return kTestDataClass + 1; }
};

struct CTestKindFactory : TCSODefCalcFactoryInstance<CTestKind, CTestTruckData, CSODefAttrTruckAndTrailer> {
    CTestKindFactory() : TCSODefCalcFactoryInstance(kTestDataClass) {}
} s_factory;

}  // namespace

TEST(CalcFactory, BuildsRegisteredKinds) {
    CTestTruckData data;
    std::unique_ptr<CSODefCalcVehicle> calc = MakeCalcVehicle(data);
    ASSERT_TRUE(calc);
    EXPECT_EQ(static_cast<CTestKind&>(*calc).builtWithPreset, 0);

    const CSODefAttrTruckAndTrailer attr;
    auto copy = MakeCalcVehicleAttrCopy(data, attr);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(static_cast<CTestKind&>(*copy).readOnly);
    EXPECT_EQ(static_cast<CTestKind&>(*copy).presetApplied, -1);
    EXPECT_EQ(copy->GetModifiableAttributes(), nullptr);
    EXPECT_EQ(copy->GetAttributes(), &attr);
}

namespace {

struct SPresetRow {
    const char* name;
    bool locked;
    bool holdsValues;
    bool preset;
};

// A kind built through slot 2 on a new attribute object of its class, set up as the row says.
template <class TData, class TAttr>
void CheckPresetOfSlotTwo(const char* kind, const SPresetRow& row) {
    SCOPED_TRACE(std::string(kind) + ", " + row.name);
    const TData data;
    TAttr attr;
    attr.m_noPreset = row.locked;
    if (row.holdsValues) {
        attr.m_labelText = "apron";
    }
    ASSERT_TRUE(MakeCalcVehicleAttrRef(data, attr));
    EXPECT_EQ(attr.m_showState, row.preset ? 2 : 0);
    EXPECT_EQ(attr.m_labelText, row.holdsValues ? "apron" : "");
}

}  // namespace

// Slot 2 builds the kind on the caller's attribute object for change: the kind gives a fresh one
// (not locked, holding no value) preset 1, which shows the vehicle (state 2), and leaves any other
// as it was.
TEST(CalcFactory, FreshModifiableAttributesGetPresetOne) {
    const SPresetRow rows[] = {
        {"fresh", false, false, true},
        {"locked", true, false, false},
        {"holding values", false, true, false},
    };
    for (const SPresetRow& row : rows) {
        CheckPresetOfSlotTwo<CSODefDataTruck, CSODefAttrTruckAndTrailer>("truck", row);
        CheckPresetOfSlotTwo<CSODefDataTrailer, CSODefAttrTruckAndTrailer>("trailer", row);
        CheckPresetOfSlotTwo<CSODefDataHelicopter, CSODefAttrHelicopter>("helicopter", row);
        CheckPresetOfSlotTwo<CSODefDataAirplane, CSODefAttrAirplane>("airplane", row);
    }
}

TEST(CalcFactory, WrongKindsGiveNothing) {
    CTestTruckData data;
    CSODefAttrAirplane airplaneAttr;
    EXPECT_FALSE(MakeCalcVehicleAttrRef(data, airplaneAttr));
    EXPECT_FALSE(MakeCalcVehicleAttrCopy(data, static_cast<const CSODefAttrAirplane&>(airplaneAttr)));

    COtherData unregistered;
    EXPECT_FALSE(MakeCalcVehicle(unregistered));
}
