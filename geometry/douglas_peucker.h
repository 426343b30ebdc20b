// CDouglasPeuckerAlgo: reduction of an ordered point sequence (plane or space) to the positions
// that keep every dropped point within a tolerance of the segment between its kept neighbours.
//
// The algorithm never sees the caller's container: it asks a point getter for the point at a
// position, so lists of any point type and slices of a longer list reduce without a copy.
// Coordinates are metres; the tolerance is a distance in metres.
//
// The result is the kept list: ascending positions without repeats, always holding the first and
// the last position when there are two points or more.
#pragma once

#include <functional>
#include <vector>

#include "geometry/point3d.h"
#include "geometry/vector3d.h"

class CDouglasPeuckerAlgo {
public:
    // One point request: the algorithm sets index, the getter fills x and y (and z in 3D).
    struct SGetPoint {
        int index = 0;   // position in the caller's sequence
        double x = 0.0;  // metres
        double y = 0.0;  // metres
        double z = 0.0;  // metres; read only by a 3D reduction
    };
    // An empty getter raises std::bad_function_call when the first point is needed.
    using PointGetter = std::function<void(SGetPoint&)>;

    CDouglasPeuckerAlgo() = default;
    ~CDouglasPeuckerAlgo() = default;

    // Fills the kept list for positions 0 to count - 1 (count at most INT_MAX). A segment is
    // done when the tolerance is greater than the largest distance of an inner point from its
    // line; a closed segment (ends within 0.001) always splits at the inner point farthest from
    // its start. A segment whose inner points all lie on its line (or on its ends) is done
    // whatever the tolerance: there is nothing to split at.
    void Reduce(bool is3D, unsigned count, PointGetter getter, double tolerance);
    void Reduce2D(unsigned count, PointGetter getter, double tolerance);

    // Sets the reference line through the points at the two positions; false when they lie
    // within 0.001 of each other in every coordinate.
    bool SetLine(int first, int last);
    // Distance of the point at the position from the reference line.
    double DistanceToLine(int position) const;

    const std::vector<int>& GetKept() const { return m_kept; }

private:
    SGetPoint Fetch(int position) const;
    // The inner position of (first, last) farthest from the reference line, or from the point
    // at first when the line is refused; -1 when every inner point has distance 0.
    int FindFarthestFromLine(int first, int last, double& largest) const;
    int FindFarthestFromPoint(int first, int last) const;

    bool m_is3D = false;
    PointGetter m_getter;
    std::vector<int> m_kept;  // the result
    // 2D reference line a x + b y + c = 0 with norm sqrt(a^2 + b^2).
    double m_a = 0.0;
    double m_b = 0.0;
    double m_c = 0.0;
    double m_norm = 0.0;
    // 3D reference line: origin and unit direction.
    CPoint3D m_origin;
    CVector3D m_direction;
};
