#include "vehicles/cad/cad_helicopter.h"

#include <cmath>
#include <numbers>

#include "geometry/box2d.h"
#include "vehicles/cad/elevation_drawing.h"
#include "vehicles/cad/helicopter_ground_areas.h"
#include "vehicles/cad/tyre_drawing.h"
#include "vehicles/library/entity_ref.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr int kPlanElement = 1;
constexpr int kSideElement = 8;
constexpr int kFrontElement = 9;
constexpr int kOutlineView = 5;
constexpr int kDetailView = 4;
constexpr int kFillView = 100;
constexpr int kExtraView = 7;
constexpr int kSecondExtraView = 2;

constexpr int kDetailKey = 2;
constexpr int kFillKey = 3;
constexpr int kExtraKey = 4;
constexpr int kSecondExtraKey = 5;
constexpr int kWheelKey = 7;

constexpr int kReadyState = 2;
constexpr std::int16_t kPlainPolylineCode = -2;

CMatrix3D Translation(double x, double y) {
    CMatrix3D m;
    m.ResetToTranslation(x, y);
    return m;
}

// The stored polylines as one closed filled area; false when they hold no segment.
bool AddFillArea(CBlockDescriptor& block, const CCadPolyLine& path, const SCadStyle& fill) {
    if (path.GetSegmentCount() == 0) {
        return false;
    }
    block.AddPolygonArea(fill, std::string(), -1).SetOuter(path);
    return true;
}

}  // namespace

CSODefCadHelicopter::CSODefCadHelicopter(const CSODefCalcHelicopter* calc)
    : CSODefCadVehicle(calc), m_pModifiableCalc(nullptr), m_pCalc(calc) {}

CSODefCadHelicopter::CSODefCadHelicopter(CSODefCalcHelicopter* calc)
    : CSODefCadVehicle(calc, calc), m_pModifiableCalc(calc), m_pCalc(calc) {}

CSODefCadHelicopter::~CSODefCadHelicopter() = default;

const CBlockDescriptor& CSODefCadHelicopter::GetStoredDrawing(int elementId, int kind, bool* found) const {
    const CBlockDescriptor& drawing = Data().GetDrawing(elementId, kind);
    if (found != nullptr) {
        *found = !drawing.IsEmpty();
    }
    return drawing;
}

const CSODefObjectInfo* CSODefCadHelicopter::GetObjectHandle() const {
    return &Data().m_objectInfo;
}

int CSODefCadHelicopter::EffectiveMode() const {
    return Attr().m_alternateView > 0 ? CSODefAttrVehicle::kDisplayModeAlternate : Attr().m_displayMode;
}

SCadStyle CSODefCadHelicopter::Style(int key) const {
    const auto& styles = Attr().GetItemStyles();
    const auto it = styles.find(key);
    return it != styles.end() ? it->second : SCadStyle();
}

bool CSODefCadHelicopter::IsWheeled() const {
    return m_pCalc->HasWheels();
}

void CSODefCadHelicopter::AddInsert(CBlockDescriptor& block, int elementId, int view) const {
    const CSODefEntityRef reference(Data().m_objectInfo.Handle, elementId, view);
    block.AddInsertMatrix(CMatrix3D(), reference, std::string(), SCadStyle());
}

bool CSODefCadHelicopter::IsPointInside(const CQM2DPoint& point) const {
    SBox2D box;
    if (Data().m_drawings.Contains(kPlanElement, kOutlineView)) {
        Data().m_drawings.Find(kPlanElement, kOutlineView).GetExtent2D(box);
    }
    std::vector<CPoint2D> polygon = box.ToPolygon();
    TransformPoints(polygon, Pose().body);
    return IsPointInPolygon(polygon, CPoint2D(point.x, point.y));
}

// --- Views ------------------------------------------------------------------------------------

bool CSODefCadHelicopter::DrawAllLayers(CBlockDescriptor& target, bool expand) const {
    // The elevations exist only where the data hold them; everywhere else every mode is the plan.
    const int mode = EffectiveMode();
    const auto& store = Data().m_drawings;
    const bool front = mode == 2 && !store.Find(kFrontElement, kOutlineView).primitives.prims.empty();
    const bool side = mode == 3 && !store.Find(kSideElement, kOutlineView).primitives.prims.empty();
    if (front || side) {
        if (Attr().m_showState != kReadyState) {
            return true;
        }
        return front ? DrawFrontElevation(target, expand) : DrawSideElevation(target, expand);
    }
    return DrawPlan(target, expand);
}

bool CSODefCadHelicopter::DrawPlan(CBlockDescriptor& target, bool expand) const {
    CBlockDescriptor outline;
    CBlockDescriptor details;
    CBlockDescriptor fill;
    CBlockDescriptor wheels;
    CBlockDescriptor extra;
    if (Attr().m_showState == kReadyState) {
        if (!DrawPlanOutline(outline, expand) || !DrawPlanDetails(details, expand) || !DrawPlanFill(fill) ||
            !DrawPlanWheels(wheels) || !DrawPlanExtraLayers(extra)) {
            return false;
        }
    }
    CBlockDescriptor areaOutlines;
    CBlockDescriptor areaFills;
    CBlockDescriptor areaLabels;
    for (const auto& [type, block] : {std::pair<int, CBlockDescriptor*>{eHeliAreaOutlines, &areaOutlines},
                                      std::pair<int, CBlockDescriptor*>{eHeliAreaFills, &areaFills},
                                      std::pair<int, CBlockDescriptor*>{eHeliAreaLabels, &areaLabels}}) {
        if (!DrawGroundAreas(type, *block)) {
            return false;
        }
        // The FAA areas stand in only where no ICAO area drew anything of this pass.
        if (block->IsEmpty() && !DrawFaaGroundAreas(type, *block)) {
            return false;
        }
    }
    for (CBlockDescriptor* layer :
         {&areaFills, &fill, &wheels, &details, &extra, &areaLabels, &outline, &areaOutlines}) {
        target.Append(*layer);
    }
    target.Transform(Pose().body);
    return true;
}

bool CSODefCadHelicopter::DrawFullView(CBlockDescriptor& target, bool expand) const {
    if (Attr().m_showState != kReadyState) {
        return true;
    }
    return DrawAllLayers(target, expand);
}

bool CSODefCadHelicopter::DrawGroundAreas(int type, CBlockDescriptor& block) const {
    return DrawIcaoGroundAreas(SHeliAreaInput::FromData(Data()), Attr(), type, block);
}

bool CSODefCadHelicopter::DrawFaaGroundAreas(int type, CBlockDescriptor& block) const {
    return ::DrawFaaGroundAreas(SHeliAreaInput::FromData(Data()), Attr(), type, block);
}

// --- Plan layers ------------------------------------------------------------------------------

bool CSODefCadHelicopter::DrawPlanOutline(CBlockDescriptor& block, bool expand) const {
    if (expand) {
        const CCadPolyLine& stored = Data().GetDrawingPolylines(kPlanElement, kOutlineView);
        if (stored.GetSegmentCount() == 0) {
            return false;
        }
        block.AddPolyLine(-1.0, SCadStyle(), std::string(), kPlainPolylineCode, std::string()) = stored;
    } else {
        AddInsert(block, kPlanElement, kOutlineView);
    }
    const SSODefDisplayAttr& display = Attr().m_display;
    block.SetLayerText(Attr().m_labelText);
    block.SetPenStyle(display.style);
    block.SetSecondText(display.text);
    block.SetEntityCode(display.code);
    return true;
}

bool CSODefCadHelicopter::DrawPlanDetails(CBlockDescriptor& block, bool expand) const {
    const SCadStyle pen = Style(kDetailKey);
    if (!pen.HasFill()) {
        return true;
    }
    if (expand) {
        block = Data().GetDrawing(kPlanElement, kDetailView);
        if (block.IsEmpty()) {
            return false;
        }
    } else {
        block = CBlockDescriptor();
        AddInsert(block, kPlanElement, kDetailView);
    }
    block.SetLayerText(Attr().m_labelText);
    block.SetPenStyle(pen);
    return true;
}

bool CSODefCadHelicopter::DrawPlanFill(CBlockDescriptor& block) const {
    const SCadStyle fill = Style(kFillKey);
    if (!fill.HasFill()) {
        return true;
    }
    if (!AddFillArea(block, Data().GetDrawingPolylines(kPlanElement, kFillView), fill)) {
        return false;
    }
    block.SetLayerText(Attr().m_labelText);
    return true;
}

void CSODefCadHelicopter::DrawWheelGroup(std::size_t group, CBlockDescriptor& block) const {
    const auto& sets = Data().m_wheelSets.sets;
    if (group < sets.size()) {
        DrawTyresPlan(sets[group], block, Style(kWheelKey), Attr().m_display.style, Style(kFillKey).HasFill(),
                      Attr().m_labelText);
    }
}

bool CSODefCadHelicopter::DrawPlanWheels(CBlockDescriptor& block) const {
    if (!IsWheeled() || !Style(kWheelKey).HasFill()) {
        return true;
    }
    const auto& steered = Data().m_wheelSets.sets[0];
    CBlockDescriptor group;
    DrawWheelGroup(0, group);
    CMatrix3D place = Translation(steered.x, steered.y);
    place.RotateZ(Pose().steeredWheel.GetAngleZ() - Pose().body.GetAngleZ());
    group.Transform(place);
    block.Append(group);
    group = CBlockDescriptor();
    DrawWheelGroup(1, group);
    block.Append(group);
    return true;
}

bool CSODefCadHelicopter::DrawPlanExtraLayers(CBlockDescriptor& block) const {
    const SCadStyle first = Style(kExtraKey);
    if (first.HasFill()) {
        block = Data().GetDrawing(kPlanElement, kExtraView);
        if (block.IsEmpty()) {
            return false;
        }
        block.SetPenStyle(first);
    }
    const SCadStyle second = Style(kSecondExtraKey);
    if (second.HasFill()) {
        // Unlike the first layer, a missing second layer is no failure.
        CBlockDescriptor extra = Data().GetDrawing(kPlanElement, kSecondExtraView);
        if (!extra.IsEmpty()) {
            extra.SetPenStyle(second);
            block.Append(extra);
        }
    }
    block.SetLayerText(Attr().m_labelText);
    return true;
}

// --- Elevations -------------------------------------------------------------------------------

bool CSODefCadHelicopter::DrawElevationLayers(int element, CBlockDescriptor& target, bool expand) const {
    const SElevationStyles styles{Attr().m_display.style, Style(kDetailKey), Style(kFillKey)};
    return DrawStoredElevation(Data(), element, styles, expand, target);
}

bool CSODefCadHelicopter::DrawFrontElevation(CBlockDescriptor& target, bool expand) const {
    if (!DrawElevationLayers(kFrontElement, target, expand)) {
        return false;
    }
    target.Transform(Pose().body);
    return true;
}

bool CSODefCadHelicopter::DrawSideElevation(CBlockDescriptor& target, bool expand) const {
    if (!DrawElevationLayers(kSideElement, target, expand)) {
        return false;
    }
    PlaceSideElevation(Pose().body, target);
    return true;
}

// --- Outline, matrices and layers -------------------------------------------------------------

bool CSODefCadHelicopter::DrawOutline(CBlockDescriptor& target) const {
    if (!DrawPlanOutline(target, false)) {
        return false;
    }
    target.Transform(Pose().body);
    return true;
}

bool CSODefCadHelicopter::GetPartMatrices(std::vector<CMatrix3D>& matrices) const {
    matrices.clear();
    matrices.push_back(Pose().body);
    if (EffectiveMode() == CSODefAttrVehicle::kDisplayModeAlternate ||
        (IsWheeled() && Style(kWheelKey).HasFill())) {
        matrices.push_back(Pose().steeredWheel);
    }
    return true;
}

bool CSODefCadHelicopter::GetLayerDrawings(std::vector<std::shared_ptr<CBlockDescriptor>>& drawings) const {
    CBlockDescriptor outline;
    CBlockDescriptor details;
    CBlockDescriptor fill;
    CBlockDescriptor wheels;
    CBlockDescriptor extra;
    if (!DrawPlanOutline(outline, false) || !DrawPlanDetails(details, false) || !DrawPlanFill(fill) ||
        !DrawPlanWheels(wheels) || !DrawPlanExtraLayers(extra)) {
        return false;
    }
    const bool wheeled = IsWheeled();
    if (wheeled) {
        DrawWheelGroup(1, wheels);
    }
    auto body = std::make_shared<CBlockDescriptor>();
    for (CBlockDescriptor* layer : {&fill, &wheels, &details, &extra, &outline}) {
        body->Append(*layer);
    }
    drawings.push_back(body);
    if (wheeled) {
        // Placed by the steered wheel's matrix, so drawn in its own frame.
        auto steered = std::make_shared<CBlockDescriptor>();
        DrawWheelGroup(0, *steered);
        drawings.push_back(steered);
    }
    return true;
}
