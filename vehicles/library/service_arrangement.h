// CSODefServiceArr: a service arrangement placing service vehicles around an airplane, one entry per
// placed vehicle. User objects (GUID ids) used by the entries travel with the arrangement as
// embedded definitions. Stored as record 50 (versions 1 to 6 read, 6 written).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/point2d.h"
#include "geometry/qm_angles.h"
#include "geometry/qm_values.h"
#include "vehicles/library/sodef_guid.h"
#include "vehicles/library/veh_handle.h"

class CSODefArchive;
class CSODefDataVehicleIface;

struct SSODefServiceArrEntry {
    std::int32_t objectId = 0;          // handle id of the placed vehicle
    std::int32_t serviceType = 0;       // arrangement type (library table tServiceArr)
    CQM2DLocation location;             // placement relative to the airplane, m and rad; undefined when new
    bool rearAttach = false;            // attaches with its rear attachment point, else its front one
    std::vector<CVehHandle> objectIds;  // further object ids of the entry
    std::vector<std::uint8_t> bytes;    // carried
    std::vector<CQM2DPoint> points;     // x and y defined
    std::vector<CQMDiffAngle> angles;
    std::string text;  // the entry's label
    bool visible = true;
};

class CSODefServiceArr {
public:
    struct SEmbedded {
        std::int32_t objectId = 0;                  // handle id of the user object
        std::shared_ptr<CSODefArchive> definition;  // the stored definition's bytes
    };

    CSODefServiceArr();

    // The first entry with that object id, or a shared empty entry.
    const SSODefServiceArrEntry& FindEntry(std::int32_t objectId) const;
    // Calls back with each entry's handle in order; false as soon as the callback says false.
    bool ForEachVehicle(const std::function<bool(CVehHandle)>& callback) const;
    // The embedded definition of that object id, rewound and ready to read; null when none.
    CSODefArchive* FindEmbedded(std::int32_t objectId) const;

    // Lookups of the service-vehicle drawings (service_vehicle_lookups.cpp):
    // Whether a unit of a placed vehicle can be built: library ids always; a user id when the
    // arrangement carries its definition, which is then rewound for reading.
    bool IsUnitAvailable(CVehHandle handle) const;
    // The attachment point of a unit of the placed vehicle with the entry key, in the unit's frame, m.
    // A rear-attached vehicle uses the unit's part item 2 (without one: the tail end of an airplane
    // at the rear part, else the rear overhang on the x axis); a front-attached one its part item 1
    // (or its rear coupling distance), and its heading becomes pi (it faces backwards). part receives
    // the part that holds the item.
    CPoint2D GetUnitLocation(std::int32_t entryKey, const CSODefDataVehicleIface& unit, int& part,
                             CQM2DLocation& location) const;

    // False, writing nothing, when a list is longer than its stored count can express.
    [[nodiscard]] bool Write(CSODefArchive& ar) const;
    // False only when the record header does not match (or a count exceeds the data).
    [[nodiscard]] bool Read(CSODefArchive& ar);

    CSODefGuid configGuid;  // identity of the arrangement
    std::vector<SSODefServiceArrEntry> entries;
    std::vector<SEmbedded> embedded;
};

// Whether assigning b's entries and embedded definitions over a's would leave them unchanged, bit
// for bit. Lists with angles never count as the same: assigning over held angles normalises them.
bool HaveSameLists(const CSODefServiceArr& a, const CSODefServiceArr& b);

// The version-3 object id of a version-1 to version-3 service vehicle id; 0 when unknown.
std::int32_t MapOldServiceId(std::int32_t oldId);
