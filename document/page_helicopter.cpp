// The helicopter page: the plan view (with both elevations when the data holds them) and its overall
// dimensions above the helicopter data table. The drawing itself comes from the helicopter view
// drawer the document is given.
#include <cmath>
#include <numbers>
#include <utility>

#include "document/data_sheet_format.h"
#include "document/readable_texts.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/matrix3d.h"
#include "geometry/unit_client.h"
#include "geometry/unit_server.h"
#include "vehicles/calc/calc_helicopter.h"
#include "vehicles/library/data_helicopter.h"

namespace {

constexpr std::uint64_t kHasSideElevation = 0x400000;
constexpr std::uint64_t kHasFrontElevation = 0x800000;
constexpr double kDimensionTextPoints = -10.0;
constexpr unsigned kNoUnitSuffix = 0x1000;
constexpr COLORREF kHeaderBackground = 0xE6E6E6;

bool Extents(const CBlockDescriptor& block, CQM2DPoint& min, CQM2DPoint& max) {
    if (block.IsEmpty()) {
        return false;
    }
    block.GetExtents(min, max);
    return std::isfinite(min.x) && std::isfinite(max.x) && min.x <= max.x && min.y <= max.y;
}

void Rotate(CBlockDescriptor& block, double angle) {
    CMatrix3D rotation;
    rotation.SetIdentity();
    rotation.RotateZ(angle);
    block.Transform(rotation);
}

void Move(CBlockDescriptor& block, double dx, double dy) {
    CMatrix3D move;
    move.ResetToTranslation(dx, dy);
    block.Transform(move);
}

double BlockValue(const CSODefDataHelicopter& data, std::size_t offset) {
    return data.m_block.GetFloat(offset);
}

}  // namespace

// Returns true with an empty table when there is no helicopter. Rows are written top-down through
// the shared `row` counter, and each group heading gets the next number as its key. Only after all
// rows exist are the headings looked up by that number and merged to the last column.
bool CZephraDoc::BuildHelicopterTable(CVpeTable& table) {
    if (!m_helicopter) {
        return true;
    }
    const CSODefDataHelicopter& data = *m_helicopter;
    const std::string designator = IcaoDesignatorText(data);
    // Chooses between the wheel rows (wheel base and track) and the skid rows (skid length and
    // width from the gear extent).
    const bool onWheels = data.HasWheels();

    // Lengths carry no unit text of their own (kNoUnitSuffix). The unit stands once, as column 1's
    // default text.
    table.SetHeadings(0, 2);
    table.Column(0).border = 15;
    table.Column(1).border = 13;
    table.Column(1).alignment = 3;
    table.Column(1).defaultText = "(" + GetLengthUnitAbbreviation() + ")";
    table.Column(2).alignment = 3;

    int row = 0;
    unsigned header = 0;
    const auto addHeader = [&](const std::string& text) {
        SVpeTableCell& cell = table.Cell(row, 0);
        cell.text = text;
        cell.border = 2;
        cell.styleFlags |= 1;
        cell.background = kHeaderBackground;
        cell.backgroundSet = 1;
        cell.key = std::to_string(header++);
        table.Cell(row, 2).text = " ";
        table.SetGroupHeading(static_cast<std::size_t>(row), 1);
        ++row;
    };
    const auto addLength = [&](const std::string& label, double metres) {
        table.Cell(row, 0).text = label;
        table.Cell(row, 2).text = FormatLength(kNoUnitSuffix, metres);
        ++row;
    };

    // The classification group appears only when there is a designator. Headings are then numbered
    // 0 "Classification" and 1 "Main dimensions"; without a designator, "Main dimensions" is
    // heading 0.
    if (!designator.empty()) {
        addHeader("Classification");
        table.Cell(row, 0).text = "ICAO Designator";
        table.Cell(row, 1).text = " ";
        SVpeTableCell& value = table.Cell(row, 2);
        value.text = designator;
        value.alignment = 2;
        ++row;
    }
    addHeader("Main dimensions");
    addLength("Overall length", BlockValue(data, helicopter_block::kOverallLength));
    if (onWheels) {
        addLength("Wheel base", data.GetValue(5, 16));
        addLength("Wheel track", data.GetWheelTrack());
    } else {
        const CQM2DPoint skids = data.GetGearExtent();
        addLength("Skid length", skids.x);
        addLength("Skid width", skids.y);
    }
    addLength("Rotor diameter", BlockValue(data, helicopter_block::kRotorDiameter));

    // With a designator, `header` ends at 2, so the cells keyed "0" and "1" are each merged across
    // the row.
    for (unsigned h = 0; h < header; ++h) {
        SVpeTableCell& cell = FindCellByNumber(table, h);
        table.MergeRun(cell, SVpeTableCell::kToLastColumn);
    }
    return true;
}

// Without a helicopter only the table is built. The `draw` lambda sets the display mode only when
// the attributes cast succeeds, and draws only when a drawer is set; otherwise the block stays
// empty.
bool CZephraDoc::BuildHelicopterPage(CBlockDescriptor& page, CVpeTable& table) {
    if (!m_helicopter) {
        return BuildHelicopterTable(table);
    }
    const CSODefDataHelicopter& data = *m_helicopter;
    {
        CSODefCalcHelicopter calc(data, 1);
        ApplyHelicopterStyles(calc);
        auto* attr = dynamic_cast<CSODefAttrHelicopter*>(calc.GetModifiableAttributes());
        const auto draw = [&](int mode, CBlockDescriptor& block) {
            if (attr != nullptr) {
                attr->SetDisplayMode(mode);
            }
            if (m_helicopterDrawer) {
                m_helicopterDrawer(calc, block);
            }
        };
        SCadStyle groundStyle;  // the default style with the annotation colour's index as first code
        groundStyle.code1 = ColorIndex(m_crAnnotation);

        CBlockDescriptor plan;
        draw(CSODefAttrVehicle::kDisplayModePlan, plan);
        const double overallLength = BlockValue(data, helicopter_block::kOverallLength);
        // Arrow length for every dimension: a 15 m helicopter gets 0.5 m arrows.
        const double arrow = overallLength / 30.0;
        const std::uint64_t flags = data.m_objectInfo.Flags;
        // Both elevation bits must be set for the three-view layout; otherwise only the plan is
        // drawn.
        if ((flags & kHasSideElevation) != 0 && (flags & kHasFrontElevation) != 0) {
            // A quarter turn lays the plan along y. The length dimension then runs from its lowest
            // to its highest y at x = 1.2 times its minimum x.
            Rotate(plan, std::numbers::pi / 2.0);
            CQM2DPoint pMin(0.0, 0.0);
            CQM2DPoint pMax(0.0, 0.0);
            if (Extents(plan, pMin, pMax)) {
                DrawDimensionXY(FormatLength(0, overallLength), plan, 0.0, pMin.y, 0.0, pMax.y, 1.2 * pMin.x,
                                kDimensionTextPoints, arrow);
            } else {
                // A failed Extents may have left non-finite values in pMin and pMax. Zeroing them
                // keeps the front and side offsets below finite.
                pMin = CQM2DPoint(0.0, 0.0);
                pMax = CQM2DPoint(0.0, 0.0);
            }
            page.AppendMoved(std::move(plan));

            CBlockDescriptor front;
            draw(CSODefAttrVehicle::kDisplayModeFront, front);
            CQM2DPoint eMin;
            CQM2DPoint eMax;
            if (Extents(front, eMin, eMax)) {
                CQM2DPoint gMin;
                CQM2DPoint gMax;
                front.GetGeometryExtents(gMin, gMax);
                front.AddLineXY(groundStyle, std::string(), 0.8 * eMin.x, 0.0, 0.8 * eMax.x, 0.0);
                DrawDimensionXY(FormatLength(0, BlockValue(data, helicopter_block::kRotorDiameter)), front,
                                eMin.x, 1.3 * gMin.y, eMax.x, 1.3 * gMin.y, 1.2 * eMax.y,
                                kDimensionTextPoints, arrow);
                // Places the front view right of the plan and lines its dimension height (1.2 ×
                // eMax.y) up with the plan's top. With pMax (10, 20) and eMax.y 5, it moves by
                // (18, 14).
                Move(front, 1.8 * pMax.x, pMax.y - 1.2 * eMax.y);
                page.AppendMoved(std::move(front));
            }

            CBlockDescriptor side;
            draw(CSODefAttrVehicle::kDisplayModeSide, side);
            CBlockDescriptor mirrored;
            // Mirrors into a separate block; only `mirrored` goes onto the page.
            side.MirrorTo(CBlockDescriptor::eMirrorAtYAxis, mirrored);
            CQM2DPoint fMin;
            CQM2DPoint fMax;
            // A view that draws nothing gets no ground line and is left out, as the front view is
            // above.
            if (Extents(mirrored, fMin, fMax)) {
                mirrored.AddLineXY(groundStyle, std::string(), fMin.x, 0.0, 1.06 * fMax.x, 0.0);
                // Places the side view a little further right than the front, at 0.9 times the
                // plan's minimum y.
                Move(mirrored, 1.9 * pMax.x, 0.9 * pMin.y);
                page.AppendMoved(std::move(mirrored));
            }
        } else {
            // Without both elevations the plan takes a half turn, and its texts are turned back
            // upright. The page is then replaced wholesale, dropping anything it held.
            Rotate(plan, std::numbers::pi);
            TurnTextsUpright(plan);
            page = std::move(plan);
        }
    }
    return BuildHelicopterTable(table);
}
