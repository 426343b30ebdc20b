// CCadArea: a filled region made of an outer path and holes, each a closed CCadPolyLine. The area owns
// all its paths by value. Conventions: see cad_polyline.h.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/cad_polyline.h"

class CCadArea {
public:
    CCadArea() = default;  // empty outer path, no holes

    // Outer path = a copy of the path, closed.
    void SetOuter(const CCadPolyLine& path);
    void SetOuter(CCadPolyLine&& path);
    void AddHole(const CCadPolyLine& path);
    // CCadPolyLine::Transform of the outer path and of every hole.
    void Transform(const CMatrix3D& transform);
    // m23 of every placement (outer path and holes) = z.
    void SetElevation(double z);
    // The outer path's extents; holes lie inside it.
    void AddToExtents(CQM2DPoint& minimum, CQM2DPoint& maximum) const;

    const CCadPolyLine& GetOuter() const { return m_outer; }
    CCadPolyLine& GetOuter() { return m_outer; }
    const std::vector<CCadPolyLine>& GetHoles() const { return m_holes; }
    std::vector<CCadPolyLine>& GetHoles() { return m_holes; }
    std::int32_t GetGroupId() const { return m_groupId; }
    void SetGroupId(std::int32_t groupId) { m_groupId = groupId; }

private:
    CCadPolyLine m_outer;                             // outer boundary, closed
    std::vector<CCadPolyLine> m_holes;                // closed paths inside the outer one
    std::int32_t m_groupId = CCadPolyLine::kNoGroup;  // carried with the area
};
