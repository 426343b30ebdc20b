// The jet-blast page: the airplane in three rows (take-off, break-away, idle) with the contours of
// each thrust setting behind it, a distance scale from the rear end, a legend of the blast speeds and
// a table of the impact lengths per setting and speed. The builder runs its steps in turn: the
// rows, the table, the scale (whose labelled step follows the size the page will print it at),
// the legend.
#include "document/page_jetblast.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "document/data_sheet_format.h"
#include "document/vpe_engine.h"
#include "document/vpe_painter.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "geometry/matrix3d.h"
#include "geometry/unit_client.h"
#include "platform/printengine/print_document.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/gadget_jetblast.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/data_airplane.h"

namespace {

constexpr int kValuePart = 16;
constexpr int kNosePosition = 17;
constexpr int kOverallLength = 10;
constexpr int kHalfWingspan = 18;
constexpr std::size_t kFarEndOffset = 4;  // head f32: x of the contour's far end
constexpr std::uint32_t kThickTick = 0x6005;
constexpr int kTextPoints = 12;
constexpr double kTextHeight = -kTextPoints;  // negative: a size in points
constexpr int kMaxTicks = 10000;
constexpr unsigned kNoDecimals = 0x200;
constexpr unsigned kNoDecimalsNoSuffix = 0x1200;
constexpr VpeColor kHeaderBackground = 0xE6E6E6;
// The smallest labelled steps of the scale in display units: 100 m, or 200 of any other unit.
constexpr int kMetreLabelStep = 100;
constexpr int kFootLabelStep = 200;
// Between two labels of the scale at least this many ems of free space, so that each reads alone.
constexpr double kLabelGapEms = 1.5;
// What the page takes above and beside the drawing, page units: the title line and the object's
// name under the drawing, and the distance the page assembly keeps to the table.
constexpr std::int32_t kTitleRoom = 150;
constexpr std::int32_t kTableRoom = 300;
// Free space between the legend's squares and the ticks of the scale under them, page units: more
// than the millimetre a reader needs to see them apart.
constexpr double kLegendClearance = 15.0;

struct SThrustRow {
    int setting;
    const char* label;
};
constexpr SThrustRow kRows[] = {{SSODefJetBlastEntry::kTakeOff, "Take off"},
                                {SSODefJetBlastEntry::kBreakAway, "Break away"},
                                {SSODefJetBlastEntry::kIdle, "Idle"}};
constexpr std::size_t kRowCount = std::size(kRows);

void Move(CBlockDescriptor& block, double dx, double dy) {
    CMatrix3D move;
    move.ResetToTranslation(dx, dy);
    block.Transform(move);
}

// A box as GetExtents leaves it: +-DBL_MAX until something widens it.
struct SBox {
    CQM2DPoint minimum{DBL_MAX, DBL_MAX};
    CQM2DPoint maximum{-DBL_MAX, -DBL_MAX};
    bool empty = true;  // the measured block drew nothing
};

// The block's box as the painter fits it (texts left out).
SBox Measure(const CBlockDescriptor& block) {
    SBox box;
    for (const CCadEntity& entity : block.GetEntities()) {
        CVpePainter::AddToFitBox(entity, box.minimum, box.maximum);
        box.empty = false;
    }
    return box;
}

// The smallest x of the box; +infinity for a block that draws nothing.
double MinimumX(const SBox& box) {
    return box.empty ? std::numeric_limits<double>::infinity() : box.minimum.x;
}

// Widens the box by another block's box exactly as by that block's entities one by one: each side
// takes the first value that is strictly beyond it, as the entity-wise fold does.
void Widen(SBox& into, const SBox& box) {
    if (into.minimum.x > box.minimum.x) {
        into.minimum.x = box.minimum.x;
    }
    if (into.minimum.y > box.minimum.y) {
        into.minimum.y = box.minimum.y;
    }
    if (into.maximum.x < box.maximum.x) {
        into.maximum.x = box.maximum.x;
    }
    if (into.maximum.y < box.maximum.y) {
        into.maximum.y = box.maximum.y;
    }
}

// Widens the box by the entities from `first` to `last`, as the painter fits them.
void Widen(SBox& box, const CBlockDescriptor& block, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
        CVpePainter::AddToFitBox(block.GetEntity(static_cast<int>(i)), box.minimum, box.maximum);
    }
}

// The tick step of a labelled step, display units: a tenth of a step of 1 or 5 times a power of ten,
// an eighth of one of 2 (25 ft in 200 ft), so that the thick tick at half the step is a whole tick.
// Ticks follow the labelled step whatever the unit, so they stand as far apart on the page as the
// labels allow, never a fixed length that a small unit packs into a solid bar.
int TickStep(int labelStep) {
    int power = 1;
    while (labelStep / power >= 10) {
        power *= 10;
    }
    return labelStep / power == 2 ? labelStep / 8 : labelStep / 10;
}

// Room for the distance scale and the legend: a tick and perhaps a label per step from the rear
// end to a little past the smallest x, the base line, and a square and a text per speed. Only an
// estimate for reserving (at the unit's smallest step); the page grows past it if it is short.
std::size_t ScaleAndLegendRoom(double x0, double smallestX, bool metres, std::size_t speeds) {
    const double step = ConvertLengthToMeters(TickStep(metres ? kMetreLabelStep : kFootLabelStep));
    const double steps = step > 0.0 ? (x0 - smallestX) / step + 3.0 : 0.0;
    const std::size_t ticks = std::isfinite(steps) && steps > 0.0
                                  ? static_cast<std::size_t>(std::min(steps, double{kMaxTicks}))
                                  : 0;
    return 2 * ticks + 1 + 2 * speeds;
}

// How far below the first row each row lies. Rows of the airplane alone lie 2.4 half spans apart,
// a fifth of the pair's joint width between them; where the contours of two neighbouring rows reach
// wider than the wings, the rows move apart by the same rule on the width they really take, so that
// a wide take-off cone never covers the break-away contour below it. A row whose contours could not
// be drawn keeps its place with the airplane's width.
template <std::size_t kCount>
std::array<double, kCount> RowOffsets(const SBox& airplane, const std::array<SBox, kCount>& contours,
                                      const std::array<bool, kCount>& drawn, double halfSpan) {
    const auto top = [&](std::size_t row) {
        double y = airplane.empty ? std::fabs(halfSpan) : airplane.maximum.y;
        if (drawn[row] && !contours[row].empty) {
            y = std::max(y, contours[row].maximum.y);
        }
        return y;
    };
    const auto bottom = [&](std::size_t row) {
        double y = airplane.empty ? -std::fabs(halfSpan) : airplane.minimum.y;
        if (drawn[row] && !contours[row].empty) {
            y = std::min(y, contours[row].minimum.y);
        }
        return y;
    };
    std::array<double, kCount> offsets{};
    for (std::size_t row = 1; row < kCount; ++row) {
        const double apart = std::max(2.4 * halfSpan, 1.2 * (top(row) - bottom(row - 1)));
        offsets[row] = offsets[row - 1] + (std::isfinite(apart) ? apart : 2.4 * halfSpan);
    }
    return offsets;
}

std::string SpeedText(int subType) {
    return FormatSpeed(kNoDecimals, kJetBlastSpeeds[subType]);
}

// The sub-types the page shows: those with a known speed.
std::vector<int> ShownSubTypes(const CSODefJetBlastTable& entries) {
    std::vector<int> shown;
    for (const int subType : CollectJetBlastSubTypes(entries)) {
        if (subType < kJetBlastSpeedCount) {
            shown.push_back(subType);
        }
    }
    return shown;
}

const SSODefJetBlastEntry* FindEntry(const CSODefJetBlastTable& entries, int setting, int subType) {
    for (const SSODefJetBlastEntry& entry : entries.entries) {
        if (entry.GetSetting() == setting && entry.GetSubIndex() == subType) {
            return &entry;
        }
    }
    return nullptr;
}

// What the drawing of the rows leaves for the scale and the legend.
struct SJetBlastRows {
    double rearEnd = 0.0;  // x of the airplane's rear end, where the scale starts
    // The smallest x any contour reaches (a row whose drawer failed counts 0); +infinity without one.
    double smallestFarX = std::numeric_limits<double>::infinity();
    SBox box;  // of the page drawing as the painter fits it
    std::array<SCadStyle, CSODefStyleSet::kStyleCount> legendStyles{};
};

// The labelled step of the scale, display units: of the steps 1, 2, 5 times a power of ten from
// the unit's smallest labelled step up, the first whose labels stand at least kLabelGapEms apart at
// `pagePerMetre` (page units per metre). The unit's own step when the scale is not known.
int ScaleLabelStep(int smallest, double labelWidth, double pagePerMetre) {
    if (!(pagePerMetre > 0.0) || !std::isfinite(pagePerMetre)) {
        return smallest;
    }
    const double needed = labelWidth + kLabelGapEms * kTextPoints * printengine::kTenthsPerPoint;
    for (int power = 1; power <= 100000000; power *= 10) {
        for (const int mantissa : {1, 2, 5}) {
            const int step = mantissa * power;
            if (step >= smallest && ConvertLengthToMeters(step) * pagePerMetre >= needed) {
                return step;
            }
        }
    }
    return smallest;
}

// The three rows: each thrust setting's contours with the airplane on top, moved down row by row.
// False when nothing was drawn.
bool DrawJetBlastRows(CZephraDoc& doc, const CSODefDataAirplane& data, CBlockDescriptor& page,
                      SJetBlastRows& rows) {
    const bool metres = doc.Settings().m_nDistUnit == 1;
    const SCadStyle defaultStyle;
    const double halfSpan = data.GetValue(kHalfWingspan, kValuePart);
    // The page's box is folded in page order: the entities before the rows, the first row from
    // the boxes its parts were measured with when it stays where it was drawn, the rest entity
    // by entity (moved arcs would not give the moved box bit for bit).
    const std::size_t rowsStart = page.GetCount();
    std::size_t measureFrom = rowsStart;
    SBox airplaneBox;
    SBox firstRowContours;
    {
        CSODefCalcAirplane calc(data, 1);
        CSODefCadAirplane cad(&calc);
        doc.ApplyAirplaneStyles(calc);
        CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
        attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
        CBlockDescriptor airplane;
        cad.DrawView(airplane, true);
        airplaneBox = Measure(airplane);
        rows.rearEnd = MinimumX(airplaneBox);
        if (!std::isfinite(rows.rearEnd)) {
            rows.rearEnd = 0.0;
        }

        const CSODefGadgetCadJetblast drawer(data.m_jetBlast, cad);
        attr.m_styleSet.m_state = 2;
        // All rows are drawn first, so the page can take its whole size at once instead of
        // growing (and moving every entity) row by row.
        std::array<CBlockDescriptor, kRowCount> contours;
        std::array<bool, kRowCount> drawn{};
        std::array<SBox, kRowCount> contourBoxes{};
        double smallestX = rows.rearEnd;
        std::size_t room = 0;
        for (std::size_t row = 0; row < kRowCount; ++row) {
            attr.m_styleSet.m_code = kRows[row].setting;
            drawn[row] = drawer.Draw(contours[row], attr.m_styleSet, true);
            if (!drawn[row]) {
                rows.smallestFarX = std::min(rows.smallestFarX, 0.0);  // a failed row counts 0
                continue;
            }
            contourBoxes[row] = Measure(contours[row]);
            const double farX = MinimumX(contourBoxes[row]);
            rows.smallestFarX = std::min(rows.smallestFarX, farX);
            smallestX = std::min(smallestX, farX);
            room += contours[row].GetCount() + airplane.GetCount();
        }
        room += ScaleAndLegendRoom(rows.rearEnd, smallestX, metres, data.m_jetBlast.entries.size());
        const std::array<double, kRowCount> rowOffsets =
            RowOffsets(airplaneBox, contourBoxes, drawn, halfSpan);
        page.Reserve(page.GetCount() + room);
        std::size_t last = kRowCount;
        for (std::size_t row = 0; row < kRowCount; ++row) {
            if (drawn[row]) {
                last = row;
            }
        }
        // Each row is its contours with the airplane on top, moved down as one; the last row takes
        // the airplane itself, which is not needed after it.
        const auto placeRow = [&](std::size_t row, bool lastRow) {
            const std::size_t first = page.GetCount();
            page.AppendMoved(std::move(contours[row]));
            if (lastRow) {
                page.AppendMoved(std::move(airplane));
            } else {
                page.Append(airplane, defaultStyle);
            }
            if (row != 0) {
                CMatrix3D move;
                move.ResetToTranslation(0.0, -rowOffsets[row]);
                page.TransformFrom(move, first);
            }
        };
        for (std::size_t row = 0; row < kRowCount; ++row) {
            if (drawn[row]) {
                placeRow(row, row == last);
                if (row == 0) {
                    measureFrom = page.GetCount();
                    firstRowContours = contourBoxes[0];
                }
            }
        }
        rows.legendStyles = attr.m_styleSet.m_styles;
    }
    if (page.IsEmpty()) {
        return false;
    }
    Widen(rows.box, page, 0, rowsStart);
    if (measureFrom != rowsStart) {
        Widen(rows.box, firstRowContours);
        Widen(rows.box, airplaneBox);
    }
    Widen(rows.box, page, measureFrom, page.GetCount());
    rows.box.empty = false;
    return true;
}

// The page units per metre the drawing will at least be printed at: the page body, less the room
// the table, the title and the scale's labels take, over the drawing's size. Builders run before
// their page is laid out, so this is the page assembly's fit estimated from below: the scale the
// page really gets is not smaller, so labels this keeps apart stay apart. 0 when not known.
double LeastPageScale(const printengine::PrintDocument* document, CVpeTable& table, double drawingWidth,
                      double drawingHeight, const printengine::TextSize& label) {
    if (document == nullptr || !(drawingWidth > 0.0) || !(drawingHeight > 0.0)) {
        return 0.0;
    }
    const SPageMargins margins;
    const double width =
        static_cast<double>(document->PageWidth() - margins.left - margins.right - label.width);
    const double height = static_cast<double>(document->PageHeight() - margins.top - margins.bottom -
                                              kTitleRoom - kTableRoom - table.GetHeight() - 2 * label.height);
    if (!(width > 0.0) || !(height > 0.0)) {
        return 0.0;
    }
    return std::min(width / drawingWidth, height / drawingHeight);
}

// Where the scale lies, for the legend above it.
struct SScalePlace {
    double y0 = 0.0;            // its base line
    double t = 0.0;             // the unit its ticks are measured in: a 150th of the drawing's height
    double pagePerMetre = 0.0;  // the least scale the page prints the drawing at; 0 when not known
};

// The distance scale under the rows, from the rear end backwards: a tick every tick step, thick at
// every half labelled step, and a label at every labelled step.
SScalePlace AddScale(CZephraDoc& doc, CBlockDescriptor& page, CVpeTable& table, const SJetBlastRows& rows) {
    const SCadStyle defaultStyle;
    const bool metres = doc.Settings().m_nDistUnit == 1;
    const int smallestLabelStep = metres ? kMetreLabelStep : kFootLabelStep;
    // The labels are as wide as the widest, the one of the farthest distance the scale reaches at
    // the smallest tick step.
    const double smallestTick = ConvertLengthToMeters(TickStep(smallestLabelStep));
    printengine::TextSize label;
    if (doc.m_hVpeDoc != nullptr && smallestTick > 0.0) {
        const double reach = rows.rearEnd - (rows.box.minimum.x - smallestTick / 2.0);
        const double farthest = std::floor(reach / smallestTick) * TickStep(smallestLabelStep);
        CVpeDocumentEngine engine(*doc.m_hVpeDoc);
        label = CVpePainter::MeasurePointText(
            engine, FormatLength(kNoDecimals, ConvertLengthToMeters(farthest)), kTextPoints);
    }
    SScalePlace place;
    place.t = std::fabs(rows.box.maximum.y - rows.box.minimum.y) / 150.0;
    // The base line lies below the lowest row by more than its ticks reach up (5 t), so that they
    // stand clear of the idle contour.
    place.y0 = rows.box.minimum.y - std::max(1.0, 6.0 * place.t);
    place.pagePerMetre =
        LeastPageScale(doc.m_hVpeDoc, table, rows.rearEnd - (rows.box.minimum.x - smallestTick / 2.0),
                       rows.box.maximum.y - (place.y0 - 9.0 * place.t), label);
    const int labelStep = ScaleLabelStep(smallestLabelStep, label.width, place.pagePerMetre);
    const int tickStep = TickStep(labelStep);
    const double m = ConvertLengthToMeters(tickStep);
    const double limit = rows.box.minimum.x - m / 2.0;
    const double y0 = place.y0;
    const double t = place.t;
    page.AddLineXY(defaultStyle, std::string(), rows.rearEnd, y0, limit, y0);
    if (!(m > 0.0)) {
        return place;
    }
    double x = rows.rearEnd;
    int d = 0;
    for (int tick = 0; x > limit && tick < kMaxTicks; ++tick) {
        if (d % labelStep == 0) {
            page.AddLineXY(defaultStyle, std::string(), x, y0 - 8.0 * t, x, y0 + 5.0 * t);
            page.GetEntity(-1).SetFlags(kThickTick);
            page.AddText(kTextHeight, CQM2DPoint(x, y0 - 9.0 * t), 0.0,
                         FormatLength(kNoDecimals, ConvertLengthToMeters(d)), defaultStyle, std::string());
            page.GetEntity(-1).SetFlags(kThickTick);
        } else {
            page.AddLineXY(defaultStyle, std::string(), x, y0 - 5.0 * t, x, y0 + 5.0 * t);
            // Every labelled step of the 1-2-5 series halves into whole ticks.
            if (d % (labelStep / 2) == 0) {
                page.GetEntity(-1).SetFlags(kThickTick);
            }
        }
        x -= m;
        d += tickStep;
    }
    return place;
}

// The legend above the scale's left end: a square in each contour's fill and the speed beside it.
// Without any contour the squares take their size from the airplane's length. The squares stand a
// tick unit above the ticks' tops, and at least kLegendClearance on the printed page. Each entry
// takes 5.5 squares, and more where the page prints so small that its speed and an em before the
// next square would not fit in that.
void AddLegend(CZephraDoc& doc, CBlockDescriptor& page, const SJetBlastRows& rows,
               const std::vector<int>& subTypes, const SCadStyle& textStyle, double overallLength,
               const SScalePlace& scale) {
    double u = std::fabs(rows.smallestFarX) / 40.0;
    if (!std::isfinite(rows.smallestFarX) || u == 0.0) {
        u = std::fabs(overallLength) / 40.0;
    }
    CCadPolyLine square;
    square.LineTo(u, 0.0);
    square.LineTo(u, u);
    square.LineTo(0.0, u);
    square.LineTo(0.0, 0.0);
    CBlockDescriptor legend;
    double lx = 0.0;
    for (const int subType : subTypes) {
        CCadArea& area =
            legend.AddPolygonArea(rows.legendStyles[static_cast<std::size_t>(subType)], std::string(), 0);
        CCadPolyLine placed = square;
        placed.ResetToTranslation(lx, 0.0);
        area.SetOuter(placed);
        const std::string speed = SpeedText(subType);
        legend.AddTextLeft(kTextHeight, CQM2DPoint(lx + 1.2 * u, 0.0), 0.0, speed, textStyle, std::string());
        double step = 5.5 * u;
        if (doc.m_hVpeDoc != nullptr && scale.pagePerMetre > 0.0 && std::isfinite(scale.pagePerMetre)) {
            CVpeDocumentEngine engine(*doc.m_hVpeDoc);
            const double printed = CVpePainter::MeasurePointText(engine, speed, kTextPoints).width +
                                   kTextPoints * printengine::kTenthsPerPoint;
            step = std::max(step, 1.2 * u + printed / scale.pagePerMetre);
        }
        lx += step;
    }
    double clearance = scale.t;
    if (scale.pagePerMetre > 0.0 && std::isfinite(scale.pagePerMetre)) {
        clearance = std::max(clearance, kLegendClearance / scale.pagePerMetre);
    }
    Move(legend, rows.box.minimum.x, scale.y0 + 5.0 * scale.t + clearance);
    page.Append(legend, SCadStyle());
}

// The table of impact lengths, measured from the rear end: a row per thrust setting, a column per
// speed; whole lengths in the user's unit (feet for feet and inches).
void FillTable(CVpeTable& table, const CSODefDataAirplane& data, const std::vector<int>& subTypes,
               int distanceUnit) {
    table.SetHeadings(2, 2);
    for (int r = 0; r < 2; ++r) {
        table.Row(r).background = kHeaderBackground;
        table.Row(r).backgroundSet = 1;
    }
    SetCell(table, 0, 0, "Engine thrust", kBorderTopLeft, true);
    SetCell(table, 0, 1, std::string(), kBorderTopRight);
    SetCell(table, 0, 2, "Jet blast impact length", kBorderOpenBottom, true, kAlignCentre);
    SetCell(table, 1, 0, "setting", kBorderBottomLeft, true);
    SetCell(table, 1, 1, std::string(), kBorderRightBottom);
    for (std::size_t j = 0; j < subTypes.size(); ++j) {
        SetCell(table, 1, 2 + static_cast<int>(j), SpeedText(subTypes[j]), kBorderOpenTop, false,
                kAlignCentre);
    }
    const int unit = distanceUnit == 5 ? 2 : distanceUnit;
    const float rearEnd = static_cast<float>(data.GetValue(kNosePosition, kValuePart)) -
                          static_cast<float>(data.GetValue(kOverallLength, kValuePart));
    for (std::size_t r = 0; r < kRowCount; ++r) {
        const int row = 2 + static_cast<int>(r);
        SetCell(table, row, 0, kRows[r].label, kBorderOpenRight);
        SetCell(table, row, 1, "(" + GetUnitAbbreviation(unit) + ")", kBorderOpenLeft, false, kAlignRight);
        for (std::size_t j = 0; j < subTypes.size(); ++j) {
            const SSODefJetBlastEntry* entry = FindEntry(data.m_jetBlast, kRows[r].setting, subTypes[j]);
            const int column = 2 + static_cast<int>(j);
            if (entry == nullptr) {
                SetCell(table, row, column, "-", 0, false, kAlignCentre);
                continue;
            }
            const float length = std::fabs(entry->GetHeadFloat(kFarEndOffset) - rearEnd);
            SetCell(table, row, column, FormatLength(kNoDecimalsNoSuffix, static_cast<double>(length)), 0,
                    false, kAlignRight);
        }
    }
    SVpeTableCell& head = table.Cell(0, 2);
    table.MergeRun(head, SVpeTableCell::kToLastColumn);
    head.border = kBorderOpenBottom;
}

}  // namespace

std::set<int> CollectJetBlastSubTypes(const CSODefJetBlastTable& entries) {
    std::set<int> subTypes;
    for (const SSODefJetBlastEntry& entry : entries.entries) {
        subTypes.insert(entry.GetSubIndex());
    }
    return subTypes;
}

bool CZephraDoc::BuildJetBlastPage(CBlockDescriptor& page, CVpeTable& table) {
    const auto* data =
        m_airplanes.empty() ? nullptr : dynamic_cast<const CSODefDataAirplane*>(m_airplanes.front().get());
    if (data == nullptr || data->m_jetBlast.entries.empty()) {
        return false;
    }
    SJetBlastRows rows;
    if (!DrawJetBlastRows(*this, *data, page, rows)) {
        return false;
    }
    const std::vector<int> subTypes = ShownSubTypes(data->m_jetBlast);
    // The table first: the room it takes decides how large the drawing prints, and with it the
    // scale's labelled step.
    FillTable(table, *data, subTypes, m_settings.m_nDistUnit);
    const std::size_t scaleStart = page.GetCount();
    const SScalePlace scale = AddScale(*this, page, table, rows);
    const SCadStyle jetStyle(m_crJetBlast, 0);
    page.SetPenStyle(jetStyle);
    // The box of the page with the scale, and then with the legend, for the painter.
    Widen(rows.box, page, scaleStart, page.GetCount());
    const std::size_t legendStart = page.GetCount();
    AddLegend(*this, page, rows, subTypes, jetStyle, data->GetValue(kOverallLength, kValuePart), scale);
    Widen(rows.box, page, legendStart, page.GetCount());
    KeepDrawingBox(page, rows.box.minimum, rows.box.maximum);
    return true;
}
