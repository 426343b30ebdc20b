// Shapes that dimension and clearance entries of ground vehicles and helicopters are drawn from:
// the footprint box of fixed wheels, the turning zones of steered wheels with the bars between
// wheels on one axle, and a stored outline offset by a clearance distance. Each writes its shape
// into the record's block and the points where dimension texts or leaders attach into its label
// points. Everything is in the vehicle's own frame, default style, no layer.
#pragma once

#include <span>
#include <vector>

#include "geometry/block_descriptor.h"
#include "geometry/point2d.h"
#include "geometry/qm_values.h"
#include "vehicles/calc/sim5_envelope.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/wheel_sets.h"

// The entry's clearance distance (its first value; 0 when unset or negative) and curve tolerance
// (its fourth value).
double GetShapeDistance(const CSODefSxeUserData& entry);
double GetShapeTolerance(const CSODefSxeUserData& entry);

// The footprint box of the records' tyres (kinds 1 and 2, 0.3 of the diameter each way along x,
// mirror copies included). Records without such tyres, or with a position or size that is not a
// finite number, do not count. False when no record counts (min and max then stay at +-DBL_MAX).
bool GetWheelsExtent(std::span<const CSODefGearGroup> wheels, CPoint2D& min, CPoint2D& max);

// The footprint box, widened sideways by a positive margin, and its four corners (min, max, then
// (min.x, max.y) and (max.x, min.y)). Nothing when no record counts.
void BuildWheelFootprintShape(double margin, std::span<const CSODefGearGroup> wheels, SPartShape& out);

// Per steered record the circle of its half track, split at the middle and pulled apart sideways by
// twice the margin, with three points on its outer side; then one 0.04 m wide bar across every axle
// (records whose centres lie in the same whole millimetre of x).
void BuildWheelTurningShapes(double margin, std::span<const CSODefGearGroup> wheels, SPartShape& out);

// Replaces the outline (lines, arcs, circles in drawing order) by its closed, linearised form: offset
// to the right of its direction of travel by the distance when that exceeds half the tolerance,
// with round joins at left turns; otherwise kept. Circle centres, join mid points and (unchanged
// outlines) corners sharper than 30 degrees are appended to the points. Always true; an empty
// outline stays empty.
bool OffsetShapeOutline(CBlockDescriptor& outline, double distance, double tolerance,
                        std::vector<CQM2DPoint>& points);
