// The airplane's service view: everything the service-arrangement page shows around the airplane.
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/gadget_jetblast.h"
#include "vehicles/cad/gadget_service_point.h"
#include "vehicles/cad/service_vehicles_view.h"

#include <utility>

namespace {

// Counts the service views being drawn on this thread, the outermost one first.
class SServiceViewNesting {
public:
    SServiceViewNesting() { ++s_depth; }
    ~SServiceViewNesting() { --s_depth; }
    SServiceViewNesting(const SServiceViewNesting&) = delete;
    SServiceViewNesting& operator=(const SServiceViewNesting&) = delete;
    bool IsOutermost() const { return s_depth == 1; }

private:
    static thread_local int s_depth;
};

thread_local int SServiceViewNesting::s_depth = 0;

}  // namespace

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
    DrawPilotEyeMarker(points);
    points.Transform(body);

    CBlockDescriptor jetBlast;
    const CSODefGadgetCadJetblast gadget(Data().m_jetBlast, *this);
    const bool jetBlastOk = gadget.Draw(jetBlast, attr.m_styleSet, expand);
    jetBlast.Transform(body);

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
    std::size_t head = 0;
    for (const CBlockDescriptor* block : before) {
        head += block->GetCount();
    }
    std::size_t tail = 0;
    for (const CBlockDescriptor* block : after) {
        tail += block->GetCount();
    }
    // Every entity is drawn or moved once, straight into its place; the target starts again without a
    // flag word, as when it took over the first block.
    target = CBlockDescriptor(head + tail);
    for (CBlockDescriptor* block : before) {
        target.AppendMoved(std::move(*block));
    }
    // The vehicles draw in airplane coordinates after the layers before them, then take the body
    // placement as one range.
    const std::size_t vehiclesFrom = target.GetCount();
    const bool mode4 = !expand && (attr.m_alternateView > 0 ||
                                   attr.m_displayMode == CSODefAttrVehicle::kDisplayModeAlternate);
    bool vehiclesOk = true;
    // An airplane drawn inside another airplane's service view (towed by one of its vehicles) shows
    // no vehicles of its own: arrangements that tow one another would otherwise never end.
    const SServiceViewNesting nesting;
    CSODefServiceLayout* layout = m_pModifiableCalc->GetServiceLayout();
    if (layout != nullptr && nesting.IsOutermost()) {
        vehiclesOk = AppendServiceVehicles(*layout, target, expand, mode4, tail);
    }
    target.TransformFrom(body, vehiclesFrom);
    for (CBlockDescriptor* block : after) {
        target.AppendMoved(std::move(*block));
    }
    return clearanceOk && pointsOk && jetBlastOk && vehiclesOk && planOk;
}
