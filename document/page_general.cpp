// The general page of an airplane: the plan view (with the front and side elevations when the data
// holds them) and its overall dimensions, above the airplane data table.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "document/readable_texts.h"
#include "document/view_clearance.h"
#include "document/vpe_painter.h"
#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/matrix3d.h"
#include "geometry/unit_client.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/data_airplane.h"

namespace {

constexpr std::uint64_t kHasSideElevation = 0x400000;
constexpr std::uint64_t kHasFrontElevation = 0x800000;
constexpr double kDimensionTextPoints = -10.0;  // negative: a size in points
constexpr int kValuePart = 16;
constexpr std::size_t kDimensionEntities = 6;  // three lines, two arrowheads and the text
constexpr std::size_t kAnnotationLines = 1;    // the ground line under the front and side view
constexpr double kChordShare = 0.1;            // arcs as chords within this share of the gap
constexpr int kMaxClearingSteps = 400;         // half gaps a view moves at most to stand clear

// The box of all entities; false for a block that draws nothing (its box would be +-DBL_MAX).
bool Extents(const CBlockDescriptor& block, SQMExtent2D& extents) {
    if (block.IsEmpty()) {
        return false;
    }
    block.GetExtents(extents.minimum, extents.maximum);
    return std::isfinite(extents.minimum.x) && std::isfinite(extents.maximum.x) &&
           extents.minimum.x <= extents.maximum.x && extents.minimum.y <= extents.maximum.y;
}

void Rotate(CBlockDescriptor& block, double angle) {
    CMatrix3D rotation;
    rotation.SetIdentity();
    rotation.RotateZ(angle);
    block.Transform(rotation);
}

// Widens the box by the entities from `first` to the end of the block, as the painter's fit counts
// them without their texts (it measures those itself).
void Widen(const CBlockDescriptor& block, std::size_t first, SQMExtent2D& box) {
    for (std::size_t i = first; i < block.GetCount(); ++i) {
        CVpePainter::AddToFitBox(block.GetEntity(static_cast<int>(i)), box.minimum, box.maximum);
    }
}

// The tail heights the library knows (a height it lacks is stored as 0), the empty one first, one
// per line; "-" when it knows neither.
std::string TailHeightsText(double empty, double full) {
    std::string text;
    for (const double height : {empty, full}) {
        if (height != 0.0) {
            text += (text.empty() ? "" : "\\n") + FormatLength(0, height);
        }
    }
    return text.empty() ? std::string("-") : text;
}

// Moves the entities from `first` to the end of the block.
void MoveFrom(CBlockDescriptor& block, std::size_t first, double dx, double dy) {
    CMatrix3D move;
    move.ResetToTranslation(dx, dy);
    block.TransformFrom(move, first);
}

// Moves the view from `first` to the end of the block to the right, in steps of half the gap,
// until it keeps the gap (the arrow length) to every view placed before it, for long and narrow
// types (a side view under the plan's tailplane) and short and wide ones (under a wing tip) alike;
// then adds it to the placed views.
void KeepViewClear(CBlockDescriptor& page, std::size_t first, std::vector<CViewShape>& placed, double gap) {
    CViewShape view(page, first, page.GetCount(), gap * kChordShare);
    const auto clear = [&] {
        return std::all_of(placed.begin(), placed.end(),
                           [&](const CViewShape& other) { return view.IsClearOf(other, gap); });
    };
    double moved = 0.0;
    for (int step = 0; step < kMaxClearingSteps && gap > 0.0 && !clear(); ++step) {
        view.Move(gap / 2.0, 0.0);
        moved += gap / 2.0;
    }
    if (moved > 0.0) {
        MoveFrom(page, first, moved, 0.0);
    }
    placed.push_back(std::move(view));
}

}  // namespace

bool CZephraDoc::BuildGeneralPage(CBlockDescriptor& page, CVpeTable& table) {
    const auto* data =
        m_airplanes.empty() ? nullptr : dynamic_cast<const CSODefDataAirplane*>(m_airplanes.front().get());
    if (data == nullptr) {
        return BuildAirplaneDataTable(table, false);
    }
    {
        CSODefCalcAirplane calc(*data, 1);
        ApplyAirplaneStyles(calc);
        CSODefCadAirplane cad(&calc);
        CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
        // The default style with the annotation colour's index as first code; its pen is the
        // annotation colour too, as the dimension lines' is, so ground lines print in that colour.
        SCadStyle annotationStyle;
        annotationStyle.code1 = ColorIndex(m_crAnnotation);
        annotationStyle.colour = m_crAnnotation;

        attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
        CBlockDescriptor plan;
        cad.DrawView(plan, true);
        const double arrow = data->GetValue(10, kValuePart) / 30.0;
        const std::uint64_t flags = data->m_objectInfo.Flags;
        const bool threeViews = (flags & kHasSideElevation) != 0 && (flags & kHasFrontElevation) != 0;

        if (threeViews) {
            // The three views are drawn and measured first; then each goes into the page, which is
            // reserved for all of them, and its annotations are added behind it in the page and
            // moved with it, so no view block grows (and moves its entities) for its dimensions.
            Rotate(plan, std::numbers::pi / 2.0);
            SQMExtent2D e1;
            const bool planMeasured = Extents(plan, e1);
            if (!planMeasured) {
                e1 = {CQM2DPoint(0.0, 0.0), CQM2DPoint(0.0, 0.0)};
            }

            attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModeFront);
            CBlockDescriptor front;
            cad.DrawView(front, true);
            SQMExtent2D e2;
            const bool frontShown = Extents(front, e2);
            CQM2DPoint g2min;
            CQM2DPoint g2max;
            if (frontShown) {
                front.GetGeometryExtents(g2min, g2max);
            }

            attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModeSide);
            CBlockDescriptor side;
            cad.DrawView(side, true);
            side.MirrorTo(CBlockDescriptor::eMirrorAtYAxis, side);  // in place
            SQMExtent2D e3;
            const bool sideShown = Extents(side, e3);

            // The views in order plan, front, side, each followed by its annotations.
            const std::size_t room = plan.GetCount() + front.GetCount() + side.GetCount() +
                                     3 * kDimensionEntities + 2 * kAnnotationLines;
            // The page's box (without texts, as the painter fits it) is the plan's widened by each
            // later part once it is in place; it is handed on when the plan was measured and the
            // page held nothing before.
            const bool boxKnown = planMeasured && page.IsEmpty();
            SQMExtent2D box{CQM2DPoint(DBL_MAX, DBL_MAX), CQM2DPoint(-DBL_MAX, -DBL_MAX)};
            if (page.IsEmpty()) {
                page.Clear(room);
            } else {
                page.Reserve(page.GetCount() + room);
            }
            const std::size_t planStart = page.GetCount();
            page.AppendMoved(std::move(plan));
            Widen(page, planStart, box);
            if (planMeasured) {
                const std::size_t first = page.GetCount();
                DrawDimensionXY(FormatLength(0, data->GetValue(10, kValuePart)), page, 0.0, e1.minimum.y, 0.0,
                                e1.maximum.y, 1.2 * e1.minimum.x, kDimensionTextPoints, arrow);
                Widen(page, first, box);
            }
            // The views placed so far, each with its annotations, for the later ones to keep clear of.
            std::vector<CViewShape> placed;
            placed.emplace_back(page, planStart, page.GetCount(), arrow * kChordShare);
            if (frontShown) {
                const std::size_t first = page.GetCount();
                page.AppendMoved(std::move(front));
                page.AddLineXY(annotationStyle, std::string(), 0.8 * e2.minimum.x, 0.0, 0.8 * e2.maximum.x,
                               0.0);
                DrawDimensionXY(FormatLength(0, 2.0 * data->GetValue(18, kValuePart)), page, e2.minimum.x,
                                1.3 * g2min.y, e2.maximum.x, 1.3 * g2min.y, 1.2 * e2.maximum.y,
                                kDimensionTextPoints, arrow);
                MoveFrom(page, first, 1.8 * e1.maximum.x, e1.maximum.y - 1.2 * e2.maximum.y);
                KeepViewClear(page, first, placed, arrow);
                Widen(page, first, box);
            }
            if (sideShown) {
                const double full = data->m_secondBlock.GetFloat(airplane_second::kTailHeightFull);
                const double empty = data->m_secondBlock.GetFloat(airplane_second::kTailHeightEmpty);
                const std::size_t first = page.GetCount();
                page.AppendMoved(std::move(side));
                page.AddLineXY(annotationStyle, std::string(), e3.minimum.x, 0.0, 1.06 * e3.maximum.x, 0.0);
                DrawDimensionXY(TailHeightsText(empty, full), page, 1.06 * e3.maximum.x, 0.0,
                                1.06 * e3.maximum.x, e3.maximum.y, 1.2 * e3.maximum.x, kDimensionTextPoints,
                                arrow);
                MoveFrom(page, first, 1.9 * e1.maximum.x, 0.9 * e1.minimum.y);
                KeepViewClear(page, first, placed, arrow);
                Widen(page, first, box);
            }
            if (boxKnown) {
                KeepDrawingBox(page, box.GetMin(), box.GetMax());
            }
        } else {
            Rotate(plan, std::numbers::pi);
            TurnTextsUpright(plan);
            SQMExtent2D e;
            if (Extents(plan, e)) {
                DrawDimensionXY(FormatLength(0, data->GetValue(10, kValuePart)), plan, e.minimum.x, 0.0,
                                e.maximum.x, 0.0, 1.1 * e.maximum.y, kDimensionTextPoints, arrow);
                const double wx = data->GetValue(19, kValuePart);
                const double wy = data->GetValue(18, kValuePart);
                DrawDimensionXY(FormatLength(0, 2.0 * wy), plan, -wx, wy, -wx, -wy, 1.3 * e.maximum.x,
                                kDimensionTextPoints, arrow);
            }
            page = std::move(plan);
        }
    }
    return BuildAirplaneDataTable(table, false);
}
