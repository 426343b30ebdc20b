// The service points page: the plan view with a dot, a leader and a numbered disc at every ground
// service connection, above a table of the numbered points by type, position and height.
#include "document/page_service_points.h"
#include "document/readable_texts.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "document/data_sheet_format.h"
#include "document/mark_clearance.h"
#include "document/mark_placement.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "geometry/matrix3d.h"
#include "geometry/unit_client.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/service_points.h"

namespace {

constexpr int kValuePart = 16;
constexpr int kNosePosition = 17;
constexpr int kOverallLength = 10;
constexpr double kSameRowDistance = 0.01;  // m
constexpr int kShownState = 2;
constexpr unsigned kNoUnitText = 0x1000;
constexpr VpeColor kHeaderBackground = 0xE6E6E6;
constexpr double kLeaderLength = 2.5;    // disc radii from the point to the disc's centre
constexpr double kDiscClearance = 0.25;  // disc radii kept free around a disc

void FillSide(SServicePointRow& row, const SSODefServicePoint& point) {
    const double y = static_cast<double>(point.y);
    const double direction = static_cast<double>(point.height);  // the stored label direction
    if (y < 0.0) {
        row.rightOffset = -y;
        row.rightDirection = direction;
    } else {
        row.leftOffset = y;
        row.leftDirection = direction;
    }
}

// A circle through the origin with its centre at (-r, 0), closed.
CCadPolyLine CirclePath(double r) {
    CCadPolyLine path;
    path.ArcTo(-r, r, -2.0 * r, 0.0);
    path.ArcTo(-r, -r, 0.0, 0.0);
    path.Close();
    return path;
}

void AddDisc(CBlockDescriptor& block, const CCadPolyLine& circle, double r, const CQM2DPoint& centre,
             const SCadStyle& fill) {
    CCadPolyLine placed = circle;
    placed.ResetToTranslation(centre.x + r, centre.y);
    block.AddPolygonArea(fill, std::string(), 0).SetOuter(placed);
}

std::string HeightText(const SServicePointRow& row) {
    std::string text;
    if (row.firstHeight != 0.0) {
        text = FormatLength(kNoUnitText, row.firstHeight);
    }
    if (row.secondHeight != 0.0) {
        if (!text.empty()) {
            text += "/";
        }
        text += FormatLength(kNoUnitText, row.secondHeight);
    }
    return text;
}

// One disc to draw: the number of its row, the marked point in the turned page drawing and the
// stored direction of its label.
struct SServiceMark {
    int number = 0;
    CPoint2D point;
    double direction = 0.0;
};

// The marks of the rows in number order, the left side before the right; the page drawing is
// turned by a half turn, so a point (x, y) of the airplane lies at (-x, -y).
std::vector<SServiceMark> ServiceMarks(const std::vector<SServicePointRow>& rows) {
    std::vector<SServiceMark> marks;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SServicePointRow& row = rows[i];
        const int number = static_cast<int>(i) + 1;
        if (row.leftOffset != DBL_MAX) {
            marks.push_back(SServiceMark{number, CPoint2D(-row.x, -row.leftOffset), row.leftDirection});
        }
        if (row.rightOffset != DBL_MAX) {
            marks.push_back(SServiceMark{number, CPoint2D(-row.x, row.rightOffset), row.rightDirection});
        }
    }
    return marks;
}

}  // namespace

std::vector<SServicePointRow> CollectServicePointRows(const CSODefServicePointList& points) {
    std::vector<SServicePointRow> rows;
    for (const SSODefServicePoint& point : points.points) {
        const double x = static_cast<double>(point.x);
        auto row = std::find_if(rows.begin(), rows.end(), [&](const SServicePointRow& r) {
            return r.type == point.type && std::fabs(r.x - x) < kSameRowDistance;
        });
        if (row == rows.end()) {
            SServicePointRow added;
            added.type = point.type;
            added.x = x;
            added.firstHeight = static_cast<double>(point.value12);
            added.secondHeight = static_cast<double>(point.value16);
            rows.push_back(added);
            row = rows.end() - 1;
        }
        FillSide(*row, point);
    }
    // Stable, so that pages come out the same for rows at one distance.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SServicePointRow& a, const SServicePointRow& b) { return a.x > b.x; });
    return rows;
}

bool CZephraDoc::BuildServicePointsPage(CBlockDescriptor& page, CVpeTable& table) {
    const auto* data =
        m_airplanes.empty() ? nullptr : dynamic_cast<const CSODefDataAirplane*>(m_airplanes.front().get());
    if (data == nullptr || data->m_servicePoints.points.empty()) {
        return false;
    }
    const std::vector<SServicePointRow> rows = CollectServicePointRows(data->m_servicePoints);
    const double m = data->GetValue(kOverallLength, kValuePart) / 50.0;
    const double s = m / 6.0;
    {
        CSODefCalcAirplane calc(*data, 1);
        ApplyAirplaneStyles(calc);
        CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
        for (const SSODefServicePoint& point : data->m_servicePoints.points) {
            attr.m_servicePoints.GetOrAdd(point.type).state = kShownState;
        }
        CSODefCadAirplane cad(&calc);
        attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
        cad.DrawView(page, true);
    }
    CMatrix3D halfTurn;
    halfTurn.SetIdentity();
    halfTurn.RotateZ(std::numbers::pi);
    page.Transform(halfTurn);
    TurnTextsUpright(page);

    const SCadStyle lineStyle;
    const SCadStyle discFill(m_crServicePointsLight, 0);
    const SCadStyle dotFill(m_crServicePointsDark, 0);
    const CCadPolyLine disc = CirclePath(m);
    const CCadPolyLine dot = CirclePath(s);
    const std::vector<SServiceMark> marks = ServiceMarks(rows);
    CMarkPlacer placer(m, kDiscClearance * m);
    // The discs stand on the airplane, clear of its name and its tyres.
    KeepMarksOffDetails(page, {m_settings.m_crFill}, m_hVpeDoc, placer);
    for (const SServiceMark& mark : marks) {
        placer.AddDot(mark.point, s);
    }
    for (const SServiceMark& mark : marks) {
        placer.Ask(mark.point, mark.direction + std::numbers::pi, kLeaderLength * m);
    }
    const std::vector<CPoint2D> centres = placer.PlaceAll();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const SServiceMark& mark = marks[i];
        const CPoint2D& p = mark.point;
        const CPoint2D& centre = centres[i];
        page.AddLineXY(lineStyle, std::string(), p.x, p.y, centre.x, centre.y);
        AddDisc(page, disc, m, CQM2DPoint(centre.x, centre.y), discFill);
        page.AddText(1.6 * m, CQM2DPoint(centre.x, centre.y - 0.9 * m), 0.0, std::to_string(mark.number),
                     lineStyle, std::string());
        AddDisc(page, dot, s, CQM2DPoint(p.x, p.y), dotFill);
    }
    page.SetPenStyle(dotFill);

    table.SetHeadings(2, 2);
    for (int c = 2; c <= 5; ++c) {
        table.Column(c).alignment = 3;
    }
    for (int r = 0; r < 2; ++r) {
        table.Row(r).background = kHeaderBackground;
        table.Row(r).backgroundSet = 1;
    }
    SetCell(table, 0, 0, " ", 9);
    SetCell(table, 0, 1, " ", 7);
    table.Cell(0, 2);
    SetCell(table, 0, 3, "From center", 14, true, 2).Merge(2);
    SetCell(table, 0, 5, "Height", 14, true, 1);
    SetCell(table, 1, 0, "Name", 12, true);
    SetCell(table, 1, 1, " ", 10);
    SetCell(table, 1, 2, "From nose", 16, true, 1);
    SetCell(table, 1, 3, "Left", 16, true, 1);
    SetCell(table, 1, 4, "Right", 16, true, 1);
    SetCell(table, 1, 5, "above ground", 16, true, 1);
    const double nose = data->GetValue(kNosePosition, kValuePart);
    const std::string unit = "(" + GetLengthUnitAbbreviation() + ")";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SServicePointRow& row = rows[i];
        const int r = 2 + static_cast<int>(i);
        SetCell(table, r, 0,
                "(" + std::to_string(i + 1) + ") " + GetServicePointTypeName(row.type) + " (" +
                    GetServicePointTypeAbbrev(row.type) + ")",
                15);
        SetCell(table, r, 1, unit, 13, false, 3);
        table.Cell(r, 2).text = FormatLength(kNoUnitText, nose - row.x);
        table.Cell(r, 3).text =
            row.leftOffset == DBL_MAX ? std::string() : FormatLength(kNoUnitText, row.leftOffset);
        table.Cell(r, 4).text =
            row.rightOffset == DBL_MAX ? std::string() : FormatLength(kNoUnitText, row.rightOffset);
        table.Cell(r, 5).text = HeightText(row);
    }
    return true;
}
