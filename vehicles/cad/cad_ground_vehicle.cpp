#include "vehicles/cad/cad_ground_vehicle.h"

#include "vehicles/cad/dimension_shapes.h"
#include "vehicles/library/entity_ref.h"

CSODefCadGroundVehicle::CSODefCadGroundVehicle(const CSODefCalcVehicle& calc, CSODefCalcVehicle* modifiable)
    : CSODefCadVehicle(modifiable, &calc) {}

const CBlockDescriptor& CSODefCadGroundVehicle::GetStoredDrawing(int elementId, int kind, bool* found) const {
    const CBlockDescriptor& drawing = VehicleData().GetDrawing(elementId, kind);
    if (found != nullptr) {
        *found = !drawing.IsEmpty();
    }
    return drawing;
}

const CSODefObjectInfo* CSODefCadGroundVehicle::GetObjectHandle() const {
    return &VehicleData().m_objectInfo;
}

int CSODefCadGroundVehicle::DisplayMode() const {
    const auto* vehicleAttr = dynamic_cast<const CSODefAttrVehicle*>(&Attr());
    return vehicleAttr != nullptr ? vehicleAttr->m_displayMode : 0;
}

int CSODefCadGroundVehicle::CurrentMode() const {
    return Attr().m_alternateView > 0 ? CSODefAttrVehicle::kDisplayModeAlternate : DisplayMode();
}

bool CSODefCadGroundVehicle::HasStoredElement(int elementId, int view) const {
    return !VehicleData().m_drawings.Find(elementId, view).primitives.prims.empty();
}

bool CSODefCadGroundVehicle::PlaceElement(CBlockDescriptor& block, int elementId, int view,
                                          bool expand) const {
    if (expand) {
        bool found = false;
        const CBlockDescriptor& drawing = GetStoredDrawing(elementId, view, &found);
        if (!found) {
            return false;
        }
        CBlockDescriptor copy = drawing;
        block.Append(copy);
        return true;
    }
    const CSODefEntityRef reference(VehicleData().m_objectInfo.Handle, elementId, view);
    block.AddInsert(CQM2DLocation(0.0, 0.0, 0.0), reference, std::string(), SCadStyle(), 1.0);
    return true;
}

bool CSODefCadGroundVehicle::GetStoredPolyline(int elementId, int view, CCadPolyLine& out) const {
    out = VehicleData().GetDrawingPolylines(elementId, view);
    return out.GetSegmentCount() > 0;
}

const CMatrix3D& CSODefCadGroundVehicle::PartMatrix(const CSODefCalcVehicle& calc, int type) const {
    return const_cast<CSODefCalcVehicle&>(calc).GetPartMatrix(type);
}

bool CSODefCadGroundVehicle::DrawSecondOutline(int element, CBlockDescriptor& block, bool expand) const {
    if (!HasStoredElement(element, kOutlineView)) {
        return false;
    }
    if (!OutlinePen().HasFill()) {
        return true;
    }
    if (!PlaceElement(block, element, kOutlineView, expand)) {
        return false;
    }
    RestyleLayer(block, LayerName(), OutlinePen());
    return true;
}

bool CSODefCadGroundVehicle::DrawSecondDetails(int element, CBlockDescriptor& block, bool expand) const {
    if (!HasStoredElement(element, kDetailView)) {
        return false;
    }
    if (!IsActive(kDetailKey)) {
        return true;
    }
    if (!PlaceElement(block, element, kDetailView, expand)) {
        return false;
    }
    RestyleLayer(block, LayerName(), Style(kDetailKey));
    return true;
}

bool CSODefCadGroundVehicle::DrawExtraLayerOf(int element, CBlockDescriptor& block) const {
    if (!IsActive(kExtraKey)) {
        return true;
    }
    bool found = false;
    CBlockDescriptor copy = GetStoredDrawing(element, kExtraView, &found);
    if (!found) {
        return false;
    }
    RestyleLayer(copy, LayerName(), Style(kExtraKey));
    block.Append(copy);
    return true;
}

void CSODefCadGroundVehicle::StyleAsOutline(CBlockDescriptor& block) const {
    const SSODefDisplayAttr& display = Attr().m_display;
    RestyleLayer(block, LayerName(), display.style);
    block.SetSecondText(display.text);
    block.SetEntityCode(display.code);
}

void RestyleLayer(CBlockDescriptor& block, const std::string& layer, const SCadStyle& pen) {
    block.SetLayerText(layer);
    block.SetPenStyle(pen);
}

void AppendBlock(CBlockDescriptor& target, CBlockDescriptor&& block) {
    if (target.IsEmpty() && target.GetFlags() == 0) {
        block.AssignHeader(target);
        target = std::move(block);
    } else {
        target.Append(block);
    }
    block = CBlockDescriptor();
}

CMatrix3D PlacementAt(double x, double y, double angle) {
    CMatrix3D m;
    m.ResetToTranslation(x, y);
    m.RotateZ(angle);
    return m;
}

CMatrix3D SidePlacement(const CMatrix3D& matrix, double angle) {
    return PlacementAt(matrix(0, 3), matrix(2, 3), angle);
}

bool CSODefCadGroundVehicle::AppendLayersAtPartMatrices(const CCadBlockList& layers,
                                                        CBlockDescriptor& target) const {
    std::vector<CMatrix3D> matrices;
    if (!GetPartMatrices(matrices)) {
        return false;
    }
    for (std::size_t k = 0; k < layers.size() && k < matrices.size(); ++k) {
        layers[k]->Transform(matrices[k]);
        target.Append(*layers[k]);
    }
    return true;
}

bool CSODefCadGroundVehicle::BuildOffsetOutlineShape(int mainElement, int secondElement, double distance,
                                                     double tolerance, SPartShape& out) const {
    bool found = false;
    out.shape = GetStoredDrawing(mainElement, kOutlineView, &found);
    if (found) {
        OffsetShapeOutline(out.shape, distance, tolerance, out.labelPoints);
    }
    bool secondFound = false;
    CBlockDescriptor second = GetStoredDrawing(secondElement, kOutlineView, &secondFound);
    if (secondFound) {
        OffsetShapeOutline(second, distance, tolerance, out.labelPoints);
        out.shape.Append(second);
    }
    return found || secondFound;
}
