#include "vehicles/library/data_combination.h"

#include <algorithm>

#include "geometry/archive.h"
#include "geometry/list_walk.h"
#include "vehicles/library/data_trailer.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/obj_flag_test.h"
#include "vehicles/library/object_repository.h"

namespace {

constexpr unsigned kKindTag = 23322;
constexpr unsigned kKindVersion = 2;

// Header flag bits 22 to 24: a combination carries them only when every unit whose header was
// found carries them.
constexpr std::uint64_t kSharedUnitFlags = 0x1C00000;

constexpr std::size_t kMaxParamItems = 20;
constexpr std::size_t kFirstParamItem = 40;  // byte offset of the first 32-byte item
constexpr std::size_t kParamItemSize = 32;

struct CSODefDataCombinationFactory : TCSODefDataFactoryInstance<CSODefDataCombination> {
    CSODefDataCombinationFactory() : TCSODefDataFactoryInstance(sodef_class_id::kDataCombination) {}
} s_factory;

// A header that carries something: flags set and a handle.
bool IsFoundHeader(const CSODefObjectInfo& header) {
    return header.Flags != 0 && !header.Handle.IsNone();
}

// The vehicle a unit may hold: any vehicle but a combination, which would make the walks over
// parts and units recurse into themselves.
std::shared_ptr<CSODefDataVehicle> AsUnitVehicle(std::shared_ptr<CSODefDataBase> data) {
    auto vehicle = std::dynamic_pointer_cast<CSODefDataVehicle>(std::move(data));
    if (vehicle && dynamic_cast<const CSODefDataCombination*>(vehicle.get()) != nullptr) {
        return nullptr;
    }
    return vehicle;
}

int CountAxleGroupsOf(const CSODefDataVehicle* unit) {
    const auto* trailer = dynamic_cast<const CSODefDataTrailer*>(unit);
    return trailer ? trailer->CountAxleGroups() : 0;
}

}  // namespace

std::string CSODefDataCombination::GetTypeName() const {
    return IsAirplaneCombination() ? "Airplane combination" : "Combination";
}

// --- Stored form -----------------------------------------------------------------------------------

bool CSODefDataCombination::WriteKind(CSODefArchive& ar) const {
    // What the reader refuses is not written: more copies in all than a stored record may stand for
    // (which also keeps every entry's count within its byte).
    int copies = 0;
    for (const SCombinationUnit& unit : m_units) {
        copies += unit.count;
    }
    if (!FitsStoredCount(ar, m_units.size(), 0xFF, "unit entries")) {
        return false;
    }
    if (copies > kMaxStoredUnits) {
        return ar.RefuseWrite("units: " + std::to_string(copies) +
                              " in all, a stored combination holds at most " +
                              std::to_string(kMaxStoredUnits));
    }
    CSODefArchive kind;  // built apart: a refused unit leaves the target unchanged
    kind.WriteChunkHeader(kKindTag, kKindVersion);
    kind << static_cast<std::uint8_t>(m_units.size());
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        const SCombinationUnit& unit = m_units[i];
        kind << static_cast<std::uint8_t>(unit.count);  // at most kMaxStoredUnits: fits its byte
        CVehHandle(unit.id).Write(kind);                // library ids and 0 as the id, user ids as their GUID
        kind << unit.name;
        // An entry without a handle must carry its object, or it could not be read back.
        const std::string where = "unit entry " + std::to_string(i) + ": ";
        if (unit.id == 0 && !unit.data) {
            return ar.RefuseWrite(where + "no id and no object to embed");
        }
        if (unit.id == 0 && !unit.data->Write(kind)) {
            return ar.PassRefusal(kind, where);
        }
    }
    ar.AppendRaw(kind.GetBuffer().data(), kind.GetBuffer().size());
    return true;
}

bool CSODefDataCombination::ReadKind(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kKindTag, kKindVersion);
    if (version == 0) {
        return false;
    }
    m_objectInfo.Flags |= kSharedUnitFlags;
    const bool read = ReadUnitEntries(ar, version);
    IndexUnits();
    return read;
}

bool CSODefDataCombination::ReadUnitEntries(CSODefArchive& ar, unsigned version) {
    // At most 255 entries: the allocation stays small whatever the stream says.
    m_units.assign(ar.ReadByteOr(0), SCombinationUnit{});
    int units = 0;
    for (SCombinationUnit& unit : m_units) {
        unit.count = ar.ReadByteOr(0);
        units += unit.count;
        if (units > kMaxStoredUnits) {
            ar.SetError(kArchiveDataCorrupt, "Unit count");
            return false;
        }
        CVehHandle handle;
        if (version >= 2) {
            if (!handle.Read(ar)) {
                return false;
            }
        } else {
            const std::uint32_t id = ar.ReadULongOr0();
            handle = CVehHandle(id < CVehHandle::kFirstGuidId ? id : 0);
        }
        unit.id = handle.GetId();
        ar >> unit.name;

        CSODefObjectInfo unitHeader;
        if (unit.id != 0) {
            GetObjectInfoByHandle(handle, unitHeader);  // an unknown unit is not an error
        } else {
            // Refused before reading, so that stored combinations cannot nest without bound.
            if (CSODefDataBase::PeekClassId(ar) == sodef_class_id::kDataCombination) {
                ar.SetError(kArchiveMissingPart, "Unit");
                return false;
            }
            unit.data = AsUnitVehicle(CreateData(ar));
            if (!unit.data) {
                if (ar.GetErrorCode() == kArchiveOk) {
                    ar.SetError(kArchiveMissingPart, "Unit");
                }
                return false;
            }
            unitHeader = unit.data->m_objectInfo;
        }
        MergeUnitFlags(unitHeader);
    }
    return true;
}

void CSODefDataCombination::MergeUnitFlags(const CSODefObjectInfo& unitHeader) {
    if (IsFoundHeader(unitHeader)) {
        m_objectInfo.Flags &= ~(kSharedUnitFlags & ~unitHeader.Flags);
    }
}

// --- Units -------------------------------------------------------------------------------------------

bool CSODefDataCombination::AddUnits(CVehHandle handle, std::uint16_t count) {
    if (m_units.empty()) {
        m_objectInfo.Flags |= kSharedUnitFlags;
    }
    CSODefObjectInfo header;
    bool result = true;
    for (std::uint16_t i = 0; i < count; ++i) {
        SCombinationUnit unit;
        if (handle.IsGuidHandle()) {
            unit.data = AsUnitVehicle(GetDataByHandle(handle));
            if (unit.data) {
                header = unit.data->m_objectInfo;
            } else {
                result = false;
            }
        } else {
            unit.id = handle.GetId();
            if (!IsFoundHeader(header)) {
                result = GetObjectInfoByHandle(handle, header) && result;
            }
        }
        m_units.push_back(std::move(unit));
    }
    MergeUnitFlags(header);
    IndexUnits();
    return result;
}

void CSODefDataCombination::AppendLibraryUnit(std::uint32_t id, std::uint16_t count) {
    SCombinationUnit unit;
    unit.id = id;
    unit.count = count;
    m_units.push_back(std::move(unit));
    m_airplaneState = -1;
    IndexUnits();
}

void CSODefDataCombination::IndexUnits() {
    m_unitEntries.clear();
    for (std::size_t entry = 0; entry < m_units.size(); ++entry) {
        m_unitEntries.insert(m_unitEntries.end(), m_units[entry].count, entry);
    }
}

CSODefDataVehicle* CSODefDataCombination::GetUnit(int i) const {
    if (i < 0 || i >= static_cast<int>(m_unitEntries.size())) {
        return nullptr;
    }
    SCombinationUnit& unit = m_units[m_unitEntries[static_cast<std::size_t>(i)]];
    if (!unit.data && unit.id != 0) {
        unit.data = AsUnitVehicle(GetDataByHandle(CVehHandle(unit.id)));
    }
    return unit.data.get();
}

int CSODefDataCombination::UnitIndexOfPart(int part) const {
    if (part == vehicle_part::kLastUnit) {
        return LastUnitIndex();
    }
    const int index = part / 16 - 1;
    return index < static_cast<int>(m_unitEntries.size()) ? index : -1;
}

CSODefDataVehicle* CSODefDataCombination::GetUnitByPart(int part) const {
    return GetUnit(UnitIndexOfPart(part));
}

int CSODefDataCombination::CountUnits(bool steeringParts) const {
    if (!steeringParts) {
        return static_cast<int>(m_unitEntries.size());
    }
    int count = 0;
    for (int i = 0; i <= LastUnitIndex(); ++i) {
        const auto* trailer = dynamic_cast<const CSODefDataTrailer*>(GetUnit(i));
        count += trailer ? trailer->CountAxleGroups() : 1;
    }
    return count;
}

std::size_t CSODefDataCombination::MostParts() const {
    return static_cast<std::size_t>(CountUnits(true)) + static_cast<std::size_t>(CountUnits(false));
}

bool CSODefDataCombination::NextPart(SCombinationPartCursor& cursor, bool first, bool axleGroups, int& part,
                                     CSODefDataVehicle*& unit) const {
    if (first) {
        cursor = SCombinationPartCursor{};
    }
    if (cursor.unitIndex >= m_unitEntries.size()) {
        return false;
    }
    const int unitIndex = static_cast<int>(cursor.unitIndex);
    part = cursor.groupIndex + 16 * unitIndex + 16;
    unit = GetUnit(unitIndex);
    if (axleGroups && CountAxleGroupsOf(unit) > cursor.groupIndex + 1) {
        ++cursor.groupIndex;
    } else {
        ++cursor.unitIndex;
        cursor.groupIndex = 0;
    }
    return true;
}

bool CSODefDataCombination::GetNextUnit(bool first, std::uint32_t& id, std::uint16_t& count) const {
    if (first) {
        m_unitCursor = 0;
    }
    if (m_unitCursor >= m_units.size()) {
        return false;
    }
    const SCombinationUnit& unit = m_units[m_unitCursor++];
    id = unit.id;
    count = unit.count;
    return true;
}

bool CSODefDataCombination::IsAirplaneCombination() const {
    if (m_airplaneState < 0 && !m_unitEntries.empty()) {
        const SCombinationUnit& last = m_units[m_unitEntries.back()];
        CSODefObjectInfo header;
        CSODefObjFlagTest test{nullptr, true, true};
        if (last.data) {
            test.info = &last.data->m_objectInfo;
        } else if (GetObjectInfoByHandle(CVehHandle(last.id), header)) {
            test.info = &header;
        }
        test.TestBit0();  // a header that cannot be found gives no
        m_airplaneState = test.value ? 1 : 0;
    }
    return m_airplaneState == 1;
}

std::shared_ptr<CSODefDataVehicle> CSODefDataCombination::FindUnitData(std::uint32_t id) const {
    for (const SCombinationUnit& unit : m_units) {
        if (unit.data && unit.data->m_objectInfo.Handle.GetId() == id) {
            return unit.data;
        }
    }
    return nullptr;
}

// --- Vehicle interface ----------------------------------------------------------------------------

const SSODefCoupling& CSODefDataCombination::GetCoupling(bool front, int part) const {
    const CSODefDataVehicle* unit = GetUnitByPart(part);
    return unit ? unit->GetCoupling(front, part) : EmptyCoupling();
}

const SSODefPartItem& CSODefDataCombination::FindPartItem(int code, int& part) const {
    const SSODefPartItem* found = nullptr;
    int foundPart = 0;
    SCombinationPartCursor cursor;
    int unitPart = 0;
    CSODefDataVehicle* unit = nullptr;
    const std::size_t parts = MostParts();
    CListWalk walk("CSODefDataCombination::FindPartItem", "the parts of a combination");
    for (bool first = true; walk.Step(parts) && NextPart(cursor, first, true, unitPart, unit);
         first = false) {
        int partInUnit = unitPart;  // the unit's own answer is not used
        found = unit ? &unit->FindPartItem(code, partInUnit) : &EmptyPartItem();
        foundPart = unitPart;
        if (code == SSODefPartItem::kFrontAttachment) {
            break;
        }
    }
    if (!found) {
        return EmptyPartItem();
    }
    part = foundPart;
    return *found;
}

const SSODefPartRecord& CSODefDataCombination::GetPartRecord(int part) const {
    const CSODefDataVehicle* unit = GetUnitByPart(part);
    return unit ? unit->GetPartRecord(part) : EmptyPartRecord();
}

bool CSODefDataCombination::GetWheel(int wheelId, CSODefGadgetDataWheel& wheel) const {
    (void)wheelId, (void)wheel;
    return false;
}

bool CSODefDataCombination::HasCapability(int capability) const {
    switch (capability) {
        case vehicle_capability::kAirplane:
            return IsAirplaneCombination();
        case 2:
            return true;
        case 3: {
            const CSODefDataVehicle* last = GetUnit(LastUnitIndex());
            return last && (last->GetPartRecord(vehicle_part::kSingleVehicle).bytes[0] & 0x0F) != 0;
        }
        case vehicle_capability::kAlternateDisplay:
            for (int i = 0; i <= LastUnitIndex(); ++i) {
                const CSODefDataVehicle* unit = GetUnit(i);
                if (unit && unit->HasCapability(capability)) {
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

double CSODefDataCombination::GetValue(int code, int part) const {
    const int index = part == vehicle_part::kLastGroupOfLastUnit ? LastUnitIndex() : UnitIndexOfPart(part);
    const CSODefDataVehicle* unit = GetUnit(index);
    if (!unit) {
        return 0.0;
    }
    constexpr int kWholeUnit = vehicle_part::kSingleVehicle;
    switch (code) {
        case vehicle_value::kSteeringWheelbase:
            return unit->GetValue(code, part);
        case vehicle_value::kMaxSteeringAngle:
        case vehicle_value::kSymmetricThrustSteeringAngle: {
            if (index == 0) {
                return unit->GetValue(vehicle_value::kMaxSteeringAngle, kWholeUnit);
            }
            if (part > 0xFFFF || vehicle_part::GroupIndex(part) != 0) {
                return GetMaxSteeringAngle(*unit, part);
            }
            // The swing allowed at the coupling between this unit and the one in front.
            const CSODefDataVehicle* inFront = GetUnit(index - 1);
            const double rearLimit =
                (inFront ? inFront->GetCoupling(false, vehicle_part::kLastUnit) : EmptyCoupling())
                    .steeringLimit;
            const double frontLimit = unit->GetCoupling(true, kWholeUnit).steeringLimit;
            return frontLimit == 0.0 ? rearLimit : std::min(rearLimit, frontLimit);
        }
        case 7:
        case vehicle_value::kDefaultSteeringAngle:
        case vehicle_value::kRearOverhang:
        case vehicle_value::kRearCouplingDistance:
            return unit->GetValue(code, kWholeUnit);
        default:
            return 0.0;
    }
}

bool CSODefDataCombination::FillParamRecord(CSODefVehicleParams& record) const {
    constexpr int kWholeUnit = vehicle_part::kSingleVehicle;
    const double defaultSteering = GetValue(vehicle_value::kDefaultSteeringAngle, kWholeUnit);
    record.Set(8, defaultSteering);
    record.Set(16, SteeringRatio(defaultSteering, GetValue(7, kWholeUnit)));
    record.Set(24, 1.0);

    std::size_t items = 0;
    SCombinationPartCursor cursor;
    int part = 0;
    CSODefDataVehicle* unit = nullptr;
    const std::size_t parts = MostParts();
    CListWalk walk("CSODefDataCombination::FillParamRecord", "the parts of a combination");
    for (bool first = true;
         items < kMaxParamItems && walk.Step(parts) && NextPart(cursor, first, true, part, unit);
         first = false) {
        CSODefVehicleParams unitRecord;
        if (unit) {
            unit->FillParamRecord(unitRecord);
        }
        const std::size_t from =
            kFirstParamItem + kParamItemSize * static_cast<std::size_t>(vehicle_part::GroupIndex(part));
        const std::size_t to = kFirstParamItem + kParamItemSize * items;
        for (std::size_t offset = 0; offset < kParamItemSize; offset += sizeof(double)) {
            record.Set(to + offset, unitRecord.Get(from + offset));
        }
        ++items;
    }
    record.Set(32, static_cast<double>(items));
    return true;
}
