// CVector3D: a homogeneous direction (x, y, z, w) in metres. Every construction from
// values sets w = 1; the default vector is (0, 0, 0, 1). Copies copy all four components.
// Conventions: see point2d.h.
#pragma once

#include <cmath>

class CVector3D {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

    constexpr CVector3D() = default;
    constexpr CVector3D(double vx, double vy, double vz) : x(vx), y(vy), z(vz), w(1.0) {}

    // this x other = (y1 z2 - y2 z1, z1 x2 - x1 z2, x1 y2 - y1 x2), w = 1.
    constexpr CVector3D Cross(const CVector3D& o) const {
        return CVector3D(y * o.z - o.y * z, z * o.x - x * o.z, x * o.y - y * o.x);
    }

    // sqrt(x^2 + y^2 + z^2); w ignored.
    double GetLength() const { return std::sqrt(x * x + y * y + z * z); }

    bool operator==(const CVector3D&) const = default;
};
