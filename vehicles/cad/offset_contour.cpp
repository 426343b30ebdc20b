#include "vehicles/cad/offset_contour.h"

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/block_arc.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;
constexpr double kJoinGap = 0.0001;     // offset points closer than this need no join arc
constexpr double kParallelSine = 1e-9;  // a last line this close to the axis never meets it

CQM2DPoint Plus(const CQM2DPoint& p, const CQM2DPoint& v) {
    return {p.x + v.x, p.y + v.y};
}

// The right-hand normal of length d for travel in direction a.
CQM2DPoint Normal(double a, double d) {
    return {d * std::sin(a), -d * std::cos(a)};
}

double Direction(const CQM2DPoint& from, const CQM2DPoint& to) {
    return GetDirectionAngle(from, to).GetValue();
}

double Distance(const CQM2DPoint& p, const CQM2DPoint& q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

bool SweepBelowPi(double from, double to) {
    return CQMAngle(from).GetSweep(CQMAngle(to), 1) < std::numbers::pi;
}

bool IsFinite(const CQM2DPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The first and second stored points of an entity: a line's ends, an arc's start and through point.
void FirstTwoPoints(const CCadEntity& entity, CQM2DPoint& first, CQM2DPoint& second) {
    const SCadGeometry& g = entity.GetGeometry();
    if (g.kind == eLine) {
        first = {g.line.fromX, g.line.fromY};
        second = {g.line.toX, g.line.toY};
    } else if (g.kind == eArc) {
        first = {g.arc.startX, g.arc.startY};
        second = {g.arc.throughX, g.arc.throughY};
    } else {
        first = entity.GetStartPoint();
        second = entity.GetEndPoint();
    }
}

bool HasFinitePoints(const CBlockDescriptor& source) {
    for (const CCadEntity& entity : source.GetEntities()) {
        const SCadGeometry& g = entity.GetGeometry();
        if (g.kind == eLine &&
            !(IsFinite({g.line.fromX, g.line.fromY}) && IsFinite({g.line.toX, g.line.toY}))) {
            return false;
        }
        if (g.kind == eArc &&
            !(IsFinite({g.arc.startX, g.arc.startY}) && IsFinite({g.arc.throughX, g.arc.throughY}) &&
              IsFinite({g.arc.endX, g.arc.endY}))) {
            return false;
        }
    }
    return true;
}

class COffsetWalker {
public:
    COffsetWalker(CBlockDescriptor& out, double distance, bool openEnds)
        : m_out(out), m_d(distance), m_openEnds(openEnds) {}

    void First(const CQM2DPoint& a, const CQM2DPoint& b) {
        const double dir = Direction(a, b);
        const CQM2DPoint n = Normal(dir, m_d);
        if (!m_openEnds) {
            AddArc(CQM2DPoint(a.x + m_d, a.y), kHalfPi, Plus(a, n), a);
        }
        AddLine(Plus(a, n), Plus(b, n));
        Set(Plus(b, n), b, dir, false);
    }

    void Line(const CQM2DPoint& a, const CQM2DPoint& b, bool last) {
        const double dir = Direction(a, b);
        const CQM2DPoint n = Normal(dir, m_d);
        const CQM2DPoint start = Plus(a, n);
        const bool endOnAxisLine = last && !m_openEnds && !(n.y > 0.0);
        const bool parallel = endOnAxisLine && std::fabs(std::sin(dir)) < kParallelSine;
        CQM2DPoint q = Plus(b, n);
        if (endOnAxisLine && !parallel) {
            q = CQM2DPoint(b.x - m_d / std::cos(dir + kHalfPi), b.y);
        }
        if (!m_afterArc) {
            const double turn = CQMAngle(m_prevDir).GetDifference(CQMAngle(dir));
            // A straight continuation needs no join: a zero-length arc would read as a full circle.
            if (!(turn < 0.0) && Distance(m_current, start) > kJoinGap && SweepBelowPi(m_prevDir, dir)) {
                AddArc(m_current, m_prevDir, start, a);
            }
        } else if (Distance(m_current, start) > kJoinGap && SweepBelowPi(m_prevDir, dir)) {
            AddArc(m_current, m_prevDir, start, m_prevVertex);
        }
        AddLine(start, q);
        if (parallel) {
            // A forward line along the axis never meets the horizontal through its end: close the
            // contour with a straight step back to the end point itself.
            AddLine(q, b);
            q = b;
        }
        if (last && !m_openEnds && q.y > b.y) {
            AddArc(q, dir, CQM2DPoint(b.x - m_d, b.y), b);
        }
        Set(q, b, dir, false);
    }

    void Arc(const SCadArc& stored) {
        CBlockDescriptorArc arc(stored);
        arc.MakeCounterClockwise();
        const CQM2DPoint s = arc.GetStartPoint();
        const CQM2DPoint e = arc.GetEndPoint();
        if (Distance(m_prevVertex, s) > Distance(m_prevVertex, e)) {
            const double dir = Direction(e, s);
            const CQM2DPoint v = Normal(dir, m_d);
            AddLine(Plus(e, v), Plus(s, v));
            Set(Plus(s, v), s, dir, false);
            return;
        }
        const CQM2DPoint c = arc.GetCenter();
        const double sa = arc.GetStartAngle().GetValue();
        const double ea = arc.GetEndAngle().GetValue();
        const CQM2DPoint ps(s.x + m_d * std::cos(sa), s.y + m_d * std::sin(sa));
        const CQM2DPoint pe(e.x + m_d * std::cos(ea), e.y + m_d * std::sin(ea));
        if (Distance(m_current, ps) > kJoinGap && SweepBelowPi(m_prevDir, sa + kHalfPi)) {
            AddArc(m_current, m_prevDir, ps, m_prevVertex);
        }
        AddArc(ps, sa + kHalfPi, pe, c);
        Set(pe, e, ea + kHalfPi, true);
    }

private:
    void Set(const CQM2DPoint& current, const CQM2DPoint& vertex, double dir, bool afterArc) {
        m_current = current;
        m_prevVertex = vertex;
        m_prevDir = dir;
        m_afterArc = afterArc;
    }
    void AddLine(const CQM2DPoint& from, const CQM2DPoint& to) {
        m_out.AddLine(from, to, SCadStyle(), m_layer);
    }
    void AddArc(const CQM2DPoint& from, double heading, const CQM2DPoint& to, const CQM2DPoint& centre) {
        m_out.AddArcSEC(CQM2DLocation(from, heading), to, centre, SCadStyle(), m_layer);
    }

    CBlockDescriptor& m_out;
    double m_d;
    bool m_openEnds;
    const std::string m_layer;
    CQM2DPoint m_current;
    CQM2DPoint m_prevVertex;
    double m_prevDir = 0.0;
    bool m_afterArc = false;
};

}  // namespace

bool BuildOffsetContour(const CBlockDescriptor& source, bool openEnds, CBlockDescriptor& out,
                        double distance) {
    out.Clear(0);
    if (source.IsEmpty() || !std::isfinite(distance) || !HasFinitePoints(source)) {
        return false;
    }
    COffsetWalker walker(out, distance, openEnds);
    const std::vector<CCadEntity>& entities = source.GetEntities();
    CQM2DPoint a;
    CQM2DPoint b;
    FirstTwoPoints(entities.front(), a, b);
    if (!IsFinite(a) || !IsFinite(b)) {
        out.Clear(0);
        return false;
    }
    walker.First(a, b);
    for (std::size_t i = 1; i < entities.size(); ++i) {
        const SCadGeometry& g = entities[i].GetGeometry();
        if (g.kind == eLine) {
            walker.Line({g.line.fromX, g.line.fromY}, {g.line.toX, g.line.toY}, i + 1 == entities.size());
        } else if (g.kind == eArc) {
            walker.Arc(g.arc);
        }
    }
    return true;
}
