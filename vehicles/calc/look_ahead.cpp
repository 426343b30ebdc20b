// The look-ahead solver of point-path following: where a circle of the look-ahead distance about
// the steered point meets the path ahead of it.

#include <cmath>

#include "geometry/plane_distance.h"
#include "geometry/qm_angles.h"
#include "geometry/way_points.h"
#include "vehicles/calc/calc_vehicle.h"

namespace {

constexpr double kCrossingTolerance = 1e-4;  // m
constexpr double kOnSegment = 1e-3;          // m; a point this near a segment lies on it

// Whether the candidate lies ahead of the reference point on a leg of the heading. A circle
// crossing is ahead when it lies forward along the leg from the reference point: where the path
// leaves the circle, at whatever angle the leg runs to the reference (a bend of 90 degrees or more
// meets the circle well off the leg's direction). The foot of the perpendicular (distance 0) must
// lie within 45 degrees of the leg's direction.
bool IsAhead(const CQM2DPoint& reference, double heading, bool circle, const CQM2DPoint& candidate) {
    if (!circle) {
        return CQM2DLocation(reference, heading).GetSignedDistance(candidate) > 0.0;
    }
    const double along =
        (candidate.x - reference.x) * std::cos(heading) + (candidate.y - reference.y) * std::sin(heading);
    return along > 0.0;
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

    // Beyond the end: the last segment's extension. Of two crossings the nearer one is taken.
    const CQM2DPoint& last = path[count - 1];
    const double heading = GetDirection(path[count - 2], last).GetValue();
    const CQM2DLocation ray(last, heading);
    if (circle) {
        crossings.AddCircleCrossings(distance, ray, reference);
    } else {
        crossings.AddRayCrossing2(ray, CQM2DLocation(reference, heading + kQMPi / 2.0));
    }
    return TakeCandidate(crossings, circle, false, found);
}

SPathReach CSODefCalcVehicle::MeasurePathTo(const std::vector<CQM2DPoint>& path, unsigned index,
                                            const CQM2DLocation& reference, const CQM2DPoint& found) {
    SPathReach reach;
    CQM2DPoint at = reference.GetPoint();
    double heading = reference.heading;
    const CPoint2D point(found.x, found.y);
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < path.size(); ++i) {
        const CQM2DPoint& start = path[i - 1];
        if (GetDistance(start, path[i]) > 0.0) {
            const double leg = GetDirection(start, path[i]).GetValue();
            reach.turn += WrapToPi(leg - heading);
            heading = leg;
        }
        if (plane::DistanceToSegment(point, CPoint2D(start.x, start.y), CPoint2D(path[i].x, path[i].y)) <=
            kOnSegment) {
            reach.along += GetDistance(at, found);
            return reach;
        }
        reach.along += GetDistance(at, path[i]);
        at = path[i];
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
