/*
 * Draws a truck: the plan view built from the body's stored fill, detail, outline and extra
 * elements plus three wheel lists, the side elevation with its rear coupling device, and the
 * outline, all placed by the body matrix. DrawPlanViewFrom writes straight into the target and
 * cuts it back on failure, while DrawPlanViewInLayers draws each layer into its own block and
 * appends them in a fixed order. Plan wheels go through DrawPlanWheel, which keeps each wheel's
 * unplaced drawing in m_wheelCaches per list and index on first use and copies it on later calls.
 * Nothing shown here clears that cache. The calculation object supplies the pose and must outlive
 * the drawing.
 */
#include "vehicles/cad/cad_truck.h"

#include "vehicles/cad/tyre_drawing.h"
#include "vehicles/library/drawing_numbers.h"

namespace {

constexpr int kTruckDevice = 4;         // rear coupling device in the side elevation
constexpr int kTruckDeviceSymbol = 51;  // its block-reference symbol

}  // namespace

// The const calculation gives the base no modifiable object, while this constructor passes the
// same object as the modifiable one.
CSODefCadTruck::CSODefCadTruck(const CSODefCalcTruck& calc)
    : CSODefCadTruckAndTrailer(calc, nullptr, {kTruckDevice, kTruckDeviceSymbol}), m_truck(&calc) {}

CSODefCadTruck::CSODefCadTruck(CSODefCalcTruck& calc)
    : CSODefCadTruckAndTrailer(calc, &calc, {kTruckDevice, kTruckDeviceSymbol}), m_truck(&calc) {}

// --- Plan layers -------------------------------------------------------------------------------------

bool CSODefCadTruck::DrawPlanFill(int, CBlockDescriptor& block) const {
    // With the fill style off nothing is drawn and the call still succeeds. With it on, the body's
    // fill contour is required and the second body's is optional.
    if (!IsActive(style_key::kFill)) {
        return true;
    }
    CCadPolyLine contour;
    if (!GetStoredPolyline(kBody, drawing_view::kFill, contour)) {
        return false;
    }
    contour.Close();
    block.AddPolygonArea(Style(style_key::kFill), LayerName(), -1).SetOuter(std::move(contour));
    CCadPolyLine second;
    if (GetStoredPolyline(kSecondBody, drawing_view::kFill, second)) {
        second.Close();
        block.AddPolygonArea(Style(style_key::kFill), LayerName(), -1).SetOuter(std::move(second));
    }
    return true;
}

bool CSODefCadTruck::DrawPlanWheel(std::size_t list, std::size_t k, const CSODefGearGroup& set, bool useCache,
                                   const CMatrix3D& placement, CBlockDescriptor& block) const {
    // Entities from first on belong to this wheel, and only they are placed at the end.
    const std::size_t first = block.GetCount();
    std::vector<CBlockDescriptor>& cache = m_wheelCaches[list];
    // A cache slot is used only once it is filled, and a slot is filled only when k equals the
    // cache size, so slots grow in index order. A first call drawing wheels 0, 1, 2 of a list
    // fills slots 0, 1, 2, and later calls copy them.
    if (useCache && k < cache.size()) {
        for (const CCadEntity& entity : cache[k].GetEntities()) {
            block.AddEntity(entity);
        }
    } else {
        if (!DrawTyresPlan(set, block, Style(style_key::kWheels), OutlinePen(), IsActive(style_key::kFill),
                           LayerName(), block.GetCount())) {
            return false;
        }
        // The copy is taken before TransformFrom, so the cache holds the wheel unplaced and each
        // use places it anew.
        if (useCache && k == cache.size()) {
            CBlockDescriptor& kept = cache.emplace_back(block.GetCount() - first);
            for (std::size_t i = first; i < block.GetCount(); ++i) {
                kept.AddEntity(block.GetEntity(static_cast<int>(i)));
            }
        }
    }
    block.TransformFrom(placement, first);
    return true;
}

bool CSODefCadTruck::DrawFixedWheels(CBlockDescriptor& block, bool useCache) const {
    // Fixed wheels are cache list 1 and sit at their stored x, y with no turn.
    const std::vector<CSODefGearGroup>& fixed = Data().m_wheelsB.sets;
    ReserveWheels(block, {&fixed});
    for (std::size_t k = 0; k < fixed.size(); ++k) {
        if (!DrawPlanWheel(1, k, fixed[k], useCache, PlacementAt(fixed[k].x, fixed[k].y), block)) {
            return false;
        }
    }
    return true;
}

bool CSODefCadTruck::DrawPlanWheels(CBlockDescriptor& block) const {
    if (!IsActive(style_key::kWheels)) {
        return true;
    }
    const STruckPose& pose = Truck().GetTruckPose();
    // A steered wheel turns by its pose matrix's Z angle less the body's. A wheel at 0.35 rad on a
    // body at 0.10 rad is drawn turned 0.25 rad in body coordinates, and a set with no pose matrix
    // stays straight.
    const double bodyHeading = pose.body.GetAngleZ();
    ReserveWheels(block, {&Data().m_wheelsA.sets, &Data().m_wheelsB.sets, &Data().m_wheelsC.sets});
    const auto steered = [&](std::size_t list, const std::vector<CSODefGearGroup>& sets,
                             const std::vector<CMatrix3D>& matrices) {
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const double turn = k < matrices.size() ? matrices[k].GetAngleZ() - bodyHeading : 0.0;
            if (!DrawPlanWheel(list, k, sets[k], true, PlacementAt(sets[k].x, sets[k].y, turn), block)) {
                return false;
            }
        }
        return true;
    };
    // Lists A, B and C are drawn as cache lists 0, 1 and 2, and the first failing list stops the
    // rest.
    return steered(0, Data().m_wheelsA.sets, pose.frontWheels) && DrawFixedWheels(block, true) &&
           steered(2, Data().m_wheelsC.sets, pose.rearWheels);
}

std::size_t CSODefCadTruck::PlanRoom() const {
    // The body layers always count, and every wheel of the three lists counts only when the wheel
    // style is active.
    std::size_t room = PlanLayerRoom(kBody, kSecondBody);
    if (IsActive(style_key::kWheels)) {
        room += PlanWheelRoom({&Data().m_wheelsA.sets, &Data().m_wheelsB.sets, &Data().m_wheelsC.sets});
    }
    return room;
}

bool CSODefCadTruck::DrawPlanViewFrom(CBlockDescriptor& target, bool expand, std::size_t first,
                                      bool makeRoom) const {
    // The layers go straight into the target in their order: fill, details, outline, extra, wheels,
    // each styled on its own range. A failing layer takes back what the view added.
    if (makeRoom) {
        // The capacity asked for covers the entities already before first plus the plan view's
        // room.
        target.Reserve(first + PlanRoom());
    }
    // A fill that fails does not stop the view.
    DrawPlanFill(0, target);
    bool ok = DrawPlanDetails(0, target, expand, target.GetCount());
    ok = ok && DrawPlanOutline(0, target, expand, target.GetCount());
    // The extra layer is optional, and wheels are drawn only after details and outline succeed.
    if (ok) {
        DrawPlanExtraLayer(0, target);
        ok = DrawPlanWheels(target);
    }
    if (!ok) {
        // Cutting back to first removes every entity this view added, including a partly drawn
        // wheel list.
        TruncateBlock(target, first);
        return false;
    }
    // Only entities from first on are placed by the body matrix. If the target held 12 entities
    // and the view added 30, entities 12 to 41 move and the first 12 stay where they were.
    target.TransformFrom(Body(), first);
    return true;
}

bool CSODefCadTruck::DrawPlanViewInLayers(CBlockDescriptor& target, bool expand) const {
    CBlockDescriptor outline;
    CBlockDescriptor details;
    CBlockDescriptor wheels;
    CBlockDescriptor extra;
    CBlockDescriptor fill;
    // Outline, details and wheels are required, while the extra layer and the fill may fail
    // without stopping the view.
    if (!DrawPlanOutline(0, outline, expand) || !DrawPlanDetails(0, details, expand) ||
        !DrawPlanWheels(wheels)) {
        return false;
    }
    DrawPlanExtraLayer(0, extra);
    DrawPlanFill(0, fill);
    // Fill comes first and wheels last, the same order DrawPlanViewFrom draws in.
    AppendLayers(target, {&fill, &details, &outline, &extra, &wheels});
    target.Transform(Body());
    return true;
}

bool CSODefCadTruck::DrawOutline(CBlockDescriptor& target) const {
    if (!DrawPlanOutline(0, target, false)) {
        return false;
    }
    target.Transform(Body());
    return true;
}

// --- Side elevation ----------------------------------------------------------------------------------

bool CSODefCadTruck::DrawSideFill(CBlockDescriptor& block) const {
    if (!IsActive(style_key::kFill)) {
        return true;
    }
    CCadPolyLine contour;
    if (GetStoredPolyline(kSide, drawing_view::kFill, contour)) {
        // The layer text is set only when the first side fill contour exists.
        block.SetLayerText(LayerName());
        contour.Close();
        block.AddPolygonArea(Style(style_key::kFill), LayerName(), -1).SetOuter(std::move(contour));
    }
    CCadPolyLine second;
    if (!GetStoredPolyline(kSecondSide, drawing_view::kFill, second)) {
        return false;
    }
    second.Close();
    block.AddPolygonArea(Style(style_key::kFill), LayerName(), -1).SetOuter(std::move(second));
    return true;
}

bool CSODefCadTruck::DrawSideElevation(CBlockDescriptor& target, bool expand) const {
    // Without the object's side view flag there is no side elevation, and the call fails.
    if (!HasObjectFlag(kSideViewFlag)) {
        return false;
    }
    CBlockDescriptor outline;
    CBlockDescriptor details;
    CBlockDescriptor wheels;
    CBlockDescriptor extra;
    CBlockDescriptor fill;
    if (!DrawSideOutline(0, outline, expand) || !DrawSideDetails(0, details, expand) ||
        !DrawSideWheels(0, wheels)) {
        return false;
    }
    DrawSideExtraLayer(0, extra);
    DrawSideFill(fill);
    CBlockDescriptor deviceOutline;
    CBlockDescriptor deviceDetails;
    if (HasCouplingDevice(CSODefAttrVehicle::kDisplayModeSide, 0)) {
        const CMatrix3D m = GetCouplingMatrix();
        // Device drawings are placed by the coupling matrix turned through its own Y angle. Device
        // layers that are not drawn stay empty blocks.
        const CMatrix3D place = SidePlacement(m, m.GetAngleY());
        if (DrawCouplingOutline(0, deviceOutline, expand)) {
            deviceOutline.Transform(place);
        }
        if (DrawCouplingDetails(0, deviceDetails, expand)) {
            deviceDetails.Transform(place);
        }
    }
    // Appending runs from the fill first to the device outline last.
    for (CBlockDescriptor* layer :
         {&fill, &details, &wheels, &deviceDetails, &extra, &outline, &deviceOutline}) {
        target.AppendMoved(std::move(*layer));
    }
    // The whole side drawing is then placed once, by the body matrix.
    PlaceInSideView(target, Body());
    return true;
}
