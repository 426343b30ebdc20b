#include "vehicles/calc/service_layout.h"

#include <cfloat>
#include <memory>
#include <utility>
#include <vector>

#include "vehicles/calc/calc_combination.h"
#include "vehicles/calc/calc_factory.h"
#include "vehicles/library/obj_flag_test.h"
#include "vehicles/library/object_repository.h"
#include "vehicles/library/service_vehicle_lookups.h"

namespace {

// The copies of unit i + 1 an entry asks for; a missing count reads 1.
std::uint16_t UnitCount(const SSODefServiceArrEntry& entry, std::size_t unit) {
    if (unit == 0 || unit > entry.bytes.size()) {
        return 1;
    }
    return entry.bytes[unit - 1];
}

// Builds the calculation of one entry into the record; false when a calculation should exist and
// could not be made.
bool BuildVehicleCalc(const CSODefServiceArr& arrangement, const SSODefServiceArrEntry& entry,
                      SSODefPlacedVehicle& placed) {
    if (entry.objectIds.size() > 1) {
        placed.tempCombination = std::make_unique<CSODefDataTempCombination>();
        for (std::size_t i = 0; i < entry.objectIds.size(); ++i) {
            arrangement.IsUnitAvailable(entry.objectIds[i]);
            if (!placed.tempCombination->AddUnits(entry.objectIds[i], UnitCount(entry, i))) {
                return false;
            }
        }
        auto combination = std::make_unique<CSODefCalcCombination>(*placed.tempCombination, 0);
        if (!combination->IsComplete()) {
            return false;  // a unit that does not load fails the whole chain
        }
        placed.calc = std::move(combination);
        return true;
    }
    arrangement.IsUnitAvailable(entry.objectIds.front());
    placed.data = std::dynamic_pointer_cast<CSODefDataVehicle>(GetDataByHandle(entry.objectIds.front()));
    if (!placed.data) {
        return true;  // a unit that does not load keeps its record without a calculation
    }
    placed.calc = MakeCalcVehicle(*placed.data);
    return placed.calc != nullptr;
}

// Poses the vehicle as its entry arranges it: by its articulation angles, along its point path,
// or straight, at its docking place. False when the calculation refuses the pose.
bool PoseAsArranged(const SSODefServiceArrEntry& entry, CSODefCalcVehicle& calc, const CQM2DLocation& target,
                    const CQM2DLocation& offset, const CQM2DPoint& dockingPoint, int part,
                    EStepOutcome& outcome) {
    // The only pose a kind refuses at a location is one that would turn a steered gear past its limit.
    outcome = EStepOutcome::kBeyondLimit;
    if (!entry.angles.empty()) {
        std::vector<CQMDiffAngle> angles = entry.angles;
        if (const auto* combination = dynamic_cast<const CSODefCalcCombination*>(&calc)) {
            const auto* data = dynamic_cast<const CSODefDataCombination*>(&combination->GetData());
            const std::size_t parts = data != nullptr ? static_cast<std::size_t>(data->CountUnits(true)) : 0;
            while (angles.size() < parts && angles.size() + 1 < parts) {
                angles.emplace_back();
            }
        }
        const std::vector<CQM2DPoint> centres;
        SSteeringInput steering(angles, centres);
        return calc.PlaceAtLocation(target, dockingPoint, part, steering);
    }
    if (!entry.points.empty()) {
        SPathFollowRequest request;
        request.path = &entry.points;
        request.index = 0;
        request.steeredPoint = dockingPoint;
        request.location = offset;
        request.centre = CQM2DPoint(0.0, DBL_MAX);
        request.fromRear = entry.rearAttach;
        if (!calc.FollowPointPath(request)) {
            outcome = request.outcome;
            return false;
        }
        calc.ApplyTransform(entry.location.GetMatrix());
        return true;
    }
    SSteeringInput steering;
    return calc.PlaceAtLocation(target, dockingPoint, part, steering);
}

void PoseVehicle(const CSODefServiceLayout& layout, const SSODefServiceArrEntry& entry,
                 SSODefPlacedVehicle& placed) {
    CSODefCalcVehicle& calc = *placed.calc;
    CQM2DLocation offset(0.0, 0.0, 0.0);
    int part = 0;
    const CPoint2D docking =
        layout.GetArrangement()->GetUnitLocation(entry.objectId, calc.GetData(), part, offset);
    placed.placement = EStepOutcome::kDone;
    if (docking.x != DBL_MAX && docking.y != DBL_MAX) {
        const CQM2DPoint dockingPoint(docking.x, docking.y);
        const CQM2DLocation target(entry.location.x + offset.x, entry.location.y + offset.y,
                                   entry.location.heading + offset.heading);
        calc.ClearUnplaced();
        EStepOutcome refusal = EStepOutcome::kDone;
        if (!PoseAsArranged(entry, calc, target, offset, dockingPoint, part, refusal)) {
            // A chain refuses a step as a whole and stands where it stood: at its docking place as
            // without a path or angles, drawn with the unplaced mark; the page tells why.
            placed.placement = refusal;
            SSteeringInput straight;
            calc.PlaceAtLocation(target, dockingPoint, part, straight);
        }
    }
    calc.ApplyTransform(layout.GetBasePose());
    if (layout.GetSurfaceRequest() != nullptr) {
        calc.ClearUnplaced();
        calc.PlaceByRequest(layout.GetSurfaceHeight(), *layout.GetSurfaceRequest(),
                            layout.GetSurfaceMatrix());
    } else if (layout.GetSurfaceHeight() != 0.0) {
        calc.ApplyTransform(CMatrix3D(CPoint3D(0.0, 0.0, layout.GetSurfaceHeight())));
    }
    if (IsRefusal(placed.placement)) {
        calc.MarkUnplaced();
    }
}

}  // namespace

void CSODefServiceLayout::SetRequest(IPlacementRequest* request, double defaultHeight,
                                     const CMatrix3D& placement) {
    m_surfaceRequest = request;
    m_surfaceHeight = defaultHeight;
    m_surfaceMatrix = placement;
    m_placed.clear();
}

SSODefPlacedVehicle* CSODefServiceLayout::FindPlaced(std::int32_t key) {
    for (SSODefPlacedVehicle& placed : m_placed) {
        if (placed.key == key) {
            return &placed;
        }
    }
    return nullptr;
}

CSODefAttrVehicle* CSODefServiceLayout::ModifiableVehicleAttr(const CSODefCalcVehicle& calc) {
    return dynamic_cast<CSODefAttrVehicle*>(calc.GetModifiableAttributes());
}

int CSODefServiceLayout::DisplayModeFor(const CSODefCalcVehicle& calc, bool mode4) {
    CSODefObjFlagTest blockView{&calc.GetData().m_objectInfo, false, false};
    blockView.TestAltDrawing();
    return mode4 && blockView.value ? CSODefAttrVehicle::kDisplayModeAlternate
                                    : CSODefAttrVehicle::kDisplayModePlan;
}

bool CSODefServiceLayout::PlaceVehicles(bool mode4) {
    if (!m_placed.empty() && mode4 == m_builtForMode4) {
        return true;
    }
    m_placed.clear();
    m_builtForMode4 = mode4;
    const CSODefServiceArr* arrangement = m_arrangement;
    const CSODefAttrGadgetList* gadgets = m_gadgets;
    if (arrangement == nullptr || gadgets == nullptr) {
        return true;
    }
    bool ok = true;
    arrangement->ForEachVehicle([&](CVehHandle handle) {
        const auto key = static_cast<std::int32_t>(handle.GetId());
        const SSODefServiceArrEntry& entry = arrangement->FindEntry(key);
        // An entry without units places nothing (and draws no strip).
        if (!IsServicePointShown(*gadgets, key) || entry.objectIds.empty()) {
            return true;
        }
        SSODefPlacedVehicle& placed = m_placed.emplace_back();
        placed.key = key;
        if (!BuildVehicleCalc(*arrangement, entry, placed)) {
            ok = false;
        }
        if (!placed.calc) {
            return true;
        }
        if (CSODefAttrVehicle* attr = ModifiableVehicleAttr(*placed.calc)) {
            attr->SetDisplayMode(DisplayModeFor(*placed.calc, mode4));
        }
        PoseVehicle(*this, entry, placed);
        return true;
    });
    return ok;
}
