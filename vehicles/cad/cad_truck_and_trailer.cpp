/*
 * Holds the drawing steps a truck and a trailer share for an axle group g: stored body, side,
 * second-part and contour elements are placed, restyled and merged into plan and side layers, with
 * the rear coupling device and wheels added per group. DrawView picks the plan view, the side
 * elevation or the block-reference view from the current display mode. The subclass supplies the
 * room count, the direct and layered plan views, the side elevation, the block-set layers and the
 * per-group wheel, fill and contour hooks. FullViewRoom is meant to be asked before
 * AppendFullView, which draws into room reserved from it without reserving any itself. Dimension
 * shapes and a placed-box hit test complete the shared code.
 */
#include "vehicles/cad/cad_truck_and_trailer.h"

#include <numbers>

#include "geometry/box2d.h"
#include "geometry/plane_distance.h"
#include "vehicles/cad/dimension_request.h"
#include "vehicles/cad/dimension_shapes.h"
#include "vehicles/cad/tyre_drawing.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/entity_ref.h"

namespace {

constexpr int kRearCouplingPart = 0x10000;

}  // namespace

// The device elements name the stored element that draws the rear coupling device in the side view
// and the one that holds its block-set symbol.
CSODefCadTruckAndTrailer::CSODefCadTruckAndTrailer(const CSODefCalcVehicle& calc,
                                                   CSODefCalcVehicle* modifiable,
                                                   const SDeviceElements& device)
    : CSODefCadGroundVehicle(calc, modifiable), m_device(device) {}

// Appends an empty layer and returns it, so callers draw straight into the list's last entry.
std::shared_ptr<CBlockDescriptor> CSODefCadTruckAndTrailer::NewLayer(CCadBlockList& out) {
    out.push_back(std::make_shared<CBlockDescriptor>());
    return out.back();
}

// --- Views -------------------------------------------------------------------------------------------

bool CSODefCadTruckAndTrailer::DrawView(CBlockDescriptor& target, bool expand) const {
    // A drawing that is not ready draws nothing and still reports success.
    if (!IsReady()) {
        return true;
    }
    switch (CurrentMode()) {
        case 1:
            return DrawPlanView(target, expand);
        case 3:
            return DrawSideElevation(target, expand);
        case 4:
            // Mode 4 falls back to the plan view when there is no block-reference view. Modes
            // other than 1, 3 and 4 fail.
            return HasBlockReferenceView() ? DrawBlockReferenceView(target) : DrawPlanView(target, expand);
        default:
            return false;
    }
}

std::size_t CSODefCadTruckAndTrailer::FullViewRoom() const {
    // No room is asked when the plan view is not drawn or the drawing is not ready, the same cases
    // in which AppendFullView adds no plan entities of its own.
    return DrawsPlan() && IsReady() ? PlanRoom() : 0;
}

bool CSODefCadTruckAndTrailer::AppendFullView(CBlockDescriptor& target, bool expand) const {
    if (!IsReady()) {
        return true;
    }
    if (!DrawsPlan()) {
        return CSODefCadGroundVehicle::AppendFullView(target, expand);
    }
    // The caller made room from FullViewRoom.
    return DrawPlanViewFrom(target, expand, target.GetCount(), false);
}

bool CSODefCadTruckAndTrailer::DrawPlanView(CBlockDescriptor& target, bool expand) const {
    // A fresh target, empty and without flags, takes the direct path, which reserves room and
    // writes from index 0. Anything else takes the layered path.
    if (!target.IsEmpty() || target.GetFlags() != 0) {
        return DrawPlanViewInLayers(target, expand);
    }
    return DrawPlanViewFrom(target, expand, 0, true);
}

bool CSODefCadTruckAndTrailer::DrawBlockReferenceView(CBlockDescriptor& target) const {
    CCadBlockList layers;
    return GetBlockSetLayers(layers) && AppendLayersAtPartMatrices(layers, target);
}

// --- Layers of a group -------------------------------------------------------------------------------

bool CSODefCadTruckAndTrailer::DrawPlanOutline(int g, CBlockDescriptor& block, bool expand,
                                               std::size_t first) const {
    // When the body outline is missing, the second part's outline decides the result. When it is
    // present, the result is true whatever the second part does, and either way only entities from
    // first on are styled as outline.
    bool result = true;
    if (!HasStoredElement(Element(g, kBody), drawing_view::kOutline)) {
        result = DrawSecondOutline(Element(g, kSecondBody), block, expand);
    } else {
        // The second part adds nothing when it fails.
        PlaceElement(block, Element(g, kBody), drawing_view::kOutline, expand);
        DrawSecondOutline(Element(g, kSecondBody), block, expand);
    }
    StyleAsOutline(block, first);
    return result;
}

bool CSODefCadTruckAndTrailer::DrawPlanDetails(int g, CBlockDescriptor& block, bool expand,
                                               std::size_t first) const {
    if (!HasStoredElement(Element(g, kBody), drawing_view::kDetails)) {
        return DrawSecondDetails(Element(g, kSecondBody), block, expand);
    }
    // The detail style matters only once the body has stored details. Without them, the second
    // part's details are drawn whatever that style says.
    if (!IsActive(style_key::kDetail)) {
        return true;
    }
    PlaceElement(block, Element(g, kBody), drawing_view::kDetails, expand);
    DrawSecondDetails(Element(g, kSecondBody), block, expand);
    // Restyling from first leaves entities drawn before this call, such as the fill, in their own
    // style.
    RestyleLayerFrom(block, first, LayerName(), Style(style_key::kDetail));
    return true;
}

bool CSODefCadTruckAndTrailer::DrawPlanExtraLayer(int g, CBlockDescriptor& block) const {
    return DrawExtraLayerOf(Element(g, kBody), block);
}

bool CSODefCadTruckAndTrailer::DrawSideOutline(int g, CBlockDescriptor& block, bool expand) const {
    if (!HasStoredElement(Element(g, kSide), drawing_view::kOutline)) {
        return DrawSecondOutline(Element(g, kSecondSide), block, expand);
    }
    PlaceElement(block, Element(g, kSide), drawing_view::kOutline, expand);
    // The second outline draws into its own block, so a failing second part adds nothing to this
    // one.
    CBlockDescriptor second;
    if (DrawSecondOutline(Element(g, kSecondSide), second, expand)) {
        block.AppendMoved(std::move(second));
    }
    // The side device hook runs before restyling, so its entities take the same pen. The base hook
    // adds nothing, and the trailer overrides it.
    AddSideDevice(g, drawing_view::kOutline, block, expand);
    RestyleLayer(block, LayerName(), OutlinePen());
    return true;
}

bool CSODefCadTruckAndTrailer::DrawSideDetails(int g, CBlockDescriptor& block, bool expand) const {
    if (!HasStoredElement(Element(g, kSide), drawing_view::kDetails)) {
        return DrawSecondDetails(Element(g, kSecondSide), block, expand);
    }
    if (!IsActive(style_key::kDetail)) {
        return true;
    }
    PlaceElement(block, Element(g, kSide), drawing_view::kDetails, expand);
    CBlockDescriptor second;
    if (DrawSecondDetails(Element(g, kSecondSide), second, expand)) {
        block.AppendMoved(std::move(second));
    }
    AddSideDevice(g, drawing_view::kDetails, block, expand);
    RestyleLayer(block, LayerName(), Style(style_key::kDetail));
    return true;
}

// This default hook adds no device entities.
void CSODefCadTruckAndTrailer::AddSideDevice(int, int, CBlockDescriptor&, bool) const {}

bool CSODefCadTruckAndTrailer::DrawSideExtraLayer(int g, CBlockDescriptor& block) const {
    return DrawExtraLayerOf(Element(g, kSide), block);
}

bool CSODefCadTruckAndTrailer::DrawSideWheels(int g, CBlockDescriptor& block) const {
    if (!IsActive(style_key::kWheels)) {
        return true;
    }
    const bool filled = IsActive(style_key::kFill);
    // k counts only this group's wheels, so its n-th wheel takes the n-th axle matrix. With
    // entries in groups 0, 1, 0 and g = 0, the third entry uses axles[1], and a wheel beyond the
    // axle list is drawn at the identity matrix.
    const std::vector<CMatrix3D>& axles = GroupAxles(g);
    std::size_t k = 0;
    for (const SSODefWheelEntry& entry : WheelEntries()) {
        if (!IsInGroup(entry, g)) {
            continue;
        }
        CSODefGadgetDataWheel wheel;
        // A wheel id the vehicle data cannot resolve fails the whole side wheel layer.
        if (!VehicleData().GetWheel(entry.wheelId, wheel)) {
            return false;
        }
        const CMatrix3D placement = k < axles.size() ? axles[k] : CMatrix3D();
        CBlockDescriptor drawn;
        if (!DrawTyresSide(wheel, drawn, placement, Style(style_key::kWheels), Style(style_key::kWheels),
                           filled, LayerName())) {
            return false;
        }
        block.AppendMoved(std::move(drawn));
        ++k;
    }
    return true;
}

// --- Rear coupling device ----------------------------------------------------------------------------

const SSODefCoupling& CSODefCadTruckAndTrailer::RearCoupling() const {
    return VehicleData().GetCoupling(false, kRearCouplingPart);
}

bool CSODefCadTruckAndTrailer::HasCouplingDevice(int mode, int g) const {
    // A negative extra drawing value on the rear coupling means no device in any mode.
    if (RearCoupling().extraDrawing < 0.0f) {
        return false;
    }
    // Mode 0 stands for the current display mode. The side view needs the device element's
    // outline, the alternate view needs its block-set symbol, and every other mode has no device.
    switch (mode == 0 ? CurrentMode() : mode) {
        case CSODefAttrVehicle::kDisplayModeSide:
            return HasStoredElement(Element(g, m_device.device), drawing_view::kOutline);
        case CSODefAttrVehicle::kDisplayModeAlternate:
            return HasStoredElement(Element(g, m_device.symbol), drawing_view::kBlockSet);
        default:
            return false;
    }
}

CMatrix3D CSODefCadTruckAndTrailer::GetCouplingMatrix() const {
    return CouplingMatrixAt(RearCoupling(), GetCalc());
}

bool CSODefCadTruckAndTrailer::DrawCouplingOutline(int g, CBlockDescriptor& block, bool expand) const {
    const int element = Element(g, m_device.device);
    // The call fails, and leaves the pen alone, when the element has no outline or cannot be
    // placed.
    if (!HasStoredElement(element, drawing_view::kOutline) ||
        !PlaceElement(block, element, drawing_view::kOutline, expand)) {
        return false;
    }
    block.SetPenStyle(OutlinePen());
    return true;
}

bool CSODefCadTruckAndTrailer::DrawCouplingDetails(int g, CBlockDescriptor& block, bool expand) const {
    const int element = Element(g, m_device.device);
    // Details need a stored detail drawing and the detail style on; otherwise nothing is drawn and
    // the call fails.
    if (!HasStoredElement(element, drawing_view::kDetails) || !IsActive(style_key::kDetail) ||
        !PlaceElement(block, element, drawing_view::kDetails, expand)) {
        return false;
    }
    block.SetPenStyle(Style(style_key::kDetail));
    return true;
}

void CSODefCadTruckAndTrailer::AddCouplingDeviceLayer(int g, CCadBlockList& out) const {
    if (!HasCouplingDevice(0, g)) {
        return;
    }
    // The layer is added before drawing, so it stays in the list even if the outline draws
    // nothing. Details join it only when they are drawn.
    auto device = NewLayer(out);
    DrawCouplingOutline(g, *device, false);
    CBlockDescriptor details;
    if (DrawCouplingDetails(g, details, false)) {
        device->AppendMoved(std::move(details));
    }
}

// --- Layer lists -------------------------------------------------------------------------------------

bool CSODefCadTruckAndTrailer::AddPlanGroupLayers(int g, CCadBlockList& out) const {
    CBlockDescriptor fill;
    CBlockDescriptor details;
    CBlockDescriptor outline;
    // Fill, details and outline must all succeed, and they merge into one group layer in that
    // order.
    if (!DrawPlanFill(g, fill) || !DrawPlanDetails(g, details, false) ||
        !DrawPlanOutline(g, outline, false)) {
        return false;
    }
    auto group = std::make_shared<CBlockDescriptor>();
    for (CBlockDescriptor* layer : {&fill, &details, &outline}) {
        group->AppendMoved(std::move(*layer));
    }
    // Fixed wheels join the group layer, and steered wheels follow it as separate layers.
    if (IsActive(style_key::kWheels) && !DrawFixedWheelLayer(g, *group)) {
        return false;
    }
    out.push_back(group);
    return AddSteeredWheelLayers(g, out);
}

bool CSODefCadTruckAndTrailer::AddPlanWheelLayers(const std::vector<CSODefGearGroup>& sets,
                                                  CCadBlockList& out) const {
    if (!IsActive(style_key::kWheels)) {
        return true;
    }
    for (const CSODefGearGroup& set : sets) {
        // Each gear set gets its own unplaced layer, and a failure stops at the set that failed.
        if (!DrawTyresPlan(set, *NewLayer(out), Style(style_key::kWheels), OutlinePen(),
                           IsActive(style_key::kFill), LayerName())) {
            return false;
        }
    }
    return true;
}

bool CSODefCadTruckAndTrailer::AddSideWheelLayers(int g, CCadBlockList& out) const {
    if (!IsActive(style_key::kWheels)) {
        return true;
    }
    for (const SSODefWheelEntry& entry : WheelEntries()) {
        if (!IsInGroup(entry, g)) {
            continue;
        }
        CSODefGadgetDataWheel wheel;
        if (!VehicleData().GetWheel(entry.wheelId, wheel) ||
            !DrawTyresSide(wheel, *NewLayer(out), CMatrix3D(), Style(style_key::kWheels),
                           Style(style_key::kWheels), IsActive(style_key::kFill), LayerName())) {
            return false;
        }
    }
    return true;
}

void CSODefCadTruckAndTrailer::AddWheelSymbolLayers(int firstElement,
                                                    const std::vector<CSODefGearGroup>& sets,
                                                    std::size_t count, SWheelSymbolMemory& memory,
                                                    CCadBlockList& out) const {
    const CVehHandle handle = VehicleData().m_objectInfo.Handle;
    const SCadStyle pen = Style(style_key::kBlockSet);
    const CSODefDrawingStore& store = VehicleData().m_drawings;
    // Wheel j looks for its own symbol at firstElement + j. When found, that symbol becomes the
    // remembered one together with its y; otherwise the last remembered symbol is reused, turned
    // half a turn when the wheel lies on the other side of y = 0. A symbol at y = 1.2 followed by
    // a wheel without one at y = -1.2 gives 1.2 × -1.2 < 0, so that insert is turned by pi, while
    // a wheel at y = 0 is never turned.
    for (std::size_t j = 0; j < count; ++j) {
        const int element = firstElement + static_cast<int>(j);
        const double y = j < sets.size() ? sets[j].y : 0.0;
        int symbol = memory.element;
        double heading = 0.0;
        if (store.Contains(element, -1)) {
            symbol = element;
            memory = {element, y};
        } else if (y * memory.y < 0.0) {
            heading = std::numbers::pi;
        }
        NewLayer(out)->AddInsert(CQM2DLocation(0.0, 0.0, heading),
                                 CSODefEntityRef(handle, symbol, drawing_view::kBlockSet), std::string(), pen,
                                 1.0);
    }
}

// --- Dimension shapes and hit test -------------------------------------------------------------------

bool CSODefCadTruckAndTrailer::GetPartShape(const int& part, const CSODefSxeUserData& entry,
                                            const CSim5Envelope* context, SPartShape& out) {
    (void)context;
    // Only dimension shape requests are answered, and entry.values[3] is passed on as the shape
    // value.
    if (!IsDimensionShapeRequest(entry)) {
        return false;
    }
    out.value = entry.values[3];
    const double margin = GetShapeDistance(entry);
    const double tolerance = GetShapeTolerance(entry);
    int g = 0;
    switch (entry.code) {
        case 302: {
            if (!GetContourGroup(part, g)) {
                return false;
            }
            // The contour element is used when it has a stored outline, otherwise the body, and
            // either is grown by the margin together with the second body.
            const int contour = HasStoredElement(Element(g, kContour), drawing_view::kOutline)
                                    ? Element(g, kContour)
                                    : Element(g, kBody);
            if (!BuildOffsetOutlineShape(contour, Element(g, kSecondBody), margin, tolerance, out)) {
                return false;
            }
            break;
        }
        case 301: {
            // The wheel shape gets scale and closed set even when nothing was built, and the call
            // returns the builder's own result.
            const bool built = BuildWheelShape(part, margin, out);
            out.scale = 0.5;
            out.closed = 1;
            return built;
        }
        case 303:
            // The side shape uses the side elements with no margin, only the tolerance.
            if (!GetContourGroup(part, g) ||
                !BuildOffsetOutlineShape(Element(g, kSide), Element(g, kSecondSide), 0.0, tolerance, out)) {
                return false;
            }
            break;
        default:
            return false;
    }
    out.scale = 0.5;
    out.closed = 1;
    return true;
}

bool CSODefCadTruckAndTrailer::IsInPlacedBox(const SBox2D& box, const CMatrix3D& placement,
                                             const CQM2DPoint& point) {
    // The box corners become a polygon placed by the matrix, so a turned vehicle is tested against
    // its turned box rather than an axis-aligned one.
    std::vector<CPoint2D> polygon = box.ToPolygon();
    TransformPoints(polygon, placement);
    return plane::InsideOutline(CPoint2D(point.x, point.y), polygon);
}
