#include "geometry/cad_area.h"

#include <utility>

void CCadArea::SetOuter(const CCadPolyLine& path) {
    m_outer = path;
    m_outer.Close();
}

void CCadArea::SetOuter(CCadPolyLine&& path) {
    m_outer = std::move(path);
    m_outer.Close();
}

void CCadArea::AddHole(const CCadPolyLine& path) {
    m_holes.push_back(path);
}

void CCadArea::Transform(const CMatrix3D& transform) {
    m_outer.Transform(transform);
    for (CCadPolyLine& hole : m_holes) {
        hole.Transform(transform);
    }
}

void CCadArea::SetElevation(double z) {
    m_outer.Set(2, 3, z);
    for (CCadPolyLine& hole : m_holes) {
        hole.Set(2, 3, z);
    }
}

void CCadArea::AddToExtents(CQM2DPoint& minimum, CQM2DPoint& maximum) const {
    m_outer.AddToExtents(minimum, maximum);
}
