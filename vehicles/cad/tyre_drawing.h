// Tyres of one wheel record in plan and side view, in the record's frame. The kind drawings call
// these once per wheel record and place the result with the wheel's matrix.
#pragma once

#include <cstddef>
#include <string>

#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "geometry/cad_style.h"
#include "geometry/matrix3d.h"
#include "vehicles/library/wheel_sets.h"

struct SCadRectangle {
    double centreX = 0.0;
    double centreY = 0.0;
    double width = 0.0;   // across (y)
    double length = 0.0;  // along (x)
};

// Replaces out by the closed outline of the rectangle with quarter-circle corners of the radius.
void DrawRoundedRectangle(double radius, CCadPolyLine& out, const SCadRectangle& rectangle);

// Circle path of the radius about the centre: two half arcs from (cx + r, cy), counter-clockwise.
CCadPolyLine MakeCirclePath(double radius, double centreX, double centreY);

// Plan view of every tyre item with its mirror copies; afterwards every entity of out from index
// `labelFrom` on (by default also those it held before) carries the layer text. Kinds 1 to 4 draw;
// any other kind adds nothing. Always true.
bool DrawTyresPlan(const CSODefGadgetDataWheel& wheel, CBlockDescriptor& out, const SCadStyle& tyreStyle,
                   const SCadStyle& solidStyle, bool filled, const std::string& layer,
                   std::size_t labelFrom = 0);

// TransformFrom(translation by (dx, dy), first), bit for bit, without reading the translation's
// rotation angle back (three arc tangents): the tyre kinds (lines, polylines, areas) are moved
// directly; a block with other kinds from `first` on takes TransformFrom itself.
void TranslateFrom(CBlockDescriptor& block, std::size_t first, double dx, double dy);

// How many entities DrawTyresPlan adds for the record (room to reserve).
std::size_t CountTyresPlanEntities(const CSODefGadgetDataWheel& wheel);

// Side view seen from the left: one disc per distinct (x, diameter) of the tyres with y >= 0 (kinds 1
// and 2); out is then moved to the placement's longitudinal position and height. Always true.
bool DrawTyresSide(const CSODefGadgetDataWheel& wheel, CBlockDescriptor& out, const CMatrix3D& placement,
                   const SCadStyle& tyreStyle, const SCadStyle& rimStyle, bool filled,
                   const std::string& layer);
