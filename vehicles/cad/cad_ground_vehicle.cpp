/*
 * Shared drawing helpers for ground vehicles: each reads the calculation object's data and
 * attributes, places stored (element, view) drawings either as copied entities or as one
 * referencing insert, and restyles only the entities added after a recorded index. Room counts
 * such as PlanLayerRoom and PlanWheelRoom are meant to be taken before drawing, so that a block is
 * reserved once. AppendBlock and AppendLayers then move finished layers into a target. The free
 * placement functions build the matrices that put side-view blocks in the view plane.
 */
#include "vehicles/cad/cad_ground_vehicle.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "vehicles/cad/dimension_shapes.h"
#include "vehicles/cad/tyre_drawing.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/entity_ref.h"
#include "vehicles/library/obj_flag_test.h"

CSODefCadGroundVehicle::CSODefCadGroundVehicle(const CSODefCalcVehicle& calc, CSODefCalcVehicle* modifiable)
    : CSODefCadVehicle(modifiable, &calc, calc.GetData()) {}

const CSODefObjectInfo* CSODefCadGroundVehicle::GetObjectHandle() const {
    return &VehicleData().m_objectInfo;
}

int CSODefCadGroundVehicle::DisplayMode() const {
    // Attributes of any other kind give display mode 0.
    const auto* vehicleAttr = dynamic_cast<const CSODefAttrVehicle*>(&Attr());
    return vehicleAttr != nullptr ? vehicleAttr->m_displayMode : 0;
}

int CSODefCadGroundVehicle::CurrentMode() const {
    // Any positive alternate-view count overrides the display mode, whatever that mode is.
    return Attr().m_alternateView > 0 ? CSODefAttrVehicle::kDisplayModeAlternate : DisplayMode();
}

bool CSODefCadGroundVehicle::DrawsPlan() const {
    const int mode = CurrentMode();
    // Mode 4 draws the plan only when the object info does not ask for the block-reference view.
    return mode == CSODefAttrVehicle::kDisplayModePlan ||
           (mode == CSODefAttrVehicle::kDisplayModeAlternate && !HasBlockReferenceView());
}

bool CSODefCadGroundVehicle::HasBlockReferenceView() const {
    CSODefObjFlagTest test{&VehicleData().m_objectInfo, false, false};
    test.TestAltDrawing();
    return test.value;
}

bool CSODefCadGroundVehicle::HasStoredElement(int elementId, int view) const {
    // An entry that is found but holds no primitives counts as not stored.
    return !VehicleData().m_drawings.Find(elementId, view).primitives.prims.empty();
}

bool CSODefCadGroundVehicle::PlaceElement(CBlockDescriptor& block, int elementId, int view,
                                          bool expand) const {
    // Expanded placement can fail when nothing is stored; referenced placement always succeeds and
    // adds exactly one insert.
    if (expand) {
        bool found = false;
        const CBlockDescriptor& drawing = GetStoredDrawing(elementId, view, &found);
        if (!found) {
            return false;
        }
        for (const CCadEntity& entity : drawing.GetEntities()) {
            block.AddEntity(entity);
        }
        return true;
    }
    // The insert names the stored drawing by object handle, element and view, so none of its
    // entities are copied into the block.
    const CSODefEntityRef reference(VehicleData().m_objectInfo.Handle, elementId, view);
    block.AddInsert(CQM2DLocation(0.0, 0.0, 0.0), reference, std::string(), SCadStyle(), 1.0);
    return true;
}

bool CSODefCadGroundVehicle::GetStoredPolyline(int elementId, int view, CCadPolyLine& out) const {
    out = VehicleData().GetDrawingPolylines(elementId, view);
    return out.GetSegmentCount() > 0;
}

const CMatrix3D& CSODefCadGroundVehicle::PartMatrix(const CSODefCalcVehicle& calc, int type) const {
    // GetPartMatrix is called on a non-const object; for types 3 and 4 the returned reference can
    // be replaced by a later call, so callers read the value before asking again.
    return const_cast<CSODefCalcVehicle&>(calc).GetPartMatrix(type);
}

CMatrix3D CSODefCadGroundVehicle::CouplingMatrixAt(const SSODefCoupling& coupling,
                                                   const CSODefCalcVehicle& self) const {
    // Without a towed unit the matrix is the bare translation to the coupling point. Example: own
    // part-4 pitch 0.10 and towed part-3 pitch 0.04 turn it by 0.06 about y.
    CMatrix3D m(ToPoint3D(coupling));
    const CSODefCalcVehicle* rear = self.GetCoupling().rear;
    if (rear != nullptr) {
        // Both matrices are read into locals first: each call may replace what the other returned.
        const double own = PartMatrix(self, 4).GetAngleY();
        const double towed = PartMatrix(*rear, 3).GetAngleY();
        m.RotateY(own - towed);
    }
    return m;
}

bool CSODefCadGroundVehicle::DrawSecondOutline(int element, CBlockDescriptor& block, bool expand) const {
    // A missing element is reported as false even when its pen is inactive; an inactive pen gives
    // true before anything is placed.
    if (!HasStoredElement(element, drawing_view::kOutline)) {
        return false;
    }
    if (!OutlinePen().HasFill()) {
        return true;
    }
    // Recording the count first limits the restyle to the new entities. Example: a block holding 5
    // entities plus 3 placed restyles entities 5 to 7.
    const std::size_t first = block.GetCount();
    if (!PlaceElement(block, element, drawing_view::kOutline, expand)) {
        return false;
    }
    RestyleLayerFrom(block, first, LayerName(), OutlinePen());
    return true;
}

bool CSODefCadGroundVehicle::DrawSecondDetails(int element, CBlockDescriptor& block, bool expand) const {
    if (!HasStoredElement(element, drawing_view::kDetails)) {
        return false;
    }
    if (!IsActive(style_key::kDetail)) {
        return true;
    }
    const std::size_t first = block.GetCount();
    if (!PlaceElement(block, element, drawing_view::kDetails, expand)) {
        return false;
    }
    RestyleLayerFrom(block, first, LayerName(), Style(style_key::kDetail));
    return true;
}

bool CSODefCadGroundVehicle::DrawExtraLayerOf(int element, CBlockDescriptor& block) const {
    // Unlike the second outline and details, the pen is tested first, so an inactive key returns
    // true even when nothing is stored. The extra layer is always copied and never inserted.
    if (!IsActive(style_key::kExtra)) {
        return true;
    }
    bool found = false;
    const CBlockDescriptor& drawing = GetStoredDrawing(element, drawing_view::kExtra, &found);
    if (!found) {
        return false;
    }
    const std::size_t first = block.GetCount();
    for (const CCadEntity& entity : drawing.GetEntities()) {
        block.AddEntity(entity);
    }
    RestyleLayerFrom(block, first, LayerName(), Style(style_key::kExtra));
    return true;
}

void CSODefCadGroundVehicle::StyleAsOutline(CBlockDescriptor& block, std::size_t first) const {
    const SSODefDisplayAttr& display = Attr().m_display;
    RestyleLayerFrom(block, first, LayerName(), display.style);
    for (std::size_t i = first; i < block.GetCount(); ++i) {
        CCadEntity& entity = block.GetEntity(static_cast<int>(i));
        entity.SetSecondText(display.text);
        entity.GetGeometry().code = display.code;
    }
}

std::size_t CSODefCadGroundVehicle::StoredCount(int elementId, int view) const {
    // No found flag is asked for; a missing drawing answers a count of 0.
    return GetStoredDrawing(elementId, view, nullptr).GetCount();
}

bool CSODefCadGroundVehicle::AppendFullView(CBlockDescriptor& target, bool expand) const {
    // Drawing into a fresh block keeps DrawFullView from touching the target's earlier entities.
    // The block is appended even when drawing fails, so a failing view leaves the same entities as
    // it would in an empty block.
    CBlockDescriptor block;
    const bool drawn = DrawFullView(block, expand);
    target.AppendMoved(std::move(block));
    return drawn;
}

void TruncateBlock(CBlockDescriptor& block, std::size_t count) {
    // Asking to keep as many entities as the block holds, or more, leaves it unchanged.
    if (block.GetCount() <= count) {
        return;
    }
    // The block has no way to drop its tail: the kept entities move out and back in.
    CBlockDescriptor kept(count);
    for (std::size_t i = 0; i < count; ++i) {
        kept.AddEntity(std::move(block.GetEntity(static_cast<int>(i))));
    }
    // The flag word is saved before Clear and set again afterwards. Example: 7 entities with count
    // 4 move entities 0 to 3 out and back in, and drop 4 to 6.
    const std::uint16_t flags = block.GetFlags();
    block.Clear(0);
    block.AppendMoved(std::move(kept));
    block.SetFlags(flags);
}

std::size_t CSODefCadGroundVehicle::PlanLayerRoom(int mainElement, int secondElement) const {
    // Each term mirrors a layer that the drawing code adds. Example: a main outline of 10, a
    // second outline of 4 under a filling outline pen, and an active fill key with details and
    // extra inactive give 10 + 4 + 2 = 16.
    std::size_t room = StoredCount(mainElement, drawing_view::kOutline);
    if (OutlinePen().HasFill()) {
        room += StoredCount(secondElement, drawing_view::kOutline);
    }
    if (IsActive(style_key::kFill)) {
        room += 2;
    }
    if (IsActive(style_key::kDetail)) {
        room += StoredCount(mainElement, drawing_view::kDetails) +
                StoredCount(secondElement, drawing_view::kDetails);
    }
    if (IsActive(style_key::kExtra)) {
        room += StoredCount(mainElement, drawing_view::kExtra);
    }
    return room;
}

void RestyleLayer(CBlockDescriptor& block, const std::string& layer, const SCadStyle& pen) {
    block.SetLayerText(layer);
    block.SetPenStyle(pen);
}

void RestyleLayerFrom(CBlockDescriptor& block, std::size_t first, const std::string& layer,
                      const SCadStyle& pen) {
    for (std::size_t i = first; i < block.GetCount(); ++i) {
        CCadEntity& entity = block.GetEntity(static_cast<int>(i));
        entity.SetLayerText(layer);
        entity.SetPenStyle(pen);
    }
}

void AppendBlock(CBlockDescriptor& target, CBlockDescriptor&& block) {
    // A target that is empty and has flag word 0 takes the block whole. The block's flags are
    // zeroed first so that the target's flag word stays 0.
    if (target.IsEmpty() && target.GetFlags() == 0) {
        block.SetFlags(0);
        target = std::move(block);
    } else {
        target.AppendMoved(std::move(block));
    }
    // The moved-from block is reset so that it is empty on both paths.
    block = CBlockDescriptor();
}

namespace {

template <typename Layers, typename Layer>
void AppendAll(CBlockDescriptor& target, Layers& layers, Layer layerOf) {
    // The room counts the target's own entities plus every layer's.
    std::size_t room = target.GetCount();
    for (auto& layer : layers) {
        room += layerOf(layer).GetCount();
    }
    // Room for all of them at once, so no entity moves twice: an empty target takes over the first
    // layer's storage, which is made large enough first.
    if (target.IsEmpty() && target.GetFlags() == 0 && layers.size() > 0) {
        // The first layer becomes the target's storage on its first AppendBlock, so the
        // reservation goes to that layer rather than to the target.
        layerOf(*layers.begin()).Reserve(room);
    } else {
        target.Reserve(room);
    }
    for (auto& layer : layers) {
        AppendBlock(target, std::move(layerOf(layer)));
    }
}

}  // namespace

void AppendLayers(CBlockDescriptor& target, std::initializer_list<CBlockDescriptor*> layers) {
    AppendAll(target, layers, [](CBlockDescriptor* layer) -> CBlockDescriptor& { return *layer; });
}

void AppendLayers(CBlockDescriptor& target, std::vector<CBlockDescriptor>& layers) {
    AppendAll(target, layers, [](CBlockDescriptor& layer) -> CBlockDescriptor& { return layer; });
}

std::size_t PlanWheelRoom(std::initializer_list<const std::vector<CSODefGearGroup>*> lists) {
    std::size_t room = 0;
    // Each list pointer is dereferenced, so every entry must point at a vector.
    for (const std::vector<CSODefGearGroup>* sets : lists) {
        for (const CSODefGearGroup& set : *sets) {
            room += CountTyresPlanEntities(set);
        }
    }
    return room;
}

void ReserveWheels(CBlockDescriptor& block,
                   std::initializer_list<const std::vector<CSODefGearGroup>*> lists) {
    block.Reserve(block.GetCount() + PlanWheelRoom(lists));
}

CMatrix3D PlacementAt(double x, double y, double angle) {
    // The translation is set first and the rotation applied after it. With angle 0 the result is
    // the plain translation, for example (2, 3).
    CMatrix3D m;
    m.ResetToTranslation(x, y);
    m.RotateZ(angle);
    return m;
}

CMatrix3D SidePlacement(const CMatrix3D& matrix, double angle) {
    // The pose's x and z translations (column 3, rows 0 and 2) become the view's x and y.
    return PlacementAt(matrix(0, 3), matrix(2, 3), angle);
}

void PlaceInSideView(CBlockDescriptor& block, const CMatrix3D& pose) {
    // Example: a pose turned 3.0 rad about z exceeds pi / 2 (about 1.571) and is mirrored before
    // the slope turn.
    if (std::fabs(pose.GetAngleZ()) > std::numbers::pi / 2.0) {
        block.Mirror(1);
    }
    block.Transform(SidePlacement(pose, -pose.GetAngleY()));
}

bool CSODefCadGroundVehicle::AppendLayersAtPartMatrices(const CCadBlockList& layers,
                                                        CBlockDescriptor& target) const {
    std::vector<CMatrix3D> matrices;
    if (!GetPartMatrices(matrices)) {
        return false;
    }
    // Each shared layer block is transformed in place, and the pairing stops at the shorter list.
    // False comes only from GetPartMatrices.
    for (std::size_t k = 0; k < layers.size() && k < matrices.size(); ++k) {
        layers[k]->Transform(matrices[k]);
        target.Append(*layers[k]);
    }
    return true;
}

bool CSODefCadGroundVehicle::BuildOffsetOutlineShape(int mainElement, int secondElement, double distance,
                                                     double tolerance, SPartShape& out) const {
    bool found = false;
    // out.shape takes whatever the store answers for the main element, whether or not it is found.
    // Label points from both offsets are added to those out already holds.
    out.shape = GetStoredDrawing(mainElement, drawing_view::kOutline, &found);
    if (found) {
        OffsetShapeOutline(out.shape, distance, tolerance, out.labelPoints);
    }
    bool secondFound = false;
    CBlockDescriptor second = GetStoredDrawing(secondElement, drawing_view::kOutline, &secondFound);
    if (secondFound) {
        OffsetShapeOutline(second, distance, tolerance, out.labelPoints);
        out.shape.AppendMoved(std::move(second));
    }
    return found || secondFound;
}
