// The attributes the tool fills for each object of a library: the texts that lists and searches
// match (names, maker) and the ranking values of the object tree, computed from the built data
// object the way the program reads it (metres, two decimals).
//
// Airplanes fill attribute table 1 and helicopters table 2 (the tables of their own attribute ids);
// each object's row in the other tables is written with fFilter 1, so that no list shows it there.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_helicopter.h"

namespace library_attribute {
constexpr int kAirplaneName = 101;    // searched by the top bar
constexpr int kAirplaneSeries = 102;  // searched by the top bar
constexpr int kOverallLength = 108;
constexpr int kWingspan = 109;
constexpr int kMainGearWheelSpan = 110;
constexpr int kCockpitToMainGear = 112;
constexpr int kWheelbase = 113;
constexpr int kOuterEngineSpan = 114;
constexpr int kTailHeightMax = 115;
constexpr int kOuterWingRadiusMin = 116;
constexpr int kTurningRadiusMin = 117;
constexpr int kIdleImpact56 = 118;
constexpr int kIdleImpact80 = 119;
constexpr int kBreakAwayImpact56 = 120;
constexpr int kBreakAwayImpact80 = 121;
constexpr int kNoseToForwardDoor = 122;
constexpr int kDoorHeightMin = 123;
constexpr int kDoorHeightMax = 124;
constexpr int kAirplaneMaker = 134;  // the tree's group folder; a localised text
constexpr int kTakeOffImpact56 = 139;
constexpr int kTakeOffImpact80 = 140;
constexpr int kHelicopterMaker = 201;  // searched by the top bar; a localised text
constexpr int kHelicopterName = 202;   // searched by the top bar
}  // namespace library_attribute

struct SAttributeDeclaration {
    int id;
    int valueType;  // 1 text, 2 number, 20 localised text ("##<text id>")
    const char* name;
};

const std::vector<SAttributeDeclaration>& AttributeDeclarations();

using AttributeValues = std::vector<std::pair<int, std::string>>;

// Attribute values of a built object; makerTextId is the library text holding its maker's name.
AttributeValues AirplaneAttributes(const CSODefDataAirplane& airplane, int makerTextId);
AttributeValues HelicopterAttributes(const CSODefDataHelicopter& helicopter, int makerTextId);

// The attribute table (1 to 4) of each kind's own attributes.
constexpr int kAirplaneAttributeTable = 1;
constexpr int kHelicopterAttributeTable = 2;
