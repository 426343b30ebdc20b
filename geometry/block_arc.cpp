#include "geometry/block_arc.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr double kHalfPi = kQMPi / 2.0;
constexpr double kFullCircleGap = 0.001;    // start and end closer than this make a full circle
constexpr double kAngleTolerance = 0.0001;  // range test of angles on the arc, radians
constexpr double kEqualRadii = 0.001;       // validity: centre-start vs centre-end distance
constexpr double kCrossingTolerance = 0.001;
constexpr double kSameEndPoint = 0.002;  // arcs of one circle sharing an end point
constexpr double kMinimumGrowth = 0.001;

CQM2DPoint Unset() {
    return CQM2DPoint(CBlockDescriptorArc::kUnset, CBlockDescriptorArc::kUnset);
}

// centre + (r cos a, r sin a).
CQM2DPoint PointAt(const CQM2DPoint& centre, double radius, double angle) {
    return CQM2DPoint(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

// The decision shared by IntersectArc and IntersectLine: which of the two crossings p1, p2 are kept
// and the relation code, from whether each lies on this arc and on the other figure.
int ClassifyCrossings(const CQM2DPoint& p1, const CQM2DPoint& p2, bool p1OnThis, bool p2OnThis,
                      bool p1OnOther, bool p2OnOther, std::vector<CQM2DPoint>& crossings) {
    if (p1OnThis && p1OnOther) {
        crossings.push_back(p1);
        if (p2OnThis && p2OnOther && GetDistance(p1, p2) > kCrossingTolerance) {
            crossings.push_back(p2);
        }
        return CBlockDescriptorArc::eOnBoth;
    }
    if (p2OnThis && p2OnOther) {
        crossings.push_back(p2);
        return CBlockDescriptorArc::eOnBoth;
    }
    if (p1OnThis || p2OnThis) {
        crossings.push_back(p1OnThis ? p1 : p2);
        return CBlockDescriptorArc::eOnThisOnly;
    }
    if (p1OnOther || p2OnOther) {
        crossings.push_back(p1OnOther ? p1 : p2);
        return CBlockDescriptorArc::eOnOtherOnly;
    }
    crossings.push_back(p1);
    crossings.push_back(p2);
    return CBlockDescriptorArc::eOnCarriersOnly;
}

}  // namespace

// --- Construction --------------------------------------------------------------------------------

CBlockDescriptorArc::CBlockDescriptorArc() {
    Reset();
}

CBlockDescriptorArc::CBlockDescriptorArc(const SCadArc& arc) {
    Reset();
    m_start = CQM2DPoint(arc.startX, arc.startY);
    m_third = CQM2DPoint(arc.throughX, arc.throughY);
    m_end = CQM2DPoint(arc.endX, arc.endY);
    m_fullCircle = std::fabs(arc.startX - arc.endX) < kFullCircleGap &&
                   std::fabs(arc.startY - arc.endY) < kFullCircleGap;
}

CBlockDescriptorArc::CBlockDescriptorArc(double radius, const CQM2DPoint& centre) {
    Reset();
    m_start = CQM2DPoint(centre.x, centre.y - radius);
    m_end = m_start;
    m_centre = CQM2DPoint(centre.x, centre.y);
    m_radius = radius;
    m_fullCircle = true;
}

void CBlockDescriptorArc::Reset() {
    m_start = Unset();
    m_end = Unset();
    m_third = Unset();
    m_centre = Unset();
    m_radius = kUnset;
    m_startTangent = kUnset;
    m_startAngle = kUnset;
    m_endAngle = kUnset;
    m_thirdAngle = kUnset;
    m_direction = 0;
    m_anglesDeferred = false;
    m_fullCircle = false;
}

CBlockDescriptorArc_S_E_C::CBlockDescriptorArc_S_E_C(const CQM2DLocation& start, const CQM2DPoint& end,
                                                     const CQM2DPoint& centre) {
    m_start = CQM2DPoint(start.x, start.y);
    m_startTangent = start.heading;
    m_end = CQM2DPoint(end.x, end.y);
    m_centre = CQM2DPoint(centre.x, centre.y);
}

CBlockDescriptorArc_S_E_P::CBlockDescriptorArc_S_E_P(const CQM2DPoint& start, const CQM2DPoint& end,
                                                     const CQM2DPoint& onArc) {
    m_start = CQM2DPoint(start.x, start.y);
    m_end = CQM2DPoint(end.x, end.y);
    m_third = CQM2DPoint(onArc.x, onArc.y);
    // Ending where it starts, the arc runs once round through the third point.
    m_fullCircle = GetDistance(m_start, m_end) < kFullCircleGap;
}

CBlockDescriptorArc_S_E_P::CBlockDescriptorArc_S_E_P(const CPoint2D& start, const CPoint2D& end,
                                                     const CPoint2D& onArc)
    : CBlockDescriptorArc_S_E_P(CQM2DPoint(start), CQM2DPoint(end), CQM2DPoint(onArc)) {}

CBlockDescriptorArc_S_E_R::CBlockDescriptorArc_S_E_R(double signedRadius, const CQM2DLocation& start,
                                                     const CQM2DPoint& end) {
    m_start = CQM2DPoint(start.x, start.y);
    m_startTangent = start.heading;
    m_end = CQM2DPoint(end.x, end.y);
    m_radius = std::fabs(signedRadius);
    m_direction = signedRadius > 0.0 ? 1 : -1;
    // (0, signed radius) in the frame of the start location.
    const double c = std::cos(start.heading);
    const double s = std::sin(start.heading);
    m_centre = CQM2DPoint(start.x - signedRadius * s, start.y + signedRadius * c);
}

// --- Queries -------------------------------------------------------------------------------------

bool CBlockDescriptorArc::CalcCenter() const {
    // Works on copies: the stored points keep their order.
    CQM2DPoint s = m_start;
    CQM2DPoint e = m_end;
    CQM2DPoint t = m_third;
    if (IsUnset(s) || IsUnset(e) || IsUnset(t)) {
        return false;
    }
    if (GetDistance(s, e) < kFullCircleGap) {
        // Full circle: the third point lies opposite the start.
        const double half = GetDistance(s, t) / 2.0;
        const double direction = std::atan2(t.y - s.y, t.x - s.x);
        SetCentre(CQM2DPoint(s.x + half * std::cos(direction), s.y + half * std::sin(direction)));
        return m_centre.IsFinite();
    }
    // Avoid a vertical chord where the slopes below need one.
    if (std::fabs(s.x - t.x) < 1e-5 || std::fabs(s.y - t.y) < 1e-4) {
        std::swap(s, e);
    }
    if (std::fabs(t.x - e.x) < 1e-5) {
        std::swap(s, t);
    }
    if (s.x == t.x || t.x == e.x) {
        return false;
    }
    double ma = (t.y - s.y) / (t.x - s.x);
    double mb = (e.y - t.y) / (e.x - t.x);
    if (std::fabs(ma) < 1e-15) {
        ma = 0.0;
    }
    if (std::fabs(mb) < 1e-15) {
        mb = 0.0;
    }
    if ((ma == 0.0 && mb == 0.0) || std::fabs(mb - ma) < 1e-6) {
        return false;  // the three points lie on one line
    }
    const double cx = (ma * mb * (s.y - e.y) + mb * (s.x + t.x) - ma * (t.x + e.x)) / (2.0 * (mb - ma));
    const double cy = ma == 0.0 ? (t.y + e.y) / 2.0 - (cx - (t.x + e.x) / 2.0) / mb
                                : (s.y + t.y) / 2.0 - (cx - (s.x + t.x) / 2.0) / ma;
    if (!std::isfinite(cx) || !std::isfinite(cy)) {
        return false;
    }
    SetCentre(CQM2DPoint(cx, cy));
    return true;
}

void CBlockDescriptorArc::SetCentre(const CQM2DPoint& centre) const {
    const bool same = std::bit_cast<std::uint64_t>(centre.x) == std::bit_cast<std::uint64_t>(m_centre.x) &&
                      std::bit_cast<std::uint64_t>(centre.y) == std::bit_cast<std::uint64_t>(m_centre.y);
    if (!same) {
        TakeDeferredAngles();
    }
    m_centre = centre;
}

CQM2DPoint CBlockDescriptorArc::GetCenter() const {
    if (IsUnset(m_centre)) {
        CalcCenter();
    }
    return m_centre;
}

double CBlockDescriptorArc::GetRadius() const {
    if (IsUnset(m_radius)) {
        m_radius = GetDistance(m_start, GetCenter());
    }
    return m_radius;
}

CQMAngle CBlockDescriptorArc::GetStartAngle() const {
    if (IsUnset(m_startAngle)) {
        m_startAngle = GetDirectionAngle(GetCenter(), m_start).GetValue();
    }
    return CQMAngle(m_startAngle);
}

CQMAngle CBlockDescriptorArc::GetEndAngle() const {
    if (IsUnset(m_endAngle)) {
        m_endAngle = GetDirectionAngle(GetCenter(), m_end).GetValue();
    }
    return CQMAngle(m_endAngle);
}

CQM2DPoint CBlockDescriptorArc::GetMidPoint() const {
    if (!IsUnset(m_third)) {
        return m_third;
    }
    const CQM2DPoint centre = GetCenter();
    double middle;
    if (m_fullCircle) {
        middle = GetDirectionAngle(centre, m_start).GetValue() + kQMPi;
    } else {
        const double a1 = GetStartAngle().GetValue();
        const double a2 = GetEndAngle().GetValue();
        middle = (a1 + a2) / 2.0;
        bool clockwise;
        if (!IsUnset(m_startTangent)) {
            clockwise = WrapToZeroTwoPi(m_startTangent - a1) > kQMPi;
        } else if (m_direction != 0) {
            clockwise = m_direction < 0;
        } else {
            return m_third;  // neither tangent nor direction: no mid point can be told
        }
        // The halfway direction lies on the other side when the arc runs through angle 0.
        if (clockwise ? a1 < a2 : a1 > a2) {
            middle += kQMPi;
        }
    }
    m_third = PointAt(centre, GetRadius(), middle);
    return m_third;
}

CQMAngle CBlockDescriptorArc::GetMidPointAngle() const {
    if (IsUnset(m_thirdAngle)) {
        m_thirdAngle = GetDirectionAngle(GetCenter(), GetMidPoint()).GetValue();
    }
    return CQMAngle(m_thirdAngle);
}

bool CBlockDescriptorArc::IsCounterClockwise() const {
    if (m_direction == 0 && !DirectionFromSides()) {
        const bool inside = GetMidPointAngle().IsBetween(kAngleTolerance, GetStartAngle(), GetEndAngle());
        m_direction = inside ? 1 : -1;
    }
    return m_direction > 0;
}

// The direction is whether the third point's angle lies between the start and end angles, within
// the angle tolerance. When the third point stands clear of both ends' directions (and of their
// opposites) by twice that tolerance, and start and end stand clear of each other, the tolerance
// cannot matter and the sides the points lie on decide the same, without an arctangent: the cross
// products' signs are sure by far at that clearance, and the angles differ from the directions by
// the 1e-8 snap at most. The angles are then worked out only when asked for, or before anything
// they depend on changes (TakeDeferredAngles), so every later answer is the same.
bool CBlockDescriptorArc::DirectionFromSides() const {
    if (IsUnset(m_third) || !IsUnset(m_startAngle) || !IsUnset(m_endAngle) || !IsUnset(m_thirdAngle)) {
        return false;
    }
    const CQM2DPoint centre = GetCenter();
    if (IsUnset(centre)) {
        return false;
    }
    // The differences the angles are taken of (GetDirectionAngle).
    const double sx = m_start.x - centre.x;
    const double sy = m_start.y - centre.y;
    const double ex = m_end.x - centre.x;
    const double ey = m_end.y - centre.y;
    const double tx = m_third.x - centre.x;
    const double ty = m_third.y - centre.y;
    const double startSquared = sx * sx + sy * sy;
    const double endSquared = ex * ex + ey * ey;
    const double thirdSquared = tx * tx + ty * ty;
    const double startToThird = sx * ty - sy * tx;
    const double thirdToEnd = tx * ey - ty * ex;
    const double startToEnd = sx * ey - sy * ex;
    // sin^2 of twice the angle tolerance; false for zero, overflowing or undefined values.
    constexpr double kClearSineSquared = 4.0 * kAngleTolerance * kAngleTolerance;
    const auto clear = [](double cross, double aSquared, double bSquared) {
        return cross * cross > kClearSineSquared * aSquared * bSquared && std::isfinite(aSquared * bSquared);
    };
    if (!clear(startToThird, startSquared, thirdSquared) || !clear(thirdToEnd, thirdSquared, endSquared)) {
        return false;
    }
    bool inside = false;
    if (clear(startToEnd, startSquared, endSquared)) {
        // Less than a half turn from start to end: the third point lies left of the start and right
        // of the end; more: it does not lie right of the start and left of the end.
        inside = startToEnd > 0.0 ? startToThird > 0.0 && thirdToEnd > 0.0
                                  : !(startToThird < 0.0 && thirdToEnd < 0.0);
    } else if (sx * ex + sy * ey < 0.0 && (startToThird > 0.0) == (thirdToEnd > 0.0)) {
        inside = startToThird > 0.0;  // a half turn: the side of the start the third point lies on
    } else {
        return false;  // start and end in (nearly) one direction
    }
    m_direction = inside ? 1 : -1;
    m_anglesDeferred = true;
    return true;
}

void CBlockDescriptorArc::TakeDeferredAngles() const {
    if (m_anglesDeferred) {
        m_anglesDeferred = false;
        GetMidPointAngle();
        GetStartAngle();
        GetEndAngle();
    }
}

CQMAngle CBlockDescriptorArc::GetSweep() const {
    return CQMAngle(GetStartAngle().GetSweep(GetEndAngle(), IsCounterClockwise() ? 1 : 0));
}

double CBlockDescriptorArc::GetSweepValue() const {
    return m_fullCircle ? kQMTwoPi : GetSweep().GetValue();
}

CQMAngle CBlockDescriptorArc::GetStartTangent() const {
    if (IsUnset(m_startTangent)) {
        const double quarter = IsCounterClockwise() ? kHalfPi : -kHalfPi;
        m_startTangent = CQMAngle(GetStartAngle().GetValue() + quarter).GetValue();
    }
    return CQMAngle(m_startTangent);
}

CQMAngle CBlockDescriptorArc::GetEndTangent() const {
    const double quarter = IsCounterClockwise() ? kHalfPi : -kHalfPi;
    return CQMAngle(GetEndAngle().GetValue() + quarter);
}

CQM2DLocation CBlockDescriptorArc::GetStartLocation() const {
    return CQM2DLocation(m_start, GetStartTangent());
}

bool CBlockDescriptorArc::IsValid() const {
    if (IsUnset(m_start) || IsUnset(m_end) || !m_start.IsFinite() || !m_end.IsFinite()) {
        return false;
    }
    if (IsUnset(m_centre) && !CalcCenter()) {
        return false;
    }
    if (IsUnset(m_centre) || !m_centre.IsFinite()) {
        return false;
    }
    return std::fabs(GetDistance(m_centre, m_start) - GetDistance(m_centre, m_end)) <= kEqualRadii;
}

bool CBlockDescriptorArc::IsAngleOnArc(const CQMAngle& angle) const {
    if (m_fullCircle) {
        return true;
    }
    if (IsCounterClockwise()) {
        return angle.IsBetween(kAngleTolerance, GetStartAngle(), GetEndAngle());
    }
    return angle.IsBetween(kAngleTolerance, GetEndAngle(), GetStartAngle());
}

bool CBlockDescriptorArc::IsPointOnArc(double tolerance, const CQM2DPoint& point) const {
    const CQM2DPoint centre = GetCenter();
    if (std::fabs(GetDistance(centre, point) - GetRadius()) > tolerance) {
        return false;
    }
    return IsAngleOnArc(GetDirectionAngle(centre, point));
}

// --- Changes -------------------------------------------------------------------------------------

void CBlockDescriptorArc::Reverse() {
    // An arc known by its tangent or signed radius keeps its course through its third point.
    if (IsUnset(m_third) && (m_fullCircle || !IsUnset(m_startTangent) || m_direction != 0)) {
        GetMidPoint();
    }
    std::swap(m_start, m_end);
    m_anglesDeferred = false;  // every angle is taken afresh
    m_radius = kUnset;
    m_startAngle = kUnset;
    m_endAngle = kUnset;
    m_thirdAngle = kUnset;
    m_startTangent = kUnset;
    m_direction = 0;
}

void CBlockDescriptorArc::MakeCounterClockwise() {
    if (m_fullCircle || IsCounterClockwise()) {
        return;
    }
    Reverse();
    m_direction = 1;
}

bool CBlockDescriptorArc::GrowToRadius(double radius) {
    TakeDeferredAngles();
    const double delta = radius - GetRadius();
    if (!(delta >= kMinimumGrowth)) {
        return false;
    }
    const double startTangent = GetStartTangent().GetValue();
    const double endTangent = GetEndTangent().GetValue();
    // (0, offset) rotated by a tangent points away from the centre.
    const double offset = IsCounterClockwise() ? -delta : delta;
    m_start.x -= offset * std::sin(startTangent);
    m_start.y += offset * std::cos(startTangent);
    m_end.x -= offset * std::sin(endTangent);
    m_end.y += offset * std::cos(endTangent);
    m_radius = radius;
    m_third = Unset();
    return IsValid();
}

bool CBlockDescriptorArc::ResizeToRadius(double radius) {
    if (!(radius > 0.0) || !std::isfinite(radius) || !CalcCenter()) {
        return false;
    }
    TakeDeferredAngles();
    const double current = GetRadius();
    if (!(current > 0.0) || !std::isfinite(current)) {
        return false;
    }
    const double scale = radius / current;
    const CQM2DPoint centre = GetCenter();
    const auto scaled = [&](const CQM2DPoint& p) {
        return CQM2DPoint(centre.x + (p.x - centre.x) * scale, centre.y + (p.y - centre.y) * scale);
    };
    m_start = scaled(m_start);
    m_end = scaled(m_end);
    if (!IsUnset(m_third)) {
        m_third = scaled(m_third);
    }
    m_radius = radius;
    return IsValid();
}

// --- Outputs -------------------------------------------------------------------------------------

void CBlockDescriptorArc::AddToExtents(CQM2DPoint& minimum, CQM2DPoint& maximum) const {
    if (!IsValid()) {
        return;
    }
    double from = GetStartAngle().GetValue();
    double to = GetEndAngle().GetValue();
    if (!IsCounterClockwise()) {
        std::swap(from, to);
    }
    // The four directions tested are normalised angles already.
    const auto reaches = [&](double angle) {
        return m_fullCircle || CQMAngle::IsValueBetween(angle, kAngleTolerance, from, to);
    };
    const CQM2DPoint c = GetCenter();
    const double r = GetRadius();
    const double largestX = reaches(0.0) ? c.x + r : std::max(m_start.x, m_end.x);
    const double smallestX = reaches(kQMPi) ? c.x - r : std::min(m_start.x, m_end.x);
    const double largestY = reaches(kHalfPi) ? c.y + r : std::max(m_start.y, m_end.y);
    const double smallestY = reaches(3.0 * kHalfPi) ? c.y - r : std::min(m_start.y, m_end.y);
    ExtendExtent(CQM2DPoint(smallestX, smallestY), minimum, maximum);
    ExtendExtent(CQM2DPoint(largestX, largestY), minimum, maximum);
}

int CBlockDescriptorArc::IntersectArc(const CBlockDescriptorArc& other,
                                      std::vector<CQM2DPoint>& crossings) const {
    const CQM2DPoint c1 = GetCenter();
    const CQM2DPoint c2 = other.GetCenter();
    const double r1 = GetRadius();
    const double r2 = other.GetRadius();
    const double d = GetDistance(c1, c2);

    if (d < kCrossingTolerance && std::fabs(r1 - r2) < kCrossingTolerance) {
        // Two arcs of one circle: shared end points, else the ends lying on the other arc.
        const std::size_t before = crossings.size();
        for (const CQM2DPoint* own : {&m_start, &m_end}) {
            for (const CQM2DPoint* theirs : {&other.m_start, &other.m_end}) {
                if (GetDistance(*own, *theirs) < kSameEndPoint) {
                    crossings.push_back(*own);
                }
            }
        }
        if (crossings.size() == before) {
            if (IsAngleOnArc(other.GetStartAngle())) {
                crossings.push_back(other.m_start);
            }
            if (IsAngleOnArc(other.GetEndAngle())) {
                crossings.push_back(other.m_end);
            }
            if (other.IsAngleOnArc(GetStartAngle())) {
                crossings.push_back(m_start);
            }
            if (other.IsAngleOnArc(GetEndAngle())) {
                crossings.push_back(m_end);
            }
        }
        return crossings.size() > before ? eOnBoth : eApart;
    }
    if (d > r1 + r2 + kCrossingTolerance) {
        return eApart;
    }
    double a = r1;   // distance from c1 along c1-c2 to the chord through the crossings
    double h = 0.0;  // half the chord
    if (std::fabs(d - (r1 + r2)) >= kCrossingTolerance) {
        if (d < kCrossingTolerance) {
            return eApart;  // concentric circles of different radii
        }
        a = (d * d - r2 * r2 + r1 * r1) / (2.0 * d);
        if (a < -r1 - kCrossingTolerance || a > r1 + kCrossingTolerance || a < d - r2 - kCrossingTolerance ||
            a > r2 + d + kCrossingTolerance) {
            return eApart;
        }
        const double h2 = r1 * r1 - a * a;
        h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
    }
    const double theta = std::atan2(c2.y - c1.y, c2.x - c1.x);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const CQM2DPoint p1(c1.x + a * c - h * s, c1.y + a * s + h * c);
    const CQM2DPoint p2(c1.x + a * c + h * s, c1.y + a * s - h * c);
    return ClassifyCrossings(p1, p2, IsPointOnArc(kCrossingTolerance, p1),
                             IsPointOnArc(kCrossingTolerance, p2), other.IsPointOnArc(kCrossingTolerance, p1),
                             other.IsPointOnArc(kCrossingTolerance, p2), crossings);
}

int CBlockDescriptorArc::IntersectLine(const CQM2DPoint& from, const CQM2DPoint& to,
                                       std::vector<CQM2DPoint>& crossings, double tangencyTolerance) const {
    const CQM2DPoint centre = GetCenter();
    const double r = GetRadius();
    const double x1 = from.x - centre.x;
    const double y1 = from.y - centre.y;
    const double x2 = to.x - centre.x;
    const double y2 = to.y - centre.y;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double dr = std::sqrt(dx * dx + dy * dy);
    if (dr < kCrossingTolerance) {
        return eApart;
    }
    const double D = x1 * y2 - x2 * y1;
    const double disc = r * r * dr * dr - D * D;
    double root = std::sqrt(std::fabs(disc));
    if (disc < 0.0) {
        if (tangencyTolerance < root) {
            return eApart;
        }
        root = 0.0;  // passes just outside: counts as touching at the foot point
    }
    const double sg = dy < 0.0 ? -1.0 : 1.0;
    const double dr2 = dr * dr;
    const CQM2DPoint q1((D * dy + sg * dx * root) / dr2 + centre.x,
                        (-D * dx + std::fabs(dy) * root) / dr2 + centre.y);
    const CQM2DPoint q2((D * dy - sg * dx * root) / dr2 + centre.x,
                        (-D * dx - std::fabs(dy) * root) / dr2 + centre.y);
    // Position along the segment, in the frame of `from` heading towards `to`.
    const auto onSegment = [&](const CQM2DPoint& q) {
        const double along = ((q.x - from.x) * dx + (q.y - from.y) * dy) / dr;
        return along >= -kCrossingTolerance && along <= dr + kCrossingTolerance;
    };
    return ClassifyCrossings(q1, q2, IsPointOnArc(kCrossingTolerance, q1),
                             IsPointOnArc(kCrossingTolerance, q2), onSegment(q1), onSegment(q2), crossings);
}

void CBlockDescriptorArc::Strike(const StrikeHandler& handler, double tolerance) const {
    const double r = GetRadius();
    const double sweep = GetSweepValue();
    const double maximumStep = 2.0 * std::acos((r - tolerance) / r);
    const double segments = std::floor(sweep / maximumStep) + 1.0;
    const bool divisible = tolerance > 0.0 && tolerance < 2.0 * r && std::isfinite(maximumStep) &&
                           maximumStep > 0.0 && std::isfinite(segments) && segments < double(INT_MAX);
    if (!divisible) {
        handler(SStrikeData{0, m_start.x, m_start.y});
        handler(SStrikeData{1, m_end.x, m_end.y});
        return;
    }
    const int n = static_cast<int>(segments);
    const double step = IsCounterClockwise() ? sweep / n : -sweep / n;
    const CQM2DPoint centre = GetCenter();
    handler(SStrikeData{0, m_start.x, m_start.y});
    double angle = WrapToZeroTwoPi(GetStartAngle().GetValue() + step);
    for (int i = 1; i < n; ++i) {
        handler(SStrikeData{i, centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
        angle += step;
    }
    handler(SStrikeData{n, m_end.x, m_end.y});
}

void CBlockDescriptorArc::StrikeToPoints(std::vector<CQM2DPoint>& points, double tolerance) const {
    points.clear();
    Strike([&points](const SStrikeData& data) { points.emplace_back(data.x, data.y); }, tolerance);
}
