// How service vehicles around an airplane are shown (gadget list lookups with hundred groups) and
// where the units of a placed vehicle attach.
#include <gtest/gtest.h>

#include "geometry/archive.h"
#include "geometry/qm_angles.h"
#include "testing/bounded_walk.h"
#include "vehicles/library/attr_gadget_list.h"
#include "vehicles/library/data_vehicle.h"
#include "vehicles/library/service_vehicle_lookups.h"
#include "vehicles/library/tests/attr_test_util.h"

using attr_test::Blue;
using attr_test::Green;
using attr_test::Red;

namespace {

SSODefGadgetEntry Gadget(std::int32_t id, std::int32_t showFlag, const char* label = "",
                         CStyleMap styles = {}) {
    SSODefGadgetEntry e;
    e.id = id;
    e.showFlag = showFlag;
    e.label = label;
    e.subItemStyles = std::move(styles);
    return e;
}

CSODefAttrGadgetList List(std::vector<SSODefGadgetEntry> entries) {
    CSODefAttrGadgetList list;
    list.m_entries = std::move(entries);
    return list;
}

// A unit that knows part items by code and answers the two fallback values.
class CUnitStub : public CSODefDataVehicleIface {
public:
    bool WriteKind(CSODefArchive&) const override { return true; }
    bool ReadKind(CSODefArchive&) override { return true; }
    const SSODefCoupling& GetCoupling(bool, int) const override { return CSODefDataVehicle::EmptyCoupling(); }
    const SSODefPartItem& FindPartItem(int code, int& part) const override {
        for (const SSODefPartItem& item : items) {
            if (item.GetCode() == code) {
                part = 32;
                return item;
            }
        }
        return CSODefDataVehicle::EmptyPartItem();
    }
    const SSODefPartRecord& GetPartRecord(int) const override { return CSODefDataVehicle::EmptyPartRecord(); }
    bool GetWheel(int, CSODefGadgetDataWheel&) const override { return false; }
    bool HasCapability(int) const override { return false; }
    double GetValue(int code, int part) const override {
        lastValuePart = part;
        return code == vehicle_value::kRearOverhang           ? 6.5
               : code == vehicle_value::kRearCouplingDistance ? 1.25
                                                              : 0.0;
    }
    std::string GetExtraText() const override { return {}; }

    std::vector<SSODefPartItem> items;
    mutable int lastValuePart = 0;
};

SSODefPartItem PartItem(int code, float x, float y) {
    SSODefPartItem item;
    item.codeBits = static_cast<std::uint16_t>(code | 0x20);  // bits above the code are carried
    item.x = x;
    item.y = y;
    return item;
}

}  // namespace

TEST(ServiceVehicleLookup, ShownByTheFirstMatchingEntry) {
    const struct {
        const char* name;
        CSODefAttrGadgetList list;
        std::int32_t id;
        bool shown;
    } cases[] = {
        {"the exact entry comes first", List({Gadget(350, 1), Gadget(399, 0)}), 350, false},
        {"the group entry comes first", List({Gadget(399, 0), Gadget(350, 1)}), 350, true},
        {"only the group entry", List({Gadget(399, 0)}), 377, true},
        {"no entry of group 4", List({Gadget(399, 0), Gadget(350, 0)}), 412, false},
        {"an unset show flag is not shown", List({Gadget(412, -1)}), 412, false},
        {"a group id asks its own entry", List({Gadget(310, 0), Gadget(399, 1)}), 399, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsServicePointShown(c.list, c.id), c.shown) << c.name;
    }

    CSODefAttrGadgetList list = List({Gadget(301, 1), Gadget(399, 1), Gadget(412, 1)});
    list.SetGroupShown(3, true);
    EXPECT_TRUE(IsServicePointShown(list, 301));
    EXPECT_FALSE(IsServicePointShown(list, 412));
    list.SetGroupShown(CSODefAttrGadgetList::kAllGroups, false);
    EXPECT_FALSE(IsServicePointShown(list, 301));
    list.SetGroupShown(CSODefAttrGadgetList::kAllGroups, true);
    EXPECT_TRUE(IsServicePointShown(list, 412));

    EXPECT_TRUE(list.HasEntry(399));
    EXPECT_FALSE(list.HasEntry(350));
    EXPECT_TRUE(list.HasGroupEntry(3));
    EXPECT_FALSE(list.HasGroupEntry(4));
}

TEST(ServiceVehicleLookup, LabelsFallBackToTheGroup) {
    const CSODefAttrGadgetList list = List(
        {Gadget(350, 0), Gadget(398, 0, "own"), Gadget(399, 0), Gadget(399, 0, "Stairs"), Gadget(499, 0)});
    EXPECT_EQ(GetServicePointLabel(list, 350), "Stairs");  // empty own label: the group's
    EXPECT_EQ(GetServicePointLabel(list, 398), "own");
    EXPECT_EQ(GetServicePointLabel(list, 377), "Stairs");  // no entry: the group's
    EXPECT_EQ(GetServicePointLabel(list, 399), "");        // a group id answers with its first entry
    EXPECT_EQ(GetServicePointLabel(list, 412), "");
    EXPECT_EQ(list.GetGroupLabel(3), "Stairs");
    EXPECT_EQ(&list.GetGroupLabel(4), &list.GetGroupLabel(5));  // the shared empty text
}

TEST(ServiceVehicleLookup, SubItemStylesFallBackToTheGroup) {
    const CSODefAttrGadgetList list =
        List({Gadget(350, 0, "", {{1, Red()}}), Gadget(399, 0, "", {{1, Blue()}, {2, Green()}})});
    EXPECT_EQ(list.GetSubItemStyle(350, 1).colour, Red().colour);
    EXPECT_EQ(list.GetSubItemStyle(350, 2).colour, Green().colour);  // from the group entry
    EXPECT_EQ(list.GetSubItemStyle(360, 1).colour, Blue().colour);   // no entry: the group's
    EXPECT_EQ(list.GetSubItemStyle(399, 2).colour, Green().colour);
    // The group entry without the sub-id: the default style, no second lookup.
    const SCadStyle& missing = list.GetSubItemStyle(399, 5);
    EXPECT_EQ(&missing, &GetDefaultItemStyle());
    EXPECT_EQ(missing.mode, -1);
    EXPECT_EQ(missing.code1, 0xFFF0);
    EXPECT_EQ(&list.GetGroupSubItemStyle(4, 1), &GetDefaultItemStyle());
}

TEST(ServiceVehicleLookup, SubItemStyleWalksUseTheirOwnCursors) {
    const CSODefAttrGadgetList list =
        List({Gadget(350, 0, "", {{1, Red()}, {2, Red()}}), Gadget(399, 0, "", {{2, Blue()}, {3, Blue()}}),
              Gadget(412, 0, "", {{7, Green()}})});
    auto walk = [&list](std::int32_t id) {
        std::vector<std::pair<int, std::uint32_t>> visited;
        SSODefSubItemStyleCursor cursor;
        int subId = 0;
        SCadStyle style;
        test_walks::CBoundedWalk walk("the sub-item styles of " + std::to_string(id));
        for (bool first = true; walk.Step() && NextSubItemStyle(list, cursor, first, id, subId, style);
             first = false) {
            visited.emplace_back(subId, style.colour);
        }
        return visited;
    };
    // With a group entry its sub-ids are visited; the vehicle's own style wins where it has one.
    using V = std::vector<std::pair<int, std::uint32_t>>;
    EXPECT_EQ(walk(350), (V{{2, Red().colour}, {3, Blue().colour}}));
    EXPECT_EQ(walk(412), (V{{7, Green().colour}}));
    EXPECT_EQ(walk(512), V{});

    // Two walks interleaved, as when one vehicle's styles are walked inside another's.
    SSODefSubItemStyleCursor outer;
    SSODefSubItemStyleCursor inner;
    int subId = 0;
    SCadStyle style;
    ASSERT_TRUE(NextSubItemStyle(list, outer, true, 350, subId, style));
    EXPECT_EQ(subId, 2);
    ASSERT_TRUE(NextSubItemStyle(list, inner, true, 412, subId, style));
    EXPECT_EQ(subId, 7);
    EXPECT_FALSE(NextSubItemStyle(list, inner, false, 412, subId, style));
    ASSERT_TRUE(NextSubItemStyle(list, outer, false, 350, subId, style));
    EXPECT_EQ(subId, 3);
    EXPECT_FALSE(NextSubItemStyle(list, outer, false, 350, subId, style));
    EXPECT_FALSE(NextSubItemStyle(list, outer, false, 350, subId, style));

    SSODefSubItemStyleCursor neverStarted;
    EXPECT_FALSE(NextSubItemStyle(list, neverStarted, false, 350, subId, style));
}

TEST(ServiceVehicleLookup, UnitAvailabilityAndLocation) {
    CSODefServiceArr arrangement;
    CSODefServiceArr::SEmbedded embedded;
    embedded.objectId = 1000005;
    embedded.definition = std::make_shared<CSODefArchive>("\x01\x02\x03", 3);
    arrangement.embedded.push_back(embedded);
    EXPECT_TRUE(arrangement.IsUnitAvailable(CVehHandle(4711)));
    EXPECT_FALSE(arrangement.IsUnitAvailable(CVehHandle(1000006)));
    std::uint8_t first = 0;
    *embedded.definition >> first;
    ASSERT_TRUE(arrangement.IsUnitAvailable(CVehHandle(1000005)));
    EXPECT_EQ(embedded.definition->GetRemaining(), 3u);  // rewound for reading

    SSODefServiceArrEntry rear;
    rear.objectId = 301;
    rear.rearAttach = true;
    SSODefServiceArrEntry front;
    front.objectId = 302;
    arrangement.entries = {rear, front};

    CUnitStub unit;
    unit.items = {PartItem(2, 3.5f, 0.5f), PartItem(1, -1.0f, 0.25f)};
    CQM2DLocation location(0.0, 0.0, 0.0);
    int part = 16;
    CPoint2D point = arrangement.GetUnitLocation(301, unit, part, location);
    EXPECT_EQ(point.x, 3.5);
    EXPECT_EQ(point.y, 0.5);
    EXPECT_EQ(part, 32);
    EXPECT_EQ(location.heading, 0.0);

    point = arrangement.GetUnitLocation(302, unit, part, location);
    EXPECT_EQ(point.x, -1.0);
    EXPECT_EQ(location.heading, kQMPi);
    EXPECT_TRUE(location.IsDefined());

    // Without the part items: the rear overhang, or the rear coupling distance, on the x axis.
    CUnitStub bare;
    part = 16;
    point = arrangement.GetUnitLocation(301, bare, part, location);
    EXPECT_EQ(point.x, 6.5);
    EXPECT_EQ(point.y, 0.0);
    EXPECT_EQ(bare.lastValuePart, 16);
    EXPECT_EQ(part, 16);
    point = arrangement.GetUnitLocation(302, bare, part, location);
    EXPECT_EQ(point.x, 1.25);
    // An unknown entry key reads the shared empty entry: front attachment.
    location = CQM2DLocation(0.0, 0.0, 0.0);
    point = arrangement.GetUnitLocation(999, bare, part, location);
    EXPECT_EQ(point.x, 1.25);
    EXPECT_EQ(location.heading, kQMPi);
}
