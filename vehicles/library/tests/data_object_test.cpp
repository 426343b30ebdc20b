// Data objects: the common section (record 10015), the vehicle section (record 56950 with parameter
// records 4252), the factory registries and the dispatch functions.
#include <gtest/gtest.h>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "testing/same_bytes.h"
#include "vehicles/library/data_vehicle.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/testing/peers.h"
#include "vehicles/library/testing/test_library_source.h"

using archive_test::ArchiveOf;
using archive_test::Hex;
using archive_test::ToHex;

namespace {

// Class id 990 is written little-endian right after the record header, so the round trip sees it
// as the bytes DE 03 (0x03DE = 990).
constexpr int kTestDataId = 990;
constexpr int kTestCalcId = 991;
constexpr int kTestCadId = 992;
constexpr int kTestAttrId = 993;
constexpr int kOtherDataId = 994;

// A kind whose own record is a tag and one float.
class CTestData : public CSODefDataVehicle {
public:
    int GetClassID() const override { return kTestDataId; }
    const char* GetClassName() const override { return "CTestData"; }
    std::string GetTypeName() const override { return "Test"; }
    // WriteKind and ReadKind must mirror each other: chunk 77 version 1, then the float. A change
    // to one side alone breaks the byte-exact round trip.
    bool WriteKind(CSODefArchive& ar) const override {
        ar.WriteChunkHeader(77, 1);
        ar << m_wheelbase;
        return true;
    }
    bool ReadKind(CSODefArchive& ar) override {
        // A zero result from ReadChunkHeader fails the whole read before any float is taken.
        if (ar.ReadChunkHeader(77, 1) == 0) {
            return false;
        }
        m_wheelbase = ar.ReadFloatOr(0.0f);
        return true;
    }
    // Only the max-steering-angle code gives a value (0.7), which GetMaxSteeringAngle returns in
    // VehicleDefaultsAndCapabilities.
    double GetValue(int code, int) const override {
        return code == vehicle_value::kMaxSteeringAngle ? 0.7 : 0.0;
    }

    float m_wheelbase = 0.0f;
};

// Same record layout as CTestData but class id 994, which no factory is registered for. Reading a
// stored 990 object into it fails with kArchiveWrongClass, and CreateCalc on it returns nothing.
class COtherData : public CTestData {
public:
    int GetClassID() const override { return kOtherDataId; }
};

class CTestAttr : public CSODefAttrBase {
public:
    int GetClassID() const override { return kTestAttrId; }
    const char* GetClassName() const override { return "CTestAttr"; }
    // Succeeds only when the first byte is 1, so the attribute factory accepts the archive "01"
    // and rejects "02".
    bool Read(CSODefArchive& ar) { return ar.ReadByteOr(0) == 1; }
};

class CTestCalc : public CSODefCalcBase {
public:
    // The calc factory picks among these three constructors by argument. Plain creation passes
    // preset 0, a const attribute sets m_readOnlyAttr, and a non-const attribute leaves the preset
    // at -1.
    CTestCalc(const CTestData& data, int preset) : m_data(data), m_preset(preset) {}
    CTestCalc(const CTestData& data, const CTestAttr&) : m_data(data), m_readOnlyAttr(true) {}
    CTestCalc(const CTestData& data, CTestAttr&) : m_data(data) {}
    int GetClassID() const override { return kTestCalcId; }
    const char* GetClassName() const override { return "CTestCalc"; }
    const CSODefAttrBase* GetAttributes() const override { return nullptr; }
    void ApplyPreset(int preset) override { m_preset = preset; }
    bool BuildAttributeList(int) override { return false; }

    // Held by reference: the data object must outlive the calc built from it.
    const CTestData& m_data;
    // -1 marks that no preset was passed in, which separates the attribute-reference path from
    // CreateCalc (preset 0).
    int m_preset = -1;
    bool m_readOnlyAttr = false;
};

class CTestCad : public CSODefCadVehicle {
public:
    // Overload resolution on the calc's constness decides m_modifiable. MakeCadVehicle on a
    // non-const calc reaches the second constructor.
    explicit CTestCad(const CTestCalc& calc) : m_calc(calc) {}
    explicit CTestCad(CTestCalc& calc) : m_calc(calc), m_modifiable(true) {}
    int GetClassID() const override { return kTestCadId; }
    const char* GetClassName() const override { return "CTestCad"; }

    // A reference, not a copy: the test checks that its address equals the calc it was made from.
    const CTestCalc& m_calc;
    bool m_modifiable = false;
};

// The data factory is keyed by the data class id, so CreateData finds it from the id stored after
// the record header.
struct CTestDataFactory : TCSODefDataFactoryInstance<CTestData> {
    CTestDataFactory() : TCSODefDataFactoryInstance(kTestDataId) {}
} s_dataFactory;
struct CTestCalcFactory : TCSODefCalcFactoryInstance<CTestCalc, CTestData, CTestAttr> {
    // Keyed by the data class id (990), not the calc id, because calcs are created from a data
    // object.
    CTestCalcFactory() : TCSODefCalcFactoryInstance(kTestDataId) {}
} s_calcFactory;
struct CTestCadFactory : TCSODefCadFactoryInstance<CTestCad, CTestCalc> {
    // Keyed by the calc id (991), because cad vehicles are created from a calc.
    CTestCadFactory() : TCSODefCadFactoryInstance(kTestCalcId) {}
} s_cadFactory;
struct CTestAttrFactory : TCSODefAttribFactoryInstance<CTestAttr> {
    // Keyed by 993 and looked up directly with FindFactory in the dispatch test.
    CTestAttrFactory() : TCSODefAttribFactoryInstance(kTestAttrId) {}
} s_attrFactory;

// Data objects own their nested archive, so they are filled in place rather than returned.
void FillSample(CTestData& data) {
    data.m_objectInfo.Handle = CVehHandle(4711);
    data.m_objectInfo.Name = "T1";
    data.m_drawings.AddElement(3, CPoint3D(0, 0, 0), CPoint3D(1, 1, 0));
    // Codes 5 and 7 come back from GetIcaoCat and GetFaaAdg as 4 and 3. There is no code 6 entry,
    // so GetEasaCat gives 0.
    data.m_intProperties = {{5, 4}, {7, 3}};
    data.m_floatProperties = {{9, 1.5f}};
    // Read back as "B738" by GetIcaoDesignator, so its fallback "-" is not used.
    data.m_textProperties = {{1, "B738"}};
    // valueB 3.5 is the field the round trip checks after reading.
    data.ParamRecords() = {SSODefParamRecord{12, 1, {}, 2.5f, 3.5f}};
    // Three nested bytes, compared byte for byte through SVehicleDataPeer after the read.
    data.GetNestedArchive()->SetBuffer("\x01\x02\x03", 3);
    data.m_wheelbase = 12.5f;
}

}  // namespace

TEST(DataObject, WriteReadRoundTripIsByteExact) {
    CTestData sample;
    FillSample(sample);
    const std::vector<std::uint8_t> bytes = Written(sample);
    // The first six bytes are record 10015 (1F 27), version 3 (03 00) and class id 990 (DE 03).
    EXPECT_EQ(ToHex({bytes.begin(), bytes.begin() + 6}), "1F 27 03 00 DE 03");

    CSODefArchive ar(bytes.data(), bytes.size());
    EXPECT_EQ(CSODefDataBase::PeekClassId(ar), kTestDataId);
    // PeekClassId must leave the cursor in place, because CreateData then reads the same archive
    // from its start.
    EXPECT_EQ(ar.GetRemaining(), bytes.size());  // peeking leaves the cursor where it was

    std::unique_ptr<CSODefDataBase> object = CreateData(ar);
    ASSERT_TRUE(object);
    auto* data = dynamic_cast<CTestData*>(object.get());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_objectInfo.Name, "T1");
    EXPECT_EQ(data->m_wheelbase, 12.5f);
    EXPECT_EQ(data->GetIcaoCat(), 4);
    EXPECT_EQ(data->GetFaaAdg(), 3);
    EXPECT_EQ(data->GetEasaCat(), 0);
    EXPECT_EQ(data->GetIcaoDesignator("-"), "B738");
    EXPECT_EQ(data->GetParamRecords().at(0).valueB, 3.5f);
    EXPECT_EQ(SVehicleDataPeer::GetNested(*data).GetBuffer(), (std::vector<std::uint8_t>{1, 2, 3}));
    // Writing the read object again must give the original bytes, so no field is dropped or
    // reordered.
    EXPECT_SAME_BYTES(Written(*data), bytes);
}

TEST(DataObject, ReadFailuresCarryTheirErrorCodes) {
    CTestData sample;
    FillSample(sample);
    const std::vector<std::uint8_t> bytes = Written(sample);

    // Stored as the test kind but read as another class.
    CSODefArchive mismatch(bytes.data(), bytes.size());
    COtherData other;
    EXPECT_FALSE(other.Read(mismatch));
    EXPECT_EQ(mismatch.GetErrorCode(), kArchiveWrongClass);

    // A damaged object header (its tag) and damaged drawings (their tag).
    const struct {
        const char* name;
        std::size_t offset;
        const char* text;
    } damages[] = {{"object info", 6, "ObjInfo"}, {"drawings", 0, "Drawings"}};
    CSODefArchive headerOnly;
    ASSERT_TRUE(sample.m_objectInfo.Write(headerOnly));
    for (const auto& d : damages) {
        std::vector<std::uint8_t> damaged = bytes;
        // The drawings tag follows the object info, so its offset is 6 plus the size of the object
        // info written alone.
        const std::size_t offset = d.offset ? d.offset : 6 + headerOnly.GetBuffer().size();
        // Flipping every bit of one tag byte makes that part's tag unrecognisable while leaving
        // the rest intact.
        damaged[offset] ^= 0xFF;
        CSODefArchive ar(damaged.data(), damaged.size());
        EXPECT_FALSE(CreateData(ar)) << d.name;
        EXPECT_EQ(ar.GetErrorCode(), kArchiveMissingPart) << d.name;
        EXPECT_EQ(ar.GetErrorText(), d.text) << d.name;
    }

    // A well-formed version-3 common header naming class 7, for which no data factory exists.
    CSODefArchive unknown = ArchiveOf(Hex("1F 27 03 00 07 00"));
    EXPECT_FALSE(CreateData(unknown));  // no factory for class 7
    CSODefArchive notADefinition = ArchiveOf(Hex("00 01 02 03"));
    EXPECT_FALSE(CreateData(notADefinition));
    // Bytes that are not a record 10015 header peek as class 0.
    EXPECT_EQ(CSODefDataBase::PeekClassId(notADefinition), 0);
}

TEST(DataObject, CommonSectionVersionsAndPropertyFlag) {
    CTestData plain;
    FillSample(plain);
    plain.m_intProperties.clear();
    plain.m_floatProperties.clear();
    plain.m_textProperties.clear();
    const std::vector<std::uint8_t> v3 = Written(plain);

    // Version 1: a legacy text after the object info, no property flag.
    CSODefArchive info;
    ASSERT_TRUE(plain.m_objectInfo.Write(info));
    // The offset where the legacy text goes in version 1: record header and class id (6 bytes)
    // plus the object info.
    const std::size_t afterInfo = 6 + info.GetBuffer().size();
    std::vector<std::uint8_t> v1(v3.begin(), v3.begin() + static_cast<long>(afterInfo));
    // Byte 2 is the low byte of the version after the record id, so this turns version 3 into
    // version 1.
    v1[2] = 1;
    // A four-byte length of 2 followed by two text bytes, the legacy text that version 1 carries.
    const std::vector<std::uint8_t> legacyText = Hex("02 00 00 00 61 62");
    v1.insert(v1.end(), legacyText.begin(), legacyText.end());
    CSODefArchive drawings;
    ASSERT_TRUE(plain.m_drawings.Write(drawings));
    v1.insert(v1.end(), drawings.GetBuffer().begin(), drawings.GetBuffer().end());
    const std::size_t flagOffset = afterInfo + drawings.GetBuffer().size();
    // With all property tables cleared, version 3 writes the single flag byte 0 here.
    EXPECT_EQ(v3[flagOffset], 0);  // no properties: the single flag byte 0
    // Version 1 has no property flag, so the copy resumes one byte past it, with the vehicle part.
    v1.insert(v1.end(), v3.begin() + static_cast<long>(flagOffset) + 1, v3.end());
    CSODefArchive old(v1.data(), v1.size());
    CTestData fromV1;
    ASSERT_TRUE(fromV1.Read(old));
    // An object read from version 1 writes itself as version 3, identical to the original.
    EXPECT_SAME_BYTES(Written(fromV1), v3);

    // Flag byte 2 reads no tables: the vehicle part starts right after it.
    std::vector<std::uint8_t> flag2 = v3;
    // Flag value 2 makes the reader skip the property tables, yet the vehicle part after it still
    // reads (wheelbase 12.5).
    flag2[flagOffset] = 2;
    CSODefArchive ar(flag2.data(), flag2.size());
    CTestData fromFlag2;
    ASSERT_TRUE(fromFlag2.Read(ar));
    EXPECT_TRUE(fromFlag2.m_intProperties.empty());
    EXPECT_EQ(fromFlag2.m_wheelbase, 12.5f);
}

TEST(DataObject, PropertyFoundWhereverItStands) {
    CTestData data;
    data.m_intProperties = {{7, 1}, {6, 2}};
    EXPECT_EQ(data.GetEasaCat(), 2);
    EXPECT_EQ(data.GetIntProperty(99, -1), -1);
}

TEST(DataObject, VehicleSectionOlderFormsAndParamRecords) {
    // Version 2 of the vehicle section carries one ignored byte before the nested bytes.
    CSODefArchive ar;
    ar.WriteChunkHeader(56950, 2);
    ar.WriteChunkHeader(4252, 1);
    ar << std::uint8_t{3};
    const SSODefParamRecord record{5, 0, {}, 1.0f, 2.0f};
    ar.AppendRaw(&record, sizeof record);
    // One byte announces three records, but only 20 bytes follow: one whole record and 4 bytes
    // more. The read still yields three records, the last two with code 0.
    ar.AppendRaw(&record, 4);  // three announced, 20 bytes: one record and two zero records
    // Skips the 4-byte header of record 56950, so the parameter reader starts at record 4252.
    CSODefArchive params(ar.GetBuffer().data() + 4, ar.GetBuffer().size() - 4);
    std::vector<SSODefParamRecord> records;
    ASSERT_TRUE(ReadParamRecords(params, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].valueB, 2.0f);
    EXPECT_EQ(records[1].code, 0);
    EXPECT_EQ(records[2].code, 0);

    CSODefArchive v2;
    v2.WriteChunkHeader(56950, 2);
    ASSERT_TRUE(WriteParamRecords(v2, {}));
    // In vehicle section version 2 this byte is skipped, and the nested bytes 9, 8 follow it.
    v2 << std::uint8_t{0x55};  // ignored
    v2.WriteBytes({9, 8});
    v2.WriteChunkHeader(77, 1);
    v2 << 4.0f;
    CTestData data;
    ASSERT_TRUE(data.ReadVehicle(v2));
    EXPECT_EQ(SVehicleDataPeer::GetNested(data).GetBuffer(), (std::vector<std::uint8_t>{9, 8}));
    EXPECT_EQ(data.m_wheelbase, 4.0f);

    // Record 56950 version 3, then record 4252 version 1, then contents the reader must reject as
    // corrupt.
    CSODefArchive hostile = ArchiveOf(Hex("76 DE 03 00 9C 10 01 00 00 04 00 00 00 10"));
    EXPECT_FALSE(data.ReadVehicle(hostile));
    EXPECT_EQ(hostile.GetErrorCode(), kArchiveDataCorrupt);
}

TEST(DataObject, VehicleDefaultsAndCapabilities) {
    CTestData data;
    int part = 123;
    // When no part item matches, the out parameter keeps its value (123) and the returned item has
    // code 0.
    EXPECT_EQ(data.FindPartItem(1, part).GetCode(), 0);
    EXPECT_EQ(part, 123);
    // Absent couplings read as -1 values, not zeros.
    EXPECT_EQ(data.GetCoupling(true, 16).value12, -1.0f);
    EXPECT_EQ(data.GetCoupling(false, 16).extraDrawing, -1.0f);
    EXPECT_EQ(data.GetPartRecord(16).bytes[0], 0);
    CSODefGadgetDataWheel wheel;
    EXPECT_FALSE(data.GetWheel(0, wheel));
    EXPECT_FALSE(data.HasCapability(vehicle_capability::kAlternateDisplay));
    // The object info flag alone switches on the alternate-display capability. It does not imply
    // the airplane capability.
    data.m_objectInfo.Flags = object_flags::kAlternateDisplay;
    EXPECT_TRUE(data.HasCapability(vehicle_capability::kAlternateDisplay));
    EXPECT_FALSE(data.HasCapability(vehicle_capability::kAirplane));
    EXPECT_EQ(GetMaxSteeringAngle(data, vehicle_part::kSingleVehicle), 0.7);
}

TEST(FactoryRegistry, DispatchThroughTheRoles) {
    CTestData data;
    FillSample(data);
    std::unique_ptr<CSODefCalcBase> calc = CreateCalc(data);
    ASSERT_TRUE(calc);
    // CreateCalc reaches the constructor taking an int preset and passes 0.
    EXPECT_EQ(static_cast<CTestCalc&>(*calc).m_preset, 0);

    CTestAttr attr;
    const CTestAttr& readOnly = attr;
    // Passing the attribute as const selects the read-only constructor through the calc factory.
    auto copy = CreateCalcAttrCopy(data, readOnly);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(static_cast<CTestCalc&>(*copy).m_readOnlyAttr);
    auto ref = CreateCalcAttrRef(data, attr);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(static_cast<CTestCalc&>(*ref).m_readOnlyAttr);
    // The kind's constructor decides the preset of the attribute object it is given for change;
    // slot 2 applies none of its own.
    EXPECT_EQ(static_cast<CTestCalc&>(*ref).m_preset, -1);

    // *calc is a non-const CSODefCalcBase, so the cad factory hands it on as non-const and the
    // modifiable constructor is used.
    std::unique_ptr<CSODefCadVehicle> cad = MakeCadVehicle(*calc);
    ASSERT_TRUE(cad);
    EXPECT_TRUE(static_cast<CTestCad&>(*cad).m_modifiable);

    // Unregistered classes and wrong attribute kinds give nothing.
    COtherData other;
    EXPECT_FALSE(CreateCalc(other));
    class CWrongAttr : public CSODefAttrBase {
        int GetClassID() const override { return 1; }
        const char* GetClassName() const override { return "CWrongAttr"; }
    } wrong;
    // An attribute of class 1 is not a CTestAttr, so the calc factory's attribute cast fails and
    // nothing is created.
    EXPECT_FALSE(CreateCalcAttrRef(data, wrong));
    EXPECT_EQ(&static_cast<CTestCad&>(*cad).m_calc, calc.get());

    ISODefNewAttribFactoryInstance* attrFactory = FindFactory(GetAttribFactoryRegistry(), kTestAttrId);
    ASSERT_TRUE(attrFactory);
    CSODefArchive good = ArchiveOf(Hex("01"));
    CSODefArchive bad = ArchiveOf(Hex("02"));
    EXPECT_TRUE(attrFactory->Create(good));
    // The attribute factory returns nothing when the attribute's Read fails, here on first byte 2.
    EXPECT_FALSE(attrFactory->Create(bad));
}
