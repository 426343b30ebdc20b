// The store of built clearance outlines. An outline costs an envelope run, so it is built once per
// airplane, clearance set and outline parameter for as long as the library stays open. Entries are
// keyed by the airplane's full handle (its GUID for GUID handles), the four clearances and the
// parameter, all compared bit for bit; an airplane may hold several entries. When the object
// repository is emptied (the library closed, reopened or upgraded) the store is emptied too, since
// an id may then name other data. Not reentrant: drawings run on one thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "geometry/point2d.h"

struct SClearanceCacheKey {
    std::uint32_t handleId = 0;
    std::string guid;                   // the GUID's text for GUID handles; empty otherwise
    std::array<float, 4> clearances{};  // front, outline, side, rear
    double parameter = 0.0;

    bool operator<(const SClearanceCacheKey& other) const;
};

struct SClearanceCacheCounters {
    std::uint64_t lookups = 0;
    std::uint64_t hits = 0;
    std::uint64_t stores = 0;
    std::size_t entries = 0;
};

// A built outline: its lines, the same chained into one path, and the label anchor.
struct SClearanceOutline {
    CBlockDescriptor outline;
    CCadPolyLine path;
    CPoint2D anchor;
};

// The stored outline of the key; null on a miss. Valid until the next store or emptying.
const SClearanceOutline* LookupClearanceOutline(const SClearanceCacheKey& key);
void StoreClearanceOutline(const SClearanceCacheKey& key, SClearanceOutline outline);
SClearanceCacheCounters GetClearanceCacheCounters();
