#include "vehicles/library/cad_vehicle_iface.h"

#include "vehicles/library/data_base.h"
#include "vehicles/library/role_bases.h"

const CBlockDescriptor& CSODefCadBase::GetStoredDrawing(int elementId, int kind, bool* found) const {
    const CBlockDescriptor& drawing =
        m_drawnData != nullptr ? m_drawnData->GetDrawing(elementId, kind) : CBlockDescriptor::Empty();
    if (found != nullptr) {
        *found = !drawing.IsEmpty();
    }
    return drawing;
}

SCadVehiclePathSlots& GetCadVehiclePathSlots() {
    static SCadVehiclePathSlots slots;
    return slots;
}

bool CSODefCadVehicle::DrawSweptArea(const CSim5Envelope& envelope, const CSODefSxeUserData& entry,
                                     std::vector<CCadAreaWithAttrPtr>& out) {
    const auto body = GetCadVehiclePathSlots().drawSweptArea;
    return body != nullptr && body(*this, envelope, entry, out);
}

bool CSODefCadVehicle::GetPolylines(CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                                    unsigned step, std::vector<CCadPolyLineWithAttrPtr>& out) {
    const auto body = GetCadVehiclePathSlots().getPolylines;
    return body != nullptr && body(*this, context, entry, step, out);
}

bool CSODefCadVehicle::ApplyStyles(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                                   std::vector<CCadPolyLineWithAttrPtr>& polylines) {
    const auto body = GetCadVehiclePathSlots().applyStyles;
    return body != nullptr && body(entry, areas, polylines);
}
