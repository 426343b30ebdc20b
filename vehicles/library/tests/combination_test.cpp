// Combinations of vehicle units: parts numbered across the units, values asked of the addressed
// unit, the stored unit list, and units added in code.
//
// Units come from the object repository, whose caches live for the whole process and are never
// emptied: every object a test serves gets an id of its own (NewId), so tests stay independent
// whatever order they run in.
#include <gtest/gtest.h>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "testing/bounded_walk.h"
#include "testing/same_bytes.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_combination.h"
#include "vehicles/library/data_trailer.h"
#include "vehicles/library/data_truck.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/object_repository.h"
#include "vehicles/library/testing/test_library_source.h"

namespace {

constexpr std::uint64_t kFlag22 = 1ull << 22;
constexpr std::uint64_t kFlag23 = 1ull << 23;
constexpr std::uint64_t kFlag24 = 1ull << 24;

SSODefPartItem Item(int code, float x) {
    SSODefPartItem item;
    item.codeBits = static_cast<std::uint16_t>(code);
    item.x = x;
    return item;
}

SSODefCoupling Coupling(float x, float steeringLimit) {
    SSODefCoupling coupling;
    coupling.x = x;
    coupling.steeringLimit = steeringLimit;
    coupling.codeBits = 1;
    return coupling;
}

std::unique_ptr<CSODefDataTruck> MakeTruck(CVehHandle handle, float rearLimit, std::uint64_t flags) {
    auto truck = std::make_unique<CSODefDataTruck>();
    truck->m_objectInfo.Handle = handle;
    truck->m_objectInfo.Flags = flags;
    truck->m_dimensions.SetFloat(truck_block::kWheelbase, 3.5f);
    truck->m_dimensions.SetFloat(truck_block::kMaxSteeringAngle, 0.8f);
    truck->m_dimensions.SetFloat(truck_block::kSteeringValue, 2.0f);
    truck->m_dimensions.SetFloat(truck_block::kRearOverhang, 1.1f);
    truck->m_rearCoupling = Coupling(-1.5f, rearLimit);
    truck->m_frontCoupling = Coupling(4.0f, 0.0f);
    truck->m_partItems = {Item(1, 4.5f), Item(2, -1.5f)};
    truck->m_wheelsA.sets.resize(1);
    return truck;
}

// Groups g: wheelbase 5 + g, limit frontLimit for group 0 and 0.3 + g / 10 behind, part record
// first byte g.
std::unique_ptr<CSODefDataTrailer> MakeTrailer(CVehHandle handle, int groups, float frontLimit,
                                               std::uint64_t flags) {
    auto trailer = std::make_unique<CSODefDataTrailer>();
    trailer->m_objectInfo.Handle = handle;
    trailer->m_objectInfo.Flags = flags;
    for (int g = 0; g < groups; ++g) {
        SSODefAxleGroup group;
        group.frontCoupling =
            Coupling(5.0f + static_cast<float>(g), g == 0 ? frontLimit : 0.3f + 0.1f * static_cast<float>(g));
        group.rearCoupling = Coupling(-1.0f - static_cast<float>(g), 0.6f);
        group.partRecord.bytes[0] = static_cast<std::uint8_t>(g);
        group.partItems = {Item(2, -10.0f - static_cast<float>(g))};
        trailer->m_axleGroups.push_back(group);
    }
    return trailer;
}

// One unit of a hand-written combination record.
struct SStoredUnit {
    std::uint8_t count = 1;
    std::uint32_t id = 0;  // version 1: stored as it is
    CVehHandle handle;     // version 2
    std::string name;
    const CSODefDataBase* embedded = nullptr;  // written after the name when given
};

std::vector<std::uint8_t> CombinationRecord(const std::vector<SStoredUnit>& units, unsigned version = 2) {
    CSODefArchive ar;
    ar.WriteChunkHeader(23322, version);
    ar << static_cast<std::uint8_t>(units.size());
    for (const SStoredUnit& unit : units) {
        ar << unit.count;
        if (version >= 2) {
            unit.handle.Write(ar);
        } else {
            ar << unit.id;
        }
        ar << unit.name;
        if (unit.embedded != nullptr) {
            EXPECT_TRUE(unit.embedded->Write(ar));
        }
    }
    return ar.GetBuffer();
}

std::vector<std::uint8_t> KindRecord(const CSODefDataCombination& combination) {
    CSODefArchive ar;
    EXPECT_TRUE(combination.WriteKind(ar));
    return ar.GetBuffer();
}

std::vector<int> Parts(const CSODefDataCombination& combination, bool axleGroups) {
    std::vector<int> parts;
    SCombinationPartCursor cursor;
    int part = 0;
    CSODefDataVehicle* unit = nullptr;
    test_walks::CBoundedWalk walk("the combination's parts");
    for (bool first = true; walk.Step() && combination.NextPart(cursor, first, axleGroups, part, unit);
         first = false) {
        parts.push_back(part);
    }
    return parts;
}

class CCombinationFixture : public ::testing::Test {
protected:
    static CVehHandle NewId() {
        static std::uint32_t next = 500000;
        return CVehHandle(next++);
    }
    static CVehHandle NewGuidHandle() {
        CSODefGuid guid;
        guid.Generate();
        CVehHandle handle;
        handle.SetGuid(guid);
        return handle;
    }

    CVehHandle ServeTruck(float rearLimit = 0.7f, std::uint64_t flags = kFlag22) {
        const CVehHandle handle = NewId();
        EXPECT_TRUE(m_library.Add(*MakeTruck(handle, rearLimit, flags)));
        return handle;
    }
    CVehHandle ServeTrailer(int groups, float frontLimit = 0.5f, std::uint64_t flags = kFlag22) {
        const CVehHandle handle = NewId();
        EXPECT_TRUE(m_library.Add(*MakeTrailer(handle, groups, frontLimit, flags)));
        return handle;
    }
    // A truck towing a trailer with three axle groups.
    std::unique_ptr<CSODefDataTempCombination> TruckAndTrailer(float rearLimit = 0.7f,
                                                               float frontLimit = 0.5f) {
        auto combination = std::make_unique<CSODefDataTempCombination>();
        EXPECT_TRUE(combination->AddUnits(ServeTruck(rearLimit), 1));
        EXPECT_TRUE(combination->AddUnits(ServeTrailer(3, frontLimit), 1));
        return combination;
    }

    CTestLibrarySource m_library;
};

using CombinationParts = CCombinationFixture;
using CombinationValues = CCombinationFixture;
using CombinationStored = CCombinationFixture;
using CombinationUnits = CCombinationFixture;

}  // namespace

// --- Parts -----------------------------------------------------------------------------------------

TEST_F(CombinationParts, TruckAndThreeGroupTrailer) {
    const auto combination = TruckAndTrailer();
    EXPECT_EQ(Parts(*combination, true), (std::vector<int>{16, 32, 33, 34}));
    EXPECT_EQ(Parts(*combination, false), (std::vector<int>{16, 32}));
    EXPECT_EQ(combination->CountUnits(true), 4);
    EXPECT_EQ(combination->CountUnits(false), 2);

    // Units are the repository's shared objects.
    const std::uint32_t trailerId = combination->GetUnits()[1].id;
    EXPECT_EQ(combination->GetUnitByPart(33), GetDataByHandle(CVehHandle(trailerId)).get());
    EXPECT_EQ(combination->GetUnitByPart(0x10000), combination->GetUnit(1));
    EXPECT_EQ(combination->GetUnitByPart(48), nullptr);
    EXPECT_EQ(combination->GetUnitByPart(15), nullptr);
}

TEST_F(CombinationParts, NestedWalksKeepTheirOwnCursors) {
    const auto outer = TruckAndTrailer();
    const auto inner = TruckAndTrailer();
    std::vector<std::pair<int, int>> pairs;
    SCombinationPartCursor outerCursor;
    int outerPart = 0;
    CSODefDataVehicle* unit = nullptr;
    test_walks::CBoundedWalk walk("the outer combination's parts");
    for (bool first = true; walk.Step() && outer->NextPart(outerCursor, first, true, outerPart, unit);
         first = false) {
        for (const int innerPart : Parts(*inner, false)) {
            pairs.emplace_back(outerPart, innerPart);
        }
        Parts(*outer, true);  // a walk over the same combination meanwhile
    }
    EXPECT_EQ(pairs.size(), 8u);
    EXPECT_EQ(pairs.back(), std::make_pair(34, 32));
}

TEST_F(CombinationParts, UnitEntryWalkGivesEachEntryWithItsCopies) {
    // Stored entries: a tractor x1, a dolly x2 and an entry of count 0; three entries, three units.
    const std::vector<std::uint8_t> kind = CombinationRecord(
        {{1, 7001, {}, "Tractor", nullptr}, {2, 7002, {}, "Dolly", nullptr}, {0, 7003, {}, "None", nullptr}},
        1);
    CSODefDataCombination train;
    CSODefArchive ar(kind.data(), kind.size());
    ASSERT_TRUE(train.ReadKind(ar)) << ar.GetErrorText();
    const auto other = TruckAndTrailer();

    std::vector<std::pair<std::uint32_t, std::uint16_t>> walked;
    int copies = 0;
    std::uint32_t id = 0;
    std::uint16_t count = 0;
    test_walks::CBoundedWalk walk("the train's unit entries");
    for (bool first = true; walk.Step() && train.GetNextUnit(first, id, count); first = false) {
        walked.emplace_back(id, count);
        copies += count;
        // A whole walk over another combination meanwhile leaves this walk where it was.
        int otherEntries = 0;
        test_walks::CBoundedWalk otherWalk("the other combination's unit entries");
        for (bool otherFirst = true; otherWalk.Step() && other->GetNextUnit(otherFirst, id, count);
             otherFirst = false) {
            ++otherEntries;
        }
        EXPECT_EQ(otherEntries, 2);
    }
    EXPECT_EQ(walked,
              (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{7001, 1}, {7002, 2}, {7003, 0}}));
    EXPECT_EQ(copies, train.CountUnits(false));
    // After the end the walk reports the end, writing nothing, until it starts over.
    id = 77;
    EXPECT_FALSE(train.GetNextUnit(false, id, count));
    EXPECT_EQ(id, 77u);
    ASSERT_TRUE(train.GetNextUnit(true, id, count));
    EXPECT_EQ(id, 7001u);

    const CSODefDataTempCombination empty;
    EXPECT_FALSE(empty.GetNextUnit(true, id, count));
}

TEST_F(CombinationParts, WithoutUnits) {
    const CSODefDataTempCombination empty;
    SCombinationPartCursor cursor;
    int part = -5;
    CSODefDataVehicle* unit = nullptr;
    EXPECT_FALSE(empty.NextPart(cursor, true, true, part, unit));
    EXPECT_EQ(part, -5);
    EXPECT_EQ(empty.CountUnits(true), 0);
    EXPECT_FALSE(empty.IsAirplaneCombination());
    EXPECT_EQ(empty.GetTypeName(), "Combination");
    EXPECT_EQ(&empty.FindPartItem(2, part), &CSODefDataVehicle::EmptyPartItem());
    EXPECT_EQ(part, -5);
    EXPECT_EQ(&empty.GetCoupling(false, 0x10000), &CSODefDataVehicle::EmptyCoupling());
    EXPECT_EQ(&empty.GetPartRecord(0x10000), &CSODefDataVehicle::EmptyPartRecord());
    EXPECT_EQ(empty.GetValue(6, 0x1000F), 0.0);
    EXPECT_FALSE(empty.HasCapability(3));
    EXPECT_FALSE(empty.HasCapability(4));
}

TEST_F(CombinationParts, FindPartItemAnswersFromTheFirstOrTheLastPart) {
    const auto combination = TruckAndTrailer();
    int part = 0;
    EXPECT_EQ(combination->FindPartItem(1, part).x, 4.5f);  // the truck's front attachment point
    EXPECT_EQ(part, 16);
    EXPECT_EQ(combination->FindPartItem(2, part).x, -10.0f);  // the trailer's first item with code 2
    EXPECT_EQ(part, 34);
    EXPECT_EQ(&combination->FindPartItem(3, part), &CSODefDataVehicle::EmptyPartItem());
    EXPECT_EQ(part, 34);
}

// --- Values ----------------------------------------------------------------------------------------

TEST_F(CombinationValues, SteeringLimitAtTheCouplingBetweenUnits) {
    const struct {
        const char* name;
        float truckRear;
        float trailerFront;
        double expected;  // GetValue(6, 32)
    } cases[] = {
        {"trailer limit smaller", 0.7f, 0.5f, 0.5f},
        {"truck limit smaller", 0.4f, 0.5f, 0.4f},
        {"trailer gives none", 0.7f, 0.0f, 0.7f},
    };
    for (const auto& c : cases) {
        const auto combination = TruckAndTrailer(c.truckRear, c.trailerFront);
        const CSODefDataVehicle& trailer = *combination->GetUnit(1);
        EXPECT_DOUBLE_EQ(combination->GetValue(6, 32), c.expected) << c.name;
        EXPECT_DOUBLE_EQ(combination->GetValue(8, 32), c.expected) << c.name;
        // Behind the trailer's first group, and for the whole unit, the trailer answers itself.
        EXPECT_DOUBLE_EQ(combination->GetValue(6, 33), GetMaxSteeringAngle(trailer, 33)) << c.name;
        EXPECT_DOUBLE_EQ(combination->GetValue(8, 34), GetMaxSteeringAngle(trailer, 34)) << c.name;
        EXPECT_DOUBLE_EQ(combination->GetValue(6, 0x10000), GetMaxSteeringAngle(trailer, 0x10000)) << c.name;
        EXPECT_DOUBLE_EQ(combination->GetValue(6, 0x1000F), GetMaxSteeringAngle(trailer, 0x1000F)) << c.name;
        EXPECT_DOUBLE_EQ(combination->GetValue(6, 16), double{0.8f}) << c.name;  // the first unit's own limit
    }
}

TEST_F(CombinationValues, OtherCodesAskTheAddressedUnit) {
    const auto combination = TruckAndTrailer();
    const CSODefDataVehicle& truck = *combination->GetUnit(0);
    const CSODefDataVehicle& trailer = *combination->GetUnit(1);
    EXPECT_DOUBLE_EQ(combination->GetValue(5, 33), 6.0);  // the part goes to the unit as it is
    EXPECT_DOUBLE_EQ(combination->GetValue(5, 16), 3.5);
    for (const int code : {7, 9, 24, 25}) {
        EXPECT_DOUBLE_EQ(combination->GetValue(code, 16), truck.GetValue(code, 16)) << code;
        EXPECT_DOUBLE_EQ(combination->GetValue(code, 34), trailer.GetValue(code, 16)) << code;  // group 0
    }
    for (const auto& [code, part] : {std::pair{10, 16}, {17, 16}, {6, 0}, {6, 15}, {5, 48}, {6, 0x10001}}) {
        EXPECT_EQ(combination->GetValue(code, part), 0.0) << code << " " << part;
    }
    EXPECT_EQ(combination->GetCoupling(false, 0x10000).x, -3.0f);  // the trailer's last group
    EXPECT_EQ(combination->GetCoupling(true, 32).x, 5.0f);
    EXPECT_EQ(combination->GetPartRecord(33).bytes[0], 1);
    CSODefGadgetDataWheel wheel;
    EXPECT_FALSE(combination->GetWheel(0, wheel));
}

TEST_F(CombinationValues, Capabilities) {
    const auto combination = TruckAndTrailer();
    EXPECT_FALSE(combination->HasCapability(0));
    EXPECT_FALSE(combination->HasCapability(1));
    EXPECT_TRUE(combination->HasCapability(2));
    EXPECT_FALSE(combination->HasCapability(3));  // the last unit's record for part 16 is group 0's
    EXPECT_FALSE(combination->HasCapability(4));
    EXPECT_FALSE(combination->HasCapability(5));

    // A tow-bar unit is drawn in the alternative display mode, and so is the combination.
    ASSERT_TRUE(combination->AddUnits(CVehHandle(116000), 1));
    EXPECT_TRUE(combination->HasCapability(4));
    EXPECT_EQ(Parts(*combination, true), (std::vector<int>{16, 32, 33, 34, 48}));

    auto marked = std::make_unique<CSODefDataTrailer>();
    marked->m_objectInfo.Handle = NewId();
    marked->m_axleGroups.resize(1);
    marked->m_axleGroups[0].partRecord.bytes[0] = 0x21;
    ASSERT_TRUE(m_library.Add(*marked));
    CSODefDataTempCombination withRecord;
    withRecord.AddUnits(marked->m_objectInfo.Handle, 1);
    EXPECT_TRUE(withRecord.HasCapability(3));
}

TEST_F(CombinationValues, ParamRecordHasOneItemPerPart) {
    const auto combination = TruckAndTrailer();
    CSODefVehicleParams record;
    ASSERT_TRUE(combination->FillParamRecord(record));
    const CSODefDataVehicle& truck = *combination->GetUnit(0);
    EXPECT_DOUBLE_EQ(record.Get(8), truck.GetValue(9, 16));
    EXPECT_DOUBLE_EQ(record.Get(16), 2 * truck.GetValue(9, 16) / truck.GetValue(7, 16));
    EXPECT_EQ(record.Get(24), 1.0);
    EXPECT_EQ(record.Get(32), 4.0);
    CSODefVehicleParams truckRecord;
    truck.FillParamRecord(truckRecord);
    for (std::size_t offset = 40; offset < 72; offset += 8) {
        EXPECT_EQ(record.Get(offset), truckRecord.Get(offset)) << offset;
    }
    EXPECT_EQ(record.Get(40 + 3 * 32), 7.0);  // the trailer's third group: front coupling x

    // Without units value 7 is 0: the ratio at offset 16 is stored as 0, not as 0 / 0.
    CSODefDataCombination empty;
    CSODefVehicleParams emptyRecord;
    ASSERT_TRUE(empty.FillParamRecord(emptyRecord));
    EXPECT_EQ(emptyRecord.Get(16), 0.0);
}

// --- Stored form -----------------------------------------------------------------------------------

TEST_F(CombinationStored, LibraryAndEmbeddedUnitsReadAndWrittenBack) {
    const CVehHandle truckId = ServeTruck();
    const auto cart = MakeTrailer(CVehHandle(0), 2, 0.5f, kFlag22);
    const std::vector<std::uint8_t> kind =
        CombinationRecord({{2, 0, truckId, "Tug", nullptr}, {1, 0, CVehHandle(0), "Cart", cart.get()}});

    CSODefDataCombination combination;
    combination.m_objectInfo.Handle = NewId();
    CSODefArchive ar(kind.data(), kind.size());
    ASSERT_TRUE(combination.ReadKind(ar)) << ar.GetErrorText();
    ASSERT_EQ(combination.GetUnits().size(), 2u);
    const SCombinationUnit& tug = combination.GetUnits()[0];
    const SCombinationUnit& embedded = combination.GetUnits()[1];
    EXPECT_EQ(tug.id, truckId.GetId());
    EXPECT_EQ(tug.count, 2);
    EXPECT_EQ(tug.name, "Tug");
    EXPECT_FALSE(tug.data);  // loaded on first use
    EXPECT_EQ(m_library.Loads(truckId.GetId()), 0);
    EXPECT_EQ(embedded.id, 0u);
    EXPECT_EQ(embedded.name, "Cart");
    ASSERT_TRUE(embedded.data);
    EXPECT_EQ(embedded.data->GetTypeName(), "Trailer");
    EXPECT_EQ(KindRecord(combination), kind);

    // The whole definition goes through the registry and back unchanged.
    CSODefArchive written;
    ASSERT_TRUE(combination.Write(written));
    std::unique_ptr<CSODefDataBase> back = CreateData(written);
    ASSERT_TRUE(back) << written.GetErrorText();
    auto* read = dynamic_cast<CSODefDataCombination*>(back.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetUnit(0)->GetTypeName(), "Vehicle");
    EXPECT_EQ(Parts(*read, true), (std::vector<int>{16, 32, 48, 49}));  // the tug stands twice
    EXPECT_EQ(KindRecord(*read), kind);
}

// A stored entry stands for as many units as its count: a tractor x1 and a dolly x2 is a train of
// three units, and everything that counts or addresses units counts the copies.
TEST_F(CombinationStored, AnEntrysCountIsTheNumberOfItsUnits) {
    const CVehHandle tractor = ServeTruck(0.7f);
    const CVehHandle dolly = ServeTrailer(2, 0.5f);
    const std::vector<std::uint8_t> kind =
        CombinationRecord({{1, 0, tractor, "Tractor", nullptr}, {2, 0, dolly, "Dolly", nullptr}});
    CSODefDataCombination train;
    CSODefArchive ar(kind.data(), kind.size());
    ASSERT_TRUE(train.ReadKind(ar)) << ar.GetErrorText();
    ASSERT_EQ(train.GetUnits().size(), 2u);  // the entries as stored
    EXPECT_EQ(KindRecord(train), kind);
    EXPECT_EQ(train.CountUnits(false), 3);
    EXPECT_EQ(train.CountUnits(true), 1 + 2 + 2);
    EXPECT_EQ(Parts(train, true), (std::vector<int>{16, 32, 33, 48, 49}));
    EXPECT_EQ(Parts(train, false), (std::vector<int>{16, 32, 48}));
    const auto* dollyData = dynamic_cast<const CSODefDataVehicle*>(GetDataByHandle(dolly).get());
    EXPECT_EQ(train.GetUnit(1), dollyData);
    EXPECT_EQ(train.GetUnit(2), dollyData);
    EXPECT_EQ(train.GetUnit(3), nullptr);
    EXPECT_EQ(train.GetUnitByPart(49), dollyData);
    EXPECT_EQ(train.GetUnitByPart(0x10000), dollyData);
    // The second dolly hangs on the first: the limit at that coupling is the smaller of the first
    // dolly's rear limit (0.6) and the second one's front limit (0.5).
    EXPECT_FLOAT_EQ(static_cast<float>(train.GetValue(6, 48)), 0.5f);
    // Rear docking finds the rear end of the last dolly.
    int part = 0;
    EXPECT_EQ(train.FindPartItem(2, part).x, -10.0f);
    EXPECT_EQ(part, 49);

    // An entry of count 0 stands for no unit.
    const std::vector<std::uint8_t> none =
        CombinationRecord({{1, 0, tractor, "Tractor", nullptr}, {0, 0, dolly, "Dolly", nullptr}});
    CSODefDataCombination single;
    CSODefArchive noneAr(none.data(), none.size());
    ASSERT_TRUE(single.ReadKind(noneAr)) << noneAr.GetErrorText();
    EXPECT_EQ(single.CountUnits(false), 1);
    EXPECT_EQ(Parts(single, true), (std::vector<int>{16}));
}

TEST_F(CombinationStored, Version1KeepsLibraryIdsOnly) {
    const auto truck = MakeTruck(CVehHandle(0), 0.7f, 0);
    SStoredUnit library;
    library.id = 1234;
    SStoredUnit large;
    large.id = 1234567;  // no library id: read as 0, so an embedded object follows
    large.embedded = truck.get();
    const std::vector<std::uint8_t> kind = CombinationRecord({library, large}, 1);

    CSODefDataCombination combination;
    CSODefArchive ar(kind.data(), kind.size());
    ASSERT_TRUE(combination.ReadKind(ar));
    EXPECT_EQ(combination.GetUnits()[0].id, 1234u);
    EXPECT_EQ(combination.GetUnits()[1].id, 0u);
    EXPECT_TRUE(combination.GetUnits()[1].data);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST_F(CombinationStored, UserUnitsKeepTheirGuid) {
    const CVehHandle user = NewGuidHandle();
    SStoredUnit unit;
    unit.handle = user;
    const std::vector<std::uint8_t> kind = CombinationRecord({unit});

    CSODefDataCombination combination;
    CSODefArchive ar(kind.data(), kind.size());
    ASSERT_TRUE(combination.ReadKind(ar));
    EXPECT_EQ(combination.GetUnits()[0].id, user.GetId());
    const std::vector<std::uint8_t> written = KindRecord(combination);
    EXPECT_EQ(written, kind);
    EXPECT_EQ(written[7], 2);  // the handle record's version: with the GUID

    CSODefDataCombination again;
    CSODefArchive second(written.data(), written.size());
    ASSERT_TRUE(again.ReadKind(second));
    EXPECT_EQ(again.GetUnits()[0].id, user.GetId());
}

TEST_F(CombinationStored, DamagedRecordsFailCleanly) {
    const auto truck = MakeTruck(CVehHandle(0), 0.7f, 0);
    // The record up to the embedded object, and with it.
    const std::vector<std::uint8_t> prefix = CombinationRecord({{1, 0, CVehHandle(0), "", nullptr}});
    const std::vector<std::uint8_t> whole = CombinationRecord({{1, 0, CVehHandle(0), "", truck.get()}});
    std::vector<std::uint8_t> unknownClass = whole;
    unknownClass[prefix.size() + 4] = 99;  // the embedded definition's class id, after its header
    CSODefDataCombination nested;
    SStoredUnit nestedUnit;
    nestedUnit.embedded = &nested;

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int errorCode;
    } cases[] = {
        {"wrong tag", {0x1B, 0x5B, 2, 0, 0}, kArchiveWrongTag},
        {"newer version", {0x1A, 0x5B, 3, 0, 0}, kArchiveBadVersion},
        {"embedded object cut", {whole.begin(), whole.end() - 60}, -1},
        {"embedded object of no known class", unknownClass, kArchiveMissingPart},
        {"embedded object missing", prefix, -1},
        {"embedded combination", CombinationRecord({nestedUnit}), kArchiveMissingPart},
        {"255 units announced, none there", {0x1A, 0x5B, 2, 0, 0xFF}, -1},
        {"entries standing for more than 255 units",
         CombinationRecord({{255, 0, CVehHandle(1234), "", nullptr}, {1, 0, CVehHandle(1235), "", nullptr}}),
         kArchiveDataCorrupt},
    };
    for (const auto& c : cases) {
        CSODefDataCombination combination;
        CSODefArchive ar(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(combination.ReadKind(ar)) << c.name;
        if (c.errorCode >= 0) {
            EXPECT_EQ(ar.GetErrorCode(), c.errorCode) << c.name;
        } else {
            EXPECT_NE(ar.GetErrorCode(), kArchiveOk) << c.name;
        }
    }
}

TEST_F(CombinationStored, FlagBitsKeptOnlyWhenEveryFoundUnitHasThem) {
    const CVehHandle truck = ServeTruck(0.7f, kFlag22 | kFlag23 | kFlag24);
    const CVehHandle trailer = ServeTrailer(1, 0.5f, kFlag22 | kFlag24 | 1u << 3);
    SStoredUnit first, second, unknown;
    first.handle = truck;
    second.handle = trailer;
    unknown.handle = NewId();  // not in the library: not counted
    const std::vector<std::uint8_t> kind = CombinationRecord({first, unknown, second});

    CSODefDataCombination combination;
    combination.m_objectInfo.Flags = 1u << 5;
    CSODefArchive ar(kind.data(), kind.size());
    ASSERT_TRUE(combination.ReadKind(ar));
    EXPECT_EQ(combination.m_objectInfo.Flags, (1u << 5) | kFlag22 | kFlag24);

    CSODefDataTempCombination added;
    EXPECT_TRUE(added.AddUnits(truck, 1));
    EXPECT_EQ(added.m_objectInfo.Flags, kFlag22 | kFlag23 | kFlag24);
    EXPECT_TRUE(added.AddUnits(trailer, 1));
    EXPECT_EQ(added.m_objectInfo.Flags, kFlag22 | kFlag24);
}

TEST_F(CombinationStored, WriterRefusesWhatCannotBeReadBack) {
    CSODefDataTempCombination tooMany;
    tooMany.AddUnits(CVehHandle(116000), 256);
    CSODefArchive ar;
    EXPECT_FALSE(tooMany.WriteKind(ar));

    // Two entries whose copies add up to 256 units, and one entry of 300 copies, whose count byte
    // would wrap: the reader refuses the first, and the second could not be written as it is.
    CSODefDataCombination tooManyCopies;
    tooManyCopies.AppendLibraryUnit(1234, 1);
    tooManyCopies.AppendLibraryUnit(1235, 255);
    EXPECT_FALSE(tooManyCopies.WriteKind(ar));
    CSODefDataCombination wrapping;
    wrapping.AppendLibraryUnit(1234, 300);
    EXPECT_FALSE(wrapping.WriteKind(ar));
    CSODefDataCombination most;  // 255 units: written and read back
    most.AppendLibraryUnit(1234, 1);
    most.AppendLibraryUnit(1235, 254);
    CSODefArchive written;
    ASSERT_TRUE(most.WriteKind(written));
    CSODefDataCombination read;
    CSODefArchive back(written.GetBuffer().data(), written.GetBuffer().size());
    EXPECT_TRUE(read.ReadKind(back));
    EXPECT_EQ(read.CountUnits(false), 255);
    EXPECT_TRUE(ar.GetBuffer().empty());

    CSODefDataTempCombination unloadable;  // a user unit that could not be loaded has neither id nor object
    EXPECT_FALSE(unloadable.AddUnits(NewGuidHandle(), 1));
    EXPECT_FALSE(unloadable.WriteKind(ar));
    EXPECT_TRUE(ar.GetBuffer().empty());
}

// --- Units added in code ---------------------------------------------------------------------------

TEST_F(CombinationUnits, LibraryUnitsKeepTheirIdAndLoadLater) {
    const CVehHandle truck = ServeTruck();
    CSODefDataTempCombination combination;
    EXPECT_TRUE(combination.AddUnits(truck, 0));
    EXPECT_TRUE(combination.GetUnits().empty());
    EXPECT_TRUE(combination.AddUnits(truck, 3));
    ASSERT_EQ(combination.GetUnits().size(), 3u);
    for (const SCombinationUnit& unit : combination.GetUnits()) {
        EXPECT_EQ(unit.id, truck.GetId());
        EXPECT_EQ(unit.count, 1);
        EXPECT_TRUE(unit.name.empty());
        EXPECT_FALSE(unit.data);
    }
    EXPECT_EQ(m_library.HeaderReads(truck.GetId()), 1);
    EXPECT_EQ(m_library.Loads(truck.GetId()), 0);
    EXPECT_EQ(combination.CountUnits(true), 3);
    EXPECT_EQ(m_library.Loads(truck.GetId()), 1);

    const CVehHandle missing = NewId();
    EXPECT_FALSE(combination.AddUnits(missing, 1));
    EXPECT_EQ(combination.GetUnits().size(), 4u);
    EXPECT_EQ(combination.GetUnit(3), nullptr);
    EXPECT_EQ(combination.CountUnits(true), 4);  // a unit that cannot be loaded counts as one part
}

TEST_F(CombinationUnits, UserUnitsAreEmbedded) {
    const CVehHandle user = NewGuidHandle();
    ASSERT_TRUE(m_library.Add(*MakeTruck(user, 0.7f, kFlag22)));
    CSODefDataTempCombination combination;
    ASSERT_TRUE(combination.AddUnits(user, 2));
    ASSERT_EQ(combination.GetUnits().size(), 2u);
    EXPECT_EQ(combination.GetUnits()[0].id, 0u);
    EXPECT_EQ(combination.GetUnits()[0].data, combination.GetUnits()[1].data);
    EXPECT_EQ(combination.GetUnits()[0].data.get(), GetDataByHandle(user).get());
    EXPECT_EQ(combination.FindUnitData(user.GetId()), combination.GetUnits()[0].data);
    EXPECT_FALSE(combination.FindUnitData(NewId().GetId()));

    // Written with the object embedded, read back without the library.
    CSODefArchive ar;
    ASSERT_TRUE(combination.WriteKind(ar));
    CSODefDataCombination back;
    ASSERT_TRUE(back.ReadKind(ar));
    ASSERT_TRUE(back.GetUnits()[1].data);
    EXPECT_EQ(back.GetUnits()[1].data->m_objectInfo.Handle, user);
}

TEST_F(CombinationUnits, AirplaneCombinationNamedAfterItsLastUnit) {
    CSODefDataAirplane airplane;
    airplane.m_objectInfo.Handle = NewId();
    airplane.m_objectInfo.Flags = object_flags::kAirplane;
    ASSERT_TRUE(m_library.Add(airplane));

    CSODefDataTempCombination towing;
    towing.AddUnits(ServeTruck(), 1);
    towing.AddUnits(airplane.m_objectInfo.Handle, 1);
    EXPECT_EQ(towing.GetTypeName(), "Airplane combination");
    EXPECT_TRUE(towing.HasCapability(0));
    EXPECT_EQ(m_library.Loads(airplane.m_objectInfo.Handle.GetId()), 0);  // the header was enough

    // Decided once: a unit added later does not change the answer.
    towing.AddUnits(ServeTruck(), 1);
    EXPECT_TRUE(towing.IsAirplaneCombination());

    CSODefDataTempCombination pushing;
    pushing.AddUnits(airplane.m_objectInfo.Handle, 1);
    pushing.AddUnits(ServeTruck(), 1);
    EXPECT_EQ(pushing.GetTypeName(), "Combination");
}

TEST(CombinationRecordBytes, HandWrittenKindRecords) {
    // Record 23322 written byte by byte from the record table: a tug (id 987654, count 2) and a cart
    // (id 987653), both library units no other test serves, in version 2 (handles as record 246) and
    // version 1 (u32 ids).
    const struct {
        const char* name;
        const char* hex;
    } cases[] = {
        {"version 2",
         "1A 5B 02 00 02 "
         "02 F6 01 03 0F 06 12 04 00 00 00 00 54 75 67 "
         "01 F6 01 03 0F 05 12 05 00 00 00 00 43 61 72 74"},
        {"version 1",
         "1A 5B 01 00 02 "
         "02 06 12 0F 00 04 00 00 00 00 54 75 67 "
         "01 05 12 0F 00 05 00 00 00 00 43 61 72 74"},
    };
    const std::vector<std::uint8_t> version2 = archive_test::Hex(cases[0].hex);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = archive_test::Hex(c.hex);
        CSODefArchive ar = archive_test::ArchiveOf(bytes);
        CSODefDataCombination combination;
        ASSERT_TRUE(combination.ReadKind(ar)) << ar.GetErrorText();
        EXPECT_EQ(ar.GetRemaining(), 0u);
        ASSERT_EQ(combination.GetUnits().size(), 2u);
        EXPECT_EQ(combination.GetUnits()[0].id, 987654u);
        EXPECT_EQ(combination.GetUnits()[0].count, 2);
        EXPECT_EQ(combination.GetUnits()[0].name, "Tug");
        EXPECT_EQ(combination.GetUnits()[1].id, 987653u);
        EXPECT_EQ(combination.GetUnits()[1].count, 1);
        EXPECT_EQ(combination.GetUnits()[1].name, "Cart");
        // Bits 22 to 24 of the combination's flags are set; units without a header clear none.
        EXPECT_EQ(combination.m_objectInfo.Flags & 0x1C00000u, 0x1C00000u);
        // Written again, both forms give the version-2 bytes.
        CSODefArchive written;
        ASSERT_TRUE(combination.WriteKind(written));
        EXPECT_SAME_BYTES(written.GetBuffer(), version2);
    }
}
