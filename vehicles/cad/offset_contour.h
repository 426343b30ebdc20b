// The line at a fixed distance around a stored half outline: a chain of lines and arcs that starts
// on the airplane's centre line at the nose, runs along one side and ends on the centre line at the
// tail. The contour lies on the right of the direction of travel, away from the airplane. It is
// a raw run of lines and arcs: at concave corners the pieces overlap or leave a gap, and whoever
// uses it merges them (the clearance outline passes it through the envelope grid).
#pragma once

#include "geometry/block_descriptor.h"

// Replaces `out` by the contour of `source` at `distance` (metres; a negative value is taken as it
// is). With `openEnds` false the contour starts and ends on the horizontal lines through the first
// and last source points (caps of radius `distance`); with `openEnds` true it starts and ends at
// the offsets of those points. Only lines and arcs of the source take part; the first entity is
// read as the straight piece from its first to its second point. False, with `out` empty, for an
// empty source or a point or distance that is not a finite number.
bool BuildOffsetContour(const CBlockDescriptor& source, bool openEnds, CBlockDescriptor& out,
                        double distance);
