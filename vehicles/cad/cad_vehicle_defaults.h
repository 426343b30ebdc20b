// The shared bodies of three drawing-interface slots, for every vehicle kind whose drawing does not
// give its own: the swept area of an entry over a simulation envelope (slot 8), the traced paths of
// an entry's points along a path (slot 9) and the restyling of path areas and polylines from the
// entry (slot 10). The drawing classes' slot table calls them with the drawing object's own parts.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/cad_with_attr.h"
#include "geometry/list_walk.h"
#include "geometry/path_segment.h"
#include "vehicles/cad/cad_path_context.h"
#include "vehicles/calc/calc_vehicle.h"
#include "vehicles/calc/sim5_envelope.h"
#include "vehicles/library/attr_entries.h"

// Slot 8: an envelope without poses gives true and nothing; otherwise one area (outer path the
// closed outline, the holes) from DoEnvelope with `shapes` as shape source, or false.
bool DefaultDrawSweptArea(ISim5EnvelopeCallb& shapes, const CSim5Envelope& envelope,
                          const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& out);

// The placements of one step of the calculation object's unit, in the context's order, each asked
// for the entry's points: visit(placement, firstOfWalk, points by group key), where firstOfWalk is
// whether the placement is the first the context handed out at all.
template <class Visitor>
void WalkStepPoints(CSODefCalcVehicle& calc, CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                    unsigned step, Visitor&& visit) {
    const int unit = calc.GetCoupling().unitCode;
    SCadPathPlacement placement;
    bool first = true;
    CListWalk walk("WalkStepPoints", "the placements of a unit along a path");
    for (bool restart = true;
         walk.Step(context.CountPlacements(unit)) && context.NextPlacement(restart, unit, placement);
         restart = false) {
        const bool firstOfWalk = first;
        first = false;
        if (placement.stepIndex < static_cast<std::int64_t>(step)) {
            continue;
        }
        if (placement.stepIndex > static_cast<std::int64_t>(step)) {
            break;
        }
        SCadPlacementRequest request;
        request.entry = &entry;
        request.placement = placement.matrix;
        calc.GetDimensionPoints(request);
        visit(placement, firstOfWalk, request.points);
    }
}

// Slot 9: the calculation object's points of the entry at every placement of the step (its unit's
// placements), one fitted polyline per group key with more than one point, in key order. False
// when none was built, or for a curve tolerance that is not a positive finite number.
bool DefaultGetPolylines(CSODefCalcVehicle& calc, CSODefCadPathContext& context,
                         const CSODefSxeUserData& entry, unsigned step,
                         std::vector<CCadPolyLineWithAttrPtr>& out);

// Slot 10: pens, fills, codes, sizes and texts of the entry on every area and polyline. True.
bool DefaultApplyStyles(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                        std::vector<CCadPolyLineWithAttrPtr>& polylines);

// A polyline placed at the first segment's start location holding every segment in that frame
// (arcs through their mid points); null for no segments.
CCadPolyLineWithAttrPtr PolylineFromSegments(const std::vector<SPathSegment>& segments, int groupId);

// Whether the value is a usable curve tolerance (positive and finite).
bool IsUsableTolerance(double tolerance);
