/*
 * Draws a tow-bar from its length and width alone. The draw calls build the bar in its own frame:
 * DrawTowbar draws the strip, and in mode 4 DrawTowbarBlockReference draws two template inserts.
 * The views then move the result by Placement, the plan matrix of the first axle group.
 * GetLayerDrawings and GetPartMatrices hand out the unplaced block and that matrix as a pair.
 * GetPartShape and IsPointInside give no shape and no hit.
 */
#include "vehicles/cad/cad_towbar.h"

#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/entity_ref.h"

// The read-only form gives the base no modifiable calculation object; the other form passes the
// same object for both roles.
CSODefCadTowbar::CSODefCadTowbar(const CSODefCalcTowbar& calc)
    : CSODefCadGroundVehicle(calc, nullptr), m_towbar(&calc) {}

CSODefCadTowbar::CSODefCadTowbar(CSODefCalcTowbar& calc)
    : CSODefCadGroundVehicle(calc, &calc), m_towbar(&calc) {}

const CMatrix3D& CSODefCadTowbar::Placement() const {
    // Without axle groups the identity is used. The static keeps the returned reference valid
    // after the call.
    static const CMatrix3D identity;
    const std::vector<SAxleGroupPose>& groups = m_towbar->GetGroups();
    return groups.empty() ? identity : groups.front().plan();
}

// For example, length 2 and width 0.4 (r 0.2) trace (0, 0.2), a line to (2, 0.2), a half round
// through (2.2, 0) to (2, -0.2), a line back to (0, -0.2), and a half round through (-0.2, 0) to
// the start.
CCadPolyLine CSODefCadTowbar::MakeStripContour() const {
    const double length = Data().GetLength();
    const double r = Data().GetWidthValue() / 2.0;
    // Segment points are relative to the start point (0, r).
    CCadPolyLine strip;
    strip.ResetToTranslation(0.0, r);
    strip.LineToPoint(CQM2DPoint(length, 0.0));
    strip.ArcToPoints(CQM2DPoint(length + r, -r), CQM2DPoint(length, -2.0 * r));
    strip.LineToPoint(CQM2DPoint(0.0, -2.0 * r));
    strip.ArcToPoints(CQM2DPoint(-r, -r), CQM2DPoint(0.0, 0.0));
    return strip;
}

bool CSODefCadTowbar::DrawTowbar(CBlockDescriptor& block, bool outlineOnly) const {
    // Without a ready drawing state nothing is drawn, yet success is reported, so the views still
    // apply the placement.
    if (!IsReady()) {
        return true;
    }
    const std::string& layer = LayerName();
    // Each part is added straight to the block: only the entities added take the block's flag word.
    if (!outlineOnly && IsActive(style_key::kFill)) {
        CCadPolyLine contour = MakeStripContour();
        contour.Close();
        block.AddPolygonArea(Style(style_key::kFill), layer, -1).SetOuter(std::move(contour));
    }
    // The outline is drawn whenever the outline pen has a fill, even with outlineOnly. It stays
    // open and takes the display attributes' size, style, code and text rather than a style key.
    if (OutlinePen().HasFill()) {
        const SSODefDisplayAttr& display = Attr().m_display;
        block.AddPolyLine(display.size, display.style, layer, display.code, display.text) =
            MakeStripContour();
    }
    if (!outlineOnly) {
        const double length = Data().GetLength();
        if (IsActive(style_key::kDetail)) {
            // The coupling mark is a small circle at the bar's far end.
            block.AddCircle(0.02, CQM2DPoint(length, 0.0), Style(style_key::kDetail), layer);
        }
        if (IsActive(style_key::kExtra)) {
            // The name label sits at mid-length, with a height of half the width.
            block.AddText(Data().GetWidthValue() / 2.0, CQM2DPoint(length / 2.0, 0.0), 0.0,
                          Data().GetTypeName(), Style(style_key::kExtra), layer);
        }
    }
    return true;
}

bool CSODefCadTowbar::DrawTowbarBlockReference(CBlockDescriptor& block) const {
    const double length = Data().GetLength();
    // The across scale comes from the symbols' drawn width: a bar 0.32 wide gives 0.32 / 0.16 = 2.
    const double across = Data().GetWidthValue() / kSymbolWidth;
    // Every tow-bar code shares the symbols of the tow-bar base id.
    const CVehHandle templateHandle(Data().m_objectInfo.Handle.GetBaseId());
    CMatrix3D scale;
    // The bar symbol is stretched along x over the length less 0.18. For example, length 2 gives
    // 1.82, and the end symbol is then inserted at x 1.82, moved but not scaled.
    scale.Set(0, 0, length - kEndSymbolLength);
    scale.Set(1, 1, across);
    scale.Set(2, 2, across);
    scale.MarkStale();
    block.AddInsertMatrix(scale, CSODefEntityRef(templateHandle, kBarSymbol, drawing_view::kBlockSet),
                          std::string(), Style(style_key::kBlockSet));
    block.AddInsertMatrix(CMatrix3D(CPoint3D(length - kEndSymbolLength, 0.0, 0.0)),
                          CSODefEntityRef(templateHandle, kEndSymbol, drawing_view::kBlockSet), std::string(),
                          Style(style_key::kBlockSet));
    return true;
}

bool CSODefCadTowbar::GetLayerDrawings(CCadBlockList& out) const {
    // A new block is appended before drawing, so the list gains one entry even when drawing fails.
    out.push_back(std::make_shared<CBlockDescriptor>());
    return CurrentMode() == 4 ? DrawTowbarBlockReference(*out.back()) : DrawTowbar(*out.back(), false);
}

bool CSODefCadTowbar::GetPartMatrices(std::vector<CMatrix3D>& out) const {
    out.push_back(Placement());
    return true;
}

bool CSODefCadTowbar::DrawView(CBlockDescriptor& target, bool expand) const {
    (void)expand;
    const bool drawn = CurrentMode() == 4 ? DrawTowbarBlockReference(target) : DrawTowbar(target, false);
    if (!drawn) {
        return false;
    }
    // The whole target is moved, including any entities it held before the call.
    target.Transform(Placement());
    return true;
}

bool CSODefCadTowbar::AppendFullView(CBlockDescriptor& target, bool expand) const {
    (void)expand;
    // Only entities from the old count on are placed, so what the target already held stays where
    // it was.
    const std::size_t first = target.GetCount();
    const bool drawn = CurrentMode() == 4 ? DrawTowbarBlockReference(target) : DrawTowbar(target, false);
    if (!drawn) {
        return false;
    }
    target.TransformFrom(Placement(), first);
    return true;
}

bool CSODefCadTowbar::DrawOutline(CBlockDescriptor& target) const {
    if (!DrawTowbar(target, true)) {
        return false;
    }
    target.Transform(Placement());
    return true;
}

bool CSODefCadTowbar::GetPartShape(const int& part, const CSODefSxeUserData& entry,
                                   const CSim5Envelope* context, SPartShape& out) {
    (void)part;
    (void)entry;
    (void)context;
    (void)out;
    // No shape is written, yet success is reported.
    return true;
}

bool CSODefCadTowbar::IsPointInside(const CQM2DPoint& point) const {
    (void)point;
    return false;
}
