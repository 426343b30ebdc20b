#include "vehicles/cad/elevation_drawing.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/entity_ref.h"

namespace {

// The stored view, expanded (false when it is empty) or as an insert of it.
bool AddStoredView(const CSODefDataBase& data, int element, int view, bool expand, CBlockDescriptor& block) {
    if (!expand) {
        block.AddInsertMatrix(CMatrix3D(), CSODefEntityRef(data.m_objectInfo.Handle, element, view),
                              std::string(), SCadStyle());
        return true;
    }
    block = data.GetDrawing(element, view);
    return !block.IsEmpty();
}

}  // namespace

bool DrawStoredElevation(const CSODefDataBase& data, int element, const SElevationStyles& styles, bool expand,
                         CBlockDescriptor& target) {
    CBlockDescriptor outline;
    if (!AddStoredView(data, element, drawing_view::kOutline, expand, outline)) {
        return false;
    }
    outline.SetPenStyle(styles.outline);
    CBlockDescriptor details;
    if (styles.detail.HasFill()) {
        if (!AddStoredView(data, element, drawing_view::kDetails, expand, details)) {
            return false;
        }
        details.SetPenStyle(styles.detail);
    }
    CBlockDescriptor fill;
    if (styles.fill.HasFill()) {
        const CCadPolyLine& path = data.GetDrawingPolylines(element, drawing_view::kFill);
        if (path.GetSegmentCount() == 0) {
            return false;
        }
        CCadPolyLine outer = path;
        outer.Close();
        fill.AddPolygonArea(styles.fill, std::string(), -1).SetOuter(outer);
    }
    target.AppendMoved(std::move(fill));
    target.AppendMoved(std::move(details));
    target.AppendMoved(std::move(outline));
    return true;
}

void PlaceSideElevation(const CMatrix3D& body, CBlockDescriptor& target) {
    double pitch = body.GetAngleY();
    if (std::fabs(body.GetAngleZ()) < std::numbers::pi / 2.0) {
        target.Mirror(CBlockDescriptor::eMirrorAtYAxis);
        pitch = -pitch;
    }
    const CPoint3D at = body.GetTranslation();
    CMatrix3D place;
    place.ResetToTranslation(at.x, at.z);
    place.RotateZ(pitch);
    target.Transform(place);
}
