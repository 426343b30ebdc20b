#include "geometry/nearest_point.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kArcCrossingTolerance = 0.005;
constexpr double kBeyondCentre = 1.1;  // the far-side probe starts this many radii beyond the centre

}  // namespace

double NearestPointOnSegment(const CQM2DPoint& point, const CQM2DPoint& from, const CQM2DPoint& to,
                             CQM2DPoint& result, bool& onSegment) {
    const double heading = GetDirectionAngle(from, to).GetValue();
    const double length = GetDistance(from, to);
    const double along = point.GetLocal(heading, from).x;
    if (along < 0.0) {
        result = from;
        onSegment = false;
    } else if (along > length) {
        result = to;
        onSegment = false;
    } else {
        result = CQM2DPoint(from.x + along * std::cos(heading), from.y + along * std::sin(heading));
        onSegment = true;
    }
    return GetDistance(point, result);
}

double FarthestPointOnSegment(const CQM2DPoint& point, const CQM2DPoint& from, const CQM2DPoint& to,
                              CQM2DPoint& result) {
    result = GetDistance(point, from) > GetDistance(point, to) ? from : to;
    return GetDistance(point, result);
}

double NearestPointOnArc(const CQM2DPoint& point, const CBlockDescriptorArc& arc, CQM2DPoint& result) {
    std::vector<CQM2DPoint> crossings;
    if (arc.IntersectLine(arc.GetCenter(), point, crossings, kArcCrossingTolerance) ==
        CBlockDescriptorArc::eOnBoth) {
        result = crossings.front();
    } else {
        const CQM2DPoint& start = arc.GetStartPoint();
        const CQM2DPoint& end = arc.GetEndPoint();
        result = GetDistance(point, start) < GetDistance(point, end) ? start : end;
    }
    return GetDistance(point, result);
}

double FarthestPointOnArc(const CQM2DPoint& point, const CBlockDescriptorArc& arc, CQM2DPoint& result) {
    const CQM2DPoint centre = arc.GetCenter();
    const double towardsCentre = std::atan2(centre.y - point.y, centre.x - point.x);
    const double reach = kBeyondCentre * arc.GetRadius();
    const CQM2DPoint probe(centre.x + reach * std::cos(towardsCentre),
                           centre.y + reach * std::sin(towardsCentre));
    std::vector<CQM2DPoint> crossings;
    CQM2DPoint candidate;
    double candidateDistance = 0.0;
    if (arc.IntersectLine(probe, point, crossings, kArcCrossingTolerance) == CBlockDescriptorArc::eOnBoth) {
        candidate = crossings.front();
        candidateDistance = GetDistance(point, candidate);
    }
    const CQM2DPoint& start = arc.GetStartPoint();
    const CQM2DPoint& end = arc.GetEndPoint();
    const double startDistance = GetDistance(point, start);
    const double endDistance = GetDistance(point, end);
    if (candidateDistance > startDistance && candidateDistance > endDistance) {
        result = candidate;
    } else {
        result = startDistance > endDistance ? start : end;
    }
    return GetDistance(point, result);
}
