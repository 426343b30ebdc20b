// The airplane attribute object: kind record 52216 with its older versions and the split of the
// legacy wing-tip clearance entry, the kind's combination rules, default texts and service
// configurations.
#include <gtest/gtest.h>

#include <functional>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "vehicles/library/attr_airplane.h"
#include "vehicles/library/tests/attr_test_util.h"

using attr_test::Blue;
using attr_test::Green;
using attr_test::Red;

namespace {

// Record 16760 of an airplane with the given entry list around a kind record written by hand.
void WriteAirplaneRecord(CSODefArchive& ar, const CSODefSxeUserDataList& entries,
                         const std::function<void(CSODefArchive&)>& writeKind) {
    // The outer record is version 3, with fixed fields written by hand before the nested record
    // 8108 that holds the entry list.
    ar.WriteChunkHeader(16760, 3);
    ar << std::uint16_t{9} << std::uint8_t{2};
    ar.WriteCompactCount(0);
    ar << std::string() << std::string() << -1.0f << SCadStyle{} << std::uint16_t{0xFFFB};
    ar.WriteChunkHeader(8108, 2);
    ar << std::uint8_t{1};
    // A failing ASSERT here returns from this helper only, and the test that called it continues.
    ASSERT_TRUE(entries.Write(ar));
    ar << 0.0f << 0.0f;
    // The caller supplies the kind record, so tests can put an older kind version inside an
    // otherwise fixed outer record.
    writeKind(ar);
    ar << false << std::uint8_t{0xFF};
}

// Kind record version 3: view options, outline style, three empty presence bytes and one dropped
// clearance group.
void WriteKindVersion3(CSODefArchive& ar) {
    // View options 0x0004 and a red outline style are the values
    // VersionThreeRecordAndTheWingTipSplit expects after reading.
    ar.WriteChunkHeader(52216, 3);
    ar << std::uint16_t{0x0004} << Red() << std::uint8_t{0} << std::uint8_t{0} << std::uint8_t{0};
    ar << std::uint8_t{3} << std::uint8_t{1} << 1.0f << 2.0f << 3.0f << 4.0f;
}

// One entry with object id vehicleId, service type 3, a location and a text, plus a parsed
// configuration guid.
CSODefServiceArr Arrangement(std::int32_t vehicleId) {
    CSODefServiceArr arrangement;
    SSODefServiceArrEntry entry;
    entry.objectId = vehicleId;
    entry.serviceType = 3;
    entry.location = CQM2DLocation(12.5, -4.0, 1.5);
    entry.text = "Tug";
    arrangement.entries.push_back(entry);
    arrangement.configGuid.Parse("0123456789ABCDEF0123456789ABCDEF");
    return arrangement;
}

// The display group has text, size 0, code -2 and two styles; only state and the second text vary
// between calls.
SSODefDisplayGroup DisplayGroup(std::int32_t state, const char* secondText) {
    SSODefDisplayGroup group;
    group.state = state;
    group.display.text = "group";
    group.display.size = 0.0f;
    group.display.code = -2;
    group.display.style = Red();
    group.secondStyle = Blue();
    group.secondText = secondText;
    return group;
}

// An airplane object with a value in every kind field.
void FillAirplane(CSODefAttrAirplane& attr) {
    // Tests compare against these exact values, for example view options 0x8006, clearance groups
    // 2 and 5, the style-set pairs {0, 3} and {1, 12}, and vehicle 4711.
    attr.m_showState = 2;
    attr.SetDisplayMode(1);
    attr.m_entries.GetOrAdd(47).values[0] = -1.0f;
    attr.m_viewOptions = 0x8006;
    attr.m_outlineState = 1;
    attr.m_outlineStyle = Red();
    attr.m_clearanceGroups[2].values = {7.5f, 10.5f, FLT_MAX, 4.5f};
    attr.m_clearanceGroups[5].values = {FLT_MAX, 1.0f, FLT_MAX, FLT_MAX};
    SSODefAttrItem& fuel = attr.m_servicePoints.GetOrAdd(4);
    fuel.state = 1;
    fuel.value = 1.0;
    fuel.SetStyle(1, Blue());
    attr.m_styleSet.m_state = 1;
    attr.m_styleSet.m_pairs = {{0, 3}, {1, 12}};
    attr.m_styleSet.m_text = "Blast";
    attr.m_styleSet.m_styles[2] = Green();
    // AddVehicle gives one gadget entry for 350, and its label is set on the line below.
    attr.m_gadgets.AddVehicle(CVehHandle(350));
    attr.m_gadgets.m_entries.back().label = "Tug";
    attr.m_displayGroupA = DisplayGroup(2, "Engines");
    attr.m_displayGroupB = DisplayGroup(1, "Pilot");
    attr.m_clearanceOutline = 3.0;
    // AssignServiceConfig sets m_configChanged, which RecordRoundTripsByteExactly expects to read
    // back as true.
    attr.AssignServiceConfig(MakeDefaultServiceConfig(CVehHandle(4711), Arrangement(350)));
    attr.m_currentConfig.remark = "remark";
    attr.m_currentConfig.firstValue = 7;
}

// Collects entry codes in list order, so the wing-tip split can be checked for both content and
// order.
std::vector<std::int32_t> Codes(const CSODefSxeUserDataList& list) {
    std::vector<std::int32_t> codes;
    for (const auto& e : list.GetEntries()) {
        codes.push_back(e->code);
    }
    return codes;
}

}  // namespace

TEST(AttrAirplane, RecordRoundTripsByteExactly) {
    CSODefAttrAirplane attr;
    FillAirplane(attr);
    attr_test::ExpectByteExactRoundTrip(attr, "airplane attributes");
    attr_test::ExpectByteExactRoundTrip(attr.m_currentConfig, "service configuration");

    CSODefArchive ar;
    ASSERT_TRUE(attr.Write(ar));
    CSODefAttrAirplane back;
    ASSERT_TRUE(back.Read(ar));
    EXPECT_EQ(back.m_viewOptions, 0x8006);
    // View options 0x8006 are read back as option value 3.
    EXPECT_EQ(back.GetViewOptionValue(), 3);
    EXPECT_EQ(back.GetClearanceSet(2).values, attr.GetClearanceSet(2).values);
    EXPECT_EQ(back.m_servicePoints.m_items.size(), 1u);
    // Kind value 11 gives 12, the value under pair key 1, and kind value 12 gives 3, the value
    // under pair key 0.
    EXPECT_EQ(back.GetKindValue(11), 12);
    EXPECT_EQ(back.GetKindValue(12), 3);
    EXPECT_EQ(back.m_gadgets.m_entries[0].label, "Tug");
    EXPECT_EQ(back.m_displayGroupB.secondText, "Pilot");
    EXPECT_EQ(back.m_clearanceOutline, 3.0);
    EXPECT_TRUE(back.m_configChanged);
    // "Default" is the name that MakeDefaultServiceConfig gave the configuration in FillAirplane.
    EXPECT_EQ(back.m_currentConfig.name, "Default");
    EXPECT_EQ(back.m_currentConfig.vehicle, CVehHandle(4711));
    EXPECT_EQ(back.m_currentConfig.remark, "remark");
    ASSERT_EQ(back.m_currentConfig.arrangement.entries.size(), 1u);
    EXPECT_EQ(back.m_currentConfig.arrangement.entries[0].objectId, 350);
}

TEST(AttrAirplane, ConfigurationWithoutVehiclesLosesTheChangedFlag) {
    CSODefAttrAirplane attr;
    // An empty configuration, with no vehicle and no arrangement entries.
    attr.AssignServiceConfig(SSODefServiceConfig{});
    ASSERT_TRUE(attr.m_configChanged);
    CSODefArchive ar;
    ASSERT_TRUE(attr.WriteKind(ar));
    // The configuration's presence byte is the last byte written, and it is 0 here.
    EXPECT_EQ(ar.GetBuffer().back(), 0);  // the presence byte of the configuration
    CSODefAttrAirplane back;
    // The flag is set before the read to show that ReadKind clears it.
    back.m_configChanged = true;
    ASSERT_TRUE(back.ReadKind(ar));
    EXPECT_FALSE(back.m_configChanged);
}

TEST(AttrAirplane, VersionThreeRecordAndTheWingTipSplit) {
    CSODefSxeUserDataList entries;
    entries.GetOrAdd(41).values[0] = -2.0f;
    CSODefArchive ar;
    WriteAirplaneRecord(ar, entries, WriteKindVersion3);

    CSODefAttrAirplane attr;
    // These values are set before the read to show which fields a version-3 record leaves alone
    // and which it resets.
    attr.m_outlineState = 3;
    attr.m_clearanceGroups[4].values[0] = 1.0f;
    attr.m_displayGroupA = DisplayGroup(2, "kept");
    attr.m_clearanceOutline = 2.0;
    ASSERT_TRUE(attr.Read(ar)) << ar.GetErrorCode();
    EXPECT_EQ(ar.GetRemaining(), 0u);
    EXPECT_EQ(attr.m_outlineState, 3);  // not stored before version 4
    EXPECT_EQ(attr.m_outlineStyle.colour, Red().colour);
    EXPECT_EQ(attr.m_viewOptions, 4);
    // Group 4, set before the read, is cleared as well, so the read empties the map.
    EXPECT_TRUE(attr.m_clearanceGroups.empty());  // the stored group is dropped
    EXPECT_EQ(attr.m_displayGroupA.secondText, "kept");
    // The outline was 2.0 before the read and is reset to -1.0.
    EXPECT_EQ(attr.m_clearanceOutline, -1.0);
    // Entry 41 with -2.0 becomes 47, and 48 and 49 are added beside it.
    EXPECT_EQ(Codes(attr.m_entries), (std::vector<std::int32_t>{47, 48, 49}));
}

TEST(AttrAirplane, WingTipSplitTable) {
    // Each case puts entry 41 between entries 30 and 60, so the resulting order shows where the
    // new codes go.
    struct SCase {
        const char* name;
        float legacyValue;
        std::int32_t newCode;             // the code entry 41 takes
        float keptValue;                  // its first value afterwards
        std::vector<std::int32_t> order;  // the list afterwards
    } cases[] = {
        {"legacy code 1", -1.0f, 48, -1.0f, {30, 47, 48, 49, 60}},
        {"legacy code 2", -2.0f, 47, -1.0f, {30, 47, 48, 49, 60}},
        {"legacy code 3", -3.0f, 49, -1.0f, {30, 47, 48, 49, 60}},
        {"a distance", 3.5f, 49, 3.5f, {30, 47, 48, 49, 60}},
    };
    for (const SCase& c : cases) {
        CSODefSxeUserDataList entries;
        entries.GetOrAdd(30);
        CSODefSxeUserData& legacy = entries.GetOrAdd(41);
        legacy.values[0] = c.legacyValue;
        legacy.state = 2;
        legacy.text = "wing tip";
        entries.GetOrAdd(60);
        CSODefArchive ar;
        WriteAirplaneRecord(ar, entries, WriteKindVersion3);
        CSODefAttrAirplane attr;
        ASSERT_TRUE(attr.Read(ar)) << c.name;

        EXPECT_EQ(Codes(attr.m_entries), c.order) << c.name;
        const CSODefSxeUserData& moved = attr.m_entries.Find(c.newCode);
        // The moved entry keeps its state 2.
        EXPECT_EQ(moved.state, 2) << c.name;
        EXPECT_EQ(moved.values[0], c.keptValue) << c.name;
        for (const std::int32_t code : {47, 48, 49}) {
            if (code == c.newCode) {
                continue;
            }
            const CSODefSxeUserData& added = attr.m_entries.Find(code);
            // Each added entry gets state 1 and value -1.0, and copies the legacy entry's text.
            EXPECT_EQ(added.state, 1) << c.name << " " << code;
            EXPECT_EQ(added.values[0], -1.0f) << c.name << " " << code;
            EXPECT_EQ(added.text, "wing tip") << c.name << " " << code;
        }
    }

    // An entry 41 that holds nothing stays as it is.
    CSODefSxeUserDataList entries;
    CSODefSxeUserData& unset = entries.GetOrAdd(41);
    // Only the label's size and code are changed from their defaults, and the read still treats
    // the entry as holding nothing.
    unset.label.size = -1.0f;
    unset.label.code = -5;
    CSODefArchive ar;
    WriteAirplaneRecord(ar, entries, WriteKindVersion3);
    CSODefAttrAirplane attr;
    ASSERT_TRUE(attr.Read(ar));
    // Code 41 stays, and none of 47, 48 or 49 is added.
    EXPECT_EQ(Codes(attr.m_entries), (std::vector<std::int32_t>{41}));
}

TEST(AttrAirplane, OlderKindRecordsAndFailures) {
    // Version 5 with a clearance group count of 0: no groups; display groups are not stored yet.
    CSODefArchive v5;
    v5.WriteChunkHeader(52216, 5);
    v5 << std::uint16_t{0} << std::uint8_t{1} << Red() << std::uint8_t{0} << std::uint8_t{0}
       << std::uint8_t{0} << std::uint8_t{0};
    CSODefAttrAirplane attr;
    // The target holds a group before the read.
    attr.m_clearanceGroups[1].values[0] = 2.0f;
    ASSERT_TRUE(attr.ReadKind(v5));
    // A stored count of 0 clears the groups that were there before.
    EXPECT_TRUE(attr.m_clearanceGroups.empty());
    EXPECT_EQ(attr.m_outlineState, 1);

    // Version 1 has no outline fields and carries 16 bytes after the view options that are dropped.
    CSODefArchive v1;
    v1.WriteChunkHeader(52216, 1);
    v1 << std::uint16_t{2};
    // The 16 bytes of 0xAA are skipped; no field checked afterwards takes their value.
    for (int i = 0; i < 16; ++i) {
        v1 << std::uint8_t{0xAA};
    }
    v1 << std::uint8_t{0} << std::uint8_t{0} << std::uint8_t{0};
    ASSERT_TRUE(attr.ReadKind(v1));
    // Every byte of the version-1 record is consumed.
    EXPECT_EQ(v1.GetRemaining(), 0u);
    EXPECT_EQ(attr.m_viewOptions, 2);
    EXPECT_EQ(attr.m_outlineStyle.colour, Red().colour);  // kept from the version-5 read

    // Fewer than 2 bytes for the view options, a failing nested record or group: the read fails.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } failures[] = {
        {"view options cut", archive_test::Hex("F8 CB 0A 00 01")},
        {"service points with a wrong tag",
         archive_test::Hex("F8 CB 0A 00 00 00 00 64 FF 00 00 00 FF F0 FF 00 00 "
                           "01 B6 9F 01 00")},
        {"group with version 4", archive_test::Hex("F8 CB 0A 00 00 00 00 64 FF 00 00 00 FF F0 FF 00 00 "
                                                   "00 00 00 01 02 04 01")},
        {"version 11", archive_test::Hex("F8 CB 0B 00 00 00")},
    };
    // Each case reads from a fresh archive into a fresh target, so one failure cannot affect the
    // next.
    for (const auto& f : failures) {
        CSODefArchive ar = archive_test::ArchiveOf(f.bytes);
        CSODefAttrAirplane target;
        EXPECT_FALSE(target.ReadKind(ar)) << f.name;
    }
}

TEST(AttrAirplane, WriteRefusesOverlongListsAndWritesNothing) {
    CSODefAttrAirplane attr;
    FillAirplane(attr);
    // 256 added entries push the gadget list past what Write accepts.
    for (int id = 0; id < 256; ++id) {
        attr.m_gadgets.Touch(1000 + id);
    }
    CSODefArchive ar;
    EXPECT_FALSE(attr.Write(ar));
    // The failed write leaves the archive empty.
    EXPECT_TRUE(ar.GetBuffer().empty());
    // WriteKind fails on its own and adds nothing to the archive.
    EXPECT_FALSE(attr.WriteKind(ar));
    EXPECT_TRUE(ar.GetBuffer().empty());
}

TEST(AttrAirplane, KindCombinationTable) {
    CSODefAttrAirplane filled;
    FillAirplane(filled);

    // Merge into an empty object takes every value and the other's configuration.
    CSODefAttrAirplane merged;
    // Bit 0x8000 survives the merge and the view bits 0x0006 are taken from the other object,
    // giving 0x8006.
    merged.m_viewOptions = 0x8000;  // other bits stay, view bits come from the other
    ASSERT_TRUE(merged.MergeKind(filled));
    EXPECT_EQ(merged.m_viewOptions, 0x8006);
    EXPECT_EQ(merged.m_outlineState, 1);
    EXPECT_EQ(merged.GetClearanceSet(2).values, filled.GetClearanceSet(2).values);
    EXPECT_TRUE(merged.m_configChanged);
    EXPECT_EQ(merged.m_currentConfig.vehicle, CVehHandle(4711));
    EXPECT_EQ(merged.m_displayGroupA.secondText, "Engines");
    EXPECT_EQ(merged.m_clearanceOutline, 3.0);
    // The empty target takes the other's single gadget entry.
    EXPECT_EQ(merged.m_gadgets.m_entries.size(), 1u);

    // Subtracting an equal object unsets every kind value and erases the emptied groups.
    CSODefAttrAirplane removed;
    FillAirplane(removed);
    removed.RemoveKind(filled);
    // Only the view bits are subtracted; bit 0x8000 stays.
    EXPECT_EQ(removed.m_viewOptions, 0x8000);
    EXPECT_EQ(removed.m_outlineState, 0);
    EXPECT_FALSE(removed.m_outlineStyle.IsSet());
    EXPECT_TRUE(removed.m_clearanceGroups.empty());
    // An equal configuration on the other side clears the changed flag.
    EXPECT_FALSE(removed.m_configChanged);
    EXPECT_TRUE(removed.m_servicePoints.m_items.empty());
    EXPECT_FALSE(removed.m_displayGroupA.IsSet());
    EXPECT_EQ(removed.m_clearanceOutline, -1.0);
    EXPECT_FALSE(removed.HasKindValues());

    // Intersecting keeps common values and unsets the ones that differ (FLT_MAX: varies).
    CSODefAttrAirplane other;
    FillAirplane(other);
    // 0x0008 shares no view bits with 0x0006, so only 0x8000 remains after the intersect.
    other.m_viewOptions = 0x0008;
    other.m_outlineState = 2;
    // Group 2 traced: 7.5 matches; 10.5 against 9.0 becomes FLT_MAX; FLT_MAX against 1.0 stays
    // FLT_MAX; 4.5 against FLT_MAX keeps 4.5.
    other.m_clearanceGroups[2].values = {7.5f, 9.0f, 1.0f, FLT_MAX};
    // Group 5 traced: 1.0 against 2.0 becomes FLT_MAX and the other three are already FLT_MAX, so
    // the group is erased.
    other.m_clearanceGroups[5].values = {FLT_MAX, 2.0f, FLT_MAX, FLT_MAX};
    other.m_displayGroupA.secondText = "Other";
    other.m_clearanceOutline = 4.0;
    other.m_currentConfig.vehicle = CVehHandle(4712);
    CSODefAttrAirplane intersected;
    FillAirplane(intersected);
    intersected.IntersectKind(other);
    EXPECT_EQ(intersected.m_viewOptions, 0x8000);
    EXPECT_EQ(intersected.m_outlineState, 0);
    EXPECT_EQ(intersected.GetClearanceSet(2).values, (std::array<float, 4>{7.5f, FLT_MAX, FLT_MAX, 4.5f}));
    EXPECT_EQ(intersected.m_clearanceGroups.count(5), 0u);  // all four values vary: erased
    EXPECT_TRUE(intersected.m_displayGroupA.secondText.empty());
    // The state is equal on both sides and survives, while the differing second text is emptied.
    EXPECT_EQ(intersected.m_displayGroupA.state, 2);
    EXPECT_EQ(intersected.m_clearanceOutline, -1.0);
    // Vehicle 4711 against 4712 clears the configuration's changed flag.
    EXPECT_FALSE(intersected.m_configChanged);

    // Only airplanes are combined with airplanes.
    CSODefAttrAirplane untouched;
    class CNotAnAirplane : public CSODefAttrBase {
        // Class id 9 is not an airplane, so MergeKind must return false.
        int GetClassID() const override { return 9; }
        const char* GetClassName() const override { return "CNotAnAirplane"; }
    } impostor;
    EXPECT_FALSE(untouched.MergeKind(impostor));
}

TEST(AttrAirplane, ResetTextsAndValues) {
    CSODefAttrAirplane attr;
    FillAirplane(attr);
    // The checks below show what Reset clears and what it keeps.
    attr.Reset();
    EXPECT_EQ(attr.m_displayMode, 1);
    EXPECT_EQ(attr.m_viewOptions, 0);
    EXPECT_TRUE(attr.m_servicePoints.m_items.empty());
    EXPECT_FALSE(attr.m_styleSet.IsSet());
    // The style set is no longer set, yet its text "Blast" remains.
    EXPECT_EQ(attr.m_styleSet.m_text, "Blast");
    // The state of display group A goes from 2 to 1.
    EXPECT_EQ(attr.m_displayGroupA.state, 1);
    EXPECT_FALSE(attr.m_displayGroupA.display.IsSet());
    EXPECT_FALSE(attr.m_configChanged);
    EXPECT_EQ(attr.m_outlineState, 1);
    // The clearance groups, the gadgets, the outline state and the configuration's vehicle are
    // kept through Reset.
    EXPECT_EQ(attr.m_clearanceGroups.size(), 2u);
    EXPECT_EQ(attr.m_gadgets.m_entries.size(), 1u);
    EXPECT_EQ(attr.m_currentConfig.vehicle, CVehHandle(4711));

    CSODefAttrAirplane texts;
    FillAirplane(texts);
    // Code 10 on the kind returns true, code 1 on the whole object returns true, and code 10 then
    // returns false.
    EXPECT_TRUE(texts.KindTextCommand(10));
    EXPECT_TRUE(texts.TextCommand(1));
    EXPECT_FALSE(texts.KindTextCommand(10));
    EXPECT_TRUE(texts.m_styleSet.m_text.empty());
    // Code 1 emptied both the style-set text and the second text of display group B.
    EXPECT_TRUE(texts.m_displayGroupB.secondText.empty());
    EXPECT_FALSE(texts.KindTextCommand(5));
    // Kind value 13 is 0 after these commands.
    EXPECT_EQ(texts.GetKindValue(13), 0);
}

TEST(AttrAirplane, DefaultClearanceGroupsCarryTheLastIcaoDefaultForward) {
    CSODefAttrAirplane attr;
    // One value is set before the defaults are applied, to show that own values are not
    // overwritten.
    attr.m_clearanceGroups[3].values[1] = 9.0f;
    SSODefAttrDefaults defaults;
    defaults.text = "default";
    defaults.clearanceDefaults = {{1, 0, {1.0f, 1.0f, 1.0f, 1.0f}},  // FAA: not used
                                  {0, 2, {4.5f, 7.5f, 7.5f, 7.5f}}};
    // The entry marked FAA has no effect; the entry for 2 is applied to group 2 and to every later
    // group up to 6.
    attr.SetDefaultTextKind(defaults);
    // The map ends up with seven groups, and groups 0 and 1, which come before the first default
    // that is used, stay unset.
    ASSERT_EQ(attr.m_clearanceGroups.size(), 7u);
    EXPECT_FALSE(attr.GetClearanceSet(0).IsSet());
    EXPECT_FALSE(attr.GetClearanceSet(1).IsSet());
    EXPECT_EQ(attr.GetClearanceSet(2).values, (std::array<float, 4>{4.5f, 7.5f, 7.5f, 7.5f}));
    // Group 3 keeps its own 9.0 at index 1 and takes the default's other three values.
    EXPECT_EQ(attr.GetClearanceSet(3).values, (std::array<float, 4>{4.5f, 9.0f, 7.5f, 7.5f}));
    EXPECT_EQ(attr.GetClearanceSet(6).values, (std::array<float, 4>{4.5f, 7.5f, 7.5f, 7.5f}));
    EXPECT_EQ(attr.GetClearanceSet(7).values[0], FLT_MAX);  // missing: four FLT_MAX
    EXPECT_EQ(attr.m_displayGroupA.secondText, "default");
}

TEST(AttrAirplane, AssignServiceConfigKeepsACustomConfigurationAsThePreviousOne) {
    CSODefAttrAirplane attr;
    CSODefServiceArr defaultArrangement = Arrangement(350);
    // Giving the arrangement the default guid makes the current configuration count as the default
    // one.
    defaultArrangement.configGuid = GetDefaultConfigGuid();
    attr.m_previousConfig.name = "older";
    attr.m_previousConfig.arrangement = Arrangement(120);
    attr.m_currentConfig = MakeDefaultServiceConfig(CVehHandle(4711), defaultArrangement);
    ASSERT_TRUE(attr.m_currentConfig.IsDefaultConfig());

    // The current one is the default configuration: only the previous arrangement is emptied.
    SSODefServiceConfig custom;
    custom.name = "custom";
    custom.arrangement = Arrangement(412);
    attr.AssignServiceConfig(custom);
    EXPECT_EQ(attr.m_previousConfig.name, "older");
    // The previous configuration keeps its name but loses its arrangement entries and its guid.
    EXPECT_TRUE(attr.m_previousConfig.arrangement.entries.empty());
    EXPECT_FALSE(attr.m_previousConfig.arrangement.configGuid.IsSet());
    EXPECT_EQ(attr.m_currentConfig.name, "custom");
    EXPECT_TRUE(attr.m_configChanged);

    // The current one is custom: it becomes the previous one, complete.
    attr.AssignServiceConfig(attr.m_previousConfig);
    EXPECT_EQ(attr.m_previousConfig.name, "custom");
    // The custom configuration moves to previous with its arrangement entry intact.
    EXPECT_EQ(attr.m_previousConfig.arrangement.entries.size(), 1u);
    EXPECT_EQ(attr.m_currentConfig.name, "older");
}
