// Display mode 4 by reference: one insert per stored element of the block set (body, body variant,
// nose gear, further gear groups), each placed by the part's matrix, so that whoever renders the
// block resolves the names to the airplane's own block definitions; the overlays (jet blast,
// clearance outline, engines and engine zones) are added as geometry.
#include <string>

#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/gadget_jetblast.h"
#include "vehicles/cad/service_vehicles_view.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/entity_ref.h"

namespace {

constexpr double kOverlayLift = 0.2;

}  // namespace

bool CSODefCadAirplane::DrawBlockReferenceView(CBlockDescriptor& target) const {
    const SAirplanePose& pose = Pose();
    const CVehHandle handle = Data().m_objectInfo.Handle;
    const auto insert = [&](int element, const CMatrix3D& placement) {
        target.AddInsertMatrix(placement, CSODefEntityRef(handle, element, drawing_view::kBlockSet),
                               std::string(), SCadStyle());
    };
    if (Attr().m_showState == 2) {
        insert(drawing_element::kBlockSetBody, pose.body);
        const int variant = Attr().GetViewOptionValue();
        const bool variantStored =
            variant != 0 && Data().m_drawings.Contains(drawing_element::kBodyVariant + variant, -1);
        insert(variantStored ? drawing_element::kBodyVariant + variant : drawing_element::kBodyVariant,
               pose.body);
        insert(drawing_element::kBlockSetNoseGear, pose.noseGear);
        int lastFound = 0;
        for (std::size_t i = 0; i < pose.gearGroups.size(); ++i) {
            const int element = drawing_element::kBlockSetFirstGearGroup + static_cast<int>(i);
            if (Data().m_drawings.Contains(element, -1)) {
                lastFound = element;
            }
            insert(lastFound, pose.gearGroups[i]);
        }
        target.SetPenStyle(Style(style_key::kBlockSet));
        DrawServiceVehiclesByReference(target);
    }

    CMatrix3D overlay = pose.body;
    if (overlay.GetTranslation().z != 0.0) {
        overlay.Translate(0.0, 0.0, kOverlayLift);
    }
    CBlockDescriptor jetBlast;
    CSODefGadgetCadJetblast(Data().m_jetBlast, *this).Draw(jetBlast, Attr().m_styleSet, false);
    jetBlast.Transform(overlay);
    CBlockDescriptor clearance;
    DrawClearanceOutline(clearance);
    clearance.Transform(overlay);
    CBlockDescriptor zoneOutlines;
    CBlockDescriptor zoneFills;
    CBlockDescriptor engineOutlines;
    CBlockDescriptor engineFills;
    DrawEngineZones(zoneOutlines, zoneFills);
    DrawEngineOutlines(engineOutlines, engineFills);
    for (CBlockDescriptor* block : {&zoneOutlines, &zoneFills, &engineOutlines, &engineFills}) {
        block->Transform(overlay);
    }
    for (CBlockDescriptor* block :
         {&jetBlast, &clearance, &zoneFills, &engineFills, &zoneOutlines, &engineOutlines}) {
        target.AppendMoved(std::move(*block));
    }
    return true;
}

void CSODefCadAirplane::DrawServiceVehiclesByReference(CBlockDescriptor& target) const {
    // The layout lives in the modifiable calculation object; a read-only drawing has no vehicles.
    CSODefServiceLayout* layout =
        m_pModifiableCalc != nullptr ? m_pModifiableCalc->GetServiceLayout() : nullptr;
    if (layout == nullptr) {
        return;
    }
    // The vehicles are placed anew around the current pose. The service view places them in the
    // airplane's own frame and moves them by the body matrix itself, so the layout is handed back
    // with its former base pose and no placed vehicles: nothing placed here is moved twice there.
    const CMatrix3D formerBase = layout->GetBasePose();
    layout->SetBasePose(Pose().body);
    layout->GetPlaced().clear();
    CBlockDescriptor vehicles;
    if (CollectGadgetDrawings(*layout, vehicles, false, true)) {
        target.AppendMoved(std::move(vehicles));
    }
    layout->SetBasePose(formerBase);
    layout->GetPlaced().clear();
}
