// CSODefDataCombination (class id 5): a chain of vehicle units (truck, trailer, tow-bar, airplane,
// helicopter) coupled one behind the other. It stores only its units; every other answer comes from
// the unit a part code addresses, so through CSODefDataVehicleIface it looks like one vehicle whose
// parts are numbered across all units:
//   part = 16 x (unit index + 1) + axle-group index; 0x10000 is the last unit (GetValue also takes
//   0x1000F as the last unit). The part is handed to the unit unchanged.
// A part code that addresses no unit, or a unit that cannot be loaded, answers like a vehicle
// without parts: shared empty records, 0 and false.
//
// The stored list holds unit entries; an entry's count is the number of identical units it stands
// for, one behind the other (a tractor x1 and a dolly x2 is a train of three units). Everything
// that counts or addresses units (unit indexes, part codes, CountUnits, NextPart, the calculation's
// chain) counts these copies; only GetUnits and GetNextUnit walk the entries. An entry of count 0
// stands for no unit.
//
// A combination is an airplane combination when the header of its last unit carries flag bit 0.
// Units are ordinary vehicles: a combination is never accepted as a unit of another one.
//
// Stored form: record 23322 (versions 1 and 2 read, 2 written):
//   tag 23322, version (two u16) | unit count, one byte | per unit: count (one byte), handle
//   (version 2: record 246; version 1: u32, ids from 1000000 on read as 0), name (text), and for
//   handle id 0 the embedded data object as CSODefDataBase::Write writes it. A record whose entries
//   stand for more than kMaxStoredUnits units is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vehicles/library/data_vehicle.h"

// One entry of a combination's unit list.
struct SCombinationUnit {
    std::uint32_t id = 0;                     // handle id of the unit; 0 when the data object is embedded
    std::string name;                         // text stored with the unit; empty for units added in code
    std::shared_ptr<CSODefDataVehicle> data;  // the embedded object, or the one loaded on first use
    std::uint16_t count = 1;                  // copies of the unit, one behind the other; stored as one byte
};

// Where a walk over the parts of a combination stands. Each walk holds its own cursor, so walks may
// nest and run over several combinations at once.
struct SCombinationPartCursor {
    std::size_t unitIndex = 0;  // unit of the next part
    int groupIndex = 0;         // axle group of the next part within that unit
};

class CSODefDataCombination : public CSODefDataVehicle {
public:
    // The most units (copies) a stored combination may stand for: as many as the entries the unit
    // count byte can hold, and far below the 4095 units that part codes can address.
    static constexpr int kMaxStoredUnits = 255;

    CSODefDataCombination() = default;  // no units; whether it is an airplane combination not known yet

    int GetClassID() const override { return 5; }
    const char* GetClassName() const override { return "CSODefDataCombination"; }
    // "Airplane combination" or "Combination".
    std::string GetTypeName() const override;
    // 8: code 9, 16: 2 x (offset 8) / code 7, 24: 1.0, 32: the number of items; from 40 one 32-byte
    // item per part (axle groups included, at most 20): the item of the part's axle group in its
    // unit's own record (unit record offset 40 + 32 x group).
    bool FillParamRecord(CSODefVehicleParams& record) const override;

    // False, writing nothing, beyond 255 entries, for entries that stand for more than
    // kMaxStoredUnits units (what ReadKind refuses) or for an embedded unit that is missing or cannot
    // be written.
    [[nodiscard]] bool WriteKind(CSODefArchive& ar) const override;
    // False on a header that does not match, on an embedded unit that is not a vehicle and on
    // entries that stand for more than kMaxStoredUnits units; units with a handle are accepted even
    // when the library does not know them.
    [[nodiscard]] bool ReadKind(CSODefArchive& ar) override;
    const SSODefCoupling& GetCoupling(bool front, int part) const override;
    // Asks each part's unit in turn: code 1 answers from the first part, every other code from the
    // last; part receives that part's code. Without units: the shared empty item, part untouched.
    const SSODefPartItem& FindPartItem(int code, int& part) const override;
    const SSODefPartRecord& GetPartRecord(int part) const override;
    bool GetWheel(int wheelId, CSODefGadgetDataWheel& wheel) const override;
    // 0: airplane combination; 2: always; 3: the low four bits of the first byte of the last unit's
    // part record are not all zero; 4: any unit has it; others false.
    bool HasCapability(int capability) const override;
    // Asks the addressed unit: code 5 with the part; 7, 9, 24 and 25 with part 16. Codes 6 and 8: the
    // first unit's own limit; a later unit's own limit for parts above 0xFFFF or with a group in the
    // low bits; otherwise the limit at the coupling to the unit in front (the smaller of that unit's
    // rear limit and this unit's front limit, a front limit of 0 meaning none). Other codes 0.
    double GetValue(int code, int part) const override;

    // Appends count entries for one handle, each with count 1. A user (GUID) handle is loaded now
    // and embedded (id 0); a library handle keeps its id and loads on first use. False when a user
    // unit cannot be loaded or a library unit's header is not found; the entries are appended anyway.
    bool AddUnits(CVehHandle handle, std::uint16_t count);

    // Appends one stored entry for a library unit without loading it: what a library writer adds
    // for units it has not built yet. The entry stands for `count` identical units.
    void AppendLibraryUnit(std::uint32_t id, std::uint16_t count);
    // Unit i's data object (copies of one entry share it), loaded on first use and kept in its
    // entry; null when it cannot be loaded.
    CSODefDataVehicle* GetUnit(int i) const;
    CSODefDataVehicle* GetUnitByPart(int part) const;
    // The number of units, every copy of an entry counted; with steeringParts the number of axle
    // groups of each trailer and 1 for any other unit (also for a unit that cannot be loaded), summed.
    int CountUnits(bool steeringParts) const;
    // The part iterator: first restarts the cursor. Each call gives the next part's code and unit
    // (null when it cannot be loaded); with axleGroups a trailer gives one part per axle group.
    // False, writing nothing, after the last part.
    bool NextPart(SCombinationPartCursor& cursor, bool first, bool axleGroups, int& part,
                  CSODefDataVehicle*& unit) const;
    // The entry iterator: first restarts the walk; each call gives an entry's id and its count of
    // copies. False, writing nothing, after the last entry. The cursor is the object's own, so walks
    // over two combinations do not disturb each other.
    bool GetNextUnit(bool first, std::uint32_t& id, std::uint16_t& count) const;
    // Whether the last unit's header carries flag bit 0. Computed once, when there are units.
    bool IsAirplaneCombination() const;
    // The first unit whose data object is present and whose header handle has the id.
    std::shared_ptr<CSODefDataVehicle> FindUnitData(std::uint32_t id) const;

    // The stored entries, each standing for `count` units.
    const std::vector<SCombinationUnit>& GetUnits() const { return m_units; }

private:
    // Index of the unit a part code addresses (0x10000: the last one); -1 when there is none.
    int UnitIndexOfPart(int part) const;
    int LastUnitIndex() const { return static_cast<int>(m_unitEntries.size()) - 1; }
    // The bound of a walk over the parts with NextPart, more than it gives with axle groups (a part per
    // unit, a trailer's a part per axle group): CountUnits(true) + CountUnits(false).
    std::size_t MostParts() const;
    // Clears the shared unit flags of the combination's header where a found unit header has them clear.
    void MergeUnitFlags(const CSODefObjectInfo& unitHeader);
    // The entries of a kind record after its header.
    bool ReadUnitEntries(CSODefArchive& ar, unsigned version);
    // Rebuilds m_unitEntries after the entry list changed.
    void IndexUnits();

    // Unit data objects load on first use, also through the const interface.
    mutable std::vector<SCombinationUnit> m_units;  // entries, front to rear; at most 255 can be stored
    std::vector<std::size_t> m_unitEntries;         // per unit (copy), front to rear: its entry in m_units
    mutable int m_airplaneState = -1;               // IsAirplaneCombination: -1 not known yet, 0 no, 1 yes
    mutable std::size_t m_unitCursor = 0;           // the next entry of GetNextUnit; working state
};

// A combination built in memory by its owner with AddUnits, for example to draw a service
// arrangement of a tug and its carts. It has no factory and answers the combination's class id.
class CSODefDataTempCombination : public CSODefDataCombination {};
