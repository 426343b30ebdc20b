// CVehHandle: the object handle that names every vehicle definition.
//
// Id ranges:
//   0                  no object
//   1 .. 999999        library object (its key text in the library database is the decimal id)
//   20000 .. 20500     library template ids
//   100000 .. 199999   tow-bar codes: the object is built from the id (code = id - 100000)
//   200000 .. 299999   reserved: never yields an object
//   1000000 and above  GUID handle: 1000000 + index into the process-wide GUID table
// A GUID handle id is meaningful only within the running process; stored forms write the GUID.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "vehicles/library/sodef_guid.h"

class CSODefArchive;

namespace NSODefGadgetTypeServiceArr {

class CVehHandle {
public:
    static constexpr std::uint32_t kMaxLibraryId = 999999;
    static constexpr std::uint32_t kFirstGuidId = 1000000;
    static constexpr std::uint32_t kFirstTowbarId = 100000;
    static constexpr std::uint32_t kLastTowbarId = 199999;
    static constexpr std::uint32_t kFirstReservedId = 200000;
    static constexpr std::uint32_t kLastReservedId = 299999;
    static constexpr std::uint32_t kFirstTemplateId = 20000;
    static constexpr std::uint32_t kLastTemplateId = 20500;

    CVehHandle() = default;
    explicit CVehHandle(std::uint32_t id) : m_id(id) {}

    std::uint32_t GetId() const { return m_id; }
    bool IsNone() const { return m_id == 0; }
    bool IsGuidHandle() const { return m_id >= kFirstGuidId; }

    // The fObjId key text: "%d" for library ids, the GUID's 32 digits for GUID handles.
    std::string ToString() const;

    // Record 246: version 1 with the id as a compact number, version 2 with the GUID. Lists of ids
    // are CSODefArchive::WriteObjectIds / ReadObjectIds.
    static constexpr std::size_t kSmallestStoredBytes = 3;  // a short header and a one-byte compact id
    void Write(CSODefArchive& ar) const;
    [[nodiscard]] bool Read(CSODefArchive& ar);

    // Interns the GUID into the GUID table and points the handle at it; returns the new id.
    std::uint32_t SetGuid(const CSODefGuid& guid);
    // Sets a library id; ids above 999999 are refused (false, handle unchanged).
    bool SetLibraryId(std::uint32_t id);

    // The GUID of a GUID handle; an unset GUID for other handles.
    CSODefGuid GetGuid() const;

    int GetTowbarCode() const;
    std::uint32_t GetBaseId() const;

    bool operator==(const CVehHandle&) const = default;
    auto operator<=>(const CVehHandle&) const = default;

private:
    std::uint32_t m_id = 0;  // see the id ranges above
};

// Enumeration callback over objects: false stops the enumeration.
using VehicleCallback = std::function<bool(CVehHandle)>;

}  // namespace NSODefGadgetTypeServiceArr

using NSODefGadgetTypeServiceArr::CVehHandle;
