/*
 * Draws an airplane's plan, elevations, engines and gear from its stored drawings, the attribute
 * styles and the calculated pose. Each plan layer appends entities to a block. Details, gear
 * details and extra layers copy stored drawings and restyle only the entities they add, using the
 * index AppendCopies returns. DrawPlanView draws the layers in the body frame, collects them in a
 * local block and transforms them by the body matrix only once every required layer has drawn.
 * DrawAtMaxSteering first steers the modifiable calculation object, then draws through the same
 * layer methods, which read the changed pose.
 */
#include "vehicles/cad/cad_airplane.h"

#include <cmath>
#include <numbers>

#include "vehicles/cad/tyre_drawing.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

// Entity code given to the second outline, and to gear details when the detail style is set.
constexpr std::uint16_t kSecondLayerCode = 0xFFFE;
constexpr std::uint64_t kBlockSetFlag = 0x1000000;  // the library holds the airplane's block set

// The stored polylines as one filled area; false when they hold no segment.
bool AddFillArea(CBlockDescriptor& block, const CCadPolyLine& path, const SCadStyle& fill,
                 const std::string& layer) {
    // A path with no segment returns false; DrawPlanFill passes this on, which aborts the plan
    // view.
    if (path.GetSegmentCount() == 0) {
        return false;
    }
    CCadPolyLine outer = path;
    // A closed copy is used, so the stored polyline is left unchanged.
    outer.Close();
    block.AddPolygonArea(fill, layer, -1).SetOuter(std::move(outer));
    return true;
}

// Copies of the drawing's entities after those the block holds; returns where they start.
std::size_t AppendCopies(CBlockDescriptor& block, const CBlockDescriptor& drawing) {
    // Returns the index of the first copy; for an empty drawing it equals the count, so a later
    // StyleFrom restyles nothing.
    const std::size_t first = block.GetCount();
    block.Reserve(first + drawing.GetCount());
    for (const CCadEntity& entity : drawing.GetEntities()) {
        block.AddEntity(entity);
    }
    return first;
}

// Pen and layer text of the entities from `first` on.
void StyleFrom(CBlockDescriptor& block, std::size_t first, const SCadStyle& pen, const std::string& layer) {
    for (std::size_t i = first; i < block.GetCount(); ++i) {
        CCadEntity& entity = block.GetEntity(static_cast<int>(i));
        entity.SetPenStyle(pen);
        entity.SetLayerText(layer);
    }
}

}  // namespace

// The read-only form passes null as the modifiable object, so DrawAtMaxSteering returns false.
CSODefCadAirplane::CSODefCadAirplane(const CSODefCalcAirplane* calc)
    : CSODefCadAircraft(*calc, nullptr, calc->GetAirplaneAttributes()),
      m_pModifiableCalc(nullptr),
      m_pCalc(calc) {}

CSODefCadAirplane::CSODefCadAirplane(CSODefCalcAirplane* calc)
    : CSODefCadAircraft(*calc, calc, calc->GetAirplaneAttributes()), m_pModifiableCalc(calc), m_pCalc(calc) {}

CSODefCadAirplane::~CSODefCadAirplane() = default;

bool CSODefCadAirplane::DrawView(CBlockDescriptor& target, bool expand) const {
    // Any show state other than 2 draws nothing and still counts as success.
    if (Attr().m_showState != 2) {
        return true;
    }
    switch (EffectiveMode()) {
        case CSODefAttrVehicle::kDisplayModePlan:
            return DrawPlanView(target, expand);
        case CSODefAttrVehicle::kDisplayModeAlternate:
            // The block-reference view is drawn only by reference; expanded it is the plan.
            if (!expand && (Data().m_objectInfo.Flags & kBlockSetFlag) != 0) {
                return DrawBlockReferenceView(target);
            }
            return DrawPlanView(target, expand);
        case CSODefAttrVehicle::kDisplayModeFront:
            return DrawFrontElevation(target, expand);
        case CSODefAttrVehicle::kDisplayModeSide:
            return DrawSideElevation(target, expand);
        // An unknown mode returns false and draws nothing.
        default:
            return false;
    }
}

// Plan mode leads to the service view and the alternate mode to the block set whenever the flag is
// set. All other modes defer to DrawView and its show-state check.
bool CSODefCadAirplane::DrawFullView(CBlockDescriptor& target, bool expand) const {
    const int mode = EffectiveMode();
    if (mode == CSODefAttrVehicle::kDisplayModePlan) {
        return DrawServiceView(target, expand);
    }
    if (mode == CSODefAttrVehicle::kDisplayModeAlternate) {
        if ((Data().m_objectInfo.Flags & kBlockSetFlag) != 0) {
            return DrawBlockReferenceView(target);
        }
        return DrawPlanView(target, expand);
    }
    return DrawView(target, expand);
}

bool CSODefCadAirplane::DrawPlanView(CBlockDescriptor& target, bool expand) const {
    if (Attr().m_showState != 2) {
        return true;
    }
    // Every layer but the outline is drawn straight into the plan, in the order the plan shows them;
    // nothing reaches the target unless every layer drew.
    CBlockDescriptor outline;
    // The outline goes into its own block first, so that its count sizes the plan and it is
    // appended last, above the other layers.
    if (!DrawPlanOutline(outline, expand)) {
        return false;
    }
    CBlockDescriptor plan(PlanRoom(expand) + outline.GetCount());
    // Fill, gear and details are required, in this order; the first failure drops the partly built
    // plan.
    if (!DrawPlanFill(plan) || !DrawPlanGear(plan) || !DrawPlanDetails(plan, expand)) {
        return false;
    }
    // The gear details and the extra layers follow; their results do not stop the plan.
    DrawGearDetails(plan);
    DrawPlanExtraLayers(plan);
    plan.AppendMoved(std::move(outline));
    target.AppendMoved(std::move(plan));
    // The transform applies to the whole target, including anything it held before.
    target.Transform(Pose().body);
    return true;
}

std::size_t CSODefCadAirplane::PlanRoom(bool expand) const {
    // The fill area, the details or their insert, and the drawings the other layers copy when drawn.
    std::size_t room = 2;
    const auto add = [&room, this](bool drawn, int element, int view) {
        room += drawn ? Data().GetDrawing(element, view).GetCount() : 0;
    };
    add(expand && Style(style_key::kDetail).HasFill(), drawing_element::kPlan, drawing_view::kDetails);
    add(!Data().m_wheelSets.sets.empty(), drawing_element::kGearPlan, drawing_view::kDetails);
    add(Style(style_key::kExtra).HasFill(), drawing_element::kPlan, drawing_view::kExtra);
    add(Style(style_key::kSecondExtra).HasFill() && HasExtraLayer(Data()), drawing_element::kPlan,
        drawing_view::kSecondExtra);
    // Tyre entities are counted for every wheel set, whether or not the wheel style is set.
    for (const CSODefGadgetDataWheel& set : Data().m_wheelSets.sets) {
        room += CountTyresPlanEntities(set);
    }
    return room;
}

bool CSODefCadAirplane::DrawPlanOutline(CBlockDescriptor& block, bool expand) const {
    const SSODefDisplayAttr& display = Attr().m_display;
    // An override without code2 replaces the pen, and its width when that is positive. With code2
    // the main outline keeps the display pen, and a second outline is drawn in the override.
    const bool overrideSet = m_overrideStyle.HasFill();
    const bool secondOutline = overrideSet && m_overrideStyle.code2 != 0;
    SCadStyle pen = display.style;
    double width = display.size;
    if (overrideSet && !secondOutline) {
        pen = m_overrideStyle;
        if (m_overrideWidth > 0.0) {
            width = m_overrideWidth;
        }
    }
    const std::string& layer = Attr().m_labelText;
    const CCadPolyLine& stored = Data().GetDrawingPolylines(drawing_element::kPlan, drawing_view::kOutline);
    // A reference is used only when not expanded and the width is not positive; !(width > 0.0)
    // also treats NaN as not positive. The setters after the insert relabel the whole block.
    if (!expand && !(width > 0.0)) {
        AddInsert(block, drawing_element::kPlan, drawing_view::kOutline);
        block.SetPenStyle(pen);
        block.SetLayerText(layer);
        block.SetSecondText(display.text);
        block.SetEntityCode(display.code);
    } else {
        if (stored.GetSegmentCount() == 0) {
            return false;
        }
        // AddPolyLine returns the new entity's polyline, which takes the stored outline's
        // geometry.
        block.AddPolyLine(width, pen, layer, display.code, display.text) = stored;
    }
    if (secondOutline) {
        // Checked here too because the by-reference branch does not test the stored polyline.
        if (stored.GetSegmentCount() == 0) {
            return false;
        }
        block.AddPolyLine(m_overrideWidth, m_overrideStyle, layer,
                          static_cast<std::int16_t>(kSecondLayerCode), std::string()) = stored;
    }
    return true;
}

bool CSODefCadAirplane::DrawPlanDetails(CBlockDescriptor& block, bool expand) const {
    const SCadStyle pen = Style(style_key::kDetail);
    if (!pen.HasFill()) {
        return true;
    }
    // Starting at the current count means the by-reference branch restyles only its own insert.
    std::size_t first = block.GetCount();
    if (expand) {
        const CBlockDescriptor& drawing = Data().GetDrawing(drawing_element::kPlan, drawing_view::kDetails);
        if (drawing.IsEmpty()) {
            return false;
        }
        first = AppendCopies(block, drawing);
    } else {
        AddInsert(block, drawing_element::kPlan, drawing_view::kDetails);
    }
    StyleFrom(block, first, pen, Attr().m_labelText);
    return true;
}

bool CSODefCadAirplane::DrawGearDetails(CBlockDescriptor& block) const {
    if (Data().m_wheelSets.sets.empty()) {
        return true;
    }
    const CBlockDescriptor& drawing = Data().GetDrawing(drawing_element::kGearPlan, drawing_view::kDetails);
    if (drawing.IsEmpty()) {
        return false;
    }
    const SSODefDisplayAttr& display = Attr().m_display;
    // Precedence: display pen and code by default; a set detail style gives its pen with the
    // second-layer code. A set override wins and restores the display code.
    SCadStyle pen = display.style;
    std::int16_t code = display.code;
    const SCadStyle detail = Style(style_key::kDetail);
    if (detail.HasFill()) {
        pen = detail;
        code = static_cast<std::int16_t>(kSecondLayerCode);
    }
    if (m_overrideStyle.HasFill()) {
        pen = m_overrideStyle;
        code = display.code;
    }
    const std::size_t first = AppendCopies(block, drawing);
    StyleFrom(block, first, pen, Attr().m_labelText);
    // The code is written after StyleFrom, on the copies alone.
    for (std::size_t i = first; i < block.GetCount(); ++i) {
        block.GetEntity(static_cast<int>(i)).GetGeometry().code = code;
    }
    return true;
}

bool CSODefCadAirplane::DrawPlanFill(CBlockDescriptor& block) const {
    const SCadStyle fill = Style(style_key::kFill);
    if (!fill.HasFill()) {
        return true;
    }
    return AddFillArea(block, Data().GetDrawingPolylines(drawing_element::kPlan, drawing_view::kFill), fill,
                       Attr().m_labelText);
}

bool CSODefCadAirplane::DrawWheelGroup(std::size_t group, CBlockDescriptor& block,
                                       const SCadStyle& wheelStyle, const SCadStyle& pen) const {
    const auto& sets = Data().m_wheelSets.sets;
    // A group index past the last set returns false.
    if (group >= sets.size()) {
        return false;
    }
    // Tyres are drawn filled only when the fill style (not the wheel style) is set.
    return DrawTyresPlan(sets[group], block, wheelStyle, pen, Style(style_key::kFill).HasFill(),
                         Attr().m_labelText);
}

bool CSODefCadAirplane::DrawPlanGear(CBlockDescriptor& block) const {
    const SCadStyle wheelStyle = Style(style_key::kWheels);
    if (!wheelStyle.HasFill()) {
        return true;
    }
    const SCadStyle& pen = Attr().m_display.style;
    const auto& sets = Data().m_wheelSets.sets;
    const SAirplanePose& pose = Pose();
    // Group headings are taken relative to the body, because the finished plan is later rotated by
    // the body matrix.
    const double bodyHeading = pose.body.GetAngleZ();
    std::size_t room = block.GetCount();
    for (const CSODefGadgetDataWheel& set : sets) {
        room += CountTyresPlanEntities(set);
    }
    block.Reserve(room);
    // Each group is drawn in place and then placed; drawing relabels what the block holds with the
    // same layer text.
    std::size_t start = block.GetCount();
    // Groups 0 and 1 are required. Group 0 is moved to its position and rotated by the nose gear;
    // group 1 is not transformed here.
    if (!DrawWheelGroup(0, block, wheelStyle, pen)) {
        return false;
    }
    // sets[0] exists because DrawWheelGroup(0) succeeded.
    CMatrix3D place(CPoint3D(sets[0].x, sets[0].y, 0.0));
    place.RotateZ(pose.noseGear.GetAngleZ() - bodyHeading);
    block.TransformFrom(place, start);
    if (!DrawWheelGroup(1, block, wheelStyle, pen)) {
        return false;
    }
    // Writing the test as k + 2 < size avoids unsigned underflow. Example: with 4 sets, k = 0 and
    // 1 draw groups 2 and 3 using gearGroups[0] and [1]. A group without a gearGroups entry is
    // only translated.
    for (std::size_t k = 0; k + 2 < sets.size(); ++k) {
        start = block.GetCount();
        DrawWheelGroup(k + 2, block, wheelStyle, pen);
        CMatrix3D further(CPoint3D(sets[k + 2].x, sets[k + 2].y, 0.0));
        if (k < pose.gearGroups.size()) {
            further.RotateZ(pose.gearGroups[k].GetAngleZ() - bodyHeading);
        }
        block.TransformFrom(further, start);
    }
    return true;
}

bool CSODefCadAirplane::DrawPlanExtraLayers(CBlockDescriptor& block) const {
    bool ok = true;
    const std::string& layer = Attr().m_labelText;
    const SCadStyle first = Style(style_key::kExtra);
    if (first.HasFill()) {
        const CBlockDescriptor& drawing = Data().GetDrawing(drawing_element::kPlan, drawing_view::kExtra);
        // An empty drawing sets ok to false but still appends zero copies, so the second layer is
        // still tried.
        ok = !drawing.IsEmpty();
        StyleFrom(block, AppendCopies(block, drawing), first, layer);
    }
    const SCadStyle second = Style(style_key::kSecondExtra);
    // The second extra layer also needs HasExtraLayer to accept the data.
    if (second.HasFill() && HasExtraLayer(Data())) {
        const CBlockDescriptor& drawing =
            Data().GetDrawing(drawing_element::kPlan, drawing_view::kSecondExtra);
        ok = ok && !drawing.IsEmpty();
        StyleFrom(block, AppendCopies(block, drawing), second, layer);
    }
    return ok;
}

bool CSODefCadAirplane::DrawEngineOutlines(CBlockDescriptor& outlines, CBlockDescriptor& fills) const {
    const SSODefDisplayGroup& record = Attr().m_displayGroupB;
    const int count = GetEngineCount(Data());
    // No engines, or the group not in state 2, draws nothing and still counts as success.
    if (count == 0 || record.state != 2) {
        return true;
    }
    const SCadStyle pen = m_overrideStyle.HasFill() ? m_overrideStyle : record.display.style;
    for (int i = 1; i <= count; ++i) {  // engines are numbered from 1
        const SAirplaneEngine engine = GetEngine(Data(), i);
        CCadPolyLine path;
        // A rectangle whose points are relative to (rearX, innerY). Example: rearX 10, frontX 14,
        // innerY 3, outerY 5 gives corners (0,0), (4,0), (4,2) and (0,2) from (10,3).
        path.ResetToTranslation(engine.rearX, engine.innerY);
        path.LineTo(engine.frontX - engine.rearX, 0.0);
        path.LineTo(engine.frontX - engine.rearX, engine.outerY - engine.innerY);
        path.LineTo(0.0, engine.outerY - engine.innerY);
        path.Close();
        for (int side = 0; side < 2; ++side) {
            if (record.secondStyle.HasFill()) {
                fills.AddPolygonArea(record.secondStyle, record.secondText, -1).SetOuter(path);
            }
            if (pen.HasFill()) {
                outlines.AddPolyLine(record.display.size, pen, record.secondText, record.display.code,
                                     record.display.text) = path;
            }
            // Shifting by -(outerY + innerY) mirrors the y range onto the other side: 3..5 becomes
            // -5..-3.
            path.Transform(CMatrix3D(CPoint3D(0.0, -(engine.outerY + engine.innerY), 0.0)));
        }
    }
    return true;
}

bool CSODefCadAirplane::DrawEngineZones(CBlockDescriptor& outlines, CBlockDescriptor& fills) const {
    const SSODefDisplayGroup& record = Attr().m_displayGroupA;
    if (record.state != 2) {
        return true;
    }
    const SCadStyle pen = m_overrideStyle.HasFill() ? m_overrideStyle : record.display.style;
    const double r = GetEngineZoneRadius(Data());
    const double l = GetEngineZoneLength(Data());
    // The shape spans y from -2r to 0, runs from x 0 to l and ends in a rounded cap reaching l +
    // r.
    CCadPolyLine shape;
    shape.LineTo(0.0, -2.0 * r);
    shape.LineTo(l, -2.0 * r);
    shape.ArcTo(l + r, -r, l, 0.0);
    shape.LineTo(0.0, 0.0);
    const int count = GetEngineCount(Data());
    for (int i = 1; i <= count; ++i) {  // engines are numbered from 1
        const SAirplaneEngine engine = GetEngine(Data(), i);
        // The straight part ends at the engine front, and the rounded cap extends beyond it.
        const double x0 = engine.frontX - l;
        const double c = (engine.outerY + engine.innerY) / 2.0;
        // Offsets centre the shape on the engine's middle line and its mirror. Example: innerY 3,
        // outerY 5, r 2 gives c 4 and zones spanning 2..6 and -6..-2.
        for (const double y : {c + r, r - c}) {
            CCadPolyLine placed = shape;
            placed.Transform(CMatrix3D(CPoint3D(x0, y, 0.0)));
            if (record.secondStyle.HasFill()) {
                fills.AddPolygonArea(record.secondStyle, record.secondText, -1).SetOuter(placed);
            }
            if (pen.HasFill()) {
                outlines.AddPolyLine(record.display.size, pen, record.secondText, record.display.code,
                                     record.display.text) = placed;
            }
        }
    }
    return true;
}

bool CSODefCadAirplane::GetOutlinePolygon(std::vector<CPoint2D>& points) const {
    const CCadPolyLine& stored = Data().GetDrawingPolylines(drawing_element::kPlan, drawing_view::kOutline);
    if (stored.GetSegmentCount() == 0) {
        return false;
    }
    // Arcs are flattened within 0.01; the result replaces the contents of points.
    points = stored.Flatten(0.01);
    return true;
}

bool CSODefCadAirplane::GetPartMatrices(std::vector<CMatrix3D>& matrices) const {
    matrices.clear();
    // The body matrix always comes first. The nose gear, then the gear groups, are added only in
    // the alternate mode or when the wheel style is set; the layer lists depend on this order.
    matrices.push_back(Pose().body);
    if (EffectiveMode() != CSODefAttrVehicle::kDisplayModeAlternate && !Style(style_key::kWheels).HasFill()) {
        return true;
    }
    matrices.push_back(Pose().noseGear);
    matrices.insert(matrices.end(), Pose().gearGroups.begin(), Pose().gearGroups.end());
    return true;
}

bool CSODefCadAirplane::DrawAtMaxSteering(CBlockDescriptor& target) {
    // A read-only drawing neither steers nor draws.
    if (m_pModifiableCalc == nullptr) {
        return false;
    }
    // The pose stays steered after return, and every following draw reads it through Pose().
    m_pModifiableCalc->SteerToMaximum();
    CBlockDescriptor outline;
    CBlockDescriptor details;
    CBlockDescriptor gearDetails;
    CBlockDescriptor fill;
    CBlockDescriptor gear;
    // Each layer has its own block, so nothing reaches the target unless all five succeed. Here,
    // unlike the plan view, gear details are required.
    if (!DrawPlanOutline(outline, true) || !DrawPlanDetails(details, true) || !DrawGearDetails(gearDetails) ||
        !DrawPlanFill(fill) || !DrawPlanGear(gear)) {
        return false;
    }
    // Stacking order is fill, gear, details, gear details, outline. No body transform is applied,
    // so the layers stay in the airplane's frame.
    for (CBlockDescriptor* layer : {&fill, &gear, &details, &gearDetails, &outline}) {
        target.AppendMoved(std::move(*layer));
    }
    return true;
}
