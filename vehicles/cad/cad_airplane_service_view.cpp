// The airplane's service view: everything the service-arrangement page shows around the airplane.
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/cad_ground_vehicle.h"
#include "vehicles/cad/gadget_jetblast.h"
#include "vehicles/cad/gadget_service_point.h"
#include "vehicles/cad/service_vehicles_view.h"

bool CSODefCadAirplane::DrawServiceView(CBlockDescriptor& target, bool expand) const {
    if (m_pModifiableCalc == nullptr) {
        return false;
    }
    const CSODefAttrAirplane& attr = Attr();
    const CMatrix3D& body = Pose().body;

    CBlockDescriptor clearance;
    const bool clearanceOk = DrawClearanceOutline(clearance);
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
