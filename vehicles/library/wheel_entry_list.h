// The wheel lists that trailers and trucks hand to the drawing and page code: one entry per wheel
// set, kept in descending order of x.
#pragma once

#include <vector>

#include "vehicles/library/wheel_sets.h"

// Makes the entry of one wheel set placed at offset along x and inserts it so that the list stays
// in descending order of x. An entry whose x equals one already present is dropped.
void InsertWheelEntry(std::vector<SSODefWheelEntry>& entries, const CSODefGadgetDataWheel& set, double offset,
                      int groupIndex, int wheelId);
