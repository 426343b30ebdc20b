// The jet-blast page: the airplane in three rows (take-off, break-away, idle) with the contours of
// each thrust setting behind it, a distance scale from the rear end, a legend of the blast speeds and
// a table of the impact lengths per setting and speed.
#include "document/page_jetblast.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "document/data_sheet_format.h"
#include "document/vpe_painter.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "geometry/matrix3d.h"
#include "geometry/unit_client.h"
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
constexpr double kTextPoints = -12.0;
constexpr int kMaxTicks = 10000;
constexpr unsigned kNoDecimals = 0x200;
constexpr unsigned kNoDecimalsNoSuffix = 0x1200;
constexpr VpeColor kHeaderBackground = 0xE6E6E6;

struct SThrustRow {
    int setting;
    const char* label;
};
constexpr SThrustRow kRows[] = {{SSODefJetBlastEntry::kTakeOff, "Take off"},
                                {SSODefJetBlastEntry::kBreakAway, "Break away"},
                                {SSODefJetBlastEntry::kIdle, "Idle"}};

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

SBox Measure(const CBlockDescriptor& block) {
    SBox box;
    if (!block.IsEmpty()) {
        block.GetExtents(box.minimum, box.maximum);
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
void Widen(CQM2DPoint& minimum, CQM2DPoint& maximum, const SBox& box) {
    if (minimum.x > box.minimum.x) {
        minimum.x = box.minimum.x;
    }
    if (minimum.y > box.minimum.y) {
        minimum.y = box.minimum.y;
    }
    if (maximum.x < box.maximum.x) {
        maximum.x = box.maximum.x;
    }
    if (maximum.y < box.maximum.y) {
        maximum.y = box.maximum.y;
    }
}

// Widens the box by the entities from `first` to `last`.
void Widen(CQM2DPoint& minimum, CQM2DPoint& maximum, const CBlockDescriptor& block, std::size_t first,
           std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
        CVpePainter::AddToFitBox(block.GetEntity(static_cast<int>(i)), minimum, maximum);
    }
}

// Room for the distance scale and the legend: a tick and perhaps a label per step from the rear
// end to a little past the smallest x, the base line, and a square and a text per speed. Only an
// estimate for reserving; the page grows past it if it is short.
std::size_t ScaleAndLegendRoom(double x0, double smallestX, bool metres, std::size_t speeds) {
    const double step = ConvertLengthToMeters(metres ? 10 : 25);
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
    const SCadStyle defaultStyle;
    const SCadStyle jetStyle(m_crJetBlast, 0);
    const std::vector<int> subTypes = ShownSubTypes(data->m_jetBlast);
    const double halfSpan = data->GetValue(kHalfWingspan, kValuePart);
    const double overallLength = data->GetValue(kOverallLength, kValuePart);
    const bool metres = m_settings.m_nDistUnit == 1;
    std::array<SCadStyle, CSODefStyleSet::kStyleCount> legendStyles{};
    double x0 = 0.0;
    double smallestFarX = std::numeric_limits<double>::infinity();
    // The page's box is folded in page order: the entities before the rows, the first row from
    // the boxes its parts were measured with when it stays where it was drawn, the rest entity
    // by entity (moved arcs would not give the moved box bit for bit).
    const std::size_t rowsStart = page.GetCount();
    std::size_t measureFrom = rowsStart;
    SBox airplaneBox;
    SBox firstRowContours;
    {
        CSODefCalcAirplane calc(*data, 1);
        CSODefCadAirplane cad(&calc);
        ApplyAirplaneStyles(calc);
        CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
        attr.SetDisplayMode(1);
        CBlockDescriptor airplane;
        cad.DrawView(airplane, true);
        airplaneBox = Measure(airplane);
        x0 = MinimumX(airplaneBox);
        if (!std::isfinite(x0)) {
            x0 = 0.0;
        }

        const CSODefGadgetCadJetblast drawer(data->m_jetBlast, cad);
        attr.m_styleSet.m_state = 2;
        // All rows are drawn first, so the page can take its whole size at once instead of
        // growing (and moving every entity) row by row.
        std::array<CBlockDescriptor, std::size(kRows)> contours;
        std::array<bool, std::size(kRows)> drawn{};
        std::array<SBox, std::size(kRows)> contourBoxes{};
        double smallestX = x0;
        std::size_t room = 0;
        for (std::size_t row = 0; row < std::size(kRows); ++row) {
            attr.m_styleSet.m_code = kRows[row].setting;
            drawn[row] = drawer.Draw(contours[row], attr.m_styleSet, true);
            if (!drawn[row]) {
                smallestFarX = std::min(smallestFarX, 0.0);  // a failed row counts 0
                continue;
            }
            contourBoxes[row] = Measure(contours[row]);
            const double farX = MinimumX(contourBoxes[row]);
            smallestFarX = std::min(smallestFarX, farX);
            smallestX = std::min(smallestX, farX);
            room += contours[row].GetCount() + airplane.GetCount();
        }
        room += ScaleAndLegendRoom(x0, smallestX, metres, subTypes.size());
        const std::array<double, std::size(kRows)> rowOffsets =
            RowOffsets(airplaneBox, contourBoxes, drawn, halfSpan);
        page.Reserve(page.GetCount() + room);
        std::size_t last = std::size(kRows);
        for (std::size_t row = 0; row < std::size(kRows); ++row) {
            if (drawn[row]) {
                last = row;
            }
        }
        // Each row is its contours with the airplane on top, moved down as one; the last row
        // takes the airplane itself, which is not needed after it.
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
        for (std::size_t row = 0; row < std::size(kRows); ++row) {
            if (drawn[row]) {
                placeRow(row, row == last);
                if (row == 0) {
                    measureFrom = page.GetCount();
                    firstRowContours = contourBoxes[0];
                }
            }
        }
        legendStyles = attr.m_styleSet.m_styles;
    }
    if (page.IsEmpty()) {
        return false;
    }

    // Distance scale under the rows, from the rear end backwards.
    CQM2DPoint pageMin(DBL_MAX, DBL_MAX);
    CQM2DPoint pageMax(-DBL_MAX, -DBL_MAX);
    Widen(pageMin, pageMax, page, 0, rowsStart);
    if (measureFrom != rowsStart) {
        Widen(pageMin, pageMax, firstRowContours);
        Widen(pageMin, pageMax, airplaneBox);
    }
    Widen(pageMin, pageMax, page, measureFrom, page.GetCount());
    const int tickStep = metres ? 10 : 25;
    const int labelStep = metres ? 100 : 200;
    const double t = std::fabs(pageMax.y - pageMin.y) / 150.0;
    // The scale's base line lies below the lowest row by more than its ticks reach up (5 t), so
    // that they stand clear of the idle contour.
    const double y0 = pageMin.y - std::max(1.0, 6.0 * t);
    const double m = ConvertLengthToMeters(tickStep);
    const double limit = pageMin.x - m / 2.0;
    const std::size_t scaleStart = page.GetCount();
    page.AddLineXY(defaultStyle, std::string(), x0, y0, limit, y0);
    if (m > 0.0) {
        double x = x0;
        int d = 0;
        for (int tick = 0; x > limit && tick < kMaxTicks; ++tick) {
            if (d % labelStep == 0) {
                page.AddLineXY(defaultStyle, std::string(), x, y0 - 8.0 * t, x, y0 + 5.0 * t);
                page.GetEntity(-1).SetFlags(kThickTick);
                page.AddText(kTextPoints, CQM2DPoint(x, y0 - 9.0 * t), 0.0,
                             FormatLength(kNoDecimals, ConvertLengthToMeters(d)), defaultStyle,
                             std::string());
                page.GetEntity(-1).SetFlags(kThickTick);
            } else {
                page.AddLineXY(defaultStyle, std::string(), x, y0 - 5.0 * t, x, y0 + 5.0 * t);
                if (d % (labelStep / 2) == 0) {
                    page.GetEntity(-1).SetFlags(kThickTick);
                }
            }
            x -= m;
            d += tickStep;
        }
    }
    page.SetPenStyle(jetStyle);

    // Legend: a square in each contour's fill and the speed beside it. Without any contour the
    // squares take a size from the airplane's length.
    double u = std::fabs(smallestFarX) / 40.0;
    if (!std::isfinite(smallestFarX) || u == 0.0) {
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
            legend.AddPolygonArea(legendStyles[static_cast<std::size_t>(subType)], std::string(), 0);
        CCadPolyLine placed = square;
        placed.ResetToTranslation(lx, 0.0);
        area.SetOuter(placed);
        legend.AddTextLeft(kTextPoints, CQM2DPoint(lx + 1.2 * u, 0.0), 0.0, SpeedText(subType), jetStyle,
                           std::string());
        lx += 5.5 * u;
    }
    // The box of the page with the scale: the box before it widened by the scale's entities.
    Widen(pageMin, pageMax, page, scaleStart, page.GetCount());
    Move(legend, pageMin.x, y0 + 6.0 * t);
    const std::size_t legendStart = page.GetCount();
    page.Append(legend, defaultStyle);
    Widen(pageMin, pageMax, page, legendStart, page.GetCount());
    KeepDrawingBox(page, pageMin, pageMax);

    // Table of impact lengths, measured from the rear end.
    for (int r = 0; r < 2; ++r) {
        table.Row(r).background = kHeaderBackground;
        table.Row(r).backgroundSet = 1;
    }
    SetCell(table, 0, 0, "Engine thrust", 9, true);
    SetCell(table, 0, 1, std::string(), 7);
    SetCell(table, 0, 2, "Jet blast impact length", 14, true, 2);
    SetCell(table, 1, 0, "setting", 12, true);
    SetCell(table, 1, 1, std::string(), 10);
    for (std::size_t j = 0; j < subTypes.size(); ++j) {
        SetCell(table, 1, 2 + static_cast<int>(j), SpeedText(subTypes[j]), 16, false, 2);
    }
    const int unit = m_settings.m_nDistUnit == 5 ? 2 : m_settings.m_nDistUnit;
    const float rearEnd =
        static_cast<float>(data->GetValue(kNosePosition, kValuePart)) - static_cast<float>(overallLength);
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        const int row = 2 + static_cast<int>(r);
        SetCell(table, row, 0, kRows[r].label, 15);
        SetCell(table, row, 1, "(" + GetUnitAbbreviation(unit) + ")", 13, false, 3);
        for (std::size_t j = 0; j < subTypes.size(); ++j) {
            const SSODefJetBlastEntry* entry = FindEntry(data->m_jetBlast, kRows[r].setting, subTypes[j]);
            const int column = 2 + static_cast<int>(j);
            if (entry == nullptr) {
                SetCell(table, row, column, "-", 0, false, 2);
                continue;
            }
            const float length = std::fabs(entry->GetHeadFloat(kFarEndOffset) - rearEnd);
            SetCell(table, row, column, FormatLength(kNoDecimalsNoSuffix, static_cast<double>(length)), 0,
                    false, 3);
        }
    }
    SVpeTableCell& head = table.Cell(0, 2);
    table.MergeRun(head, SVpeTableCell::kToLastColumn);
    head.border = 14;
    return true;
}
