#include "vehicles/cad/cad_path_slots.h"

#include "vehicles/cad/cad_vehicle_defaults.h"

bool DrawSweptAreaDefault(CSODefCadVehicle& cad, const CSim5Envelope& envelope,
                          const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& out) {
    // The drawing object is the envelope's shape source: its own GetPartShape answers each part.
    return DefaultDrawSweptArea(cad, envelope, entry, out);
}

bool GetPolylinesDefault(CSODefCadVehicle& cad, CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                         unsigned step, std::vector<CCadPolyLineWithAttrPtr>& out) {
    // Tracing poses the calculation object, so a drawing built read-only has no paths.
    CSODefCalcVehicle* calc = cad.GetModifiableCalcVehicle();
    return calc != nullptr && DefaultGetPolylines(*calc, context, entry, step, out);
}

bool ApplyStylesDefault(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                        std::vector<CCadPolyLineWithAttrPtr>& polylines) {
    return DefaultApplyStyles(entry, areas, polylines);
}

namespace {

// Installs the bodies before main runs (the module is linked as a whole archive).
const bool g_pathSlotsInstalled = [] {
    SCadVehiclePathSlots& slots = GetCadVehiclePathSlots();
    slots.drawSweptArea = &DrawSweptAreaDefault;
    slots.getPolylines = &GetPolylinesDefault;
    slots.applyStyles = &ApplyStylesDefault;
    return true;
}();

}  // namespace
