// The dimension shapes of trucks and trailers: the footprint of fixed wheels, the turning zones of
// steered wheels and the closed outline of a stored contour, with the marker points where a page
// attaches dimension texts. Shapes are added with the default style and no layer.
#pragma once

#include <vector>

#include "geometry/block_descriptor.h"
#include "vehicles/calc/sim5_envelope.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/wheel_sets.h"

namespace ground_shapes {

// The entry's margin (its first value) and curve tolerance (its fourth); 0 when unset or negative.
double EntryMargin(const CSODefSxeUserData& entry);
double EntryTolerance(const CSODefSxeUserData& entry);
// Whether the entry asks for a shape: a drawn code, a state, a text and a style.
bool IsShapeRequest(const CSODefSxeUserData& entry);

// The box of the sets' tyres (footprint lengths), widened across by the margin, with its corners.
void AddWheelFootprint(double margin, const std::vector<CSODefGearGroup>& sets, SPartShape& out);
// One circle per steered set split across by 2 x margin, three marker points on its outer side, and
// a bar between the centres of sets on one axle line.
void AddWheelTurningZones(double margin, const std::vector<CSODefGearGroup>& sets, SPartShape& out);
// Collects the outline's corners (turns above 30 degrees) and circle centres as marker points, drops
// the circles, and replaces the outline by its closed form linearised within tolerance / 3. The
// outline is not widened by the distance.
void CloseDimensionOutline(CBlockDescriptor& outline, double tolerance, std::vector<CQM2DPoint>& points);

}  // namespace ground_shapes
