// The airplane's parameter records (the codes it offers dimensions, clearances and traces for),
// the points of each code under one placement, and the clearance distances of the clearance codes.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <span>

#include "geometry/list_walk.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/param_list.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

// Only codes 47 to 49 carry this part; GetClearance treats a record whose low five part bits are
// clear as having no clearance, so the part is what lets these codes reach their clearance.
constexpr int kWingTipClearanceKind = 1;   // part field of codes 47 to 49
constexpr int kGearEdgeClearanceKind = 2;  // part field of codes 43 and 44
constexpr double kStraightLimit = 500.0;   // m; a turn centre farther out counts as straight
// Straight travel measures the wing from a fixed reference at this y. GetStraightWingLateral takes
// the outline point farthest from (x, -200).
constexpr double kStraightReferenceY = -200.0;

// Keys into request.points. Engine keys take the engine index as an offset, 0 to 2, so left
// engines use 8 to 10 and right engines 11 to 13, with no overlap.
constexpr int kKeySingle = 0;
constexpr int kKeyLeft = 2;
constexpr int kKeyRight = 3;
constexpr int kKeyEngineLeft = 8;
constexpr int kKeyEngineRight = 11;
// The second wing-tip height uses key + 1, so the left tips are 15 and 16 and the right tips 17
// and 18.
constexpr int kKeyWingTipLeft = 15;
constexpr int kKeyWingTipRight = 17;

// Variant 4 asks for both sides, 2 for the left only and 3 for the right only. These equal
// kKeyLeft and kKeyRight, which the gear-edge case uses as keys directly.
bool WantsLeft(int variant) {
    return variant == 2 || variant == 4;
}

bool WantsRight(int variant) {
    return variant == 3 || variant == 4;
}

// FLT_MAX in an entry's values marks a field that was never set.
bool IsUnset(float value) {
    return value == FLT_MAX;
}

// The entry's value at an index when set and not negative, else 0.
double NonNegativeValue(const CSODefSxeUserData& entry, std::size_t index) {
    const float v = entry.values[index];
    return IsUnset(v) || v < 0.0f ? 0.0 : v;
}

// The entry's value at an index, 0 when unset (negative values count).
double ValueOrZero(const CSODefSxeUserData& entry, std::size_t index) {
    const float v = entry.values[index];
    return IsUnset(v) ? 0.0 : v;
}

}  // namespace

// --- Parameter records -------------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxAirplaneRecords = 26;  // the most records GetParamRecords appends

}  // namespace

// Appends to out without clearing it. Each record holds a code, a part and a point x, y. The
// points are read back through FindParamRecord by GetDimensionPoints' default case and the
// gear-edge cases.
bool CSODefCalcAirplane::GetParamRecords(std::vector<SParamRecord>& out) {
    const double n = Value(11);
    const double m = Value(12);
    const double k = Value(13);
    const double ky = Value(14);
    const double t = Value(17);
    const double a = GetTailEndX(*m_pData);
    const double mw = GetMainGearHalfSpan(*m_pData);
    const double nw = GetNoseGearHalfSpan(*m_pData);
    const int engines = GetEngineCount(*m_pData);
    // With every optional code present the records below count 13 fixed ones, 8 conditional ones
    // and the five of the loop, 26 in all.
    out.reserve(out.size() + kMaxAirplaneRecords);
    auto add = [&out](int code, int part, double x, double y) {
        CSODefParamList::Append(out, code, part, x, y);
    };
    // Jet-blast entries with sub index 0 bring code 12 and those with sub index 1 bring code 11;
    // either, both or neither may appear.
    auto hasJetBlastStyle = [this](int style) {
        const std::vector<SSODefJetBlastEntry>& entries = m_pData->m_jetBlast.entries;
        return std::any_of(entries.begin(), entries.end(), [style](const SSODefJetBlastEntry& entry) {
            return entry.GetSubIndex() == style;
        });
    };

    // The nose-gear code depends on the sign of n. For example, n = 12.3 gives code 108 at x 12.3,
    // while n = 0 or a negative n gives code 107.
    add(n > 0.0 ? 108 : 107, 0, n, 0.0);
    add(102, 0, a, 0.0);
    add(105, 0, t, 0.0);
    add(45, 0, m, mw);
    add(110, 0, m, 0.0);
    add(103, 0, k, ky);
    add(104, 0, k, 0.0);
    // Of the records appended here only 43, 44 and 47 to 49 get a nonzero part, so only they can
    // yield a clearance.
    add(43, kGearEdgeClearanceKind, n, nw);
    add(44, kGearEdgeClearanceKind, m, mw);
    add(49, kWingTipClearanceKind, 0.0, 0.0);
    add(48, kWingTipClearanceKind, 0.0, 0.0);
    add(47, kWingTipClearanceKind, 0.0, 0.0);
    add(42, 0, 0.0, 0.0);
    if (hasJetBlastStyle(0)) {
        add(12, 0, 0.0, 0.0);
    }
    if (hasJetBlastStyle(1)) {
        add(11, 0, 0.0, 0.0);
    }
    if (GetEngineReferenceY(*m_pData) > 0.0) {
        add(46, 0, GetEngineReferenceX(*m_pData), GetEngineReferenceY(*m_pData));
    }
    // The reference-point code is offered only with two or more engines.
    if (engines > 1) {
        add(50, 0, m_pData->GetRefPointX(), m_pData->GetRefPointY());
    }
    add(130, 0, 0.0, 0.0);
    // GetEngine counts from 1, so this tests the first engine's height.
    if (engines > 0 && GetEngine(*m_pData, 1).height > 0.0) {
        add(111, 0, 0.0, 0.0);
    }
    if (engines > 0 && m_pData->m_secondBlock.GetFloat(airplane_second::kTailHeightFull) > 0.0f) {
        add(113, 0, 0.0, 0.0);
    }
    if (GetWingTipHeight(*m_pData, 1) > 0.0) {
        add(112, 0, 0.0, 0.0);
    }
    for (int code = 114; code <= 118; ++code) {
        add(code, 0, 0.0, 0.0);
    }
    // Always succeeds.
    return true;
}

// --- Clearances ----------------------------------------------------------------------------------------

double CSODefCalcAirplane::GetClearance(const int& code) {
    // A record with code 0 stands for a code the airplane does not offer.
    const SParamRecord& record = FindParamRecord(code);
    if (record.code == 0 || (record.part & 0x1F) == 0) {
        return 0.0;
    }
    // The entry's first value is the stored distance. If it is unset, no clearance applies, even
    // where the legacy code would select a computed one.
    const CSODefSxeUserData& entry = m_pAttr->m_entries.Find(code);
    const float v = entry.values[0];
    if (IsUnset(v)) {
        return 0.0;
    }
    // The legacy code picks a computed value over the stored one. Gear edges take it from 1
    // upwards, but wing tips only at exactly 1. A stored distance of -0.5 gives 0.
    const int legacy = entry.GetLegacyCode();
    switch (code) {
        case 43:
        case 44:
            return legacy >= 1 ? GetWheelToEdgeClearance(*m_pData, regulation::kIcao)
                               : std::max(0.0, double{v});
        case 47:
        case 48:
        case 49:
            return legacy == 1 ? GetWingTipClearance(*m_pData, code, regulation::kIcao)
                               : std::max(0.0, double{v});
        default:
            return 0.0;
    }
}

// --- Dimension points ----------------------------------------------------------------------------------

void CSODefCalcAirplane::FillOuterOutline() {
    // The outline is gathered once. The memos are cleared because they hold points found on the
    // outline.
    if (m_outerOutlineFilled) {
        return;
    }
    m_outerOutlineFilled = true;
    m_wingEdgeMemo = {};
    const CBlockDescriptor& outline =
        m_pData->GetDrawing(drawing_element::kHalfOutline, drawing_view::kOutline);
    const double ey = GetEngineReferenceY(*m_pData);
    // Only entities reaching the engine line plus 0.1 count as the outer outline; for example ey =
    // 4.0 keeps those with an end at y 4.1 or more. Without an engine line the limit is 60% of the
    // drawing's top y, so a top of 30 gives 18.
    double limit = ey + 0.1;
    if (ey == 0.0) {
        CQM2DPoint lo;
        CQM2DPoint hi;
        m_pData->GetDrawingExtents(drawing_element::kHalfOutline, drawing_view::kOutline, lo, hi);
        limit = 0.6 * hi.y;
    }
    m_outerOutline.reserve(outline.GetEntities().size());
    // The list holds pointers to the drawing's entities, not copies of them.
    for (const CCadEntity& entity : outline.GetEntities()) {
        if (entity.GetStartPoint().y >= limit || entity.GetEndPoint().y >= limit) {
            m_outerOutline.push_back(&entity);
        }
    }
}

double CSODefCalcAirplane::GetStraightWingLateral(double x) {
    const CQM2DPoint reference(x, kStraightReferenceY);
    // Slot 2 is kept for straight travel. It is recomputed only when x changes, since the
    // reference y is fixed.
    SWingEdgeMemo& memo = m_wingEdgeMemo[2];
    if (!memo.valid || memo.centre.x != reference.x || memo.centre.y != reference.y) {
        double lateral = Value(18);  // no outline: the half wingspan
        // Starting below any distance lets the first entity win. Only y of the stored point is
        // read.
        double farthest = -1.0;
        for (const CCadEntity* entity : m_outerOutline) {
            CQM2DPoint candidate;
            const double d = entity->FarthestPoint(reference, candidate);
            if (d > farthest) {
                farthest = d;
                lateral = candidate.y;
            }
        }
        memo = {true, reference, CQM2DPoint(0.0, lateral)};
    }
    return memo.point.y;
}

void CSODefCalcAirplane::GetWingEdgePoint(const SCadPlacementRequest& request, bool left, CPoint2D& point,
                                          double clearance) {
    // The right side is worked in mirrored coordinates, so that both sides search the same half
    // outline. For q = (10, 50) the left works with c = (10, 50) and the nearest point, the right
    // with c = (10, -50) and the farthest point.
    const CQM2DPoint q = request.point.IsDefined() ? request.point : GetUndefinedCentre();
    const CQM2DPoint c(q.x, left ? q.y : -q.y);
    const bool nearest = c.y > 0.0;  // the centre on the outline's side: the inner edge
    // Slot 0 is left and slot 1 is right. Each is reused while its centre stays the same.
    SWingEdgeMemo& memo = m_wingEdgeMemo[left ? 0 : 1];
    if (!memo.valid || memo.centre.x != c.x || memo.centre.y != c.y) {
        // Without a stored outline the wing tip at the half wingspan stands for the edge, as it
        // does in straight travel.
        CQM2DPoint found(Value(19), Value(18));
        double bestDistance = nearest ? DBL_MAX : -1.0;
        for (const CCadEntity* entity : m_outerOutline) {
            CQM2DPoint candidate;
            const double d =
                nearest ? entity->NearestPoint(c, candidate) : entity->FarthestPoint(c, candidate);
            if (nearest ? d < bestDistance : d > bestDistance) {
                bestDistance = d;
                found = candidate;
            }
        }
        memo = {true, c, found};
    }
    // Where the point coincides with the centre there is no direction, and the clearance is left
    // out.
    CQM2DPoint best = memo.point;
    if (clearance > 0.0 && !(best.x == c.x && best.y == c.y)) {
        // The direction from the point away from the centre depends on the memo alone: the
        // wing-tip codes move one point by different clearances.
        if (!memo.directionKnown) {
            // The angle points from the edge point towards the centre. On the outer side it is
            // turned by pi so that it points away.
            double direction = std::atan2(c.y - best.y, c.x - best.x);
            if (!nearest) {
                direction += kQMPi;
            }
            memo.directionCos = std::cos(direction);
            memo.directionSin = std::sin(direction);
            memo.directionKnown = true;
        }
        // On the inner side the edge moves towards the turn centre and stops there: past it, it
        // would stand on the other side of the centre.
        double move = clearance;
        if (nearest) {
            // For example, an edge 3 from the centre with clearance 5 moves only 3 and lands on
            // the centre.
            move = std::min(move, std::hypot(c.x - best.x, c.y - best.y));
        }
        best.x += move * memo.directionCos;
        best.y += move * memo.directionSin;
    }
    // The y is mirrored back for the right side.
    point = CPoint2D(best.x, left ? best.y : -best.y);
}

bool CSODefCalcAirplane::GetEnginePoints(unsigned index, SCadPlacementRequest& request) {
    // The index counts from 0, unlike GetEngine. Past the last engine nothing is stored and false
    // stops the caller's loop.
    if (index >= static_cast<unsigned>(GetEngineCount(*m_pData))) {
        return false;
    }
    const SAirplaneEngine engine = GetEngine(*m_pData, static_cast<int>(index) + 1);
    // The point lies three quarters of the way from rear to front; for example rear 10 and front
    // 18 give x 16.
    const double x = engine.rearX + 0.75 * (engine.frontX - engine.rearX);
    const double y = (engine.outerY + engine.innerY) / 2;
    const int i = static_cast<int>(index);
    request.points[kKeyEngineLeft + i] = request.placement.TransformPoint(CPoint3D(x, y, engine.height));
    request.points[kKeyEngineRight + i] = request.placement.TransformPoint(CPoint3D(x, -y, engine.height));
    return true;
}

bool CSODefCalcAirplane::GetDimensionPoints(SCadPlacementRequest& request) {
    // A request with no entry falls back to the empty entry.
    const CSODefSxeUserData& entry = request.entry ? *request.entry : CSODefSxeUserDataList::GetEmptyEntry();
    const int code = entry.code;
    const int variant = entry.displayVariant;
    const SParamRecord& record = FindParamRecord(code);
    // An undefined turn centre stands for straight travel.
    const CQM2DPoint q = request.point.IsDefined() ? request.point : GetUndefinedCentre();
    auto store = [&request](int key, double x, double y, double z = 0.0) {
        request.points[key] = request.placement.TransformPoint(CPoint3D(x, y, z));
    };

    // Each case stores only the keys it needs. Every case returns true except the engine-line
    // cases on an airplane with no engines.
    switch (code) {
        case 43: {
            const double n = Value(11);
            // The offset lies along the line from the nose gear at (n, 0) to (0, q.y): towards it
            // on the left, away from it on the right. For n = 10 and q.y = 10, a is 45 degrees and
            // the left point is (10 - 0.707 reach, 0.707 reach). A centre far to the side gives a
            // near 0, that is, (n, ±reach).
            double a = std::atan2(n, std::fabs(q.y));
            if (q.y < 0.0) {
                a = -a;
            }
            const double reach = GetNoseGearHalfSpan(*m_pData) + GetClearance(code);
            if (WantsLeft(variant)) {
                store(kKeyLeft, n - std::sin(a) * reach, std::cos(a) * reach);
            }
            if (WantsRight(variant)) {
                store(kKeyRight, n + std::sin(a) * reach, -std::cos(a) * reach);
            }
            return true;
        }
        case 44:
        case 45: {
            // Code 45's record has part 0, so its clearance is always 0.
            const double c = GetClearance(code);
            // Centres within 500 m count as turns. A y of 0 or one beyond ±500 is straight travel,
            // and in that case neither side is outer.
            const bool turnLeft = q.y > 0.0 && q.y < kStraightLimit;
            const bool turnRight = q.y > -kStraightLimit && q.y < 0.0;
            const std::array<int, 2> both = {kKeyLeft, kKeyRight};
            const std::span<const int> sides =
                variant == 4 ? std::span<const int>(both) : std::span<const int>(&variant, 1);
            for (const int side : sides) {
                // The outer side is the one away from the turn: the left key in a right turn, the
                // right key in a left turn.
                const bool outer = (side == kKeyLeft && turnRight) || (side == kKeyRight && turnLeft);
                if (outer) {
                    // The tyre edge farthest from the centre, on any main-gear group.
                    CQM2DPoint p(0.0, 0.0);
                    double best = 0.0;
                    const std::vector<CSODefGearGroup>& groups = m_pData->m_wheelSets.sets;
                    // The groups from index 1 on are searched; group 0 is not. If no tyre point is
                    // found, p stays at the origin.
                    for (std::size_t g = 1; g < groups.size(); ++g) {
                        std::size_t cursor = 0;
                        CPoint2D tyre;
                        bool restart = true;
                        // The walk bounds the steps by the group's wheel count.
                        CListWalk walk("CSODefCalcAirplane::GetDimensionPoints",
                                       "the wheels of a gear group");
                        while (walk.Step(groups[g].wheels.size()) &&
                               groups[g].NextTyrePoint(restart, turnRight, tyre, cursor)) {
                            restart = false;
                            const CQM2DPoint at(groups[g].x + tyre.x, groups[g].y + tyre.y);
                            const double d = GetDistance(at, q);
                            if (d > best) {
                                best = d;
                                p = at;
                            }
                        }
                    }
                    // The clearance pushes the point outwards, to smaller y on the right and
                    // larger y on the left.
                    store(side, p.x, side == kKeyRight ? p.y - c : p.y + c);
                } else if (side == kKeyRight) {
                    store(side, record.x, -record.y - c);
                } else {
                    store(side, record.x, record.y + c);
                }
            }
            return true;
        }
        case 42:
        case 47:
        case 48:
        case 49: {
            FillOuterOutline();
            const double c = GetClearance(code);
            // Beyond 500 m either way the wing is measured from the straight reference. A negative
            // clearance would be ignored there.
            if (std::fabs(q.y) > kStraightLimit) {
                const double w = Value(19);
                const double reach = GetStraightWingLateral(q.x) + std::max(c, 0.0);
                if (WantsLeft(variant)) {
                    store(kKeyLeft, w, reach);
                }
                if (WantsRight(variant)) {
                    store(kKeyRight, w, -reach);
                }
                return true;
            }
            // p is reused for both sides; each call overwrites it.
            CPoint2D p;
            if (WantsLeft(variant)) {
                GetWingEdgePoint(request, true, p, c);
                store(kKeyLeft, p.x, p.y);
            }
            if (WantsRight(variant)) {
                GetWingEdgePoint(request, false, p, c);
                store(kKeyRight, p.x, p.y);
            }
            return true;
        }
        case 46:
        case 50: {
            if (GetEngineCount(*m_pData) == 0) {
                return false;
            }
            // The entry's distance widens the engine line outwards on both sides; for example a
            // reference y of 6 with distance 2 gives ±8.
            const double d = NonNegativeValue(entry, 0);
            const double x = code == 46 ? GetEngineReferenceX(*m_pData) : m_pData->GetRefPointX();
            const double y = (code == 46 ? GetEngineReferenceY(*m_pData) : m_pData->GetRefPointY()) + d;
            if (WantsLeft(variant)) {
                store(kKeyLeft, x, y);
            }
            if (WantsRight(variant)) {
                store(kKeyRight, x, -y);
            }
            return true;
        }
        case 111:
            // Up to three engines. The loop has no body and ends at the first index
            // GetEnginePoints rejects.
            for (unsigned i = 0; i < 3 && GetEnginePoints(i, request); ++i) {
            }
            return true;
        case 112: {
            const double h1 = GetWingTipHeight(*m_pData, 1);
            if (h1 <= 0.0) {
                return true;
            }
            const double w = Value(19);
            const double wy = Value(18);
            store(kKeyWingTipLeft, w, wy, h1);
            store(kKeyWingTipRight, w, -wy, h1);
            // The second pair of tips is stored only when the second height is positive.
            const double h2 = GetWingTipHeight(*m_pData, 2);
            if (h2 > 0.0) {
                store(kKeyWingTipLeft + 1, w, wy, h2);
                store(kKeyWingTipRight + 1, w, -wy, h2);
            }
            return true;
        }
        case 102:
            // The stored distance is clamped at 0 and pulls the point forward of the tail end.
            store(kKeySingle, GetTailEndX(*m_pData) - NonNegativeValue(entry, 0), 0.0);
            return true;
        case 105:
            store(kKeySingle, Value(17) + NonNegativeValue(entry, 0), 0.0);
            return true;
        case 113:
            store(kKeySingle, GetTailEndX(*m_pData) + 0.2, 0.0,
                  m_pData->m_secondBlock.GetFloat(airplane_second::kTailHeightFull));
            return true;
        case 114:
        case 115:
        case 116:
        case 117:
        case 118:
            // Negative offsets count here. AddDimensionEntries resets both fields to 0 for these
            // codes.
            store(kKeySingle, Value(17) - ValueOrZero(entry, 1), ValueOrZero(entry, 2));
            return true;
        default:
            // Any other code is placed at its parameter record's point.
            store(kKeySingle, record.x, record.y);
            return true;
    }
}
