#include "vehicles/cad/cad_vehicle_defaults.h"

#include <cmath>
#include <map>

#include "geometry/arc_fitting.h"
#include "vehicles/cad/entry_attributes.h"

namespace {

// The point in the frame of the location (origin at its point, x along its heading).
CQM2DPoint ToFrame(const CQM2DLocation& frame, const CQM2DPoint& p) {
    const double c = std::cos(frame.heading);
    const double s = std::sin(frame.heading);
    const double dx = p.x - frame.x;
    const double dy = p.y - frame.y;
    return {c * dx + s * dy, -s * dx + c * dy};
}

}  // namespace

bool IsUsableTolerance(double tolerance) {
    return std::isfinite(tolerance) && tolerance > 0.0;
}

bool DefaultDrawSweptArea(ISim5EnvelopeCallb& shapes, const CSim5Envelope& envelope,
                          const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& out) {
    if (envelope.poses.empty()) {
        return true;
    }
    CCadPolyLine outline;
    std::vector<std::shared_ptr<CCadPolyLine>> holes;
    if (!envelope.DoEnvelope(shapes, entry, outline, &holes)) {
        return false;
    }
    auto area = std::make_shared<CCadAreaWithAttr>();
    area->changed = 1;  // fresh contour: its attributes are still to be applied
    area->SetOuter(outline);
    for (const auto& hole : holes) {
        if (hole) {
            area->AddHole(*hole);
        }
    }
    out.push_back(std::move(area));
    return true;
}

CCadPolyLineWithAttrPtr PolylineFromSegments(const std::vector<SPathSegment>& segments, int groupId) {
    if (segments.empty()) {
        return nullptr;
    }
    auto polyline = std::make_shared<CCadPolyLineWithAttr>();
    polyline->SetGroupId(groupId);
    const CQM2DLocation start = segments.front().GetStartLocation();
    polyline->ResetToTranslation(start.x, start.y);
    polyline->RotateZ(start.heading);
    for (const SPathSegment& segment : segments) {
        const CQM2DLocation end = segment.GetEndLocation();
        if (segment.GetKind() == SPathSegment::kArc) {
            CQM2DLocation mid;
            segment.GetLocationAt(segment.GetLength() / 2.0, mid);
            polyline->ArcToPoints(ToFrame(start, mid.GetPoint()), ToFrame(start, end.GetPoint()));
        } else {
            polyline->LineToPoint(ToFrame(start, end.GetPoint()));
        }
    }
    return polyline;
}

bool DefaultGetPolylines(CSODefCalcVehicle& calc, CSODefCadPathContext& context,
                         const CSODefSxeUserData& entry, unsigned step,
                         std::vector<CCadPolyLineWithAttrPtr>& out) {
    const double tolerance = EntryCurveTolerance(entry);
    if (!IsUsableTolerance(tolerance)) {
        return false;
    }
    std::map<int, std::vector<CQM2DPoint>> groups;
    WalkStepPoints(calc, context, entry, step, [&](const SCadPathPlacement&, bool, const auto& points) {
        for (const auto& [key, point] : points) {
            groups[key].emplace_back(point.x, point.y);
        }
    });
    bool built = false;
    for (const auto& [key, points] : groups) {
        if (points.size() < 2) {
            continue;
        }
        std::vector<SPathSegment> segments;
        ApproxArcsDefault(points, segments, tolerance);
        if (CCadPolyLineWithAttrPtr polyline = PolylineFromSegments(segments, key)) {
            out.push_back(std::move(polyline));
            built = true;
        }
    }
    return built;
}

bool DefaultApplyStyles(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                        std::vector<CCadPolyLineWithAttrPtr>& polylines) {
    const double size = EntrySize(entry);
    for (const CCadAreaWithAttrPtr& area : areas) {
        area->outlineStyle = EntryPen(entry);
        area->fillStyle = entry.GetSubStyle(3);
        area->code = EntryCode(entry);
        if (size >= 0.0) {
            area->size = size;
        }
        area->firstText = EntryLayerText(entry);
        area->secondText = EntrySecondText(entry);
        area->changed = 0;
    }
    for (const CCadPolyLineWithAttrPtr& polyline : polylines) {
        polyline->style = EntryPen(entry);
        polyline->code = EntryCode(entry);
        if (size >= 0.0) {
            polyline->size = size;
        }
        polyline->firstText = EntryLayerText(entry);
        polyline->secondText = EntrySecondText(entry);
    }
    return true;
}
