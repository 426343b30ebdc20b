// CSODefObjectInfo: the header of a vehicle definition (handle, texts, flag word, GUID, revisions).
// The library keeps a serialised copy apart from the definition, so lists, searches and the object
// tree are built from headers alone.
//
// Stored form: record 17323 (versions 10 and 11 read, 11 written) with the revision list as
// record 241 (versions 1 to 5 read, 5 written).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/ole_date.h"
#include "vehicles/library/sodef_guid.h"
#include "vehicles/library/veh_handle.h"

class CSODefArchive;

// Bits of CSODefObjectInfo::Flags with a meaning in the program; the rest are carried as they are.
namespace object_flags {
constexpr std::uint64_t kAirplane = 1ull << 0;           // offered in Compare mode
constexpr std::uint64_t kHelicopter = 1ull << 1;         // with bit 0: the kinds offered in the Overview
constexpr std::uint64_t kTowbarMarker = 1ull << 12;      // carried by synthesised tow-bars
constexpr std::uint64_t kAlternateDisplay = 1ull << 24;  // drawn in the alternative display mode
constexpr std::uint64_t kHiddenInPane = 1ull << 32;      // never offered in the left pane
}  // namespace object_flags

struct SSODefRevisionItem {
    std::uint8_t Code1 = 0;
    std::uint8_t Code2 = 0;
    std::uint16_t Value = 0;  // from record version 3
    std::string Text1;
    std::string Text2;
    std::string Text3;

    bool operator==(const SSODefRevisionItem&) const = default;
};

struct SSODefRevision {
    std::uint32_t Version = 0;
    std::uint8_t Kind = 0;  // from record version 4
    COleDateValue Date;
    std::vector<SSODefRevisionItem> Items;
    std::string Text;
    COleDateValue Date2;  // from record version 5

    bool operator==(const SSODefRevision&) const = default;
};

class CSODefObjectInfo {
public:
    CSODefObjectInfo() = default;

    void Clear() { *this = CSODefObjectInfo(); }

    // Writes record 17323 version 11; false, writing nothing, when a list is longer than its
    // stored count can express (65535 link ids, group ids, revisions or items; 255 name pairs).
    [[nodiscard]] bool Write(CSODefArchive& ar) const;
    // Clears the header, then reads record 17323 of version 10 or 11. A short record reads the
    // missing fields as 0, empty or 0.0 and succeeds; counts the data cannot hold fail the read.
    [[nodiscard]] bool Read(CSODefArchive& ar);
    // Clears the header, then reads the record's fields up to the name (handle, title, flags and
    // name among them), as Read reads them: what a list of names needs, without the revisions and
    // the rest. The rest is not checked.
    [[nodiscard]] bool ReadNames(CSODefArchive& ar);

    CVehHandle Handle;                      // the object's handle
    std::string Name;                       // short name; default PDF file name; a tow-bar's type name
    std::string Title;                      // text in the object tree and page headings
    std::uint32_t Value2 = 0;               // carried
    std::uint32_t Value3 = 0;               // carried
    std::string Text1;                      // carried
    std::uint32_t Value4 = 0;               // carried
    std::string Text2;                      // carried (record version 11)
    std::vector<std::uint32_t> IdList;      // carried
    std::uint32_t Value1 = 0;               // carried
    std::uint32_t GroupId = 0;              // matched by the object filter against the template's GroupIds
    COleDateValue Date1;                    // carried
    COleDateValue Date2;                    // carried
    CSODefGuid Guid;                        // the object's GUID
    std::vector<SSODefRevision> Revisions;  // revision list (record 241)
    bool Flag = false;                      // carried
    std::uint16_t Status = 0;               // category code; the tree leaves out status 7
    std::uint8_t Byte1 = 0;                 // carried
    std::uint8_t Byte2 = 0;                 // carried
    std::uint8_t Byte3 = 0;                 // carried
    std::uint64_t Flags = 0;                // kind and state bits (object_flags)
    std::uint64_t PendingMask = 0;          // not stored: used while a filter clause is built
    std::vector<std::pair<std::string, std::string>> NamePairs;  // carried
    std::vector<std::uint32_t> LinkIds;   // intersected by the filter with the template's LinkIds
    std::vector<std::uint32_t> GroupIds;  // in a filter template: the group ids that pass

private:
    // Clears the header and reads the record's version and its fields up to the name.
    [[nodiscard]] bool ReadLeadingFields(CSODefArchive& ar, unsigned& version);
};

// The revision list record (241).
[[nodiscard]] bool WriteRevisions(CSODefArchive& ar, const std::vector<SSODefRevision>& revisions);
// kRejected: a record of another tag or version, the list left empty; kCorrupt: counts the data
// cannot hold.
enum class ERevisionRead { kOk, kRejected, kCorrupt };
ERevisionRead ReadRevisionList(CSODefArchive& ar, std::vector<SSODefRevision>& revisions);
