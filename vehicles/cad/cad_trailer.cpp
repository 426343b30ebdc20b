/*
 * Draws a trailer group by group. Each axle group has its own stored elements (body, second body,
 * side parts, drawbar) and its own plan and elevation matrices from the calculation's poses. The
 * plan is either drawn straight into a target, with room reserved and a rollback on failure
 * (DrawPlanViewFrom), or collected layer by layer from scratch blocks (DrawPlanViewInLayers). The
 * side elevation builds each group's layers in scratch blocks and stacks them in a fixed order.
 * Each group has two wheel lists: wheelsB sets turn with the matching wheel pose, while wheelsA
 * sets are placed without turn.
 */
#include "vehicles/cad/cad_trailer.h"

#include "vehicles/cad/tyre_drawing.h"
#include "vehicles/library/drawing_numbers.h"

namespace {

constexpr int kDrawbar = 4;        // drawbar in the side elevation
constexpr int kDevice = 5;         // rear coupling device in the side elevation
constexpr int kDeviceSymbol = 52;  // its block-reference symbol

}  // namespace

// The read-only form gives the base no modifiable calculation object and passes the same device
// element and symbol as the other form.
CSODefCadTrailer::CSODefCadTrailer(const CSODefCalcTrailer& calc)
    : CSODefCadTruckAndTrailer(calc, nullptr, {kDevice, kDeviceSymbol}), m_trailer(&calc) {}

CSODefCadTrailer::CSODefCadTrailer(CSODefCalcTrailer& calc)
    : CSODefCadTruckAndTrailer(calc, &calc, {kDevice, kDeviceSymbol}), m_trailer(&calc) {}

bool CSODefCadTrailer::HasDrawbar(int g) const {
    // A negative value12 in the group's front coupling means there is no drawbar; zero still
    // counts as having one.
    return Data().GetFrontCoupling(g).value12 >= 0.0f;
}

// --- Plan layers -------------------------------------------------------------------------------------

bool CSODefCadTrailer::DrawFillOf(int element, CBlockDescriptor& block) const {
    // An inactive fill style is success with nothing added.
    if (!IsActive(style_key::kFill)) {
        return true;
    }
    CCadPolyLine contour;
    // The element's fill drawing is used first, and its outline drawing stands in when there is
    // none. With neither, the result is false and the block is unchanged.
    if (!GetStoredPolyline(element, drawing_view::kFill, contour) &&
        !GetStoredPolyline(element, drawing_view::kOutline, contour)) {
        return false;
    }
    contour.Close();
    block.AddPolygonArea(Style(style_key::kFill), LayerName(), -1).SetOuter(std::move(contour));
    return true;
}

bool CSODefCadTrailer::DrawPlanFill(int g, CBlockDescriptor& block) const {
    // A missing body fill fails the layer, while a missing second-body fill only leaves that part
    // out; the second body is drawn into its own block and appended only on success.
    if (!DrawFillOf(Element(g, kBody), block)) {
        return false;
    }
    CBlockDescriptor second;
    if (DrawFillOf(Element(g, kSecondBody), second)) {
        block.AppendMoved(std::move(second));
    }
    return true;
}

bool CSODefCadTrailer::DrawPlanWheels(int g, CBlockDescriptor& block) const {
    if (!IsActive(style_key::kWheels)) {
        return true;
    }
    const SSODefAxleGroup& group = Data().GetAxleGroup(g);
    const SAxleGroupPose& pose = Group(g);
    const bool filled = IsActive(style_key::kFill);
    // Steered sets turn relative to the group. For example, a wheel pose at 30° in a group heading
    // 10° gives a turn of 20°. Sets beyond the number of wheel poses get no turn.
    const double groupHeading = pose.plan().GetAngleZ();
    ReserveWheels(block, {&group.wheelsB.sets, &group.wheelsA.sets});
    // Each wheel is drawn straight into the block and then placed there.
    for (std::size_t k = 0; k < group.wheelsB.sets.size(); ++k) {
        const CSODefGearGroup& set = group.wheelsB.sets[k];
        // `first` marks where this set's tyres begin, so only those tyres take the set's position
        // and turn.
        const std::size_t first = block.GetCount();
        // A failing set returns at once, and the tyres of earlier sets stay in the block.
        if (!DrawTyresPlan(set, block, Style(style_key::kWheels), OutlinePen(), filled, LayerName(),
                           block.GetCount())) {
            return false;
        }
        const double turn = k < pose.wheels().size() ? pose.wheels()[k].GetAngleZ() - groupHeading : 0.0;
        block.TransformFrom(PlacementAt(set.x, set.y, turn), first);
    }
    return DrawFixedWheels(g, block);
}

bool CSODefCadTrailer::DrawFixedWheels(int g, CBlockDescriptor& block) const {
    const bool filled = IsActive(style_key::kFill);
    const std::vector<CSODefGearGroup>& fixed = Data().GetAxleGroup(g).wheelsA.sets;
    ReserveWheels(block, {&fixed});
    for (const CSODefGearGroup& set : fixed) {
        const std::size_t first = block.GetCount();
        if (!DrawTyresPlan(set, block, Style(style_key::kWheels), OutlinePen(), filled, LayerName(),
                           block.GetCount())) {
            return false;
        }
        // Fixed sets are placed by their position alone, with no turn.
        block.TransformFrom(PlacementAt(set.x, set.y), first);
    }
    return true;
}

// Sums an estimate of the entities the plan adds for all groups; it is used only to reserve space.
std::size_t CSODefCadTrailer::PlanRoom() const {
    std::size_t room = 0;
    for (int g = 0; g < GroupCount(); ++g) {
        room += PlanLayerRoom(Element(g, kBody), Element(g, kSecondBody));
        // Wheel room is counted only when the wheel style is active, which matches DrawPlanWheels.
        if (IsActive(style_key::kWheels)) {
            const SSODefAxleGroup& group = Data().GetAxleGroup(g);
            room += PlanWheelRoom({&group.wheelsA.sets, &group.wheelsB.sets});
        }
    }
    return room;
}

bool CSODefCadTrailer::DrawPlanViewFrom(CBlockDescriptor& target, bool expand, std::size_t first,
                                        bool makeRoom) const {
    // The layers go straight into the target in their order, each layer group by group, every
    // group's part placed by its plan matrix: fills, details, outlines, extras, wheels. A failing
    // outline or wheel set takes back what the view added.
    if (makeRoom) {
        // The reservation covers the entities already present plus the plan's.
        target.Reserve(first + PlanRoom());
    }
    // Places the entities a part added from `from` on by the group's plan matrix; the entities of
    // a failed part are not placed.
    const auto placed = [&](int g, std::size_t from, bool drawn) {
        if (drawn) {
            target.TransformFrom(Group(g).plan(), from);
        }
        return drawn;
    };
    const int groups = GroupCount();
    for (int g = 0; g < groups; ++g) {
        const std::size_t from = target.GetCount();
        // Fill and detail failures are ignored: that group simply lacks the part.
        placed(g, from, DrawPlanFill(g, target));
    }
    for (int g = 0; g < groups; ++g) {
        const std::size_t from = target.GetCount();
        placed(g, from, DrawPlanDetails(g, target, expand, from));
    }
    bool ok = true;
    // Once an outline fails, this loop and the later ones stop, so extras and wheels are skipped.
    for (int g = 0; ok && g < groups; ++g) {
        const std::size_t from = target.GetCount();
        ok = placed(g, from, DrawPlanOutline(g, target, expand, from));
    }
    for (int g = 0; ok && g < groups; ++g) {
        const std::size_t from = target.GetCount();
        placed(g, from, DrawPlanExtraLayer(g, target));
    }
    for (int g = 0; ok && g < groups; ++g) {
        const std::size_t from = target.GetCount();
        ok = placed(g, from, DrawPlanWheels(g, target));
    }
    if (!ok) {
        TruncateBlock(target, first);
        return false;
    }
    return true;
}

// Each part of each group is drawn into a fresh scratch block, placed by the plan matrix and moved
// into its layer's collector. The collectors are joined at the end, so every group's fill lies
// beneath every group's details, outlines, extras and wheels.
bool CSODefCadTrailer::DrawPlanViewInLayers(CBlockDescriptor& target, bool expand) const {
    CBlockDescriptor fills;
    CBlockDescriptor details;
    CBlockDescriptor outlines;
    CBlockDescriptor extras;
    CBlockDescriptor wheels;
    for (int g = 0; g < GroupCount(); ++g) {
        const CMatrix3D& plan = Group(g).plan();
        const auto collect = [&plan](CBlockDescriptor& scratch, CBlockDescriptor& collector) {
            scratch.Transform(plan);
            AppendBlock(collector, std::move(scratch));
        };
        CBlockDescriptor scratch;
        // A failing outline or wheel set returns before anything reaches the target. Failing
        // details, extras and fills are simply left out.
        if (!DrawPlanOutline(g, scratch, expand)) {
            return false;
        }
        collect(scratch, outlines);
        // The scratch block is reset after each move so that the next part starts empty.
        scratch = CBlockDescriptor();
        if (DrawPlanDetails(g, scratch, expand)) {
            collect(scratch, details);
        }
        scratch = CBlockDescriptor();
        if (DrawPlanExtraLayer(g, scratch)) {
            collect(scratch, extras);
        }
        scratch = CBlockDescriptor();
        if (DrawPlanFill(g, scratch)) {
            collect(scratch, fills);
        }
        scratch = CBlockDescriptor();
        if (!DrawPlanWheels(g, scratch)) {
            return false;
        }
        collect(scratch, wheels);
    }
    AppendLayers(target, {&fills, &details, &outlines, &extras, &wheels});
    return true;
}

// --- Side-elevation layers ---------------------------------------------------------------------------

void CSODefCadTrailer::AddSideDevice(int g, int view, CBlockDescriptor& block, bool expand) const {
    // The device is added only when the group has the element in this view and placing it yields
    // entities.
    if (!HasStoredElement(Element(g, m_device.device), view)) {
        return;
    }
    CBlockDescriptor device;
    PlaceElement(device, Element(g, m_device.device), view, expand);
    if (device.IsEmpty()) {
        return;
    }
    const SSODefCoupling& c = RearCoupling();
    const CSODefCalcVehicle* rear = Trailer().GetCoupling().rear;
    // The device follows the pitch of part matrix 3 of the rear coupled vehicle and uses zero
    // pitch without one. It is placed at the rear coupling's x and z.
    const double pitch = rear != nullptr ? PartMatrix(*rear, 3).GetAngleY() : 0.0;
    device.Transform(PlacementAt(c.x, c.z, pitch));
    block.AppendMoved(std::move(device));
}

bool CSODefCadTrailer::DrawSideFill(int g, CBlockDescriptor& block) const {
    if (!IsActive(style_key::kFill)) {
        return true;
    }
    CCadPolyLine contour;
    // Unlike the plan fill, a side part without a fill drawing fails here rather than falling back
    // to its outline.
    if (!GetStoredPolyline(Element(g, kSide), drawing_view::kFill, contour)) {
        return false;
    }
    block.SetLayerText(LayerName());
    contour.Close();
    block.AddPolygonArea(Style(style_key::kFill), LayerName(), -1).SetOuter(std::move(contour));
    // The second part is filled with the outline pen, and only when that is active.
    CCadPolyLine second;
    // The second part is skipped without failing when it has no fill drawing.
    if (OutlinePen().HasFill() && GetStoredPolyline(Element(g, kSecondSide), drawing_view::kFill, second)) {
        second.Close();
        block.AddPolygonArea(OutlinePen(), LayerName(), -1).SetOuter(std::move(second));
    }
    return true;
}

bool CSODefCadTrailer::DrawDrawbar(int g, CBlockDescriptor& block, bool expand) const {
    // A group without a drawbar reports false, which the side elevation treats as nothing to add.
    if (!HasDrawbar(g)) {
        return false;
    }
    if (!PlaceElement(block, Element(g, kDrawbar), drawing_view::kOutline, expand)) {
        return false;
    }
    RestyleLayer(block, LayerName(), OutlinePen());
    return true;
}

bool CSODefCadTrailer::DrawSideElevation(CBlockDescriptor& target, bool expand) const {
    // Only trailers carrying the side-view flag have an elevation; all others return false.
    if (!HasObjectFlag(kSideViewFlag)) {
        return false;
    }
    for (int g = 0; g < GroupCount(); ++g) {
        CBlockDescriptor outline;
        CBlockDescriptor details;
        CBlockDescriptor extra;
        CBlockDescriptor fill;
        CBlockDescriptor wheels;
        CBlockDescriptor drawbar;
        // Outline, details and wheels are required. A failure returns false, and groups already
        // appended stay in the target.
        if (!DrawSideOutline(g, outline, expand)) {
            return false;
        }
        CBlockDescriptor bar;
        if (DrawDrawbar(g, bar, expand)) {
            // The drawbar is placed by the elevation matrix and kept apart, so the group placement
            // applied later does not move it a second time.
            PlaceInSideView(bar, Group(g).elevation());
            drawbar.AppendMoved(std::move(bar));
        }
        if (!DrawSideDetails(g, details, expand)) {
            return false;
        }
        CBlockDescriptor scratch;
        if (DrawSideExtraLayer(g, scratch)) {
            extra.AppendMoved(std::move(scratch));
        }
        scratch = CBlockDescriptor();
        if (DrawSideFill(g, scratch)) {
            fill.AppendMoved(std::move(scratch));
        }
        // The coupling device is placed by its side placement at the coupling matrix's own pitch,
        // then joins the outline and details layers before the group is placed.
        if (HasCouplingDevice(CSODefAttrVehicle::kDisplayModeSide, g)) {
            const CMatrix3D m = GetCouplingMatrix();
            const CMatrix3D place = SidePlacement(m, m.GetAngleY());
            CBlockDescriptor device;
            if (DrawCouplingOutline(g, device, expand)) {
                device.Transform(place);
                outline.AppendMoved(std::move(device));
            }
            device = CBlockDescriptor();
            if (DrawCouplingDetails(g, device, expand)) {
                device.Transform(place);
                details.AppendMoved(std::move(device));
            }
        }
        if (!DrawSideWheels(g, wheels)) {
            return false;
        }
        CBlockDescriptor groupBlock;
        // The stacking order puts fill at the bottom, then wheels, details and extra, with the
        // outline on top.
        for (CBlockDescriptor* layer : {&fill, &wheels, &details, &extra, &outline}) {
            groupBlock.AppendMoved(std::move(*layer));
        }
        PlaceInSideView(groupBlock, Group(g).plan());
        groupBlock.AppendMoved(std::move(drawbar));
        target.AppendMoved(std::move(groupBlock));
    }
    return true;
}

bool CSODefCadTrailer::DrawOutline(CBlockDescriptor& target) const {
    // Each group's outline is placed by its plan matrix. A failing group stops the loop, and
    // earlier groups stay in the target.
    for (int g = 0; g < GroupCount(); ++g) {
        CBlockDescriptor scratch;
        if (!DrawPlanOutline(g, scratch, false)) {
            return false;
        }
        scratch.Transform(Group(g).plan());
        target.AppendMoved(std::move(scratch));
    }
    return true;
}
