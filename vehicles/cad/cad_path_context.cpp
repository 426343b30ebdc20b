/*
 * Unpacks a vehicle's path placements one at a time through a cursor kept in the context, and
 * caches traced polylines under (code, view) keys. Each cache entry carries a stamp and is split
 * into step ranges. StorePolyline fills the cache and HasPolylines checks one view under one
 * stamp. CollectPolylines gathers from one view, or from the several views a composite view number
 * stands for, without checking stamps.
 */
#include "vehicles/cad/cad_path_context.h"

namespace {

// Field masks of the packed word. For example, packed 0x80002605 gives step 0x2605 & 0x1FF = 5,
// stretch kind (0x80002605 >> 9) & 0xF = 3, segment bit 13 set, second bit 14 clear and reverse
// bit 31 set.
constexpr std::uint32_t kStepMask = 0x1FF;
constexpr std::uint32_t kStretchShift = 9;
constexpr std::uint32_t kStretchMask = 0xF;
constexpr std::uint32_t kSegmentBit = 1U << 13;
constexpr std::uint32_t kSecondBit = 1U << 14;
constexpr std::uint32_t kReverseBit = 1U << 31;

// The range test is inclusive at both ends. The step is widened to long long so that comparing it
// with the signed bounds mixes no signed and unsigned types.
bool Holds(const CSODefCadPathContext::SPolylineItem& item, unsigned step) {
    const auto s = static_cast<long long>(step);
    return item.firstStep <= s && s <= item.lastStep;
}

// A composite view number stands for several stored views; any other number stands for itself
// alone.
std::vector<int> ExpandView(int view) {
    switch (view) {
        case 4:
            return {2, 3};
        case 7:
            return {8, 9, 10, 11, 12, 13};
        case 14:
            return {15, 16, 17, 18};
        default:
            return {view};
    }
}

}  // namespace

std::size_t CSODefCadPathContext::CountPlacements(int unitCode) const {
    const auto it = placements.find(unitCode);
    return it != placements.end() ? it->second.size() : 0;
}

bool CSODefCadPathContext::NextPlacement(bool restart, int unitCode, SCadPathPlacement& out) {
    // On restart an unknown unit clears the cursor, so later non-restart calls also return false
    // until a restart succeeds.
    if (restart) {
        if (placements.find(unitCode) == placements.end()) {
            m_cursorUnit.reset();
            return false;
        }
        m_cursorUnit = unitCode;
        m_cursorIndex = 0;
    }
    if (!m_cursorUnit) {
        return false;
    }
    // The list is looked up again on each call and the index is checked against its current size.
    const auto it = placements.find(*m_cursorUnit);
    if (it == placements.end() || m_cursorIndex >= it->second.size()) {
        return false;
    }
    // The index advances before `last` is computed, so `last` is set on the item that ends the
    // list: with three items, the third call leaves the index at 3, equal to the size.
    const SPlacementItem& item = it->second[m_cursorIndex++];
    out.matrix = item.matrix;
    out.point = CQM2DPoint(static_cast<double>(item.x), static_cast<double>(item.y));
    out.last = m_cursorIndex == it->second.size();
    out.segmentFlag = (item.packed & kSegmentBit) != 0;
    out.secondFlag = (item.packed & kSecondBit) != 0;
    out.stepIndex = static_cast<std::int32_t>(item.packed & kStepMask);
    out.stretchKind = static_cast<std::int32_t>((item.packed >> kStretchShift) & kStretchMask);
    out.reverseFlag = (item.packed & kReverseBit) != 0;
    return true;
}

bool CSODefCadPathContext::HasPolylines(const int& code, int stamp, int view, unsigned step) const {
    const auto it = polylineCache.find({code, view});
    // An entry with another stamp counts as absent, even when one of its items would hold the
    // step.
    if (it == polylineCache.end() || it->second.stamp != stamp) {
        return false;
    }
    for (const SPolylineItem& item : it->second.items) {
        // Only the first item holding the step decides; a later overlapping item is never looked
        // at.
        if (Holds(item, step)) {
            return !item.polylines.empty();
        }
    }
    return false;
}

bool CSODefCadPathContext::StorePolyline(const CCadPolyLineWithAttrPtr& polyline, const int& code, int stamp,
                                         int firstStep, int lastStep) {
    const std::pair<int, int> key{code, polyline->GetGroupId()};
    auto it = polylineCache.find(key);
    // With the same stamp, the polyline joins the item with exactly this range or starts a new
    // item, so overlapping but unequal ranges become separate items.
    if (it != polylineCache.end() && it->second.stamp == stamp) {
        for (SPolylineItem& item : it->second.items) {
            if (item.firstStep == firstStep && item.lastStep == lastStep) {
                item.polylines.push_back(polyline);
                return true;
            }
        }
        it->second.items.push_back({firstStep, lastStep, {polyline}});
        return true;
    }
    // With another stamp, the whole entry and all of its ranges are dropped before the new entry
    // is made.
    if (it != polylineCache.end()) {
        polylineCache.erase(it);
    }
    polylineCache[key] = SPolylineEntry{stamp, {{firstStep, lastStep, {polyline}}}};
    return false;
}

bool CSODefCadPathContext::CollectPolylines(const int& code, int view, unsigned step,
                                            std::vector<CCadPolyLineWithAttrPtr>& out) const {
    bool any = false;
    // Stamps are not compared here, so an entry filed under an older stamp still contributes.
    for (const int expanded : ExpandView(view)) {
        const auto it = polylineCache.find({code, expanded});
        if (it == polylineCache.end()) {
            continue;
        }
        for (const SPolylineItem& item : it->second.items) {
            if (Holds(item, step)) {
                out.insert(out.end(), item.polylines.begin(), item.polylines.end());
                // An item that holds the step but has no polylines does not count as found.
                any = any || !item.polylines.empty();
            }
        }
    }
    return any;
}
