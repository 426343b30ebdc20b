// The service arrangement page: the airplane in plan view with the ground service vehicles of its
// stored arrangement, each marked with the number of its vehicle type, above the "GSE" table.
#include "document/page_service_arrangement.h"
#include "document/readable_texts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "geometry/matrix3d.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/library_texts.h"
#include "vehicles/library/service_arrangement.h"
#include "vehicles/library/service_vehicle_lookups.h"

namespace {

constexpr double kMarkerRadius = 0.7;  // m
constexpr std::uint32_t kVerticallyCentred = 0x1000;
constexpr VpeColor kArrangementHeaderBackground = 0xE6E6E6;
// Hundred groups of vehicles that are drawn but never numbered on this page.
constexpr std::int32_t kHiddenGroups[] = {17, 18, 19, 36};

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

bool LabelServiceVehicle(CZephraDoc& doc, const std::vector<int>& types, const CSODefServiceArr& arrangement,
                         CBlockDescriptor& block, const CCadPolyLine& circle, double radius,
                         CVehHandle handle) {
    const SSODefServiceArrEntry& entry = arrangement.FindEntry(static_cast<std::int32_t>(handle.GetId()));
    const auto found = std::find(types.begin(), types.end(), entry.serviceType);
    if (found == types.end()) {
        return true;
    }
    const double heading = entry.location.heading;
    const CQM2DPoint p(entry.location.x + std::cos(heading), entry.location.y + std::sin(heading));
    CCadPolyLine placed = circle;
    placed.ResetToTranslation(p.x + radius, p.y);
    placed.Close();
    block.AddPolygonArea(SCadStyle(doc.m_crServiceArrLight, 0), std::string(), 0).SetOuter(placed);
    SCadStyle text;
    text.code1 = doc.ColorIndex(doc.m_crServiceArrDark);
    block.AddText(1.7 * radius, CQM2DPoint(p.x, p.y + 0.08 * radius), std::numbers::pi,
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
        attr.SetDisplayMode(1);
        cad.DrawServiceView(page, true);
        page.RemoveKind(eText);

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
        for (std::size_t i = 0; i < types.size(); ++i) {
            const int row = 2 + static_cast<int>(i / 2);
            const int pair = static_cast<int>(i % 2);
            table.Cell(row, 2 * pair).text = std::to_string(i + 1);
            table.Cell(row, 2 * pair + 1).text = GetServiceArrTypeText(types[i]);
        }
        const CCadPolyLine disc = MarkerDisc(kMarkerRadius);
        arrangement.ForEachVehicle([&](CVehHandle handle) {
            return LabelServiceVehicle(*this, types, arrangement, page, disc, kMarkerRadius, handle);
        });
    }
    CMatrix3D halfTurn;
    halfTurn.SetIdentity();
    halfTurn.RotateZ(std::numbers::pi);
    page.Transform(halfTurn);
    TurnTextsUpright(page);
    return true;
}
