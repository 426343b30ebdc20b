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
constexpr std::size_t kHalfWidth = 8;  // f32, the contour's largest half width
}  // namespace jet_blast_head

// Fields of the airplane's blocks that the library's own readers leave unnamed and the program's
// drawings and kinematics read (f32 unless noted; frame x forward of the main gear centre).
namespace airplane_main_extra {
constexpr std::size_t kNoseGearHalfWheelSpan = 16;  // nw: the outer nose tyre edge from the axis
constexpr std::size_t kTailEndX = 56;               // a: frame x of the tail end
constexpr std::size_t kExtraLayerFlags = 72;        // byte; bit 0: the extra plan layer is drawn filled
constexpr std::size_t kEngineCount = 73;            // byte: engines per side, at most 3
constexpr std::size_t kEngineZoneRadius = 84;       // the inlet danger zone's radius
constexpr std::size_t kEngineZoneLength = 88;       // and its length back along the engine
constexpr std::size_t kFirstEngine = 92;            // engine i (1 to 3) at 76 + 16 i:
constexpr std::size_t kEngineRecordSize = 16;       //   outer y, inner y, front x, rear x
}  // namespace airplane_main_extra
namespace airplane_second_extra {
constexpr std::size_t kWingTipHeight1 = 32;  // h1
constexpr std::size_t kWingTipHeight2 = 36;  // h2
constexpr std::size_t kEngineHeights = 40;   // engine i (1 to 3) at 36 + 4 i: its centre height
}  // namespace airplane_second_extra
namespace helicopter_block_extra {
constexpr std::size_t kRotorX = 24;        // main rotor centre, forward of the origin
constexpr std::size_t kSecondRotorX = 28;  // a second rotor's centre; 0: one main rotor
constexpr std::size_t kSkidCentreX = 40;   // centre of the skids' footprint
}  // namespace helicopter_block_extra

// The value of an arrangement entry's heading that makes a vehicle docking with its front end face
// `heading` (the program turns such a vehicle by a half turn).
constexpr double kFrontDockingTurn = 3.14159265358979323846;

// The coupling code of every coupling the tool writes: a truck's towing hitch, a trailer's couplings
// and an airplane's tow coupling at its nose gear.
constexpr std::uint16_t kHitchCoupling = 1;

// The key of the library's change entry that every object's first revision names.
inline constexpr const char* kNewObjectChangeKey = "new-object";

// The tolerance within which the published outer main gear wheel span must match the gear.
constexpr double kWheelSpanTolerance = 0.05;

// The header every built object carries: handle, name, title, flags and one revision naming its
// source document.
void SetObjectHeader(CSODefObjectInfo& info, int id, const std::string& name, const std::string& title,
                     std::uint64_t flags, const std::string& source, const SLibrarySource& library);

bool BuildAirplane(const SAirplaneSource& source, const SLibrarySource& library, CSODefDataAirplane& airplane,
                   std::string& error);
bool BuildHelicopter(const SHelicopterSource& source, const SLibrarySource& library,
                     CSODefDataHelicopter& helicopter, std::string& error);

// Days since 30 December 1899 of a YYYY-MM-DD date (validated by the source reader).
double OleDateOf(const std::string& date);
