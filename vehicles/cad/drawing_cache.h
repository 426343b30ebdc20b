// The process-wide drawing cache: drawings too expensive to build on every page, kept for as long
// as the library stays open. It holds the clearance outlines of airplanes: an outline costs an
// envelope run, so it is built once per airplane, clearance set and outline parameter.
//
// Entries are keyed by the drawn object's whole handle (its GUID for GUID handles), the four
// clearances and the parameter, all compared bit for bit (callers pass the identical values to
// hit); an object may hold several entries. When the object repository is emptied (the library
// closed, reopened or upgraded) the cache is emptied too, since an id may then name other data.
// Not reentrant: drawings run on one thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "geometry/point2d.h"

struct SBlockCacheKey {
    std::uint32_t handleId = 0;
    std::string guid;                   // the GUID's text for GUID handles; empty otherwise
    std::array<float, 4> clearances{};  // front, outline, side, rear
    double parameter = 0.0;

    bool operator<(const SBlockCacheKey& other) const;
};

// A built outline: its lines, the same chained into one path, and the label anchor.
struct SBlockCacheEntry {
    CBlockDescriptor block;
    CCadPolyLine path;
    CPoint2D point;
};

// The entry stored under the key; null on a miss. Valid until the next store or emptying.
const SBlockCacheEntry* LookupCachedBlock(const SBlockCacheKey& key);
// Stores the entry under the key, replacing an earlier one.
void StoreCachedBlock(const SBlockCacheKey& key, SBlockCacheEntry entry);

// The cache of the run with the counts of what it did, which the program does not read (the tests
// do, through vehicles/cad/testing/peers.h).
class CDrawingCache {
    friend const SBlockCacheEntry* LookupCachedBlock(const SBlockCacheKey& key);
    friend void StoreCachedBlock(const SBlockCacheKey& key, SBlockCacheEntry entry);
    friend struct SDrawingCachePeer;

    // The cache, emptied first when the object repository was emptied since it was last asked.
    static CDrawingCache& Current();

    std::map<SBlockCacheKey, SBlockCacheEntry> m_entries;
    std::uint64_t m_generation = 0;  // of the object repository the entries were built from
    std::uint64_t m_lookups = 0;
    std::uint64_t m_hits = 0;
    std::uint64_t m_stores = 0;
};
