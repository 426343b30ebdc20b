// CQMAngle, CQMDiffAngle, CQMDiffPiAngle and the wrap functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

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

namespace {

// The stepping normalisation written out in full, without any short cut.
double ReferenceNormalize(double value) {
    double a = ReduceAngleForStepping(value);
    while (a < 0.0) {
        a += 2 * kPi;
    }
    while (a > 2 * kPi) {
        a -= 2 * kPi;
    }
    return std::fabs(a) < 1e-8 || std::fabs(a - 2 * kPi) < 1e-8 ? 0.0 : a;
}

}  // namespace

TEST(AngleNormalize, InRangeShortCutAgreesAtTheSnapBorders) {
    const double snap = 1e-8;
    const double top = 2 * kPi - snap;
    const double values[] = {0.0,
                             -0.0,
                             snap,
                             std::nextafter(snap, 0.0),
                             std::nextafter(snap, 1.0),
                             top,
                             std::nextafter(top, 0.0),
                             std::nextafter(top, 7.0),
                             2 * kPi,
                             std::nextafter(2 * kPi, 0.0),
                             std::nextafter(2 * kPi, 7.0),
                             kPi,
                             std::nextafter(kPi, 0.0),
                             1.0,
                             -snap,
                             -1.0,
                             7.0,
                             4096 * kPi + 0.5,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double v : values) {
        SCOPED_TRACE(v);
        const double want = ReferenceNormalize(v);
        const double got = CQMAngle(v).GetValue();
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            EXPECT_EQ(got, want);
            EXPECT_EQ(std::signbit(got), std::signbit(want));
        }
    }
    EXPECT_TRUE(std::isnan(CQMAngle(std::numeric_limits<double>::quiet_NaN()).GetValue()));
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

// Every sweep lies in [0, 2pi], for angles given at the edges of the ranges and beyond two turns.
// CQMAngle's unsigned sweep of two directions is 0 for equal ones; through the base slot the signed
// values of a CQMDiffAngle keep their difference, up to a turn beyond [0, 2pi] either way, and are
// wrapped into it all the same (-pi to pi counter-clockwise is the whole turn 2pi, kept as the
// range's end). The signed sweep of the subclasses takes both values as directions: equal ones sweep
// 2pi counter-clockwise and 0 clockwise.
TEST(AngleSweep, SweepsOfEdgeAnglesLieWithinATurn) {
    const double pi = kPi;
    const struct {
        double b, c;                 // radians, given to the constructors
        double ccw, cw;              // CQMAngle's sweep of the two as CQMAngle values
        double ccwBase, cwBase;      // the same slot on the two as CQMDiffAngle values
        double ccwSigned, cwSigned;  // CQMDiffAngle's and CQMDiffPiAngle's own sweep
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 2 * pi, 0},
        {0, 2 * pi, 0, 0, 0, 0, 2 * pi, 0},
        {-2 * pi, 0, 0, 0, 0, 0, 2 * pi, 0},
        {0, pi, pi, pi, pi, pi, pi, pi},
        {0, -pi, pi, pi, pi, pi, pi, pi},
        {-pi, 0, pi, pi, pi, pi, pi, pi},
        {-pi, pi, 0, 0, 2 * pi, 0, 2 * pi, 0},
        {pi, -pi, 0, 0, 0, 2 * pi, 2 * pi, 0},
        {1.5 * pi, -1.5 * pi, pi, pi, pi, pi, pi, pi},  // base: a difference of -3pi and of 3pi
        {1.9 * pi, -1.9 * pi, 0.2 * pi, 1.8 * pi, 0.2 * pi, 1.8 * pi, 0.2 * pi, 1.8 * pi},
        {2 * pi - 1e-6, -2 * pi + 1e-6, 2e-6, 2 * pi - 2e-6, 2e-6, 2 * pi - 2e-6, 2e-6, 2 * pi - 2e-6},
        {5 * pi, 0, pi, pi, pi, pi, pi, pi},  // beyond two turns
        {-5 * pi, -0.5 * pi, 0.5 * pi, 1.5 * pi, 0.5 * pi, 1.5 * pi, 0.5 * pi, 1.5 * pi},
        {4.5 * pi, 0, 1.5 * pi, 0.5 * pi, 1.5 * pi, 0.5 * pi, 1.5 * pi, 0.5 * pi},
    };
    const auto expectSweep = [](double got, double want, const char* which) {
        EXPECT_NEAR(got, want, 1e-12) << which;
        EXPECT_GE(got, 0.0) << which;
        EXPECT_LE(got, 2 * kPi) << which;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "from " << k.b / pi << " pi to " << k.c / pi << " pi");
        expectSweep(CQMAngle(k.b).GetSweep(CQMAngle(k.c), 1), k.ccw, "directions, counter-clockwise");
        expectSweep(CQMAngle(k.b).GetSweep(CQMAngle(k.c), 0), k.cw, "directions, clockwise");
        const CQMDiffAngle b(k.b);
        const CQMDiffAngle c(k.c);
        const CQMAngle& baseB = b;
        const CQMAngle& baseC = c;
        expectSweep(baseB.GetSweep(baseC, 1), k.ccwBase, "signed values through the base, counter-clockwise");
        expectSweep(baseB.GetSweep(baseC, 0), k.cwBase, "signed values through the base, clockwise");
        expectSweep(b.GetSweep(c, 1), k.ccwSigned, "CQMDiffAngle, counter-clockwise");
        expectSweep(b.GetSweep(c, 0), k.cwSigned, "CQMDiffAngle, clockwise");
        const CQMDiffPiAngle pb(k.b);
        const CQMDiffPiAngle pc(k.c);
        expectSweep(pb.GetSweep(pc, 1), k.ccwSigned, "CQMDiffPiAngle, counter-clockwise");
        expectSweep(pb.GetSweep(pc, 0), k.cwSigned, "CQMDiffPiAngle, clockwise");
    }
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
}

TEST(AngleWrap, Reverse) {
    // A reversed steering angle points the opposite way (its cosine and sine both change sign),
    // stays within [-pi, pi], and reversing again gives the first direction back.
    for (const double a : {0.0, 0.5, -0.5, kPi / 2, -kPi / 2, 3.0, -3.0, kPi, -kPi, 1e-9}) {
        SCOPED_TRACE(a);
        CQMDiffPiAngle r(a);
        const double first = r.GetValue();
        r.Reverse();
        EXPECT_LE(std::fabs(r.GetValue()), kPi);
        EXPECT_NEAR(std::cos(r.GetValue()), -std::cos(first), 1e-12);
        EXPECT_NEAR(std::sin(r.GetValue()), -std::sin(first), 1e-12);
        r.Reverse();
        EXPECT_NEAR(std::cos(r.GetValue()), std::cos(first), 1e-12);
        EXPECT_NEAR(std::sin(r.GetValue()), std::sin(first), 1e-12);
    }
    CQMDiffPiAngle half(kQMPi);
    half.Reverse();
    EXPECT_EQ(half.GetValue(), 0.0);  // pi + pi snaps to exactly 0
}

TEST(AngleWrap, AddAndSubtractTurnTheDirection) {
    // Whatever the class, Add(r) points where cos/sin of value + r point, Subtract(r) where value - r
    // points, and the result lies in the class's range.
    const double values[] = {0.0, 0.5, 3.0, 6.0, -0.5, -3.0};
    const double turns[] = {0.25, -0.25, kPi, 2 * kPi + 0.25, -7.0, 100.0};
    for (const double v : values) {
        for (const double r : turns) {
            SCOPED_TRACE(testing::Message() << "value " << v << " turn " << r);
            CQMAngle a(v);
            CQMDiffAngle d(v);
            CQMDiffPiAngle p(v);
            const double start = a.GetValue();
            a.Add(r);
            d.Add(r);
            p.Add(r);
            for (const CQMAngle* x : {static_cast<const CQMAngle*>(&a), static_cast<const CQMAngle*>(&d),
                                      static_cast<const CQMAngle*>(&p)}) {
                EXPECT_NEAR(std::cos(x->GetValue()), std::cos(start + r), 1e-9);
                EXPECT_NEAR(std::sin(x->GetValue()), std::sin(start + r), 1e-9);
                EXPECT_TRUE(x->IsValid());
            }
            a.Subtract(r);
            p.Subtract(r);
            EXPECT_NEAR(std::cos(a.GetValue()), std::cos(start), 1e-9);
            EXPECT_NEAR(std::sin(a.GetValue()), std::sin(start), 1e-9);
            EXPECT_NEAR(std::cos(p.GetValue()), std::cos(start), 1e-9);
            EXPECT_NEAR(std::sin(p.GetValue()), std::sin(start), 1e-9);
        }
    }
    CQMAngle undefined;
    undefined.Add(0.0);
    EXPECT_TRUE(undefined.IsDefined());  // a whole-value change defines the angle
}

TEST(AngleNormalize, MirrorReflectsTheDirection) {
    // Mirroring across the y axis negates the cosine, across the x axis the sine, both for axes 3;
    // twice over gives the first direction back; any other code changes nothing.
    const struct {
        int axes;
        double cosFactor, sinFactor;
    } kAxes[] = {{1, -1, 1}, {2, 1, -1}, {3, -1, -1}, {0, 1, 1}, {4, 1, 1}};
    for (const double v : {0.3, 2.0, 4.0, 5.9, -0.3, -2.5}) {
        for (const auto& m : kAxes) {
            SCOPED_TRACE(testing::Message() << "value " << v << " axes " << m.axes);
            CQMAngle a(v);
            CQMDiffAngle d(v);
            const double start = a.GetValue();
            a.Mirror(m.axes);
            d.Mirror(m.axes);
            EXPECT_NEAR(std::cos(a.GetValue()), m.cosFactor * std::cos(start), 1e-12);
            EXPECT_NEAR(std::sin(a.GetValue()), m.sinFactor * std::sin(start), 1e-12);
            EXPECT_NEAR(std::cos(d.GetValue()), m.cosFactor * std::cos(start), 1e-12);
            EXPECT_NEAR(std::sin(d.GetValue()), m.sinFactor * std::sin(start), 1e-12);
            EXPECT_TRUE(a.IsValid());
            a.Mirror(m.axes);
            EXPECT_NEAR(std::cos(a.GetValue()), std::cos(start), 1e-12);
            EXPECT_NEAR(std::sin(a.GetValue()), std::sin(start), 1e-12);
        }
    }
}

TEST(AngleDifference, AbsoluteDifferenceIsTheSmallerTurn) {
    // For two directions given in degrees, the smaller turn between them, worked out on whole
    // degrees, is what every class's GetAbsDifference gives; the signed difference points from this
    // angle to the other.
    const struct {
        double from, to;
    } kPairs[] = {{350, 10}, {10, 350}, {0, 180}, {90, 91}, {-170, 170}, {45, -45}, {0, 0}, {359, 1}};
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(testing::Message() << pair.from << " to " << pair.to);
        double turn = std::fmod(std::fabs(pair.to - pair.from), 360.0);
        turn = std::min(turn, 360.0 - turn) * kDeg;
        const CQMAngle a(pair.from * kDeg);
        const CQMAngle b(pair.to * kDeg);
        EXPECT_NEAR(a.GetAbsDifference(b), turn, 1e-12);
        const CQMDiffAngle da(pair.from * kDeg);
        const CQMDiffAngle db(pair.to * kDeg);
        EXPECT_NEAR(da.GetAbsDifference(db), turn, 1e-12);
        CQMDiffPiAngle pa;
        pa.SetDegrees(pair.from);
        CQMDiffPiAngle pb;
        pb.SetDegrees(pair.to);
        EXPECT_NEAR(pa.GetAbsDifference(pb), turn, 1e-12);
        // Turning a by the signed difference reaches b.
        CQMAngle reached = a;
        reached.Add(a.GetDifference(b));
        EXPECT_NEAR(std::cos(reached.GetValue()), std::cos(b.GetValue()), 1e-12);
        EXPECT_NEAR(std::sin(reached.GetValue()), std::sin(b.GetValue()), 1e-12);
    }
}

TEST(AngleSweep, SweepBySignFollowsTheSign) {
    // Counter-clockwise sweeps from one direction to another, worked out on whole degrees; a
    // non-negative sign (NaN too) sweeps counter-clockwise, a negative one clockwise, and the two
    // sweeps of one pair add up to a full turn unless the directions differ.
    const struct {
        double from, to, ccw;
    } kPairs[] = {{350, 10, 20}, {10, 350, 340}, {90, 270, 180}, {30, 100, 70}, {200, 190, 350}};
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(testing::Message() << pair.from << " to " << pair.to);
        const CQMAngle a(pair.from * kDeg);
        const CQMAngle b(pair.to * kDeg);
        EXPECT_NEAR(a.GetSweepBySign(b, 1.0), pair.ccw * kDeg, 1e-12);
        EXPECT_NEAR(a.GetSweepBySign(b, 0.0), pair.ccw * kDeg, 1e-12);
        EXPECT_NEAR(a.GetSweepBySign(b, std::nan("")), pair.ccw * kDeg, 1e-12);
        EXPECT_NEAR(a.GetSweepBySign(b, -0.5), (360 - pair.ccw) * kDeg, 1e-12);
        // The signed classes: the same directions given as signed values sweep alike.
        CQMDiffAngle da;
        da.SetDegrees(pair.from > 180 ? pair.from - 360 : pair.from);
        CQMDiffAngle db;
        db.SetDegrees(pair.to > 180 ? pair.to - 360 : pair.to);
        EXPECT_NEAR(da.GetSweepBySign(db, 1.0), pair.ccw * kDeg, 1e-12);
        EXPECT_NEAR(da.GetSweepBySign(db, -1.0), (360 - pair.ccw) * kDeg, 1e-12);
        CQMDiffPiAngle pa;
        pa.Assign(da);
        CQMDiffPiAngle pb;
        pb.Assign(db);
        EXPECT_NEAR(pa.GetSweepBySign(pb, 2.0), pair.ccw * kDeg, 1e-12);
        EXPECT_NEAR(pa.GetSweepBySign(pb, -2.0), (360 - pair.ccw) * kDeg, 1e-12);
    }
}

TEST(AngleText, TextRoundTrips) {
    // The tagged text of any angle reads back as the same direction (to the six figures of "%g");
    // GetTaggedText is the tagged ToText; degrees read back through SetDegrees / GetDegrees.
    for (const double degrees : {0.0, 1.0, -90.0, 45.5, 123.456, 359.9, -179.25, 0.001}) {
        SCOPED_TRACE(degrees);
        CQMDiffAngle d;
        d.SetDegrees(degrees);
        EXPECT_NEAR(d.GetDegrees(), degrees, 1e-9);
        const std::string tagged = d.ToText(true);
        EXPECT_EQ(tagged, "DA;" + d.ToText(false));
        EXPECT_EQ(d.GetTaggedText(), tagged);
        CQMDiffAngle back;
        ASSERT_TRUE(back.FromText(tagged));
        EXPECT_NEAR(back.GetValue(), d.GetValue(), 1e-5 * std::max(1.0, std::fabs(d.GetValue())));
        CQMAngle direction;
        ASSERT_TRUE(direction.FromText(tagged));
        EXPECT_NEAR(std::cos(direction.GetValue()), std::cos(d.GetValue()), 1e-6);
        EXPECT_NEAR(std::sin(direction.GetValue()), std::sin(d.GetValue()), 1e-6);
        EXPECT_TRUE(direction.IsValid());
        // The radian form reads the same value.
        CQMDiffAngle radians;
        ASSERT_TRUE(radians.FromText("A;" + std::to_string(d.GetValue())));
        EXPECT_NEAR(radians.GetValue(), d.GetValue(), 1e-6);
        // GetDiffAngle and GetNormalized keep the direction in their own ranges.
        EXPECT_NEAR(std::cos(d.GetDiffAngle().GetValue()), std::cos(d.GetValue()), 1e-12);
        const CQMAngle normalized = d.GetNormalized();
        EXPECT_TRUE(normalized.IsValid());
        EXPECT_NEAR(std::sin(normalized.GetValue()), std::sin(d.GetValue()), 1e-12);
    }
}

// The one wrap at the edges of its ranges and beyond two turns: whole turns only, both ends kept.
TEST(AngleWrap, WrapByTurnsKeepsBothEndsOfTheRange) {
    const double pi = kPi;
    const struct {
        double a, low, high;
        double wrapped;
    } cases[] = {
        {-2 * pi, 0, 2 * pi, 0},
        {-pi, 0, 2 * pi, pi},
        {0, 0, 2 * pi, 0},
        {pi, 0, 2 * pi, pi},
        {2 * pi, 0, 2 * pi, 2 * pi},
        {4 * pi, 0, 2 * pi, 2 * pi},
        {5 * pi, 0, 2 * pi, pi},
        {-5 * pi, 0, 2 * pi, pi},
        {-4 * pi, 0, 2 * pi, 0},
        {-2 * pi, -pi, pi, 0},
        {-pi, -pi, pi, -pi},
        {0, -pi, pi, 0},
        {pi, -pi, pi, pi},
        {2 * pi, -pi, pi, 0},
        {5 * pi, -pi, pi, pi},
        {-5 * pi, -pi, pi, -pi},
        {-2 * pi, -2 * pi, 2 * pi, -2 * pi},
        {2 * pi, -2 * pi, 2 * pi, 2 * pi},
        {5 * pi, -2 * pi, 2 * pi, pi},
        {-5 * pi, -2 * pi, 2 * pi, -pi},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.a / pi << " pi into [" << k.low / pi << " pi, " << k.high / pi << " pi]");
        const double wrapped = WrapByTurns(k.a, k.low, k.high);
        EXPECT_NEAR(wrapped, k.wrapped, 1e-12);
        EXPECT_GE(wrapped, k.low);
        EXPECT_LE(wrapped, k.high);
    }
    // With a number of turns, no more are taken: the one-step wrap of CQMAngle::GetDifference.
    EXPECT_NEAR(WrapByTurns(3.5 * pi, -pi, pi, 1), 1.5 * pi, 1e-12);
    EXPECT_NEAR(WrapByTurns(-3.5 * pi, -pi, pi, 1), -1.5 * pi, 1e-12);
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
