#include "vehicles/cad/cad_path_slots.h"

// No path simulation runs in this program, so the path drawings are not drawn yet: each body answers
// false and leaves its lists as they were.

bool DrawSweptAreaDefault(CSODefCadVehicle& cad, const CSim5Envelope& envelope,
                          const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& out) {
    (void)cad;
    (void)envelope;
    (void)entry;
    (void)out;
    return false;
}

bool GetPolylinesDefault(CSODefCadVehicle& cad, CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                         unsigned step, std::vector<CCadPolyLineWithAttrPtr>& out) {
    (void)cad;
    (void)context;
    (void)entry;
    (void)step;
    (void)out;
    return false;
}

bool ApplyStylesDefault(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                        std::vector<CCadPolyLineWithAttrPtr>& polylines) {
    (void)entry;
    (void)areas;
    (void)polylines;
    return false;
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
