// The airplane's traced paths along a path context: the edges swept by the wing tips and the
// wing-tip clearance lines (codes 42, 47 to 49), the track of a reference point (109) and the
// three-dimensional traces of part points (111 to 113).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry/arc_fitting.h"
#include "geometry/douglas_peucker.h"
#include "geometry/list_walk.h"
#include "geometry/polyline_edges.h"
#include "geometry/way_points.h"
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
constexpr double kOwnEntryLength = 0.1;    // a stretch's first straight longer than this is its entry
constexpr double kSideShiftDivisor = 1.8;  // the second turning kind shifts its lines by size / 1.8
constexpr double kTurnFitSlack = 1e-3;     // a turn may begin or end this much beyond its ends, metres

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

// The point at the given distance to the left of the location (right when negative).
CQM2DPoint Beside(const CQM2DLocation& location, double left) {
    return CQM2DPoint(location.x - left * std::sin(location.heading),
                      location.y + left * std::cos(location.heading));
}

// How far the point lies ahead of the location along its heading (behind: negative).
double Along(const CQM2DLocation& location, const CQM2DPoint& p) {
    return (p.x - location.x) * std::cos(location.heading) + (p.y - location.y) * std::sin(location.heading);
}

// The heading of travel along the line from `from` that touches the circle so that its centre lies
// on the turning side (sense +1 left, -1 right) of the travel; `leaving` reverses the travel, so
// that the line leaves the circle towards `from`. False when the point lies inside the circle.
bool TangentHeading(const CQM2DPoint& from, const CQM2DPoint& centre, double radius, double sense,
                    bool leaving, double& heading, double& length) {
    const double d = std::hypot(centre.x - from.x, centre.y - from.y);
    if (d <= radius) {
        return false;
    }
    const double towardsCentre = std::atan2(centre.y - from.y, centre.x - from.x);
    const double off = std::asin(radius / d);
    heading = leaving ? towardsCentre - std::numbers::pi + sense * off : towardsCentre - sense * off;
    length = std::sqrt(d * d - radius * radius);
    return true;
}

// The turn of one arc's radius between an entry and an exit line: a straight from the start that
// touches the arc's circle, the arc, and a straight from the circle to the exit point, each piece
// leaving with the heading the one before it arrives with. The circle is tangent to the start's and
// the exit's rays moved sideways (entryShift to the left, exitShift to the left as well, negative
// meaning right); without a shift the straights run along the rays themselves. False when the arc
// does not fit: the lines are parallel, a point lies inside the circle, or the arc would begin
// behind the start, end past the exit or turn by more than the lines' own turn allows.
bool BuildFillet(const CQM2DLocation& start, const CQM2DLocation& exit, double radius, double sense,
                 double entryShift, double exitShift, std::vector<SPathSegment>& out) {
    const CQM2DLocation entryLine(Beside(start, entryShift), start.heading);
    const CQM2DLocation exitLine(Beside(exit, exitShift), exit.heading);
    // The arc's centre lies on both lines moved by the radius to the turning side.
    const CQM2DLocation entryCentres(Beside(entryLine, sense * radius), entryLine.heading);
    const CQM2DLocation exitCentres(Beside(exitLine, sense * radius), exitLine.heading);
    CQM2DPoint centre;
    int side1 = 0;
    int side2 = 0;
    double along1 = 0.0;
    double along2 = 0.0;
    if (!CWayPointList::GetRayCrossing(centre, entryCentres, exitCentres, side1, side2, along1, along2, 1.0,
                                       1.0)) {
        return false;
    }
    double entryHeading = 0.0;
    double entryLength = 0.0;
    double exitHeading = 0.0;
    double exitLength = 0.0;
    if (!TangentHeading(start.GetPoint(), centre, radius, sense, false, entryHeading, entryLength) ||
        !TangentHeading(exit.GetPoint(), centre, radius, sense, true, exitHeading, exitLength)) {
        return false;
    }
    const CQM2DLocation onEntry(start.x + entryLength * std::cos(entryHeading),
                                start.y + entryLength * std::sin(entryHeading), entryHeading);
    const CQM2DLocation onExit(exit.x - exitLength * std::cos(exitHeading),
                               exit.y - exitLength * std::sin(exitHeading), exitHeading);
    // The arc begins ahead of the start and ends before the exit point.
    if (Along(start, onEntry.GetPoint()) < -kTurnFitSlack || Along(exit, onExit.GetPoint()) > kTurnFitSlack) {
        return false;
    }
    // It turns by about the lines' own turn (the straights lean by less than a quarter turn each),
    // never round the circle the other way.
    const double linesTurn = WrapToZeroTwoPi(sense * (exit.heading - start.heading));
    const double sweep = linesTurn + WrapToPi(sense * (exitHeading - entryHeading) - linesTurn);
    if (sweep <= 0.0 || sweep >= kQMTwoPi) {
        return false;
    }
    std::vector<SPathSegment> turn;
    if (entryLength > kGap) {
        turn.emplace_back().InitLineLocations(start, onEntry);
    }
    turn.emplace_back().InitArc(onEntry, centre, onExit);
    if (exitLength > kGap) {
        turn.emplace_back().InitLineLocations(onExit, exit);
    }
    out.insert(out.end(), turn.begin(), turn.end());
    return true;
}

}  // namespace

void CSODefCadAirplane::BuildTurnSegments(const CSODefSxeUserData& entry, std::vector<SPathSegment>& list,
                                          const std::vector<CQM2DPoint>& points, bool reverse, int side) {
    const double tolerance = EntryCurveTolerance(entry);
    if (points.size() < 2) {
        FitDefault(list, points, tolerance);
        return;
    }
    std::vector<SPathSegment> fitted;
    ApproxArcs(points, fitted, tolerance);
    if (fitted.empty()) {
        FitDefault(list, points, tolerance);
        return;
    }
    // The arcs turning to the stretch's side (centre on the left when reversed, on the right
    // otherwise), up to the first arc turning the other way; the longest leads, the others follow
    // from the last to the first.
    const double sense = reverse ? 1.0 : -1.0;
    std::vector<std::size_t> arcs;
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        if (fitted[i].GetKind() != SPathSegment::kArc) {
            continue;
        }
        if (fitted[i].GetTurnDirection() == sense) {
            arcs.push_back(i);
        } else if (!arcs.empty()) {
            break;
        }
    }
    if (arcs.empty()) {
        AppendContinuing(list, fitted);
        return;
    }
    const std::size_t lastArc = arcs.back();
    if (arcs.size() > 1) {
        std::reverse(arcs.begin(), arcs.end());
        const auto longest =
            std::max_element(arcs.begin(), arcs.end(), [&fitted](std::size_t a, std::size_t b) {
                return fitted[a].GetLength() < fitted[b].GetLength();
            });
        std::rotate(arcs.begin(), longest, longest + 1);
    }

    // Where the turn starts: a straight of its own ahead of the stretch, else the straight the list
    // ends with (which the turn then replaces, running on from its start), else the first piece.
    const SPathSegment& first = fitted.front();
    CQM2DLocation start = first.GetStartLocation();
    std::vector<SPathSegment> replaced;
    if (!((first.GetKind() == SPathSegment::kStraight && first.GetLength() > kOwnEntryLength) ||
          list.empty()) &&
        list.back().GetKind() == SPathSegment::kStraight) {
        start = list.back().GetStartLocation();
        replaced.push_back(list.back());
        list.pop_back();
    }
    // Where it ends: along the straight that follows the last arc, else at the end of that arc; the
    // pieces after that follow as they were fitted.
    std::size_t tail = lastArc + 1;
    CQM2DLocation exit = fitted[lastArc].GetEndLocation();
    if (tail < fitted.size() && fitted[tail].GetKind() == SPathSegment::kStraight) {
        exit = fitted[tail].GetEndLocation();
        ++tail;
    }
    // The second kind of turning stretch draws its turn with the entry line shifted outwards (away
    // from the turn centre) and the exit line inwards, by size / 1.8 of the track: to the left and
    // to the right in a right turn, mirrored in a left turn.
    const double shift = side == 1 ? std::fmax(0.0, EntrySize(entry)) / kSideShiftDivisor : 0.0;
    std::vector<SPathSegment> turn;
    for (const std::size_t arc : arcs) {
        if (BuildFillet(start, exit, fitted[arc].GetRadius(), sense, -sense * shift, sense * shift, turn)) {
            break;
        }
    }
    if (turn.empty()) {
        // No arc fits between the lines: the stretch keeps its fitted pieces.
        list.insert(list.end(), replaced.begin(), replaced.end());
        AppendContinuing(list, fitted);
        return;
    }
    turn.insert(turn.end(), fitted.begin() + static_cast<std::ptrdiff_t>(tail), fitted.end());
    AppendContinuing(list, turn);
}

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
        // The calculation's records merged with the data object's own list: a record the data
        // object stores stands, and one the calculation does not make is found there.
        const SParamRecord& record = m_pModifiableCalc->FindParamRecord(kTrackReferenceCode);
        if (record.code != kTrackReferenceCode) {
            return false;  // no reference point: no track rather than one of the origin
        }
        reference = CQM2DPoint(static_cast<double>(record.x), static_cast<double>(record.y));
    }
    std::vector<CQM2DPoint> collected;
    std::vector<SPathSegment> segments;
    int previousKind = 0;
    bool previousReverse = false;
    SCadPathPlacement placement;
    const int unit = m_pModifiableCalc->GetCoupling().unitCode;
    CListWalk walk("CSODefCadAirplane::BuildTrackPolyline", "the placements of a unit along a path");
    for (bool restart = true;
         walk.Step(context.CountPlacements(unit)) && context.NextPlacement(restart, unit, placement);
         restart = false) {
        const CQM2DPoint placed = PlaceOn(placement.matrix, reference);
        if (placement.stretchKind == 0 && !placement.last) {
            collected.push_back(placed);
            continue;
        }
        if (placement.last) {
            collected.push_back(placed);
        }
        if (previousKind == 2 || previousKind == 3) {
            BuildTurnSegments(entry, segments, collected, previousReverse, previousKind == 2 ? 0 : 1);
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
