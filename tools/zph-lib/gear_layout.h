// Gear groups between their readable form (legs of wheels, SGearGroupSource) and the stored wheel
// sets (CSODefGearGroup).
//
// Stored form: one wheel set per group at (group x, 0). A group with a track stores the wheels of its
// left leg, each marked to be mirrored across the centre line; a group on the centre line stores all
// its wheels unmirrored. That difference is what lets a stored set be read back into legs.
#pragma once

#include <string>
#include <vector>

#include "tools/zph-lib/source_model.h"
#include "vehicles/library/wheel_sets.h"

// One wheel in the airplane frame (both sides listed).
struct SPlacedWheel {
    double x = 0.0;  // forward of the main gear centre
    double y = 0.0;  // to the left
    double diameter = 0.0;
    double width = 0.0;
};

// The stored wheel set of a group.
CSODefGearGroup MakeWheelSet(const SGearGroupSource& group);
// Every wheel of the group, mirror images included.
std::vector<SPlacedWheel> PlaceWheels(const SGearGroupSource& group);
// The group back from a stored set; false with the reason when the set is not one the tool makes
// (other wheel types, mixed mirroring, uneven spacing, different tyres).
bool DescribeWheelSet(const CSODefGearGroup& set, SGearGroupSource& group, std::string& error);
// Twice the largest lateral reach of the outer tyre edges of the sets (the outer main gear wheel
// span when given the main and further groups); 0 without wheels.
double OuterWheelSpan(const std::vector<CSODefGearGroup>& sets);
