#include "vehicles/cad/cad_helicopter.h"

#include <cmath>
#include <numbers>

#include "geometry/box2d.h"
#include "geometry/plane_distance.h"
#include "vehicles/cad/helicopter_ground_areas.h"
#include "vehicles/cad/tyre_drawing.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr int kReadyState = 2;
constexpr int kGroundAreaIds[] = {2, 3, 4, 5, 6, 7, 21, 22, 23, 24, 25};  // ICAO, then FAA
constexpr std::int16_t kPlainPolylineCode = -2;

// Applies the change to the entities of the block from index `first` on.
template <typename Change>
void ChangeFrom(CBlockDescriptor& block, std::size_t first, const Change& change) {
    for (std::size_t i = first; i < block.GetCount(); ++i) {
        change(block.GetEntity(static_cast<int>(i)));
    }
}

// The texts set only where they differ: setting takes a copy of the text each time.
void SetLayer(CCadEntity& entity, const std::string& layer) {
    if (entity.GetLayerText() != layer) {
        entity.SetLayerText(layer);
    }
}

void SetSecond(CCadEntity& entity, const std::string& text) {
    if (entity.GetSecondText() != text) {
        entity.SetSecondText(text);
    }
}

// Appends copies of the drawing's entities, as Append does, without walking the drawing's cursor.
void AppendCopies(CBlockDescriptor& block, const CBlockDescriptor& drawing) {
    for (const CCadEntity& entity : drawing.GetEntities()) {
        block.AddEntity(entity);
    }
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
    : CSODefCadAircraft(*calc, nullptr, calc->GetHelicopterAttributes()),
      m_pModifiableCalc(nullptr),
      m_pCalc(calc) {}

CSODefCadHelicopter::CSODefCadHelicopter(CSODefCalcHelicopter* calc)
    : CSODefCadAircraft(*calc, calc, calc->GetHelicopterAttributes()),
      m_pModifiableCalc(calc),
      m_pCalc(calc) {}

CSODefCadHelicopter::~CSODefCadHelicopter() = default;

bool CSODefCadHelicopter::IsWheeled() const {
    return Data().HasWheels();
}

bool CSODefCadHelicopter::IsPointInside(const CQM2DPoint& point) const {
    SBox2D box;
    if (Data().m_drawings.Contains(drawing_element::kPlan, drawing_view::kOutline)) {
        Data().m_drawings.Find(drawing_element::kPlan, drawing_view::kOutline).GetExtent2D(box);
    }
    std::vector<CPoint2D> polygon = box.ToPolygon();
    TransformPoints(polygon, Pose().body);
    return plane::InsideOutline(CPoint2D(point.x, point.y), polygon);
}

// --- Views ------------------------------------------------------------------------------------

bool CSODefCadHelicopter::DrawAllLayers(CBlockDescriptor& target, bool expand) const {
    // The elevations exist only where the data hold them; everywhere else every mode is the plan.
    // Where a helicopter's data hold them, modes 2 and 3 draw them as the airplane's, through the
    // base both share: the helicopter's own layers are the plan's alone.
    const int mode = EffectiveMode();
    const auto& store = Data().m_drawings;
    const auto stored = [&store](int element) {
        return !store.Find(element, drawing_view::kOutline).primitives.prims.empty();
    };
    const bool front =
        mode == CSODefAttrVehicle::kDisplayModeFront && stored(drawing_element::kFrontElevation);
    const bool side = mode == CSODefAttrVehicle::kDisplayModeSide && stored(drawing_element::kSideElevation);
    if (front || side) {
        if (Attr().m_showState != kReadyState) {
            return true;
        }
        return front ? DrawFrontElevation(target, expand) : DrawSideElevation(target, expand);
    }
    return DrawPlan(target, expand);
}

bool CSODefCadHelicopter::DrawPlan(CBlockDescriptor& target, bool expand) const {
    const bool ready = Attr().m_showState == kReadyState;
    // Every layer is drawn straight into the plan, in its order, into room reserved once. Nothing
    // reaches the target unless every layer drew.
    const CSODefDataHelicopter& data = Data();
    std::size_t room = 0;
    for (const int id : kGroundAreaIds) {
        room += Attr().IsAreaShown(id) ? 4U : 0U;  // at most an outline, a fill and two labels
    }
    if (ready) {
        // Only the stored drawings the layers draw are asked for: the data object builds each on
        // first request.
        room += 3;  // the outline, the fill and a detail insert
        if (IsWheeled()) {
            room += CountTyresPlanEntities(data.m_wheelSets.sets[0]) +
                    CountTyresPlanEntities(data.m_wheelSets.sets[1]);
        }
        if (expand && Style(style_key::kDetail).HasFill()) {
            room += data.GetDrawing(drawing_element::kPlan, drawing_view::kDetails).GetCount();
        }
        if (Style(style_key::kExtra).HasFill()) {
            room += data.GetDrawing(drawing_element::kPlan, drawing_view::kExtra).GetCount();
        }
        if (Style(style_key::kSecondExtra).HasFill()) {
            room += data.GetDrawing(drawing_element::kPlan, drawing_view::kSecondExtra).GetCount();
        }
    }
    CBlockDescriptor plan(room);
    // The FAA areas stand in only where no ICAO area drew anything of this pass.
    const auto drawAreas = [&](int pass) {
        const std::size_t before = plan.GetCount();
        DrawGroundAreas(pass, plan);
        if (plan.GetCount() == before) {
            DrawFaaGroundAreas(pass, plan);
        }
    };
    drawAreas(eHeliAreaFills);
    if (ready) {
        if (!DrawPlanFill(plan)) {
            return false;
        }
        DrawPlanWheels(plan);
        if (!DrawPlanDetails(plan, expand) || !DrawPlanExtraLayers(plan)) {
            return false;
        }
    }
    drawAreas(eHeliAreaLabels);
    if (ready && !DrawPlanOutlineFrom(plan, expand, plan.GetCount())) {
        return false;
    }
    drawAreas(eHeliAreaOutlines);
    // Every entity is placed by the body matrix, also those the target held before.
    const CMatrix3D& body = Pose().body;
    if (!target.IsEmpty()) {
        target.Transform(body);
    }
    plan.Transform(body);
    target.AppendMoved(std::move(plan));
    return true;
}

bool CSODefCadHelicopter::DrawFullView(CBlockDescriptor& target, bool expand) const {
    if (Attr().m_showState != kReadyState) {
        return true;
    }
    return DrawAllLayers(target, expand);
}

// --- Plan layers ------------------------------------------------------------------------------

bool CSODefCadHelicopter::DrawPlanOutline(CBlockDescriptor& block, bool expand) const {
    return DrawPlanOutlineFrom(block, expand, 0);
}

bool CSODefCadHelicopter::DrawPlanOutlineFrom(CBlockDescriptor& block, bool expand, std::size_t first) const {
    if (expand) {
        const CCadPolyLine& stored =
            Data().GetDrawingPolylines(drawing_element::kPlan, drawing_view::kOutline);
        if (stored.GetSegmentCount() == 0) {
            return false;
        }
        block.AddPolyLine(-1.0, SCadStyle(), std::string(), kPlainPolylineCode, std::string()) = stored;
    } else {
        AddInsert(block, drawing_element::kPlan, drawing_view::kOutline);
    }
    const SSODefDisplayAttr& display = Attr().m_display;
    const std::string& layer = Attr().m_labelText;
    ChangeFrom(block, first, [&](CCadEntity& entity) {
        SetLayer(entity, layer);
        entity.SetPenStyle(display.style);
        SetSecond(entity, display.text);
        entity.GetGeometry().code = display.code;
    });
    return true;
}

bool CSODefCadHelicopter::DrawPlanDetails(CBlockDescriptor& block, bool expand) const {
    const SCadStyle pen = Style(style_key::kDetail);
    if (!pen.HasFill()) {
        return true;
    }
    const std::size_t first = block.GetCount();
    if (expand) {
        const CBlockDescriptor& stored = Data().GetDrawing(drawing_element::kPlan, drawing_view::kDetails);
        if (stored.IsEmpty()) {
            return false;
        }
        AppendCopies(block, stored);
    } else {
        AddInsert(block, drawing_element::kPlan, drawing_view::kDetails);
    }
    const std::string& layer = Attr().m_labelText;
    ChangeFrom(block, first, [&](CCadEntity& entity) {
        SetLayer(entity, layer);
        entity.SetPenStyle(pen);
    });
    return true;
}

bool CSODefCadHelicopter::DrawPlanFill(CBlockDescriptor& block) const {
    const SCadStyle fill = Style(style_key::kFill);
    if (!fill.HasFill()) {
        return true;
    }
    const std::size_t first = block.GetCount();
    if (!AddFillArea(block, Data().GetDrawingPolylines(drawing_element::kPlan, drawing_view::kFill), fill)) {
        return false;
    }
    const std::string& layer = Attr().m_labelText;
    ChangeFrom(block, first, [&](CCadEntity& entity) { SetLayer(entity, layer); });
    return true;
}

void CSODefCadHelicopter::DrawWheelGroup(std::size_t group, CBlockDescriptor& block,
                                         std::size_t labelFrom) const {
    const auto& sets = Data().m_wheelSets.sets;
    if (group < sets.size()) {
        DrawTyresPlan(sets[group], block, Style(style_key::kWheels), Attr().m_display.style,
                      Style(style_key::kFill).HasFill(), Attr().m_labelText, labelFrom);
    }
}

bool CSODefCadHelicopter::DrawPlanWheels(CBlockDescriptor& block) const {
    if (!IsWheeled() || !Style(style_key::kWheels).HasFill()) {
        return true;
    }
    // Both groups are drawn in place behind what the block holds, which keeps its own layer texts;
    // the steered group is then placed by its position and turn.
    const auto& sets = Data().m_wheelSets.sets;
    const std::size_t first = block.GetCount();
    block.Reserve(first + CountTyresPlanEntities(sets[0]) + CountTyresPlanEntities(sets[1]));
    DrawWheelGroup(0, block, first);
    const double turn = Pose().steeredWheel.GetAngleZ() - Pose().body.GetAngleZ();
    if (turn == 0.0) {
        TranslateFrom(block, first, sets[0].x, sets[0].y);  // the common straight wheel
    } else {
        CMatrix3D place(CPoint3D(sets[0].x, sets[0].y, 0.0));
        place.RotateZ(turn);
        block.TransformFrom(place, first);
    }
    DrawWheelGroup(1, block, first);
    return true;
}

bool CSODefCadHelicopter::DrawPlanExtraLayers(CBlockDescriptor& block) const {
    const std::size_t first = block.GetCount();
    const SCadStyle firstPen = Style(style_key::kExtra);
    if (firstPen.HasFill()) {
        const CBlockDescriptor& stored = Data().GetDrawing(drawing_element::kPlan, drawing_view::kExtra);
        if (stored.IsEmpty()) {
            return false;
        }
        AppendCopies(block, stored);
        ChangeFrom(block, first, [&](CCadEntity& entity) { entity.SetPenStyle(firstPen); });
    }
    const SCadStyle secondPen = Style(style_key::kSecondExtra);
    if (secondPen.HasFill()) {
        const std::size_t second = block.GetCount();
        AppendCopies(block, Data().GetDrawing(drawing_element::kPlan, drawing_view::kSecondExtra));
        ChangeFrom(block, second, [&](CCadEntity& entity) { entity.SetPenStyle(secondPen); });
    }
    const std::string& layer = Attr().m_labelText;
    ChangeFrom(block, first, [&](CCadEntity& entity) { SetLayer(entity, layer); });
    return true;
}

// --- Outline, matrices and layers -------------------------------------------------------------

bool CSODefCadHelicopter::GetPartMatrices(std::vector<CMatrix3D>& matrices) const {
    matrices.clear();
    matrices.push_back(Pose().body);
    if (EffectiveMode() == CSODefAttrVehicle::kDisplayModeAlternate ||
        (IsWheeled() && Style(style_key::kWheels).HasFill())) {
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
    auto body = std::make_shared<CBlockDescriptor>(fill.GetCount() + wheels.GetCount() + details.GetCount() +
                                                   extra.GetCount() + outline.GetCount());
    for (CBlockDescriptor* layer : {&fill, &wheels, &details, &extra, &outline}) {
        body->AppendMoved(std::move(*layer));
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
