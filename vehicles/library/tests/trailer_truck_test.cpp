// Trailers with their axle groups, tow-bars built from their id, and trucks.
#include <gtest/gtest.h>

#include <numbers>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "geometry/unit_server.h"
#include "testing/same_bytes.h"
#include "vehicles/library/data_towbar.h"
#include "vehicles/library/data_trailer.h"
#include "vehicles/library/data_truck.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/testing/test_library_source.h"

namespace {

constexpr int kPart = vehicle_part::kSingleVehicle;

CSODefGearGroup WheelSet(float x, float y, float wheelLength) {
    CSODefGearGroup set;
    set.x = x;
    set.y = y;
    SSODefWheel wheel;
    wheel.flags = 1;
    wheel.length = wheelLength;
    wheel.width = 0.3f;
    set.wheels = {wheel};
    return set;
}

SSODefPartItem Item(int code, float x) {
    SSODefPartItem item;
    item.codeBits = static_cast<std::uint16_t>(code | 0x100);  // a carried bit above the code
    item.x = x;
    return item;
}

SSODefCoupling Coupling(float x, float steeringLimit, int code = 1) {
    SSODefCoupling coupling;
    coupling.x = x;
    coupling.steeringLimit = steeringLimit;
    coupling.codeBits = static_cast<std::uint16_t>(code);
    return coupling;
}

// Group g of a test trailer: wheelbase 5 + g, rear coupling at -(1 + g), limits 0.5 + g / 10.
SSODefAxleGroup Group(int g) {
    SSODefAxleGroup group;
    group.frontCoupling = Coupling(5.0f + static_cast<float>(g), 0.5f + 0.1f * static_cast<float>(g));
    group.rearCoupling = Coupling(-1.0f - static_cast<float>(g), 0.7f);
    group.wheelsA.sets = {WheelSet(0.0f, 1.0f, 0.8f), WheelSet(-1.5f, 1.0f, 0.9f)};
    group.wheelsB.sets = {WheelSet(-3.0f, 0.5f, 0.6f)};
    group.partRecord.bytes[0] = static_cast<std::uint8_t>(0x10 + g);
    group.groupValueA = 0.25f;
    group.groupValueB = 0.5f + static_cast<float>(g);
    return group;
}

std::unique_ptr<CSODefDataTrailer> Trailer(int groups) {
    auto trailer = std::make_unique<CSODefDataTrailer>();
    trailer->m_objectInfo.Handle = CVehHandle(4711);
    trailer->m_trailerBlock.SetByte(3, 0x5A);
    for (int g = 0; g < groups; ++g) {
        trailer->m_axleGroups.push_back(Group(g));
    }
    return trailer;
}

template <class TData>
std::unique_ptr<TData> CreatedFrom(const std::vector<std::uint8_t>& bytes) {
    CSODefArchive ar(bytes.data(), bytes.size());
    std::unique_ptr<CSODefDataBase> object = CreateData(ar);
    EXPECT_TRUE(object) << ar.GetErrorCode() << " " << ar.GetErrorText();
    if (dynamic_cast<TData*>(object.get()) == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<TData>(static_cast<TData*>(object.release()));
}

std::vector<int> WheelIds(const std::vector<SSODefWheelEntry>& entries) {
    std::vector<int> ids;
    for (const SSODefWheelEntry& entry : entries) {
        ids.push_back(entry.wheelId);
    }
    return ids;
}

}  // namespace

// --- Trailer ---------------------------------------------------------------------------------------

TEST(TrailerData, CreatedFromItsStreamAndWrittenBackUnchanged) {
    const auto trailerOwner = Trailer(2);
    const CSODefDataTrailer& trailer = *trailerOwner;
    const std::vector<std::uint8_t> bytes = Written(trailer);

    std::unique_ptr<CSODefDataTrailer> back = CreatedFrom<CSODefDataTrailer>(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->CountAxleGroups(), 2);
    EXPECT_EQ(back->m_trailerBlock.GetByte(3), 0x5A);
    const SSODefAxleGroup& second = back->m_axleGroups[1];
    EXPECT_FLOAT_EQ(second.frontCoupling.x, 6.0f);
    EXPECT_FLOAT_EQ(second.rearCoupling.x, -2.0f);
    EXPECT_EQ(second.wheelsA.sets.size(), 2u);
    EXPECT_EQ(second.wheelsB.sets.size(), 1u);
    EXPECT_EQ(second.partRecord.bytes[0], 0x11);
    EXPECT_FLOAT_EQ(second.groupValueA, 0.25f);
    EXPECT_FLOAT_EQ(second.groupValueB, 1.5f);
    EXPECT_SAME_BYTES(Written(*back), bytes);
}

TEST(TrailerData, Version1RecordHasNoGroupValues) {
    const SSODefAxleGroup stored = Group(0);
    CSODefArchive ar;
    ar.WriteChunkHeader(48059, 1);
    ar.AppendRaw("\1\2\3\4\5\6\7\10", 8);
    ar << std::uint8_t{1};
    ASSERT_TRUE(stored.wheelsA.Write(ar) && stored.wheelsB.Write(ar) && stored.partRecord.Write(ar));
    ASSERT_TRUE(stored.frontCoupling.Write(ar) && stored.rearCoupling.Write(ar) &&
                WritePartItems(ar, {Item(3, 1)}));
    ar << 9.0f;  // whatever follows belongs to the next record

    CSODefDataTrailer trailer;
    ASSERT_TRUE(trailer.ReadKind(ar));
    ASSERT_EQ(trailer.CountAxleGroups(), 1);
    EXPECT_EQ(trailer.m_trailerBlock.GetByte(7), 8);
    EXPECT_EQ(trailer.m_axleGroups[0].groupValueA, 0.0f);
    EXPECT_EQ(trailer.m_axleGroups[0].groupValueB, 0.0f);
    EXPECT_EQ(trailer.m_axleGroups[0].partItems.size(), 1u);
    EXPECT_EQ(ar.GetRemaining(), 4u);
}

TEST(TrailerData, DamagedRecordsFailCleanly) {
    const std::vector<std::uint8_t> whole = [] {
        CSODefArchive ar;
        EXPECT_TRUE(Trailer(2)->WriteKind(ar));
        return ar.GetBuffer();
    }();
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        int groups;
    } cases[] = {
        {"whole record", whole, true, 2},
        {"header only", {whole.begin(), whole.begin() + 4}, true, 0},
        {"short trailer block", {whole.begin(), whole.begin() + 7}, true, 0},
        {"second group cut off",
         {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2 + 10)},
         false,
         2},
        {"255 groups announced, none there", {0xBB, 0xBB, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, false, 255},
        {"wrong tag", {0xBA, 0xBB, 2, 0}, false, 0},
        {"newer version", {0xBB, 0xBB, 3, 0}, false, 0},
    };
    for (const auto& c : cases) {
        CSODefArchive ar(c.bytes.data(), c.bytes.size());
        CSODefDataTrailer trailer;
        EXPECT_EQ(trailer.ReadKind(ar), c.ok) << c.name;
        EXPECT_EQ(trailer.CountAxleGroups(), c.groups) << c.name;
    }
}

TEST(TrailerData, WriterRefusesMoreGroupsThanTheCountByteHolds) {
    CSODefDataTrailer trailer;
    trailer.m_axleGroups.resize(256);
    CSODefArchive ar;
    EXPECT_FALSE(trailer.WriteKind(ar));
    EXPECT_FALSE(trailer.Write(ar));
    EXPECT_TRUE(ar.GetBuffer().empty());
}

TEST(TrailerData, NamedByItsGroupCount) {
    EXPECT_EQ(Trailer(0)->GetTypeName(), "Trailer");
    EXPECT_EQ(Trailer(1)->GetTypeName(), "Semi-trailer");
    EXPECT_EQ(Trailer(2)->GetTypeName(), "Trailer");
}

TEST(TrailerData, PartCodesAddressAxleGroups) {
    const auto trailerOwner = Trailer(2);
    const CSODefDataTrailer& trailer = *trailerOwner;
    const struct {
        int part;
        float frontX;         // front coupling of the addressed group
        float rearX;          // rear coupling
        std::uint8_t record;  // first byte of the part record
        double wheelbase;     // GetValue(5, part)
    } cases[] = {
        {16, 5, -1, 0x10, 5},      {17, 6, -2, 0x11, 6},
        {18, 6, -2, 0x11, 0},       // beyond the groups: the last group, but no value
        {31, 6, -2, 0x11, 6},       // group 15 means the last group
        {0x10000, 5, -2, 0x11, 5},  // the last unit: its rear end, but values of group 0
        {0x1000F, 6, -2, 0x11, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trailer.GetCoupling(true, c.part).x, c.frontX) << c.part;
        EXPECT_EQ(trailer.GetCoupling(false, c.part).x, c.rearX) << c.part;
        EXPECT_EQ(trailer.GetPartRecord(c.part).bytes[0], c.record) << c.part;
        EXPECT_DOUBLE_EQ(trailer.GetValue(5, c.part), c.wheelbase) << c.part;
    }
}

TEST(TrailerData, ValuesByCode) {
    const auto trailerOwner = Trailer(2);
    const CSODefDataTrailer& trailer = *trailerOwner;
    EXPECT_DOUBLE_EQ(trailer.GetValue(24, 17), -2.0);
    EXPECT_DOUBLE_EQ(trailer.GetValue(25, 17), 1.5 - 2.0);
    for (const int code : {3, 7, 9, 10, 23, 26}) {
        EXPECT_EQ(trailer.GetValue(code, 16), 0.0) << code;
    }
    CSODefVehicleParams record;
    ASSERT_TRUE(trailer.FillParamRecord(record));
    EXPECT_DOUBLE_EQ(record.Get(8), 0.5);
    EXPECT_DOUBLE_EQ(record.Get(16), 1.0);
    EXPECT_EQ(record.Get(24), 1.0);
    EXPECT_EQ(record.Get(72), 6.0);  // second group: front x
    EXPECT_EQ(record.Get(88), 2.0);  // negated rear x
    EXPECT_EQ(record.Get(96), 1.5);  // group value b
}

TEST(TrailerData, SteeringLimitBoundedByTheGroupInFront) {
    const struct {
        const char* name;
        float ownLimit;      // front coupling of group 1
        float inFrontLimit;  // rear coupling of group 0
        double expected;
    } cases[] = {
        {"own smaller", 0.4f, 0.7f, 0.4f},
        {"in front smaller", 0.9f, 0.7f, 0.7f},
        {"own not given", 0.0f, 0.7f, 0.7f},
    };
    for (const auto& c : cases) {
        auto trailerOwner = Trailer(2);
        CSODefDataTrailer& trailer = *trailerOwner;
        trailer.m_axleGroups[1].frontCoupling.steeringLimit = c.ownLimit;
        trailer.m_axleGroups[0].rearCoupling.steeringLimit = c.inFrontLimit;
        EXPECT_DOUBLE_EQ(trailer.GetValue(6, 17), c.expected) << c.name;
        EXPECT_DOUBLE_EQ(trailer.GetValue(8, 17), c.expected) << c.name;
        EXPECT_DOUBLE_EQ(trailer.GetValue(6, 16), 0.5) << c.name;  // the first group: its own limit
    }
}

TEST(TrailerData, FindPartItemSearchesTheGroupsInOrder) {
    auto trailerOwner = Trailer(2);
    CSODefDataTrailer& trailer = *trailerOwner;
    trailer.m_axleGroups[0].partItems = {Item(1, 10)};
    trailer.m_axleGroups[1].partItems = {Item(3, 20), Item(1, 30)};

    int part = -1;
    EXPECT_EQ(trailer.FindPartItem(3, part).x, 20.0f);
    EXPECT_EQ(part, 17);
    EXPECT_EQ(trailer.FindPartItem(1, part).x, 10.0f);
    EXPECT_EQ(part, 16);

    part = -1;
    EXPECT_EQ(&trailer.FindPartItem(2, part), &CSODefDataVehicle::EmptyPartItem());
    EXPECT_EQ(part, -1);
    EXPECT_EQ(&trailer.FindPartItem(0, part), &CSODefDataVehicle::EmptyPartItem());
    EXPECT_EQ(part, 16);  // code 0 is the empty item's code: the first group answers

    part = -1;
    EXPECT_EQ(&Trailer(0)->FindPartItem(0, part), &CSODefDataVehicle::EmptyPartItem());
    EXPECT_EQ(part, -1);
}

TEST(TrailerData, WheelIdsAddressGroupAndList) {
    auto trailerOwner = Trailer(2);
    CSODefDataTrailer& trailer = *trailerOwner;
    trailer.m_axleGroups[1].wheelsB.sets = {WheelSet(-3, 0, 1), WheelSet(-4, 0, 1), WheelSet(-5, 0, 1)};
    const struct {
        int id;
        bool found;
        float x;
    } cases[] = {
        {0, true, 0.0f},   {1, true, -1.5f}, {2, false, 0},  {101, true, -1.5f}, {10102, true, -5.0f},
        {10003, false, 0}, {1500, false, 0}, {-1, false, 0}, {-101, false, 0},
    };
    for (const auto& c : cases) {
        CSODefGadgetDataWheel wheel;
        EXPECT_EQ(trailer.GetWheel(c.id, wheel), c.found) << c.id;
        if (c.found) {
            EXPECT_EQ(wheel.x, c.x) << c.id;
        }
    }
}

TEST(TrailerData, WheelsPlacedPerGroupInDescendingOrder) {
    CSODefDataTrailer trailer;
    for (int g = 0; g < 3; ++g) {
        SSODefAxleGroup group;
        group.frontCoupling = Coupling(4.0f, 0.5f);
        group.rearCoupling = Coupling(-1.0f, 0.5f);
        trailer.m_axleGroups.push_back(group);
    }
    // Offsets: group 0 none, groups 1 and 2 each -1 - 4 = -5 (not summed).
    trailer.m_axleGroups[0].wheelsA.sets = {WheelSet(-2, 1, 0.8f)};
    trailer.m_axleGroups[1].wheelsA.sets = {WheelSet(3, 1, 1.0f)};  // x -2: the same as group 0's, dropped
    trailer.m_axleGroups[1].wheelsB.sets = {WheelSet(4, 1, 1.2f)};  // x -1
    trailer.m_axleGroups[2].wheelsA.sets = {WheelSet(1, 1, 0.6f)};  // x -4

    const std::vector<SSODefWheelEntry> wheels = trailer.GetWheels();
    EXPECT_EQ(WheelIds(wheels), (std::vector<int>{10100, 0, 200}));
    ASSERT_EQ(wheels.size(), 3u);
    EXPECT_DOUBLE_EQ(wheels[0].x, -1.0);
    EXPECT_DOUBLE_EQ(wheels[0].setX, 4.0);
    EXPECT_EQ(wheels[0].groupIndex, 1);
    EXPECT_DOUBLE_EQ(wheels[0].halfWidth, double{0.6f});
    EXPECT_DOUBLE_EQ(wheels[2].x, -4.0);
}

TEST(TrailerData, WithoutGroupsAnswersEmptyRecords) {
    const auto trailerOwner = Trailer(0);
    const CSODefDataTrailer& trailer = *trailerOwner;
    EXPECT_EQ(&trailer.GetCoupling(true, 16), &CSODefDataVehicle::EmptyCoupling());
    EXPECT_EQ(&trailer.GetCoupling(false, 0x10000), &CSODefDataVehicle::EmptyCoupling());
    EXPECT_EQ(&trailer.GetPartRecord(0x10000), &CSODefDataVehicle::EmptyPartRecord());
    EXPECT_TRUE(trailer.GetGroupWheelsB(3).sets.empty());
    EXPECT_EQ(trailer.GetValue(6, 0x1000F), 0.0);
    CSODefGadgetDataWheel wheel;
    EXPECT_FALSE(trailer.GetWheel(0, wheel));
    EXPECT_TRUE(trailer.GetWheels().empty());
}

// --- Tow-bar ---------------------------------------------------------------------------------------

TEST(TowbarData, LengthAndWidthDecodedFromTheId) {
    const struct {
        std::uint32_t id;
        double length;
        double width;
        const char* name;
    } cases[] = {
        {116000, 4.0, 0.05, "Tow-bar4.00m"},
        {116003, 4.0, 0.20, "Tow-bar4.00m"},
        {150001, 12.5, 0.10, "Tow-bar12.50m"},
        {100000, 0.0, 0.05, "Tow-bar0.00m"},
        {199999, 24.999, 0.20, "Tow-bar25.00m"},
        {99999, 0.0, 0.05, "Tow-bar0.00m"},  // outside the range: code 0
    };
    for (const auto& c : cases) {
        const CSODefDataTowbar towbar{CVehHandle(c.id)};
        EXPECT_DOUBLE_EQ(towbar.GetLength(), c.length) << c.id;
        EXPECT_DOUBLE_EQ(towbar.GetWidthValue(), c.width) << c.id;
        EXPECT_EQ(towbar.m_objectInfo.Name, c.name) << c.id;
        EXPECT_DOUBLE_EQ(towbar.GetValue(5, 16), double{static_cast<float>(c.length)}) << c.id;
    }
}

TEST(TowbarData, SynthesisedAsOneGroupWithCouplingsAndDrawings) {
    const CSODefDataTowbar towbar{CVehHandle(116000)};
    EXPECT_EQ(towbar.GetClassID(), 70);
    EXPECT_EQ(towbar.m_objectInfo.Handle.GetId(), 116000u);
    EXPECT_EQ(towbar.m_objectInfo.Flags, 0x1001000u);
    EXPECT_TRUE(towbar.HasCapability(vehicle_capability::kAlternateDisplay));
    ASSERT_EQ(towbar.CountAxleGroups(), 1);
    EXPECT_EQ(towbar.GetFrontCoupling(0).x, 4.0f);
    EXPECT_EQ(towbar.GetFrontCoupling(0).GetCode(), 2);
    EXPECT_EQ(towbar.GetRearCoupling(0).GetCode(), 3);
    EXPECT_FLOAT_EQ(towbar.GetRearCoupling(0).steeringLimit, static_cast<float>(std::numbers::pi / 2));
    EXPECT_EQ(towbar.GetRearCoupling(0).extraDrawing, -1.0f);  // otherwise as a new group

    const struct {
        int id;
        double endX;
    } elements[] = {{10, 1.0}, {20, 0.275}};
    for (const auto& e : elements) {
        ASSERT_TRUE(towbar.m_drawings.Contains(e.id, CSODefDrawingStore::kCodeElementKind)) << e.id;
        const SSODefDrawingElem& element = towbar.m_drawings.Find(e.id, CSODefDrawingStore::kCodeElementKind);
        SBox2D box;
        ASSERT_TRUE(element.GetExtent2D(box));
        EXPECT_FLOAT_EQ(static_cast<float>(box.maximum.x), static_cast<float>(e.endX)) << e.id;
        EXPECT_TRUE(element.primitives.prims.empty());
    }

    // Tow-bars exist only as synthesised objects: a stored one is not built.
    const std::vector<std::uint8_t> bytes = Written(towbar);
    CSODefArchive ar(bytes.data(), bytes.size());
    EXPECT_FALSE(CreateData(ar));
}

TEST(TowbarData, NameInFeetWhenTheLengthUnitIsImperial) {
    class CFeetCallback : public CUnitServerCallback {
    public:
        int GetCurrentUnit(int category) const override {
            return category == kUnitCategoryLength ? kUnitFeetInch : 20;
        }
        double GetCustomUnitFactor(int) const override { return 1.0; }
        std::string GetCustomUnitName(int) const override { return {}; }
    } feet;
    CUnitServerCallback* previous = g_pUnitServerCallback;
    g_pUnitServerCallback = &feet;
    const CSODefDataTowbar towbar{CVehHandle(116000)};
    const std::string name = towbar.GetTypeName();
    g_pUnitServerCallback = previous;
    EXPECT_EQ(name, "Tow-bar13.1ft");
    EXPECT_EQ(towbar.m_objectInfo.Name, "Tow-bar13.1ft");
    EXPECT_EQ(towbar.GetTypeName(), "Tow-bar4.00m");
}

TEST(TowbarData, GeneratedPartItemsStayValidAcrossCalls) {
    const CSODefDataTowbar towbar{CVehHandle(116000)};
    int part = 77;
    const SSODefPartItem& front = towbar.FindPartItem(1, part);
    const SSODefPartItem& rear = towbar.FindPartItem(2, part);
    const SSODefPartItem& other = towbar.FindPartItem(3, part);
    EXPECT_EQ(part, 77);
    EXPECT_EQ(front.x, 4.0f);
    EXPECT_EQ(front.GetCode(), 1);
    EXPECT_EQ(rear.x, 0.0f);
    EXPECT_EQ(rear.GetCode(), 2);
    EXPECT_EQ(other.x, 4.0f);
    EXPECT_EQ(other.y, 0.0f);
    EXPECT_EQ(other.GetCode(), 3);
}

// --- Truck -----------------------------------------------------------------------------------------

namespace {

std::unique_ptr<CSODefDataTruck> Truck() {
    using namespace truck_block;
    auto owner = std::make_unique<CSODefDataTruck>();
    CSODefDataTruck& truck = *owner;
    truck.m_objectInfo.Handle = CVehHandle(815);
    truck.m_dimensions.SetFloat(kWheelbase, 4.0f);
    truck.m_dimensions.SetFloat(kMaxSteeringAngle, 0.6f);
    truck.m_dimensions.SetFloat(kSteeringValue, 2.5f);
    truck.m_dimensions.SetFloat(kFrontOverhang, 1.2f);
    truck.m_dimensions.SetFloat(kRearOverhang, 0.8f);
    truck.m_dimensions.SetByte(13, 0xC3);  // carried
    truck.m_wheelsA.sets = {WheelSet(4, 1, 0.9f)};
    truck.m_wheelsB.sets = {WheelSet(0, 1, 1.1f), WheelSet(-1.3f, 1, 1.1f)};
    truck.m_wheelsC.sets = {WheelSet(0, 0.5f, 1.0f)};  // same x as a set of B: dropped from the wheel list
    truck.m_partItems = {Item(1, 5.2f), Item(2, -0.8f)};
    truck.m_rearCoupling = Coupling(-0.9f, 1.4f, 3);
    truck.m_frontCoupling = Coupling(5.0f, 0.0f, 2);
    truck.m_identifiers.first = 7;
    truck.m_identifiers.ids = {300, 5};
    truck.m_defaultSteeringAngle = 0.45f;
    truck.m_extraWord = -3;
    return owner;
}

// The kind record of a truck in an older version.
std::vector<std::uint8_t> TruckRecord(const CSODefDataTruck& truck, unsigned version) {
    CSODefArchive ar;
    ar.WriteChunkHeader(6859, version);
    ar.AppendRaw(truck.m_dimensions.Data(), 32);
    EXPECT_TRUE(truck.m_wheelsA.Write(ar) && truck.m_wheelsB.Write(ar) && truck.m_wheelsC.Write(ar));
    EXPECT_TRUE(truck.m_identifiers.Write(ar) && truck.m_rearCoupling.Write(ar) &&
                truck.m_frontCoupling.Write(ar));
    EXPECT_TRUE(WritePartItems(ar, truck.m_partItems));
    if (version >= 2) {
        ar << truck.m_defaultSteeringAngle;
    }
    if (version >= 3) {
        ar << truck.m_extraWord;
    }
    return ar.GetBuffer();
}

}  // namespace

TEST(TruckData, CreatedFromItsStreamAndWrittenBackUnchanged) {
    const std::vector<std::uint8_t> bytes = Written(*Truck());
    std::unique_ptr<CSODefDataTruck> back = CreatedFrom<CSODefDataTruck>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTypeName(), "Vehicle");
    EXPECT_EQ(back->m_dimensions.GetByte(13), 0xC3);
    EXPECT_EQ(back->m_wheelsB.sets.size(), 2u);
    EXPECT_EQ(back->m_identifiers.ids, (std::vector<std::uint32_t>{300, 5}));
    EXPECT_EQ(back->m_frontCoupling.x, 5.0f);
    EXPECT_EQ(back->m_rearCoupling.x, -0.9f);
    EXPECT_EQ(back->m_extraWord, -3);
    EXPECT_SAME_BYTES(Written(*back), bytes);
}

TEST(TruckData, OlderRecordVersions) {
    const auto storedOwner = Truck();
    const CSODefDataTruck& stored = *storedOwner;
    const struct {
        unsigned version;
        double defaultSteering;  // code 9
        std::int32_t extraWord;
    } cases[] = {
        {1, 0.9 * double{0.6f}, 0},
        {2, double{0.45f}, 0},
        {3, double{0.45f}, -3},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = TruckRecord(stored, c.version);
        CSODefArchive ar(bytes.data(), bytes.size());
        CSODefDataTruck truck;
        ASSERT_TRUE(truck.ReadKind(ar)) << c.version;
        EXPECT_DOUBLE_EQ(truck.GetValue(9, kPart), c.defaultSteering) << c.version;
        EXPECT_EQ(truck.m_extraWord, c.extraWord) << c.version;
        EXPECT_EQ(ar.GetRemaining(), 0u) << c.version;
    }
}

TEST(TruckData, DamagedRecordsFailCleanly) {
    const std::vector<std::uint8_t> whole = TruckRecord(*Truck(), 3);
    const struct {
        const char* name;
        std::size_t keep;  // bytes of the whole record
        bool ok;
    } cases[] = {
        {"whole", whole.size(), true},
        {"extra word cut", whole.size() - 2, true},
        {"without steering angle and extra word", whole.size() - 8, true},
        {"part items missing", whole.size() - 51, false},
        {"wheel lists missing", 36, false},
        {"dimension block cut", 20, false},
    };
    for (const auto& c : cases) {
        CSODefArchive ar(whole.data(), c.keep);
        CSODefDataTruck truck;
        EXPECT_EQ(truck.ReadKind(ar), c.ok) << c.name;
    }
}

TEST(TruckData, WriterRefusesListsLongerThanTheirCounts) {
    auto truckOwner = Truck();
    CSODefDataTruck& truck = *truckOwner;
    truck.m_partItems.resize(256);
    CSODefArchive ar;
    EXPECT_FALSE(truck.WriteKind(ar));
    truck.m_partItems.resize(2);
    truck.m_identifiers.ids.resize(300);
    EXPECT_FALSE(truck.WriteKind(ar));
    EXPECT_TRUE(ar.GetBuffer().empty());
}

TEST(TruckData, ValuesByCode) {
    const auto truckOwner = Truck();
    const CSODefDataTruck& truck = *truckOwner;
    const struct {
        int code;
        double expected;
    } cases[] = {
        {5, 4.0},   {6, 0.6f},  {7, 2.5},   {8, 0.6f}, {9, 0.45f}, {10, 6.0}, {17, 1.2f},
        {23, 0.9f}, {24, 0.8f}, {25, 1.2f}, {3, 0.0},  {11, 0.0},  {26, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(truck.GetValue(c.code, 0x10000), c.expected, 1e-6) << c.code;
    }
    CSODefVehicleParams record;
    ASSERT_TRUE(truck.FillParamRecord(record));
    EXPECT_NEAR(record.Get(48), 1.2 - 4.0, 1e-6);
    EXPECT_NEAR(record.Get(64), 6.0, 1e-6);

    // Offset 16 is 2 x value 9 / value 7; a value 7 of 0 stores 0, not an infinity.
    const struct {
        float steeringValue;
        double ratio;
    } ratios[] = {{2.5f, 2 * 0.45 / 2.5}, {0.0f, 0.0}};
    for (const auto& c : ratios) {
        auto changed = Truck();
        changed->m_dimensions.SetFloat(truck_block::kSteeringValue, c.steeringValue);
        CSODefVehicleParams ratioRecord;
        ASSERT_TRUE(changed->FillParamRecord(ratioRecord));
        EXPECT_NEAR(ratioRecord.Get(16), c.ratio, 1e-6) << c.steeringValue;
    }
}

TEST(TruckData, CouplingsAndPartItems) {
    const auto truckOwner = Truck();
    const CSODefDataTruck& truck = *truckOwner;
    EXPECT_EQ(truck.GetCoupling(true, 33).x, 5.0f);
    EXPECT_EQ(truck.GetCoupling(false, 16).x, -0.9f);
    EXPECT_EQ(&truck.GetPartRecord(16), &CSODefDataVehicle::EmptyPartRecord());

    int part = -1;
    EXPECT_EQ(truck.FindPartItem(2, part).x, -0.8f);
    EXPECT_EQ(part, 16);
    part = -1;
    EXPECT_EQ(&truck.FindPartItem(3, part), &CSODefDataVehicle::EmptyPartItem());
    EXPECT_EQ(part, 16);
}

TEST(TruckData, WheelIdsAddressTheThreeLists) {
    auto truckOwner = Truck();
    CSODefDataTruck& truck = *truckOwner;
    truck.m_wheelsC.sets.resize(6);
    truck.m_wheelsC.sets[5].x = -7.0f;
    const struct {
        int id;
        bool found;
        float x;
    } cases[] = {
        {0, true, 4.0f},    {1, false, 0},   {101, true, -1.3f}, {102, false, 0},
        {205, true, -7.0f}, {206, false, 0}, {-1, false, 0},     {-150, false, 0},
    };
    for (const auto& c : cases) {
        CSODefGadgetDataWheel wheel;
        EXPECT_EQ(truck.GetWheel(c.id, wheel), c.found) << c.id;
        if (c.found) {
            EXPECT_EQ(wheel.x, c.x) << c.id;
        }
    }
    truck.m_wheelsC.sets.resize(5);
    CSODefGadgetDataWheel wheel;
    EXPECT_FALSE(truck.GetWheel(205, wheel));
}

TEST(TruckData, WheelsFromAllListsInDescendingOrder) {
    const std::vector<SSODefWheelEntry> wheels = Truck()->GetWheels();
    EXPECT_EQ(WheelIds(wheels), (std::vector<int>{0, 100, 101}));
    for (const SSODefWheelEntry& entry : wheels) {
        EXPECT_EQ(entry.groupIndex, 0);
        EXPECT_EQ(entry.x, entry.setX);
    }
    EXPECT_DOUBLE_EQ(wheels[1].halfWidth, double{0.55f});
}

TEST(TruckData, HandWrittenKindRecord) {
    // Record 6859 version 3 written byte by byte from the record tables.
    const std::string hex =
        "CB 1A 03 00 "  // tag 6859, version 3
        // Dimension block: wheelbase 4.0, steering angle 0.5, steering value 2.0, 8 carried bytes,
        // front overhang 1.0, rear overhang 0.75, 4 carried bytes.
        "00 00 80 40 00 00 00 3F 00 00 00 40 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 40 3F AA BB CC DD "
        // Wheel sets A (version 2): one set at (1.0, 0.5) with one wheel of type 1, length 0.9 and
        // width 0.3 at the set's point, no outline; B and C empty.
        "76 FF 02 00 01 00 00 80 3F 00 00 00 3F 01 "
        "01 00 00 00 00 00 00 00 00 00 00 00 66 66 66 3F 9A 99 99 3E 00 "
        "76 FF 02 00 00 76 FF 02 00 00 "
        // Identifiers: flags 6 (list, first value), one id 300 as a 2-byte compact number, first 7.
        "CB 5A 01 00 06 01 02 2C 01 07 00 00 00 "
        // Rear coupling: code 3 at x -0.9 with steering limit 0.25; the front coupling has no code.
        "3B 51 02 00 01 66 66 66 BF 00 00 00 00 00 00 00 00 00 00 80 BF 00 00 00 00 00 00 80 3E 03 00 00 00 "
        "00 00 80 BF "
        "3B 51 02 00 00 "
        // Part items: one front attachment point at x 5.0.
        "9B 01 01 00 00 A0 40 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 "
        // Default steering angle 0.45, extra word -3.
        "66 66 E6 3E FD FF FF FF";
    const std::vector<std::uint8_t> bytes = archive_test::Hex(hex);
    CSODefArchive ar = archive_test::ArchiveOf(bytes);
    CSODefDataTruck truck;
    ASSERT_TRUE(truck.ReadKind(ar)) << ar.GetErrorText();
    EXPECT_EQ(ar.GetRemaining(), 0u);

    const struct {
        int code;
        double value;
    } values[] = {{5, 4.0},   {6, 0.5},  {7, 2.0},           {9, double{0.45f}},
                  {10, 5.75}, {17, 1.0}, {23, double{0.9f}}, {24, 0.75}};
    for (const auto& v : values) {
        EXPECT_DOUBLE_EQ(truck.GetValue(v.code, 16), v.value) << v.code;
    }
    EXPECT_EQ(truck.m_dimensions.GetByte(28), 0xAA);
    ASSERT_EQ(truck.m_wheelsA.sets.size(), 1u);
    ASSERT_EQ(truck.m_wheelsA.sets[0].wheels.size(), 1u);
    EXPECT_EQ(truck.m_wheelsA.sets[0].wheels[0].length, 0.9f);
    EXPECT_EQ(truck.m_wheelsA.sets[0].wheels[0].width, 0.3f);
    EXPECT_TRUE(truck.m_wheelsB.sets.empty());
    EXPECT_EQ(truck.m_identifiers.first, 7u);
    EXPECT_EQ(truck.m_identifiers.second, 0u);
    EXPECT_EQ(truck.m_identifiers.ids, (std::vector<std::uint32_t>{300}));
    EXPECT_EQ(truck.GetCoupling(false, 16).GetCode(), 3);
    EXPECT_EQ(truck.GetCoupling(false, 16).steeringLimit, 0.25f);
    EXPECT_EQ(truck.GetCoupling(true, 16).GetCode(), 0);
    EXPECT_EQ(truck.GetCoupling(true, 16).value12, -1.0f);  // a new record's value
    int part = 0;
    EXPECT_EQ(truck.FindPartItem(1, part).x, 5.0f);
    EXPECT_EQ(truck.m_extraWord, -3);

    // Written again, the record has the same bytes.
    CSODefArchive written;
    ASSERT_TRUE(truck.WriteKind(written));
    EXPECT_SAME_BYTES(written.GetBuffer(), bytes);
}

TEST(TrailerData, HandWrittenKindRecord) {
    // Record 48059 version 2 written byte by byte from the record tables: one axle group.
    const std::string hex =
        "BB BB 02 00 "                                // tag 48059, version 2
        "01 02 03 04 05 06 07 08 "                    // trailer block, carried
        "01 "                                         // one axle group
        "76 FF 02 00 00 "                             // wheel sets A: none
        "76 FF 02 00 01 00 00 00 00 00 00 00 00 00 "  // wheel sets B: one set at (0, 0), no wheels,
        "00 "                                         // and an empty outline
        "AF BD 01 00 21 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "  // part record
        // Front coupling: code 1 at x 6.0 (the wheelbase), steering limit 0.5.
        "3B 51 02 00 01 00 00 C0 40 00 00 00 00 00 00 00 00 00 00 80 BF 00 00 00 00 00 00 00 3F 01 00 00 00 "
        "00 00 80 BF "
        // Rear coupling: code 3 at x -1.5.
        "3B 51 02 00 01 00 00 C0 BF 00 00 00 00 00 00 00 00 00 00 80 BF 00 00 00 00 00 00 00 00 03 00 00 00 "
        "00 00 80 BF "
        "9B 01 00 "                 // no part items
        "00 00 00 3F 00 00 80 3E";  // group value b 0.5, then group value a 0.25
    const std::vector<std::uint8_t> bytes = archive_test::Hex(hex);
    CSODefArchive ar = archive_test::ArchiveOf(bytes);
    CSODefDataTrailer trailer;
    ASSERT_TRUE(trailer.ReadKind(ar)) << ar.GetErrorText();
    EXPECT_EQ(ar.GetRemaining(), 0u);
    ASSERT_EQ(trailer.m_axleGroups.size(), 1u);
    const SSODefAxleGroup& group = trailer.m_axleGroups[0];
    EXPECT_EQ(trailer.m_trailerBlock.GetByte(7), 0x08);
    EXPECT_TRUE(group.wheelsA.sets.empty());
    ASSERT_EQ(group.wheelsB.sets.size(), 1u);
    EXPECT_EQ(group.partRecord.bytes[0], 0x21);
    EXPECT_EQ(group.frontCoupling.GetCode(), 1);
    EXPECT_EQ(group.rearCoupling.GetCode(), 3);
    EXPECT_EQ(group.groupValueB, 0.5f);
    EXPECT_EQ(group.groupValueA, 0.25f);
    EXPECT_DOUBLE_EQ(trailer.GetValue(5, 16), 6.0);
    EXPECT_DOUBLE_EQ(trailer.GetValue(6, 16), 0.5);
    EXPECT_DOUBLE_EQ(trailer.GetValue(25, 16), -1.0);  // rear coupling x plus group value b

    CSODefArchive written;
    ASSERT_TRUE(trailer.WriteKind(written));
    EXPECT_SAME_BYTES(written.GetBuffer(), bytes);
}
