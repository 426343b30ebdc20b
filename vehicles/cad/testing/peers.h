// The tests' view of what the drawings keep for themselves: the drawing cache's counts and entries,
// the truck's wheel drawings and the combination's unit drawings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vehicles/cad/cad_combination.h"
#include "vehicles/cad/cad_truck.h"
#include "vehicles/cad/drawing_cache.h"

struct SDrawingCacheCounters {
    std::uint64_t lookups = 0;
    std::uint64_t hits = 0;
    std::uint64_t stores = 0;
    std::size_t entries = 0;
};

struct SDrawingCachePeer {
    static SDrawingCacheCounters Counters() {
        const CDrawingCache& cache = CDrawingCache::Current();
        return {cache.m_lookups, cache.m_hits, cache.m_stores, cache.m_entries.size()};
    }
};

struct STruckDrawingPeer {
    // Wheel drawings kept by the plan view, per wheel list (1, 2, 3 at index 0, 1, 2).
    static std::size_t GetCachedWheelCount(const CSODefCadTruck& o, std::size_t list) {
        return o.m_wheelCaches[list].size();
    }
};

struct SCombinationDrawingPeer {
    static std::size_t GetUnitDrawingCount(const CSODefCadCombination& o) { return o.m_unitDrawings.size(); }
};
