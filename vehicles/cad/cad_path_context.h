// CSODefCadPathContext: a vehicle's placements along a path, per unit code and in step order, and a
// cache of the polylines already traced from them. The path drawings read the placements through
// NextPlacement, whose cursor belongs to the context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/cad_with_attr.h"
#include "geometry/matrix3d.h"
#include "geometry/qm_values.h"

// One placement as handed out by NextPlacement.
struct SCadPathPlacement {
    CMatrix3D matrix;
    CQM2DPoint point;   // from the item's two floats
    bool last = false;  // no item of the unit follows
    bool segmentFlag = false;
    bool secondFlag = false;
    std::int32_t stepIndex = 0;
    std::int32_t stretchKind = 0;  // 0 straight, 2 and 3 the two kinds of turning stretch
    bool reverseFlag = false;
};

class CSODefCadPathContext {
public:
    // Packed word of a placement item: bits 0-8 step index, 9-12 stretch kind, 13 segment flag,
    // 14 second flag, 31 reverse flag.
    struct SPlacementItem {
        CMatrix3D matrix;
        float x = 0.0f;
        float y = 0.0f;
        std::uint32_t packed = 0;
    };
    struct SPolylineItem {
        std::int32_t firstStep = 0;
        std::int32_t lastStep = 0;
        std::vector<CCadPolyLineWithAttrPtr> polylines;
    };
    struct SPolylineEntry {
        std::int32_t stamp = 0;
        std::vector<SPolylineItem> items;
    };

    // Restart puts the cursor on the unit's first item (false for a unit without items); otherwise
    // the cursor goes on where it stopped. False at the end of the list.
    bool NextPlacement(bool restart, int unitCode, SCadPathPlacement& out);
    // How many placements the unit's list holds, the bound of a walk over them.
    std::size_t CountPlacements(int unitCode) const;
    // The entry (code, view) has this stamp and the first of its items whose range holds the step
    // has a polyline.
    bool HasPolylines(const int& code, int stamp, int view, unsigned step) const;
    // Files the polyline under (code, its group id as view). True when it joined an entry of the
    // same stamp; false when a new entry was made (an entry of another stamp is replaced).
    bool StorePolyline(const CCadPolyLineWithAttrPtr& polyline, const int& code, int stamp, int firstStep,
                       int lastStep);
    // Appends the polylines of every item holding the step, for the view's expanded views in
    // order (4: 2 and 3; 7: 8 to 13; 14: 15 to 18). True when anything was appended.
    bool CollectPolylines(const int& code, int view, unsigned step,
                          std::vector<CCadPolyLineWithAttrPtr>& out) const;

    std::map<std::pair<int, int>, SPolylineEntry> polylineCache;  // by (code, view)
    std::map<int, std::vector<SPlacementItem>> placements;        // by unit code

private:
    std::optional<int> m_cursorUnit;
    std::size_t m_cursorIndex = 0;
};
