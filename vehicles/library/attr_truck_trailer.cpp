#include "vehicles/library/attr_truck_trailer.h"

#include "vehicles/library/factory_registry.h"

namespace {

TCSODefAttribFactoryInstance<CSODefAttrTruckAndTrailer> s_truckAndTrailerAttribFactory(
    CSODefAttrTruckAndTrailer::kClassId);

}  // namespace

std::unique_ptr<CSODefAttrBase> CSODefAttrTruckAndTrailer::Clone() const {
    return std::unique_ptr<CSODefAttrBase>(new CSODefAttrTruckAndTrailer(*this));
}

bool CSODefAttrTruckAndTrailer::Assign(const CSODefAttrBase& other) {
    const auto* truck = dynamic_cast<const CSODefAttrTruckAndTrailer*>(&other);
    if (truck == nullptr || other.GetClassID() != kClassId) {
        return false;
    }
    if (truck != this) {
        *this = *truck;
    }
    return true;
}

bool CSODefAttrTruckAndTrailer::WriteKind(CSODefArchive& ar) const {
    (void)ar;
    return true;
}

bool CSODefAttrTruckAndTrailer::ReadKind(CSODefArchive& ar) {
    (void)ar;
    return true;
}

bool CSODefAttrTruckAndTrailer::MergeKind(const CSODefAttrBase& other) {
    (void)other;
    return true;
}

void CSODefAttrTruckAndTrailer::SetDefaultTextKind(const SSODefAttrDefaults& defaults) {
    (void)defaults;
}

void CSODefAttrTruckAndTrailer::RemoveKind(const CSODefAttrBase& other) {
    (void)other;
}

void CSODefAttrTruckAndTrailer::IntersectKind(const CSODefAttrBase& other) {
    (void)other;
}

bool CSODefAttrTruckAndTrailer::KindTextCommand(int command) {
    (void)command;
    return false;
}

std::int32_t CSODefAttrTruckAndTrailer::GetKindValue(int valueId) const {
    (void)valueId;
    return 0;
}
