// Airplane and helicopter definitions, the service arrangement and the aerodrome reference codes.
#include <gtest/gtest.h>

#include <numbers>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "testing/same_bytes.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_helicopter.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/testing/test_library_source.h"

using archive_test::ArchiveOf;
using archive_test::Hex;
using archive_test::ToHex;

namespace {

void FillAirplane(CSODefDataAirplane& a) {
    using namespace airplane_main;
    a.m_objectInfo.Handle = CVehHandle(1320);
    a.m_objectInfo.Name = "A320";
    a.m_intProperties = {
        {data_property::kIcaoCodeLetter, 2}, {data_property::kFaaAdg, 2}, {data_property::kFaaTdg, 3}};
    a.m_mainBlock.SetFloat(kSteeringWheelbase, 12.64f);
    a.m_mainBlock.SetFloat(kMaxSteeringAngle, 1.309f);
    a.m_mainBlock.SetFloat(kHalfMainGearSpan, 4.47f);
    a.m_mainBlock.SetFloat(kOverallLength, 37.57f);
    a.m_mainBlock.SetFloat(kHalfWingspan, 17.9f);
    a.m_mainBlock.SetByte(155, 0xAB);  // an unnamed byte must survive
    a.m_secondBlock.SetFloat(airplane_second::kTailHeightFull, 11.76f);
    SSODefServicePoint fuel;
    fuel.type = 4;
    fuel.x = 17.0f;
    a.m_servicePoints.points = {fuel};
    SSODefServiceArrEntry tug;
    tug.objectId = 369;
    tug.location = CQM2DLocation(-5, 0, 0.5);
    a.m_serviceArr.entries = {tug};
    CSODefGearGroup nose;
    nose.x = 5;
    nose.wheels.resize(1);
    nose.wheels[0].flags = 1;
    nose.wheels[0].length = 0.8f;
    a.m_wheelSets.sets = {nose};
    a.m_referencedObjects = {
        {77, 1, true, false, true}, {88, 0, false, false, false}, {77, 2, false, true, false}};
    a.m_iataTypeCode = "320";
    a.m_icaoDesignator = "A320";
    a.m_wakeCategory = "M";
}

}  // namespace

// Writes a filled airplane, builds it back through CreateData, checks the object's type and a few
// fields, then requires the rewrite to match the first bytes exactly, so no field is dropped or
// reordered on either pass.
TEST(AirplaneData, CreatedFromItsStreamAndWrittenBackUnchanged) {
    CSODefDataAirplane airplane;
    FillAirplane(airplane);
    const std::vector<std::uint8_t> bytes = Written(airplane);

    CSODefArchive ar(bytes.data(), bytes.size());
    // CreateData chooses the class from the archive's stream; when it gives null, the archive's
    // error code and text go into the assertion message.
    std::unique_ptr<CSODefDataBase> object = CreateData(ar);
    ASSERT_TRUE(object) << ar.GetErrorCode() << " " << ar.GetErrorText();
    auto* back = dynamic_cast<CSODefDataAirplane*>(object.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTypeName(), "Airplane");
    EXPECT_EQ(back->m_mainBlock.GetByte(155), 0xAB);
    EXPECT_EQ(back->m_wakeCategory, "M");
    EXPECT_EQ(back->m_serviceArr.entries.at(0).objectId, 369);
    EXPECT_SAME_BYTES(Written(*back), bytes);
}

// Reads values of the filled airplane by numeric code for the single-vehicle part, then checks
// capabilities, couplings and the parameter record built from the same blocks.
TEST(AirplaneData, ValuesByCode) {
    CSODefDataAirplane a;
    FillAirplane(a);
    const int part = vehicle_part::kSingleVehicle;
    EXPECT_FLOAT_EQ(static_cast<float>(a.GetValue(5, part)), 12.64f);
    EXPECT_FLOAT_EQ(static_cast<float>(a.GetValue(8, part)), 1.309f);  // block 24 is 0: code 6
    // A nonzero symmetric-thrust steering value takes the place of the maximum steering angle as
    // code 8's result.
    a.m_mainBlock.SetFloat(airplane_main::kSymmetricThrustSteering, 1.4f);
    EXPECT_FLOAT_EQ(static_cast<float>(a.GetValue(8, part)), 1.4f);
    // Code 9 stays 0.8 times the maximum steering angle 1.309, even though code 8 now reads 1.4;
    // the helicopter test below expects the same 0.8 factor.
    EXPECT_NEAR(a.GetValue(9, part), 0.8 * 1.309, 1e-6);
    EXPECT_EQ(a.GetValue(20, part), 5.0);
    EXPECT_EQ(a.GetValue(22, part), 6.0);
    EXPECT_NEAR(a.GetValue(15, part), 5.4, 1e-6);
    // Codes with no meaning, including a negative one, give 0.0 rather than failing.
    for (const int unknown : {3, 26, -1}) {
        EXPECT_EQ(a.GetValue(unknown, part), 0.0) << unknown;
    }
    EXPECT_TRUE(a.HasCapability(0));
    EXPECT_TRUE(a.HasCapability(1));
    EXPECT_FALSE(a.HasCapability(2));
    // The tow coupling is handed back as a reference to the member itself, so the two addresses
    // compare equal; the other coupling carries -1 in value12.
    EXPECT_EQ(&a.GetCoupling(true, part), &a.m_towCoupling);
    EXPECT_EQ(a.GetCoupling(false, part).value12, -1.0f);

    // FillParamRecord puts the same data into numbered slots: slot 8 holds the overall length
    // 37.57, slot 24 the wheelbase 12.64, and slot 80 the 5.0 that code 20 also gives.
    CSODefVehicleParams params;
    ASSERT_TRUE(a.FillParamRecord(params));
    EXPECT_FLOAT_EQ(static_cast<float>(params.Get(8)), 37.57f);
    EXPECT_EQ(params.Get(80), 5.0);
    EXPECT_FLOAT_EQ(static_cast<float>(params.Get(24)), 12.64f);
}

TEST(AirplaneData, ReferencePointAndReplaceId) {
    using namespace airplane_main;
    CSODefDataAirplane a;
    // With the selector at its default 0, the reference point is the origin.
    EXPECT_EQ(a.GetRefPointX(), 0.0);
    // Selector 1 reads the stored x and y as they stand.
    a.m_mainBlock.SetByte(kRefPointSelector, 1);
    a.m_mainBlock.SetFloat(kRefPointX, 12.5f);
    a.m_mainBlock.SetFloat(kRefPointY, 3.0f);
    EXPECT_EQ(a.GetRefPointX(), 12.5);
    EXPECT_EQ(a.GetRefPointY(), 3.0);

    // Table entry 2 at offset 108: y, unused, x at the first abscissa, x at the second.
    a.m_mainBlock.SetByte(kRefPointSelector, 2);
    // With selector 2, the stored x of 15 is looked up between abscissas 10 and 20; t = 0.5 blends
    // 2.0 at offset 116 and 4.0 at offset 120 into 3.0, while y is read straight from offset 108.
    a.m_mainBlock.SetFloat(kTableAbscissa1, 10.0f);
    a.m_mainBlock.SetFloat(kTableAbscissa2, 20.0f);
    a.m_mainBlock.SetFloat(kRefPointX, 15.0f);
    a.m_mainBlock.SetFloat(108, 6.0f);
    a.m_mainBlock.SetFloat(116, 2.0f);
    a.m_mainBlock.SetFloat(120, 4.0f);
    EXPECT_EQ(a.GetRefPointY(), 6.0);
    EXPECT_DOUBLE_EQ(a.GetRefPointX(), 3.0);  // t = (10 - 15) / (10 - 20) = 0.5

    // Equal abscissas and selectors beyond the block are guarded.
    a.m_mainBlock.SetFloat(kTableAbscissa2, 10.0f);
    // When the two abscissas are equal, t cannot be formed and the result is the x at offset 116.
    EXPECT_DOUBLE_EQ(a.GetRefPointX(), 2.0);
    // Selector 9 lies beyond the block, so both coordinates fall back to 0.
    a.m_mainBlock.SetByte(kRefPointSelector, 9);
    EXPECT_EQ(a.GetRefPointX(), 0.0);
    EXPECT_EQ(a.GetRefPointY(), 0.0);

    // FillAirplane overwrites the reference fields; id 77 is in the first and third referenced
    // objects, so ReplaceId changes both and leaves 88 alone.
    FillAirplane(a);
    a.ReplaceId(77, 99);
    EXPECT_EQ(a.m_referencedObjects[0].objectId, 99);
    EXPECT_EQ(a.m_referencedObjects[1].objectId, 88);
    EXPECT_EQ(a.m_referencedObjects[2].objectId, 99);
}

// Checks that the record written by WriteKind reads back from older versions and refuses a wrong
// version or a short block.
TEST(AirplaneData, OlderKindRecords) {
    CSODefDataAirplane a;
    FillAirplane(a);
    CSODefArchive current;
    ASSERT_TRUE(a.WriteKind(current));
    std::vector<std::uint8_t> bytes = current.GetBuffer();

    // Version 3 has neither the referenced objects nor the three texts: cut them off the record of
    // an airplane without them.
    CSODefDataAirplane plain;
    FillAirplane(plain);
    plain.m_referencedObjects.clear();
    plain.m_iataTypeCode.clear();
    plain.m_icaoDesignator.clear();
    plain.m_wakeCategory.clear();
    CSODefArchive v5;
    ASSERT_TRUE(plain.WriteKind(v5));
    std::vector<std::uint8_t> v3 = v5.GetBuffer();
    // The last 1 + 3 × 5 bytes of a record without the referenced objects and texts are cut off,
    // and byte 2 is set to the version; the later checks write versions 2 and 5 into the same
    // byte.
    v3.resize(v3.size() - 1 - 3 * 5);
    v3[2] = 3;
    CSODefArchive old(v3.data(), v3.size());
    CSODefDataAirplane back;
    // The stale text is set so that the byte comparison below shows a version-3 read clears the
    // texts instead of leaving old values.
    back.m_iataTypeCode = "stale";
    ASSERT_TRUE(back.ReadKind(old));
    EXPECT_TRUE(back.m_referencedObjects.empty());
    CSODefArchive rewritten;
    ASSERT_TRUE(back.WriteKind(rewritten));
    // A version-3 record writes back as the current version, with empty fields, byte for byte
    // equal to the record of the plain airplane.
    EXPECT_SAME_BYTES(rewritten.GetBuffer(), v5.GetBuffer());

    // Version 2 under the same tag belongs to helicopters.
    bytes[2] = 2;
    CSODefArchive helicopterVersion(bytes.data(), bytes.size());
    EXPECT_FALSE(back.ReadKind(helicopterVersion));

    // A block cut short fails.
    bytes[2] = 5;
    CSODefArchive shortBlock(bytes.data(), 100);
    // Only the first 100 bytes of a version-5 record are given, so the block cannot be read whole.
    EXPECT_FALSE(back.ReadKind(shortBlock));
}

// Round-trips a helicopter through CreateData and reads its values, then checks HasWheels, the
// wheel track and the reading of a version-1 record.
TEST(HelicopterData, RecordWheelsOrSkidsAndValues) {
    CSODefDataHelicopter h;
    using namespace helicopter_block;
    h.m_block.SetFloat(kWheelbase, 3.5f);
    h.m_block.SetFloat(kMaxSteeringAngle, 0.5f);
    h.m_block.SetFloat(kSkidLength, 4.0f);
    h.m_block.SetFloat(kSkidWidth, 2.5f);
    h.m_extraWord = 0xDEADBEEF;
    const std::vector<std::uint8_t> bytes = Written(h);
    CSODefArchive ar(bytes.data(), bytes.size());
    std::unique_ptr<CSODefDataBase> object = CreateData(ar);
    auto* back = dynamic_cast<CSODefDataHelicopter*>(object.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_extraWord, 0xDEADBEEF);
    EXPECT_EQ(back->GetTypeName(), "Helicopter");
    // Code 8 gives the maximum steering angle 0.5, code 9 gives 0.8 × 0.5 = 0.4, and code 10 gives
    // 0.
    EXPECT_EQ(back->GetValue(8, 16), 0.5);
    EXPECT_NEAR(back->GetValue(9, 16), 0.4, 1e-7);
    EXPECT_EQ(back->GetValue(10, 16), 0.0);
    // With no wheel sets and no on-wheels flag, the gear extent takes the skid length 4.0 and
    // HasWheels is false.
    EXPECT_EQ(back->GetGearExtent().x, 4.0);
    EXPECT_FALSE(back->HasWheels());

    CSODefGearGroup set;
    set.wheels.resize(1);
    set.wheels[0].flags = 1;
    set.wheels[0].y = 1.2f;
    set.wheels[0].width = 0.4f;
    set.wheels[0].flags |= 1 << 4;  // mirrored across the x axis
    // With exactly two sets and the on-wheels value set, HasWheels holds; the track of 2.8 is 2 ×
    // 1.2 + 0.4, and adding a third set makes HasWheels false.
    h.m_wheelSets.sets = {set, set};
    h.m_block.SetFloat(kOnWheels, 1.0f);
    EXPECT_TRUE(h.HasWheels());
    EXPECT_NEAR(h.GetWheelTrack(), 2.8, 1e-6);
    h.m_wheelSets.sets.push_back(set);
    EXPECT_FALSE(h.HasWheels());

    // Version 1 has no extra word and writes back as version 2 with four zero bytes.
    CSODefDataHelicopter plain;
    CSODefArchive v2;
    ASSERT_TRUE(plain.WriteKind(v2));
    std::vector<std::uint8_t> v1 = v2.GetBuffer();
    v1.resize(v1.size() - 4);
    v1[2] = 1;
    CSODefArchive old(v1.data(), v1.size());
    CSODefDataHelicopter fromV1;
    // The 5 shows that a version-1 read sets the extra word to 0 rather than keeping the old
    // value.
    fromV1.m_extraWord = 5;
    ASSERT_TRUE(fromV1.ReadKind(old));
    EXPECT_EQ(fromV1.m_extraWord, 0u);
    CSODefArchive rewritten;
    ASSERT_TRUE(fromV1.WriteKind(rewritten));
    EXPECT_SAME_BYTES(rewritten.GetBuffer(), v2.GetBuffer());
}

TEST(ServiceArrangement, OldIdsAndVersions) {
    const struct {
        std::int32_t oldId, newId;
    } ids[] = {{59, 399}, {52, 312}, {130, 0}, {10, 300}, {329, 1999}, {321, 1921}};
    for (const auto& c : ids) {
        EXPECT_EQ(MapOldServiceId(c.oldId), c.newId) << c.oldId;
    }

    // Version 4: the stored u32 carries bit 28.
    CSODefArchive v4 =
        ArchiveOf(Hex("32 04 01 71 01 00 10 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    CSODefServiceArr arr;
    // arr is reused for each read below; every Read replaces the entries, the GUID and the
    // embedded list.
    ASSERT_TRUE(arr.Read(v4));
    ASSERT_EQ(arr.entries.size(), 1u);
    EXPECT_EQ(arr.entries[0].objectId, 369);
    EXPECT_EQ(arr.entries[0].serviceType, 2);

    // Version 1: default GUID, no text, no angles, visible, nothing embedded.
    CSODefArchive v1 = ArchiveOf(Hex("32 01 01 3B 00 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    ASSERT_TRUE(arr.Read(v1));
    EXPECT_EQ(arr.entries[0].objectId, 399);
    EXPECT_TRUE(arr.entries[0].visible);
    EXPECT_TRUE(arr.entries[0].angles.empty());
    EXPECT_EQ(arr.configGuid, GetDefaultConfigGuid());
    EXPECT_TRUE(arr.embedded.empty());

    CSODefArchive wrong = ArchiveOf(Hex("33 01"));
    // Read refuses this stream and returns false.
    EXPECT_FALSE(arr.Read(wrong));
}

// Writes one entry with every field set, one default entry and one embedded definition keyed by a
// generated handle's id, then reads them all back.
TEST(ServiceArrangement, RoundTripEnumerationAndEmbedded) {
    CSODefServiceArr arr;
    arr.configGuid.Generate();
    SSODefServiceArrEntry stairs;
    stairs.objectId = 1201;
    stairs.serviceType = 7;
    stairs.location = CQM2DLocation(3.5, -2.0, 7.0);  // heading wrapped on construction
    stairs.rearAttach = true;
    stairs.objectIds = {CVehHandle(5)};
    stairs.bytes = {1, 2};
    stairs.points = {CQM2DPoint(1.5, 2.5)};
    stairs.angles = {CQMDiffAngle(-1.0)};
    stairs.text = "Stairs 1L";
    stairs.visible = false;
    SSODefServiceArrEntry tug;
    tug.objectId = 369;
    arr.entries = {stairs, tug};
    auto definition = std::make_shared<CSODefArchive>();
    definition->SetBuffer("\xAA\xBB", 2);
    CSODefGuid user;
    user.Generate();
    CVehHandle userHandle;
    userHandle.SetGuid(user);
    arr.embedded = {{static_cast<std::int32_t>(userHandle.GetId()), definition}};

    CSODefArchive ar;
    ASSERT_TRUE(arr.Write(ar));
    CSODefServiceArr back;
    ASSERT_TRUE(back.Read(ar));
    // Read consumes exactly the bytes Write produced.
    EXPECT_EQ(ar.GetRemaining(), 0u);
    ASSERT_EQ(back.entries.size(), 2u);
    const SSODefServiceArrEntry& s = back.FindEntry(1201);
    EXPECT_EQ(s.text, "Stairs 1L");
    EXPECT_TRUE(s.rearAttach);
    EXPECT_FALSE(s.visible);
    // The heading of 7 rad was wrapped to 7 − 2π ≈ 0.717 when the location was built, and it reads
    // back wrapped.
    EXPECT_NEAR(s.location.heading, 7.0 - 2 * std::numbers::pi, 1e-6);
    EXPECT_EQ(s.points.at(0).y, 2.5);
    EXPECT_EQ(s.angles.at(0).GetValue(), -1.0);
    EXPECT_EQ(back.configGuid, arr.configGuid);
    // FindEntry of an absent id gives an entry with objectId 0 instead of failing.
    EXPECT_EQ(back.FindEntry(4).objectId, 0);

    std::vector<std::uint32_t> seen;
    // ForEachVehicle visits entries in stored order and returns false as soon as the callback
    // does; with no entries it returns true.
    EXPECT_TRUE(back.ForEachVehicle([&](CVehHandle h) {
        seen.push_back(h.GetId());
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1201, 369}));
    EXPECT_FALSE(back.ForEachVehicle([](CVehHandle) { return false; }));
    EXPECT_TRUE(CSODefServiceArr().ForEachVehicle([](CVehHandle) { return false; }));

    // Reading 0xAA on both passes shows that each FindEmbedded call gives the definition read
    // again from its first byte.
    for (int i = 0; i < 2; ++i) {
        CSODefArchive* embedded = back.FindEmbedded(static_cast<std::int32_t>(userHandle.GetId()));
        ASSERT_TRUE(embedded);
        std::uint8_t first = 0;
        *embedded >> first;
        EXPECT_EQ(first, 0xAA) << "read " << i;
    }
    // An id with no embedded definition gives null.
    EXPECT_FALSE(back.FindEmbedded(12345));
}

TEST(AerodromeCodes, CodeColumnTitleByRegulation) {
    const struct {
        int regulation;
        const char* title;
    } rows[] = {
        {regulation::kIcao, "Code letter"},
        {regulation::kEasa, "Code letter"},
        {regulation::kFaa, "Group"},
        {regulation::kCurrent, "Code letter"},  // the current classification here is ICAO
        {2, ""},
        {99, ""},
        {-7, ""},
    };
    // FAA titles its column "Group" and ICAO and EASA "Code letter"; kCurrent follows ICAO, and 2,
    // 99 and -7 give empty text.
    for (const auto& row : rows) {
        EXPECT_EQ(GetCodeColumnTitle(row.regulation), row.title) << row.regulation;
        // A regulation has a title exactly when it has a name.
        EXPECT_EQ(GetCodeColumnTitle(row.regulation).empty(), GetRegulationName(row.regulation).empty())
            << row.regulation;
    }
}

TEST(AerodromeCodes, TablesAndLookups) {
    // Rows past a table's end give empty text and a value of 0.0; regulation 2 has no name and no
    // keys, yet its row text still reads "C".
    EXPECT_EQ(GetCodeRowText(6, regulation::kFaa), "VLA");
    EXPECT_EQ(GetCodeRowText(7, regulation::kIcao), "");
    EXPECT_EQ(GetCodeRowValue(regulation::kIcao, 7, 0), 0.0);
    EXPECT_EQ(GetCodeRowText(2, regulation::kCurrent), "C");
    EXPECT_EQ(GetCodeRowText(2, 2), "C");
    EXPECT_EQ(GetRegulationName(2), "");
    EXPECT_EQ(GetRegulationName(regulation::kCurrent), "ICAO");
    EXPECT_TRUE(GetCodeKeys(2).empty());
    EXPECT_EQ(GetCodeKeys(regulation::kEasa).size(), 7u);
    EXPECT_DOUBLE_EQ(GetCodeRowValue(regulation::kFaa, 0, 0), 6.096);
    EXPECT_DOUBLE_EQ(GetCodeRowValue(regulation::kFaa, 1, 1), 5.4864);

    CSODefDataAirplane codeC;
    codeC.m_intProperties = {{data_property::kIcaoCodeLetter, 2}};
    // Code letter property 2 selects row C; codes 47 and 48 give clearances of 8.0 and 4.5, and
    // code 50 gives none.
    EXPECT_EQ(GetWingTipClearance(codeC, 47, regulation::kIcao), 8.0);
    EXPECT_EQ(GetWingTipClearance(codeC, 48, regulation::kIcao), 4.5);
    EXPECT_EQ(GetWingTipClearance(codeC, 49, regulation::kCurrent), 4.5);
    EXPECT_EQ(GetWingTipClearance(codeC, 50, regulation::kIcao), 0.0);
    EXPECT_DOUBLE_EQ(GetWingTipClearance(codeC, 47, regulation::kFaa), 6.096);  // no ADG property: I

    // ICAO row 2 steps from 3.0 to 4.5 at 18.0, and row 9 gives 25.0.
    EXPECT_EQ(GetIcaoEdgeClearance(2, 17.99), 3.0);
    EXPECT_EQ(GetIcaoEdgeClearance(2, 18.0), 4.5);
    EXPECT_EQ(GetIcaoEdgeClearance(9, 1.0), 25.0);
    // EASA gives 4.0 from a span of 9.0 up, and also for a span of 8.99 with a wheelbase of 18; a
    // wheelbase of 17 drops it to 3.0.
    EXPECT_EQ(GetEasaEdgeClearance(8.99, 18.0), 4.0);
    EXPECT_EQ(GetEasaEdgeClearance(9.0, 10.0), 4.0);
    EXPECT_EQ(GetEasaEdgeClearance(8.99, 17.0), 3.0);
    // Band 1 starts at 4.5; band 3's text is "9.0-14.99 m", and band 4 has only "-".
    EXPECT_EQ(GetOmgwsBand(4.5), 1);
    EXPECT_EQ(GetOmgwsBandText(3), "9.0-14.99 m");
    EXPECT_EQ(GetOmgwsBandText(4), "-");
    EXPECT_DOUBLE_EQ(GetFaaTdgEdgeClearance(4), 3.048);
    EXPECT_DOUBLE_EQ(GetFaaTdgEdgeClearance(5), 4.572);
    EXPECT_EQ(GetTaxiwayDesignGroupText(7), "7");
    EXPECT_EQ(GetTaxiwayDesignGroupText(1), "1B");
    EXPECT_EQ(GetTaxiwayDesignGroupText(8), "");

    CSODefDataAirplane a;
    FillAirplane(a);
    // The outer main-gear span is twice the half span of 4.47, computed in float before it is
    // widened.
    EXPECT_DOUBLE_EQ(GetOuterMainGearWheelSpan(a), static_cast<double>(4.47f * 2.0f));
    EXPECT_EQ(GetWheelToEdgeClearance(a, regulation::kIcao), 3.0);
    EXPECT_DOUBLE_EQ(GetWheelToEdgeClearance(a, regulation::kFaa), 3.048);
    EXPECT_EQ(GetWheelToEdgeClearance(a, regulation::kEasa), 3.0);  // span 8.94, wheelbase 12.64
    EXPECT_EQ(GetWheelToEdgeClearance(a, 2), 0.0);
}

// Bands start at 4.5, 6.0 and 9.0, with EASA edges of 1.5, 2.25, 3.0 and 4.0; a span of 8.99 with
// a wheelbase of 18 already reaches 4.0.
TEST(AerodromeCodes, BandEdges) {
    const struct {
        double span;
        double wheelbase;
        int band;
        double easaEdge;
    } cases[] = {
        {4.49, 10, 0, 1.5},   {4.5, 10, 1, 2.25}, {5.99, 10, 1, 2.25}, {6.0, 10, 2, 3.0},
        {8.95, 12.6, 2, 3.0}, {8.99, 18, 2, 4.0}, {9.0, 10, 3, 4.0},   {14.3, 30, 3, 4.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetOmgwsBand(c.span), c.band) << c.span;
        EXPECT_EQ(GetEasaEdgeClearance(c.span, c.wheelbase), c.easaEdge) << c.span << " " << c.wheelbase;
    }
    EXPECT_EQ(GetOmgwsBandText(GetOmgwsBand(8.95)), "6.0-8.99 m");  // a 35.8 m span narrow-body, code C
    // For keys 0 to 6, EASA and ICAO agree in column 2.
    for (int key = 0; key <= 6; ++key) {
        EXPECT_EQ(GetCodeRowValue(regulation::kEasa, key, 2), GetCodeRowValue(regulation::kIcao, key, 2))
            << key;
    }
    EXPECT_EQ(GetCodeRowText(4, regulation::kIcao), "E");  // a 64.8 m span
    EXPECT_EQ(GetCodeRowText(5, regulation::kEasa), "F");  // a 79.8 m span
    EXPECT_EQ(GetCodeRowText(5, regulation::kFaa), "VI");
}
