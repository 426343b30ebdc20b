#include "geometry/path_segment.h"

#include <cmath>

#include "geometry/block_arc.h"

namespace {

constexpr double kParallel = 1e-9;            // |det| below this: parallel lines
constexpr double kArcLineNearMiss = 0.02;     // a line this close outside a circle touches it
constexpr double kRangeTolerance = 0.0001;    // tolerance of the arc's angular range test
constexpr double kLengthAllowance = 0.001;    // GetLocationAt accepts this much beyond the end
constexpr double kCrossingTolerance = 0.001;  // GetCrossingLocations' classification tolerance

CQM2DPoint ToQM(const CPoint2D& p) {
    return CQM2DPoint(p.x, p.y);
}
CQM2DPoint ToQM(const CLocation2D& l) {
    return CQM2DPoint(l.x, l.y);
}

bool InUnitRange(double t) {
    return t >= 0.0 && t <= 1.0;
}

// Low-level arc codes (relative to this arc) mapped to the crossing codes with the arc first.
int MapArcRelation(int relation) {
    switch (relation) {
        case CBlockDescriptorArc::eOnBoth:
            return 1;
        case CBlockDescriptorArc::eOnOtherOnly:
            return kSegmentsOnSecondOnly;
        case CBlockDescriptorArc::eOnThisOnly:
            return kSegmentsOnFirstOnly;
        case CBlockDescriptorArc::eOnCarriersOnly:
            return 2;
        default:
            return 0;
    }
}

CBlockDescriptorArc_S_E_C MakeArcDescriptor(const SPathSegment& arc) {
    return CBlockDescriptorArc_S_E_C(arc.GetStartLocation(), arc.GetEndLocation().GetPoint(),
                                     arc.GetCenterPoint());
}

}  // namespace

// --- Construction ----------------------------------------------------------------------------------

void SPathSegment::InitLine(const CQM2DPoint& a, const CQM2DPoint& b) {
    const double heading = GetDirection(a, b).GetValue();
    m_kind = kStraight;
    m_start = CLocation2D(a.x, a.y, heading);
    m_end = CLocation2D(b.x, b.y, heading);
    m_length = DBL_MAX;
}

void SPathSegment::InitLineLocations(const CQM2DLocation& a, const CQM2DLocation& b) {
    InitLine(a.GetPoint(), b.GetPoint());
}

void SPathSegment::InitStraight(double length, const CQM2DLocation& location) {
    const CQM2DPoint start = location.GetPoint();
    const CQM2DPoint end(start.x + length * std::cos(location.heading),
                         start.y + length * std::sin(location.heading));
    InitLine(start, end);
}

void SPathSegment::InitArc(const CQM2DLocation& start, const CQM2DPoint& centre, const CQM2DLocation& end) {
    m_kind = kArc;
    m_start = CLocation2D(start.x, start.y, start.heading);
    m_centre = CPoint2D(centre.x, centre.y);
    m_end = CLocation2D(end.x, end.y, end.heading);
    m_length = DBL_MAX;
}

void SPathSegment::SetStartLocation(const CQM2DLocation& location) {
    m_start = CLocation2D(location.x, location.y, location.heading);
    if (m_kind == kStraight) {
        m_end.heading = location.heading;
    }
    m_length = DBL_MAX;
}

void SPathSegment::SetEndLocation(const CQM2DLocation& location) {
    m_end = CLocation2D(location.x, location.y, location.heading);
    if (m_kind == kStraight) {
        m_start.heading = location.heading;
    }
    m_length = DBL_MAX;
}

// --- Queries ---------------------------------------------------------------------------------------

CQM2DLocation SPathSegment::GetStartLocation() const {
    return CQM2DLocation(m_start.x, m_start.y, m_start.heading);
}

CQM2DLocation SPathSegment::GetEndLocation() const {
    return CQM2DLocation(m_end.x, m_end.y, m_end.heading);
}

CQM2DPoint SPathSegment::GetCenterPoint() const {
    return ToQM(m_centre);
}

double SPathSegment::GetRadius() const {
    if (m_kind != kArc) {
        return DBL_MAX;
    }
    return GetDistance(ToQM(m_centre), ToQM(m_start));
}

double SPathSegment::GetTurnDirection() const {
    if (m_kind != kArc) {
        return 0.0;
    }
    // The centre in the frame of the start location: left of the heading is positive y.
    const double vx = m_centre.x - m_start.x;
    const double vy = m_centre.y - m_start.y;
    const double localY = -std::sin(m_start.heading) * vx + std::cos(m_start.heading) * vy;
    return localY < 0.0 ? -1.0 : 1.0;
}

double SPathSegment::GetLength() const {
    if (m_length != DBL_MAX) {
        return m_length;
    }
    switch (m_kind) {
        case kStraight:
            m_length = GetDistance(ToQM(m_start), ToQM(m_end));
            break;
        case kArc: {
            const int direction = GetTurnDirection() > 0.0 ? 1 : 0;
            const double sweep = CQMAngle(m_start.heading).GetSweep(CQMAngle(m_end.heading), direction);
            m_length = GetRadius() * sweep;
            break;
        }
        default:
            return 0.0;  // nothing to cache
    }
    return m_length;
}

bool SPathSegment::GetLocationAt(double s, CQM2DLocation& location) const {
    if (s < 0.0 || s > GetLength() + kLengthAllowance) {
        return false;
    }
    switch (m_kind) {
        case kStraight: {
            const double h = m_start.heading;
            location = CQM2DLocation(m_start.x + s * std::cos(h), m_start.y + s * std::sin(h), h);
            return true;
        }
        case kArc: {
            const double r = GetRadius();
            const double turn = GetTurnDirection();
            const double a = r > 0.0 ? turn * s / r : 0.0;
            const double h = m_start.heading + a;
            // The radial offset from the centre is (0, -turn r) in the frame of the heading h.
            const double x = m_centre.x + turn * r * std::sin(h);
            const double y = m_centre.y - turn * r * std::cos(h);
            location = CQM2DLocation(CQM2DPoint(x, y), WrapAngleTwoPi(h));
            return true;
        }
        default:
            return false;
    }
}

// --- Crossings -------------------------------------------------------------------------------------

int IntersectLineLine(const SPathSegment& first, const SPathSegment& second,
                      std::vector<CQM2DPoint>& points) {
    const CQM2DLocation a = first.GetStartLocation();
    const CQM2DLocation c = first.GetEndLocation();
    const CQM2DLocation g = second.GetStartLocation();
    const CQM2DLocation secondEnd = second.GetEndLocation();
    const double ex = secondEnd.x - g.x;
    const double ey = secondEnd.y - g.y;
    const double cx = c.x - a.x;
    const double cy = c.y - a.y;
    const double det = ey * cx - ex * cy;
    if (std::fabs(det) < kParallel) {
        return 0;
    }
    const double t = ((a.y - g.y) * ex - (a.x - g.x) * ey) / det;  // along the first
    const double u = ((a.y - g.y) * cx - (a.x - g.x) * cy) / det;  // along the second
    points.emplace_back(a.x + t * cx, a.y + t * cy);
    const bool onFirst = InUnitRange(t);
    const bool onSecond = InUnitRange(u);
    if (onFirst && onSecond) {
        return 1;
    }
    if (!onFirst && !onSecond) {
        return 2;
    }
    return onSecond ? kSegmentsOnSecondOnly : kSegmentsOnFirstOnly;
}

int IntersectArcLine(const SPathSegment& arc, const SPathSegment& straight, std::vector<CQM2DPoint>& points) {
    const CBlockDescriptorArc_S_E_C descriptor = MakeArcDescriptor(arc);
    const int relation =
        descriptor.IntersectLine(straight.GetStartLocation().GetPoint(), straight.GetEndLocation().GetPoint(),
                                 points, kArcLineNearMiss);
    return MapArcRelation(relation);
}

int IntersectArcArc(const SPathSegment& first, const SPathSegment& second, std::vector<CQM2DPoint>& points) {
    const CBlockDescriptorArc_S_E_C a = MakeArcDescriptor(first);
    const CBlockDescriptorArc_S_E_C b = MakeArcDescriptor(second);
    return MapArcRelation(a.IntersectArc(b, points));
}

int SPathSegment::Intersect(const SPathSegment& other, std::vector<CQM2DPoint>& points) const {
    points.clear();
    // Low-level codes name the first argument; turn them into codes about this segment.
    const auto thisFirst = [](int code) {
        return code == kSegmentsOnSecondOnly  ? kOnOtherOnly
               : code == kSegmentsOnFirstOnly ? kOnThisOnly
                                              : code;
    };
    const auto otherFirst = [](int code) {
        return code == kSegmentsOnSecondOnly  ? kOnThisOnly
               : code == kSegmentsOnFirstOnly ? kOnOtherOnly
                                              : code;
    };
    switch (m_kind) {
        case kStraight:
            switch (other.m_kind) {
                case kStraight:
                    return thisFirst(IntersectLineLine(*this, other, points));
                case kArc:
                    return otherFirst(IntersectArcLine(other, *this, points));
                default:
                    return kApart;
            }
        case kArc:
            switch (other.m_kind) {
                case kStraight:
                    return thisFirst(IntersectArcLine(*this, other, points));
                case kArc:
                    return thisFirst(IntersectArcArc(*this, other, points));
                default:
                    return kApart;
            }
        default:
            return kApart;
    }
}

// --- Classification --------------------------------------------------------------------------------

bool SPathSegment::Locate(SPathPointTest& test) const {
    switch (m_kind) {
        case kStraight:
            return LocateOnStraight(test);
        case kArc:
            return LocateOnArc(test);
        default:
            return false;
    }
}

bool SPathSegment::LocateOnStraight(SPathPointTest& test) const {
    const double tau = test.tolerance;
    const double c = std::cos(m_start.heading);
    const double s = std::sin(m_start.heading);
    const double k = (test.point.x - m_start.x) * c + (test.point.y - m_start.y) * s;  // along the heading
    const double length = (m_end.x - m_start.x) * c + (m_end.y - m_start.y) * s;
    test.along = 0.0;
    if (k < -tau) {
        test.code = SPathPointTest::kBeforeStart;
        test.foot = ToQM(m_start);
    } else if (k <= tau) {
        test.code = SPathPointTest::kAtStart;
        test.foot = ToQM(m_start);
    } else if (k > length + tau) {
        test.code = SPathPointTest::kBeyondEnd;
        test.foot = ToQM(m_end);
    } else if (k >= length - tau) {
        test.code = SPathPointTest::kAtEnd;
        test.foot = ToQM(m_end);
    } else {
        test.code = SPathPointTest::kOnSegment;
        test.foot = CQM2DPoint(m_start.x + k * c, m_start.y + k * s);
        test.along = k;
    }
    return true;
}

bool SPathSegment::LocateOnArc(SPathPointTest& test) const {
    const double tau = test.tolerance;
    const CQM2DPoint centre = ToQM(m_centre);
    const double r = GetRadius();
    const double delta = r > 0.0 ? tau / r : 0.0;
    const CQMAngle s = GetDirectionAngle(centre, test.point);
    const bool counterClockwise = GetTurnDirection() > 0.0;
    const bool inside = counterClockwise
                            ? s.IsBetween(kRangeTolerance, CQMAngle(m_start.heading - kQMHalfPi + delta),
                                          CQMAngle(m_end.heading - kQMHalfPi - delta))
                            : s.IsBetween(kRangeTolerance, CQMAngle(m_end.heading + kQMHalfPi + delta),
                                          CQMAngle(m_start.heading + kQMHalfPi - delta));
    test.along = 0.0;
    if (inside) {
        test.code = SPathPointTest::kOnSegment;
        test.foot = CQM2DPoint(centre.x + r * std::cos(s.GetValue()), centre.y + r * std::sin(s.GetValue()));
        // Distance along the arc from its start; the range test's own tolerance may put the
        // point a hair outside the arc, which is clamped to the nearer end.
        const int direction = counterClockwise ? 1 : 0;
        const double sweep = GetDirectionAngle(centre, ToQM(m_start)).GetSweep(s, direction);
        const double arcSweep = r > 0.0 ? GetLength() / r : 0.0;
        if (sweep <= arcSweep) {
            test.along = r * sweep;
        } else if (sweep - arcSweep < kQMTwoPi - sweep) {
            test.along = GetLength();
        }
        return true;
    }
    const double toStart = GetDistance(test.point, ToQM(m_start));
    const double toEnd = GetDistance(test.point, ToQM(m_end));
    if (toStart < toEnd) {
        test.foot = ToQM(m_start);
        test.code = toStart > tau ? SPathPointTest::kBeforeStart : SPathPointTest::kAtStart;
    } else {
        test.foot = ToQM(m_end);
        test.code = toEnd > tau ? SPathPointTest::kBeyondEnd : SPathPointTest::kAtEnd;
    }
    return true;
}

double SPathSegment::GetHeadingAt(const CQM2DPoint& p) const {
    switch (m_kind) {
        case kStraight:
            return m_start.heading;
        case kArc: {
            const double radial = GetDirection(ToQM(m_centre), p).GetValue();
            return WrapAngleTwoPi(GetTurnDirection() < 0.0 ? radial - kQMHalfPi : radial + kQMHalfPi);
        }
        default:
            return 0.0;
    }
}

int SPathSegment::GetCrossingLocations(const SPathSegment& other,
                                       std::vector<CQM2DLocation>& locations) const {
    locations.clear();
    std::vector<CQM2DPoint> points;
    const int code = Intersect(other, points);
    const auto liesOn = [](const SPathSegment& segment, SPathPointTest& test) {
        return segment.Locate(test) &&
               (test.code == SPathPointTest::kAtStart || test.code == SPathPointTest::kAtEnd ||
                test.code == SPathPointTest::kOnSegment);
    };
    for (const CQM2DPoint& p : points) {
        SPathPointTest onThis;
        onThis.point = p;
        onThis.tolerance = kCrossingTolerance;
        SPathPointTest onOther = onThis;
        if (liesOn(*this, onThis) && liesOn(other, onOther)) {
            locations.emplace_back(p, GetHeadingAt(p));
        }
    }
    return code;
}

// --- Shared empty lists ----------------------------------------------------------------------------

const std::vector<CQMDiffAngle>& GetSharedEmptyAngles() {
    static const std::vector<CQMDiffAngle> empty;
    return empty;
}

const std::vector<CQM2DPoint>& GetSharedEmptyPoints() {
    static const std::vector<CQM2DPoint> empty;
    return empty;
}
