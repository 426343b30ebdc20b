#include "vehicles/library/veh_handle.h"

#include <mutex>
#include <vector>

#include "geometry/archive.h"

namespace NSODefGadgetTypeServiceArr {
namespace {

constexpr unsigned kHandleTag = 246;
constexpr unsigned kVersionLibraryId = 1;
constexpr unsigned kVersionGuid = 2;

// The process-wide GUID table: it only grows, so an index stays valid for the whole run.
class CGuidTable {
public:
    std::uint32_t Intern(const CSODefGuid& guid) {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_guids.size(); ++i) {
            if (m_guids[i] == guid) {
                return static_cast<std::uint32_t>(i);
            }
        }
        m_guids.push_back(guid);
        return static_cast<std::uint32_t>(m_guids.size() - 1);
    }

    CSODefGuid At(std::uint32_t index) const {
        std::lock_guard lock(m_mutex);
        return index < m_guids.size() ? m_guids[index] : CSODefGuid{};
    }

private:
    mutable std::mutex m_mutex;
    std::vector<CSODefGuid> m_guids;
};

CGuidTable& GuidTable() {
    static CGuidTable table;
    return table;
}

}  // namespace

std::string CVehHandle::ToString() const {
    if (m_id <= kMaxLibraryId) {
        return std::to_string(m_id);
    }
    return GetGuid().ToString();
}

CSODefGuid CVehHandle::GetGuid() const {
    return IsGuidHandle() ? GuidTable().At(m_id - kFirstGuidId) : CSODefGuid{};
}

void CVehHandle::Write(CSODefArchive& ar) const {
    if (m_id > kMaxLibraryId) {
        ar.WriteChunkHeader(kHandleTag, kVersionGuid);
        GetGuid().Write(ar);
    } else {
        ar.WriteChunkHeader(kHandleTag, kVersionLibraryId);
        ar.WriteCompactCount(m_id);
    }
}

bool CVehHandle::Read(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kHandleTag, kVersionGuid);
    if (version == kVersionLibraryId) {
        const auto id = static_cast<std::uint32_t>(ar.ReadCompact());
        if (id < kFirstGuidId) {
            m_id = id;  // larger values cannot be library ids: the handle keeps its id
        }
        return true;
    }
    if (version == kVersionGuid) {
        CSODefGuid guid;
        if (!guid.Read(ar)) {
            return false;
        }
        SetGuid(guid);
        return true;
    }
    return false;
}

std::uint32_t CVehHandle::SetGuid(const CSODefGuid& guid) {
    m_id = kFirstGuidId + GuidTable().Intern(guid);
    return m_id;
}

bool CVehHandle::SetLibraryId(std::uint32_t id) {
    if (id > kMaxLibraryId) {
        return false;
    }
    m_id = id;
    return true;
}

int CVehHandle::GetTowbarCode() const {
    return (m_id >= kFirstTowbarId && m_id <= kLastTowbarId) ? static_cast<int>(m_id - kFirstTowbarId) : 0;
}

std::uint32_t CVehHandle::GetBaseId() const {
    return (m_id >= kFirstTowbarId && m_id <= kLastTowbarId) ? kFirstTowbarId : m_id;
}

}  // namespace NSODefGadgetTypeServiceArr
