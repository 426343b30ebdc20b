// CLocation2D: a position (x, y, metres) with a heading (radians, counter-clockwise
// from +x), no flags. Built from stored single-precision records (slots 2, 3, 4; see
// stored_record.h) and used by the document pages. Conventions: see point2d.h.
#pragma once

#include "geometry/stored_record.h"

class CLocation2D {
public:
    double x = 0.0;
    double y = 0.0;
    double heading = 0.0;

    constexpr CLocation2D() = default;
    constexpr CLocation2D(double px, double py, double h) : x(px), y(py), heading(h) {}
    // x, y, heading from slots 2, 3 and 4 of a stored record, widened to double.
    explicit CLocation2D(const CStoredRecordView& record)
        : x(record.GetFloat(2)), y(record.GetFloat(3)), heading(record.GetFloat(4)) {}

    bool operator==(const CLocation2D&) const = default;
};
