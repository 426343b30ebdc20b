// The airplane's service view: everything the service-arrangement page shows around the airplane.
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/gadget_jetblast.h"
#include "vehicles/cad/gadget_service_point.h"
#include "vehicles/cad/service_vehicles_view.h"

#include <utility>
#include <vector>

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

    std::vector<CBlockDescriptor> vehicles;
    const bool mode4 = !expand && (attr.m_alternateView > 0 || attr.m_displayMode == 4);
    bool vehiclesOk = true;
    if (CSODefServiceLayout* layout = m_pModifiableCalc->GetServiceLayout()) {
        vehiclesOk = DrawServiceVehicleBlocks(*layout, vehicles, expand, mode4);
    }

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

    CBlockDescriptor* const before[] = {&clearance, &engineFills, &zoneFills, &engineOutlines, &zoneOutlines};
    CBlockDescriptor* const after[] = {&plan, &points, &jetBlast};
    std::size_t total = 0;
    for (const CBlockDescriptor* block : before) {
        total += block->GetCount();
    }
    for (const CBlockDescriptor& block : vehicles) {
        total += block.GetCount();
    }
    for (const CBlockDescriptor* block : after) {
        total += block->GetCount();
    }
    // Every entity moves once, straight into room made for all of them; the target keeps only its
    // header and name, as when it took over the first block.
    CBlockDescriptor assembled(total);
    assembled.AssignHeader(target);
    target = std::move(assembled);
    for (CBlockDescriptor* block : before) {
        target.AppendMoved(std::move(*block));
    }
    // The vehicles stand in airplane coordinates: placed with the body as one range.
    const std::size_t vehiclesFrom = target.GetCount();
    for (CBlockDescriptor& block : vehicles) {
        target.AppendMoved(std::move(block));
    }
    target.TransformFrom(body, vehiclesFrom);
    for (CBlockDescriptor* block : after) {
        target.AppendMoved(std::move(*block));
    }
    return clearanceOk && pointsOk && jetBlastOk && vehiclesOk && planOk;
}
