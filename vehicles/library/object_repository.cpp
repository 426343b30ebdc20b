#include "vehicles/library/object_repository.h"

#include <cstdint>
#include <map>

#include "geometry/archive.h"
#include "vehicles/library/data_combination.h"
#include "vehicles/library/data_towbar.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/library_source.h"

namespace {

// The process-wide caches, keyed by handle id. Entries are added and never removed or replaced, so
// every caller shares one object per id for the whole run, also across a reopened library. A data
// entry may hold an empty pointer: the reserved ids 200000 to 299999 are cached as "no object".
// Used from the user-interface thread only; no lock.
std::map<std::uint32_t, std::shared_ptr<CSODefDataBase>>& DataCache() {
    static std::map<std::uint32_t, std::shared_ptr<CSODefDataBase>> cache;
    return cache;
}

std::map<std::uint32_t, CSODefObjectInfo>& HeaderCache() {
    static std::map<std::uint32_t, CSODefObjectInfo> cache;
    return cache;
}

bool IsTowbarId(std::uint32_t id) {
    return id >= CVehHandle::kFirstTowbarId && id <= CVehHandle::kLastTowbarId;
}

bool IsReservedId(std::uint32_t id) {
    return id >= CVehHandle::kFirstReservedId && id <= CVehHandle::kLastReservedId;
}

// A GUID object is known only as a unit of a combination already loaded: the first such unit in
// ascending id order of the cached combinations. Walking does not load anything, so the cache stays
// unchanged meanwhile.
std::shared_ptr<CSODefDataBase> FindUnitOfLoadedCombination(std::uint32_t id) {
    for (const auto& [cachedId, data] : DataCache()) {
        if (const auto* combination = dynamic_cast<const CSODefDataCombination*>(data.get())) {
            if (auto unit = combination->FindUnitData(id)) {
                return unit;
            }
        }
    }
    return nullptr;
}

// Reads the definition from the library and builds it through the data-factory registry; empty
// when there is no library, no such object, no factory for its class, or the read fails.
std::shared_ptr<CSODefDataBase> LoadFromLibrary(CVehHandle handle) {
    ISODefLibrarySource* source = GetLibrarySource();
    if (source == nullptr) {
        return nullptr;
    }
    CSODefArchive definition;
    if (!source->LoadObjectArchive(handle, definition)) {
        return nullptr;
    }
    return CreateData(definition);
}

}  // namespace

std::shared_ptr<CSODefDataBase> GetDataByHandle(CVehHandle handle) {
    const std::uint32_t id = handle.GetId();
    if (id == 0) {
        return nullptr;
    }
    auto& cache = DataCache();
    if (const auto cached = cache.find(id); cached != cache.end()) {
        return cached->second;
    }
    if (IsTowbarId(id)) {
        return cache.try_emplace(id, std::make_shared<CSODefDataTowbar>(handle)).first->second;
    }
    if (IsReservedId(id)) {
        cache.try_emplace(id, nullptr);
        return nullptr;
    }
    if (handle.IsGuidHandle()) {
        if (auto unit = FindUnitOfLoadedCombination(id)) {
            return unit;  // not cached under the GUID id: the combination owns it
        }
    }
    std::shared_ptr<CSODefDataBase> loaded = LoadFromLibrary(handle);
    if (!loaded) {
        return nullptr;  // not cached: the next call tries again
    }
    // Reading a combination may have loaded other objects, never this one: try_emplace keeps any
    // entry that is there.
    return cache.try_emplace(id, std::move(loaded)).first->second;
}

bool GetObjectInfoByHandle(CVehHandle handle, CSODefObjectInfo& header) {
    const std::uint32_t id = handle.GetId();
    if (id == 0) {
        return false;
    }
    const auto& dataCache = DataCache();
    if (const auto cached = dataCache.find(id); cached != dataCache.end()) {
        if (!cached->second) {
            return false;
        }
        header = cached->second->m_objectInfo;
        return true;
    }
    auto& headerCache = HeaderCache();
    if (const auto cached = headerCache.find(id); cached != headerCache.end()) {
        header = cached->second;
        return true;
    }
    if (IsTowbarId(id)) {
        header = headerCache.try_emplace(id, CSODefDataTowbar(handle).m_objectInfo).first->second;
        return true;
    }
    if (IsReservedId(id)) {
        return false;
    }
    ISODefLibrarySource* source = GetLibrarySource();
    CSODefObjectInfo stored;
    if (source == nullptr || !source->ReadObjectInfo(handle, stored)) {
        return false;
    }
    header = headerCache.try_emplace(id, std::move(stored)).first->second;
    return true;
}
