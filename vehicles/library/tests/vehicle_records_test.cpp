// Wheel sets, the jet-blast table, service points and the coupling and part records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "testing/bounded_walk.h"
#include "vehicles/library/jet_blast.h"
#include "vehicles/library/part_records.h"
#include "vehicles/library/service_points.h"
#include "vehicles/library/wheel_sets.h"

using archive_test::ArchiveOf;
using archive_test::Hex;
using archive_test::ToHex;

namespace {

// Writes with one writer, reads back with the reader, writes again: the bytes must not change.
template <class T>
void ExpectByteExactRoundTrip(const T& original, const char* name) {
    CSODefArchive first;
    ASSERT_TRUE(original.Write(first)) << name;
    T back;
    ASSERT_TRUE(back.Read(first)) << name;
    EXPECT_EQ(first.GetRemaining(), 0u) << name;
    CSODefArchive second;
    ASSERT_TRUE(back.Write(second)) << name;
    EXPECT_EQ(second.GetBuffer(), first.GetBuffer()) << name;
}

SSODefWheel Wheel(int type, int mirror, float x, float y, float length, float width) {
    SSODefWheel w;
    w.flags = static_cast<std::uint16_t>(type | (mirror << 4));
    w.x = x;
    w.y = y;
    w.length = length;
    w.width = width;
    return w;
}

}  // namespace

TEST(VehicleRecordsWheels, ExtentWithMirrorImages) {
    CSODefGearGroup set;
    set.x = 10;
    set.wheels = {Wheel(1, 3, 0, 2, 1, 0.4f)};
    CPoint2D lo, hi;
    ASSERT_TRUE(set.GetWheelExtent(false, lo, hi));
    EXPECT_DOUBLE_EQ(lo.x, -10.5);
    EXPECT_DOUBLE_EQ(hi.x, 10.5);
    EXPECT_NEAR(lo.y, -2.2, 1e-6);
    EXPECT_NEAR(hi.y, 2.2, 1e-6);

    ASSERT_TRUE(set.GetWheelExtent(true, lo, hi));
    EXPECT_DOUBLE_EQ(hi.x, 10.3);

    CSODefGearGroup skids;
    skids.wheels = {Wheel(3, 0, 0, 0, 1, 1)};
    EXPECT_FALSE(skids.GetWheelExtent(false, lo, hi));
    EXPECT_EQ(lo.x, std::numeric_limits<double>::max());
}

TEST(VehicleRecordsWheels, ListRecordAndQueries) {
    CSODefGearList list;
    CSODefGearGroup nose;
    nose.x = 2;
    nose.wheels = {Wheel(1, 1, 0.5f, 0.3f, 1.0f, 0.3f), Wheel(2, 0, -0.5f, 0, 1.2f, 0.3f)};
    nose.outline = {{1, 2}, {3, 4}};
    CSODefGearGroup main;
    main.x = 15;
    main.y = 3;
    main.wheels = {Wheel(1, 1, 0, 0, 1.3f, 0.5f)};
    list.sets = {nose, main};
    ExpectByteExactRoundTrip(list, "wheel sets");

    EXPECT_DOUBLE_EQ(GetFrontWheelReach(list.sets), 2 + 0.5 + 0.5);
    EXPECT_EQ(GetFrontWheelReach({}), 0.0);
}

TEST(VehicleRecordsWheels, GroupWalkFromAnySet) {
    CSODefGearList list;
    for (const float x : {2.0f, 15.0f, 16.0f}) {
        CSODefGearGroup set;
        set.x = x;
        set.wheels = {Wheel(1, 1, 0, 0, 1, 0.5f)};
        list.sets.push_back(set);
    }
    struct Row {
        const char* name;
        std::size_t start;
        std::vector<float> visited;  // x of each set handed out, in order
    };
    const Row rows[] = {
        {"from the first", 0, {2, 15, 16}},
        {"from the second", 1, {15, 16}},
        {"from the last", 2, {16}},
        {"past the end", 3, {}},
    };
    for (const Row& row : rows) {
        std::vector<float> visited;
        CSODefGearGroup out;
        test_walks::CBoundedWalk walk("the wheel groups " + std::string(row.name));
        for (bool restart = true; walk.Step() && list.GetWheelGroup(restart, out, row.start);
             restart = false) {
            visited.push_back(out.x);
            EXPECT_EQ(out.wheels.size(), 1u) << row.name;  // the whole set is copied
        }
        EXPECT_EQ(visited, row.visited) << row.name;
        EXPECT_FALSE(list.GetWheelGroup(false, out)) << row.name;  // stays at the end
    }
    // A restart in the middle of a walk starts it over.
    CSODefGearGroup out;
    ASSERT_TRUE(list.GetWheelGroup(true, out, 2));
    ASSERT_TRUE(list.GetWheelGroup(true, out, 0));
    EXPECT_EQ(out.x, 2.0f);
}

TEST(VehicleRecordsWheels, AccumulatedExtentIsTheBoxOfTheSetsWithWheels) {
    CSODefGearGroup nose;
    nose.x = 2;
    nose.wheels = {Wheel(1, 1, 0.5f, 0.3f, 1.0f, 0.3f)};
    CSODefGearGroup main;
    main.x = 15;
    main.y = 3;
    main.wheels = {Wheel(1, 1, 0, 0, 1.3f, 0.5f)};
    CSODefGearGroup skids;  // no wheel of type 1 or 2: no extent
    skids.x = 40;
    skids.wheels = {Wheel(3, 0, 0, 0, 1, 1)};

    // The expected box, from each set's own extent.
    CPoint2D expectedLo(1e9, 1e9), expectedHi(-1e9, -1e9);
    for (const CSODefGearGroup* set : {&nose, &main}) {
        CPoint2D lo, hi;
        ASSERT_TRUE(set->GetWheelExtent(false, lo, hi));
        expectedLo = CPoint2D(std::min(expectedLo.x, lo.x), std::min(expectedLo.y, lo.y));
        expectedHi = CPoint2D(std::max(expectedHi.x, hi.x), std::max(expectedHi.y, hi.y));
    }
    bool found = false;
    CPoint2D lo(1e9, 1e9), hi(-1e9, -1e9);
    AccumulateWheelExtents({nose, skids, main}, found, lo, hi);
    EXPECT_TRUE(found);
    EXPECT_EQ(lo.x, expectedLo.x);
    EXPECT_EQ(lo.y, expectedLo.y);
    EXPECT_EQ(hi.x, expectedHi.x);
    EXPECT_EQ(hi.y, expectedHi.y);
    EXPECT_LT(hi.x, 40.0);  // the skids did not widen it

    found = false;
    lo = CPoint2D(1e9, 1e9);
    AccumulateWheelExtents({skids}, found, lo, hi);
    EXPECT_FALSE(found);
    EXPECT_EQ(lo.x, 1e9);
}

TEST(VehicleRecordsWheels, Version1AndShortData) {
    // Version 1 has no outline; the second wheel is cut short and stays zero.
    CSODefArchive ar;
    ar.WriteChunkHeader(65398, 1);
    ar << std::uint8_t{1} << 1.5f << -2.0f << std::uint8_t{2};
    const SSODefWheel w = Wheel(1, 0, 1, 2, 3, 4);
    ar.AppendRaw(&w, sizeof w);
    ar.AppendRaw(&w, 10);
    CSODefGearList list;
    ASSERT_TRUE(list.Read(ar));
    ASSERT_EQ(list.sets.size(), 1u);
    EXPECT_EQ(list.sets[0].y, -2.0f);
    EXPECT_EQ(list.sets[0].wheels[0].length, 3.0f);
    EXPECT_EQ(list.sets[0].wheels[1].length, 0.0f);

    CSODefGearList big;
    big.sets.resize(256);
    CSODefArchive out;
    EXPECT_FALSE(big.Write(out));
    EXPECT_TRUE(out.GetBuffer().empty());
}

TEST(VehicleRecordsJetBlast, RoundTripAndLookup) {
    CSODefJetBlastTable table;
    SSODefJetBlastEntry idle;
    idle.SetKey(0x11);  // idle, sub-index 1
    idle.distances = {10, 20};
    idle.contour = {{1, 2}, {3, 4}};
    SSODefJetBlastEntry breakAway;
    breakAway.SetKey(0x02);
    table.entries = {idle, breakAway};
    ExpectByteExactRoundTrip(table, "jet blast");

    EXPECT_EQ(table.FindJetBlastEntry(1, 1).distances, (std::vector<float>{10, 20}));
    const SSODefJetBlastEntry& none = table.FindJetBlastEntry(SSODefJetBlastEntry::kTakeOff, 0);
    EXPECT_EQ(none.GetKey(), 0);
    EXPECT_TRUE(none.distances.empty());
    EXPECT_TRUE(none.contour.empty());
}

TEST(VehicleRecordsJetBlast, Version1PairsTakeTheHeadValue) {
    CSODefArchive ar;
    ar.WriteChunkHeader(44176, 1);
    ar << std::uint16_t{1};
    std::uint8_t head[16] = {0x03};
    const float atOffset4 = 7.5f;
    std::memcpy(head + 4, &atOffset4, 4);
    ar.AppendRaw(head, 16);
    ar.WriteFloats({10, 20});
    ar.WriteFloats({5});
    CSODefJetBlastTable table;
    ASSERT_TRUE(table.Read(ar));
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].contour, (std::vector<std::pair<float, float>>{{7.5f, 5.0f}}));

    CSODefArchive cut = ArchiveOf(Hex("90 AC 02 00 01 00 03 00"));
    EXPECT_FALSE(table.Read(cut));
}

TEST(VehicleRecordsServicePoints, NamesAndRecord) {
    EXPECT_EQ(GetServicePointTypeName(1), "Conditioned air");
    EXPECT_EQ(GetServicePointTypeAbbrev(17), "WIo");
    EXPECT_EQ(GetServicePointTypeName(18), "Fuel panel");
    EXPECT_EQ(GetServicePointTypeName(19), "Unknown");
    EXPECT_EQ(GetServicePointTypeAbbrev(0), "Unknown");

    CSODefServicePointList list;
    SSODefServicePoint p;
    p.type = 4;
    p.x = 12.5f;
    p.y = -2.0f;
    p.height = 1.8f;
    list.points = {p, p};
    ExpectByteExactRoundTrip(list, "service points");
    EXPECT_EQ(GetServicePointAbbrev(p), "F");
}

TEST(VehicleRecordsCoupling, Forms) {
    SSODefCoupling none;
    none.x = 3;
    CSODefArchive ar;
    ASSERT_TRUE(none.Write(ar));
    EXPECT_EQ(ToHex(ar.GetBuffer()), "3B 51 02 00 00");

    SSODefCoupling receiver;
    receiver.x = 9;
    receiver.codeBits = 0x22;  // code 2 and a carried bit
    ASSERT_TRUE(receiver.Read(ar));
    EXPECT_EQ(receiver.x, 9);
    EXPECT_EQ(receiver.codeBits, 0x20);

    SSODefCoupling towbarFront;
    towbarFront.x = 4;
    towbarFront.steeringLimit = 0.5f;
    towbarFront.codeBits = 2;
    towbarFront.extraDrawing = 0;
    ExpectByteExactRoundTrip(towbarFront, "coupling");

    // Version 1: no trailing f32; it reads as -1.
    CSODefArchive v1;
    v1.WriteChunkHeader(20795, 1);
    v1 << std::uint8_t{1};
    v1.AppendRaw(&towbarFront, 28);
    SSODefCoupling old;
    old.extraDrawing = 5;
    ASSERT_TRUE(old.Read(v1));
    EXPECT_EQ(old.extraDrawing, -1.0f);
    EXPECT_EQ(old.GetCode(), 2);
    EXPECT_EQ(old.steeringLimit, 0.5f);
}

TEST(VehicleRecordsParts, ItemsRecordIdentifiersLabels) {
    // Two items announced, 30 bytes left: one item and one zero item.
    CSODefArchive items;
    items.WriteChunkHeader(155, 1);
    items << std::uint8_t{2};
    SSODefPartItem front;
    front.x = 1.25f;
    front.codeBits = SSODefPartItem::kFrontAttachment;
    items.AppendRaw(&front, sizeof front);
    items.AppendRaw(&front, 10);
    std::vector<SSODefPartItem> read;
    ASSERT_TRUE(ReadPartItems(items, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].GetCode(), 1);
    EXPECT_EQ(read[1].x, 0.0f);
    EXPECT_EQ(items.GetRemaining(), 10u);

    SSODefPartRecord record;
    record.bytes[0] = 0x13;
    ExpectByteExactRoundTrip(record, "part record");
    CSODefArchive shortRecord = ArchiveOf(Hex("AF BD 01 00 01 02"));
    EXPECT_FALSE(record.Read(shortRecord));

    SSODefIdentifiers empty;
    CSODefArchive emptyAr;
    ASSERT_TRUE(empty.Write(emptyAr));
    EXPECT_EQ(ToHex(emptyAr.GetBuffer()), "CB 5A 01 00 00");
    SSODefIdentifiers ids;
    ids.first = 7;
    ids.second = 8;
    ids.ids = {300, 1};
    CSODefArchive idAr;
    ASSERT_TRUE(ids.Write(idAr));
    EXPECT_EQ(ToHex(idAr.GetBuffer()), "CB 5A 01 00 07 02 02 2C 01 01 01 08 00 00 00 07 00 00 00");
    ExpectByteExactRoundTrip(ids, "identifiers");
    CSODefArchive noFlag = ArchiveOf(Hex("CB 5A 01 00"));
    EXPECT_FALSE(ids.Read(noFlag));

    std::vector<SSODefLabelledItem> labels(2);
    labels[0].bytes[35] = 9;
    labels[1].text = "Door 1L";
    CSODefArchive labelAr;
    ASSERT_TRUE(WriteLabelledItems(labelAr, labels));
    std::vector<SSODefLabelledItem> labelsBack;
    ASSERT_TRUE(ReadLabelledItems(labelAr, labelsBack));
    EXPECT_EQ(labelsBack[0].bytes[35], 9);
    EXPECT_EQ(labelsBack[1].text, "Door 1L");
}
