// Builds the data objects of ground vehicles from their readable definitions: trucks (tugs and
// service trucks), trailers (baggage dollies) and combinations of library units. Tow-bars are not
// stored: the program makes them from their ids.
//
// Stored choices beyond the named fields of the data classes (data/sample/README.md lists them):
// - truck dimension block: f32 12 half the front axle's track, 16 overall height, 28 overall width;
// - trailer block: f32 0 overall width, 4 overall height;
// - part items: code 1 the front end (truck) or the front group's tow eye (trailer), code 2 the
//   rear end of the vehicle; the service arrangement docks vehicles with them;
// - drawings: element 1 (trailer: 20 g + 1 for axle group g) in views 5 (plan outline), 100 (fill)
//   and 4 (details: drawbar, axle lines, the name), element 2 (20 g + 2) view 5: the box the plan
//   dimensions are measured on.
#pragma once

#include <string>

#include "tools/zph-lib/definition_builder.h"
#include "tools/zph-lib/source_model.h"
#include "tools/zph-lib/vehicle_source_model.h"
#include "vehicles/library/data_combination.h"
#include "vehicles/library/data_trailer.h"
#include "vehicles/library/data_truck.h"

namespace truck_block_extra {
constexpr std::size_t kHalfFrontTrack = 12;
constexpr std::size_t kHeight = 16;
constexpr std::size_t kWidth = 28;
}  // namespace truck_block_extra
namespace trailer_block_extra {
constexpr std::size_t kWidth = 0;
constexpr std::size_t kHeight = 4;
}  // namespace trailer_block_extra

bool BuildTruck(const STruckSource& source, const SLibrarySource& library, CSODefDataTruck& truck,
                std::string& error);
bool BuildTrailer(const STrailerSource& source, const SLibrarySource& library, CSODefDataTrailer& trailer,
                  std::string& error);
bool BuildCombination(const SCombinationSource& source, const SLibrarySource& library,
                      CSODefDataCombination& combination, std::string& error);

// The closed plan outline of a truck (its left half and the mirror image) in the truck frame.
std::vector<CPoint2D> TruckOutline(const STruckSource& truck);
// The left half the tool draws when the source gives none: the rectangle of length and width.
std::vector<CPoint2D> DefaultTruckHalfOutline(const STruckSource& truck);
