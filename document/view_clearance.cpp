#include "document/view_clearance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "geometry/plane_distance.h"

namespace {

std::vector<CPoint2D> ArcPoints(const CPoint2D& start, const CPoint2D& through, const CPoint2D& end,
                                double tolerance) {
    // The circle through the three points; a straight run when they lie on one line.
    const double ax = start.x, ay = start.y, bx = through.x, by = through.y, cx = end.x, cy = end.y;
    const double d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (std::fabs(d) < 1e-12) {
        return {start, end};
    }
    const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
                       (cx * cx + cy * cy) * (ay - by)) /
                      d;
    const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
                       (cx * cx + cy * cy) * (bx - ax)) /
                      d;
    const double r = std::hypot(ax - ux, ay - uy);
    const double a0 = std::atan2(ay - uy, ax - ux);
    const double full = 2.0 * std::numbers::pi;
    const auto sweepTo = [&](double angle) { return std::fmod(std::fmod(angle - a0, full) + full, full); };
    double sweep = sweepTo(std::atan2(cy - uy, cx - ux));
    const bool closed = std::hypot(cx - ax, cy - ay) < 1e-3;
    if (closed) {
        sweep = full;
    }
    // Counter-clockwise from the start, unless the through point lies the other way round.
    const bool counterClockwise = closed || sweepTo(std::atan2(by - uy, bx - ux)) <= sweep;
    if (!counterClockwise) {
        sweep -= full;
    }
    const double step = r > tolerance ? 2.0 * std::acos(1.0 - tolerance / r) : std::numbers::pi / 4.0;
    const int count = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / step)), 2, 720);
    std::vector<CPoint2D> points;
    for (int i = 0; i <= count; ++i) {
        const double angle = a0 + sweep * i / count;
        points.emplace_back(ux + r * std::cos(angle), uy + r * std::sin(angle));
    }
    return points;
}

}  // namespace

CViewShape::CViewShape(const CBlockDescriptor& block, std::size_t first, std::size_t last, double tolerance)
    : m_low(DBL_MAX, DBL_MAX), m_high(-DBL_MAX, -DBL_MAX) {
    for (std::size_t i = first; i < last && i < block.GetCount(); ++i) {
        const CCadEntity& entity = block.GetEntity(static_cast<int>(i));
        const SCadGeometry& g = entity.GetGeometry();
        switch (entity.GetKind()) {
            case eLine:
                AddPath({CPoint2D(g.line.fromX, g.line.fromY), CPoint2D(g.line.toX, g.line.toY)}, false);
                break;
            case eArc:
                AddPath(
                    ArcPoints(CPoint2D(g.arc.startX, g.arc.startY), CPoint2D(g.arc.throughX, g.arc.throughY),
                              CPoint2D(g.arc.endX, g.arc.endY), tolerance),
                    false);
                break;
            case eCircle: {
                const CPoint2D start(g.circle.centreX + g.circle.radius, g.circle.centreY);
                AddPath(ArcPoints(start, CPoint2D(g.circle.centreX - g.circle.radius, g.circle.centreY),
                                  start, tolerance),
                        true);
                break;
            }
            case eEllipse: {
                const SCadEllipse& e = g.ellipse;
                const double cosAxis = std::cos(e.axisAngle);
                const double sinAxis = std::sin(e.axisAngle);
                std::vector<CPoint2D> points;
                double sweep = e.endAngle - e.startAngle;
                if (sweep <= 0.0) {
                    sweep += 2.0 * std::numbers::pi;
                }
                for (int k = 0; k <= 48; ++k) {
                    // The point at polar angle t from the major axis.
                    const double t = e.startAngle + sweep * k / 48.0;
                    const double a = e.majorRadius;
                    const double b = e.minorRadius;
                    const double along = a * std::sin(t);
                    const double across = b * std::cos(t);
                    const double norm = std::sqrt(along * along + across * across);
                    const double r = norm > 0.0 ? a * b / norm : 0.0;
                    const double x = r * std::cos(t);
                    const double y = r * std::sin(t);
                    points.emplace_back(e.centreX + x * cosAxis - y * sinAxis,
                                        e.centreY + x * sinAxis + y * cosAxis);
                }
                AddPath(points, false);
                break;
            }
            case ePolyLine:
                AddPath(entity.GetPolyLine().Flatten(tolerance), false);
                break;
            case eArea: {
                std::vector<CPoint2D> outline = entity.GetArea().GetOuter().Flatten(tolerance);
                AddPath(outline, true);
                if (entity.GetFillStyle().HasFill() && outline.size() >= 3) {
                    m_fills.push_back(std::move(outline));
                }
                break;
            }
            default:
                break;
        }
    }
}

void CViewShape::AddPath(const std::vector<CPoint2D>& points, bool closed) {
    for (std::size_t i = 0; i + 1 < points.size() + (closed ? 1 : 0); ++i) {
        const CPoint2D& from = points[i];
        const CPoint2D& to = points[(i + 1) % points.size()];
        m_strokes.push_back(SStroke{from, to});
        for (const CPoint2D& p : {from, to}) {
            m_low = CPoint2D(std::min(m_low.x, p.x), std::min(m_low.y, p.y));
            m_high = CPoint2D(std::max(m_high.x, p.x), std::max(m_high.y, p.y));
        }
    }
}

void CViewShape::Move(double dx, double dy) {
    const auto move = [&](CPoint2D& p) { p = CPoint2D(p.x + dx, p.y + dy); };
    for (SStroke& stroke : m_strokes) {
        move(stroke.from);
        move(stroke.to);
    }
    for (std::vector<CPoint2D>& fill : m_fills) {
        std::for_each(fill.begin(), fill.end(), move);
    }
    move(m_low);
    move(m_high);
}

bool CViewShape::IsClearOf(const CViewShape& other, double gap) const {
    if (m_strokes.empty() || other.m_strokes.empty() || m_low.x - gap > other.m_high.x ||
        other.m_low.x - gap > m_high.x || m_low.y - gap > other.m_high.y || other.m_low.y - gap > m_high.y) {
        return true;
    }
    for (const SStroke& a : m_strokes) {
        const double left = std::min(a.from.x, a.to.x) - gap;
        const double right = std::max(a.from.x, a.to.x) + gap;
        const double bottom = std::min(a.from.y, a.to.y) - gap;
        const double top = std::max(a.from.y, a.to.y) + gap;
        for (const SStroke& b : other.m_strokes) {
            if (std::max(b.from.x, b.to.x) < left || std::min(b.from.x, b.to.x) > right ||
                std::max(b.from.y, b.to.y) < bottom || std::min(b.from.y, b.to.y) > top) {
                continue;
            }
            if (plane::SegmentDistance(a.from, a.to, b.from, b.to) < gap) {
                return false;
            }
        }
    }
    // One inside the other without a stroke meeting: a point of each against the other's fills.
    for (const std::vector<CPoint2D>& fill : other.m_fills) {
        if (plane::InsideOutline(m_strokes.front().from, fill)) {
            return false;
        }
    }
    for (const std::vector<CPoint2D>& fill : m_fills) {
        if (plane::InsideOutline(other.m_strokes.front().from, fill)) {
            return false;
        }
    }
    return true;
}
