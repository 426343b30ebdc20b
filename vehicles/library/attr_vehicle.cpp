#include "vehicles/library/attr_vehicle.h"

#include "geometry/archive.h"

namespace {

constexpr unsigned kVehiclePartTag = 8108;
constexpr unsigned kVehiclePartVersion = 2;

}  // namespace

void CSODefAttrVehicle::ResetVehiclePart() {
    m_displayMode = 0;
    m_entries.Clear();
    ResetKind();
}

void CSODefAttrVehicle::MergeVehiclePart(const CSODefAttrBase& other) {
    const auto* vehicle = dynamic_cast<const CSODefAttrVehicle*>(&other);
    if (vehicle == nullptr) {
        return;
    }
    if (m_displayMode == 0) {
        m_displayMode = vehicle->m_displayMode;
    }
    m_entries.Merge(vehicle->m_entries);
    MergeKind(other);
}

void CSODefAttrVehicle::SetDefaultTextVehiclePart(const SSODefAttrDefaults& defaults) {
    m_entries.SetDefaultText(defaults.text);
    SetDefaultTextKind(defaults);
}

void CSODefAttrVehicle::RemoveVehiclePart(const CSODefAttrBase& other) {
    const auto* vehicle = dynamic_cast<const CSODefAttrVehicle*>(&other);
    if (vehicle == nullptr) {
        return;
    }
    if (m_showState == other.m_showState) {
        m_showState = 0;
    }
    if (m_displayMode == vehicle->m_displayMode) {
        ClearDisplayMode();
    }
    m_entries.Remove(vehicle->m_entries);
    RemoveKind(other);
}

void CSODefAttrVehicle::IntersectVehiclePart(const CSODefAttrBase& other) {
    const auto* vehicle = dynamic_cast<const CSODefAttrVehicle*>(&other);
    if (vehicle == nullptr || vehicle == this) {
        return;  // intersecting with itself keeps every value
    }
    if (vehicle->m_displayMode != 0 && m_displayMode != vehicle->m_displayMode) {
        ClearDisplayMode();
    }
    m_entries.Intersect(vehicle->m_entries);
    IntersectKind(other);
}

bool CSODefAttrVehicle::WriteVehiclePart(CSODefArchive& ar) const {
    return WriteAllOrNothing(ar, [this](CSODefArchive& out) {
        out.WriteChunkHeader(kVehiclePartTag, kVehiclePartVersion);
        WriteByte(out, m_displayMode);
        if (!m_entries.Write(out)) {
            return false;
        }
        out << static_cast<float>(m_scalarA) << static_cast<float>(m_scalarB);
        return WriteKind(out);
    });
}

bool CSODefAttrVehicle::ReadVehiclePart(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kVehiclePartTag, kVehiclePartVersion);
    if (version == 0) {
        return false;
    }
    m_displayMode = ar.ReadByteOr(0);
    if (!m_entries.Read(ar)) {
        return false;
    }
    if (version == 1) {
        ar.ReadByteOr(0);  // a byte only version 1 carries
    }
    m_scalarA = ar.ReadFloatOr(0.0f);
    m_scalarB = ar.ReadFloatOr(0.0f);
    return ReadKind(ar);
}

bool CSODefAttrVehicle::HasVehicleValues() const {
    if (m_displayMode != 0 || m_entries.HasSetEntry()) {
        return true;
    }
    return HasKindValues();
}

bool CSODefAttrVehicle::VehicleTextCommand(int command) {
    if (m_entries.TextCommand(command)) {
        return true;
    }
    return KindTextCommand(command);
}
