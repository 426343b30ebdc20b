#include "vehicles/library/attr_combination.h"

#include "geometry/archive.h"
#include "vehicles/library/factory_registry.h"

namespace {

constexpr unsigned kCombinationTag = 47864;
constexpr unsigned kCombinationVersion = 1;

TCSODefAttribFactoryInstance<CSODefAttrCombination> s_combinationAttribFactory(
    CSODefAttrCombination::kClassId);

}  // namespace

std::unique_ptr<CSODefAttrBase> CSODefAttrCombination::Clone() const {
    auto copy = std::make_unique<CSODefAttrCombination>(*this);
    if (m_embedded) {
        copy->m_embedded = std::make_shared<CSODefAttrAirplane>(*m_embedded);
    }
    return copy;
}

bool CSODefAttrCombination::Assign(const CSODefAttrBase& other) {
    const auto* combination = dynamic_cast<const CSODefAttrCombination*>(&other);
    if (combination == nullptr || other.GetClassID() != kClassId) {
        return false;
    }
    if (combination != this) {
        *this = *combination;
    }
    return true;
}

void CSODefAttrCombination::SetDisplayMode(std::int32_t mode) {
    if (m_embedded) {
        m_embedded->SetDisplayMode(mode);
    }
    CSODefAttrTruckAndTrailer::SetDisplayMode(mode);
}

void CSODefAttrCombination::ClearDisplayMode() {
    if (m_embedded) {
        m_embedded->ClearDisplayMode();
    }
    CSODefAttrTruckAndTrailer::ClearDisplayMode();
}

CSODefAttrAirplane& CSODefAttrCombination::GetEmbedded() {
    if (!m_embedded) {
        m_embedded = std::make_shared<CSODefAttrAirplane>();
    }
    return *m_embedded;
}

void CSODefAttrCombination::ResetKind() {
    if (m_embedded) {
        m_embedded->Reset();
    }
}

bool CSODefAttrCombination::HasKindValues() const {
    return m_embedded && m_embedded->IsModified();
}

bool CSODefAttrCombination::WriteKind(CSODefArchive& ar) const {
    return WriteAllOrNothing(ar, [this](CSODefArchive& out) {
        out.WriteChunkHeader(kCombinationTag, kCombinationVersion);
        out << static_cast<std::uint8_t>(m_embedded ? 1 : 0);
        return !m_embedded || m_embedded->Write(out);
    });
}

bool CSODefAttrCombination::ReadKind(CSODefArchive& ar) {
    if (ar.ReadChunkHeader(kCombinationTag, kCombinationVersion) == 0) {
        return false;
    }
    if (ar.ReadByteOr(0) == 0) {
        m_embedded.reset();
        return true;
    }
    return GetEmbedded().Read(ar);
}

bool CSODefAttrCombination::MergeKind(const CSODefAttrBase& other) {
    const auto* combination = dynamic_cast<const CSODefAttrCombination*>(&other);
    if (combination == nullptr || other.GetClassID() != kClassId) {
        return false;
    }
    if (!combination->m_embedded) {
        return true;
    }
    if (m_embedded) {
        m_embedded->Merge(*combination->m_embedded);
    } else {
        m_embedded = std::make_shared<CSODefAttrAirplane>(*combination->m_embedded);
    }
    return true;
}

void CSODefAttrCombination::SetDefaultTextKind(const SSODefAttrDefaults& defaults) {
    if (m_embedded) {
        m_embedded->SetDefaultText(defaults);
    }
}

void CSODefAttrCombination::RemoveKind(const CSODefAttrBase& other) {
    const auto* combination = dynamic_cast<const CSODefAttrCombination*>(&other);
    if (combination != nullptr && m_embedded && combination->m_embedded) {
        m_embedded->Remove(*combination->m_embedded);
    }
}

void CSODefAttrCombination::IntersectKind(const CSODefAttrBase& other) {
    (void)other;
}

bool CSODefAttrCombination::KindTextCommand(int command) {
    if (!m_embedded) {
        return false;
    }
    return m_embedded->TextCommand(command) && command == kTextCommandQuery;
}

std::int32_t CSODefAttrCombination::GetKindValue(int valueId) const {
    return m_embedded ? m_embedded->GetKindValue(valueId) : 0;
}
