#include "vehicles/cad/cad_combination.h"

#include <algorithm>
#include <utility>

#include "vehicles/cad/unplaced_mark.h"
#include "vehicles/library/factory_registry.h"

namespace {

// Red, with code 100 in its second code: the fill of the disc over an unplaced unit.
const SCadStyle kUnplacedUnitFill(0x0000FF, 100);

const CSODefAttrCombination* CombinationAttr(const CSODefCalcCombination& calc) {
    return dynamic_cast<const CSODefAttrCombination*>(calc.GetAttributes());
}

std::shared_ptr<CSODefCadVehicle> MakeUnitDrawing(CSODefCalcVehicle& unit) {
    return std::shared_ptr<CSODefCadVehicle>(MakeCadVehicle(unit));
}

// The unit's full view after the target's entities. A ground vehicle draws in place; any other unit
// (a towed airplane) draws into a block of its own that then moves over, failing or not, as a ground
// vehicle's full view leaves what it drew.
bool AppendUnitFullView(const CSODefCadVehicle& drawing, CBlockDescriptor& target, bool expand) {
    if (const auto* ground = dynamic_cast<const CSODefCadGroundVehicle*>(&drawing)) {
        return ground->AppendFullView(target, expand);
    }
    CBlockDescriptor block;
    const bool drawn = drawing.DrawFullView(block, expand);
    target.AppendMoved(std::move(block));
    return drawn;
}

}  // namespace

std::shared_ptr<CSODefCadGroundVehicle> MakeGroundVehicleDrawing(CSODefCalcVehicle& calc) {
    std::unique_ptr<CSODefCadVehicle> drawing = MakeCadVehicle(calc);
    if (dynamic_cast<CSODefCadGroundVehicle*>(drawing.get()) == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<CSODefCadGroundVehicle>(static_cast<CSODefCadGroundVehicle*>(drawing.release()));
}

CSODefCadCombination::CSODefCadCombination(const CSODefCalcCombination& calc)
    : CSODefCadGroundVehicle(calc, nullptr), m_combination(&calc) {}

CSODefCadCombination::CSODefCadCombination(CSODefCalcCombination& calc)
    : CSODefCadGroundVehicle(calc, &calc), m_combination(&calc) {}

void CSODefCadCombination::RefreshUnitDrawings() const {
    const auto& units = m_combination->GetUnits();
    if (m_unitDrawings.size() == units.size()) {
        return;
    }
    m_unitDrawings.clear();
    for (const std::shared_ptr<CSODefCalcVehicle>& unit : units) {
        m_unitDrawings.push_back(MakeUnitDrawing(*unit));
    }
}

bool CSODefCadCombination::GetLayerDrawings(CCadBlockList& out) const {
    RefreshUnitDrawings();
    out.clear();
    for (const auto& unit : m_unitDrawings) {
        CCadBlockList layers;
        if (!unit || !unit->GetLayerDrawings(layers)) {
            return false;
        }
        out.insert(out.end(), layers.begin(), layers.end());
    }
    return true;
}

bool CSODefCadCombination::GetPartMatrices(std::vector<CMatrix3D>& out) const {
    RefreshUnitDrawings();
    out.clear();
    for (const auto& unit : m_unitDrawings) {
        std::vector<CMatrix3D> matrices;
        if (!unit || !unit->GetPartMatrices(matrices)) {
            return false;
        }
        out.insert(out.end(), matrices.begin(), matrices.end());
    }
    return true;
}

bool CSODefCadCombination::AppendUnits(CBlockDescriptor& target, bool expand, bool makeRoom) const {
    RefreshUnitDrawings();
    const auto& units = m_combination->GetUnits();
    const std::size_t count = std::min(m_unitDrawings.size(), units.size());
    // Room for the units first; each then draws straight after the ones before it. A failing unit
    // takes back what it added and ends the drawing; the units before it stay.
    if (makeRoom) {
        target.Reserve(target.GetCount() + FullViewRoom());
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto& drawing = m_unitDrawings[i];
        if (!drawing) {
            return false;
        }
        const CSODefAttrBase& unitAttr = *units[i]->GetAttributes();
        if (unitAttr.m_showState != 2) {
            continue;
        }
        const std::size_t first = target.GetCount();
        if (!AppendUnitFullView(*drawing, target, expand)) {
            TruncateBlock(target, first);
            return false;
        }
        if (units[i]->IsUnplaced()) {
            DrawUnplacedDisc(*units[i], target, unitAttr.m_labelText, kUnplacedUnitFill);
        }
    }
    return true;
}

bool CSODefCadCombination::DrawUnits(CBlockDescriptor& target, bool expand, bool fullView) const {
    RefreshUnitDrawings();
    const auto& units = m_combination->GetUnits();
    // The units drawn so far reach the target together, also when a later one fails.
    std::vector<CBlockDescriptor> drawn;
    drawn.reserve(units.size());
    bool ok = true;
    for (std::size_t i = 0; ok && i < m_unitDrawings.size() && i < units.size(); ++i) {
        const auto& drawing = m_unitDrawings[i];
        if (!drawing) {
            ok = false;
            break;
        }
        const CSODefAttrBase& unitAttr = *units[i]->GetAttributes();
        if (unitAttr.m_showState != 2) {
            continue;
        }
        CBlockDescriptor unitBlock;
        ok = fullView ? drawing->DrawFullView(unitBlock, expand) : drawing->DrawView(unitBlock, expand);
        if (!ok) {
            break;
        }
        if (units[i]->IsUnplaced()) {
            DrawUnplacedDisc(*units[i], unitBlock, unitAttr.m_labelText, kUnplacedUnitFill);
        }
        drawn.push_back(std::move(unitBlock));
    }
    AppendLayers(target, drawn);
    return ok;
}

bool CSODefCadCombination::DrawView(CBlockDescriptor& target, bool expand) const {
    return DrawUnits(target, expand, false);
}

bool CSODefCadCombination::DrawFullView(CBlockDescriptor& target, bool expand) const {
    if (!TowsAirplane() && !IsReady()) {
        return true;
    }
    // Without a flag word to stamp, the units can draw straight into the target.
    return target.GetFlags() == 0 ? AppendUnits(target, expand, true) : DrawUnits(target, expand, true);
}

bool CSODefCadCombination::AppendFullView(CBlockDescriptor& target, bool expand) const {
    if (!TowsAirplane() && !IsReady()) {
        return true;
    }
    // The caller made room from FullViewRoom.
    return AppendUnits(target, expand, false);
}

bool CSODefCadCombination::TowsAirplane() const {
    const CSODefAttrCombination* attr = CombinationAttr(*m_combination);
    return attr != nullptr && attr->HasEmbedded();
}

std::size_t CSODefCadCombination::FullViewRoom() const {
    RefreshUnitDrawings();
    std::size_t room = 0;
    for (const auto& unit : m_unitDrawings) {
        if (const auto* ground = dynamic_cast<const CSODefCadGroundVehicle*>(unit.get())) {
            room += ground->FullViewRoom();
        }
    }
    return room;
}

bool CSODefCadCombination::DrawOutline(CBlockDescriptor& target) const {
    RefreshUnitDrawings();
    for (const auto& unit : m_unitDrawings) {
        CBlockDescriptor unitBlock;
        if (!unit || !unit->DrawOutline(unitBlock) || !RestyleAsHighlight(unitBlock)) {
            return false;
        }
        target.AppendMoved(std::move(unitBlock));
    }
    return true;
}

bool CSODefCadCombination::GetPartShape(const int& part, const CSODefSxeUserData& entry,
                                        const CSim5Envelope* context, SPartShape& out) {
    const std::shared_ptr<CSODefCalcVehicle>& unit = m_combination->FindUnitByCode(part / 16 * 16);
    if (!unit) {
        return false;
    }
    const auto drawing = MakeUnitDrawing(*unit);
    return drawing && drawing->GetPartShape(part, entry, context, out);
}

bool CSODefCadCombination::IsPointInside(const CQM2DPoint& point) const {
    const std::size_t count = m_combination->GetUnits().size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<CSODefCalcVehicle>& unit =
            m_combination->FindUnitByCode(16 * (static_cast<int>(i) + 1));
        if (!unit) {
            continue;
        }
        const auto drawing = MakeUnitDrawing(*unit);
        const auto* hitTest = dynamic_cast<const ICSODefCadBase*>(drawing.get());
        if (hitTest != nullptr && hitTest->IsPointInside(point)) {
            return true;
        }
    }
    return false;
}
