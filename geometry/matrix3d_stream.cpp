// Stream form of CMatrix3D:
//   version byte (written 3; read with ReadVersion3, 1 to 3 alike, else error code 2),
//   type byte (read when a byte remains, else type 0), then by type:
//     0 nothing: identity               4 rx, ry, rz, tx, ty, tz doubles: T(t) Rx Ry Rz
//     1 x, y, h doubles: T(x, y, 0) Rz(h) 5 x, y, h decimals: as type 1
//     2 16 doubles, row-major            6 rx, ry, rz, tx, ty, tz decimals: as type 4
//     3 nothing: all 16 elements 0       7 16 decimals, row-major
//     8 to 255: the read fails (false, no error code)
// Doubles are read with ReadDoubleOr(0) and decimals with ReadDecimal(0): values the data does not
// hold read as 0 (so a type-2 matrix cut short keeps 0 in the elements not covered).
// The writer uses type 3 for an empty matrix (m00 = m11 = m22 = 0), type 0 for the identity and type
// 2 with the 16 raw doubles otherwise.
#include <cmath>

#include "geometry/archive.h"
#include "geometry/matrix3d.h"

namespace {

enum EMatrixStreamType : unsigned char {
    kTypeIdentity = 0,
    kTypePlacement = 1,
    kTypeFull = 2,
    kTypeEmpty = 3,
    kTypeRotTrans = 4,
    kTypePlacementDecimal = 5,
    kTypeRotTransDecimal = 6,
    kTypeFullDecimal = 7,
};

}  // namespace

void CMatrix3D::Write(CSODefArchive& ar) const {
    ar.WriteVersion3();
    if (IsEmpty()) {
        ar << static_cast<unsigned char>(kTypeEmpty);
    } else if (IsIdentity()) {
        ar << static_cast<unsigned char>(kTypeIdentity);
    } else {
        ar << static_cast<unsigned char>(kTypeFull);
        ar.AppendRaw(m_e, sizeof m_e);
    }
}

bool CMatrix3D::Read(CSODefArchive& ar) {
    if (ar.ReadVersion3() == 0) {
        return false;
    }
    const unsigned char type = ar.ReadByteOr(kTypeIdentity);
    const bool decimal =
        type == kTypePlacementDecimal || type == kTypeRotTransDecimal || type == kTypeFullDecimal;
    auto next = [&ar, decimal]() { return decimal ? ar.ReadDecimal(0.0) : ar.ReadDoubleOr(0.0); };

    switch (type) {
        case kTypeIdentity:
            SetIdentity();
            return true;
        case kTypePlacement:
        case kTypePlacementDecimal: {
            const double x = next();
            const double y = next();
            const double h = next();
            SetRotationZ(h);
            m_e[0][3] = x;
            m_e[1][3] = y;
            MarkStale();
            return true;
        }
        case kTypeFull:
        case kTypeFullDecimal: {
            double e[4][4];
            for (auto& row : e) {
                for (double& v : row) {
                    v = next();
                }
            }
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j) {
                    m_e[i][j] = e[i][j];
                }
            }
            MarkStale();
            return true;
        }
        case kTypeEmpty:
            SetZero();
            return true;
        case kTypeRotTrans:
        case kTypeRotTransDecimal: {
            const double rx = next();
            const double ry = next();
            const double rz = next();
            const double tx = next();
            const double ty = next();
            const double tz = next();
            SetRotationX(rx);
            RotateY(ry);
            RotateZ(rz);
            m_e[0][3] = tx;
            m_e[1][3] = ty;
            m_e[2][3] = tz;
            MarkStale();
            return true;
        }
        default:
            return false;
    }
}
