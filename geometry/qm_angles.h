// The angle parameter values: CQMAngle, CQMDiffAngle, CQMDiffPiAngle.
//
// Conventions: radians, counter-clockwise positive from +x. Each class has its own range, and its
// Normalize is the wrap of that range below (WrapToZeroTwoPi, WrapAngleTwoPi, WrapToPi), with values
// within 1e-8 of a snapping point set to 0:
//   CQMAngle        [0, 2pi]    a direction; normalised values lie in [0, 2pi) (2pi snaps to 0)
//   CQMDiffAngle    [-2pi, 2pi] a signed heading or turn; 0, 2pi and -2pi snap to 0
//   CQMDiffPiAngle  [-pi, pi]   a signed steering angle; 0 snaps, pi and -pi stay
// All three have the type tag "DA" and the defined test "any defined bit set" (qm_par_base.h).
// Text form: "DA;<degrees>" ("%g"), or "A;<radians>" on reading.
//
// Differences and sweeps: CQMAngle's GetDifference, GetAbsDifference, GetSweepBySign and GetSweep
// (one-step wrap, unsigned sweep) are virtual; CQMDiffAngle adds its own further virtual versions
// taking a CQMDiffAngle (looping wrap, signed sweep), and CQMDiffPiAngle again its own taking a
// CQMDiffPiAngle. They are distinct functions, not overrides: a call through a CQMAngle reference,
// or with a plain CQMAngle argument, always runs the CQMAngle version; a call on a CQMDiffAngle
// with a CQMDiffAngle argument runs the subclass version.
//
// Termination: the normalisations and wraps step by 2pi for ordinary values;
// magnitudes beyond 1024 turns are first reduced with fmod (so they finish for any input), NaN
// passes through unchanged and +-infinity becomes NaN (no direction).
#pragma once

#include <limits>
#include <numbers>
#include <string>

#include "geometry/qm_par_base.h"

inline constexpr double kQMPi = std::numbers::pi;  // acos(-1)
inline constexpr double kQMTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kQMHalfPi = std::numbers::pi / 2.0;
inline constexpr double kQMAngleSnap = 1e-8;
inline constexpr double kQMRadToDeg = 57.29577951308232;
inline constexpr double kQMDegToRad = 0.017453292519943295;

// Tag of the constructors that make a defined angle of value 0.
struct SQMDefinedZero {
    explicit SQMDefinedZero() = default;
};
inline constexpr SQMDefinedZero kQMDefinedZero{};

// --- Wraps of plain doubles -----------------------------------------------------------------------
// Every wrap, the angle classes' Normalize included, runs WrapByTurns: it steps by whole turns into a
// closed range, so a value on either end stays (2pi in [0, 2pi], -pi and pi in [-pi, pi]). The
// named wraps then snap what lies within 1e-8 of 0, or of an end a whole turn from 0, to 0; code
// that needs an end itself (an arc that ends a full turn after it starts) calls WrapByTurns alone.

// +-infinity -> NaN; |a| beyond 1024 turns -> fmod(a, 2pi) (same sign); anything else unchanged.
double ReduceAngleForStepping(double a);
// Every turn WrapByTurns may take unless told fewer.
inline constexpr int kQMEveryTurn = std::numeric_limits<int>::max();
// ReduceAngleForStepping, then while a > high subtract 2pi, while a < low add 2pi: a in [low, high]
// (high - low at least 2pi), both ends kept, nothing snapped. NaN stays NaN. With `turns`, at most
// that many steps are taken (CQMAngle::GetDifference's one-step wrap), so a value further out stays
// outside the range.
double WrapByTurns(double a, double low, double high, int turns = kQMEveryTurn);
// [-pi, pi]; |a| < 1e-8 gives 0; pi and -pi stay.
double WrapToPi(double a);
// [-2pi, 2pi]; within 1e-8 of 0, 2pi or -2pi gives 0.
double WrapAngleTwoPi(double a);
// [0, 2pi); within 1e-8 of 0 or 2pi gives 0.
double WrapToZeroTwoPi(double a);
// |tolerance| > |a - b|.
bool IsNear(double a, double b, double tolerance);

class CQMDiffAngle;

class CQMAngle : public CQMParBase {
public:
    CQMAngle() = default;  // nothing defined; the value (0) has no meaning
    explicit CQMAngle(double radians);
    explicit CQMAngle(SQMDefinedZero);
    CQMAngle(double dy, double dx);   // atan2(dy, dx)
    CQMAngle(const CQMAngle& other);  // value and flag word, then CQMAngle::Normalize
    // Value and flag word, then the virtual Normalize (nothing when assigned to itself).
    CQMAngle& operator=(const CQMAngle& other);
    ~CQMAngle() override = default;

    // --- Slots 1-5 -----------------------------------------------------------------------------
    std::string ToText(bool withTag) const override;  // "%g" of the degrees, "DA;" first with the tag
    bool FromText(const std::string& text) override;  // "A;<radians>" or "DA;<degrees>"
    std::string GetTypeTag() const override { return "DA"; }
    void Mirror(int axes) override;  // 1: pi - a, 2: -a, 3: a - pi; then the virtual Normalize
    bool IsDefined() const override { return HasAnyDefinedBit(); }

    // --- Slots 6-12 ----------------------------------------------------------------------------
    // Signed turn from this angle to the other, one-step wrap.
    virtual double GetDifference(const CQMAngle& other) const;
    virtual double GetAbsDifference(const CQMAngle& other) const;
    // GetSweep with direction 1 when sign >= 0 (NaN included), 0 otherwise.
    virtual double GetSweepBySign(const CQMAngle& other, double sign) const;
    // Unsigned sweep in [0, 2pi]: direction 1 counter-clockwise from this to other, any other
    // clockwise; equal angles give 0.
    virtual double GetSweep(const CQMAngle& other, int direction) const;
    virtual bool IsValid() const;     // [0, 2pi]
    virtual int GetQuadrant() const;  // 1 to 4
    virtual void Normalize();

    // --- Value ---------------------------------------------------------------------------------
    double GetValue() const { return m_value; }
    double GetDegrees() const { return m_value * kQMRadToDeg; }
    void Assign(const CQMAngle& other);  // value and flag word, not normalised
    void SetZero();                      // 0, all defined, not normalised
    void Reset();                        // 0, all defined, virtual Normalize
    void SetRadians(double r);           // all defined, virtual Normalize
    void SetDegrees(double d);           // all defined, virtual Normalize
    CQMDiffAngle GetDiffAngle() const;   // the value as a CQMDiffAngle, normalised
    CQMAngle GetNormalized() const;      // a defined CQMAngle of the value, normalised

    // --- Arithmetic (r in radians) -------------------------------------------------------------
    CQMAngle operator+(double r) const;
    CQMAngle operator-(double r) const;
    // In place: r is first wrapped by WrapToPi, then added or subtracted; all defined; then the
    // virtual Normalize.
    void Add(double r);
    void Subtract(double r);

    // Whether this value lies between start and end (values as stored) with tolerance t; when
    // start > end the interval runs through 0.
    bool IsBetween(double tolerance, const CQMAngle& start, const CQMAngle& end) const;

protected:
    struct SRaw {};
    CQMAngle(SRaw, double value) : m_value(value) { SetAllDefined(); }  // defined, not normalised
    CQMAngle(SRaw, const CQMAngle& other) : CQMParBase(other), m_value(other.m_value) {}  // as is

    double m_value = 0.0;
};

// A CQMDiffAngle of r - a.
CQMDiffAngle operator-(double r, const CQMAngle& a);

class CQMDiffAngle : public CQMAngle {
public:
    CQMDiffAngle() = default;
    explicit CQMDiffAngle(double radians);
    explicit CQMDiffAngle(SQMDefinedZero);
    CQMDiffAngle(double dy, double dx);
    CQMDiffAngle(const CQMDiffAngle& other);             // value and flag word, not normalised
    CQMDiffAngle& operator=(const CQMDiffAngle& other);  // as CQMAngle::operator=
    ~CQMDiffAngle() override = default;

    bool IsValid() const override;     // [-2pi, 2pi]
    int GetQuadrant() const override;  // 1 to 4, or -1 to -4 for negative values
    void Normalize() override;

    // Slot 13: "DA;" + "%g" of the degrees.
    virtual std::string GetTaggedText() const;

    // Slots 14-17: the CQMAngle versions stay reachable for CQMAngle arguments.
    using CQMAngle::GetAbsDifference;
    using CQMAngle::GetDifference;
    using CQMAngle::GetSweep;
    using CQMAngle::GetSweepBySign;
    // Signed turn from this angle to the other, wrapped into [-pi, pi] by as many steps as needed.
    virtual double GetDifference(const CQMDiffAngle& other) const;
    virtual double GetAbsDifference(const CQMDiffAngle& other) const;
    virtual double GetSweepBySign(const CQMDiffAngle& other, double sign) const;
    // Signed-input sweep in [0, 2pi] between the directions of the two values: equal directions
    // give 2pi counter-clockwise (direction 1) and 0 clockwise.
    virtual double GetSweep(const CQMDiffAngle& other, int direction) const;

    void SetRadians(double r);  // all defined, CQMDiffAngle::Normalize
    CQMDiffAngle operator+(double r) const;
    CQMDiffAngle operator-(double r) const;

protected:
    CQMDiffAngle(SRaw raw, double value) : CQMAngle(raw, value) {}
};

class CQMDiffPiAngle : public CQMDiffAngle {
public:
    CQMDiffPiAngle() = default;
    explicit CQMDiffPiAngle(double radians);
    // Copies: value and flag word, not normalised (those of CQMDiffAngle).

    bool IsValid() const override;     // [-pi, pi]
    int GetQuadrant() const override;  // 1, 2, -1 or -2
    void Normalize() override;

    // Slots 18-21.
    using CQMDiffAngle::GetAbsDifference;
    using CQMDiffAngle::GetDifference;
    using CQMDiffAngle::GetSweep;
    using CQMDiffAngle::GetSweepBySign;
    virtual double GetDifference(const CQMDiffPiAngle& other) const;
    virtual double GetAbsDifference(const CQMDiffPiAngle& other) const;
    virtual double GetSweepBySign(const CQMDiffPiAngle& other, double sign) const;
    virtual double GetSweep(const CQMDiffPiAngle& other, int direction) const;

    void SetZero();             // 0, all defined, not normalised
    void SetRadians(double r);  // all defined, CQMDiffPiAngle::Normalize
    CQMDiffPiAngle operator+(double r) const;
    // In place: value + pi, wrapped into [-pi, pi] by 2pi steps, 0 within 1e-8.
    void Reverse();
};
