// Paths and areas with the styles, texts and values that the drawings attach to a contour (from the
// attribute entry it is drawn for) before handing it on. Nothing in the geometry kernel reads these
// fields; they travel with the contour. Both are passed around through shared pointers made with
// std::make_shared (object and count in one allocation).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "geometry/cad_area.h"
#include "geometry/cad_polyline.h"
#include "geometry/cad_style.h"

class CCadPolyLineWithAttr : public CCadPolyLine {
public:
    CCadPolyLineWithAttr() = default;
    CCadPolyLineWithAttr(const CCadPolyLineWithAttr&) = default;
    CCadPolyLineWithAttr& operator=(const CCadPolyLineWithAttr&) = default;
    ~CCadPolyLineWithAttr() override = default;

    SCadStyle style;         // style of the entry's label
    std::string firstText;   // the label text
    std::string secondText;  // the entry's own text
    double factor = 1.0;     // carried
    double size = 0.0;       // label size (text size or width), when not negative
    std::int16_t code = -2;  // the label's display code
    double extra = 0.0;      // the entry's first value when set and not negative; a wide line is
                             // drawn as two copies offset by +-(size + extra) / 2
};

class CCadAreaWithAttr : public CCadArea {
public:
    SCadStyle fillStyle;       // fill of the area
    SCadStyle outlineStyle;    // style of the entry's label
    std::int16_t code = 0;     // the label's display code
    double size = 0.0;         // label size (text size or width)
    std::string firstText;     // the label text
    std::uint8_t changed = 0;  // cleared by the drawings whenever they apply attributes
    std::string secondText;    // the entry's own text
};

using CCadPolyLineWithAttrPtr = std::shared_ptr<CCadPolyLineWithAttr>;
using CCadAreaWithAttrPtr = std::shared_ptr<CCadAreaWithAttr>;
