#include "vehicles/cad/tyre_drawing.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry/qm_angles.h"
#include "geometry/qm_values.h"

namespace {

CMatrix3D TyreTranslation(double x, double y) {
    CMatrix3D m;
    m.ResetToTranslation(x, y);
    return m;
}

bool IsFinite(const SSODefWheel& tyre) {
    return std::isfinite(tyre.x) && std::isfinite(tyre.y) && std::isfinite(tyre.length) &&
           std::isfinite(tyre.width);
}

// Rounded outlines already drawn for one wheel record, by size: the tyres of a record mostly share
// one size, and the outline's segments depend on the size alone (the position is its placement). The
// segments are copied from the entity that first drew the size, so nothing is kept on the side.
class CRoundedShapes {
public:
    explicit CRoundedShapes(const CBlockDescriptor& block) : m_block(block) {}

    // DrawRoundedRectangle, taking the segments from an entity of the same size when there is one.
    void Place(double radius, const SCadRectangle& rectangle, CCadPolyLine& out) {
        for (std::size_t i = 0; i < m_count; ++i) {
            const SShape& shape = m_shapes[i];
            if (shape.radius == radius && shape.width == rectangle.width &&
                shape.length == rectangle.length) {
                out = PathOf(m_block.GetEntities()[shape.entity]);
                const double b = rectangle.length - 2.0 * radius;
                out.ResetToTranslation(rectangle.centreX - b / 2.0,
                                       rectangle.centreY - rectangle.width / 2.0);
                return;
            }
        }
        DrawRoundedRectangle(radius, out, rectangle);
        m_pending = {radius, rectangle.width, rectangle.length, 0};
        m_hasPending = true;
    }

    // The outline Place drew last has become the entity at the index (closing it adds nothing a
    // later copy would not add again).
    void Added(std::size_t entity) {
        if (m_hasPending && m_count < m_shapes.size()) {
            m_pending.entity = entity;
            m_shapes[m_count++] = m_pending;
        }
        m_hasPending = false;
    }

private:
    struct SShape {
        double radius;
        double width;
        double length;
        std::size_t entity;
    };

    static const CCadPolyLine& PathOf(const CCadEntity& entity) {
        return entity.GetKind() == eArea ? entity.GetArea().GetOuter() : entity.GetPolyLine();
    }

    const CBlockDescriptor& m_block;
    std::array<SShape, 8> m_shapes{};  // a record with more sizes draws the rest afresh
    std::size_t m_count = 0;
    SShape m_pending{};
    bool m_hasPending = false;
};

// Kinds 1 and 2 are rounded tyre outlines in the tyre style, 3 a box and 4 a disc in the solid style;
// the rest draw nothing.
bool IsDrawnKind(int kind) {
    return kind >= 1 && kind <= 4;
}

// The tyre's own path, written into the empty path of its entity.
void BuildPlanPath(const SSODefWheel& tyre, CRoundedShapes& shapes, CCadPolyLine& path) {
    const double x = tyre.x;
    const double y = tyre.y;
    const double d = tyre.length;
    const double w = tyre.width;
    switch (tyre.GetType()) {
        case 1:
            shapes.Place(w / 8.0, {x, y, w, d}, path);
            break;
        case 2:
            shapes.Place(w / 2.0, {x, y, w, d}, path);
            break;
        case 3:
            path.ResetToTranslation(x - d / 2.0, y - w / 2.0);
            path.LineTo(d, 0.0);
            path.LineTo(d, w);
            path.LineTo(0.0, w);
            path.LineTo(0.0, 0.0);
            break;
        default:
            path = MakeCirclePath(w, x, y);
            break;
    }
}

// Appends copies of the entities from `first` on, moved by (dx, dy).
void AppendMovedCopies(CBlockDescriptor& out, std::size_t first, double dx, double dy) {
    const std::size_t end = out.GetCount();
    for (std::size_t i = first; i < end; ++i) {
        out.AddEntity(out.GetEntity(static_cast<int>(i)));
    }
    TranslateFrom(out, end, dx, dy);
}

// The entities one tyre item adds in plan view: its outline, three tread lines for kind 1, and as
// many copies as its mirror code asks for.
std::size_t TyreEntityCount(const SSODefWheel& tyre) {
    const std::size_t own = tyre.GetType() == 1 ? 4 : 1;
    switch (tyre.GetMirrorMode()) {
        case 1:
        case 2:
            return 2 * own;
        case 3:
            return 4 * own;
        default:
            return own;
    }
}

}  // namespace

std::size_t CountTyresPlanEntities(const CSODefGadgetDataWheel& wheel) {
    std::size_t count = 0;
    for (const SSODefWheel& tyre : wheel.wheels) {
        count += TyreEntityCount(tyre);
    }
    return count;
}

void DrawRoundedRectangle(double radius, CCadPolyLine& out, const SCadRectangle& rectangle) {
    const double r = radius;
    const double width = rectangle.width;
    const double b = rectangle.length - 2.0 * r;
    const double c = width - 2.0 * r;
    out = CCadPolyLine();
    out.Reserve(8);
    out.ResetToTranslation(rectangle.centreX - b / 2.0, rectangle.centreY - width / 2.0);
    if (r > 0.0 && c >= 0.0) {
        // Each corner is a quarter circle about a known centre, so its mid point is that centre
        // moved by r / sqrt(2) along both axes; no general arc needs to be solved.
        const double k = r * std::numbers::sqrt2 / 2.0;
        out.LineTo(b, 0.0);
        out.ArcTo(b + k, r - k, b + r, r);
        if (c > 0.0) {
            out.LineTo(b + r, r + c);
        }
        out.ArcTo(b + k, r + c + k, b, width);
        out.LineTo(0.0, width);
        out.ArcTo(-k, r + c + k, -r, r + c);
        if (c > 0.0) {
            out.LineTo(-r, r);
        }
        out.ArcTo(-k, r - k, 0.0, 0.0);
        return;
    }
    out.LineTo(b, 0.0);
    out.ArcToRadiusPoint(CQMAngle(0.0), r, CQM2DPoint(b + r, r));
    if (c > 0.0) {
        out.LineTo(b + r, r + c);
    }
    out.ArcToRadiusPoint(CQMAngle(kQMPi / 2.0), r, CQM2DPoint(b, width));
    out.LineTo(0.0, width);
    out.ArcToRadiusPoint(CQMAngle(kQMPi), r, CQM2DPoint(-r, r + c));
    if (c > 0.0) {
        out.LineTo(-r, r);
    }
    out.ArcToRadiusPoint(CQMAngle(-kQMPi / 2.0), r, CQM2DPoint(0.0, 0.0));
}

CCadPolyLine MakeCirclePath(double radius, double centreX, double centreY) {
    CCadPolyLine path;
    path.ResetToTranslation(centreX + radius, centreY);
    path.ArcToRadius(CQMAngle(kQMPi / 2.0), radius, -2.0 * radius, 0.0);
    path.ArcToRadius(CQMAngle(3.0 * kQMPi / 2.0), radius, 0.0, 0.0);
    return path;
}

void TranslateFrom(CBlockDescriptor& block, std::size_t first, double dx, double dy) {
    const CMatrix3D move = TyreTranslation(dx, dy);
    const std::vector<CCadEntity>& entities = block.GetEntities();
    for (std::size_t i = first; i < entities.size(); ++i) {
        const ECadKind kind = entities[i].GetKind();
        if (kind != eLine && kind != ePolyLine && kind != eArea) {
            block.TransformFrom(move, first);
            return;
        }
    }
    // A pure translation reads back the rotation angle -0, so TransformFrom moves line ends by
    // cos = 1 and sin = -0; paths take the matrix product.
    constexpr double c = 1.0;
    constexpr double s = -0.0;
    for (std::size_t i = first; i < entities.size(); ++i) {
        CCadEntity& entity = block.GetEntity(static_cast<int>(i));
        SCadGeometry& g = entity.GetGeometry();
        if (g.kind == eLine) {
            SCadLine& line = g.line;
            const double fromX = c * line.fromX - s * line.fromY + dx;
            line.fromY = s * line.fromX + c * line.fromY + dy;
            line.fromX = fromX;
            const double toX = c * line.toX - s * line.toY + dx;
            line.toY = s * line.toX + c * line.toY + dy;
            line.toX = toX;
            g.elevation = 0.0;
        } else if (g.kind == ePolyLine) {
            entity.GetPolyLine().Transform(move);
        } else {
            entity.GetArea().Transform(move);
        }
    }
}

bool DrawTyresPlan(const CSODefGadgetDataWheel& wheel, CBlockDescriptor& out, const SCadStyle& tyreStyle,
                   const SCadStyle& solidStyle, bool filled, const std::string& layer,
                   std::size_t labelFrom) {
    const std::size_t before = out.GetCount();
    out.Reserve(before + CountTyresPlanEntities(wheel));
    // Each tyre is drawn straight into out with the layer text; its mirror copies are copies of
    // the entities it added.
    CRoundedShapes shapes(out);
    for (const SSODefWheel& tyre : wheel.wheels) {
        const int kind = tyre.GetType();
        if (!IsFinite(tyre) || !IsDrawnKind(kind)) {
            continue;
        }
        const SCadStyle& style = kind <= 2 ? tyreStyle : solidStyle;
        const std::size_t first = out.GetCount();
        if (filled) {
            CCadPolyLine& outer = out.AddPolygonArea(style, layer, -1).GetOuter();
            BuildPlanPath(tyre, shapes, outer);
            outer.Close();  // as SetOuter would leave it
        } else {
            BuildPlanPath(tyre, shapes, out.AddPolyLine(-1.0, style, layer, -2, std::string()));
        }
        shapes.Added(first);
        if (kind == 1) {
            const double x = tyre.x;
            const double half = tyre.length / 2.0;
            const double y = tyre.y;
            out.AddLine(CQM2DPoint(x - half, y + 0.0), CQM2DPoint(x + half, y + 0.0), tyreStyle, layer);
            // The outer treads differ from the middle one in y alone: copies of it, moved across.
            for (const double v : {tyre.width / 4.0, -tyre.width / 4.0}) {
                SCadLine& tread = out.AddEntity(out.GetEntity(-1)).GetGeometry().line;
                tread.fromY = y + v;
                tread.toY = y + v;
            }
        }
        const int mirror = tyre.GetMirrorMode();
        if (mirror == 1 || mirror == 3) {
            AppendMovedCopies(out, first, 0.0, -2.0 * tyre.y);
        }
        if (mirror == 2 || mirror == 3) {
            AppendMovedCopies(out, first, -2.0 * tyre.x, 0.0);
        }
    }
    // What this call drew carries the layer text already.
    for (std::size_t i = labelFrom; i < before; ++i) {
        CCadEntity& entity = out.GetEntity(static_cast<int>(i));
        if (entity.GetLayerText() != layer) {
            entity.SetLayerText(layer);
        }
    }
    return true;
}

bool DrawTyresSide(const CSODefGadgetDataWheel& wheel, CBlockDescriptor& out, const CMatrix3D& placement,
                   const SCadStyle& tyreStyle, const SCadStyle& rimStyle, bool filled,
                   const std::string& layer) {
    std::vector<std::pair<float, float>> drawn;  // (x, diameter) already shown
    for (const SSODefWheel& tyre : wheel.wheels) {
        if (!IsFinite(tyre) || tyre.y < 0.0f) {
            continue;
        }
        // Only a drawn disc hides the tyres behind it: a kind without a side view leaves the place
        // to the next tyre of the same size.
        const int kind = tyre.GetType();
        if (kind != 1 && kind != 2) {
            continue;
        }
        bool seen = false;
        for (const auto& [x, d] : drawn) {
            seen = seen || (x == tyre.x && d == tyre.length);
        }
        if (seen) {
            continue;
        }
        drawn.emplace_back(tyre.x, tyre.length);
        const double d = tyre.length;
        const CCadPolyLine outer = MakeCirclePath(d / 2.0, tyre.x, 0.0);
        const CCadPolyLine inner = MakeCirclePath(kind == 1 ? d / 3.0 : d / 4.0, tyre.x, 0.0);
        CBlockDescriptor block;
        if (filled) {
            CCadArea& ring = block.AddPolygonArea(tyreStyle, std::string(), -1);
            ring.SetOuter(outer);
            ring.AddHole(inner);
            block.AddPolygonArea(rimStyle, std::string(), -1).SetOuter(inner);
        } else {
            block.AddPolyLine(-1.0, tyreStyle, layer, -2, std::string()) = outer;
        }
        out.AppendMoved(std::move(block));
    }
    const CPoint3D at = placement.GetTranslation();
    out.Transform(TyreTranslation(at.x, at.z));
    return true;
}
