#include "document/view_clearance.h"

#include <algorithm>
#include <cfloat>

#include "geometry/plane_distance.h"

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
            case eCircle:
            case eEllipse:
                AddChords(entity, tolerance);
                break;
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

void CViewShape::AddChords(const CCadEntity& curve, double tolerance) {
    // The kernel's chords, as the envelope takes them: an arc whose ends meet and a circle go once
    // round, an ellipse from its start angle to its end angle counter-clockwise.
    CBlockDescriptor one;
    one.AddEntity(curve);
    const CBlockDescriptor chords = one.Linearize(tolerance);
    for (const CCadEntity& chord : chords.GetEntities()) {
        const SCadLine& l = chord.GetGeometry().line;
        AddPath({CPoint2D(l.fromX, l.fromY), CPoint2D(l.toX, l.toY)}, false);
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
