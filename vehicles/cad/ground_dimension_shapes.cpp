#include "vehicles/cad/ground_dimension_shapes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <numbers>

namespace ground_shapes {

namespace {

constexpr double kCornerTurn = std::numbers::pi * 30.0 / 180.0;

bool FootprintExtent(const CSODefGearGroup& set, CPoint2D& lo, CPoint2D& hi) {
    return set.GetWheelExtent(true, lo, hi);
}

double Direction(const CCadEntity& line) {
    const SCadLine& l = line.GetGeometry().line;
    return std::atan2(l.toY - l.fromY, l.toX - l.fromX);
}

double SignedTurn(double from, double to) {
    return std::remainder(to - from, 2.0 * std::numbers::pi);
}

}  // namespace

double EntryMargin(const CSODefSxeUserData& entry) {
    const float margin = entry.values[0];
    return margin == FLT_MAX || margin < 0.0f ? 0.0 : margin;
}

double EntryTolerance(const CSODefSxeUserData& entry) {
    const float tolerance = entry.values[3];
    return tolerance == FLT_MAX || tolerance < 0.0f ? 0.0 : tolerance;
}

bool IsShapeRequest(const CSODefSxeUserData& entry) {
    const int code = entry.code;
    const bool drawnCode =
        (code >= 10 && code <= 99) || (code >= 200 && code <= 249) || (code >= 300 && code <= 324);
    const SCadStyle& own = entry.label.style;
    const bool styled = !entry.subItemStyles.empty() || own.index >= 0 || own.mode >= 0;
    return drawnCode && entry.state != 0 && !entry.text.empty() && styled;
}

void AddWheelFootprint(double margin, const std::vector<CSODefGearGroup>& sets, SPartShape& out) {
    bool found = false;
    CPoint2D lo(DBL_MAX, DBL_MAX);
    CPoint2D hi(-DBL_MAX, -DBL_MAX);
    AccumulateWheelExtents(sets, found, lo, hi);
    if (!found) {
        return;
    }
    if (margin > 0.0) {
        lo.y -= margin;
        hi.y += margin;
    }
    out.shape.AddRectangle(CQM2DPoint(lo.x, lo.y), CQM2DPoint(hi.x, hi.y), SCadStyle(), std::string());
    for (const CQM2DPoint& corner :
         {CQM2DPoint(lo.x, lo.y), CQM2DPoint(hi.x, hi.y), CQM2DPoint(lo.x, hi.y), CQM2DPoint(hi.x, lo.y)}) {
        out.labelPoints.push_back(corner);
    }
}

void AddWheelTurningZones(double margin, const std::vector<CSODefGearGroup>& sets, SPartShape& out) {
    std::map<long, std::vector<double>> axleCentres;  // lateral centres by x in whole millimetres
    const SCadStyle style;
    const std::string layer;
    for (const CSODefGearGroup& set : sets) {
        CPoint2D lo;
        CPoint2D hi;
        if (!FootprintExtent(set, lo, hi)) {
            continue;
        }
        const double cx = (lo.x + hi.x) / 2.0;
        const double cy = (lo.y + hi.y) / 2.0;
        const double h = (hi.y - lo.y) / 2.0;
        const double m = margin;
        out.shape.AddArc(CQM2DPoint(cx + h, cy + m), CQM2DPoint(cx - h, cy + m), CQM2DPoint(cx, cy + h + m),
                         style, layer);
        if (m > 0.0) {
            out.shape.AddLine(CQM2DPoint(cx - h, cy - m), CQM2DPoint(cx - h, cy + m), style, layer);
        }
        out.shape.AddArc(CQM2DPoint(cx - h, cy - m), CQM2DPoint(cx + h, cy - m), CQM2DPoint(cx, cy - h - m),
                         style, layer);
        if (m > 0.0) {
            out.shape.AddLine(CQM2DPoint(cx + h, cy + m), CQM2DPoint(cx + h, cy - m), style, layer);
        }
        double a = cy > 0.0 ? 0.375 * std::numbers::pi : 1.375 * std::numbers::pi;
        for (int step = 0; step < 3; ++step) {
            out.labelPoints.emplace_back(cx + h * std::cos(a), cy + h * std::sin(a));
            a += std::numbers::pi / 8.0;
        }
        axleCentres[static_cast<long>(cx * 1000.0)].push_back(cy);
    }
    for (auto& [key, centres] : axleCentres) {
        if (centres.size() < 2) {
            continue;
        }
        std::sort(centres.begin(), centres.end());
        const double x = static_cast<double>(key) / 1000.0;
        out.shape.AddRectangle(CQM2DPoint(x - 0.02, centres.front()), CQM2DPoint(x + 0.02, centres.back()),
                               style, layer);
    }
}

void CloseDimensionOutline(CBlockDescriptor& outline, double tolerance, std::vector<CQM2DPoint>& points) {
    bool anyCircle = false;
    const CCadEntity* previous = nullptr;
    for (const CCadEntity& entity : outline.GetEntities()) {
        if (entity.GetKind() == eCircle) {
            const SCadCircle& c = entity.GetGeometry().circle;
            points.emplace_back(c.centreX, c.centreY);
            anyCircle = true;
        } else if (entity.GetKind() == eLine && previous != nullptr && previous->GetKind() == eLine &&
                   SignedTurn(Direction(*previous), Direction(entity)) > kCornerTurn) {
            points.push_back(entity.GetStartPoint());
        }
        previous = &entity;
    }
    if (anyCircle) {
        outline.RemoveKind(eCircle);
    }
    outline.CloseOutline();
    const double chord = tolerance > 0.0 ? tolerance / 3.0 : 0.01;
    outline = outline.Linearize(chord);
}

}  // namespace ground_shapes
