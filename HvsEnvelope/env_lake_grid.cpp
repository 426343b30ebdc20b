#include "HvsEnvelope/env_lake_grid.h"

#include <cmath>

#include "geometry/block_arc.h"

void SEnvCellBox::Widen(const SEnvCell& cell) {
    minX = std::min(minX, cell.x);
    minY = std::min(minY, cell.y);
    maxX = std::max(maxX, cell.x);
    maxY = std::max(maxY, cell.y);
}

CEnvLakeGrid::CEnvLakeGrid(const std::vector<SEnvSurface>* surfaces,
                           const std::vector<std::shared_ptr<const SEnvStrip>>* strips)
    : m_surfaces(surfaces),
      m_strips(strips),
      m_line(this),
      m_circle(this),
      m_ellipse(this),
      m_lakeLine(this),
      m_lakeCircle(this) {}

bool CEnvLakeGrid::SetGeometry(const CQM2DPoint& minimum, const CQM2DPoint& maximum, double cellSize,
                               EStore store) {
    if (!(cellSize > 0.0) || !std::isfinite(cellSize) || !minimum.IsFinite() || !maximum.IsFinite() ||
        minimum.x > maximum.x || minimum.y > maximum.y) {
        return false;
    }
    const double columns = std::trunc((maximum.x - minimum.x) / cellSize) + 2 * kMarginCells;
    const double rows = std::trunc((maximum.y - minimum.y) / cellSize) + 2 * kMarginCells;
    // Checked in double before any conversion, so no size overflows.
    if (!(columns <= kMaxSide) || !(rows <= kMaxSide)) {
        return false;
    }
    m_cellSize = cellSize;
    m_originX = minimum.x - kMarginCells * cellSize;
    m_originY = minimum.y - kMarginCells * cellSize;
    return Resize(static_cast<std::uint32_t>(columns), static_cast<std::uint32_t>(rows), store);
}

void CEnvLakeGrid::SetPose(const SEnvPose& pose) {
    m_pose = pose;
    m_sin = std::sin(pose.angle);
    m_cos = std::cos(pose.angle);
}

SEnvCell CEnvLakeGrid::WorldToCell(double x, double y) const {
    return {RoundToCell((x - m_originX) / m_cellSize), RoundToCell((y - m_originY) / m_cellSize)};
}

SEnvCell CEnvLakeGrid::PlaceToCell(double px, double py) const {
    return WorldToCell(m_pose.x + px * m_cos - py * m_sin, m_pose.y + px * m_sin + py * m_cos);
}

void CEnvLakeGrid::DrawLine(const SEnvCell& a, const SEnvCell& b) {
    m_line.SetEnds(a.x, a.y, b.x, b.y);
    m_line.Draw();
}

void CEnvLakeGrid::DrawLakeLine(const SEnvCell& a, const SEnvCell& b) {
    m_lakeLine.SetEnds(a.x, a.y, b.x, b.y);
    m_lakeLine.Draw();
}

void CEnvLakeGrid::DrawArc(double sx, double sy, double tx, double ty, double ex, double ey, bool lake) {
    CBlockDescriptorArc arc(SCadArc{sx, sy, tx, ty, ex, ey});
    if (!arc.IsValid()) {
        return;
    }
    if (arc.IsFullCircle()) {
        // Start and end are one cell: drawn as one arc it would set that cell only.
        const CQM2DPoint centre = arc.GetCenter();
        DrawCircle(centre.x, centre.y, arc.GetRadius(), lake);
        return;
    }
    arc.MakeCounterClockwise();
    const CQM2DPoint start = arc.GetStartPoint();
    const CQM2DPoint end = arc.GetEndPoint();
    const CQM2DPoint centre = arc.GetCenter();
    const double radiusCells = arc.GetRadius() / m_cellSize;
    if (!(radiusCells <= CEnvConic::kMaxConicRadius)) {
        // Beyond the integer rasterizer's range: chords of the arc, within a thousandth of a cell.
        const double startAngle = std::atan2(start.y - centre.y, start.x - centre.x);
        const double endAngle = std::atan2(end.y - centre.y, end.x - centre.x);
        const SEnvCell c = PlaceToCell(centre.x, centre.y);
        m_ellipse.Set(c.x, c.y, radiusCells, radiusCells, m_pose.angle, startAngle, endAngle, 0.001);
        m_ellipse.Draw();
        return;
    }
    const SEnvCell s = PlaceToCell(start.x, start.y);
    const SEnvCell e = PlaceToCell(end.x, end.y);
    const SEnvCell c = PlaceToCell(centre.x, centre.y);
    CAEnvCircle& circle = lake ? m_lakeCircle : m_circle;
    circle.SetArc(s.x - c.x, s.y - c.y, e.x - c.x, e.y - c.y, c.x, c.y, start.x / m_cellSize,
                  start.y / m_cellSize, end.x / m_cellSize, end.y / m_cellSize, centre.x / m_cellSize,
                  centre.y / m_cellSize);
    circle.Draw();
}

void CEnvLakeGrid::DrawCircle(double cx, double cy, double r, bool lake) {
    DrawArc(cx + r, cy, cx, cy + r, cx, cy - r, lake);
    DrawArc(cx - r, cy, cx, cy - r, cx, cy + r, lake);
}

void CEnvLakeGrid::DrawEntity(const CCadEntity& entity) {
    const SCadGeometry& g = entity.GetGeometry();
    switch (g.kind) {
        case eLine:
            DrawLine(PlaceToCell(g.line.fromX, g.line.fromY), PlaceToCell(g.line.toX, g.line.toY));
            break;
        case eArc:
            DrawArc(g.arc.startX, g.arc.startY, g.arc.throughX, g.arc.throughY, g.arc.endX, g.arc.endY,
                    false);
            break;
        case eEllipse: {
            const SEnvCell c = PlaceToCell(g.ellipse.centreX, g.ellipse.centreY);
            m_ellipse.Set(c.x, c.y, g.ellipse.majorRadius / m_cellSize, g.ellipse.minorRadius / m_cellSize,
                          g.ellipse.axisAngle + m_pose.angle, g.ellipse.startAngle, g.ellipse.endAngle,
                          0.001);
            m_ellipse.Draw();
            break;
        }
        case eCircle:
            DrawCircle(g.circle.centreX, g.circle.centreY, g.circle.radius, false);
            break;
        default:
            break;
    }
}

void CEnvLakeGrid::DrawLakeEntity(const CCadEntity& entity) {
    const SCadGeometry& g = entity.GetGeometry();
    if (g.kind == eLine) {
        DrawLakeLine(PlaceToCell(g.line.fromX, g.line.fromY), PlaceToCell(g.line.toX, g.line.toY));
    } else if (g.kind == eArc) {
        DrawArc(g.arc.startX, g.arc.startY, g.arc.throughX, g.arc.throughY, g.arc.endX, g.arc.endY, true);
    }
}

void CEnvLakeGrid::DrawSweepLines(const SEnvSurface& surface, std::size_t poseIndex, bool lake) {
    const std::vector<SEnvPose>& poses = *surface.poses;
    if (poseIndex + 1 >= poses.size() || surface.sweepPoints->empty()) {
        return;
    }
    const SEnvPose here = poses[poseIndex];
    for (const SEnvPoint& p : *surface.sweepPoints) {
        SetPose(here);
        const SEnvCell from = PlaceToCell(p.x, p.y);
        SetPose(poses[poseIndex + 1]);
        const SEnvCell to = PlaceToCell(p.x, p.y);
        lake ? DrawLakeLine(from, to) : DrawLine(from, to);
    }
    SetPose(here);
}

void CEnvLakeGrid::DrawStrip(const SEnvStrip& strip) {
    if (strip.size() <= 3) {
        return;
    }
    SEnvCell previous1;
    SEnvCell previous2;
    for (std::size_t n = 0; n < strip.size(); ++n) {
        const SEnvCell p1 = WorldToCell(strip[n].x1, strip[n].y1);
        const SEnvCell p2 = WorldToCell(strip[n].x2, strip[n].y2);
        if (n == 0 || n + 1 == strip.size()) {
            DrawLine(p1, p2);
        }
        if (n > 0) {
            DrawLine(previous1, p1);
            DrawLine(previous2, p2);
            if ((strip[n].flags & SEnvSurfacePoints::kDrawCrossSection) != 0) {
                DrawLine(p1, p2);
            }
        }
        previous1 = p1;
        previous2 = p2;
    }
}

void CEnvLakeGrid::DrawLakeStrip(const SEnvStrip& strip) {
    if (strip.size() <= 3) {
        return;
    }
    SEnvCell previous1;
    SEnvCell previous2;
    for (std::size_t n = 0; n < strip.size(); ++n) {
        const SEnvCell p1 = WorldToCell(strip[n].x1, strip[n].y1);
        const SEnvCell p2 = WorldToCell(strip[n].x2, strip[n].y2);
        DrawLakeLine(p1, p2);
        if (n > 0) {
            DrawLakeLine(previous1, p1);
            DrawLakeLine(previous2, p2);
            const auto longer = [](const SEnvCell& a, const SEnvCell& b) {
                return std::abs(b.x - a.x) > 1 || std::abs(b.y - a.y) > 1;
            };
            if (longer(previous1, p1) || longer(previous2, p2)) {
                DrawLakeLine({(previous1.x + p1.x) / 2, (previous1.y + p1.y) / 2},
                             {(previous2.x + p2.x) / 2, (previous2.y + p2.y) / 2});
            }
        }
        previous1 = p1;
        previous2 = p2;
    }
}

void CEnvLakeGrid::DrawLakeShapes(CEnvMemoryGuard& guard) {
    for (const SEnvSurface& surface : *m_surfaces) {
        const std::vector<SEnvPose>& poses = *surface.poses;
        for (std::size_t j = 0; j < poses.size(); ++j) {
            SetPose(poses[j]);
            for (const CCadEntity& entity : surface.shape->GetEntities()) {
                DrawLakeEntity(entity);
            }
            DrawSweepLines(surface, j, true);
            if (!guard.EnvMemoryAvailable()) {
                if (guard.WatchesVirtual()) {
                    throw CEnvException("AEnvLakeGrid", 369);
                }
                guard.EnvMemoryFallback();
            }
        }
    }
    for (const auto& strip : *m_strips) {
        DrawLakeStrip(*strip);
    }
}
