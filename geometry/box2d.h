// SBox2D: an axis-aligned box in metres, minimum and maximum corner. Union keeps
// minimum <= maximum when both boxes are valid. Conventions: see point2d.h.
#pragma once

#include <vector>

#include "geometry/point2d.h"

struct SBox2D {
    CPoint2D minimum;
    CPoint2D maximum;

    // minimum := component-wise minimum of both minima; maximum := component-wise maximum.
    void Union(const SBox2D& other) {
        if (other.minimum.x < minimum.x) {
            minimum.x = other.minimum.x;
        }
        if (other.minimum.y < minimum.y) {
            minimum.y = other.minimum.y;
        }
        if (other.maximum.x > maximum.x) {
            maximum.x = other.maximum.x;
        }
        if (other.maximum.y > maximum.y) {
            maximum.y = other.maximum.y;
        }
    }

    // The closed outline (min x, min y), (min x, max y), (max x, max y), (max x, min y),
    // (min x, min y): clockwise in a y-up frame, first point repeated.
    std::vector<CPoint2D> ToPolygon() const {
        return {CPoint2D(minimum.x, minimum.y), CPoint2D(minimum.x, maximum.y),
                CPoint2D(maximum.x, maximum.y), CPoint2D(maximum.x, minimum.y),
                CPoint2D(minimum.x, minimum.y)};
    }
};
