#include "geometry/qm_values.h"

#include <array>
#include <cstdio>

#include "geometry/archive.h"
#include "geometry/locale_text.h"

namespace {

constexpr double kRotateSkip = 1e-9;
constexpr double kQuarterPi = kQMPi / 4.0;

// The rotation cache of CQM2DPoint::Rotate: the last angle, its cosine and sine (per thread).
struct SRotationCache {
    double angle = 0.0;
    double cosine = 0.0;
    double sine = 0.0;
};
thread_local SRotationCache t_rotationCache;

// Rotates (x, y) about (cx, cy) by a; |a| < 1e-9 changes nothing.
void RotateCoordinates(double& x, double& y, double a, double cx, double cy) {
    if (std::fabs(a) < kRotateSkip) {
        return;
    }
    SRotationCache& cache = t_rotationCache;
    if (a != cache.angle) {
        cache.angle = a;
        cache.cosine = std::cos(a);
        cache.sine = std::sin(a);
    }
    const double c = cache.cosine;
    const double s = cache.sine;
    const double dx = x - cx;
    const double dy = y - cy;
    x = c * dx - s * dy + cx;
    y = c * dy + s * dx + cy;
}

bool HasPrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// --- CQM2DPoint ----------------------------------------------------------------------------------

std::string CQM2DPoint::ToText(bool withTag) const {
    CHvsLocale numeric(0, "enu");
    std::array<char, 96> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%g:%g", x, y);
    return withTag ? GetTypeTag() + ";" + buffer.data() : std::string(buffer.data());
}

bool CQM2DPoint::FromText(const std::string& text) {
    const std::string prefix = GetTypeTag() + ";";
    if (!HasPrefix(text, prefix)) {
        return false;
    }
    CHvsLocale numeric(0, "enu");
    double px = 0.0;
    double py = 0.0;
    if (std::sscanf(text.c_str() + prefix.size(), "%lf:%lf", &px, &py) != 2) {
        return false;
    }
    x = px;
    y = py;
    SetAllDefined();
    return true;
}

void CQM2DPoint::Mirror(int axes) {
    if (axes == 1 || axes == 3) {
        x = -x;
    }
    if (axes == 2 || axes == 3) {
        y = -y;
    }
}

CMatrix3D CQM2DPoint::GetMatrix() const {
    return CMatrix3D(CPoint3D(x, y, 0.0));
}

void CQM2DPoint::Rotate(double angle, const CQM2DPoint& centre) {
    RotateCoordinates(x, y, angle, centre.x, centre.y);
}

CQM2DPoint CQM2DPoint::GetRotated(double angle, const CQM2DPoint& centre) const {
    CQM2DPoint r(*this);
    r.Rotate(angle, centre);
    return r;
}

void CQM2DPoint::RotateBy(double cosine, double sine, const CQM2DPoint& centre) {
    const double dx = x - centre.x;
    const double dy = y - centre.y;
    x = cosine * dx - sine * dy + centre.x;
    y = cosine * dy + sine * dx + centre.y;
}

void CQM2DPoint::ToGlobalBy(double cosine, double sine, const CQM2DPoint& origin) {
    RotateBy(cosine, sine, CQM2DPoint(0.0, 0.0));
    x += origin.x;
    y += origin.y;
}

CQM2DPoint CQM2DPoint::GetGlobalBy(double cosine, double sine, const CQM2DPoint& origin) const {
    CQM2DPoint r(*this);
    r.ToGlobalBy(cosine, sine, origin);
    return r;
}

CQM2DPoint CQM2DPoint::GetGlobal(double heading, const CQM2DPoint& origin) const {
    return GetGlobalBy(std::cos(heading), std::sin(heading), origin);
}

void CQM2DPoint::ToLocal(double angle, const CQM2DPoint& origin) {
    x -= origin.x;
    y -= origin.y;
    Rotate(-angle, CQM2DPoint(0.0, 0.0));
}

CQM2DPoint CQM2DPoint::GetLocal(double angle, const CQM2DPoint& origin) const {
    CQM2DPoint r(*this);
    r.ToLocal(angle, origin);
    return r;
}

// --- CQM2DLocation -------------------------------------------------------------------------------

CQM2DLocation::CQM2DLocation(double px, double py, double h) : x(px), y(py), heading(h) {
    SetAllDefined();
    NormalizeHeading();
}

CQM2DLocation::CQM2DLocation(const std::array<double, 3>& xyh) : CQM2DLocation(xyh[0], xyh[1], xyh[2]) {}

CQM2DLocation::CQM2DLocation(const CQM2DPoint& position, double h)
    : x(position.x), y(position.y), heading(h) {
    SetAllDefined();
}

CQM2DLocation::CQM2DLocation(const CQM2DPoint& position, const CQMAngle& angle)
    : CQM2DLocation(position, angle.GetValue()) {}

void CQM2DLocation::NormalizeHeading() {
    heading = WrapByTurns(heading, -kQMTwoPi, kQMTwoPi);
}

std::string CQM2DLocation::ToText(bool withTag) const {
    CHvsLocale numeric(0, "enu");
    std::array<char, 128> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%g:%g:%g", x, y, heading);
    return withTag ? GetTypeTag() + ";" + buffer.data() : std::string(buffer.data());
}

bool CQM2DLocation::FromText(const std::string& text) {
    ClearDefined();
    const std::string prefix = GetTypeTag() + ";";
    if (!HasPrefix(text, prefix)) {
        return false;
    }
    CHvsLocale numeric(0, "enu");
    double px = 0.0;
    double py = 0.0;
    double h = 0.0;
    if (std::sscanf(text.c_str() + prefix.size(), "%lf:%lf:%lf", &px, &py, &h) != 3) {
        return false;
    }
    x = px;
    y = py;
    heading = h;
    SetAllDefined();
    return true;
}

void CQM2DLocation::Mirror(int axes) {
    if (axes == 1 || axes == 3) {
        x = -x;
    }
    if (axes == 2 || axes == 3) {
        y = -y;
    }
    const double h = CQMDiffAngle(heading).GetValue();
    double mirrored = h;
    switch (axes) {
        case 1:
            mirrored = kQMPi - h;
            break;
        case 2:
            mirrored = -h;
            break;
        case 3:
            mirrored = h - kQMPi;
            break;
        default:
            break;
    }
    heading = CQMDiffAngle(mirrored).GetValue();
    SetAllDefined();
    NormalizeHeading();
}

CQM2DLocation CQM2DLocation::operator-(const CQM2DPoint& p) const {
    CQM2DLocation r(*this);
    r -= p;
    return r;
}

CQM2DLocation CQM2DLocation::operator+(const CQM2DPoint& p) const {
    CQM2DLocation r(*this);
    r += p;
    return r;
}

CQM2DLocation& CQM2DLocation::operator-=(const CQM2DPoint& p) {
    x -= p.x;
    y -= p.y;
    SetAllDefined();
    return *this;
}

CQM2DLocation& CQM2DLocation::operator+=(const CQM2DPoint& p) {
    x += p.x;
    y += p.y;
    SetAllDefined();
    return *this;
}

CMatrix3D CQM2DLocation::GetMatrix() const {
    CMatrix3D m;
    m.SetRotationZ(heading);
    m.Set(0, 3, x);
    m.Set(1, 3, y);
    return m;
}

void CQM2DLocation::SetFromMatrix(const CMatrix3D& matrix) {
    x = matrix(0, 3);
    y = matrix(1, 3);
    heading = matrix.GetAngleZ();
    SetAllDefined();
}

void CQM2DLocation::Rotate(double angle, const CQM2DPoint& centre) {
    RotateCoordinates(x, y, angle, centre.x, centre.y);
    heading += angle;
    NormalizeHeading();
    SetAllDefined();
}

void CQM2DLocation::ToLocal(const CQM2DLocation& reference) {
    *this -= reference.GetPoint();
    Rotate(-reference.heading, CQM2DPoint(0.0, 0.0));
}

void CQM2DLocation::ToGlobal(const CQM2DLocation& reference) {
    Rotate(reference.heading, CQM2DPoint(0.0, 0.0));
    *this += reference.GetPoint();
}

CQM2DLocation CQM2DLocation::GetLocal(const CQM2DLocation& reference) const {
    CQM2DLocation r(*this);
    r.ToLocal(reference);
    return r;
}

double CQM2DLocation::GetSignedDistance(const CQM2DPoint& p) const {
    const CQM2DPoint position = GetPoint();
    const double d = GetDistance(position, p);
    if (d == 0.0) {
        return 0.0;
    }
    const CQMDiffAngle direction = GetDirection(position, p);
    const CQMDiffAngle own(heading);
    const double diff = own.GetDifference(direction);
    return std::fabs(diff) > kQuarterPi ? -d : d;
}

void CQM2DLocation::Write(CSODefArchive& ar) const {
    ar << static_cast<std::int32_t>(1) << x << y << heading;
}

bool CQM2DLocation::Read(CSODefArchive& ar) {
    ClearDefined();
    if (ar.ReadIntOr0() != 1) {
        return false;
    }
    x = ar.ReadDoubleOr(0.0);
    y = ar.ReadDoubleOr(0.0);
    heading = ar.ReadDoubleOr(0.0);
    SetAllDefined();
    return true;
}

// --- Free helpers --------------------------------------------------------------------------------

double GetDistance(const CQM2DPoint& a, const CQM2DPoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (dx == 0.0 && dy == 0.0) {
        return 0.0;
    }
    return std::hypot(dy, dx);
}

double GetDistance(const CQM2DLocation& a, const CQM2DLocation& b) {
    return GetDistance(a.GetPoint(), b.GetPoint());
}

CQMDiffAngle GetDirection(const CQM2DPoint& a, const CQM2DPoint& b) {
    return CQMDiffAngle(std::atan2(b.y - a.y, b.x - a.x));
}

CQMAngle GetDirectionAngle(const CQM2DPoint& a, const CQM2DPoint& b) {
    return CQMAngle(std::atan2(b.y - a.y, b.x - a.x));
}

CQMAngle GetDirectionAngle(const CQM2DLocation& a, const CQM2DLocation& b) {
    return GetDirectionAngle(a.GetPoint(), b.GetPoint());
}

CQM2DPoint GetTranslationPoint(const CMatrix3D& matrix) {
    return CQM2DPoint(matrix(0, 3), matrix(1, 3));
}

const CQM2DPoint& GetUndefinedCentre() {
    static const CQM2DPoint kCentre(0.0, 9999999999.0);
    return kCentre;
}

void ExtendExtent(const CQM2DPoint& point, CQM2DPoint& minimum, CQM2DPoint& maximum) {
    if (minimum.x > point.x) {
        minimum.x = point.x;
    }
    if (minimum.y > point.y) {
        minimum.y = point.y;
    }
    if (maximum.x < point.x) {
        maximum.x = point.x;
    }
    if (maximum.y < point.y) {
        maximum.y = point.y;
    }
}

bool TakeMin(double& a, double b) {
    if (b < a) {
        a = b;
        return true;
    }
    return false;
}
