#include "vehicles/cad/dimension_shapes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>

#include "geometry/block_arc.h"
#include "geometry/qm_angles.h"

namespace {

constexpr double kAxleBarHalfWidth = 0.02;
constexpr double kShortestLine = 0.001;
constexpr double kCornerAngle = std::numbers::pi * 30.0 / 180.0;
// Keys are whole millimetres of x; beyond this the millimetre count leaves the 64-bit range.
constexpr double kLargestKeyedX = 9.0e15;

const SCadStyle kPlain;

bool IsFiniteRecord(const CSODefGearGroup& record) {
    if (!std::isfinite(record.x) || !std::isfinite(record.y)) {
        return false;
    }
    return std::all_of(record.wheels.begin(), record.wheels.end(), [](const SSODefWheel& w) {
        return std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.length) && std::isfinite(w.width);
    });
}

// The record's footprint; false for a record without footprint tyres or with values that are not
// finite numbers.
bool RecordExtent(const CSODefGearGroup& record, CPoint2D& min, CPoint2D& max) {
    return IsFiniteRecord(record) && record.GetWheelExtent(true, min, max);
}

CQMAngle Direction(const CQM2DPoint& from, const CQM2DPoint& to) {
    return CQMAngle(to.y - from.y, to.x - from.x);
}

CQM2DPoint Point(double x, double y) {
    return CQM2DPoint(x, y);
}

// Direction of travel of a line or arc at its start or at its end.
std::optional<CQMAngle> TravelDirection(const CCadEntity& entity, bool atEnd) {
    if (entity.GetKind() == eLine) {
        const SCadLine& l = entity.GetGeometry().line;
        return Direction(Point(l.fromX, l.fromY), Point(l.toX, l.toY));
    }
    if (entity.GetKind() == eArc) {
        const CBlockDescriptorArc arc(entity.GetGeometry().arc);
        return atEnd ? arc.GetEndTangent() : arc.GetStartTangent();
    }
    return std::nullopt;
}

// The arc around the centre from one point to another, turning left by `turn`, with its mid point.
CQM2DPoint AddJoinArc(CBlockDescriptor& block, const CQM2DPoint& from, const CQM2DPoint& to,
                      const CQM2DPoint& centre, double turn) {
    const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
    const double mid = std::atan2(from.y - centre.y, from.x - centre.x) + turn / 2.0;
    const CQM2DPoint through(centre.x + radius * std::cos(mid), centre.y + radius * std::sin(mid));
    block.AddArc(from, to, through, kPlain, std::string());
    return through;
}

void OffsetEntities(const CBlockDescriptor& outline, double d, CBlockDescriptor& result,
                    std::vector<CQM2DPoint>& points) {
    for (const CCadEntity& entity : outline.GetEntities()) {
        switch (entity.GetKind()) {
            case eArc: {
                CBlockDescriptorArc arc(entity.GetGeometry().arc);
                const double r = arc.GetRadius();
                if (arc.IsCounterClockwise()) {
                    // A growth below a millimetre is refused and leaves the arc as it is, closer than
                    // that to the grown one; an arc without a centre is dropped.
                    if (!arc.GrowToRadius(r + d) && !arc.IsValid()) {
                        break;
                    }
                } else if (!(r > d) || !arc.ResizeToRadius(r - d)) {
                    break;  // a clockwise arc tighter than the distance vanishes
                }
                result.AddArc(arc.GetStartPoint(), arc.GetEndPoint(), arc.GetMidPoint(), kPlain,
                              std::string());
                break;
            }
            case eCircle: {
                const SCadCircle& c = entity.GetGeometry().circle;
                points.push_back(Point(c.centreX, c.centreY));
                break;
            }
            case eLine: {
                const SCadLine& l = entity.GetGeometry().line;
                const CQM2DPoint from = Point(l.fromX, l.fromY);
                const CQM2DPoint to = Point(l.toX, l.toY);
                if (std::hypot(to.x - from.x, to.y - from.y) < kShortestLine) {
                    break;
                }
                const CQMAngle t = Direction(from, to);
                const double nx = d * std::sin(t.GetValue());
                const double ny = -d * std::cos(t.GetValue());
                const CQM2DPoint start = Point(from.x + nx, from.y + ny);
                const CQM2DPoint end = Point(to.x + nx, to.y + ny);
                if (!result.IsEmpty() && result.GetEntity(-1).GetKind() == eLine) {
                    const CCadEntity& previous = result.GetEntity(-1);
                    const double turn = TravelDirection(previous, true)->GetDifference(t);
                    if (turn > 0.0) {
                        points.push_back(AddJoinArc(result, previous.GetEndPoint(), start, from, turn));
                    }
                }
                result.AddLine(start, end, kPlain, std::string());
                break;
            }
            default:
                break;
        }
    }
}

void CollectCorners(const CBlockDescriptor& outline, std::vector<CQM2DPoint>& points) {
    const CCadEntity* previous = nullptr;
    for (const CCadEntity& entity : outline.GetEntities()) {
        if (entity.GetKind() == eCircle) {
            const SCadCircle& c = entity.GetGeometry().circle;
            points.push_back(Point(c.centreX, c.centreY));
        } else if (entity.GetKind() == eLine && previous != nullptr && previous->GetKind() == eLine) {
            const double turn =
                TravelDirection(*previous, true)->GetDifference(*TravelDirection(entity, false));
            if (turn > kCornerAngle) {
                points.push_back(entity.GetStartPoint());
            }
        }
        previous = &entity;
    }
}

}  // namespace

double GetShapeDistance(const CSODefSxeUserData& entry) {
    const float value = entry.values[0];
    return value == FLT_MAX || !(value >= 0.0f) ? 0.0 : double{value};
}

double GetShapeTolerance(const CSODefSxeUserData& entry) {
    return entry.values[3];
}

bool GetWheelsExtent(std::span<const CSODefGearGroup> wheels, CPoint2D& min, CPoint2D& max) {
    min = CPoint2D(DBL_MAX, DBL_MAX);
    max = CPoint2D(-DBL_MAX, -DBL_MAX);
    bool found = false;
    for (const CSODefGearGroup& record : wheels) {
        CPoint2D lo;
        CPoint2D hi;
        if (!RecordExtent(record, lo, hi)) {
            continue;
        }
        found = true;
        min = CPoint2D(std::min(min.x, lo.x), std::min(min.y, lo.y));
        max = CPoint2D(std::max(max.x, hi.x), std::max(max.y, hi.y));
    }
    return found;
}

void BuildWheelFootprintShape(double margin, std::span<const CSODefGearGroup> wheels, SPartShape& out) {
    CPoint2D min;
    CPoint2D max;
    if (!GetWheelsExtent(wheels, min, max)) {
        return;
    }
    if (margin > 0.0) {
        min.y -= margin;
        max.y += margin;
    }
    out.shape.AddRectangle(Point(min.x, min.y), Point(max.x, max.y), kPlain, std::string());
    out.labelPoints.push_back(Point(min.x, min.y));
    out.labelPoints.push_back(Point(max.x, max.y));
    out.labelPoints.push_back(Point(min.x, max.y));
    out.labelPoints.push_back(Point(max.x, min.y));
}

void BuildWheelTurningShapes(double margin, std::span<const CSODefGearGroup> wheels, SPartShape& out) {
    std::map<std::int64_t, std::vector<double>> axles;  // lateral centres by x in whole millimetres
    const double m = margin;
    for (const CSODefGearGroup& record : wheels) {
        CPoint2D min;
        CPoint2D max;
        if (!RecordExtent(record, min, max)) {
            continue;
        }
        const double cx = (min.x + max.x) / 2.0;
        const double cy = (min.y + max.y) / 2.0;
        const double h = (max.y - min.y) / 2.0;
        out.shape.AddArc(Point(cx + h, cy + m), Point(cx - h, cy + m), Point(cx, cy + h + m), kPlain,
                         std::string());
        if (m > 0.0) {
            out.shape.AddLine(Point(cx - h, cy - m), Point(cx - h, cy + m), kPlain, std::string());
        }
        out.shape.AddArc(Point(cx - h, cy - m), Point(cx + h, cy - m), Point(cx, cy - h - m), kPlain,
                         std::string());
        if (m > 0.0) {
            out.shape.AddLine(Point(cx + h, cy + m), Point(cx + h, cy - m), kPlain, std::string());
        }
        double a = cy > 0.0 ? 0.375 * std::numbers::pi : 1.375 * std::numbers::pi;
        for (int step = 0; step < 3; ++step) {
            out.labelPoints.push_back(Point(cx + h * std::cos(a), cy + h * std::sin(a)));
            a += std::numbers::pi / 8.0;
        }
        const double millimetres = std::trunc(cx * 1000.0);
        if (std::fabs(millimetres) < kLargestKeyedX) {
            axles[static_cast<std::int64_t>(millimetres)].push_back(cy);
        }
    }
    for (auto& [key, positions] : axles) {
        if (positions.size() < 2) {
            continue;
        }
        std::sort(positions.begin(), positions.end());
        const double x = static_cast<double>(key) / 1000.0;
        out.shape.AddRectangle(Point(x - kAxleBarHalfWidth, positions.front()),
                               Point(x + kAxleBarHalfWidth, positions.back()), kPlain, std::string());
    }
}

bool OffsetShapeOutline(CBlockDescriptor& outline, double distance, double tolerance,
                        std::vector<CQM2DPoint>& points) {
    const double d = distance;
    const double v = tolerance;
    CBlockDescriptor result;
    if (d > v / 2.0) {
        OffsetEntities(outline, d, result, points);
        if (!result.IsEmpty() && !outline.IsEmpty()) {
            // The corner where the outline closes gets the same round join as every other left turn.
            const CCadEntity& first = result.GetEntity(0);
            const CCadEntity& last = result.GetEntity(-1);
            const double turn = TravelDirection(last, true)->GetDifference(*TravelDirection(first, false));
            if (turn > kCornerAngle) {
                const CQM2DPoint centre = outline.GetEntity(0).GetStartPoint();
                const CQM2DPoint from = last.GetEndPoint();
                const CQM2DPoint to = first.GetStartPoint();
                points.push_back(AddJoinArc(result, from, to, centre, turn));
            }
        }
    } else {
        CollectCorners(outline, points);
        result = outline;
        result.RemoveKind(eCircle);
    }
    result.CloseOutline();
    result.LinearizeTo(v / 3.0, outline);
    return true;
}
