// CMatrix3D: the 4x4 homogeneous transform of the system.
//
// Conventions:
// - Elements m00 ... m33, row-major (row index first). Points are column vectors, p' = M p; the
//   translation is (m03, m13, m23). Every matrix the system builds has the bottom row (0, 0, 0, 1),
//   except the empty matrix (all 16 elements 0, CEmptyMatrix / SetZero).
// - A matrix with m00 = m11 = m22 = 0 counts as empty (stream writer, pose transform).
// - Identity test: the 16 elements bit for bit those of the identity (-0.0 differs from 0.0).
// - Lengths in metres, angles in radians, counter-clockwise positive.
// - Angle cache: the rotation angles about X, Y and Z. It is stale exactly when the angle about X
//   holds DBL_MAX; every builder, modifier and stream read marks it stale, ComputeAngles fills it,
//   and copies (and the identity short cuts of the product) carry it along. The cache is filled by
//   const readers (GetAngleY/Z), so a stale matrix must not be read from two threads at once.
// - Products: this := this x X, so X acts first on points.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "geometry/point2d.h"
#include "geometry/point3d.h"

class CSODefArchive;

class CMatrix3D {
public:
    static constexpr double kStaleAngle = DBL_MAX;

    CMatrix3D();                                      // identity, cache stale
    explicit CMatrix3D(const CPoint3D& translation);  // identity with translation t, cache stale
    CMatrix3D(const CMatrix3D&) = default;            // 16 elements and the three cached angles
    CMatrix3D& operator=(const CMatrix3D&) = default;
    virtual ~CMatrix3D() = default;

    // --- Elements ------------------------------------------------------------------------------
    double operator()(int row, int col) const { return m_e[row][col]; }
    // Sets one element; marks the cache stale.
    void Set(int row, int col, double value) {
        m_e[row][col] = value;
        MarkStale();
    }
    // The 16 elements, row-major.
    const double* Data() const { return &m_e[0][0]; }

    bool IsIdentity() const;  // bit for bit
    bool IsEmpty() const { return m_e[0][0] == 0.0 && m_e[1][1] == 0.0 && m_e[2][2] == 0.0; }
    // |m02| <= 1e-7, |m12| <= 1e-7, |m20|, |m21|, |m22 - 1|, |m23| < 1e-7; bottom row not examined.
    bool IsTwoD() const;

    // --- Construction and builders (all mark the cache stale) ----------------------------------
    // Identity with m03 = x, m13 = y; cached Y and Z angles 0.
    void ResetToTranslation(double x, double y);
    void SetIdentity();
    void SetZero();  // all 16 elements 0: the empty matrix
    void SetRotationX(double a);
    void SetRotationY(double a);
    void SetRotationZ(double a);
    // m00 = sx, m11 = sy, m22 = sz, translation (1 - s) c per axis.
    void SetScaleAbout(double sx, double sy, double sz, const CPoint3D& centre);

    // --- Products and modifiers: this := this x X ----------------------------------------------
    friend CMatrix3D operator*(const CMatrix3D& a, const CMatrix3D& b);
    // Marks this matrix's cache stale, then takes the product's elements and cache.
    CMatrix3D& operator*=(const CMatrix3D& other);
    void Translate(double x, double y, double z);
    void Translate(const CPoint3D& t) { Translate(t.x, t.y, t.z); }
    // Nothing at all happens when a is 0 (the cache keeps its state).
    void RotateX(double a);
    void RotateY(double a);
    void RotateZ(double a);
    void ScaleAbout(double sx, double sy, double sz, const CPoint3D& centre);

    // --- Queries -------------------------------------------------------------------------------
    CPoint3D GetTranslation() const { return CPoint3D(m_e[0][3], m_e[1][3], m_e[2][3]); }
    bool IsAngleCacheValid() const { return m_angleX != kStaleAngle; }
    void MarkStale() { m_angleX = kStaleAngle; }
    // Fills the cache when stale.
    void ComputeAngles() const;
    double GetAngleY() const;
    double GetAngleZ() const;  // the heading of a placement

    // --- Transforms ----------------------------------------------------------------------------
    // M (x, y, z, 1); divides by w when the bottom row is not (0, 0, 0, 1) and w is neither 0 nor 1.
    CPoint3D TransformPoint(const CPoint3D& p) const;
    // (m00 x + m01 y + m03, m10 x + m11 y + m13, m20 x + m21 y + m23); never divides.
    CPoint3D TransformPoint2D(const CPoint2D& p) const;
    // Transposes the rotation and sets the translation to -R^T t (identity: nothing happens). The
    // matrix is taken to be a rotation plus translation; the bottom row is not changed.
    void InvertRigid();

    // --- Stream form (version byte 3, type byte, data; see matrix3d_stream.cpp) ------------------
    void Write(CSODefArchive& ar) const;
    [[nodiscard]] bool Read(CSODefArchive& ar);

private:
    friend struct SMatrix3DPeer;      // the tests' view (geometry/testing/peers.h)
    bool HasAffineBottomRow() const;  // bottom row bit for bit (0, 0, 0, 1)

    double m_e[4][4];
    mutable double m_angleX = kStaleAngle;
    mutable double m_angleY = 0.0;
    mutable double m_angleZ = 0.0;
};

// The all-zero matrix that marks the absence of a transform (cache stale). Records keep it in
// CMatrix3D members by copying.
class CEmptyMatrix : public CMatrix3D {
public:
    CEmptyMatrix() { SetZero(); }
};

// Each point becomes the x and y of TransformPoint2D; nothing happens for the identity.
void TransformPoints(std::vector<CPoint2D>& points, const CMatrix3D& matrix);
