#include "vehicles/cad/service_vehicles_view.h"

#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "geometry/list_walk.h"
#include "vehicles/cad/cad_combination.h"
#include "vehicles/cad/cad_ground_vehicle.h"
#include "vehicles/cad/unplaced_mark.h"
#include "vehicles/library/attr_combination.h"
#include "vehicles/library/service_vehicle_lookups.h"

namespace {

constexpr std::int16_t kStripEntityCode = 20;
constexpr double kBoxLength = 8.0;
constexpr double kBoxPitch = 9.0;
constexpr double kBoxHalfWidth = 1.5;
constexpr double kStripTextHeight = 1.0;

// Red pen of every strip entity.
const SCadStyle kStripPen(0x0000FF, 0);

}  // namespace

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
        const CSODefDataCombination& combination = *placed->tempCombination;
        CListWalk walk("DrawArrangementStrip", "the unit entries of a service vehicle's combination");
        for (bool first = true;
             walk.Step(combination.GetUnits().size()) && combination.GetNextUnit(first, id, count);
             first = false) {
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

// An airplane that a chain tows is drawn with the pens of the airplane the vehicles serve, as
// visible as that one: its own attribute object is the chain's, fresh, without pens.
void GiveTowedAirplaneTheHostsPens(CSODefAttrVehicle& attr, const CSODefServiceLayout& layout) {
    auto* chain = dynamic_cast<CSODefAttrCombination*>(&attr);
    const CSODefAttrBase* host = layout.GetHostAttributes();
    if (chain == nullptr || !chain->HasEmbedded() || host == nullptr) {
        return;
    }
    CSODefAttrAirplane& towed = chain->GetEmbedded();
    for (const auto& [item, pen] : host->GetItemStyles()) {
        towed.SetItemStyle(item, pen);
    }
    towed.SetItemStyle(CSODefAttrBase::kDisplayStyleItem,
                       host->GetItemStyle(CSODefAttrBase::kDisplayStyleItem));
}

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
    if (CSODefAttrVehicle* attr = CSODefServiceLayout::ModifiableVehicleAttr(calc)) {
        SSODefSubItemStyleCursor cursor;
        int subId = 0;
        SCadStyle style;
        CListWalk walk("PrepareVehicleDrawing", "the sub-item styles of a service vehicle");
        for (bool first = true;
             walk.Step(cursor.styles.size()) && NextSubItemStyle(gadgets, cursor, first, key, subId, style);
             first = false) {
            attr->SetItemStyle(subId, style);
        }
        GiveTowedAirplaneTheHostsPens(*attr, layout);
        attr->m_labelText = GetServicePointLabel(gadgets, key);
        attr->SetDisplayMode(CSODefServiceLayout::DisplayModeFor(calc, mode4));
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
