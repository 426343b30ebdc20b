// Helpers of the service points page that tests reach directly.
#pragma once

#include <cfloat>
#include <vector>

class CSODefServicePointList;

// One numbered row: the points of one type at one distance, one on each side at most.
struct SServicePointRow {
    int type = 0;
    double x = 0.0;  // forward of the main-gear centre, m
    double firstHeight = 0.0;
    double secondHeight = 0.0;
    double leftOffset = DBL_MAX;  // DBL_MAX: no point on that side
    double rightOffset = DBL_MAX;
    double leftDirection = 0.0;  // label direction, rad
    double rightDirection = 0.0;
};

// The rows of the points, frontmost first; points of one type less than 1 cm apart in x share a
// row. Rows of equal x keep the order of their first points.
std::vector<SServicePointRow> CollectServicePointRows(const CSODefServicePointList& points);
