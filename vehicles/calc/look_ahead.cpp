// The look-ahead solver of point-path following: where a circle of the look-ahead distance about
// the steered point meets the path ahead of it.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry/plane_distance.h"
#include "geometry/qm_angles.h"
#include "geometry/way_points.h"
#include "vehicles/calc/calc_vehicle.h"

namespace {

constexpr double kCrossingTolerance = 1e-4;  // m
constexpr double kOnSegment = 1e-3;          // m; a point this near a segment lies on it

// How far the point lies ahead of the start along a leg of the heading (negative behind it).
double AlongLeg(const CQM2DPoint& start, double heading, const CQM2DPoint& point) {
    return (point.x - start.x) * std::cos(heading) + (point.y - start.y) * std::sin(heading);
}

// Whether the candidate lies ahead of the reference point on a leg of the heading. A circle
// crossing is ahead when it lies forward along the leg from the reference point: where the path
// leaves the circle, at whatever angle the leg runs to the reference (a bend of 90 degrees or more
// meets the circle well off the leg's direction). The foot of the perpendicular (distance 0) must
// lie within 45 degrees of the leg's direction.
bool IsAhead(const CQM2DPoint& reference, double heading, bool circle, const CQM2DPoint& candidate) {
    if (!circle) {
        return CQM2DLocation(reference, heading).GetSignedDistance(candidate) > 0.0;
    }
    return AlongLeg(reference, heading, candidate) > 0.0;
}

// Where a point stands on a path: its foot on the nearest leg from the first one searched on (the
// first leg that passes through it, if any), or on the extension beyond the last point.
struct SFoot {
    std::size_t leg = 0;
    CQM2DPoint point;
    bool pastEnd = false;
};

SFoot FootOnPath(const std::vector<CQM2DPoint>& path, std::size_t first, const CQM2DPoint& p) {
    SFoot best;
    double nearest = DBL_MAX;
    for (std::size_t i = first; i + 1 < path.size(); ++i) {
        const CQM2DPoint& a = path[i];
        const double length = GetDistance(a, path[i + 1]);
        if (length <= 0.0) {
            continue;
        }
        const double heading = GetDirection(a, path[i + 1]).GetValue();
        const bool lastLeg = i + 2 == path.size();
        double along = std::max(0.0, AlongLeg(a, heading, p));
        const bool beyond = lastLeg && along > length;
        if (!lastLeg) {
            along = std::min(along, length);
        }
        const CQM2DPoint foot(a.x + along * std::cos(heading), a.y + along * std::sin(heading));
        const double distance = GetDistance(foot, p);
        if (distance < nearest) {
            nearest = distance;
            best = {i, foot, beyond};
        }
        if (distance <= kOnSegment) {
            break;
        }
    }
    if (nearest == DBL_MAX) {
        best = {first, path[first], false};
    }
    return best;
}

// The crossings that lie on the segment, or on the ray from the last point; candidate first.
bool TakeCandidate(CWayPointList& crossings, bool circle, bool fartherOfTwo, CQM2DPoint& candidate) {
    const int remaining = crossings.RemoveOpen();
    if (remaining == 0) {
        return false;
    }
    candidate = circle && fartherOfTwo && remaining == 2 ? crossings[1].point : crossings[0].point;
    return true;
}

}  // namespace

bool CSODefCalcVehicle::FindLookAheadPoint(const CQM2DPoint& reference, double distance,
                                           const std::vector<CQM2DPoint>& path, unsigned& index,
                                           CQM2DPoint& found) {
    const std::size_t count = path.size();
    if (index >= count || count < 2) {
        return false;
    }
    const bool circle = distance != 0.0;
    CWayPointList crossings(kCrossingTolerance);
    CQM2DPoint start = path[index];
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < count; ++i) {
        const double heading = GetDirection(start, path[i]).GetValue();
        const CQM2DLocation segment(start, heading);
        if (circle) {
            crossings.AddCircleCrossings2(segment, reference, distance, GetDistance(start, path[i]));
        } else {
            crossings.AddRayCrossing(segment, CQM2DLocation(reference, heading + kQMPi / 2.0),
                                     GetDistance(start, path[i]));
        }
        // Of two crossings on one segment, the one farther along lies ahead.
        CQM2DPoint candidate;
        if (TakeCandidate(crossings, circle, true, candidate) &&
            IsAhead(reference, heading, circle, candidate)) {
            index = static_cast<unsigned>(i - 1);
            found = candidate;
            return true;
        }
        start = path[i];
    }

    // Beyond the end: the last segment's extension. Of two crossings the nearer one is taken, but
    // never one behind a reference that itself stands on the extension (a unit of a chain that
    // hangs past the path's end looks ahead, not back).
    const CQM2DPoint& last = path[count - 1];
    const double heading = GetDirection(path[count - 2], last).GetValue();
    const CQM2DLocation ray(last, heading);
    if (circle) {
        crossings.AddCircleCrossings(distance, ray, reference);
    } else {
        crossings.AddRayCrossing2(ray, CQM2DLocation(reference, heading + kQMPi / 2.0));
    }
    if (crossings.RemoveOpen() == 0) {
        return false;
    }
    const double referenceAlong = AlongLeg(last, heading, reference);
    for (const SWayPoint& crossing : crossings) {
        if (!circle || referenceAlong <= 0.0 || crossing.firstDistance > referenceAlong) {
            found = crossing.point;
            return true;
        }
    }
    return false;
}

SPathReach CSODefCalcVehicle::MeasurePathTo(const std::vector<CQM2DPoint>& path, unsigned index,
                                            const CQM2DLocation& reference, const CQM2DPoint& found) {
    SPathReach reach;
    const std::size_t count = path.size();
    if (count < 2 || index + std::size_t{1} >= count) {
        reach.pastEnd = true;
        reach.along = GetDistance(reference.GetPoint(), found);
        return reach;
    }
    const SFoot foot = FootOnPath(path, index, reference.GetPoint());
    const CPoint2D point(found.x, found.y);
    double heading = reference.heading;
    CQM2DPoint at = foot.point;
    for (std::size_t i = foot.leg; i + 1 < count; ++i) {
        const CQM2DPoint& start = path[i];
        if (GetDistance(start, path[i + 1]) > 0.0) {
            const double leg = GetDirection(start, path[i + 1]).GetValue();
            reach.turn += WrapToPi(leg - heading);
            heading = leg;
        }
        if (foot.pastEnd) {
            break;  // the reference stands on the extension beyond the last point
        }
        // On the leg of the foot, the point counts only ahead of the foot.
        const bool ahead = i != foot.leg || AlongLeg(at, heading, found) >= -kOnSegment;
        if (ahead && plane::DistanceToSegment(point, CPoint2D(start.x, start.y),
                                              CPoint2D(path[i + 1].x, path[i + 1].y)) <= kOnSegment) {
            reach.along += GetDistance(at, found);
            return reach;
        }
        reach.along += GetDistance(at, path[i + 1]);
        at = path[i + 1];
    }
    reach.pastEnd = true;
    reach.along += GetDistance(at, found);
    return reach;
}

bool CSODefCalcVehicle::IsPlaceOnPath(const SPathReach& reach, double distance) {
    // A chord of the distance spans at most half a circle of a path that turns one way, pi / 2 times
    // the distance long. The foot of a perpendicular (distance 0) has no chord to span.
    return !reach.pastEnd || distance == 0.0 || reach.along <= kQMHalfPi * std::fabs(distance) + kOnSegment;
}
