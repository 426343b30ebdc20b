// How the drawings read an attribute entry (CSODefSxeUserData): its pen is the label's style, its
// size value and 16-bit code the label's, its second text the label's text and its layer text the
// entry's second text field. Sub-item styles are read with CSODefSxeUserData::GetSubStyle.
#pragma once

#include <cfloat>
#include <string>

#include "geometry/cad_style.h"
#include "vehicles/library/attr_entries.h"

inline const SCadStyle& EntryPen(const CSODefSxeUserData& entry) {
    return entry.label.style;
}
inline const std::string& EntryLayerText(const CSODefSxeUserData& entry) {
    return entry.secondText;
}
inline const std::string& EntrySecondText(const CSODefSxeUserData& entry) {
    return entry.label.text;
}
inline double EntrySize(const CSODefSxeUserData& entry) {
    return static_cast<double>(entry.label.size);
}
inline std::int16_t EntryCode(const CSODefSxeUserData& entry) {
    return entry.label.code;
}
// The distance value (the first of the four values), 0 when unset or negative.
inline double EntryDistance(const CSODefSxeUserData& entry) {
    const float d = entry.values[0];
    return d == FLT_MAX || !(d >= 0.0f) ? 0.0 : static_cast<double>(d);
}
// The curve tolerance (the fourth value) as stored; FLT_MAX when unset.
inline double EntryCurveTolerance(const CSODefSxeUserData& entry) {
    return static_cast<double>(entry.values[3]);
}
