/*
 * Tells a CMarkPlacer which parts of a drawing block its marks must avoid. For texts, the print
 * engine measures four corners, which works only when a document is given. For filled areas whose
 * colour is not in `standOn`, the bounding box is used. A separate pass hands the flattened
 * outlines of areas filled with one colour to the placer as shapes for discs to stay off.
 */
#include "document/mark_clearance.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <optional>

#include "document/vpe_engine.h"
#include "document/vpe_painter.h"

void KeepMarksOffDetails(const CBlockDescriptor& drawing, const std::vector<std::uint32_t>& standOn,
                         printengine::PrintDocument* document, CMarkPlacer& placer) {
    // Without a document no engine exists, so every text is skipped instead of measured.
    std::optional<CVpeDocumentEngine> engine;
    if (document != nullptr) {
        engine.emplace(*document);
    }
    for (const CCadEntity& entity : drawing.GetEntities()) {
        std::array<CQM2DPoint, 4> corners;
        if (entity.GetKind() == eText) {
            if (!engine || !CVpePainter::DrawingTextCorners(*engine, entity, corners)) {
                continue;
            }
        } else if (entity.GetKind() == eArea && entity.GetFillStyle().HasFill() &&
                   std::find(standOn.begin(), standOn.end(), entity.GetFillStyle().GetColour()) ==
                       standOn.end()) {
            // The extreme start values are replaced by the first extents the entity adds.
            CQM2DPoint low(DBL_MAX, DBL_MAX);
            CQM2DPoint high(-DBL_MAX, -DBL_MAX);
            entity.AddToExtents(low, high);
            // The corners run low-left, low-right, high-right, high-left, the order the text
            // corners are handed over in.
            corners = {low, CQM2DPoint(high.x, low.y), high, CQM2DPoint(low.x, high.y)};
        } else {
            continue;
        }
        placer.KeepClear({CPoint2D(corners[0].x, corners[0].y), CPoint2D(corners[1].x, corners[1].y),
                          CPoint2D(corners[2].x, corners[2].y), CPoint2D(corners[3].x, corners[3].y)});
    }
}

void KeepMarksOffShapes(const CBlockDescriptor& drawing, std::uint32_t fill, double tolerance,
                        CMarkPlacer& placer) {
    for (const CCadEntity& entity : drawing.GetEntities()) {
        if (entity.GetKind() == eArea && entity.GetFillStyle().HasFill() &&
            entity.GetFillStyle().GetColour() == fill) {
            // A smaller tolerance flattens curved outlines into more, shorter segments.
            placer.KeepDiscsOff(entity.GetArea().GetOuter().Flatten(tolerance));
        }
    }
}
