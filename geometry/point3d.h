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

// Anything with x, y and z readable as double (CPoint3D, stored float records).
template <typename T>
concept PointLike3D = PointLike2D<T> && requires(const T& p) {
    { p.z } -> std::convertible_to<double>;
};

// CPoint3D from the x, y and z of a point-like value (a stored record's floats are widened).
template <PointLike3D P>
constexpr CPoint3D ToPoint3D(const P& p) {
    return CPoint3D(static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
}

// sqrt(dx^2 + dy^2 + dz^2).
inline double GetDistance3D(const CPoint3D& a, const CPoint3D& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
