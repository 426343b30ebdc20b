#include "vehicles/cad/drawing_cache.h"

#include <bit>
#include <tuple>

#include "vehicles/library/object_repository.h"

namespace {

std::array<std::uint32_t, 4> Bits(const std::array<float, 4>& values) {
    return {std::bit_cast<std::uint32_t>(values[0]), std::bit_cast<std::uint32_t>(values[1]),
            std::bit_cast<std::uint32_t>(values[2]), std::bit_cast<std::uint32_t>(values[3])};
}

}  // namespace

bool SBlockCacheKey::operator<(const SBlockCacheKey& other) const {
    return std::make_tuple(handleId, std::cref(guid), Bits(clearances),
                           std::bit_cast<std::uint64_t>(parameter)) <
           std::make_tuple(other.handleId, std::cref(other.guid), Bits(other.clearances),
                           std::bit_cast<std::uint64_t>(other.parameter));
}

CDrawingCache& CDrawingCache::Current() {
    static CDrawingCache cache;
    const std::uint64_t generation = GetObjectRepositoryGeneration();
    if (cache.m_generation != generation) {
        cache.m_entries.clear();
        cache.m_generation = generation;
    }
    return cache;
}

const SBlockCacheEntry* LookupCachedBlock(const SBlockCacheKey& key) {
    CDrawingCache& cache = CDrawingCache::Current();
    ++cache.m_lookups;
    const auto it = cache.m_entries.find(key);
    if (it == cache.m_entries.end()) {
        return nullptr;
    }
    ++cache.m_hits;
    return &it->second;
}

void StoreCachedBlock(const SBlockCacheKey& key, SBlockCacheEntry entry) {
    CDrawingCache& cache = CDrawingCache::Current();
    ++cache.m_stores;
    cache.m_entries[key] = std::move(entry);
}
