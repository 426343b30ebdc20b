#include "geometry/matrix3d.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr double kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
constexpr double kTwoDTolerance = 1e-7;

}  // namespace

CMatrix3D::CMatrix3D() {
    std::memcpy(m_e, kIdentity, sizeof m_e);
}

CMatrix3D::CMatrix3D(const CPoint3D& translation) : CMatrix3D() {
    m_e[0][3] = translation.x;
    m_e[1][3] = translation.y;
    m_e[2][3] = translation.z;
}

bool CMatrix3D::IsIdentity() const {
    // Bit for bit on purpose: -0.0 or a NaN is not the stored identity. A turned matrix is told by
    // its first element without the call.
    if (std::bit_cast<std::uint64_t>(m_e[0][0]) != std::bit_cast<std::uint64_t>(1.0)) {
        return false;
    }
    return std::memcmp(m_e, kIdentity, sizeof m_e) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

bool CMatrix3D::HasAffineBottomRow() const {
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit, as IsIdentity
    return std::memcmp(m_e[3], kIdentity[3], sizeof m_e[3]) == 0;
}

bool CMatrix3D::IsTwoD() const {
    return std::fabs(m_e[0][2]) <= kTwoDTolerance && std::fabs(m_e[1][2]) <= kTwoDTolerance &&
           std::fabs(m_e[2][0]) < kTwoDTolerance && std::fabs(m_e[2][1]) < kTwoDTolerance &&
           std::fabs(m_e[2][2] - 1.0) < kTwoDTolerance && std::fabs(m_e[2][3]) < kTwoDTolerance;
}

void CMatrix3D::SetIdentity() {
    std::memcpy(m_e, kIdentity, sizeof m_e);
    MarkStale();
}

void CMatrix3D::ResetToTranslation(double x, double y) {
    SetIdentity();
    m_e[0][3] = x;
    m_e[1][3] = y;
    m_angleY = 0.0;
    m_angleZ = 0.0;
}

void CMatrix3D::SetZero() {
    std::memset(m_e, 0, sizeof m_e);
    MarkStale();
}

void CMatrix3D::SetRotationX(double a) {
    SetIdentity();
    const double c = std::cos(a);
    const double s = std::sin(a);
    m_e[1][1] = c;
    m_e[1][2] = -s;
    m_e[2][1] = s;
    m_e[2][2] = c;
}

void CMatrix3D::SetRotationY(double a) {
    SetIdentity();
    const double c = std::cos(a);
    const double s = std::sin(a);
    m_e[0][0] = c;
    m_e[0][2] = s;
    m_e[2][0] = -s;
    m_e[2][2] = c;
}

void CMatrix3D::SetRotationZ(double a) {
    SetIdentity();
    const double c = std::cos(a);
    const double s = std::sin(a);
    m_e[0][0] = c;
    m_e[0][1] = -s;
    m_e[1][0] = s;
    m_e[1][1] = c;
}

void CMatrix3D::SetScaleAbout(double sx, double sy, double sz, const CPoint3D& centre) {
    SetIdentity();
    m_e[0][0] = sx;
    m_e[1][1] = sy;
    m_e[2][2] = sz;
    m_e[0][3] = (1.0 - sx) * centre.x;
    m_e[1][3] = (1.0 - sy) * centre.y;
    m_e[2][3] = (1.0 - sz) * centre.z;
}

CMatrix3D operator*(const CMatrix3D& a, const CMatrix3D& b) {
    if (a.IsIdentity()) {
        return b;
    }
    if (b.IsIdentity()) {
        return a;
    }
    CMatrix3D r;  // identity, cache stale
    const auto& A = a.m_e;
    const auto& B = b.m_e;
    auto& R = r.m_e;
    const bool tB = B[0][3] == 0.0 && B[1][3] == 0.0 && B[2][3] == 0.0;

    if (a.IsTwoD() && b.IsTwoD()) {
        // Planar product: the 2x2 rotation part and the planar translation only.
        R[0][0] = A[0][0] * B[0][0] + A[0][1] * B[1][0];
        R[0][1] = A[0][0] * B[0][1] + A[0][1] * B[1][1];
        R[1][0] = A[1][0] * B[0][0] + A[1][1] * B[1][0];
        R[1][1] = A[1][0] * B[0][1] + A[1][1] * B[1][1];
        if (tB) {
            R[0][3] = A[0][3];
            R[1][3] = A[1][3];
        } else {
            R[0][3] = A[0][0] * B[0][3] + A[0][1] * B[1][3] + A[0][3];
            R[1][3] = A[1][0] * B[0][3] + A[1][1] * B[1][3] + A[1][3];
        }
        return r;
    }

    if (a.HasAffineBottomRow() && b.HasAffineBottomRow()) {
        // Affine product: the 3x3 blocks and the translation; the bottom row stays (0, 0, 0, 1).
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                R[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
            }
            R[i][3] = tB ? A[i][3] : A[i][0] * B[0][3] + A[i][1] * B[1][3] + A[i][2] * B[2][3] + A[i][3];
        }
        return r;
    }

    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            R[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j] + A[i][3] * B[3][j];
        }
    }
    return r;
}

CMatrix3D& CMatrix3D::operator*=(const CMatrix3D& other) {
    MarkStale();
    *this = *this * other;
    return *this;
}

void CMatrix3D::Translate(double x, double y, double z) {
    *this *= CMatrix3D(CPoint3D(x, y, z));
}

void CMatrix3D::RotateX(double a) {
    if (a == 0.0) {
        return;
    }
    CMatrix3D r;
    r.SetRotationX(a);
    *this *= r;
}

void CMatrix3D::RotateY(double a) {
    if (a == 0.0) {
        return;
    }
    CMatrix3D r;
    r.SetRotationY(a);
    *this *= r;
}

void CMatrix3D::RotateZ(double a) {
    if (a == 0.0) {
        return;
    }
    CMatrix3D r;
    r.SetRotationZ(a);
    *this *= r;
}

void CMatrix3D::ScaleAbout(double sx, double sy, double sz, const CPoint3D& centre) {
    CMatrix3D s;
    s.SetScaleAbout(sx, sy, sz, centre);
    *this *= s;
}

void CMatrix3D::ComputeAngles() const {
    if (IsAngleCacheValid()) {
        return;
    }
    constexpr double kHalfPi = 1.5707963267948966;
    constexpr double kPi = 3.141592653589793;
    double ax;
    double ay;
    double sx;
    double cx;
    if (m_e[1][2] == 0.0 && m_e[2][2] > 0.0 && m_e[0][2] == 0.0 && !std::isnan(m_e[0][0]) &&
        !std::isnan(m_e[0][1])) {
        // A rotation about Z only (every planar placement): atan2(+-0, x > 0) is +-0, and with the
        // hypot below not NaN and not negative, atan2(+-0, c) is +-0 as well; sin(+-0) is +-0 and
        // cos(+-0) is 1. The general path gives these very values, bit for bit.
        ax = m_e[1][2];
        ay = -m_e[0][2];
        sx = ax;
        cx = 1.0;
    } else {
        double c = std::hypot(m_e[0][0], m_e[0][1]);
        ax = std::atan2(m_e[1][2], m_e[2][2]);
        if (ax > kHalfPi) {
            ax -= kPi;
            c = -c;
        } else if (ax < -kHalfPi) {
            ax += kPi;
            c = -c;
        }
        ay = std::atan2(-m_e[0][2], c);
        sx = std::sin(ax);
        cx = std::cos(ax);
    }
    const double az = std::atan2(m_e[2][0] * sx - m_e[1][0] * cx, m_e[1][1] * cx - m_e[2][1] * sx);
    m_angleY = -ay;
    m_angleZ = -az;
    m_angleX = -ax;  // last: a NaN result still marks the cache as filled (NaN != DBL_MAX)
}

double CMatrix3D::GetAngleY() const {
    ComputeAngles();
    return m_angleY;
}

double CMatrix3D::GetAngleZ() const {
    ComputeAngles();
    return m_angleZ;
}

CPoint3D CMatrix3D::TransformPoint(const CPoint3D& p) const {
    const auto& M = m_e;
    double x = M[0][0] * p.x + M[0][1] * p.y + M[0][2] * p.z + M[0][3];
    double y = M[1][0] * p.x + M[1][1] * p.y + M[1][2] * p.z + M[1][3];
    double z = M[2][0] * p.x + M[2][1] * p.y + M[2][2] * p.z + M[2][3];
    if (!HasAffineBottomRow()) {
        const double w = M[3][0] * p.x + M[3][1] * p.y + M[3][2] * p.z + M[3][3];
        if (w != 0.0 && w != 1.0) {
            x /= w;
            y /= w;
            z /= w;
        }
    }
    return CPoint3D(x, y, z);
}

CPoint3D CMatrix3D::TransformPoint2D(const CPoint2D& p) const {
    const auto& M = m_e;
    return CPoint3D(M[0][0] * p.x + M[0][1] * p.y + M[0][3], M[1][0] * p.x + M[1][1] * p.y + M[1][3],
                    M[2][0] * p.x + M[2][1] * p.y + M[2][3]);
}

void CMatrix3D::InvertRigid() {
    if (IsIdentity()) {
        return;
    }
    MarkStale();
    auto& M = m_e;
    const double t0 = M[0][3];
    const double t1 = M[1][3];
    const double t2 = M[2][3];
    M[0][3] = -(t0 * M[0][0] + t1 * M[1][0] + t2 * M[2][0]);
    M[1][3] = -(t0 * M[0][1] + t1 * M[1][1] + t2 * M[2][1]);
    M[2][3] = -(t0 * M[0][2] + t1 * M[1][2] + t2 * M[2][2]);
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            const double v = M[i][j];
            M[i][j] = M[j][i];
            M[j][i] = v;
        }
    }
}

void TransformPoints(std::vector<CPoint2D>& points, const CMatrix3D& matrix) {
    if (matrix.IsIdentity()) {
        return;
    }
    for (CPoint2D& p : points) {
        const CPoint3D q = matrix.TransformPoint2D(p);
        p.x = q.x;
        p.y = q.y;
    }
}
