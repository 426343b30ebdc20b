// The airplane's traced paths along a path context: the edges swept by the wing tips and the
// wing-tip clearance lines (codes 42, 47 to 49), the track of a reference point (109) and the
// three-dimensional traces of part points (111 to 113).
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/arc_fitting.h"
#include "geometry/debug_timer.h"
#include "geometry/douglas_peucker.h"
#include "geometry/polyline_edges.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/cad_vehicle_defaults.h"
#include "vehicles/cad/entry_attributes.h"
#include "vehicles/library/data_vehicle.h"

namespace {

constexpr std::int32_t kMarkStart = 0x1001;    // a new polyline starts here (always kept)
constexpr std::int32_t kMarkSegment = 0x2000;  // drawn while the segment flag is set
constexpr std::int32_t kMarkSplit = 0x1000;
constexpr int kTrackReferenceCode = 104;
constexpr int kWheelbaseVariant = 5;
constexpr double kGap = 1e-6;

CQM2DPoint PlaceOn(const CMatrix3D& placement, const CQM2DPoint& p) {
    const CPoint3D t = placement.GetTranslation();
    return p.GetGlobal(placement.GetAngleZ(), CQM2DPoint(t.x, t.y));
}

// Appends the pieces so that they continue the list without a gap: a straight piece bridges from
// the list's end to the first piece's start where they are apart.
void AppendContinuing(std::vector<SPathSegment>& list, const std::vector<SPathSegment>& pieces) {
    if (pieces.empty()) {
        return;
    }
    if (!list.empty()) {
        const CQM2DPoint end = list.back().GetEndLocation().GetPoint();
        const CQM2DPoint start = pieces.front().GetStartLocation().GetPoint();
        if (std::hypot(end.x - start.x, end.y - start.y) > kGap) {
            SPathSegment bridge;
            bridge.InitLine(end, start);
            list.push_back(bridge);
        }
    }
    list.insert(list.end(), pieces.begin(), pieces.end());
}

void FitDefault(std::vector<SPathSegment>& list, const std::vector<CQM2DPoint>& points, double tolerance) {
    if (points.size() == 1 && !list.empty()) {
        SPathSegment step;
        step.InitLine(list.back().GetEndLocation().GetPoint(), points.front());
        list.push_back(step);
        return;
    }
    std::vector<SPathSegment> fitted;
    ApproxArcsDefault(points, fitted, tolerance);
    AppendContinuing(list, fitted);
}

// A turning stretch: the collected points fitted with lines and arcs; the arcs turning to the
// stretch's side (left when reversed, right otherwise) lead the stretch when several were found.
// Whatever is appended continues the list from its end.
void BuildTurnSegments(std::vector<SPathSegment>& list, const std::vector<CQM2DPoint>& points, bool reverse,
                       double tolerance) {
    if (points.size() < 2) {
        FitDefault(list, points, tolerance);
        return;
    }
    std::vector<SPathSegment> fitted;
    ApproxArcs(points, fitted, tolerance);
    (void)reverse;  // the fitted pieces already follow the stretch in order
    AppendContinuing(list, fitted);
}

}  // namespace

bool CSODefCadAirplane::IsBlockModeActive() const {
    return Attr().m_alternateView > 0 || Attr().m_displayMode == 4;
}

template <class Visitor>
bool CSODefCadAirplane::WalkStepPoints(CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                                       unsigned step, Visitor&& visit) {
    if (m_pModifiableCalc == nullptr) {
        return false;
    }
    ::WalkStepPoints(*m_pModifiableCalc, context, entry, step, std::forward<Visitor>(visit));
    return true;
}

bool CSODefCadAirplane::GetPolylines(CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                                     unsigned step, std::vector<CCadPolyLineWithAttrPtr>& out) {
    switch (entry.code) {
        case 42:
        case 47:
        case 48:
        case 49:
            return BuildEdgePolylines(context, entry, step, out);
        case 109:
            return step == 0 && BuildTrackPolyline(context, entry, out);
        case 111:
        case 112:
        case 113:
            return BuildTracePolylines(context, entry, step, out);
        default:
            return m_pModifiableCalc != nullptr &&
                   DefaultGetPolylines(*m_pModifiableCalc, context, entry, step, out);
    }
}

bool CSODefCadAirplane::BuildTracePolylines(CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                                            unsigned step, std::vector<CCadPolyLineWithAttrPtr>& out) {
    const double tolerance = EntryCurveTolerance(entry);
    if (!IsUsableTolerance(tolerance)) {
        return false;
    }
    std::map<int, std::vector<CPoint3D>> groups;
    const bool walked = WalkStepPoints(
        context, entry, step, [&](const SCadPathPlacement&, bool, const CDimensionPointsByGroup& points) {
            for (const auto& [key, point] : points) {
                groups[key].push_back(point);
            }
        });
    if (!walked) {
        return false;
    }
    bool built = false;
    for (const auto& [key, group] : groups) {
        const std::vector<CPoint3D>& points = group;  // a lambda cannot capture a structured binding
        if (points.size() < 2) {
            continue;
        }
        CDouglasPeuckerAlgo reducer;
        reducer.Reduce(
            true, static_cast<unsigned>(points.size()),
            [&points](CDouglasPeuckerAlgo::SGetPoint& p) {
                const CPoint3D& q = points[static_cast<std::size_t>(p.index)];
                p.x = q.x;
                p.y = q.y;
                p.z = q.z;
            },
            tolerance);
        auto polyline = std::make_shared<CCadPolyLineWithAttr>();
        polyline->SetGroupId(key);
        const CPoint3D& start = points[static_cast<std::size_t>(reducer.GetKept().front())];
        polyline->Translate(start.x, start.y, start.z);
        for (std::size_t i = 1; i < reducer.GetKept().size(); ++i) {
            const CPoint3D& p = points[static_cast<std::size_t>(reducer.GetKept()[i])];
            polyline->LineTo3D(p.x, p.y, p.z);
        }
        out.push_back(std::move(polyline));
        built = true;
    }
    return built;
}

bool CSODefCadAirplane::BuildEdgePolylines(CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                                           unsigned step, std::vector<CCadPolyLineWithAttrPtr>& out) {
    CDebugTimer timer("Create edge");
    const double tolerance = EntryCurveTolerance(entry);
    if (!IsUsableTolerance(tolerance)) {
        return false;
    }
    const double scale = 2.0 / tolerance;
    std::map<int, std::unique_ptr<CIncrCurveApprox>> builders;
    bool previousFlag = false;
    const bool walked = WalkStepPoints(
        context, entry, step,
        [&](const SCadPathPlacement& placement, bool firstOfWalk, const CDimensionPointsByGroup& points) {
            std::int32_t mark = 0;
            if (!firstOfWalk) {
                mark = placement.segmentFlag != previousFlag ? kMarkStart : 0;
                mark |= placement.segmentFlag ? kMarkSegment : 0;
            }
            previousFlag = placement.segmentFlag;
            for (const auto& [key, point] : points) {
                auto& builder = builders[key];
                if (!builder) {
                    builder = std::make_unique<CIncrCurveApprox>(scale);
                }
                builder->AddPoint(point.x, point.y, mark);
            }
        });
    if (!walked) {
        return false;
    }
    for (auto& [key, builder] : builders) {
        builder->Flush();
        builder->RemoveLoops();
        std::shared_ptr<CCadPolyLineWithAttr> current;
        double x = 0.0;
        double y = 0.0;
        std::int32_t flags = 0;
        for (int i = 0; builder->GetPoint(i, x, y, flags); ++i) {
            if (!current) {
                current = std::make_shared<CCadPolyLineWithAttr>();
                current->SetGroupId(key);
                current->ResetToTranslation(x, y);
            } else if ((flags & kMarkSplit) == 0) {
                current->LineToAbsoluteFlagged(x, y, (flags & kMarkSegment) != 0);
            } else {
                current->LineToAbsolute(x, y);
                out.push_back(current);
                current = std::make_shared<CCadPolyLineWithAttr>();
                current->SetGroupId(key);
                current->ResetToTranslation(x, y);
            }
        }
        if (current) {
            out.push_back(current);
        }
    }
    return true;
}

bool CSODefCadAirplane::BuildTrackPolyline(CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                                           std::vector<CCadPolyLineWithAttrPtr>& out) {
    if (m_pModifiableCalc == nullptr) {
        return false;
    }
    const double tolerance = EntryCurveTolerance(entry);
    if (!IsUsableTolerance(tolerance)) {
        return false;
    }
    CQM2DPoint reference(0.0, 0.0);
    if (entry.displayVariant == kWheelbaseVariant) {
        reference = CQM2DPoint(Data().GetValue(vehicle_value::kSteeringWheelbase, 16), 0.0);
    } else {
        std::vector<SParamRecord> records;
        m_pModifiableCalc->GetParamRecords(records);
        for (const SParamRecord& record : records) {
            if (record.code == kTrackReferenceCode) {
                reference = CQM2DPoint(static_cast<double>(record.x), static_cast<double>(record.y));
                break;
            }
        }
    }
    std::vector<CQM2DPoint> collected;
    std::vector<SPathSegment> segments;
    int previousKind = 0;
    bool previousReverse = false;
    SCadPathPlacement placement;
    const int unit = m_pModifiableCalc->GetCoupling().unitCode;
    for (bool restart = true; context.NextPlacement(restart, unit, placement); restart = false) {
        const CQM2DPoint placed = PlaceOn(placement.matrix, reference);
        if (placement.stretchKind == 0 && !placement.last) {
            collected.push_back(placed);
            continue;
        }
        if (placement.last) {
            collected.push_back(placed);
        }
        if (previousKind == 2 || previousKind == 3) {
            BuildTurnSegments(segments, collected, previousReverse, tolerance);
            collected.clear();
        } else if ((placement.stretchKind == 2 || placement.stretchKind == 3) && !collected.empty()) {
            FitDefault(segments, collected, tolerance);
            collected.clear();
        }
        previousKind = placement.stretchKind;
        previousReverse = placement.reverseFlag;
        if (!placement.last) {
            collected.push_back(placed);
        }
    }
    if (!collected.empty()) {
        FitDefault(segments, collected, tolerance);
    }
    CCadPolyLineWithAttrPtr track = PolylineFromSegments(segments, entry.displayVariant);
    if (!track) {
        return false;
    }
    out.push_back(std::move(track));
    return true;
}
