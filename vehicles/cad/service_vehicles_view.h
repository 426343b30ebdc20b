// The service vehicles around an airplane: every entry of the airplane's service arrangement becomes
// a posed calculation object (one vehicle, or a temporary combination of its units) standing at its
// docking location, and is drawn by its own drawing object. A vehicle that cannot draw itself is
// shown as a numbered strip of boxes in its place. The placed vehicles live in the service layout
// of the airplane calculation and are reused until the display-mode-4 choice changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/block_descriptor.h"
#include "vehicles/calc/service_layout.h"

// Whether the entry's vehicle is drawn by the last placing: it is shown, has a calculation (all its
// units loaded and built) and a drawing class. An entry that fails any of these leaves nothing on
// the apron.
bool IsServiceVehicleDrawn(CSODefServiceLayout& layout, std::int32_t key);

// Places the vehicles and appends each one's drawing to the target, in arrangement order. expand is
// handed to every vehicle's full view. Always true: the airplane's result does not depend on them.
bool CollectGadgetDrawings(CSODefServiceLayout& layout, CBlockDescriptor& target, bool expand, bool mode4);

// CollectGadgetDrawings straight into a target with flag word 0: every vehicle draws after the
// entities before it, the same entities in the same order. Room is kept for `tailRoom` entities the
// caller appends afterwards. Always true.
bool AppendServiceVehicles(CSODefServiceLayout& layout, CBlockDescriptor& target, bool expand, bool mode4,
                           std::size_t tailRoom);

// The numbered strip of an entry: one 8 x 3 box per unit copy with the unit's id (the first unit's
// boxes also carry the service type), all red with entity code 20, placed at the docking location.
void DrawArrangementCombination(CSODefServiceLayout& layout, std::int32_t key, CBlockDescriptor& block);
// The strip over the entities from `from` on (those a failed drawing left there and the boxes);
// the earlier entities stay as they are.
void DrawArrangementStrip(CSODefServiceLayout& layout, std::int32_t key, CBlockDescriptor& block,
                          std::size_t from);
