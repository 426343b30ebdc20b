// CPoint3D. Conventions: see point2d.h (metres, radians counter-clockwise from +x).
#pragma once

#include <cmath>

#include "geometry/point2d.h"

class CPoint3D {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr CPoint3D() = default;  // (0, 0, 0)
    constexpr CPoint3D(double px, double py, double pz) : x(px), y(py), z(pz) {}

    // (x, y); z dropped.
    constexpr CPoint2D ToPoint2D() const { return CPoint2D(x, y); }

    // Component-wise difference this - other.
    constexpr CPoint3D operator-(const CPoint3D& other) const {
        return CPoint3D(x - other.x, y - other.y, z - other.z);
    }

    bool operator==(const CPoint3D&) const = default;
};

// sqrt(dx^2 + dy^2 + dz^2).
inline double GetDistance3D(const CPoint3D& a, const CPoint3D& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
