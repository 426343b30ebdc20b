// SSODefDisplayAttr: the text, size, code and style with which an item (the whole vehicle, an
// attribute entry's label, a helicopter area's label, an airplane display group) is written and
// coloured. The drawing classes copy them onto the CAD entities they emit.
//
// Not-set forms are those of attr_conventions.h. The other side of Merge, Remove and Intersect is
// never changed.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/cad_style.h"
#include "vehicles/library/attr_conventions.h"

struct SSODefDisplayAttr {
    std::string text;                       // written with the item; empty = not set
    float size = kSizeUnset;                // text size or width, m; negative = automatic (not set)
    std::int16_t code = kDisplayCodeUnset;  // display code; -5 = not set
    SCadStyle style;                        // colour and fill; the default style is not set

    // Back to the not-set form of every field (the style keeps colour and codes).
    void Unset();
    bool IsSet() const;
    // Fills what is not set here from the other.
    void Merge(const SSODefDisplayAttr& other);
    // Unsets what equals the other (texts compared case-sensitively).
    void Remove(const SSODefDisplayAttr& other);
    // Unsets what differs from the other's set value.
    void Intersect(const SSODefDisplayAttr& other);
};
