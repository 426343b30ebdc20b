// CMatrix3D short cuts, angle cache, transforms, stream form, pose transform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <numbers>
#include <vector>

#include "geometry/archive.h"
#include "geometry/matrix3d.h"
#include "geometry/pose_transform.h"
#include "geometry/testing/peers.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Starts from a pure X rotation and multiplies Y, then Z, on the right, giving Rx·Ry·Rz; as the
// modifier test shows, right-hand factors act first on points, so a point is turned about z, then
// y, then x. The angle tests recover a, b and c from exactly this order.
CMatrix3D MakeRxRyRz(double a, double b, double c) {
    CMatrix3D m;
    m.SetRotationX(a);
    m.RotateY(b);
    m.RotateZ(c);
    return m;
}

// A general affine matrix (not planar, not the identity).
CMatrix3D MakeAffine() {
    // The rotation angles (0.3, -0.2, 1.1) and translation (4, -5, 6) must match the six numbers
    // written in the stream tests for types 4 and 6. Those tests demand the same bits as this
    // matrix, so changing a value here means changing it there too.
    CMatrix3D m = MakeRxRyRz(0.3, -0.2, 1.1);
    m.Set(0, 3, 4);
    m.Set(1, 3, -5);
    m.Set(2, 3, 6);
    return m;
}

// memcmp compares bit patterns over all 16 doubles, so it is stricter than element-wise EXPECT_EQ.
// A -0.0 against a 0.0 fails here, while two NaNs with the same bits pass.
void ExpectSameElements(const CMatrix3D& a, const CMatrix3D& b) {
    EXPECT_EQ(std::memcmp(a.Data(), b.Data(), 16 * sizeof(double)), 0);
}

// Reference 4x4 product, summed in the same order as the full product.
CMatrix3D Naive(const CMatrix3D& a, const CMatrix3D& b) {
    CMatrix3D r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Each entry sums its four terms in index order 0..3. Because the order matches, the
            // full-product test can demand bit equality; the affine test still uses a tolerance.
            r.Set(i, j, a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j));
        }
    }
    return r;
}

std::vector<std::uint8_t> Bytes(const CSODefArchive& ar) {
    return ar.GetBuffer();
}

// Writes the plain double form that stream types 1, 2 and 4 read.
void AppendDouble(CSODefArchive& ar, double v) {
    ar << v;
}

// A compact decimal with `exponent` decimals: value = magnitude / 10^exponent.
void AppendDecimal(CSODefArchive& ar, double value, unsigned exponent) {
    // Example: AppendDecimal(ar, 2.5, 1) gives scaled = round(25.0) = 25, flags = 1 << 4 = 0x10,
    // magnitude 25. For -3 at exponent 0, flags is kNegative alone and magnitude is 3. Only
    // exponents up to 15 fit in the byte's four high bits.
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, exponent));
    SCompactNumber n;
    n.flags = static_cast<std::uint8_t>((value < 0 ? SCompactNumber::kNegative : 0) | (exponent << 4));
    n.magnitude = static_cast<std::uint64_t>(scaled);
    ar.WriteCompact(n);
}

bool ReadFrom(const CSODefArchive& source, CMatrix3D& m, int* errorCode = nullptr) {
    // Reading uses a second archive over the written bytes, so it starts at the first byte. The
    // error code is taken after Read, so callers see the code the read left behind even when Read
    // succeeds.
    CSODefArchive reader(source.GetBuffer().data(), source.GetBuffer().size());
    const bool ok = m.Read(reader);
    if (errorCode != nullptr) {
        *errorCode = reader.GetErrorCode();
    }
    return ok;
}

}  // namespace

// --- Construction and builders -----------------------------------------------------------------

TEST(MatrixBasics, DefaultIsIdentityWithStaleCache) {
    // A default matrix is the identity, but its angles have not been computed yet. The empty
    // matrix is zero in all 16 places, including (3, 3).
    const CMatrix3D m;
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_FALSE(m.IsAngleCacheValid());
    const CEmptyMatrix e;
    EXPECT_TRUE(e.IsEmpty());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(e.Data()[i], 0.0);
    }
}

// IsIdentity looks at bits, not values: -0.0 == 0.0 numerically, yet a -0.0 off the diagonal makes
// the matrix count as not the identity.
TEST(MatrixBasics, IdentityIsBitExact) {
    CMatrix3D m;
    m.Set(0, 1, -0.0);
    EXPECT_FALSE(m.IsIdentity());
    m.Set(0, 1, 0.0);
    EXPECT_TRUE(m.IsIdentity());
}

TEST(MatrixBasics, BuildersAndTranslation) {
    const CMatrix3D t(CPoint3D(1, 2, 3));
    EXPECT_EQ(t.GetTranslation(), CPoint3D(1, 2, 3));

    // cos(pi/2) is about 6e-17, not zero, which is why these checks use a tolerance rather than
    // exact equality.
    CMatrix3D rz;
    rz.SetRotationZ(kPi / 2);
    const CPoint3D p = rz.TransformPoint(CPoint3D(1, 0, 0));
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.y, 1.0, 1e-15);

    CMatrix3D rx;
    rx.SetRotationX(kPi / 2);
    const CPoint3D q = rx.TransformPoint(CPoint3D(0, 1, 0));
    EXPECT_NEAR(q.y, 0.0, 1e-15);
    EXPECT_NEAR(q.z, 1.0, 1e-15);

    CMatrix3D ry;
    ry.SetRotationY(kPi / 2);
    const CPoint3D r = ry.TransformPoint(CPoint3D(0, 0, 1));
    EXPECT_NEAR(r.x, 1.0, 1e-15);
    EXPECT_NEAR(r.z, 0.0, 1e-15);

    CMatrix3D s;
    // Factors 2, 3, 4 about the centre (1, 1, 1). The centre maps to itself, and (2, 2, 2) maps to
    // (1 + 2·1, 1 + 3·1, 1 + 4·1) = (3, 4, 5).
    s.SetScaleAbout(2, 3, 4, CPoint3D(1, 1, 1));
    EXPECT_EQ(s.TransformPoint(CPoint3D(1, 1, 1)), CPoint3D(1, 1, 1));
    EXPECT_EQ(s.TransformPoint(CPoint3D(2, 2, 2)), CPoint3D(3, 4, 5));

    CMatrix3D m = MakeAffine();
    // Computing the angles first makes the cache valid, so the check after ResetToTranslation
    // shows that the reset clears it. The reset also drops the rotation and leaves z at zero.
    m.ComputeAngles();
    m.ResetToTranslation(7, 8);
    EXPECT_FALSE(m.IsAngleCacheValid());
    EXPECT_EQ(m.GetTranslation(), CPoint3D(7, 8, 0));
    EXPECT_EQ(m(0, 0), 1.0);
    EXPECT_EQ(m(0, 1), 0.0);
}

TEST(MatrixBasics, ModifiersActFirstOnPoints) {
    // this := this x X: after Translate then RotateZ, a point is rotated first, then moved.
    CMatrix3D m;
    // m = T(10, 0, 0)·Rz(pi/2), so (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 1, 0).
    m.Translate(10, 0, 0);
    m.RotateZ(kPi / 2);
    const CPoint3D p = m.TransformPoint(CPoint3D(1, 0, 0));
    EXPECT_NEAR(p.x, 10.0, 1e-15);
    EXPECT_NEAR(p.y, 1.0, 1e-15);

    CMatrix3D scaled;
    scaled.ScaleAbout(2, 2, 2, CPoint3D(0, 0, 0));
    EXPECT_EQ(scaled.TransformPoint(CPoint3D(1, 2, 3)), CPoint3D(2, 4, 6));

    // On a placed matrix the scaling acts first too, about its centre in the placed frame: the
    // point (2, 2, 2) is scaled about (1, 1, 1), then turned a quarter about z, then moved. A plane
    // scaling (z kept) and a solid one take different paths through the product.
    const struct {
        const char* name;
        double lift;  // the placement's z
        double sz;
        CPoint3D expected;
    } cases[] = {
        // Scaled to (3, 4, 2), turned to (-4, 3, 2), moved by (10, 0, 0).
        {"plane scaling", 0.0, 1.0, CPoint3D(6, 3, 2)},
        // Scaled to (3, 4, 5), turned to (-4, 3, 5), moved by (10, 0, 5).
        {"solid scaling", 5.0, 4.0, CPoint3D(6, 3, 10)},
    };
    for (const auto& c : cases) {
        // With lift 0 and sz 1 the placed matrix stays planar; with a z lift and sz 4 it does not.
        // This is how the two cases reach the two product paths named above.
        CMatrix3D placed(CPoint3D(10, 0, c.lift));
        placed.RotateZ(kPi / 2);
        placed.ScaleAbout(2, 3, c.sz, CPoint3D(1, 1, 1));
        const CPoint3D q = placed.TransformPoint(CPoint3D(2, 2, 2));
        EXPECT_NEAR(q.x, c.expected.x, 1e-12) << c.name;
        EXPECT_NEAR(q.y, c.expected.y, 1e-12) << c.name;
        EXPECT_NEAR(q.z, c.expected.z, 1e-12) << c.name;
    }
}

// --- Products ----------------------------------------------------------------------------------

TEST(MatrixProduct, IdentityShortCutsKeepTheCache) {
    // A product with the identity on either side yields the other operand, angle cache included. A
    // product of two general matrices leaves the cache stale.
    CMatrix3D m = MakeRxRyRz(0.1, 0.2, 0.3);
    m.ComputeAngles();
    ASSERT_TRUE(m.IsAngleCacheValid());
    const CMatrix3D identity;

    const CMatrix3D left = identity * m;
    ExpectSameElements(left, m);
    EXPECT_TRUE(left.IsAngleCacheValid());
    EXPECT_EQ(left.GetAngleZ(), m.GetAngleZ());

    const CMatrix3D right = m * identity;
    ExpectSameElements(right, m);
    EXPECT_TRUE(right.IsAngleCacheValid());
    EXPECT_EQ(right.GetAngleY(), m.GetAngleY());

    const CMatrix3D general = m * MakeAffine();
    EXPECT_FALSE(general.IsAngleCacheValid());
}

TEST(MatrixProduct, CompoundAssignmentCache) {
    CMatrix3D cached = MakeRxRyRz(0.1, 0.2, 0.3);
    cached.ComputeAngles();

    CMatrix3D identity;
    identity *= cached;  // a copy of the other, cache included
    EXPECT_TRUE(identity.IsAngleCacheValid());
    ExpectSameElements(identity, cached);

    CMatrix3D self = cached;
    self *= CMatrix3D();  // this is marked stale first, then copied
    EXPECT_FALSE(self.IsAngleCacheValid());
    ExpectSameElements(self, cached);
}

TEST(MatrixProduct, RotateByZeroDoesNothing) {
    CMatrix3D m = MakeRxRyRz(0.1, 0.2, 0.3);
    m.ComputeAngles();
    // Rotations by 0.0 and -0.0 are skipped outright, so the cache survives them; only a nonzero
    // angle marks it stale.
    m.RotateZ(0.0);
    m.RotateX(0.0);
    m.RotateY(-0.0);
    EXPECT_TRUE(m.IsAngleCacheValid());
    m.RotateZ(0.1);
    EXPECT_FALSE(m.IsAngleCacheValid());
}

// Both matrices count as planar because their deviations stay within 1e-7. Their product snaps (2,
// 2) and (3, 3) to 1 and (0, 2) and (2, 3) to 0, and computes only the 2x2 block and the x, y
// translation. The expected sums are written in the same order so the results can be compared
// exactly.
TEST(MatrixProduct, PlanarProductDropsSmallDeviations) {
    CMatrix3D a;
    a.SetRotationZ(0.4);
    a.Set(0, 3, 2);
    a.Set(2, 2, 1 + 5e-8);
    a.Set(0, 2, 1e-7);  // within the <= bound
    CMatrix3D b;
    b.SetRotationZ(-1.1);
    b.Set(1, 3, 3);
    b.Set(2, 2, 1 + 5e-8);
    b.Set(2, 3, 5e-8);
    ASSERT_TRUE(a.IsTwoD());
    ASSERT_TRUE(b.IsTwoD());

    const CMatrix3D r = a * b;
    EXPECT_EQ(r(2, 2), 1.0);
    EXPECT_EQ(r(0, 2), 0.0);
    EXPECT_EQ(r(2, 3), 0.0);
    EXPECT_EQ(r(3, 3), 1.0);
    EXPECT_EQ(r(0, 0), a(0, 0) * b(0, 0) + a(0, 1) * b(1, 0));
    EXPECT_EQ(r(1, 1), a(1, 0) * b(0, 1) + a(1, 1) * b(1, 1));
    EXPECT_EQ(r(0, 3), a(0, 0) * b(0, 3) + a(0, 1) * b(1, 3) + a(0, 3));
    EXPECT_EQ(r(1, 3), a(1, 0) * b(0, 3) + a(1, 1) * b(1, 3) + a(1, 3));

    CMatrix3D noShift;  // B without translation: A's translation is taken as is
    noShift.SetRotationZ(0.7);
    // noShift has a zero translation, so each translation entry of the product is a's own entry (2
    // and 0) exactly, with no rounded term added.
    const CMatrix3D r2 = a * noShift;
    EXPECT_EQ(r2(0, 3), 2.0);
    EXPECT_EQ(r2(1, 3), 0.0);

    CMatrix3D notPlanar;
    notPlanar.Set(2, 2, 1 + 1e-7);  // |m22 - 1| < 1e-7 fails
    EXPECT_FALSE(notPlanar.IsTwoD());
}

TEST(MatrixProduct, AffineAndFullProducts) {
    // a is not planar, so the product takes the affine path. Its last row stays exactly (0, 0, 0,
    // 1), while the other entries need only match the naive product within 1e-14.
    const CMatrix3D a = MakeAffine();
    CMatrix3D b = MakeRxRyRz(-0.7, 0.4, 0.2);
    b.Set(0, 3, 1);
    b.Set(2, 3, -2);
    ASSERT_FALSE(a.IsTwoD());
    const CMatrix3D affine = a * b;
    const CMatrix3D expected = Naive(a, b);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(affine(i, j), expected(i, j), 1e-14) << i << j;
        }
    }
    EXPECT_EQ(affine(3, 0), 0.0);
    EXPECT_EQ(affine(3, 3), 1.0);

    CMatrix3D projective = MakeAffine();
    // A nonzero (3, 2) makes the matrix projective, so the full product is taken; it must equal
    // the naive sum bit for bit.
    projective.Set(3, 2, 0.5);
    const CMatrix3D full = a * projective;
    ExpectSameElements(full, Naive(a, projective));
    EXPECT_EQ(full(3, 2), 0.5);
}

// --- Angles ------------------------------------------------------------------------------------

TEST(MatrixAngles, RecoveredFromRxRyRz) {
    // Every x and y here lies inside (-pi/2, pi/2), the range the recovery folds into, so each
    // triple comes back uniquely. Asking for an angle computes the cache and marks it valid.
    const double cases[][3] = {
        {0.3, -0.2, 1.1}, {-1.2, 0.9, -2.8}, {1.5, -1.5, 3.0}, {0, 0, 0.75}, {0.01, 1.2, -0.4}};
    for (const auto& c : cases) {
        const CMatrix3D m = MakeRxRyRz(c[0], c[1], c[2]);
        EXPECT_NEAR(SMatrix3DPeer::GetAngleX(m), c[0], 1e-12);
        EXPECT_NEAR(m.GetAngleY(), c[1], 1e-12);
        EXPECT_NEAR(m.GetAngleZ(), c[2], 1e-12);
        EXPECT_TRUE(m.IsAngleCacheValid());
    }
    CMatrix3D rz;
    rz.SetRotationZ(2.5);
    // A pure Z rotation gives x and y angles of exactly zero, not merely near zero.
    EXPECT_EQ(SMatrix3DPeer::GetAngleX(rz), 0.0);
    EXPECT_EQ(rz.GetAngleY(), 0.0);
    EXPECT_NEAR(rz.GetAngleZ(), 2.5, 1e-15);
}

namespace {

// The angle recovery written out in full, every step through the library functions.
void ReferenceAngles(const CMatrix3D& m, double& x, double& y, double& z) {
    // c is the length of the first row's x and y parts, and ax is read from (1, 2) and (2, 2).
    // When ax falls outside ±pi/2, it is turned by pi and c is negated, which flips the recovered
    // y to match. Example, pure Rz(0.3): ax = 0, c = 1, ay = 0, z = -atan2(-sin 0.3, cos 0.3) =
    // 0.3.
    double c = std::hypot(m(0, 0), m(0, 1));
    double ax = std::atan2(m(1, 2), m(2, 2));
    if (ax > kPi / 2) {
        ax -= kPi;
        c = -c;
    } else if (ax < -kPi / 2) {
        ax += kPi;
        c = -c;
    }
    const double ay = std::atan2(-m(0, 2), c);
    const double sx = std::sin(ax);
    const double cx = std::cos(ax);
    // z is taken from the second and third rows after undoing the x rotation with its sine and
    // cosine. The three results are then negated to give the angles.
    z = -std::atan2(m(2, 0) * sx - m(1, 0) * cx, m(1, 1) * cx - m(2, 1) * sx);
    y = -ay;
    x = -ax;
}

// The bits of a number; every NaN reads as one value, since compilers are free to give a NaN
// result either sign.
std::uint64_t Bits(double v) {
    // All NaNs map to one pattern, so only the presence of a NaN matters. Signed zeros and all
    // other values keep their own bits.
    if (std::isnan(v)) {
        return 0x7FF8000000000000u;
    }
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

// The cases cover turns at ±pi, just below pi and ±pi/2, a subnormal angle, signed zeros, NaN and
// infinity in chosen elements, and a negative or zero (2, 2) that drives the fold at ±pi/2. Each
// angle is compared bitwise with the full reference, so the planar short cut must reproduce every
// branch.
TEST(MatrixAngles, PlanarShortCutMatchesTheFullRecoveryBitForBit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct SCase {
        int row;
        int col;
        double value;
    };
    // Each row: a Z rotation by `turn`, then the listed elements overwritten.
    const struct {
        double turn;
        std::vector<SCase> changes;
    } cases[] = {
        {0.0, {}},
        {0.3, {}},
        {kPi, {}},
        {-kPi, {}},
        {std::nextafter(kPi, 0.0), {}},
        {kPi / 2, {}},
        {-kPi / 2, {}},
        {1e-300, {}},
        {2.0, {{1, 2, -0.0}}},
        {2.0, {{0, 2, -0.0}}},
        {2.0, {{1, 2, -0.0}, {0, 2, -0.0}, {2, 0, -0.0}, {2, 1, 0.5}}},
        {-2.0, {{2, 2, 1e-300}}},
        {-2.0, {{2, 2, inf}}},
        {-2.0, {{2, 2, 0.0}}},
        {-2.0, {{2, 2, -0.0}}},
        {-2.0, {{2, 2, -1.0}}},
        {0.7, {{0, 0, 0.0}, {0, 1, 0.0}}},
        {0.7, {{0, 0, -0.0}, {0, 1, -0.0}}},
        {0.7, {{0, 0, nan}}},
        {0.7, {{0, 1, nan}}},
        {0.7, {{0, 0, inf}, {0, 1, nan}}},
        {0.7, {{0, 0, inf}}},
        {0.7, {{1, 0, nan}}},
        {0.7, {{1, 2, nan}}},
        {0.7, {{0, 2, 1e-300}}},
        {0.7, {{1, 2, -1e-300}}},
        {0.7, {{1, 0, 0.0}, {1, 1, 0.0}}},
        {0.7, {{1, 0, -0.0}, {1, 1, -0.0}, {2, 0, 3.0}}},
        {0.7, {{0, 0, 2.0}, {1, 1, -3.0}}},  // scaled and mirrored
    };
    for (const auto& c : cases) {
        CMatrix3D m;
        m.SetRotationZ(c.turn);
        for (const SCase& change : c.changes) {
            m.Set(change.row, change.col, change.value);
        }
        double x = 0;
        double y = 0;
        double z = 0;
        ReferenceAngles(m, x, y, z);
        SCOPED_TRACE(c.turn);
        EXPECT_EQ(Bits(m.GetAngleZ()), Bits(z));
        EXPECT_EQ(Bits(m.GetAngleY()), Bits(y));
        EXPECT_EQ(Bits(SMatrix3DPeer::GetAngleX(m)), Bits(x));
    }
}

// Every mutator clears the cache: setting an element, inverting a non-identity matrix,
// translating, and zeroing.
TEST(MatrixAngles, EveryChangeMarksStale) {
    CMatrix3D m = MakeAffine();
    m.ComputeAngles();
    m.Set(0, 3, 1);
    EXPECT_FALSE(m.IsAngleCacheValid());
    m.ComputeAngles();
    m.InvertRigid();
    EXPECT_FALSE(m.IsAngleCacheValid());
    m.ComputeAngles();
    m.Translate(1, 0, 0);
    EXPECT_FALSE(m.IsAngleCacheValid());
    m.ComputeAngles();
    m.SetZero();
    EXPECT_FALSE(m.IsAngleCacheValid());
}

// --- Transforms --------------------------------------------------------------------------------

TEST(MatrixTransform, InvertRigid) {
    // T(1, 2, 3)·Rz(pi/2) sends the origin to (1, 2, 3), so its rigid inverse must send (1, 2, 3)
    // back to the origin.
    CMatrix3D m(CPoint3D(1, 2, 3));
    m.RotateZ(kPi / 2);  // T(1, 2, 3) Rz(pi/2)
    m.InvertRigid();
    const CPoint3D p = m.TransformPoint(CPoint3D(1, 2, 3));
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.y, 0.0, 1e-15);
    EXPECT_NEAR(p.z, 0.0, 1e-15);

    // MakeAffine's upper 3x3 block is a pure rotation, so the rigid inverse is a true inverse and
    // the product is the identity within 1e-14.
    const CMatrix3D general = MakeAffine();
    CMatrix3D inverse = general;
    inverse.InvertRigid();
    const CMatrix3D product = general * inverse;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(product(i, j), i == j ? 1.0 : 0.0, 1e-14);
        }
    }

    // Inverting the identity is skipped entirely, so even the valid cache stays valid.
    CMatrix3D identity;
    identity.ComputeAngles();
    identity.InvertRigid();  // nothing happens, not even to the cache
    EXPECT_TRUE(identity.IsAngleCacheValid());
}

TEST(MatrixTransform, PointTransforms) {
    const CEmptyMatrix empty;
    // The empty matrix's w row is all zero, yet the result is the origin exactly, with no NaN.
    EXPECT_EQ(empty.TransformPoint(CPoint3D(1, 2, 3)), CPoint3D(0, 0, 0));

    CMatrix3D perspective(CPoint3D(2, 4, 6));
    perspective.Set(3, 3, 2);  // w = 2: divide
    // With translation (2, 4, 6) and w = 2, the origin maps to (2, 4, 6) / 2 = (1, 2, 3).
    EXPECT_EQ(perspective.TransformPoint(CPoint3D(0, 0, 0)), CPoint3D(1, 2, 3));

    CMatrix3D m = MakeAffine();
    // The 2D transform treats the point as z = 0, so it must agree bit for bit with the 3D
    // transform of (1, 2, 0).
    const CPoint3D p2 = m.TransformPoint2D(CPoint2D(1, 2));
    const CPoint3D p3 = m.TransformPoint(CPoint3D(1, 2, 0));
    EXPECT_EQ(p2, p3);

    m.Set(3, 3, 3);  // TransformPoint2D never divides
    EXPECT_EQ(m.TransformPoint2D(CPoint2D(1, 2)), p2);

    std::vector<CPoint2D> points{CPoint2D(1, 0), CPoint2D(0, 1)};
    TransformPoints(points, CMatrix3D());
    EXPECT_EQ(points[0], CPoint2D(1, 0));
    CMatrix3D rz;
    rz.SetRotationZ(kPi);
    // A half turn negates both coordinates; cos(pi) is only close to -1, so the checks use a
    // tolerance.
    TransformPoints(points, rz);
    EXPECT_NEAR(points[0].x, -1.0, 1e-15);
    EXPECT_NEAR(points[1].y, -1.0, 1e-15);
}

// --- Stream form -------------------------------------------------------------------------------

TEST(MatrixStream, WriteChoosesTypes0_2_3) {
    // The first byte is the version (3) and the second the type. The identity writes type 0 with
    // no payload, and the empty matrix writes type 3.
    CSODefArchive identity;
    CMatrix3D().Write(identity);
    EXPECT_EQ(Bytes(identity), (std::vector<std::uint8_t>{3, 0}));

    CSODefArchive empty;
    CEmptyMatrix().Write(empty);
    EXPECT_EQ(Bytes(empty), (std::vector<std::uint8_t>{3, 3}));

    CSODefArchive general;
    const CMatrix3D m = MakeAffine();
    m.Write(general);
    // A general matrix writes type 2 followed by its 16 doubles as they lie in memory: 2 + 16·8 =
    // 130 bytes. Reading it back restores the same bits, with a stale cache.
    ASSERT_EQ(Bytes(general).size(), 2u + 128u);
    EXPECT_EQ(Bytes(general)[1], 2);
    EXPECT_EQ(std::memcmp(Bytes(general).data() + 2, m.Data(), 128), 0);

    CMatrix3D back;
    ASSERT_TRUE(ReadFrom(general, back));
    ExpectSameElements(back, m);
    EXPECT_FALSE(back.IsAngleCacheValid());
}

TEST(MatrixStream, ZeroDiagonalWritesEmpty) {
    // A zero upper-left diagonal counts as empty even with translation (5, 6, 7). It is written as
    // type 3, so the translation is not kept and reading back gives all zeros.
    CMatrix3D m(CPoint3D(5, 6, 7));
    m.Set(0, 0, 0);
    m.Set(1, 1, 0);
    m.Set(2, 2, 0);
    CSODefArchive ar;
    m.Write(ar);
    EXPECT_EQ(Bytes(ar), (std::vector<std::uint8_t>{3, 3}));
    CMatrix3D back;
    ASSERT_TRUE(ReadFrom(ar, back));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(back.Data()[i], 0.0);
    }
}

TEST(MatrixStream, ReadsAllEightTypes) {
    // Version only, no type byte: identity.
    {
        // A version byte with no type byte after it reads as the identity, replacing whatever the
        // matrix held. Versions 1 and 2 are accepted as well as 3, as the following blocks show.
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(3);
        CMatrix3D m = MakeAffine();
        ASSERT_TRUE(ReadFrom(ar, m));
        EXPECT_TRUE(m.IsIdentity());
    }
    // Type 0.
    {
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(1) << static_cast<std::uint8_t>(0);
        CMatrix3D m = MakeAffine();
        ASSERT_TRUE(ReadFrom(ar, m));
        EXPECT_TRUE(m.IsIdentity());
        EXPECT_FALSE(m.IsAngleCacheValid());
    }
    // Type 1: x = 2, y = 3, h = pi/2.
    {
        // Type 1 is a planar placement: x, then y, then heading. The block is built from cos and
        // sin of the heading, so the rounded cos(pi/2) is kept, while the 1.0 and -1.0 come out
        // exactly.
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(3) << static_cast<std::uint8_t>(1);
        AppendDouble(ar, 2);
        AppendDouble(ar, 3);
        AppendDouble(ar, kPi / 2);
        CMatrix3D m;
        ASSERT_TRUE(ReadFrom(ar, m));
        EXPECT_EQ(m(0, 0), std::cos(kPi / 2));
        EXPECT_EQ(m(0, 1), -1.0);
        EXPECT_EQ(m(1, 0), 1.0);
        EXPECT_EQ(m(1, 1), std::cos(kPi / 2));
        EXPECT_EQ(m(0, 3), 2.0);
        EXPECT_EQ(m(1, 3), 3.0);
        EXPECT_EQ(m(2, 2), 1.0);
        EXPECT_EQ(m(2, 3), 0.0);
        EXPECT_EQ(m(3, 3), 1.0);
    }
    // Type 2: 16 doubles.
    {
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(2) << static_cast<std::uint8_t>(2);
        for (int i = 0; i < 16; ++i) {
            AppendDouble(ar, i + 0.5);
        }
        CMatrix3D m;
        ASSERT_TRUE(ReadFrom(ar, m));
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(m.Data()[i], i + 0.5);
        }
    }
    // Type 3.
    {
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(3) << static_cast<std::uint8_t>(3);
        CMatrix3D m;
        ASSERT_TRUE(ReadFrom(ar, m));
        EXPECT_TRUE(m.IsEmpty());
        EXPECT_EQ(m(3, 3), 0.0);
    }
    // Type 4: T(t) Rx Ry Rz.
    {
        // Type 4 holds three angles, then the translation. Matching MakeAffine bit for bit shows
        // the reader builds the matrix by the same steps as the helper.
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(3) << static_cast<std::uint8_t>(4);
        for (double v : {0.3, -0.2, 1.1, 4.0, -5.0, 6.0}) {
            AppendDouble(ar, v);
        }
        CMatrix3D m;
        ASSERT_TRUE(ReadFrom(ar, m));
        ExpectSameElements(m, MakeAffine());
    }
    // Type 5: decimals, as type 1.
    {
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(3) << static_cast<std::uint8_t>(5);
        // The magnitudes are 25 at exponent 1 (2.5), 3 negative at exponent 0 (-3) and 5 at
        // exponent 1 (0.5), decoded as the type 1 fields x, y and heading.
        AppendDecimal(ar, 2.5, 1);
        AppendDecimal(ar, -3, 0);
        AppendDecimal(ar, 0.5, 1);
        CMatrix3D m;
        ASSERT_TRUE(ReadFrom(ar, m));
        EXPECT_EQ(m(0, 3), 2.5);
        EXPECT_EQ(m(1, 3), -3.0);
        EXPECT_EQ(m(0, 0), std::cos(0.5));
        EXPECT_EQ(m(1, 0), std::sin(0.5));
    }
    // Type 6: decimals, as type 4.
    {
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(3) << static_cast<std::uint8_t>(6);
        for (double v : {0.3, -0.2, 1.1, 4.0, -5.0, 6.0}) {
            // Each value goes in as a one-decimal magnitude, for example 0.3 as 3 at exponent 1.
            // The decoded numbers must equal the double literals exactly for the matrix to match
            // MakeAffine.
            AppendDecimal(ar, v, 1);
        }
        CMatrix3D m;
        ASSERT_TRUE(ReadFrom(ar, m));
        ExpectSameElements(m, MakeAffine());
    }
    // Type 7: 16 decimals.
    {
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(3) << static_cast<std::uint8_t>(7);
        for (int i = 0; i < 16; ++i) {
            // The values run from -7.5 to 7.5. For instance, i = 0 writes magnitude 75 with
            // kNegative and exponent 1.
            AppendDecimal(ar, i - 7.5, 1);
        }
        CMatrix3D m;
        ASSERT_TRUE(ReadFrom(ar, m));
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(m.Data()[i], i - 7.5);
        }
        EXPECT_FALSE(m.IsAngleCacheValid());
    }
}

TEST(MatrixStream, BadVersionAndType) {
    // Versions 0, 4 and 255 fail with kArchiveBadVersion and leave the matrix untouched. An
    // archive with no bytes at all gives the same code.
    for (const int versionNumber : {0, 4, 255}) {
        const auto version = static_cast<std::uint8_t>(versionNumber);
        CSODefArchive ar;
        ar << version << static_cast<std::uint8_t>(0);
        int code = -1;
        CMatrix3D m = MakeAffine();
        EXPECT_FALSE(ReadFrom(ar, m, &code));
        EXPECT_EQ(code, kArchiveBadVersion);
        ExpectSameElements(m, MakeAffine());
    }
    {
        CSODefArchive ar;  // empty: no version byte
        int code = -1;
        CMatrix3D m;
        EXPECT_FALSE(ReadFrom(ar, m, &code));
        EXPECT_EQ(code, kArchiveBadVersion);
    }
    // Unknown types 8 and up make Read return false, but the error code stays kArchiveOk; only the
    // return value tells the caller the read failed.
    for (const int typeNumber : {8, 100, 255}) {
        const auto type = static_cast<std::uint8_t>(typeNumber);
        CSODefArchive ar;
        ar << static_cast<std::uint8_t>(3) << type;
        int code = -1;
        CMatrix3D m;
        EXPECT_FALSE(ReadFrom(ar, m, &code));
        EXPECT_EQ(code, kArchiveOk);
    }
}

// Reading past the end yields zeros rather than failing, and Read still returns true. The three
// stray bytes are too few for a sixth double, so entries 5 to 15 read as zero.
TEST(MatrixStream, ShortDataReadsZero) {
    // A type-2 matrix cut short after five doubles and three stray bytes.
    CSODefArchive ar;
    ar << static_cast<std::uint8_t>(3) << static_cast<std::uint8_t>(2);
    for (int i = 0; i < 5; ++i) {
        AppendDouble(ar, 9.0);
    }
    ar << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint8_t>(0xFF)
       << static_cast<std::uint8_t>(0xFF);
    CMatrix3D m = MakeAffine();
    ASSERT_TRUE(ReadFrom(ar, m));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.Data()[i], i < 5 ? 9.0 : 0.0) << i;
    }

    // With only x present, y and heading read as zero, so the rotation block is the identity.
    CSODefArchive placement;  // type 1 with only x
    placement << static_cast<std::uint8_t>(3) << static_cast<std::uint8_t>(1);
    AppendDouble(placement, 2);
    ASSERT_TRUE(ReadFrom(placement, m));
    EXPECT_EQ(m(0, 3), 2.0);
    EXPECT_EQ(m(1, 3), 0.0);
    EXPECT_EQ(m(0, 0), 1.0);  // h = 0
}

// --- Pose transform ----------------------------------------------------------------------------

namespace {

// The extra field shows that the range walk writes only the matrix members of SCalcPoseMatrices,
// even though it steps over the derived type.
struct STestPoseRecord : SCalcPoseMatrices {
    double steering = 0.25;  // a field of the computation: never touched
};

}  // namespace

TEST(MatrixPose, TransformPoseRange) {
    // t = T(10, 20, 0)·Rz(0.5), applied to the left of each stored matrix.
    CMatrix3D t(CPoint3D(10, 20, 0));
    t.RotateZ(0.5);

    std::vector<STestPoseRecord> poses(2);
    poses[0].first = MakeAffine();
    poses[0].second = CEmptyMatrix();
    CMatrix3D almostEmpty = CEmptyMatrix();
    almostEmpty.Set(0, 3, 4);  // empty by the diagonal rule, whatever the translation
    poses[0].third = almostEmpty;
    poses[0].list = {CMatrix3D(), MakeAffine()};
    poses[1].second = MakeAffine();
    poses[1].third = MakeAffine();

    // Each non-empty matrix m becomes t·m, including each entry of list. Empty ones, including the
    // one that is empty only by its diagonal, are left as they were. The function returns t
    // itself, and poses[1].first, left default (the identity), becomes t.
    const CMatrix3D returned = TransformPoseRange(poses.begin(), poses.end(), t);
    ExpectSameElements(returned, t);

    ExpectSameElements(poses[0].first, t * MakeAffine());
    EXPECT_TRUE(poses[0].second.IsEmpty());
    ExpectSameElements(poses[0].third, almostEmpty);
    ExpectSameElements(poses[0].list[0], t);
    ExpectSameElements(poses[0].list[1], t * MakeAffine());
    ExpectSameElements(poses[1].first, t);
    ExpectSameElements(poses[1].second, t * MakeAffine());
    ExpectSameElements(poses[1].third, t * MakeAffine());
    EXPECT_EQ(poses[0].steering, 0.25);

    // The container overload walks a std::list the same way as the iterator form.
    std::list<STestPoseRecord> asList(1);
    TransformPoseRange(asList, t);
    ExpectSameElements(asList.front().first, t);
}
