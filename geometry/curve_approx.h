// CCurveApprox: thinning of a densely sampled 2D curve to a subset of its own samples.
//
// Dropped points lie within the tolerance (metres) of the chord between the kept points around
// them. No point is moved or made: every kept point is one of the given samples and keeps its
// position in the caller's list, so the entry functions can copy the caller's own records.
// First and last point always stay; a sharp turn-back of the curve (more than 0.9 pi) stays too,
// and one run never accepts more than 50 points.
#pragma once

#include <vector>

#include "geometry/location2d.h"
#include "geometry/qm_values.h"

struct SCurvePoint {
    int index = 0;   // position in the caller's list
    double x = 0.0;  // metres
    double y = 0.0;  // metres
};

class CCurveApprox {
public:
    // Appends a point whose index is the number of points held before the call.
    void AddPoint(double x, double y);
    // Repeats passes until a pass removes nothing; passes after the first use 2/3 of the tolerance.
    void ApproxCurve(double tolerance);
    // One pass over the list; replaces it by the points the pass keeps.
    void SimplifyPass(double tolerance);

    const std::vector<SCurvePoint>& GetPoints() const { return m_points; }
    void Reserve(std::size_t count) { m_points.reserve(count); }

private:
    // Sets the chord coefficients for the chord from anchor to end.
    void SetChord(const SCurvePoint& anchor, const SCurvePoint& end);
    // Whether every point from first to last (inclusive) lies within sqrt(tol2) of the chord's
    // line; a chord of length 0 fits nothing.
    bool FitsChord(std::size_t first, std::size_t last, double tol2) const;

    std::vector<SCurvePoint> m_points;  // current points, in curve order
    // Chord under test: a x + b y + c is the cross product of the chord with the point's offset
    // from the anchor, so (a x + b y + c)^2 / norm is the squared distance from the chord's line.
    double m_a = 0.0;     // -(y1 - y0)
    double m_b = 0.0;     // x1 - x0
    double m_c = 0.0;     // (y1 - y0) x0 - (x1 - x0) y0
    double m_norm = 0.0;  // (x1 - x0)^2 + (y1 - y0)^2
};

// Both entries thin the source and append one location per kept point to the target, in order.
// Result: 100 - (target count x 100) / source count in integer arithmetic (the share of points
// removed, in whole percent, when the target starts empty); 0 for an empty source.

// Source records are plain positions (x, y, heading); each kept one becomes a defined location
// with the heading wrapped into [-2pi, 2pi].
int ApproxCurvePoints(const std::vector<CLocation2D>& source, std::vector<CQM2DLocation>& target,
                      double tolerance);
// Kept locations are copied with their flags. The target may be the source list itself: the list
// is then replaced by its kept locations.
int ApproxCurveLocations(const std::vector<CQM2DLocation>& source, std::vector<CQM2DLocation>& target,
                         double tolerance);
