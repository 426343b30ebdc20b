// The compare page: the plan views of up to five airplanes laid over each other, each in its own
// compare colour and aligned on one reference point, above the compare form of the data table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSODefAttrAirplane;

using COLORREF = std::uint32_t;  // 0x00BBGGRR

// The order in which the compared airplanes are drawn, as indexes into their lengths (the
// selection): longest first, equal lengths in selection order. A length that is not a number
// comes last, so one damaged figure cannot scatter the others.
std::vector<std::size_t> CompareDrawingOrder(const std::vector<double>& lengths);

// The shift along x that brings the reference point of the alignment onto the drawing's origin:
// 0 the nose, 1 the nose gear, any other value the main-gear centre (already there). Distances
// are from the main-gear centre forward, in metres.
double CompareAlignmentShift(int alignment, double noseDistance, double noseGearDistance);

// The compare colour on top of the page styles: no detail lines, the outline in the colour, and
// either the plan fill (filled) or the wheels (not filled) in it, the other switched off.
void ApplyCompareStyles(CSODefAttrAirplane& attr, COLORREF colour, bool filled);
