// Nearest and farthest points of a segment or an arc to a given point (the dimension points of the
// vehicle computations). Each returns the Euclidean distance from the point to the result.
#pragma once

#include "geometry/block_arc.h"
#include "geometry/qm_values.h"

// The foot of the perpendicular when it falls on the segment (onSegment true), else the nearer end.
double NearestPointOnSegment(const CQM2DPoint& point, const CQM2DPoint& from, const CQM2DPoint& to,
                             CQM2DPoint& result, bool& onSegment);
// The farther end; `to` when both are equally far.
double FarthestPointOnSegment(const CQM2DPoint& point, const CQM2DPoint& from, const CQM2DPoint& to,
                              CQM2DPoint& result);
// Where the segment from the centre to the point crosses the arc; otherwise the nearer end (the end
// point when both are equally far).
double NearestPointOnArc(const CQM2DPoint& point, const CBlockDescriptorArc& arc, CQM2DPoint& result);
// The arc's crossing on the far side of the centre when it beats both ends, else the farther end.
double FarthestPointOnArc(const CQM2DPoint& point, const CBlockDescriptorArc& arc, CQM2DPoint& result);
