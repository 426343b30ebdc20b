/*
 * Implements the drawing steps the aircraft drawings share: reading the drawn object's header,
 * choosing the display mode, looking up item styles, referencing a stored drawing by one insert,
 * and drawing the stored front and side elevations. Each elevation is first drawn in the body
 * frame by DrawStoredElevation, using the outline pen and the detail and fill styles. It is then
 * placed: the front by the body matrix, the side by PlaceSideElevation.
 */
#include "vehicles/cad/cad_aircraft.h"

#include <string>

#include "vehicles/cad/elevation_drawing.h"
#include "vehicles/library/data_vehicle.h"
#include "vehicles/library/drawing_numbers.h"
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
    // Placing happens only after a successful draw; on false the target is returned untransformed.
    target.Transform(BodyMatrix());
    return true;
}

int CSODefCadAircraft::EffectiveMode() const {
    // Any positive alternate-view value overrides the display mode; zero or negative keeps
    // m_displayMode.
    return m_attr.m_alternateView > 0 ? CSODefAttrVehicle::kDisplayModeAlternate : m_attr.m_displayMode;
}

SCadStyle CSODefCadAircraft::Style(int key) const {
    const auto& styles = m_attr.GetItemStyles();
    const auto it = styles.find(key);
    // A missing key yields a default SCadStyle, which callers treat as unset through HasFill.
    return it != styles.end() ? it->second : SCadStyle();
}

void CSODefCadAircraft::AddInsert(CBlockDescriptor& block, int elementId, int view) const {
    const CSODefEntityRef reference(GetCalcVehicle()->GetData().m_objectInfo.Handle, elementId, view);
    // An identity matrix, so the reference sits at the origin of the block it is added to.
    block.AddInsertMatrix(CMatrix3D(), reference, std::string(), SCadStyle());
}

bool CSODefCadAircraft::DrawElevation(int element, CBlockDescriptor& target, bool expand) const {
    const SElevationStyles styles{m_attr.m_display.style, Style(style_key::kDetail), Style(style_key::kFill)};
    return DrawStoredElevation(GetCalcVehicle()->GetData(), element, styles, expand, target);
}

bool CSODefCadAircraft::DrawFrontElevation(CBlockDescriptor& target, bool expand) const {
    if (!DrawElevation(drawing_element::kFrontElevation, target, expand)) {
        return false;
    }
    target.Transform(BodyMatrix());
    return true;
}

bool CSODefCadAircraft::DrawSideElevation(CBlockDescriptor& target, bool expand) const {
    if (!DrawElevation(drawing_element::kSideElevation, target, expand)) {
        return false;
    }
    PlaceSideElevation(BodyMatrix(), target);
    return true;
}
