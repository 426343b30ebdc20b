// Which attribute entries ask a truck or trailer drawing for a dimension shape.
#pragma once

#include "vehicles/library/attr_entries.h"

// Whether the entry asks for a shape: a drawn code, a state, a text and a style.
bool IsDimensionShapeRequest(const CSODefSxeUserData& entry);
