#include "geometry/radius_segments.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadiusCrossingTolerance = 0.001;  // classification of a found crossing

// The location moved sideways by the offset: (0, offset) in its own frame.
CQM2DLocation MovedSideways(const CQM2DLocation& location, double offset) {
    const double h = location.heading;
    return CQM2DLocation(CQM2DPoint(location.x - offset * std::sin(h), location.y + offset * std::cos(h)), h);
}

// Heading of travel on the segment at a point of it: tangential on an arc, the segment's own
// heading (at the given end) on a straight; wrapped into [-2pi, 2pi].
double HeadingAtJoint(const SPathSegment& segment, const CQM2DPoint& point, double straightHeading) {
    if (segment.GetKind() != SPathSegment::kArc) {
        return CQMDiffAngle(straightHeading).GetValue();
    }
    const double radial = GetDirectionAngle(segment.GetCenterPoint(), point).GetValue();
    const double turn = segment.GetTurnDirection() < 0.0 ? -kQMHalfPi : kQMHalfPi;
    return CQMDiffAngle(radial + turn).GetValue();
}

// Trims or extends q's end and r's start to their crossing; nothing when they do not cross.
void JoinSegments(SPathSegment& q, SPathSegment& r) {
    std::vector<CQM2DPoint> points;
    if (q.Intersect(r, points) == SPathSegment::kApart || points.empty()) {
        return;
    }
    const CQM2DPoint qEnd = q.GetEndLocation().GetPoint();
    CQM2DPoint joint = points[0];
    if (points.size() >= 2 && GetDistance(points[1], qEnd) < GetDistance(points[0], qEnd)) {
        joint = points[1];
    }
    q.SetEndLocation(CQM2DLocation(joint, HeadingAtJoint(q, joint, q.GetEndLocation().heading)));
    r.SetStartLocation(CQM2DLocation(joint, HeadingAtJoint(r, joint, r.GetStartLocation().heading)));
}

// The distance from the segment's start to a crossing location on it.
double DistanceAlong(const SPathSegment& segment, const CQM2DLocation& crossing) {
    SPathPointTest test;
    test.point = crossing.GetPoint();
    test.tolerance = kRadiusCrossingTolerance;
    if (!segment.Locate(test)) {
        return 0.0;
    }
    // Locate leaves `along` at 0 for a point at the end; the distance to it is the whole segment.
    return test.code == SPathPointTest::kAtEnd ? segment.GetLength() : test.along;
}

// The first crossing location of segment and other, if any.
bool FirstCrossing(const SPathSegment& segment, const SPathSegment& other, CQM2DLocation& location) {
    std::vector<CQM2DLocation> locations;
    segment.GetCrossingLocations(other, locations);
    if (locations.empty()) {
        return false;
    }
    location = locations.front();
    return true;
}

const SOffsetPath& EmptyOffsetPath() {
    static const SOffsetPath empty;
    return empty;
}

}  // namespace

std::uint32_t CRadiusSegmentsCalc::GetOffsetKey(double offset) {
    // Clamped to the 64-bit range before the conversion; callers pass finite offsets.
    constexpr double kLimit = 9.2e18;
    const double thousandths = std::clamp(std::trunc(offset * 1000.0), -kLimit, kLimit);
    const auto key = static_cast<std::int64_t>(thousandths);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(key));
}

const SOffsetPath& CRadiusSegmentsCalc::GetOffsetPath(double offset) {
    if (!std::isfinite(offset)) {
        return EmptyOffsetPath();
    }
    const std::uint32_t key = GetOffsetKey(offset);
    auto found = m_offsetPaths.find(key);
    if (found == m_offsetPaths.end()) {
        found = m_offsetPaths.emplace(key, BuildOffsetPath(key == 0 ? 0.0 : offset)).first;
    }
    return found->second;
}

SOffsetPath CRadiusSegmentsCalc::BuildOffsetPath(double offset) const {
    SOffsetPath path;
    if (offset == 0.0) {
        path.segments = *m_basePath;
    } else {
        for (const SPathSegment& base : *m_basePath) {
            SPathSegment moved;
            if (base.GetKind() == SPathSegment::kStraight) {
                moved.InitStraight(base.GetLength(), MovedSideways(base.GetStartLocation(), offset));
            } else if (base.GetKind() == SPathSegment::kArc) {
                // Same centre, so the radius changes by the offset.
                moved.InitArc(MovedSideways(base.GetStartLocation(), offset), base.GetCenterPoint(),
                              MovedSideways(base.GetEndLocation(), offset));
            } else {
                continue;  // a segment without geometry has no offset form
            }
            path.segments.push_back(moved);
        }
        for (std::size_t i = 0; i + 1 < path.segments.size(); ++i) {
            JoinSegments(path.segments[i], path.segments[i + 1]);
        }
    }
    path.lengths.reserve(path.segments.size());
    for (const SPathSegment& segment : path.segments) {
        path.lengths.push_back(segment.GetLength());
    }
    return path;
}

bool CRadiusSegmentsCalc::FindCrossing(double offset, const SPathSegment& other, int& startIndex,
                                       CQM2DLocation& location, double& distance) {
    const SOffsetPath& path = GetOffsetPath(offset);
    const int count = static_cast<int>(path.segments.size());
    // Distance to a crossing in segment i: the lengths before it plus the distance along it.
    const auto found = [&](int i, const CQM2DLocation& crossing) {
        double before = 0.0;
        for (int k = 0; k < i; ++k) {
            before += path.lengths[static_cast<std::size_t>(k)];
        }
        startIndex = i;
        location = crossing;
        distance = before + DistanceAlong(path.segments[static_cast<std::size_t>(i)], crossing);
        return true;
    };

    CQM2DLocation crossing;
    for (int i = std::max(startIndex, 0); i < count; ++i) {
        if (FirstCrossing(path.segments[static_cast<std::size_t>(i)], other, crossing)) {
            return found(i, crossing);
        }
    }
    for (int i = std::min(startIndex, count) - 1; i >= 0; --i) {
        if (FirstCrossing(path.segments[static_cast<std::size_t>(i)], other, crossing)) {
            return found(i, crossing);
        }
    }
    startIndex = std::min(startIndex, 0);
    return false;
}

bool CRadiusSegmentsCalc::GetLocationAt(double offset, double& distance, CQM2DLocation& location,
                                        bool& clamped) {
    const SOffsetPath& path = GetOffsetPath(offset);
    clamped = false;
    const std::size_t count = path.segments.size();
    if (count == 0 || std::isnan(distance)) {
        return false;
    }
    if (count == 1) {
        return path.segments[0].GetLocationAt(distance, location);
    }
    double before = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const SPathSegment& segment = path.segments[i];
        const double length = segment.GetLength();
        if (distance <= before + length) {
            return segment.GetLocationAt(distance - before, location);
        }
        if (i + 1 == count) {
            location = segment.GetEndLocation();
            clamped = true;
            distance = before + length;
            return true;
        }
        before += length;
    }
    return false;
}

bool CRadiusSegmentsCalc::StartsBackward() const {
    if (m_basePath->empty()) {
        return false;
    }
    const SPathSegment& first = m_basePath->front();
    return first.GetStartLocation().x > first.GetEndLocation().x;
}
