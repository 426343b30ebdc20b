#include "geometry/qm_angles.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "geometry/locale_text.h"

namespace {

constexpr double kThreeHalfPi = 1.5 * kQMPi;
// Beyond this magnitude the 2pi steps are replaced by fmod (at most ~1024 steps otherwise).
constexpr double kStepLimit = 1024.0 * kQMTwoPi;

bool IsNearZero(double a) {
    return std::fabs(a) < kQMAngleSnap;
}

// The looping wrap of the subclass differences: d into [-pi, pi], not snapped.
double WrapDifference(double d) {
    return WrapByTurns(d, -kQMPi, kQMPi);
}

// The signed sweep shared by CQMDiffAngle and CQMDiffPiAngle (b this value, c the other's): the
// clockwise sweep from b to c is b - c wrapped into [0, 2pi), its end 2pi being the same direction
// as 0, so that equal directions sweep 0 clockwise; the counter-clockwise sweep is what that leaves
// of the full turn, in (0, 2pi], and 2pi for equal directions.
double SignedSweep(double b, double c, int direction) {
    double clockwise = WrapByTurns(b - c, 0.0, kQMTwoPi);
    if (clockwise == kQMTwoPi) {
        clockwise = 0.0;
    }
    return direction == 1 ? kQMTwoPi - clockwise : clockwise;
}

int DirectionOfSign(double sign) {
    return sign < 0.0 ? 0 : 1;
}  // NaN counts as >= 0

std::string FormatDegrees(double degrees, bool withTag, const std::string& tag) {
    CHvsLocale numeric(0, "enu");
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%g", degrees);
    return withTag ? tag + ";" + buffer.data() : std::string(buffer.data());
}

}  // namespace

// --- Free functions ------------------------------------------------------------------------------

double ReduceAngleForStepping(double a) {
    if (std::isinf(a)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (std::fabs(a) > kStepLimit) {  // false for NaN
        return std::fmod(a, kQMTwoPi);
    }
    return a;
}

double WrapByTurns(double a, double low, double high, int turns) {
    a = ReduceAngleForStepping(a);
    for (; turns > 0 && a > high; --turns) {
        a -= kQMTwoPi;
    }
    for (; turns > 0 && a < low; --turns) {
        a += kQMTwoPi;
    }
    return a;
}

double WrapToPi(double a) {
    a = WrapByTurns(a, -kQMPi, kQMPi);
    return IsNearZero(a) ? 0.0 : a;
}

double WrapAngleTwoPi(double a) {
    a = WrapByTurns(a, -kQMTwoPi, kQMTwoPi);
    if (IsNearZero(a) || IsNearZero(a - kQMTwoPi) || IsNearZero(a + kQMTwoPi)) {
        return 0.0;
    }
    return a;
}

double WrapToZeroTwoPi(double a) {
    // Most values already lie in [1e-8, 2pi - 1e-8] and stay as they are: no step, no snap. For
    // a >= pi the difference a - 2pi is exact, so this test agrees with the snap test below.
    if (a >= kQMAngleSnap && a - kQMTwoPi <= -kQMAngleSnap) {
        return a;
    }
    a = WrapByTurns(a, 0.0, kQMTwoPi);
    if (IsNearZero(a) || IsNearZero(a - kQMTwoPi)) {
        return 0.0;
    }
    return a;
}

bool IsNear(double a, double b, double tolerance) {
    return std::fabs(tolerance) > std::fabs(a - b);
}

// --- CQMAngle ------------------------------------------------------------------------------------

CQMAngle::CQMAngle(double radians) : m_value(radians) {
    SetAllDefined();
    CQMAngle::Normalize();
}

CQMAngle::CQMAngle(SQMDefinedZero) : m_value(0.0) {
    SetAllDefined();
}

CQMAngle::CQMAngle(double dy, double dx) : CQMAngle(std::atan2(dy, dx)) {}

CQMAngle::CQMAngle(const CQMAngle& other) : CQMParBase(other), m_value(other.m_value) {
    CQMAngle::Normalize();
}

CQMAngle& CQMAngle::operator=(const CQMAngle& other) {
    if (this != &other) {
        CQMParBase::operator=(other);
        m_value = other.m_value;
        Normalize();
    }
    return *this;
}

void CQMAngle::Normalize() {
    m_value = WrapToZeroTwoPi(m_value);
}

bool CQMAngle::IsValid() const {
    return m_value >= 0.0 && m_value <= kQMTwoPi;
}

int CQMAngle::GetQuadrant() const {
    if (m_value < kQMHalfPi) {
        return 1;
    }
    if (m_value < kQMPi) {
        return 2;
    }
    if (m_value < kThreeHalfPi) {
        return 3;
    }
    return 4;
}

double CQMAngle::GetDifference(const CQMAngle& other) const {
    // One turn at most: for two directions the difference is in [-pi, pi] after it; the subclasses'
    // signed values seen through this slot keep what is left (their own slots loop).
    return -WrapByTurns(m_value - other.m_value, -kQMPi, kQMPi, 1);
}

double CQMAngle::GetAbsDifference(const CQMAngle& other) const {
    return std::fabs(CQMAngle::GetDifference(other));
}

double CQMAngle::GetSweepBySign(const CQMAngle& other, double sign) const {
    return CQMAngle::GetSweep(other, DirectionOfSign(sign));
}

double CQMAngle::GetSweep(const CQMAngle& other, int direction) const {
    // Into [0, 2pi]: for two directions in [0, 2pi) one turn at most is added. A subclass's value
    // seen through this slot may lie a turn further out; it is wrapped all the same, never left
    // negative or beyond a turn.
    const double d = direction == 1 ? other.m_value - m_value : m_value - other.m_value;
    return WrapByTurns(d, 0.0, kQMTwoPi);
}

void CQMAngle::Mirror(int axes) {
    switch (axes) {
        case 1:
            m_value = kQMPi - m_value;
            break;
        case 2:
            m_value = -m_value;
            break;
        case 3:
            m_value = m_value - kQMPi;
            break;
        default:
            break;
    }
    Normalize();
}

std::string CQMAngle::ToText(bool withTag) const {
    return FormatDegrees(GetDegrees(), withTag, GetTypeTag());
}

bool CQMAngle::FromText(const std::string& text) {
    ClearDefined();
    CHvsLocale numeric(0, "enu");
    double number = 0.0;
    double factor = 1.0;
    int fields = 0;
    if (text.compare(0, 2, "A;") == 0) {
        fields = std::sscanf(text.c_str() + 2, "%lf", &number);
    } else {
        const std::string prefix = GetTypeTag() + ";";
        if (text.compare(0, prefix.size(), prefix) != 0) {
            return false;
        }
        fields = std::sscanf(text.c_str() + prefix.size(), "%lf", &number);
        factor = kQMDegToRad;
    }
    if (fields != 1) {
        return false;
    }
    m_value = number * factor;
    SetAllDefined();
    Normalize();
    return true;
}

void CQMAngle::Assign(const CQMAngle& other) {
    CQMParBase::operator=(other);
    m_value = other.m_value;
}

void CQMAngle::SetZero() {
    m_value = 0.0;
    SetAllDefined();
}

void CQMAngle::Reset() {
    m_value = 0.0;
    SetAllDefined();
    Normalize();
}

void CQMAngle::SetRadians(double r) {
    m_value = r;
    SetAllDefined();
    Normalize();
}

void CQMAngle::SetDegrees(double d) {
    m_value = d * kQMDegToRad;
    SetAllDefined();
    Normalize();
}

CQMDiffAngle CQMAngle::GetDiffAngle() const {
    return CQMDiffAngle(m_value);
}

CQMAngle CQMAngle::GetNormalized() const {
    return CQMAngle(m_value);
}

CQMAngle CQMAngle::operator+(double r) const {
    return CQMAngle(m_value + r);
}

CQMAngle CQMAngle::operator-(double r) const {
    return CQMAngle(m_value - r);
}

void CQMAngle::Add(double r) {
    m_value += WrapToPi(r);
    SetAllDefined();
    Normalize();
}

void CQMAngle::Subtract(double r) {
    m_value -= WrapToPi(r);
    SetAllDefined();
    Normalize();
}

bool CQMAngle::IsBetween(double tolerance, const CQMAngle& start, const CQMAngle& end) const {
    const double a = m_value;
    const double s = start.m_value;
    const double e = end.m_value;
    const double t = tolerance;
    const bool afterStart = std::fabs(a - s) < t || a > s - t;
    const bool beforeEnd = std::fabs(a - e) < t || a < e + t;
    if (s <= e) {
        return afterStart && beforeEnd;
    }
    return afterStart || beforeEnd;
}

CQMDiffAngle operator-(double r, const CQMAngle& a) {
    return CQMDiffAngle(r - a.GetValue());
}

// --- CQMDiffAngle --------------------------------------------------------------------------------

CQMDiffAngle::CQMDiffAngle(double radians) : CQMAngle(SRaw{}, radians) {
    CQMDiffAngle::Normalize();
}

CQMDiffAngle::CQMDiffAngle(SQMDefinedZero zero) : CQMAngle(zero) {}

CQMDiffAngle::CQMDiffAngle(double dy, double dx) : CQMDiffAngle(std::atan2(dy, dx)) {}

CQMDiffAngle::CQMDiffAngle(const CQMDiffAngle& other) : CQMAngle(SRaw{}, other) {}

CQMDiffAngle& CQMDiffAngle::operator=(const CQMDiffAngle& other) {
    CQMAngle::operator=(other);
    return *this;
}

void CQMDiffAngle::Normalize() {
    m_value = WrapAngleTwoPi(m_value);
}

bool CQMDiffAngle::IsValid() const {
    return m_value >= -kQMTwoPi && m_value <= kQMTwoPi;
}

int CQMDiffAngle::GetQuadrant() const {
    if (m_value >= 0.0) {
        return CQMAngle::GetQuadrant();
    }
    if (m_value > -kQMHalfPi) {
        return -1;
    }
    if (m_value > -kQMPi) {
        return -2;
    }
    if (m_value > -kThreeHalfPi) {
        return -3;
    }
    return -4;
}

std::string CQMDiffAngle::GetTaggedText() const {
    return FormatDegrees(GetDegrees(), true, "DA");
}

double CQMDiffAngle::GetDifference(const CQMDiffAngle& other) const {
    return -WrapDifference(m_value - other.m_value);
}

double CQMDiffAngle::GetAbsDifference(const CQMDiffAngle& other) const {
    return std::fabs(GetDifference(other));
}

double CQMDiffAngle::GetSweepBySign(const CQMDiffAngle& other, double sign) const {
    return GetSweep(other, DirectionOfSign(sign));
}

double CQMDiffAngle::GetSweep(const CQMDiffAngle& other, int direction) const {
    return SignedSweep(m_value, other.m_value, direction);
}

void CQMDiffAngle::SetRadians(double r) {
    m_value = r;
    SetAllDefined();
    CQMDiffAngle::Normalize();
}

CQMDiffAngle CQMDiffAngle::operator+(double r) const {
    return CQMDiffAngle(m_value + r);
}

CQMDiffAngle CQMDiffAngle::operator-(double r) const {
    return CQMDiffAngle(m_value - r);
}

// --- CQMDiffPiAngle ------------------------------------------------------------------------------

CQMDiffPiAngle::CQMDiffPiAngle(double radians) : CQMDiffAngle(SRaw{}, radians) {
    CQMDiffPiAngle::Normalize();
}

void CQMDiffPiAngle::Normalize() {
    m_value = WrapToPi(m_value);
}

bool CQMDiffPiAngle::IsValid() const {
    return m_value >= -kQMPi && m_value <= kQMPi;
}

int CQMDiffPiAngle::GetQuadrant() const {
    if (m_value >= 0.0) {
        return m_value < kQMHalfPi ? 1 : 2;
    }
    return m_value > -kQMHalfPi ? -1 : -2;
}

double CQMDiffPiAngle::GetDifference(const CQMDiffPiAngle& other) const {
    return -WrapDifference(m_value - other.m_value);
}

double CQMDiffPiAngle::GetAbsDifference(const CQMDiffPiAngle& other) const {
    return std::fabs(GetDifference(other));
}

double CQMDiffPiAngle::GetSweepBySign(const CQMDiffPiAngle& other, double sign) const {
    return GetSweep(other, DirectionOfSign(sign));
}

double CQMDiffPiAngle::GetSweep(const CQMDiffPiAngle& other, int direction) const {
    return SignedSweep(m_value, other.m_value, direction);
}

void CQMDiffPiAngle::SetZero() {
    m_value = 0.0;
    SetAllDefined();
}

void CQMDiffPiAngle::SetRadians(double r) {
    m_value = r;
    SetAllDefined();
    CQMDiffPiAngle::Normalize();
}

CQMDiffPiAngle CQMDiffPiAngle::operator+(double r) const {
    return CQMDiffPiAngle(m_value + r);
}

void CQMDiffPiAngle::Reverse() {
    m_value = WrapToPi(m_value + kQMPi);
}
