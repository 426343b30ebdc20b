#include "vehicles/cad/service_vehicles_view.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "vehicles/cad/cad_combination.h"
#include "vehicles/cad/cad_ground_vehicle.h"
#include "vehicles/cad/unplaced_mark.h"
#include "vehicles/calc/calc_combination.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/obj_flag_test.h"
#include "vehicles/library/object_repository.h"
#include "vehicles/library/service_vehicle_lookups.h"

namespace {

constexpr std::int16_t kStripEntityCode = 20;
constexpr double kBoxLength = 8.0;
constexpr double kBoxPitch = 9.0;
constexpr double kBoxHalfWidth = 1.5;
constexpr double kStripTextHeight = 1.0;

// Red, with code 100 in its second code: the fill of the disc over an unplaced vehicle.
// Red pen of every strip entity.
const SCadStyle kStripPen(0x0000FF, 0);

CSODefAttrVehicle* ModifiableVehicleAttr(const CSODefCalcVehicle& calc) {
    return dynamic_cast<CSODefAttrVehicle*>(calc.GetModifiableAttributes());
}

int DisplayModeFor(const CSODefCalcVehicle& calc, bool mode4) {
    CSODefObjFlagTest blockView{&calc.GetData().m_objectInfo, false, false};
    blockView.TestAltDrawing();
    return mode4 && blockView.value ? CSODefAttrVehicle::kDisplayModeAlternate
                                    : CSODefAttrVehicle::kDisplayModePlan;
}

// The copies of unit i + 1 an entry asks for; a missing count reads 1.
std::uint16_t UnitCount(const SSODefServiceArrEntry& entry, std::size_t unit) {
    if (unit == 0 || unit > entry.bytes.size()) {
        return 1;
    }
    return entry.bytes[unit - 1];
}

std::unique_ptr<CSODefCalcVehicle> TakeVehicleCalc(std::unique_ptr<CSODefCalcBase> calc) {
    if (dynamic_cast<CSODefCalcVehicle*>(calc.get()) == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<CSODefCalcVehicle>(static_cast<CSODefCalcVehicle*>(calc.release()));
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
    placed.calc = TakeVehicleCalc(CreateCalc(*placed.data));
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

void DrawArrangementCombination(CSODefServiceLayout& layout, std::int32_t key, CBlockDescriptor& block) {
    DrawArrangementStrip(layout, key, block, 0);
}

void DrawArrangementStrip(CSODefServiceLayout& layout, std::int32_t key, CBlockDescriptor& block,
                          std::size_t from) {
    const CSODefServiceArr* arrangement = layout.GetArrangement();
    if (arrangement == nullptr) {
        return;
    }
    const SSODefServiceArrEntry& entry = arrangement->FindEntry(key);
    // The units and their copies: those of the temporary combination, else the entry's first unit once.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> units;
    const SSODefPlacedVehicle* placed = layout.FindPlaced(key);
    if (placed != nullptr && placed->tempCombination) {
        std::uint32_t id = 0;
        std::uint16_t count = 0;
        for (bool first = true; placed->tempCombination->GetNextUnit(first, id, count); first = false) {
            units.emplace_back(id, count);
        }
    } else if (!entry.objectIds.empty()) {
        units.emplace_back(entry.objectIds.front().GetId(), 1);
    }
    double x = 0.0;
    bool first = true;
    for (const auto& [id, count] : units) {
        for (std::uint16_t copy = 0; copy < count; ++copy) {
            block.AddRectangle(CQM2DPoint(x, -kBoxHalfWidth), CQM2DPoint(x + kBoxLength, kBoxHalfWidth),
                               SCadStyle(), std::string());
            char text[64];
            if (first) {
                std::snprintf(text, sizeof text, "%u/%u >>", static_cast<unsigned>(entry.serviceType), id);
            } else {
                std::snprintf(text, sizeof text, "%u", id);
            }
            block.AddText(kStripTextHeight, CQM2DPoint(x + kBoxLength / 2.0, 0.0), 0.0, text, SCadStyle(),
                          std::string());
            x -= kBoxPitch;
        }
        first = false;
    }
    for (std::size_t i = from; i < block.GetCount(); ++i) {
        CCadEntity& entity = block.GetEntity(static_cast<int>(i));
        entity.SetPenStyle(kStripPen);
        entity.GetGeometry().code = kStripEntityCode;
    }
    if (entry.rearAttach) {
        block.TransformFrom(entry.location.GetMatrix(), from);
        return;
    }
    // Front docking: the strip is turned round so that its first box lies nearest the docking point.
    const CQM2DLocation turned(entry.location.x, entry.location.y, entry.location.heading + std::numbers::pi);
    block.TransformFrom(turned.GetMatrix() * CQM2DLocation(x - 1.0, 0.0, 0.0).GetMatrix(), from);
}

namespace {

// Copies the gadget entry's styles and label onto a shown, placed vehicle and makes its drawing
// object; null when the key draws nothing.
std::shared_ptr<CSODefCadGroundVehicle> PrepareVehicleDrawing(CSODefServiceLayout& layout, std::int32_t key,
                                                              bool mode4) {
    const CSODefAttrGadgetList& gadgets = *layout.GetGadgets();
    SSODefPlacedVehicle* placed = layout.FindPlaced(key);
    if (!IsServicePointShown(gadgets, key) || placed == nullptr || !placed->calc) {
        return nullptr;
    }
    CSODefCalcVehicle& calc = *placed->calc;
    if (CSODefAttrVehicle* attr = ModifiableVehicleAttr(calc)) {
        SSODefSubItemStyleCursor cursor;
        int subId = 0;
        SCadStyle style;
        for (bool first = true; NextSubItemStyle(gadgets, cursor, first, key, subId, style); first = false) {
            attr->SetItemStyle(subId, style);
        }
        attr->m_labelText = GetServicePointLabel(gadgets, key);
        attr->SetDisplayMode(DisplayModeFor(calc, mode4));
        attr->m_showState = 2;
    }
    return MakeGroundVehicleDrawing(calc);
}

}  // namespace

bool IsServiceVehicleDrawn(CSODefServiceLayout& layout, std::int32_t key) {
    SSODefPlacedVehicle* placed = layout.FindPlaced(key);
    return placed != nullptr && placed->calc && MakeGroundVehicleDrawing(*placed->calc) != nullptr;
}

bool CollectGadgetDrawings(CSODefServiceLayout& layout, CBlockDescriptor& target, bool expand, bool mode4) {
    if (target.GetFlags() == 0) {
        // Nothing to stamp on the vehicles' entities: they can draw straight into the target.
        return AppendServiceVehicles(layout, target, expand, mode4, 0);
    }
    layout.PlaceVehicles(mode4);
    const CSODefServiceArr* arrangement = layout.GetArrangement();
    if (arrangement == nullptr || layout.GetGadgets() == nullptr) {
        return true;
    }
    std::vector<CBlockDescriptor> blocks;
    arrangement->ForEachVehicle([&](CVehHandle handle) {
        const auto key = static_cast<std::int32_t>(handle.GetId());
        const std::shared_ptr<CSODefCadGroundVehicle> drawing = PrepareVehicleDrawing(layout, key, mode4);
        if (!drawing) {
            return true;
        }
        CSODefCalcVehicle& calc = *layout.FindPlaced(key)->calc;
        CBlockDescriptor& block = blocks.emplace_back();
        if (drawing->DrawFullView(block, expand)) {
            MarkIfUnplaced(calc, block);
        } else {
            DrawArrangementCombination(layout, key, block);
        }
        return true;
    });
    AppendLayers(target, blocks);
    return true;
}

bool AppendServiceVehicles(CSODefServiceLayout& layout, CBlockDescriptor& target, bool expand, bool mode4,
                           std::size_t tailRoom) {
    layout.PlaceVehicles(mode4);
    const CSODefServiceArr* arrangement = layout.GetArrangement();
    if (arrangement == nullptr || layout.GetGadgets() == nullptr) {
        return true;
    }
    // The drawing objects come first, so that room for all vehicles and the tail behind them is
    // made once and no entity moves while they draw.
    struct SVehicleDrawing {
        std::int32_t key;
        std::shared_ptr<CSODefCadGroundVehicle> drawing;
    };
    std::vector<SVehicleDrawing> drawings;
    constexpr std::size_t kMarkRoom = 1;  // the unplaced disc; a numbered strip may need more
    std::size_t room = target.GetCount() + tailRoom;
    arrangement->ForEachVehicle([&](CVehHandle handle) {
        const auto key = static_cast<std::int32_t>(handle.GetId());
        if (auto drawing = PrepareVehicleDrawing(layout, key, mode4)) {
            room += drawing->FullViewRoom() + kMarkRoom;
            drawings.push_back({key, std::move(drawing)});
        }
        return true;
    });
    target.Reserve(room);
    for (const SVehicleDrawing& vehicle : drawings) {
        CSODefCalcVehicle& calc = *layout.FindPlaced(vehicle.key)->calc;
        const std::size_t first = target.GetCount();
        if (vehicle.drawing->AppendFullView(target, expand)) {
            MarkIfUnplaced(calc, target);
        } else {
            DrawArrangementStrip(layout, vehicle.key, target, first);
        }
    }
    return true;
}
