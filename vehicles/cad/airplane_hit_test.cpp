// Whether a point lies inside the airplane: the box of its stored plan outline, placed by the body
// matrix of the current pose.
#include "geometry/box2d.h"
#include "geometry/plane_distance.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/library/drawing_numbers.h"

bool CSODefCadAirplane::IsPointInside(const CQM2DPoint& point) const {
    SBox2D box;  // the single point (0, 0) unless the plan outline gives its extent
    if (Data().m_drawings.Contains(drawing_element::kPlan, drawing_view::kOutline)) {
        Data().m_drawings.Find(drawing_element::kPlan, drawing_view::kOutline).GetExtent2D(box);
    }
    std::vector<CPoint2D> polygon = box.ToPolygon();
    TransformPoints(polygon, Pose().body);
    return plane::InsideOutline(CPoint2D(point.x, point.y), polygon);
}
