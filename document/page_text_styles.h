// The text styles of the first page shown for an object, whatever the object: what the preview
// rasterises ahead of that page (Qt keeps rasterised glyphs by face, size and turn).
#pragma once

#include <vector>

#include "platform/printengine/text_layout.h"

// The page title, the data table and the dimension values (10 points, plain and bold), the object's
// title (12 points bold) and the footer (8 and 7 points) of the General and the helicopter page, and
// the airplane's name along the fuselage of the plan drawing, a quarter turn up (7 to 9 points: it
// scales with the drawing; the sample library's airplanes take these). Other texts that scale with
// a drawing come in sizes of their own.
const std::vector<printengine::TextStyle>& FirstPageTextStyles();
