// The stored drawings of a type, made from its dimensions and layout: plan outline, fill and details,
// half outline, gear details, side and front elevations and one contour per jet-blast entry for an
// airplane; plan outline, fill and details for a helicopter. Element ids and views are those of
// drawing_elements.h.
#pragma once

#include <vector>

#include "tools/zph-lib/drawing_elements.h"
#include "tools/zph-lib/source_model.h"

std::vector<SDrawingElement> DrawAirplane(const SAirplaneSource& airplane);
std::vector<SDrawingElement> DrawHelicopter(const SHelicopterSource& helicopter);

// The frame x where an airplane's jet-blast contours start: the exhaust of its rearmost engine, or
// its tail tip without engines.
double JetBlastStartX(const SAirplaneSource& airplane);
