#include "vehicles/cad/cad_aircraft.h"

#include <string>

#include "vehicles/library/data_vehicle.h"
#include "vehicles/library/entity_ref.h"

CSODefCadAircraft::CSODefCadAircraft(const CSODefCalcVehicle& calc, CSODefCalcVehicle* modifiable,
                                     const CSODefAttrVehicle& attr)
    : CSODefCadVehicle(modifiable, &calc, calc.GetData()), m_attr(attr) {}

const CSODefObjectInfo* CSODefCadAircraft::GetObjectHandle() const {
    return &GetCalcVehicle()->GetData().m_objectInfo;
}

bool CSODefCadAircraft::DrawOutline(CBlockDescriptor& target) const {
    if (!DrawPlanOutline(target, false)) {
        return false;
    }
    target.Transform(BodyMatrix());
    return true;
}

int CSODefCadAircraft::EffectiveMode() const {
    return m_attr.m_alternateView > 0 ? CSODefAttrVehicle::kDisplayModeAlternate : m_attr.m_displayMode;
}

SCadStyle CSODefCadAircraft::Style(int key) const {
    const auto& styles = m_attr.GetItemStyles();
    const auto it = styles.find(key);
    return it != styles.end() ? it->second : SCadStyle();
}

void CSODefCadAircraft::AddInsert(CBlockDescriptor& block, int elementId, int view) const {
    const CSODefEntityRef reference(GetCalcVehicle()->GetData().m_objectInfo.Handle, elementId, view);
    block.AddInsertMatrix(CMatrix3D(), reference, std::string(), SCadStyle());
}
