// CQMAngle, CQMDiffAngle, CQMDiffPiAngle and the wrap functions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/qm_angles.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

CQMAngle Degrees(double d) {
    CQMAngle a;
    a.SetDegrees(d);
    return a;
}

}  // namespace

// --- Normalisation -----------------------------------------------------------------------------

TEST(AngleNormalize, WorkedValues) {
    EXPECT_DOUBLE_EQ(CQMAngle(-0.5).GetValue(), 2 * kPi - 0.5);
    EXPECT_EQ(CQMAngle(2 * kPi - 5e-9).GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(CQMAngle(7 * kPi).GetValue(), kPi);
    EXPECT_EQ(CQMAngle(2 * kPi).GetValue(), 0.0);
    EXPECT_EQ(CQMAngle(5e-9).GetValue(), 0.0);

    EXPECT_DOUBLE_EQ(CQMDiffAngle(3 * kPi).GetValue(), kPi);
    EXPECT_EQ(CQMDiffAngle(-2 * kPi).GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(CQMDiffAngle(-1.5 * kPi).GetValue(), -1.5 * kPi);  // in range

    EXPECT_DOUBLE_EQ(CQMDiffPiAngle(1.5 * kPi).GetValue(), -kPi / 2);
    EXPECT_EQ(CQMDiffPiAngle(kPi).GetValue(), kPi);
    EXPECT_EQ(CQMDiffPiAngle(-kPi).GetValue(), -kPi);
}

// Values already in range take a short cut; every value must still come out as the stepping and
// snapping give it, bit for bit. WrapToZeroTwoPi takes the same steps without the short cut.
TEST(AngleNormalize, ValuesNearTheSnapsAsTheFullStepsGiveThem) {
    const double snapEnd = 2 * kPi - kQMAngleSnap;
    const double values[] = {0.0,
                             -0.0,
                             kQMAngleSnap,
                             std::nextafter(kQMAngleSnap, 0.0),
                             std::nextafter(kQMAngleSnap, 1.0),
                             1e-300,
                             snapEnd,
                             std::nextafter(snapEnd, 0.0),
                             std::nextafter(snapEnd, 10.0),
                             std::nextafter(2 * kPi, 0.0),
                             2 * kPi,
                             std::nextafter(2 * kPi, 10.0),
                             kPi,
                             -kPi,
                             -1e-9,
                             -1e-7,
                             1.0,
                             6.28,
                             1e6,
                             -1e6,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (const double v : values) {
        const double expected = WrapToZeroTwoPi(v);
        const double got = CQMAngle(v).GetValue();
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << v;
        } else {
            EXPECT_EQ(std::signbit(got), std::signbit(expected)) << v;
            EXPECT_EQ(got, expected) << v;
        }
    }
}

TEST(AngleNormalize, AnyInputFinishes) {
    const double huge[] = {1e300, -1e300, 1e17, -3.7e12, 4.5e6, std::numeric_limits<double>::max()};
    for (double v : huge) {
        const double a = CQMAngle(v).GetValue();
        EXPECT_GE(a, 0.0) << v;
        EXPECT_LT(a, 2 * kPi) << v;
        const double d = CQMDiffAngle(v).GetValue();
        EXPECT_LE(std::fabs(d), 2 * kPi) << v;
        const double p = CQMDiffPiAngle(v).GetValue();
        EXPECT_LE(std::fabs(p), kPi) << v;
        EXPECT_LE(std::fabs(WrapToPi(v)), kPi) << v;
        EXPECT_LE(std::fabs(WrapAngleTwoPi(v)), 2 * kPi) << v;
        EXPECT_GE(WrapToZeroTwoPi(v), 0.0) << v;
    }
    // The fmod reduction agrees with the stepping on moderately large values.
    const double moderate = 5000.25;
    EXPECT_NEAR(CQMAngle(moderate).GetValue(), std::fmod(moderate, 2 * kPi), 1e-9);

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(CQMAngle(inf).GetValue()));
    EXPECT_TRUE(std::isnan(CQMDiffAngle(-inf).GetValue()));
    EXPECT_TRUE(std::isnan(CQMDiffPiAngle(inf).GetValue()));
    EXPECT_TRUE(std::isnan(CQMAngle(nan).GetValue()));
    EXPECT_TRUE(std::isnan(WrapToPi(inf)));
    EXPECT_TRUE(std::isnan(WrapAngleTwoPi(nan)));
    EXPECT_TRUE(std::isnan(WrapToZeroTwoPi(-inf)));

    CQMDiffAngle a(0.5);
    EXPECT_TRUE(std::isnan(a.GetDifference(CQMDiffAngle(inf))));
}

TEST(AngleNormalize, ConstructionCopiesAndFlags) {
    const CQMAngle undefined;
    EXPECT_FALSE(undefined.IsDefined());
    const CQMAngle zero(kQMDefinedZero);
    EXPECT_TRUE(zero.IsDefined());
    EXPECT_EQ(zero.GetValue(), 0.0);
    EXPECT_TRUE(CQMDiffAngle(kQMDefinedZero).IsDefined());

    EXPECT_DOUBLE_EQ(CQMAngle(-1.0, 0.0).GetValue(), 1.5 * kPi);  // atan2(dy, dx), normalised
    EXPECT_DOUBLE_EQ(CQMDiffAngle(-1.0, 0.0).GetValue(), -kPi / 2);

    const CQMDiffAngle negative(-1.0);
    const CQMAngle sliced(negative);  // CQMAngle's copy constructor normalises
    EXPECT_DOUBLE_EQ(sliced.GetValue(), 2 * kPi - 1.0);
    const CQMDiffAngle copied(negative);  // CQMDiffAngle's does not
    EXPECT_EQ(copied.GetValue(), -1.0);

    CQMDiffAngle assigned;
    assigned = negative;  // virtual Normalize of the target: CQMDiffAngle's
    EXPECT_EQ(assigned.GetValue(), -1.0);
    CQMAngle& asBase = assigned;
    asBase = CQMAngle(1.0);
    EXPECT_EQ(assigned.GetValue(), 1.0);

    CQMAngle raw;
    raw.Assign(negative);  // not normalised
    EXPECT_EQ(raw.GetValue(), -1.0);
    EXPECT_TRUE(raw.IsDefined());
    EXPECT_FALSE(raw.IsValid());
    EXPECT_DOUBLE_EQ(raw.GetNormalized().GetValue(), 2 * kPi - 1.0);
    EXPECT_EQ(raw.GetDiffAngle().GetValue(), -1.0);

    CQMAngle a;
    a.SetZero();
    EXPECT_TRUE(a.IsDefined());
    a.SetRadians(-kPi / 2);
    EXPECT_DOUBLE_EQ(a.GetValue(), 1.5 * kPi);
    a.SetDegrees(-90);
    EXPECT_DOUBLE_EQ(a.GetDegrees(), 270.0);
    a.Reset();
    EXPECT_EQ(a.GetValue(), 0.0);

    CQMDiffAngle d;
    d.SetRadians(-3 * kPi);
    EXPECT_DOUBLE_EQ(d.GetValue(), -kPi);
    CQMDiffPiAngle p;
    p.SetRadians(3 * kPi / 2);
    EXPECT_DOUBLE_EQ(p.GetValue(), -kPi / 2);
    p.SetZero();
    EXPECT_EQ(p.GetValue(), 0.0);
    EXPECT_TRUE(p.IsDefined());
}

TEST(AngleNormalize, ValidityAndQuadrants) {
    EXPECT_EQ(CQMAngle(4.5).GetQuadrant(), 3);
    EXPECT_EQ(CQMAngle(0.1).GetQuadrant(), 1);
    EXPECT_EQ(CQMAngle(2.0).GetQuadrant(), 2);
    EXPECT_EQ(CQMAngle(6.0).GetQuadrant(), 4);
    EXPECT_EQ(CQMDiffAngle(-4.5).GetQuadrant(), -3);
    EXPECT_EQ(CQMDiffAngle(-0.5).GetQuadrant(), -1);
    EXPECT_EQ(CQMDiffAngle(-2.0).GetQuadrant(), -2);
    EXPECT_EQ(CQMDiffAngle(-6.0).GetQuadrant(), -4);
    EXPECT_EQ(CQMDiffAngle(4.5).GetQuadrant(), 3);
    EXPECT_EQ(CQMDiffPiAngle(2.0).GetQuadrant(), 2);
    EXPECT_EQ(CQMDiffPiAngle(-2.0).GetQuadrant(), -2);
    EXPECT_EQ(CQMDiffPiAngle(-0.5).GetQuadrant(), -1);
    // Through the base: the virtual slot of the object's class.
    const CQMDiffAngle negative(-4.5);
    const CQMAngle& base = negative;
    EXPECT_EQ(base.GetQuadrant(), -3);

    EXPECT_TRUE(CQMAngle(1).IsValid());
    EXPECT_TRUE(CQMDiffAngle(-6).IsValid());
    EXPECT_TRUE(CQMDiffPiAngle(-3).IsValid());
    CQMDiffPiAngle outside;
    outside.Assign(CQMDiffAngle(-4.0));
    EXPECT_FALSE(outside.IsValid());
}

TEST(AngleNormalize, Mirror) {
    CQMAngle a(kPi / 4);
    a.Mirror(1);
    EXPECT_DOUBLE_EQ(a.GetValue(), 0.75 * kPi);
    a.Mirror(2);
    EXPECT_DOUBLE_EQ(a.GetValue(), 1.25 * kPi);
    CQMDiffPiAngle p(kPi / 4);
    p.Mirror(3);
    EXPECT_DOUBLE_EQ(p.GetValue(), -0.75 * kPi);
    CQMDiffAngle d(-0.5);
    d.Mirror(9);  // mirrors nothing
    EXPECT_EQ(d.GetValue(), -0.5);
}

// --- Differences and sweeps --------------------------------------------------------------------

TEST(AngleDifference, WorkedValues) {
    EXPECT_NEAR(Degrees(350).GetDifference(Degrees(10)), 20 * kDeg, 1e-12);
    EXPECT_NEAR(Degrees(10).GetDifference(Degrees(350)), -20 * kDeg, 1e-12);
    EXPECT_NEAR(Degrees(10).GetAbsDifference(Degrees(350)), 20 * kDeg, 1e-12);
    EXPECT_NEAR(Degrees(30).GetDifference(Degrees(100)), 70 * kDeg, 1e-12);
}

TEST(AngleDifference, SubclassVersionsAreDistinct) {
    // b - c = 3.8 pi: one wrap step leaves 1.8 pi, the looping wrap reaches -0.2 pi.
    const CQMDiffAngle b(1.9 * kPi);
    const CQMDiffAngle c(-1.9 * kPi);
    EXPECT_NEAR(b.GetDifference(c), 0.2 * kPi, 1e-12);     // slot 14, looping
    EXPECT_NEAR(b.GetAbsDifference(c), 0.2 * kPi, 1e-12);  // slot 15
    const CQMAngle& base = b;
    const CQMAngle& baseOther = c;
    EXPECT_NEAR(base.GetDifference(baseOther), -1.8 * kPi, 1e-12);  // slot 6, one step
    EXPECT_NEAR(base.GetAbsDifference(baseOther), 1.8 * kPi, 1e-12);
    EXPECT_NEAR(b.GetDifference(static_cast<const CQMAngle&>(c)), -1.8 * kPi, 1e-12);

    CQMDiffPiAngle p;
    p.Assign(b);
    CQMDiffPiAngle q;
    q.Assign(c);
    EXPECT_NEAR(p.GetDifference(q), 0.2 * kPi, 1e-12);  // slot 18
    EXPECT_NEAR(p.GetAbsDifference(q), 0.2 * kPi, 1e-12);

    // Sweeps: through the base the unsigned sweep, on the subclass the signed one.
    const CQMDiffAngle e(0.5);
    EXPECT_EQ(e.GetSweep(e, 1), 2 * kPi);
    EXPECT_EQ(static_cast<const CQMAngle&>(e).GetSweep(e, 1), 0.0);
}

TEST(AngleSweep, UnsignedSweep) {
    EXPECT_NEAR(Degrees(350).GetSweep(Degrees(10), 1), 20 * kDeg, 1e-12);
    EXPECT_NEAR(Degrees(350).GetSweep(Degrees(10), 0), 340 * kDeg, 1e-12);
    EXPECT_NEAR(Degrees(350).GetSweep(Degrees(10), -1), 340 * kDeg, 1e-12);
    EXPECT_EQ(Degrees(42).GetSweep(Degrees(42), 1), 0.0);
    EXPECT_EQ(Degrees(42).GetSweep(Degrees(42), 0), 0.0);
    EXPECT_NEAR(Degrees(350).GetSweepBySign(Degrees(10), 2.0), 20 * kDeg, 1e-12);
    EXPECT_NEAR(Degrees(350).GetSweepBySign(Degrees(10), -2.0), 340 * kDeg, 1e-12);
    EXPECT_NEAR(Degrees(350).GetSweepBySign(Degrees(10), std::nan("")), 20 * kDeg, 1e-12);
}

TEST(AngleSweep, SignedSweepTable) {
    struct SCase {
        double b, c;
        double ccw, cw;
    };
    const double pi = kPi;
    const SCase cases[] = {
        {0.5, 0.5, 2 * pi, 0.0},                                          // equal
        {-0.5, -0.5, 2 * pi, 0.0},                                        // equal, negative
        {0.0, 0.0, 2 * pi, 0.0},                                          // 0 counts as non-negative
        {0.5, 1.5, 1.0, 2 * pi - 1.0},                                    // b, c >= 0
        {1.5, 0.5, 2 * pi - 1.0, 1.0},   {0.5, -0.5, 2 * pi - 1.0, 1.0},  // b >= 0 > c
        {-0.5, 0.5, 1.0, 2 * pi - 1.0},                                   // b < 0 <= c
        {-1.5, -0.5, 1.0, 2 * pi - 1.0},                                  // both negative
        {-0.5, -1.5, 2 * pi - 1.0, 1.0},
    };
    for (const SCase& k : cases) {
        const CQMDiffAngle b(k.b);
        const CQMDiffAngle c(k.c);
        EXPECT_NEAR(b.GetSweep(c, 1), k.ccw, 1e-12) << k.b << " " << k.c;
        EXPECT_NEAR(b.GetSweep(c, 0), k.cw, 1e-12) << k.b << " " << k.c;
        EXPECT_NEAR(b.GetSweepBySign(c, 1.0), k.ccw, 1e-12);
        EXPECT_NEAR(b.GetSweepBySign(c, -1.0), k.cw, 1e-12);
        const CQMDiffPiAngle pb(k.b);
        const CQMDiffPiAngle pc(k.c);
        EXPECT_NEAR(pb.GetSweep(pc, 1), k.ccw, 1e-12);
        EXPECT_NEAR(pb.GetSweepBySign(pc, -1.0), k.cw, 1e-12);
    }
    // -1.5 pi is the direction pi/2: from 0.5 counter-clockwise that is pi/2 - 0.5.
    const CQMDiffAngle b(0.5);
    const CQMDiffAngle c(-1.5 * pi);
    EXPECT_NEAR(b.GetSweep(c, 1), pi / 2 - 0.5, 1e-12);
    EXPECT_NEAR(b.GetSweep(c, 0), 2 * pi - (pi / 2 - 0.5), 1e-12);
}

TEST(AngleSweep, IsBetween) {
    const double t = 1e-6;
    const CQMAngle start = Degrees(350);
    const CQMAngle end = Degrees(10);
    EXPECT_TRUE(Degrees(5).IsBetween(t, start, end));
    EXPECT_TRUE(Degrees(355).IsBetween(t, start, end));
    EXPECT_FALSE(Degrees(180).IsBetween(t, start, end));
    EXPECT_TRUE(Degrees(50).IsBetween(t, Degrees(10), Degrees(90)));
    EXPECT_FALSE(Degrees(100).IsBetween(t, Degrees(10), Degrees(90)));
    EXPECT_TRUE(Degrees(90).IsBetween(t, Degrees(10), Degrees(90)));
}

// --- Arithmetic and wraps ----------------------------------------------------------------------

TEST(AngleWrap, Arithmetic) {
    const CQMAngle a(0.5);
    EXPECT_DOUBLE_EQ((a - 1.0).GetValue(), 2 * kPi - 0.5);
    EXPECT_DOUBLE_EQ((a + 2 * kPi).GetValue(), 0.5);
    const CQMDiffAngle d = 0.25 - a;  // r - value as a CQMDiffAngle
    EXPECT_DOUBLE_EQ(d.GetValue(), -0.25);
    EXPECT_DOUBLE_EQ((d - 1.0).GetValue(), -1.25);
    EXPECT_DOUBLE_EQ((d + 7.0).GetValue(), 6.75 - 2 * kPi);
    const CQMDiffPiAngle p(3.0);
    EXPECT_DOUBLE_EQ((p + 0.5).GetValue(), 3.5 - 2 * kPi);

    CQMAngle sum(0.5);
    sum.Add(2 * kPi + 0.25);  // r wrapped first
    EXPECT_DOUBLE_EQ(sum.GetValue(), 0.75);
    sum.Subtract(1.0);
    EXPECT_DOUBLE_EQ(sum.GetValue(), 2 * kPi - 0.25);
    CQMDiffAngle diff(-0.5);
    diff.Subtract(1.0);  // virtual Normalize: CQMDiffAngle's
    EXPECT_DOUBLE_EQ(diff.GetValue(), -1.5);

    CQMDiffPiAngle r(0.5);
    r.Reverse();
    EXPECT_DOUBLE_EQ(r.GetValue(), 0.5 - kPi);
    CQMDiffPiAngle zero(kQMPi);
    zero.Reverse();
    EXPECT_EQ(zero.GetValue(), 0.0);
}

TEST(AngleWrap, FreeFunctions) {
    EXPECT_DOUBLE_EQ(WrapToPi(1.5 * kPi), -0.5 * kPi);
    EXPECT_DOUBLE_EQ(WrapToPi(-3 * kPi), -kPi);
    EXPECT_EQ(WrapToPi(2 * kPi + 5e-9), 0.0);
    EXPECT_DOUBLE_EQ(WrapAngleTwoPi(5 * kPi), kPi);
    EXPECT_EQ(WrapAngleTwoPi(-2 * kPi), 0.0);
    EXPECT_DOUBLE_EQ(WrapAngleTwoPi(-1.5 * kPi), -1.5 * kPi);
    EXPECT_DOUBLE_EQ(WrapToZeroTwoPi(-0.5), 2 * kPi - 0.5);
    EXPECT_EQ(WrapToZeroTwoPi(2 * kPi), 0.0);
    EXPECT_TRUE(IsNear(1.0, 1.05, 0.1));
    EXPECT_TRUE(IsNear(1.0, 1.05, -0.1));
    EXPECT_FALSE(IsNear(1.0, 1.2, 0.1));
}

// --- Text forms --------------------------------------------------------------------------------

TEST(AngleText, ToTextAndParsing) {
    const CQMDiffAngle down(-kPi / 2);
    EXPECT_EQ(down.ToText(true), "DA;-90");
    EXPECT_EQ(down.ToText(false), "-90");
    EXPECT_EQ(down.GetTaggedText(), "DA;-90");
    EXPECT_EQ(CQMAngle(kPi / 4).ToText(true), "DA;45");
    EXPECT_EQ(CQMDiffPiAngle(0.1).GetTypeTag(), "DA");

    CQMAngle a;
    EXPECT_TRUE(a.FromText("A;1.5"));
    EXPECT_EQ(a.GetValue(), 1.5);
    EXPECT_TRUE(a.IsDefined());
    EXPECT_TRUE(a.FromText("DA;90"));
    EXPECT_DOUBLE_EQ(a.GetValue(), kPi / 2);
    EXPECT_TRUE(a.FromText("DA;-90"));
    EXPECT_DOUBLE_EQ(a.GetValue(), 1.5 * kPi);

    CQMDiffAngle d;
    EXPECT_TRUE(d.FromText("DA;-90"));  // the virtual Normalize keeps the sign
    EXPECT_DOUBLE_EQ(d.GetValue(), -kPi / 2);

    CQMAngle failed(1.0);
    EXPECT_FALSE(failed.FromText("D;90"));
    EXPECT_FALSE(failed.IsDefined());
    EXPECT_EQ(failed.GetValue(), 1.0);
    EXPECT_FALSE(failed.FromText("DA;"));
    EXPECT_FALSE(failed.FromText("DA;abc"));
    EXPECT_FALSE(failed.FromText("A"));
    EXPECT_FALSE(failed.FromText(""));
    EXPECT_EQ(failed.GetValue(), 1.0);
}
