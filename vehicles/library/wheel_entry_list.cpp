#include "vehicles/library/wheel_entry_list.h"

#include <algorithm>

void InsertWheelEntry(std::vector<SSODefWheelEntry>& entries, const CSODefGadgetDataWheel& set, double offset,
                      int groupIndex, int wheelId) {
    SSODefWheelEntry entry;
    entry.x = double{set.x} + offset;
    entry.y = set.y;
    if (!set.wheels.empty()) {
        const auto longest =
            std::max_element(set.wheels.begin(), set.wheels.end(),
                             [](const SSODefWheel& a, const SSODefWheel& b) { return a.length < b.length; });
        entry.halfWidth = 0.5 * longest->length;
    }
    entry.groupIndex = groupIndex;
    entry.setX = set.x;
    entry.wheelId = wheelId;

    // First position whose x is not greater than the new one.
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [&entry](const SSODefWheelEntry& e) { return e.x <= entry.x; });
    if (at != entries.end() && at->x == entry.x) {
        return;
    }
    entries.insert(at, entry);
}
