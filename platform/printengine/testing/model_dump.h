// A readable dump of a document's pages, one line per object, for reviewed expected files:
//   <page> <origin> <kind> [left top right bottom] pen <width> <style> <rrggbb> fill <mode> <rrggbb> ...
// texts add size, weight, alignment, line count and the shown text in quotes; lines, polylines and
// polygons add their point count and an FNV-1a checksum of the points; pictures their id.
#pragma once

#include <string>

#include "platform/printengine/print_document.h"

namespace printengine {

std::string DumpModel(const PrintDocument& document);

}  // namespace printengine
