// The airplane's service view: everything the service-arrangement page shows around the airplane.
#include <cfloat>

#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/cad_ground_vehicle.h"
#include "vehicles/cad/gadget_jetblast.h"
#include "vehicles/cad/gadget_service_point.h"
#include "vehicles/cad/service_vehicles_view.h"

namespace {

constexpr int kClearanceOutlineItem = 130;

// The clearance outline's preconditions without its geometry, which this drawing does not build
// yet: true with nothing drawn when the item is not shown or has neither pen nor fill; false when
// the airplane's code letter has no complete clearance set or when the outline would have to be
// built.
bool DrawClearanceOutlineGate(const CSODefDataAirplane& data, const CSODefAttrAirplane& attr) {
    const CSODefSxeUserData& item = attr.m_entries.Find(kClearanceOutlineItem);
    if (item.state != 2) {
        return true;
    }
    const SSODefValueGroup& set = attr.FindClearanceGroup(data.GetIcaoCat());
    for (const float value : set.values) {
        if (value == FLT_MAX) {
            return false;
        }
    }
    const auto fill = item.subItemStyles.find(3);
    const bool hasFill = fill != item.subItemStyles.end() && fill->second.HasFill();
    return !item.label.style.HasFill() && !hasFill;
}

}  // namespace

bool CSODefCadAirplane::DrawServiceView(CBlockDescriptor& target, bool expand) const {
    if (m_pModifiableCalc == nullptr) {
        return false;
    }
    const CSODefAttrAirplane& attr = Attr();
    const CMatrix3D& body = Pose().body;

    CBlockDescriptor clearance;
    const bool clearanceOk = DrawClearanceOutlineGate(Data(), attr);
    clearance.Transform(body);

    CBlockDescriptor points;
    const CSODefGadgetCadServicePoint servicePoints(Data().m_servicePoints, *this, 1.0);
    const bool pointsOk = servicePoints.Draw(points, attr.m_servicePoints);
    points.Transform(body);

    CBlockDescriptor jetBlast;
    const CSODefGadgetCadJetblast gadget(Data().m_jetBlast, *this);
    const bool jetBlastOk = gadget.Draw(jetBlast, attr.m_styleSet, expand);
    jetBlast.Transform(body);

    CBlockDescriptor vehicles;
    const bool mode4 = !expand && (attr.m_alternateView > 0 || attr.m_displayMode == 4);
    bool vehiclesOk = true;
    if (CSODefServiceLayout* layout = m_pModifiableCalc->GetServiceLayout()) {
        vehiclesOk = CollectGadgetDrawings(*layout, vehicles, expand, mode4);
    }
    vehicles.Transform(body);

    CBlockDescriptor plan;
    const bool planOk = DrawPlanView(plan, expand);

    CBlockDescriptor zoneOutlines;
    CBlockDescriptor zoneFills;
    CBlockDescriptor engineOutlines;
    CBlockDescriptor engineFills;
    DrawEngineZones(zoneOutlines, zoneFills);
    DrawEngineOutlines(engineOutlines, engineFills);
    for (CBlockDescriptor* block : {&zoneOutlines, &zoneFills, &engineOutlines, &engineFills}) {
        block->Transform(body);
    }

    CBlockDescriptor* const order[] = {&clearance, &engineFills, &zoneFills, &engineOutlines, &zoneOutlines,
                                       &vehicles,  &plan,        &points,    &jetBlast};
    std::size_t total = 0;
    for (const CBlockDescriptor* block : order) {
        total += block->GetCount();
    }
    target.Clear(total);
    for (CBlockDescriptor* block : order) {
        AppendBlock(target, std::move(*block));
    }
    return clearanceOk && pointsOk && jetBlastOk && vehiclesOk && planOk;
}
