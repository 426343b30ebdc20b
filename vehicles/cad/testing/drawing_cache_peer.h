// The tests' view of the drawing cache: what it did and what it holds.
#pragma once

#include <cstddef>
#include <cstdint>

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
