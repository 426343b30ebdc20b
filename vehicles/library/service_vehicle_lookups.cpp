#include "vehicles/library/service_vehicle_lookups.h"

#include <algorithm>

#include "geometry/qm_angles.h"
#include "vehicles/library/attr_conventions.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_combination.h"
#include "vehicles/library/data_vehicle.h"
#include "vehicles/library/part_records.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

bool IsEntryOfGroup(const SSODefGadgetEntry& e, std::int32_t group) {
    return IsHundredGroupId(e.id) && GetHundredGroup(e.id) == group;
}

const SSODefGadgetEntry* FindExact(const CSODefAttrGadgetList& gadgets, std::int32_t id) {
    const auto it = std::find_if(gadgets.m_entries.begin(), gadgets.m_entries.end(),
                                 [id](const SSODefGadgetEntry& e) { return e.id == id; });
    return it != gadgets.m_entries.end() ? &*it : nullptr;
}

const SSODefGadgetEntry* FindGroupEntry(const CSODefAttrGadgetList& gadgets, std::int32_t group) {
    const auto it = std::find_if(gadgets.m_entries.begin(), gadgets.m_entries.end(),
                                 [group](const SSODefGadgetEntry& e) { return IsEntryOfGroup(e, group); });
    return it != gadgets.m_entries.end() ? &*it : nullptr;
}

// The airplane that stands at the part of the vehicle: the vehicle itself, or the unit of a
// combination the part addresses; null when that is no airplane.
const CSODefDataAirplane* AirplaneAtPart(const CSODefDataVehicleIface& vehicle, int part) {
    if (const auto* combination = dynamic_cast<const CSODefDataCombination*>(&vehicle)) {
        return dynamic_cast<const CSODefDataAirplane*>(combination->GetUnitByPart(part));
    }
    return dynamic_cast<const CSODefDataAirplane*>(&vehicle);
}

}  // namespace

// --- Gadget list lookups -------------------------------------------------------------------------

void CSODefAttrGadgetList::SetGroupShown(std::int32_t group, bool shown) {
    for (SSODefGadgetEntry& e : m_entries) {
        if (group == kAllGroups || GetHundredGroup(e.id) == group) {
            e.showFlag = shown ? SSODefGadgetEntry::kShown : SSODefGadgetEntry::kHidden;
        }
    }
}

bool CSODefAttrGadgetList::HasEntry(std::int32_t id) const {
    return FindExact(*this, id) != nullptr;
}

bool CSODefAttrGadgetList::HasGroupEntry(std::int32_t group) const {
    return FindGroupEntry(*this, group) != nullptr;
}

const std::string& CSODefAttrGadgetList::GetGroupLabel(std::int32_t group) const {
    static const std::string empty;
    for (const SSODefGadgetEntry& e : m_entries) {
        if (IsEntryOfGroup(e, group) && !e.label.empty()) {
            return e.label;
        }
    }
    return empty;
}

const SCadStyle& CSODefAttrGadgetList::GetSubItemStyle(std::int32_t id, int subId) const {
    if (const SSODefGadgetEntry* entry = FindExact(*this, id)) {
        const auto it = entry->subItemStyles.find(subId);
        if (it != entry->subItemStyles.end()) {
            return it->second;
        }
        if (IsHundredGroupId(id)) {
            return GetDefaultItemStyle();  // the group entry itself has nothing further to ask
        }
    }
    return GetGroupSubItemStyle(GetHundredGroup(id), subId);
}

const SCadStyle& CSODefAttrGadgetList::GetGroupSubItemStyle(std::int32_t group, int subId) const {
    if (const SSODefGadgetEntry* entry = FindGroupEntry(*this, group)) {
        const auto it = entry->subItemStyles.find(subId);
        if (it != entry->subItemStyles.end()) {
            return it->second;
        }
    }
    return GetDefaultItemStyle();
}

bool IsServicePointShown(const CSODefAttrGadgetList& gadgets, std::int32_t id) {
    const std::int32_t group = GetHundredGroup(id);
    for (const SSODefGadgetEntry& e : gadgets.m_entries) {
        if (e.id == id || IsEntryOfGroup(e, group)) {
            return e.showFlag == SSODefGadgetEntry::kShown;
        }
    }
    return false;
}

const std::string& GetServicePointLabel(const CSODefAttrGadgetList& gadgets, std::int32_t id) {
    for (const SSODefGadgetEntry& e : gadgets.m_entries) {
        if (e.id == id && (!e.label.empty() || IsHundredGroupId(e.id))) {
            return e.label;
        }
    }
    return gadgets.GetGroupLabel(GetHundredGroup(id));
}

bool NextSubItemStyle(const CSODefAttrGadgetList& gadgets, SSODefSubItemStyleCursor& cursor, bool first,
                      std::int32_t id, int& subId, SCadStyle& style) {
    if (first) {
        cursor = SSODefSubItemStyleCursor{};
        cursor.started = true;
        const std::int32_t group = GetHundredGroup(id);
        const SSODefGadgetEntry* deciding =
            gadgets.HasGroupEntry(group) ? FindGroupEntry(gadgets, group) : FindExact(gadgets, id);
        if (deciding != nullptr) {
            for (const auto& subStyle : deciding->subItemStyles) {
                cursor.styles.emplace_back(subStyle.first, gadgets.GetSubItemStyle(id, subStyle.first));
            }
        }
    } else if (cursor.started && cursor.next < cursor.styles.size()) {
        ++cursor.next;
    }
    if (!cursor.started || cursor.next >= cursor.styles.size()) {
        return false;
    }
    subId = cursor.styles[cursor.next].first;
    style = cursor.styles[cursor.next].second;
    return true;
}

// --- Service arrangement lookups -----------------------------------------------------------------

bool CSODefServiceArr::IsUnitAvailable(CVehHandle handle) const {
    if (handle.GetId() <= CVehHandle::kMaxLibraryId) {
        return true;
    }
    return FindEmbedded(static_cast<std::int32_t>(handle.GetId())) != nullptr;
}

CPoint2D CSODefServiceArr::GetUnitLocation(std::int32_t entryKey, const CSODefDataVehicleIface& unit,
                                           int& part, CQM2DLocation& location) const {
    const SSODefServiceArrEntry& entry = FindEntry(entryKey);
    if (entry.rearAttach) {
        const SSODefPartItem& item = unit.FindPartItem(SSODefPartItem::kRearAttachment, part);
        if (item.GetCode() == SSODefPartItem::kRearAttachment) {
            return CPoint2D(item.x, item.y);
        }
        // An airplane carries no part items: its rear end is its tail, in its own frame.
        if (const CSODefDataAirplane* airplane = AirplaneAtPart(unit, part)) {
            return CPoint2D(GetTailEndX(*airplane), 0.0);
        }
        return CPoint2D(unit.GetValue(vehicle_value::kRearOverhang, vehicle_part::kSingleVehicle), 0.0);
    }
    location.heading = kQMPi;  // the unit faces backwards
    location.SetAllDefined();
    location.NormalizeHeading();
    const SSODefPartItem& item = unit.FindPartItem(SSODefPartItem::kFrontAttachment, part);
    if (item.GetCode() == SSODefPartItem::kFrontAttachment) {
        return CPoint2D(item.x, item.y);
    }
    return CPoint2D(unit.GetValue(vehicle_value::kRearCouplingDistance, vehicle_part::kSingleVehicle), 0.0);
}
