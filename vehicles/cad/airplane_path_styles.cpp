// The airplane's path areas and their styles: the clearance zone between the swept wing-tip edge
// and a wing-tip clearance line, the swept areas of an envelope, and the restyling of path areas
// and polylines from the requesting entry.
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/cad_vehicle_defaults.h"
#include "vehicles/cad/entry_attributes.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr int kEdgeCode = 42;
constexpr int kLeftSide = 2;
constexpr int kRightSide = 3;
constexpr int kJetBlastKey = 1;
// A jet-blast entry whose fill has this colour index takes the airplane attributes' own fill.
constexpr int kOwnJetBlastFillIndex = 3;
constexpr double kTraceWidth = 0.02;

bool WantsSide(int variant, int side) {
    return variant == side || variant == 4;
}

// Hands the envelope the airplane's part shapes.
class CAirplaneShapeSource : public ISim5EnvelopeCallb {
public:
    explicit CAirplaneShapeSource(CSODefCadAirplane& cad) : m_cad(cad) {}
    bool GetPartShape(const int& part, const CSODefSxeUserData& request, const CSim5Envelope* envelope,
                      SPartShape& out) override {
        return m_cad.GetPartShape(part, request, envelope, out);
    }

private:
    CSODefCadAirplane& m_cad;
};

// The points of a polyline from its start to its end.
std::vector<CPoint2D> Points(const CCadPolyLine& polyline) {
    std::vector<CPoint2D> points;
    CPoint2D p;
    for (std::size_t i = 0; polyline.GetPoint(i, p); ++i) {
        points.push_back(p);
    }
    return points;
}

void StyleAsTrace(const CSODefSxeUserData& entry, CCadPolyLineWithAttr& polyline, double extent) {
    polyline.style = entry.GetSubStyle(1);
    polyline.firstText = EntryLayerText(entry);
    polyline.secondText.clear();
    polyline.code = 0;
    polyline.size = kTraceWidth;
    polyline.extra = extent;
}

double TraceExtent(const CSODefDataAirplane& data, int pair) {
    const SAirplaneTraceHeights heights = GetTraceHeights(data, pair);
    return heights.upper - heights.lower;
}

// The trace height pair of a trace key: 1 and 2 the wing tips (code 112), 3 to 5 the part pairs
// (code 111); 0 for any other key.
int TracePair(int code, int key) {
    if (code == 112) {
        return key == 15 || key == 17 ? 1 : key == 16 || key == 18 ? 2 : 0;
    }
    switch (key) {
        case 8:
        case 11:
            return 3;
        case 9:
        case 12:
            return 4;
        case 10:
        case 13:
            return 5;
        default:
            return 0;
    }
}

}  // namespace

bool CSODefCadAirplane::StyleSidePieces(const CSODefSxeUserData& entry, int side,
                                        std::vector<CCadAreaWithAttrPtr>& areas,
                                        std::vector<CCadPolyLineWithAttrPtr>& polylines) {
    bool found = false;
    for (const CCadAreaWithAttrPtr& area : areas) {
        if (area->GetGroupId() == side) {
            area->fillStyle = entry.GetSubStyle(3);
            area->firstText = EntryLayerText(entry);
            found = true;
        }
    }
    for (const CCadPolyLineWithAttrPtr& polyline : polylines) {
        if (polyline->GetGroupId() == side) {
            polyline->style = EntryPen(entry);
            polyline->firstText = EntryLayerText(entry);
            polyline->secondText = EntrySecondText(entry);
            polyline->code = EntryCode(entry);
            polyline->size = EntrySize(entry);
            found = true;
        }
    }
    return found;
}

bool CSODefCadAirplane::StyleTrace(const CSODefSxeUserData& entry, int key,
                                   std::vector<CCadPolyLineWithAttrPtr>& polylines) const {
    for (const CCadPolyLineWithAttrPtr& polyline : polylines) {
        if (polyline->GetGroupId() == key) {
            StyleAsTrace(entry, *polyline, TraceExtent(Data(), TracePair(entry.code, key)));
            return true;
        }
    }
    return false;
}

bool CSODefCadAirplane::DrawClearanceZone(CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                                          int step, std::vector<CCadAreaWithAttrPtr>& areas) {
    if (entry.code < 47 || entry.code > 49 || entry.displayVariant == 1) {
        return false;
    }
    if (!entry.GetSubStyle(3).HasFill()) {
        return true;
    }
    for (const int side : {kLeftSide, kRightSide}) {
        if (WantsSide(entry.displayVariant, side)) {
            BuildClearanceZoneAreas(context, side, step, entry, areas);
        }
    }
    return true;
}

std::optional<std::int32_t> CSODefCadAirplane::ClearanceZoneStamp(int code) const {
    if (m_pModifiableCalc == nullptr) {
        return std::nullopt;
    }
    return std::bit_cast<std::int32_t>(static_cast<float>(m_pModifiableCalc->GetClearance(code)));
}

bool CSODefCadAirplane::BuildClearanceZoneAreas(CSODefCadPathContext& context, int side, int step,
                                                const CSODefSxeUserData& entry,
                                                std::vector<CCadAreaWithAttrPtr>& areas) {
    if (step < 0) {
        return false;
    }
    const auto unsignedStep = static_cast<unsigned>(step);
    // The clearance stamps the cached lines: lines cached for another clearance are drawn anew.
    const std::optional<std::int32_t> zoneStamp = ClearanceZoneStamp(entry.code);
    if (!zoneStamp) {
        return false;
    }
    const std::int32_t stamp = *zoneStamp;
    const auto ensure = [&](const CSODefSxeUserData& request) {
        if (context.HasPolylines(request.code, stamp, side, unsignedStep)) {
            return true;
        }
        std::vector<CCadPolyLineWithAttrPtr> built;
        if (!GetPolylines(context, request, unsignedStep, built)) {
            return false;
        }
        for (const CCadPolyLineWithAttrPtr& polyline : built) {
            context.StorePolyline(polyline, request.code, stamp, step, step);
        }
        return true;
    };
    CSODefSxeUserData clearance = entry;
    clearance.displayVariant = side;
    if (!ensure(clearance)) {
        return false;
    }
    CSODefSxeUserData edge;
    edge.Reset();
    edge.code = kEdgeCode;
    edge.displayVariant = side;
    edge.values[3] = entry.values[3];
    if (!ensure(edge)) {
        return false;
    }
    std::vector<CCadPolyLineWithAttrPtr> edges;
    std::vector<CCadPolyLineWithAttrPtr> lines;
    context.CollectPolylines(kEdgeCode, side, unsignedStep, edges);
    context.CollectPolylines(entry.code, side, unsignedStep, lines);
    if (edges.size() != lines.size()) {
        return true;
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        std::vector<CPoint2D> points = Points(*edges[i]);
        const std::vector<CPoint2D> back = Points(*lines[i]);
        points.insert(points.end(), back.rbegin(), back.rend());
        if (points.empty()) {
            continue;
        }
        CCadPolyLine outer;
        outer.ResetToTranslation(points.front().x, points.front().y);
        for (std::size_t k = 1; k < points.size(); ++k) {
            outer.LineToAbsolute(points[k].x, points[k].y);
        }
        auto area = std::make_shared<CCadAreaWithAttr>();
        area->SetOuter(outer);
        area->SetGroupId(side);
        areas.push_back(std::move(area));
    }
    return true;
}

bool CSODefCadAirplane::DrawSweptArea(const CSim5Envelope& envelope, const CSODefSxeUserData& entry,
                                      std::vector<CCadAreaWithAttrPtr>& areas) {
    CAirplaneShapeSource shapes(*this);
    const bool empty = envelope.poses.empty();
    const auto sweep = [&](const CSODefSxeUserData& request, int key) {
        std::vector<CCadAreaWithAttrPtr> swept;
        if (!DefaultDrawSweptArea(shapes, envelope, request, swept)) {
            return false;
        }
        for (CCadAreaWithAttrPtr& area : swept) {
            area->SetGroupId(key);
            areas.push_back(std::move(area));
        }
        return true;
    };
    switch (entry.code) {
        case 11:
        case 12:
            return empty || sweep(entry, kJetBlastKey);
        case 42:
        case 47:
        case 48:
        case 49:
            return entry.displayVariant == 1 && DefaultDrawSweptArea(shapes, envelope, entry, areas);
        case 45:
            return true;
        case 43:
        case 44:
        case 46:
        case 50: {
            const bool failEnds = entry.code != 43;
            if (!entry.GetSubStyle(3).HasFill()) {
                return true;
            }
            if (empty) {
                return entry.code == 46 || entry.code == 50 ? EntryDistance(entry) > 0.0 : true;
            }
            for (const int side : {kLeftSide, kRightSide}) {
                if (!WantsSide(entry.displayVariant, side)) {
                    continue;
                }
                CSODefSxeUserData copy = entry;
                copy.displayVariant = side;
                if (!sweep(copy, side) && failEnds) {
                    return false;
                }
            }
            return true;
        }
        default:
            return false;
    }
}

bool CSODefCadAirplane::ApplyStyles(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                                    std::vector<CCadPolyLineWithAttrPtr>& polylines) {
    switch (entry.code) {
        case 11:
        case 12: {
            if (entry.GetSubStyle(3).index != kOwnJetBlastFillIndex) {
                return DefaultApplyStyles(entry, areas, polylines);
            }
            CSODefSxeUserData request = entry;
            request.subItemStyles[3] = entry.code == 11 ? Attr().m_code11Style : Attr().m_code12Style;
            return DefaultApplyStyles(request, areas, polylines);
        }
        case 109: {
            if (polylines.empty()) {
                return true;
            }
            CCadPolyLineWithAttrPtr track = polylines.front();
            track->style = EntryPen(entry);
            track->secondText = EntrySecondText(entry);
            track->firstText = EntryLayerText(entry);
            track->size = EntrySize(entry);
            const double d = EntryDistance(entry);
            const double shift = EntrySize(entry) / 2.0 + d / 2.0;
            auto left = std::make_shared<CCadPolyLineWithAttr>(*track);
            auto right = std::make_shared<CCadPolyLineWithAttr>(*track);
            for (const auto& [copy, offset] : {std::pair{left, shift}, std::pair{right, -shift}}) {
                copy->size = d;
                copy->style = entry.GetSubStyle(1);
                copy->SetOffset(offset);
            }
            polylines.erase(polylines.begin());
            polylines.insert(polylines.begin(), {left, right, track});
            return true;
        }
        case 111:
        case 112: {
            if (!IsBlockModeActive()) {
                return true;
            }
            static const std::vector<int> kWingTipKeys{15, 17, 16, 18};
            static const std::vector<int> kPartKeys{8, 11, 9, 12, 10, 13};
            for (const int key : entry.code == 112 ? kWingTipKeys : kPartKeys) {
                if (!StyleTrace(entry, key, polylines)) {
                    break;
                }
            }
            return true;
        }
        case 113:
            if (!IsBlockModeActive()) {
                return DefaultApplyStyles(entry, areas, polylines);
            }
            if (!polylines.empty()) {
                StyleAsTrace(entry, *polylines.front(), TraceExtent(Data(), 0));
            }
            return true;
        default:
            if (entry.code >= 42 && entry.code <= 50) {
                if (entry.displayVariant == 1) {
                    return DefaultApplyStyles(entry, areas, polylines);
                }
                bool found = false;
                for (const int side : {kLeftSide, kRightSide}) {
                    if (WantsSide(entry.displayVariant, side)) {
                        found = StyleSidePieces(entry, side, areas, polylines) || found;
                    }
                }
                return found;
            }
            return DefaultApplyStyles(entry, areas, polylines);
    }
}
