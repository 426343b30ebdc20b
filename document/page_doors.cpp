// The doors page: the side view of the airplane with a numbered marker on every door of its left
// side (and the centre line), above a table of the doors' positions, sill heights and sizes.
#include "document/page_doors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "document/data_sheet_format.h"
#include "document/mark_clearance.h"
#include "document/mark_placement.h"
#include "document/vpe_painter.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "geometry/unit_client.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/part_records.h"

namespace {

constexpr std::uint64_t kHasSideElevation = 0x400000;
constexpr int kValuePart = 16;
constexpr int kNosePosition = 17;
constexpr unsigned kNoUnitText = 0x1000;
constexpr std::uint32_t kVerticallyCentred = 0x1000;
constexpr VpeColor kHeaderBackground = 0xE6E6E6;
constexpr double kDoorDiscClearance = 0.25;  // disc radii kept free around a disc

// Byte offsets inside a door record.
constexpr std::size_t kNumberOffset = 0;
constexpr std::size_t kXOffset = 8;
constexpr std::size_t kYOffset = 12;
constexpr std::size_t kSillMaxOffset = 20;
constexpr std::size_t kSillMinOffset = 24;
constexpr std::size_t kWidthOffset = 28;
constexpr std::size_t kHeightOffset = 32;

double FloatAt(const SSODefLabelledItem& item, std::size_t offset) {
    float value = 0.0f;
    std::memcpy(&value, item.bytes.data() + offset, sizeof value);
    return static_cast<double>(value);
}

// The width and the height of the door opening, read together.
CPoint2D GetDoorSize(const SSODefLabelledItem& item) {
    return CPoint2D(FloatAt(item, kWidthOffset), FloatAt(item, kHeightOffset));
}

struct SKeptDoor {
    CQM2DPoint marker;  // (-x, middle of the opening) in the mirrored side view
    SDoorRecord door;
};

// A circle through the origin with its centre at (-r, 0), from two half arcs.
CCadPolyLine CirclePath(double r) {
    CCadPolyLine path;
    path.ArcTo(-r, r, -2.0 * r, 0.0);
    path.ArcTo(-r, -r, 0.0, 0.0);
    return path;
}

CCadPolyLine Placed(const CCadPolyLine& path, double x, double y) {
    CCadPolyLine placed = path;
    placed.ResetToTranslation(x, y);
    placed.Close();
    return placed;
}

}  // namespace

SDoorRecord ReadDoorRecord(const SSODefLabelledItem& item) {
    SDoorRecord door;
    door.number = item.bytes[kNumberOffset];
    door.x = FloatAt(item, kXOffset);
    door.y = FloatAt(item, kYOffset);
    door.sillMax = FloatAt(item, kSillMaxOffset);
    door.sillMin = FloatAt(item, kSillMinOffset);
    const CPoint2D size = GetDoorSize(item);
    door.width = size.x;
    door.height = size.y;
    return door;
}

std::string GetDoorLabel(const SDoorRecord& door) {
    std::string label = (door.y > 0.0 ? "L" : "R") + std::to_string(door.number % 10);
    if (door.number > 10) {
        label.insert(0, "U");
    }
    return label;
}

bool CZephraDoc::BuildDoorsPage(CBlockDescriptor& page, CVpeTable& table) {
    const auto* data =
        m_airplanes.empty() ? nullptr : dynamic_cast<const CSODefDataAirplane*>(m_airplanes.front().get());
    if (data == nullptr || data->m_labelledItems.empty() ||
        (data->m_objectInfo.Flags & kHasSideElevation) == 0) {
        return false;
    }
    // Doors of the left side and the centre line, nose first; equal positions keep stored order.
    std::vector<SKeptDoor> kept;
    for (const SSODefLabelledItem& item : data->m_labelledItems) {
        const SDoorRecord door = ReadDoorRecord(item);
        if (!(door.y >= 0.0)) {
            continue;
        }
        const SKeptDoor entry{CQM2DPoint(-door.x, door.sillMin + door.height / 2.0), door};
        auto at = kept.begin();
        while (at != kept.end() && !(at->marker.x > entry.marker.x)) {
            ++at;
        }
        kept.insert(at, entry);
    }
    if (kept.empty()) {
        return false;
    }
    {
        CSODefCalcAirplane calc(*data, 1);
        ApplyAirplaneStyles(calc);
        CSODefCadAirplane cad(&calc);
        calc.GetModifiableAirplaneAttributes()->SetDisplayMode(CSODefAttrVehicle::kDisplayModeSide);
        cad.DrawView(page, true);
    }
    page.MirrorTo(CBlockDescriptor::eMirrorAtYAxis, page);  // in place
    if (page.IsEmpty()) {
        return false;  // no side view to mark the doors on
    }
    CQM2DPoint extentMin;
    CQM2DPoint extentMax;
    page.GetExtents(extentMin, extentMax);
    const double h = extentMax.y;
    if (!std::isfinite(h) || h <= 0.0) {
        page.Clear(0);
        return false;
    }

    const SCadStyle dark(m_crDoorsDark, 0);
    const SCadStyle light(m_crDoorsLight, 0);
    const SCadStyle defaultStyle;
    const double dotRadius = h / 100.0;
    const double discRadius = h / 20.0;
    const CCadPolyLine dot = CirclePath(dotRadius);
    const CCadPolyLine label = CirclePath(discRadius);
    const double discY = 2.0 * h / 3.0;
    // Each disc asks for its place straight above its door at two thirds of the height; where that
    // falls on the airplane (the fin above a rear door), a tyre or another disc, the placer turns
    // or lengthens its leader.
    CMarkPlacer placer(discRadius, kDoorDiscClearance * discRadius);
    KeepMarksOffDetails(page, {m_settings.m_crFill}, m_hVpeDoc, placer);
    KeepMarksOffShapes(page, m_settings.m_crFill, dotRadius / 2.0, placer);
    for (const SKeptDoor& door : kept) {
        placer.AddDot(CPoint2D(door.marker.x, door.marker.y), dotRadius);
    }
    for (const SKeptDoor& door : kept) {
        const double up = discY - door.marker.y;
        placer.Ask(CPoint2D(door.marker.x, door.marker.y),
                   up >= 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0,
                   std::max(std::fabs(up), 2.0 * discRadius));
    }
    const std::vector<CPoint2D> centres = placer.PlaceAll();
    const std::size_t markersStart = page.GetCount();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const CQM2DPoint& p = kept[i].marker;
        const CQM2DPoint centre(centres[i].x, centres[i].y);
        // The leader stops at the disc's edge, on the line from the door to the disc's centre.
        const double reach = std::hypot(centre.x - p.x, centre.y - p.y);
        const double stop = reach > discRadius ? (reach - discRadius) / reach : 0.0;
        page.AddPolygonArea(dark, std::string(), -1).SetOuter(Placed(dot, p.x + dotRadius, p.y));
        page.AddLine(p, CQM2DPoint(p.x + stop * (centre.x - p.x), p.y + stop * (centre.y - p.y)), dark,
                     std::string(), -1);
        page.AddPolygonArea(light, std::string(), -1)
            .SetOuter(Placed(label, centre.x + discRadius, centre.y));
        page.AddText(0.08 * h, centre, 0.0, std::to_string(i + 1), dark, std::string());
        page.GetEntity(-1).SetFlags(kVerticallyCentred);
    }
    page.AddLine(CQM2DPoint(extentMin.x, 0.0), CQM2DPoint(extentMax.x, 0.0), defaultStyle, std::string(), -1);
    // The finished drawing's box as the painter fits it: the side view's widened by the markers
    // and the ground line; the painter measures the texts itself.
    for (std::size_t i = markersStart; i < page.GetCount(); ++i) {
        CVpePainter::AddToFitBox(page.GetEntity(static_cast<int>(i)), extentMin, extentMax);
    }
    KeepDrawingBox(page, extentMin, extentMax);

    table.SetHeadings(2, 1);
    for (int c = 1; c <= 5; ++c) {
        table.Column(c).alignment = 3;
    }
    for (int r = 0; r < 2; ++r) {
        table.Row(r).background = kHeaderBackground;
        table.Row(r).backgroundSet = 1;
    }
    SetCell(table, 0, 0, " ", 14, false);
    SetCell(table, 0, 1, "Nose to", 14, true, 1);
    SetCell(table, 0, 2, "Door sill height", 14, true, 2).Merge(2);
    SetCell(table, 0, 4, "Door size", 14, true, 2).Merge(2);
    const std::string unit = " (" + GetLengthUnitAbbreviation() + ")";
    SetCell(table, 1, 0, "Name", 16, true);
    SetCell(table, 1, 1, "door center" + unit, 16, true, 1);
    SetCell(table, 1, 2, "Min" + unit, 16, true);
    SetCell(table, 1, 3, "Max" + unit, 16, true);
    SetCell(table, 1, 4, "Width" + unit, 16, true);
    SetCell(table, 1, 5, "Height" + unit, 16, true);
    const double nose = data->GetValue(kNosePosition, kValuePart);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const SDoorRecord& door = kept[i].door;
        const int row = 2 + static_cast<int>(i);
        table.Cell(row, 0).text = "(" + std::to_string(i + 1) + ") " + GetDoorLabel(door);
        table.Cell(row, 1).text = FormatLength(kNoUnitText, nose - door.x);
        table.Cell(row, 2).text = FormatLength(kNoUnitText, door.sillMin);
        table.Cell(row, 3).text = FormatLength(kNoUnitText, door.sillMax);
        table.Cell(row, 4).text = FormatLength(0, door.width);
        table.Cell(row, 5).text = FormatLength(0, door.height);
    }
    return true;
}
