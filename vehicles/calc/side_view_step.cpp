#include "vehicles/calc/side_view_step.h"

#include <cmath>

#include "geometry/path_segment.h"
#include "geometry/qm_angles.h"
#include "geometry/radius_segments.h"
#include "vehicles/calc/calc_records.h"

namespace {

constexpr double kSideProbeLength = 10.0;  // m, up from the probe start

}  // namespace

CQM2DLocation GetSideViewLocation(const CMatrix3D& body) {
    return CQM2DLocation(CQM2DPoint(body(0, 3), body(2, 3)), -body.GetAngleY());
}

bool GetProfileAnchor(const SPathPosition& position, double radius, CQM2DLocation& anchor) {
    if (position.path == nullptr) {
        return false;
    }
    double distance = position.distance;
    bool clamped = false;
    return position.path->GetLocationAt(radius, distance, anchor, clamped);
}

void AppendAxleLine(const SSODefWheelEntry& entry, double x, const CMatrix3D& body, bool withRoll,
                    const SPathPosition& position, std::vector<CMatrix3D>& axles) {
    const CQM2DLocation frame = GetSideViewLocation(body);
    const CQM2DPoint start = CQM2DPoint(x, 0.5 * entry.halfWidth).GetGlobal(frame.heading, frame.GetPoint());
    const CQM2DPoint end(start.x - kSideProbeLength * std::sin(frame.heading),
                         start.y + kSideProbeLength * std::cos(frame.heading));
    SPathSegment probe;
    probe.InitLine(start, end);

    CQM2DLocation crossing(start, frame.heading);
    int segment = position.GetStartSegment();
    double distance = 0.0;
    CQM2DLocation found;
    if (position.path != nullptr &&
        position.path->FindCrossing(entry.halfWidth, probe, segment, found, distance)) {
        crossing = found;
        if (withRoll) {
            // A wheel that rolls a distance without slipping turns by distance / radius, kept within a
            // turn either way as every heading of a location is (CQM2DLocation::NormalizeHeading).
            crossing.heading =
                entry.halfWidth > 0.0 ? -WrapByTurns(distance / entry.halfWidth, -kQMTwoPi, kQMTwoPi) : 0.0;
        }
    }
    crossing.ToLocal(frame);

    CMatrix3D axle;
    axle.Translate(x, static_cast<double>(entry.y), crossing.y);
    if (withRoll) {
        axle.RotateY(-crossing.heading);
    }
    axles.push_back(axle);
}

CMatrix3D NotSetMatrix() {
    return CEmptyMatrix();
}
