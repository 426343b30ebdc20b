// What the numbered discs of a page keep off in the drawing they label: its texts and filled
// details (tyres) as boxes no disc may cover nor leader cross, and its filled shapes (an airplane
// seen from the side) as outlines no disc may stand on.
#pragma once

#include <cstdint>
#include <vector>

#include "document/mark_placement.h"
#include "geometry/block_descriptor.h"
#include "platform/printengine/print_document.h"

// Hands the placer the boxes of the drawing's texts sized in drawing units, measured in the print
// document's font, and of its filled areas but those whose fill colour (COLORREF) is in `standOn`
// (the shapes discs may stand on: an airplane's fill, a vehicle's). Without a print document the
// texts cannot be measured (pages are always built into one).
void KeepMarksOffDetails(const CBlockDescriptor& drawing, const std::vector<std::uint32_t>& standOn,
                         printengine::PrintDocument* document, CMarkPlacer& placer);

// Hands the placer the outlines of the drawing's areas filled in `fill`, flattened within the
// tolerance (drawing units): no disc stands on them, leaders may cross them.
void KeepMarksOffShapes(const CBlockDescriptor& drawing, std::uint32_t fill, double tolerance,
                        CMarkPlacer& placer);
