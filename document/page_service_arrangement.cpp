// The service arrangement page: the airplane in plan view with the ground service vehicles of its
// stored arrangement, each marked with the number of its vehicle type, above the "GSE" table.
#include "document/page_service_arrangement.h"
#include "document/readable_texts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "document/mark_clearance.h"
#include "document/mark_placement.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/matrix3d.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/service_vehicles_view.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/calc_records.h"
#include "vehicles/calc/service_layout.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/library_texts.h"
#include "vehicles/library/service_arrangement.h"
#include "vehicles/library/service_vehicle_lookups.h"

namespace {

constexpr double kMarkerRadius = 0.7;          // m
constexpr double kMarkerClearance = 0.25;      // disc radii kept free around a disc
constexpr std::uint32_t kTyreFill = 0x000000;  // the airplane's tyres, which no disc covers
constexpr std::uint32_t kVerticallyCentred = 0x1000;
constexpr VpeColor kArrangementHeaderBackground = 0xE6E6E6;
// Hundred groups of vehicles that are drawn but never numbered on this page.
constexpr std::int32_t kHiddenGroups[] = {17, 18, 19, 36};

// Why the page could not stand a vehicle as its arrangement asks; it then stands at its docking
// place, marked.
const char* PlacementRefusalText(EStepOutcome outcome) {
    switch (outcome) {
        case EStepOutcome::kNoPathPoint:
            return "path too tight";
        case EStepOutcome::kShortPath:
            return "path too short";
        case EStepOutcome::kBeyondLimit:
            return "past its steering limit";
        case EStepOutcome::kNoPathFollowing:
            return "follows no path";
        default:
            return "";
    }
}

// The note after a type's name: how many of its vehicles are not drawn (not built), and how many
// are not placed as arranged, with the first one's reason.
std::string VehicleNote(int counted, int notDrawn, int notPlaced, EStepOutcome reason) {
    if (notDrawn == counted) {
        return " (not drawn)";
    }
    std::string note;
    if (notDrawn > 0) {
        note = std::to_string(notDrawn) + " not drawn";
    }
    if (notPlaced > 0) {
        note += note.empty() ? "" : ", ";
        note += notPlaced == counted ? std::string("not placed") : std::to_string(notPlaced) + " not placed";
        note += std::string(": ") + PlacementRefusalText(reason);
    }
    return note.empty() ? note : " (" + note + ")";
}

CCadPolyLine MarkerDisc(double r) {
    CCadPolyLine path;
    path.ArcTo(-r, r, -2.0 * r, 0.0);
    path.ArcTo(-r, -r, 0.0, 0.0);
    path.Close();
    return path;
}

}  // namespace

bool CollectShownServiceTypes(std::vector<int>& types, const CSODefServiceArr& arrangement,
                              const CSODefCalcAirplane& calc, CVehHandle handle) {
    const int type = arrangement.FindEntry(static_cast<std::int32_t>(handle.GetId())).serviceType;
    if (std::find(types.begin(), types.end(), type) != types.end()) {
        return true;
    }
    const CSODefAttrAirplane* attr = calc.GetModifiableAirplaneAttributes();
    if (attr != nullptr && IsServicePointShown(attr->m_gadgets, static_cast<std::int32_t>(handle.GetId()))) {
        types.push_back(type);
    }
    return true;
}

CQM2DPoint ServiceMarkerPlace(const CSODefServiceArr& arrangement, CVehHandle handle) {
    const SSODefServiceArrEntry& entry = arrangement.FindEntry(static_cast<std::int32_t>(handle.GetId()));
    const double heading = entry.location.heading;
    return CQM2DPoint(entry.location.x + std::cos(heading), entry.location.y + std::sin(heading));
}

bool LabelServiceVehicle(CZephraDoc& doc, const std::vector<int>& types, const CSODefServiceArr& arrangement,
                         CBlockDescriptor& block, const CCadPolyLine& circle, double radius,
                         const CQM2DPoint& centre, CVehHandle handle) {
    const SSODefServiceArrEntry& entry = arrangement.FindEntry(static_cast<std::int32_t>(handle.GetId()));
    const auto found = std::find(types.begin(), types.end(), entry.serviceType);
    if (found == types.end()) {
        return true;
    }
    CCadPolyLine placed = circle;
    placed.ResetToTranslation(centre.x + radius, centre.y);
    placed.Close();
    block.AddPolygonArea(SCadStyle(doc.m_crServiceArrLight, 0), std::string(), 0).SetOuter(placed);
    SCadStyle text;
    text.code1 = doc.ColorIndex(doc.m_crServiceArrDark);
    block.AddText(1.7 * radius, CQM2DPoint(centre.x, centre.y + 0.08 * radius), std::numbers::pi,
                  std::to_string(found - types.begin() + 1), text, std::string());
    block.GetEntity(-1).SetFlags(kVerticallyCentred);
    return true;
}

bool CZephraDoc::BuildServiceArrangementPage(CBlockDescriptor& page, CVpeTable& table) {
    const auto* data =
        m_airplanes.empty() ? nullptr : dynamic_cast<const CSODefDataAirplane*>(m_airplanes.front().get());
    if (data == nullptr || data->m_serviceArr.entries.empty()) {
        return false;
    }
    const CSODefServiceArr& arrangement = data->m_serviceArr;
    {
        CSODefCalcAirplane calc(*data, 1);
        ApplyAirplaneStyles(calc);
        CSODefCadAirplane cad(&calc);
        CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
        attr.m_gadgets.SetGroupShown(CSODefAttrGadgetList::kAllGroups, true);
        for (const std::int32_t group : kHiddenGroups) {
            attr.m_gadgets.SetGroupShown(group, false);
        }
        attr.SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
        cad.DrawServiceView(page, true);
        page.RemoveKind(eText);

        table.SetHeadings(2, 0);
        SVpeTableCell& gse = table.Cell(0, 0);
        gse.Merge(4);
        gse.text = "GSE";
        gse.background = kArrangementHeaderBackground;
        gse.backgroundSet = 1;
        const char* heads[] = {"Id", "Type", "Id", "Type"};
        for (int c = 0; c < 4; ++c) {
            SVpeTableCell& cell = table.Cell(1, c);
            cell.text = heads[c];
            cell.background = kArrangementHeaderBackground;
            cell.backgroundSet = 1;
        }

        std::vector<int> types;
        arrangement.ForEachVehicle(
            [&](CVehHandle handle) { return CollectShownServiceTypes(types, arrangement, calc, handle); });
        // A vehicle that could not be built (a unit missing from the library) stands nowhere: it
        // gets no disc, and its type's row says so, as it says why a vehicle could not be placed as
        // arranged (it stands at its docking place, marked).
        CSODefServiceLayout* layout = calc.GetServiceLayout();
        std::vector<CVehHandle> drawn;
        std::vector<int> notDrawn(types.size(), 0);
        std::vector<int> notPlaced(types.size(), 0);
        std::vector<EStepOutcome> reasons(types.size(), EStepOutcome::kDone);
        std::vector<int> counted(types.size(), 0);
        arrangement.ForEachVehicle([&](CVehHandle handle) {
            const auto key = static_cast<std::int32_t>(handle.GetId());
            const auto type = std::find(types.begin(), types.end(), arrangement.FindEntry(key).serviceType);
            if (type == types.end() || !IsServicePointShown(attr.m_gadgets, key)) {
                return true;
            }
            const auto index = static_cast<std::size_t>(type - types.begin());
            ++counted[index];
            if (layout != nullptr && IsServiceVehicleDrawn(*layout, key)) {
                drawn.push_back(handle);
                const EStepOutcome placement = layout->FindPlaced(key)->placement;
                if (IsRefusal(placement) && notPlaced[index]++ == 0) {
                    reasons[index] = placement;
                }
            } else {
                ++notDrawn[index];
            }
            return true;
        });
        for (std::size_t i = 0; i < types.size(); ++i) {
            const int row = 2 + static_cast<int>(i / 2);
            const int pair = static_cast<int>(i % 2);
            const std::string name = GetServiceArrTypeText(types[i]) +
                                     VehicleNote(counted[i], notDrawn[i], notPlaced[i], reasons[i]);
            table.Cell(row, 2 * pair).text = std::to_string(i + 1);
            table.Cell(row, 2 * pair + 1).text = name;
        }
        // The numbers are drawn once the page knows the scale its sheet gives the drawing: where they
        // would print smaller than legible, the page draws them again larger (m_redrawMarks).
        std::vector<std::uint32_t> standOn;
        for (const CCadEntity& entity : page.GetEntities()) {
            const std::uint32_t fill = entity.GetFillStyle().GetColour();
            if (entity.GetKind() == eArea && entity.GetFillStyle().HasFill() && fill != kTyreFill &&
                std::find(standOn.begin(), standOn.end(), fill) == standOn.end()) {
                standOn.push_back(fill);
            }
        }
        m_redrawMarks = [this, &arrangement, types, drawn, standOn, unmarked = CBlockDescriptor(page)](
                            double growth, CBlockDescriptor& marked) {
            marked = unmarked;
            MarkServiceVehicles(marked, arrangement, types, drawn, standOn, growth);
        };
        MarkServiceVehicles(page, arrangement, types, drawn, standOn, 1.0);
    }
    return true;
}

void CZephraDoc::MarkServiceVehicles(CBlockDescriptor& page, const CSODefServiceArr& arrangement,
                                     const std::vector<int>& types, const std::vector<CVehHandle>& drawn,
                                     const std::vector<std::uint32_t>& standOn, double growth) {
    // Each disc asks for its place ahead of its vehicle; where that is taken (a vehicle, a tyre of the
    // airplane, another disc), the placer moves it and a leader joins it to its vehicle. A disc hides
    // what it stands on: it keeps off every filled shape but the airplane's, the vehicles it names
    // among them.
    const double radius = kMarkerRadius * growth;
    CMarkPlacer placer(radius, kMarkerClearance * radius);
    KeepMarksOffDetails(page, standOn, m_hVpeDoc, placer);
    for (const std::uint32_t fill : standOn) {
        if (fill != m_settings.m_crFill) {
            KeepMarksOffShapes(page, fill, kMarkerRadius / 4.0, placer);
        }
    }
    for (const CVehHandle handle : drawn) {
        const SSODefServiceArrEntry& entry = arrangement.FindEntry(static_cast<std::int32_t>(handle.GetId()));
        const CQM2DPoint asked = ServiceMarkerPlace(arrangement, handle);
        placer.AskOn(CPoint2D(asked.x, asked.y), entry.location.heading, 2.0 * radius);
    }
    const std::vector<CPoint2D> centres = placer.PlaceAll();
    const CCadPolyLine disc = MarkerDisc(radius);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const CQM2DPoint asked = ServiceMarkerPlace(arrangement, drawn[i]);
        const CQM2DPoint centre(centres[i].x, centres[i].y);
        const double moved = std::hypot(centre.x - asked.x, centre.y - asked.y);
        if (moved > 0.0) {
            const double stop = (moved - radius) / moved;
            page.AddLineXY(SCadStyle(m_crServiceArrDark, 0), std::string(), asked.x, asked.y,
                           asked.x + stop * (centre.x - asked.x), asked.y + stop * (centre.y - asked.y));
        }
        LabelServiceVehicle(*this, types, arrangement, page, disc, radius, centre, drawn[i]);
    }
    // The page shows the airplane turned by a half turn; the numbers, turned before, read upright.
    CMatrix3D halfTurn;
    halfTurn.SetIdentity();
    halfTurn.RotateZ(std::numbers::pi);
    page.Transform(halfTurn);
    TurnTextsUpright(page);
}
