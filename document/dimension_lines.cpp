// Dimension lines of the page drawings: two extension lines, a dimension line with an arrowhead at
// each end and the measured text, added to a drawing block in drawing units. A horizontal
// dimension carries its text centred on the line; a vertical one beside it, on the side away from
// what it measures, so that a wide text (feet and inches, two lines) never covers the drawing.
#include <cmath>
#include <numbers>

#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/cad_area.h"
#include "geometry/cad_polyline.h"
#include "geometry/matrix3d.h"
#include "geometry/qm_angles.h"
#include "geometry/qm_values.h"

namespace {

// Text centred vertically on its point, on an opaque white box; its width mode places it across.
constexpr std::uint32_t kMiddleOnWhite = 0x1800;
constexpr double kTextGap = 0.5;  // of the arrow length: between a vertical line and its text
constexpr std::int32_t kNoGroup = -1;

// A filled triangle `length` long and 2/3 of it wide, its tip on the point, pointing along `angle`.
void AddArrowhead(CBlockDescriptor& block, const SCadStyle& style, double x, double y, double angle,
                  double length) {
    CCadPolyLine path;
    path.LineTo(-length, length / 3.0);
    path.LineTo(-length, -length / 3.0);
    path.LineTo(0.0, 0.0);
    CMatrix3D placement;
    placement.SetIdentity();
    placement.Translate(x, y, 0.0);
    placement.RotateZ(WrapToZeroTwoPi(angle));
    path.Transform(placement);
    CCadArea& area = block.AddPolygonArea(style, std::string(), kNoGroup);
    area.SetOuter(path);
}

}  // namespace

void CZephraDoc::DrawDimension(const CQM2DPoint& a, const CQM2DPoint& b, const std::string& text,
                               CBlockDescriptor& block, double position, double textHeight,
                               double arrowLength) {
    const SCadStyle style(m_crAnnotation, 0);
    const std::string layer;
    const double theta = std::atan2(b.y - a.y, b.x - a.x);
    const double overshoot = position >= 0.0 ? arrowLength : -arrowLength;
    const double p = position;
    if (std::abs(a.x - b.x) > std::abs(a.y - b.y)) {
        block.AddLine(CQM2DPoint(a.x, a.y), CQM2DPoint(a.x, p + overshoot), style, layer, kNoGroup);
        block.AddLine(CQM2DPoint(b.x, b.y), CQM2DPoint(b.x, p + overshoot), style, layer, kNoGroup);
        block.AddLine(CQM2DPoint(a.x, p), CQM2DPoint(b.x, p), style, layer, kNoGroup);
        AddArrowhead(block, style, a.x, p, theta + std::numbers::pi, arrowLength);
        AddArrowhead(block, style, b.x, p, theta, arrowLength);
        block.AddText(textHeight, CQM2DPoint((a.x + b.x) / 2.0, p), 0.0, text, style, layer);
        block.GetEntity(static_cast<int>(block.GetCount()) - 1).SetFlags(kMiddleOnWhite);
        return;
    }
    block.AddLine(CQM2DPoint(a.x, a.y), CQM2DPoint(p + overshoot, a.y), style, layer, kNoGroup);
    block.AddLine(CQM2DPoint(b.x, b.y), CQM2DPoint(p + overshoot, b.y), style, layer, kNoGroup);
    block.AddLine(CQM2DPoint(p, a.y), CQM2DPoint(p, b.y), style, layer, kNoGroup);
    AddArrowhead(block, style, p, a.y, theta + std::numbers::pi, arrowLength);
    AddArrowhead(block, style, p, b.y, theta, arrowLength);
    // Beside the line, away from the measured points (the line's own side of the origin when it
    // runs through them).
    const bool outwardsRight = p != a.x ? p > a.x : p >= 0.0;
    const double gap = kTextGap * std::abs(arrowLength);
    const CQM2DPoint textAt(outwardsRight ? p + gap : p - gap, (a.y + b.y) / 2.0);
    if (outwardsRight) {
        block.AddTextLeft(textHeight, textAt, 0.0, text, style, layer);
    } else {
        block.AddTextAligned(textHeight, textAt, 0.0, text, style, layer);
    }
    block.GetEntity(static_cast<int>(block.GetCount()) - 1).SetFlags(kMiddleOnWhite);
}

void CZephraDoc::DrawDimensionXY(const std::string& text, CBlockDescriptor& block, double x1, double y1,
                                 double x2, double y2, double position, double textHeight,
                                 double arrowLength) {
    DrawDimension(CQM2DPoint(x1, y1), CQM2DPoint(x2, y2), text, block, position, textHeight, arrowLength);
}
