// The airplane's layer drawings (one block per placing matrix), the alternate view's block-set
// layers and the pilot's-eye marker.
#include <numbers>

#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/gadget_jetblast.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/entity_ref.h"

namespace {

constexpr double kJetBlastLift = 0.2;  // jet blast over the body symbol

// Value codes of the pilot's-eye point (x, y) in the airplane's frame, for the vehicle itself.
constexpr int kPilotEyeXCode = 13;
constexpr int kPilotEyeYCode = 14;
constexpr int kVehiclePart = 16;
constexpr double kPilotEyeRadius = 0.6;
constexpr double kPilotEyeTextHeight = 0.54;
constexpr double kPilotEyeTextRotation = 3.0 * std::numbers::pi / 2.0;  // -pi/2 normalised

std::shared_ptr<CBlockDescriptor> NewBlock() {
    return std::make_shared<CBlockDescriptor>();
}

void AddBlockSetInsert(CBlockDescriptor& block, const CVehHandle& handle, int element,
                       const SCadStyle& style) {
    block.AddInsertMatrix(CMatrix3D(), CSODefEntityRef(handle, element, drawing_view::kBlockSet),
                          std::string(), style);
}

}  // namespace

bool CSODefCadAirplane::GetLayerDrawings(TCadBlockList& drawings) const {
    drawings.clear();
    const int mode = EffectiveMode();
    if (mode == CSODefAttrVehicle::kDisplayModeAlternate) {
        return GetBlockSetLayers(drawings);
    }
    if (mode != CSODefAttrVehicle::kDisplayModePlan) {
        return true;
    }
    CBlockDescriptor outline;
    CBlockDescriptor details;
    CBlockDescriptor gearDetails;
    CBlockDescriptor fill;
    CBlockDescriptor extra;
    CBlockDescriptor jetBlast;
    CBlockDescriptor mainGear;
    const SCadStyle wheelStyle = Style(style_key::kWheels);
    const CSODefGadgetCadJetblast gadget(Data().m_jetBlast, *this);
    if (!DrawPlanOutline(outline, false) || !DrawPlanDetails(details, false) ||
        !DrawGearDetails(gearDetails) || !DrawPlanFill(fill) || !DrawPlanExtraLayers(extra) ||
        !gadget.Draw(jetBlast, Attr().m_styleSet, false) ||
        !DrawWheelGroup(1, mainGear, wheelStyle, wheelStyle)) {
        return false;
    }
    auto body = NewBlock();
    for (CBlockDescriptor* layer : {&fill, &details, &gearDetails, &extra, &outline, &jetBlast, &mainGear}) {
        body->AppendMoved(std::move(*layer));
    }
    drawings.push_back(std::move(body));
    return GetGearLayerDrawings(drawings);
}

bool CSODefCadAirplane::GetGearLayerDrawings(TCadBlockList& drawings) const {
    const SCadStyle wheelStyle = Style(style_key::kWheels);
    if (!wheelStyle.HasFill()) {
        return true;
    }
    const SCadStyle& pen = Attr().m_display.style;
    auto noseGear = NewBlock();
    if (!DrawWheelGroup(0, *noseGear, wheelStyle, pen)) {
        return false;
    }
    drawings.push_back(std::move(noseGear));
    for (std::size_t group = 2; group < Data().m_wheelSets.sets.size(); ++group) {
        auto block = NewBlock();
        DrawWheelGroup(group, *block, wheelStyle, pen);
        drawings.push_back(std::move(block));
    }
    return true;
}

bool CSODefCadAirplane::GetBlockSetLayers(TCadBlockList& drawings) const {
    const CVehHandle& handle = Data().m_objectInfo.Handle;
    const CSODefDrawingStore& store = Data().m_drawings;
    auto body = NewBlock();
    AddBlockSetInsert(*body, handle, drawing_element::kBlockSetBody, SCadStyle());
    const int variant = Attr().GetViewOptionValue();
    if (variant > 0 && store.Contains(drawing_element::kBodyVariant + variant, -1)) {
        AddBlockSetInsert(*body, handle, drawing_element::kBodyVariant + variant, SCadStyle());
    } else {
        AddBlockSetInsert(*body, handle, drawing_element::kBodyVariant, Style(style_key::kBlockSet));
    }
    CBlockDescriptor jetBlast;
    const CSODefGadgetCadJetblast gadget(Data().m_jetBlast, *this);
    if (gadget.Draw(jetBlast, Attr().m_styleSet, false)) {
        CMatrix3D lift;
        lift.Translate(0.0, 0.0, kJetBlastLift);
        jetBlast.Transform(lift);
        body->AppendMoved(std::move(jetBlast));
    }
    auto noseGear = NewBlock();
    AddBlockSetInsert(*noseGear, handle, drawing_element::kBlockSetNoseGear, SCadStyle());
    drawings.push_back(std::move(body));
    drawings.push_back(std::move(noseGear));
    int lastFound = 0;
    for (std::size_t k = 0; k < Pose().gearGroups.size(); ++k) {
        const int element = drawing_element::kBlockSetFirstGearGroup + static_cast<int>(k);
        if (store.Contains(element, -1)) {
            lastFound = element;
        }
        auto group = NewBlock();
        AddBlockSetInsert(*group, handle, lastFound, SCadStyle());
        drawings.push_back(std::move(group));
    }
    return true;
}

bool CSODefCadAirplane::DrawPilotEyeMarker(CBlockDescriptor& target) const {
    const CSODefAttrAirplane& attr = Attr();
    if (attr.m_outlineState != 2) {
        return true;
    }
    const CQM2DPoint eye(Data().GetValue(kPilotEyeXCode, kVehiclePart),
                         Data().GetValue(kPilotEyeYCode, kVehiclePart));
    target.AddCircle(kPilotEyeRadius, eye, attr.m_outlineStyle, attr.m_labelText);
    target.AddText(kPilotEyeTextHeight, eye, kPilotEyeTextRotation, "PE", attr.m_outlineStyle,
                   attr.m_labelText);
    return true;
}
