// The aerodrome areas drawn around a helicopter on the ground: the ICAO set (ids 2 to 7) and the FAA
// set (ids 21 to 25). Their sizes follow from the overall length, the rotor diameter and the rotor
// positions; which of them are drawn, and how, is stored per area in the attribute object and read
// through its lookups (IsAreaShown, FindAreaOutline, FindAreaLayer, FindAreaFill,
// FindAreaLabelStyle). The passes are CSODefCadHelicopter::DrawGroundAreas and DrawFaaGroundAreas
// (helicopter_ground_areas.cpp); every area is drawn in the helicopter's body frame and the caller
// places the block.
#pragma once

#include <string>

// Draw passes over one set of areas.
enum EHeliAreaPass : int {
    eHeliAreaOutlines = 5,
    eHeliAreaLabels = 7,
    eHeliAreaFills = 100,
};

// "SA-IMC", "TLOF", ...; empty for an unknown id.
std::string GetHeliAreaName(int id);
