// The front and side elevations that airplanes and helicopters store alike: the outline (view 5),
// the details (view 4, only when their style is set) and the fill (the polylines of view 100, only
// when its style is set) of one stored element, then placed by the body pose.
#pragma once

#include "geometry/block_descriptor.h"
#include "geometry/cad_style.h"
#include "geometry/matrix3d.h"
#include "vehicles/library/data_base.h"

struct SElevationStyles {
    SCadStyle outline;  // pen of the outline
    SCadStyle detail;   // pen of the details; no fill = no details
    SCadStyle fill;     // fill of the area; no fill = no area
};

// Appends fill, details and outline of the element (expanded, or as inserts of the stored views).
// False, with the target unchanged, when an expanded view it needs is empty or the fill has no path.
bool DrawStoredElevation(const CSODefDataBase& data, int element, const SElevationStyles& styles, bool expand,
                         CBlockDescriptor& target);

// Places a side elevation drawn in its own frame: mirrored (nose to -x, pitch reversed) when the
// body heads along +x within a quarter turn, then moved to the body's x and height and pitched.
void PlaceSideElevation(const CMatrix3D& body, CBlockDescriptor& target);
