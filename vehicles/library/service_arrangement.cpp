#include "vehicles/library/service_arrangement.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "geometry/archive.h"

namespace {

constexpr unsigned kArrangementTag = 50;
constexpr unsigned kArrangementVersion = 6;
constexpr std::uint32_t kStoredIdMarker = 0x10000000;  // bit 28 marks a full object id (versions 4+)

struct SOldIdGroup {
    int d;       // old id / 10
    int base;    // hundred group of the new id
    int offset;  // added to the last digit
};

constexpr std::array<SOldIdGroup, 31> kOldIdGroups = {{
    {1, 3, 0},    {2, 1, 0},   {3, 2, 0},   {5, 3, 10},   {6, 4, 0},    {7, 5, 0},   {8, 6, 0},   {9, 7, 0},
    {10, 8, 0},   {11, 9, 0},  {14, 10, 0}, {15, 11, 0},  {17, 12, 0},  {18, 19, 0}, {25, 9, 10}, {26, 14, 0},
    {28, 4, 10},  {29, 15, 0}, {30, 2, 10}, {31, 15, 10}, {32, 19, 20}, {33, 16, 0}, {34, 17, 0}, {35, 18, 0},
    {36, 19, 10}, {37, 20, 0}, {38, 21, 0}, {39, 22, 0},  {40, 23, 0},  {41, 24, 0}, {42, 13, 0},
}};

}  // namespace

std::int32_t MapOldServiceId(std::int32_t oldId) {
    const int d = oldId / 10;
    const int r = oldId % 10;
    for (const SOldIdGroup& group : kOldIdGroups) {
        if (group.d == d) {
            return r == 9 ? group.base * 100 + 99 : group.base * 100 + group.offset + r;
        }
    }
    return 0;
}

CSODefServiceArr::CSODefServiceArr() : configGuid(GetDefaultConfigGuid()) {}

const SSODefServiceArrEntry& CSODefServiceArr::FindEntry(std::int32_t objectId) const {
    static const SSODefServiceArrEntry empty;
    const auto it = std::find_if(entries.begin(), entries.end(), [objectId](const SSODefServiceArrEntry& e) {
        return e.objectId == objectId;
    });
    return it != entries.end() ? *it : empty;
}

bool CSODefServiceArr::ForEachVehicle(const std::function<bool(CVehHandle)>& callback) const {
    for (const SSODefServiceArrEntry& entry : entries) {
        if (!callback(CVehHandle(static_cast<std::uint32_t>(entry.objectId)))) {
            return false;
        }
    }
    return true;
}

CSODefArchive* CSODefServiceArr::FindEmbedded(std::int32_t objectId) const {
    for (const SEmbedded& e : embedded) {
        if (e.objectId == objectId && e.definition) {
            e.definition->Reader().Rewind();
            return e.definition.get();
        }
    }
    return nullptr;
}

bool CSODefServiceArr::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, entries.size(), 0xFF, "service arrangement entries") ||
        !FitsStoredCount(ar, embedded.size(), 0xFFFF, "service arrangement: embedded definitions")) {
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string entry = "service arrangement entry " + std::to_string(i) + ": ";
        if (!FitsStoredCount(ar, entries[i].points.size(), 0xFF, entry + "points") ||
            !FitsStoredCount(ar, entries[i].angles.size(), 0xFF, entry + "angles")) {
            return false;
        }
    }
    ar.WriteChunkHeader(kArrangementTag, kArrangementVersion);
    ar << static_cast<std::uint8_t>(entries.size());
    for (const SSODefServiceArrEntry& e : entries) {
        ar << (static_cast<std::uint32_t>(e.objectId) | kStoredIdMarker);
        ar << static_cast<std::uint8_t>(e.serviceType);
        ar << static_cast<float>(e.location.x) << static_cast<float>(e.location.y)
           << static_cast<float>(e.location.heading);
        ar << static_cast<std::uint8_t>(e.rearAttach ? 1 : 0);
        ar.WriteObjectIds(e.objectIds);
        ar.WriteBytes(e.bytes);
        ar << static_cast<std::uint8_t>(e.points.size());
        for (const CQM2DPoint& p : e.points) {
            ar << static_cast<float>(p.x) << static_cast<float>(p.y);
        }
        ar << e.text;
        ar << static_cast<std::uint8_t>(e.angles.size());
        for (const CQMDiffAngle& a : e.angles) {
            ar << a.GetValue();
        }
        ar << static_cast<std::uint8_t>(e.visible ? 1 : 0);
    }
    configGuid.Write(ar);
    ar << static_cast<std::uint16_t>(embedded.size());
    for (const SEmbedded& e : embedded) {
        CVehHandle(static_cast<std::uint32_t>(e.objectId)).Write(ar);
        if (e.definition) {
            ar.WriteArchive(*e.definition);
        } else {
            ar.WriteCompactInt(0);
        }
    }
    return true;
}

bool CSODefServiceArr::Read(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kArrangementTag, kArrangementVersion);
    if (version == 0) {
        return false;
    }
    entries.assign(ar.ReadByteOr(0), SSODefServiceArrEntry{});
    for (SSODefServiceArrEntry& e : entries) {
        if (version <= 3) {
            e.objectId = MapOldServiceId(ar.ReadUShortOr0());
        } else {
            e.objectId = static_cast<std::int32_t>(ar.ReadULongOr0() & 0x0FFFFFFFu);
        }
        e.serviceType = ar.ReadByteAsInt();
        const double x = ar.ReadFloatOr(0.0f);
        const double y = ar.ReadFloatOr(0.0f);
        const double heading = ar.ReadFloatOr(0.0f);
        e.location = CQM2DLocation(x, y, heading);
        e.rearAttach = ar.ReadByteOr(0) == 1;
        if (!ar.ReadObjectIds(e.objectIds) || !ar.ReadBytes(e.bytes)) {
            return false;
        }
        e.points.resize(ar.ReadByteOr(0));
        for (CQM2DPoint& p : e.points) {
            const double px = ar.ReadFloatOr(0.0f);
            const double py = ar.ReadFloatOr(0.0f);
            p = CQM2DPoint(px, py);
        }
        if (version >= 2) {
            ar >> e.text;
        }
        if (version >= 2 && version <= 5) {
            ar.ReadByteOr(0);  // a byte these versions carry
        }
        if (version >= 3) {
            e.angles.resize(ar.ReadByteOr(0));
            for (CQMDiffAngle& a : e.angles) {
                a = CQMDiffAngle(ar.ReadDoubleOr(0.0));
                a.Normalize();
            }
        }
        e.visible = version >= 6 ? ar.ReadByteOr(0) == 1 : true;
    }
    if (version >= 2) {
        // A configuration GUID that does not read stays unset: the arrangement has no stored
        // configuration, which is no reason to lose its entries.
        static_cast<void>(configGuid.Read(ar));
    } else {
        configGuid = GetDefaultConfigGuid();
    }
    embedded.clear();
    if (version >= 5) {
        const std::uint16_t count = ar.ReadUShortOr0();
        constexpr std::size_t kSmallestEmbedded = 4;  // id record and an empty nested length
        if (std::size_t{count} * kSmallestEmbedded > ar.GetRemaining() + CSODefArchive::kShortDataSlack) {
            ar.SetError(kArchiveDataCorrupt, "embedded definitions: " + std::to_string(count));
            return false;
        }
        embedded.resize(count);
        for (SEmbedded& e : embedded) {
            CVehHandle handle;
            // An id that does not read leaves id 0; the embedded definition that follows is still
            // read, so the next entries stay in step.
            static_cast<void>(handle.Read(ar));
            e.objectId = static_cast<std::int32_t>(handle.GetId());
            e.definition = std::make_shared<CSODefArchive>();
            if (!ar.ReadArchive(*e.definition) && ar.GetErrorCode() == kArchiveDataCorrupt) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// Bit for bit, as a copy would leave them.
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SamePoint(const CQM2DPoint& a, const CQM2DPoint& b) {
    return a.GetFlags() == b.GetFlags() && SameBits(a.x, b.x) && SameBits(a.y, b.y);
}

bool SameEntry(const SSODefServiceArrEntry& a, const SSODefServiceArrEntry& b) {
    // Angles are normalised when assigned over held ones, so lists with angles never count as
    // the same: a copy may differ from its source there.
    return a.objectId == b.objectId && a.serviceType == b.serviceType &&
           a.location.GetFlags() == b.location.GetFlags() && SameBits(a.location.x, b.location.x) &&
           SameBits(a.location.y, b.location.y) && SameBits(a.location.heading, b.location.heading) &&
           a.rearAttach == b.rearAttach && a.objectIds == b.objectIds && a.bytes == b.bytes &&
           std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(), SamePoint) &&
           a.angles.empty() && b.angles.empty() && a.text == b.text && a.visible == b.visible;
}

}  // namespace

bool HaveSameLists(const CSODefServiceArr& a, const CSODefServiceArr& b) {
    auto sameEmbedded = [](const CSODefServiceArr::SEmbedded& x, const CSODefServiceArr::SEmbedded& y) {
        return x.objectId == y.objectId && x.definition == y.definition;
    };
    return std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(), b.entries.end(), SameEntry) &&
           std::equal(a.embedded.begin(), a.embedded.end(), b.embedded.begin(), b.embedded.end(),
                      sameEmbedded);
}
