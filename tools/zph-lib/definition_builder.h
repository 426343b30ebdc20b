// Builds the data objects of a library from readable definitions with the project's data classes:
// header (object info with its revision), property tables, kind records (dimension blocks, wheel
// sets, doors, service points, jet-blast table, designators) and stored drawings.
//
// Checks that need the built object: the published reference codes must be the ones the dimensions
// give (aerodrome_classes.h), and the outer main gear wheel span must match the gear within 5 cm.
// Errors name the field of the readable definition ("published_codes.icao: ...").
#pragma once

#include <string>

#include "tools/zph-lib/source_model.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_helicopter.h"

// Object flag bits the pages test: the definition holds the front and side elevations.
namespace built_object_flags {
constexpr std::uint64_t kHasSideElevation = 1ull << 22;
constexpr std::uint64_t kHasElevations = 1ull << 23;
}  // namespace built_object_flags

// Byte offsets inside a door record (an airplane's labelled item: 36 bytes and the door's name).
namespace door_record {
constexpr std::size_t kNumber = 0;    // int32, the door number
constexpr std::size_t kX = 8;         // f32, door centre, forward of the main gear
constexpr std::size_t kY = 12;        // f32, lateral, left > 0
constexpr std::size_t kHeading = 16;  // f32, the direction the door faces, rad
constexpr std::size_t kSillMax = 20;  // f32
constexpr std::size_t kSillMin = 24;  // f32
constexpr std::size_t kWidth = 28;    // f32
constexpr std::size_t kHeight = 32;   // f32
}  // namespace door_record

// Byte offsets inside a jet-blast entry's head.
namespace jet_blast_head {
constexpr std::size_t kElementId = 2;  // u16, the contour's stored drawing (element, view 5)
constexpr std::size_t kFarEndX = 4;    // f32, frame x of the contour's far end
}  // namespace jet_blast_head

// The key of the library's change entry that every object's first revision names.
inline constexpr const char* kNewObjectChangeKey = "new-object";

// The tolerance within which the published outer main gear wheel span must match the gear.
constexpr double kWheelSpanTolerance = 0.05;

bool BuildAirplane(const SAirplaneSource& source, const SLibrarySource& library, CSODefDataAirplane& airplane,
                   std::string& error);
bool BuildHelicopter(const SHelicopterSource& source, const SLibrarySource& library,
                     CSODefDataHelicopter& helicopter, std::string& error);

// Days since 30 December 1899 of a YYYY-MM-DD date (validated by the source reader).
double OleDateOf(const std::string& date);
