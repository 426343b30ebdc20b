// Attribute presets and the attribute list of the airplane calculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "geometry/archive.h"
#include "geometry/unit_server.h"
#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/attr_entries.h"

namespace {

std::vector<int> EntryCodes(const CSODefAttrAirplane& attr) {
    std::vector<int> codes;
    for (const CSODefSxeUserDataList::EntryPtr& entry : attr.m_entries.GetEntries()) {
        codes.push_back(entry->code);
    }
    return codes;
}

std::vector<int> ItemTypes(const CSODefAttrAirplane& attr) {
    std::vector<int> types;
    for (const SSODefAttrItem& item : attr.m_servicePoints.m_items) {
        types.push_back(item.type);
    }
    std::sort(types.begin(), types.end());
    return types;
}

std::vector<std::uint8_t> Bytes(const CSODefAttrAirplane& attr) {
    CSODefArchive ar;
    EXPECT_TRUE(attr.Write(ar));
    return ar.GetBuffer();
}

// The length unit the presets see.
class LengthUnit : public CUnitServerCallback {
public:
    explicit LengthUnit(int unit) : m_unit(unit), m_previous(g_pUnitServerCallback) {
        g_pUnitServerCallback = this;
    }
    ~LengthUnit() override { g_pUnitServerCallback = m_previous; }
    int GetCurrentUnit(int category) const override {
        return category == kUnitCategoryLength  ? m_unit
               : category == kUnitCategorySpeed ? kUnitKilometersPerHour
                                                : 0;
    }
    double GetCustomUnitFactor(int) const override { return 1.0; }
    std::string GetCustomUnitName(int) const override { return {}; }

private:
    int m_unit;
    CUnitServerCallback* m_previous;
};

class AirplanePresets : public ::testing::Test {
protected:
    void SetUp() override { m_data = sample_types::Airplane("737-800"); }
    std::unique_ptr<CSODefDataAirplane> m_data;
};

TEST_F(AirplanePresets, PresetOneListsAnEntryPerOfferedCodeAndShowsOnlyTheNoseGear) {
    LengthUnit metres(kUnitMeter);
    CSODefCalcAirplane calc(*m_data, 1);
    const CSODefAttrAirplane& attr = calc.GetAirplaneAttributes();
    EXPECT_EQ(attr.m_showState, 2);
    EXPECT_EQ(attr.m_displayMode, 1);
    EXPECT_EQ(EntryCodes(attr),
              (std::vector<int>{11,  12,  42,  43,  44,  45,  46,  47,  48,  49,  102, 103, 104,
                                105, 108, 110, 111, 112, 113, 114, 115, 116, 117, 118, 130}));
    for (const CSODefSxeUserDataList::EntryPtr& entry : attr.m_entries.GetEntries()) {
        EXPECT_EQ(entry->state, entry->code == 108 ? 2 : 1) << entry->code;
    }
    for (const int code : {43, 44, 47, 48, 49}) {
        EXPECT_EQ(attr.m_entries.Find(code).values[0], -1.0f) << code;
        EXPECT_EQ(attr.m_entries.Find(code).displayVariant, 4) << code;
    }
    EXPECT_EQ(attr.m_entries.Find(49).positionValues, (std::vector<std::int16_t>{0}));
    EXPECT_FLOAT_EQ(attr.m_entries.Find(108).label.size, 0.1f);
    EXPECT_EQ(attr.m_entries.Find(111).displayVariant, 7);
    EXPECT_EQ(attr.m_entries.Find(112).displayVariant, 14);
    EXPECT_EQ(attr.m_entries.Find(114).values[1], 0.0f);

    // One style item per service-point type, whatever the number of points of a type.
    EXPECT_EQ(ItemTypes(attr), (std::vector<int>{1, 3, 4, 8, 12, 14, 16, 18}));
    EXPECT_EQ(attr.m_servicePoints.m_items.front().value, 1.0);
    // Inlet zone and engines drawn, jet blast requested, clearance outline on.
    EXPECT_EQ(attr.m_displayGroupA.state, 1);
    EXPECT_EQ(attr.m_displayGroupB.secondStyle.code2, 150);
    EXPECT_EQ(attr.m_styleSet.m_state, 1);
    EXPECT_EQ(attr.m_styleSet.m_value, 255);
    EXPECT_EQ(attr.m_clearanceOutline, 0.0);
    EXPECT_EQ(attr.m_outlineState, 1);
    // Every vehicle of the arrangement has a gadget entry.
    EXPECT_EQ(attr.m_gadgets.m_entries.size(), m_data->m_serviceArr.entries.size());
    EXPECT_TRUE(attr.m_configChanged);
}

TEST_F(AirplanePresets, PresetsZeroAndFourLeaveTheResetObject) {
    CSODefCalcAirplane calc(*m_data, 1);
    CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
    for (const int preset : {0, 4}) {
        calc.ApplyPreset(1);
        calc.ApplyPreset(preset);
        const std::vector<std::uint8_t> afterPreset = Bytes(attr);
        attr.Reset();
        EXPECT_EQ(afterPreset, Bytes(attr)) << preset;
        EXPECT_TRUE(attr.m_entries.GetEntries().empty());
    }
}

TEST_F(AirplanePresets, PresetsTwoAndThree) {
    CSODefCalcAirplane two(*m_data, 2);
    // Of the types 4, 5, 1, 2 and 3 the 737-800 has 4, 1 and 3.
    EXPECT_EQ(ItemTypes(two.GetAirplaneAttributes()), (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(two.GetAirplaneAttributes().m_entries.GetEntries().empty());
    EXPECT_EQ(two.GetAirplaneAttributes().GetItemStyle(5).mode, 0);

    CSODefCalcAirplane three(*m_data, 3);
    EXPECT_EQ(three.GetAirplaneAttributes().GetItemStyle(7).colour, 0x008000u);
    EXPECT_EQ(three.GetAirplaneAttributes().m_display.style.colour, 0xFF0000u);
    EXPECT_TRUE(three.GetAirplaneAttributes().m_servicePoints.m_items.empty());
}

TEST_F(AirplanePresets, ImperialSizes) {
    LengthUnit feet(kUnitFeet);
    CSODefCalcAirplane calc(*m_data, 1);
    const CSODefAttrAirplane& attr = calc.GetAirplaneAttributes();
    EXPECT_DOUBLE_EQ(attr.m_servicePoints.m_items.front().value, 0.9144);
    EXPECT_FLOAT_EQ(attr.m_entries.Find(108).label.size, 0.09144f);
    // Entry 109 needs a record of its own, which the sample does not store; its size on a record:
    EXPECT_FALSE(attr.m_entries.Contains(109));
    m_data->ParamRecords().push_back({109, 0, {}, 0.0f, 0.0f});
    CSODefCalcAirplane withRecord(*m_data, 1);
    EXPECT_FLOAT_EQ(withRecord.GetAirplaneAttributes().m_entries.Find(109).label.size, 0.3048f);
}

TEST_F(AirplanePresets, JetBlastTypeFollowsTheEntryTypes) {
    struct Row {
        std::vector<int> types;
        int expected;
    } rows[] = {{{1, 3}, 1}, {{3}, 3}, {{1, 2}, 2}, {{3, 2, 1}, 2}};
    for (const Row& row : rows) {
        m_data->m_jetBlast.entries.clear();
        for (const int type : row.types) {
            SSODefJetBlastEntry entry;
            entry.SetKey(static_cast<std::uint16_t>(type));
            m_data->m_jetBlast.entries.push_back(entry);
        }
        CSODefCalcAirplane calc(*m_data, 1);
        EXPECT_EQ(calc.GetAirplaneAttributes().m_styleSet.m_code, row.expected);
    }
}

TEST_F(AirplanePresets, AttributeListRemovesAndRestores) {
    CSODefAttrAirplane attr;
    CSODefCalcAirplane calc(*m_data, attr);  // a fresh object receives preset 1
    ASSERT_TRUE(attr.m_entries.Contains(43));
    attr.m_entries.GetOrAdd(44).values[0] = 6.0f;
    attr.m_entries.RemoveEntry(43);
    attr.m_entries.GetOrAdd(77);        // a code the airplane offers no record for
    attr.m_servicePoints.GetOrAdd(9);   // a type it has no service point of
    attr.m_servicePoints.GetOrAdd(30);  // a type beyond the walk in type order (1 to 18)

    ASSERT_TRUE(calc.BuildAttributeList(0));
    EXPECT_FALSE(attr.m_entries.Contains(43));
    EXPECT_FALSE(attr.m_entries.Contains(77));
    EXPECT_FALSE(attr.m_servicePoints.Contains(9));
    EXPECT_TRUE(attr.m_servicePoints.Contains(30));

    ASSERT_TRUE(calc.BuildAttributeList(1));
    EXPECT_EQ(attr.m_entries.Find(43).values[0], -1.0f);
    EXPECT_EQ(attr.m_entries.Find(43).state, 1);
    EXPECT_EQ(attr.m_entries.Find(44).values[0], 6.0f);

    // A user's jet-blast fill level survives.
    attr.m_styleSet.m_value = 100;
    ASSERT_TRUE(calc.BuildAttributeList(1));
    EXPECT_EQ(attr.m_styleSet.m_value, 100);

    const CSODefAttrAirplane readOnly;
    CSODefCalcAirplane reader(*m_data, readOnly);
    EXPECT_FALSE(reader.BuildAttributeList(1));
}

TEST_F(AirplanePresets, AttributeListKeepsTypeWideGadgetEntries) {
    CSODefAttrAirplane attr;
    CSODefCalcAirplane calc(*m_data, attr);
    ASSERT_FALSE(attr.m_currentConfig.arrangement.entries.empty());
    attr.m_gadgets.Touch(499);
    attr.m_gadgets.Touch(412);
    ASSERT_TRUE(calc.BuildAttributeList(1));
    EXPECT_TRUE(attr.m_gadgets.HasEntry(499));
    EXPECT_FALSE(attr.m_gadgets.HasEntry(412));
    EXPECT_TRUE(attr.m_gadgets.HasEntry(401));

    // A configuration without vehicles: no gadget entries, the airplane's own arrangement current.
    attr.m_currentConfig.ClearArrangement();
    ASSERT_TRUE(calc.BuildAttributeList(1));
    EXPECT_TRUE(attr.m_gadgets.m_entries.empty());
    EXPECT_EQ(calc.GetCurrentArrangement().entries.size(), m_data->m_serviceArr.entries.size());
}

TEST_F(AirplanePresets, ConstructorsAndTheirAttributeObjects) {
    // The read-only constructor changes nothing; a modified object receives no preset.
    CSODefAttrAirplane held;
    held.m_entries.GetOrAdd(44).values[0] = 2.0f;
    const std::vector<std::uint8_t> before = Bytes(held);
    CSODefCalcAirplane reader(*m_data, static_cast<const CSODefAttrAirplane&>(held));
    EXPECT_EQ(Bytes(held), before);
    EXPECT_EQ(reader.GetModifiableAirplaneAttributes(), nullptr);
    CSODefCalcAirplane writer(*m_data, held);
    EXPECT_FALSE(held.m_entries.Contains(108));
    EXPECT_EQ(held.m_entries.Find(44).values[0], 2.0f);
    // The current configuration now belongs to this airplane.
    EXPECT_EQ(held.m_currentConfig.vehicle, m_data->m_objectInfo.Handle);
    EXPECT_EQ(held.m_currentConfig.name, "Default");
}

}  // namespace
