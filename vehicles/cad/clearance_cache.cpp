#include "vehicles/cad/clearance_cache.h"

#include <bit>
#include <map>
#include <tuple>

#include "vehicles/library/object_repository.h"

namespace {

struct SClearanceCache {
    std::map<SClearanceCacheKey, SClearanceOutline> entries;
    std::uint64_t generation = 0;
    SClearanceCacheCounters counters;
};

SClearanceCache& Cache() {
    static SClearanceCache cache;
    const std::uint64_t generation = GetObjectRepositoryGeneration();
    if (cache.generation != generation) {
        cache.entries.clear();
        cache.generation = generation;
    }
    return cache;
}

std::array<std::uint32_t, 4> Bits(const std::array<float, 4>& values) {
    return {std::bit_cast<std::uint32_t>(values[0]), std::bit_cast<std::uint32_t>(values[1]),
            std::bit_cast<std::uint32_t>(values[2]), std::bit_cast<std::uint32_t>(values[3])};
}

}  // namespace

bool SClearanceCacheKey::operator<(const SClearanceCacheKey& other) const {
    return std::make_tuple(handleId, std::cref(guid), Bits(clearances),
                           std::bit_cast<std::uint64_t>(parameter)) <
           std::make_tuple(other.handleId, std::cref(other.guid), Bits(other.clearances),
                           std::bit_cast<std::uint64_t>(other.parameter));
}

const SClearanceOutline* LookupClearanceOutline(const SClearanceCacheKey& key) {
    SClearanceCache& cache = Cache();
    ++cache.counters.lookups;
    const auto it = cache.entries.find(key);
    if (it == cache.entries.end()) {
        return nullptr;
    }
    ++cache.counters.hits;
    return &it->second;
}

void StoreClearanceOutline(const SClearanceCacheKey& key, SClearanceOutline outline) {
    SClearanceCache& cache = Cache();
    ++cache.counters.stores;
    cache.entries[key] = std::move(outline);
}

SClearanceCacheCounters GetClearanceCacheCounters() {
    SClearanceCache& cache = Cache();
    SClearanceCacheCounters counters = cache.counters;
    counters.entries = cache.entries.size();
    return counters;
}
