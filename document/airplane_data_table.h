// Figures of the airplane data table that are worth reaching on their own: the turning radii at a
// nose gear angle, the header name split of the compare form and the texts of lengths and radii.
#pragma once

#include <string>

class CSODefDataAirplane;

// Distance from the outer wing tip to the turning centre at the nose gear angle (radians).
double OuterWingTurningRadius(const CSODefDataAirplane& data, double angle);
// Wheelbase / sin(angle).
double NoseGearTurningRadius(const CSODefDataAirplane& data, double angle);

// A length in the current unit without suffix; "-" for exactly 0 (a figure the library lacks).
std::string TableLengthText(double metres);
// A turning radius at the angle; "-" when the angle is not above 0 or the radius is not finite.
std::string TurningRadiusText(double angle, double radius);

// Names of 10 characters and more are split on two lines for a header cell: at the blank nearest
// the middle, or else in front of a last "/" in the second half. Counts characters, not bytes.
std::string SplitHeaderName(const std::string& name);
