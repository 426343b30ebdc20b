/*
 * Poses a trailer or tow-bar as a chain of axle groups held in m_groups. SolveGroupPoses hangs
 * each group's front coupling on the previous group's rear coupling, turned by that group's
 * articulation angle, and fills the plan, elevation, wheel, axle and guide matrices. Placing at a
 * location, following a point path from the front or from the rear, restoring saved poses and
 * resting on a surface all end by rewriting m_groups, either through SolveGroupPoses or through
 * ApplyTransform. The unit in front (m_coupling.front) supplies hitch height, heading and steering
 * reference, read from whatever pose it holds at the time of the call. The reading methods answer
 * from m_groups, mostly from the last group.
 */
#include "vehicles/calc/calc_trailer.h"

#include <cmath>

#include "geometry/archive.h"
#include "geometry/qm_angles.h"
#include "vehicles/calc/akkermann.h"
#include "vehicles/library/factory_registry.h"

namespace {

constexpr double kStraight = CAkkermann::kStraight;
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
// Absorbs rounding: with a limit of 0.6 rad, an articulation of 0.6 + 5e-10 still passes
// WithinCouplingLimit.
constexpr double kLimitTolerance = 1e-9;  // rad; an articulation this far past a limit is at it

// The turn centre that marks straight travel, used for every group that is given no centre.
CQM2DPoint StraightCentre() {
    return CQM2DPoint(0.0, kStraight);
}

// Takes its argument by value, so the caller's matrix is left unchanged; only the copy is
// inverted.
CMatrix3D Rigid(CMatrix3D matrix) {
    matrix.InvertRigid();
    return matrix;
}

// asin of a ratio; a zero denominator gives no angle, and the ratio is held to [-1, 1].
double SafeAsin(double numerator, double denominator) {
    if (denominator == 0.0) {
        return 0.0;
    }
    const double ratio = numerator / denominator;
    if (!std::isfinite(ratio)) {
        return 0.0;
    }
    return std::asin(ratio < -1.0 ? -1.0 : (ratio > 1.0 ? 1.0 : ratio));
}

struct CSODefCalcTrailerFactory
    : TCSODefCalcFactoryInstance<CSODefCalcTrailer, CSODefDataTrailer, CSODefAttrTruckAndTrailer> {
    CSODefCalcTrailerFactory() : TCSODefCalcFactoryInstance(20) {}
};
struct CSODefCalcTowbarFactory
    : TCSODefCalcFactoryInstance<CSODefCalcTowbar, CSODefDataTowbar, CSODefAttrTruckAndTrailer> {
    CSODefCalcTowbarFactory() : TCSODefCalcFactoryInstance(70) {}
};
// Namespace-scope factory instances for the trailer and tow-bar kinds, built with 20 and 70. They
// live for the whole run of the program.
CSODefCalcTrailerFactory g_trailerFactory;
CSODefCalcTowbarFactory g_towbarFactory;

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

CSODefCalcTrailer::CSODefCalcTrailer(const CSODefDataTrailer& data,
                                     const TSODefGivenAttr<CSODefAttrTruckAndTrailer>& given)
    : TSODefCalcKind(data, given) {
    // PresetOf is evaluated here, once the kind's members exist. A fresh attribute object given to
    // change receives preset 1 this way.
    Initialise(PresetOf(given));
}

void CSODefCalcTrailer::Initialise(int preset) {
    // The wheel entries are copied before the first solve, because SolveGroupPoses builds each
    // group's axles from m_entries.
    m_entries = m_pData->GetWheels();
    // The preset is applied before the first solve, which reads the display attributes through
    // IsSideView.
    if (preset != kNoPreset) {
        ApplyPreset(preset);
    }
    SetOwnGuideDefaults(kGuideCode, kReferenceCode);
    // An identity placement with a zero point counts as at the origin, so the body stays at the
    // identity. With empty angle and centre lists, every group starts straight.
    SolveGroupPoses(CMatrix3D(), CPoint3D(), IsSideView(), vehicle_part::kSingleVehicle, {}, {});
}

// The trailer constructor runs the construction steps. While it runs, virtual calls dispatch to
// CSODefCalcTrailer, so no tow-bar override is reached during construction.
CSODefCalcTowbar::CSODefCalcTowbar(const CSODefDataTowbar& data,
                                   const TSODefGivenAttr<CSODefAttrTruckAndTrailer>& given)
    : CSODefCalcTrailer(data, given), m_towbarData(&data) {}

// Adds no records and reports success. The trailer version appends one record per axle group.
bool CSODefCalcTowbar::GetPartTransforms(std::vector<SPartTransform>& out) {
    (void)out;
    return true;
}

bool CSODefCalcTrailer::IsSideView() const {
    // The side view applies when an alternate view is set or the display mode is side or
    // alternate.
    return m_pAttr->m_alternateView > 0 || m_pAttr->m_displayMode == CSODefAttrVehicle::kDisplayModeSide ||
           m_pAttr->m_displayMode == CSODefAttrVehicle::kDisplayModeAlternate;
}

// --- Kinematic core ----------------------------------------------------------------------------------

bool CSODefCalcTrailer::GetFrontUnitHitchHeight(double& height) const {
    // A stand-alone unit has no hitch to follow. The height is the z translation of the front
    // unit's part matrix 4; for a trailer, that matrix is its rear coupling.
    if (m_coupling.front == nullptr) {
        return false;
    }
    height = m_coupling.front->GetPartMatrix(4)(2, 3);
    return true;
}

void CSODefCalcTrailer::ApplySideViewRules(std::size_t index, SAxleGroupPose& group,
                                           const std::vector<CQMDiffAngle>& angles) {
    const SSODefCoupling& front = m_pData->GetFrontCoupling(static_cast<int>(index));
    // A non-negative value12 is the drawbar pivot x. A negative value selects the rules below,
    // which pitch the group's plan instead of its elevation.
    const double pivotX = static_cast<double>(front.value12);
    const double fx = static_cast<double>(front.x);
    const double fy = static_cast<double>(front.y);
    const double fz = static_cast<double>(front.z);
    double zt = 0.0;
    const bool hasFront = GetFrontUnitHitchHeight(zt);

    if (pivotX >= 0.0) {
        // A drawbar: from its pivot towards the hitch of the unit in front, or at rest.
        CMatrix3D drawbar(CPoint3D(pivotX, fy, fz));
        if (hasFront) {
            const double length = fx - pivotX;
            if (length != 0.0) {
                const double r = (zt - fz) / length;
                // Example: fz 0.5, zt 0.9, fx 2.5 and pivot 0.5 give a length of 2 and a ratio of
                // 0.2. The drawbar tips by -asin(0.2), about -0.201 rad. A zero length leaves it
                // level.
                drawbar.RotateY(r >= 1.0 ? -kHalfPi : -SafeAsin(zt - fz, length));
            }
        } else if (angles.empty()) {
            // With no unit in front and no angles given, the drawbar rests at the angle -value16.
            drawbar.RotateY(-static_cast<double>(front.value16));
        }
        group.elevation() = group.plan() * drawbar;
        return;
    }
    // The pitch rules below apply only to single-group vehicles.
    if (m_groups.size() != 1) {
        return;
    }
    const SSODefAxleGroup& axleGroup = m_pData->GetAxleGroup(0);
    // A group with no wheel sets in either list is treated as a tow-bar.
    if (axleGroup.wheelsA.sets.empty() && axleGroup.wheelsB.sets.empty()) {
        // A tow-bar falls from the hitch to the towed unit's coupling.
        if (!hasFront) {
            // Without a hitch to hang from, the tow-bar's plan is reset to the identity, which
            // drops any body placement.
            group.plan() = CMatrix3D();
            return;
        }
        double towedHeight = zt;
        if (m_coupling.rear != nullptr) {
            towedHeight = static_cast<double>(
                m_coupling.rear->GetData().GetCoupling(true, vehicle_part::kSingleVehicle).z);
        }
        const SSODefCoupling& own = m_data->GetCoupling(true, vehicle_part::kSingleVehicle);
        CMatrix3D fall(CPoint3D(0.0, 0.0, towedHeight));
        // Example: a hitch at 0.6, a towed coupling at 0.4 and own.x of 2 give asin(0.1), about
        // 0.100 rad. If no unit is towed, the two heights match and the bar stays level.
        fall.RotateY(-SafeAsin(zt - towedHeight, static_cast<double>(own.x)));
        group.plan() = group.plan() * fall;
    } else if (hasFront && zt > 0.0) {
        CMatrix3D pitch;
        pitch.RotateY(-SafeAsin(zt - fz, fx));
        group.plan() = group.plan() * pitch;
    }
}

void CSODefCalcTrailer::SolveGuide() {
    const SParamRecord& record = GetGuideRecord();
    // The guide record belongs to this unit when the codes agree outside the low four bits, which
    // select the group. Example: unit code 32 with part 33 gives 32^33 = 1, masked to 0, so the
    // guide is solved. Part 48 gives 16, so it is skipped.
    if (((m_coupling.unitCode ^ record.part) & 0xFFF0) != 0 || m_groups.empty()) {
        return;
    }
    const CQM2DPoint guidePoint = GetGuidePoint();
    SAxleGroupPose& last = m_groups.back();
    CAkkermann akkermann(last.centre.x - guidePoint.x, guidePoint.y);
    CQMDiffPiAngle angle;
    akkermann.SteerToCentre(last.centre.y, angle);
    double heading = angle.GetValue();
    // Reversed guide codes face the guide the other way: pi is added and the sum wrapped back.
    if (IsReversedGuideCode(record.code)) {
        heading = WrapToPi(heading + kPi);
    }
    // The guide is set on the last group only; SolveGroupPoses has already reset every group's
    // guide to the identity.
    last.guide() = last.plan() * CQM2DLocation(guidePoint, heading).GetMatrix();
}

bool CSODefCalcTrailer::SolveGroupPoses(const CMatrix3D& placement, const CPoint3D& point, bool sideView,
                                        int part, const std::vector<CQMDiffAngle>& angles,
                                        const std::vector<CQM2DPoint>& centres,
                                        const std::vector<CMatrix3D>* presetAxles) {
    const int anchor = vehicle_part::GroupIndex(part);
    // The zero-point, identity-placement case leaves the vehicle where the loop puts it, with no
    // anchoring.
    const bool atOrigin = point.x == 0.0 && point.y == 0.0 && point.z == 0.0 && placement.IsIdentity();
    CMatrix3D body;
    if (anchor == 0 && !atOrigin) {
        // Anchored on group 0, the body is shifted so the body-frame point lands on the
        // placement's origin. z is cleared so height comes from the side-view rules or a later
        // surface placement.
        body = placement * CMatrix3D(CPoint3D(-point.x, -point.y, -point.z));
        body.Set(2, 3, 0.0);
    }
    const auto count = static_cast<std::size_t>(m_pData->CountAxleGroups());
    m_groups.resize(count);

    const SSODefCoupling& front0 = m_pData->GetFrontCoupling(0);
    // Group 0's frame is offset by this coupling less the group's own front coupling, so that
    // group's front coupling lands at this point.
    CQM2DLocation hitch(static_cast<double>(front0.x), static_cast<double>(front0.y), 0.0);
    double articulation = 0.0;
    std::size_t presetCursor = 0;
    for (std::size_t i = 0; i < count; ++i) {
        SAxleGroupPose& group = m_groups[i];
        const SSODefAxleGroup& data = m_pData->GetAxleGroup(static_cast<int>(i));
        group.centre = i < centres.size() ? centres[i] : StraightCentre();
        group.guide() = CMatrix3D();

        CQM2DLocation frame(-static_cast<double>(data.frontCoupling.x),
                            -static_cast<double>(data.frontCoupling.y), 0.0);
        // articulation is the value read from angles[i-1] at the end of the previous pass. So
        // angles[0] turns group 1, and group 0 is never turned.
        frame.Rotate(articulation, CQM2DPoint(0.0, 0.0));
        frame.ToGlobal(hitch);
        // The body is applied after the chain is built, so each group's plan is body times its
        // chain frame.
        group.plan() = body * frame.GetMatrix();

        group.elevation() = CMatrix3D();
        if (sideView) {
            ApplySideViewRules(i, group, angles);
        }

        const SAxleGroupSteering steering = SAxleGroupSteering::FromPartRecord(data.partRecord);
        group.wheels().clear();
        for (const CSODefGearGroup& wheel : data.wheelsB.sets) {
            group.wheels().push_back(group.plan() *
                                     GetAxleGroupPose(group.centre, wheel, steering).GetMatrix());
        }

        group.axles.clear();
        for (const SSODefWheelEntry& entry : m_entries) {
            if (entry.groupIndex != static_cast<int>(i)) {
                continue;
            }
            // Preset axle matrices are consumed in entry order across all groups. Once they run
            // out, each remaining axle gets a default matrix built from its entry.
            if (presetAxles != nullptr && presetCursor < presetAxles->size()) {
                group.axles.push_back((*presetAxles)[presetCursor++]);
            } else {
                group.axles.push_back(CMatrix3D(CPoint3D(entry.x, 0.0, entry.halfWidth)));
            }
        }

        hitch = CQM2DLocation(static_cast<double>(data.rearCoupling.x),
                              static_cast<double>(data.rearCoupling.y), 0.0);
        // The next group hangs on this group's rear coupling, carried into the chain frame.
        hitch.ToGlobal(frame);
        articulation = i < angles.size() ? angles[i].GetValue() : 0.0;
    }

    SolveGuide();

    // Anchored on a later group, the whole chain is built first. Then it is moved so that group's
    // point lands on the placement. An anchor index at or past the group count leaves the chain
    // unplaced.
    if (anchor != 0 && !atOrigin && static_cast<std::size_t>(anchor) < count) {
        const CMatrix3D anchorFrame = m_groups[static_cast<std::size_t>(anchor)].plan() *
                                      CMatrix3D(CPoint3D(point.x, point.y, point.z));
        ApplyTransform(placement * Rigid(anchorFrame));
    }
    return true;
}

// --- Placing -----------------------------------------------------------------------------------------

bool CSODefCalcTrailer::PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int part,
                                        SSteeringInput& steering) {
    if (m_pData->CountAxleGroups() == 0) {
        return false;
    }
    std::vector<CQMDiffAngle> angles;
    std::vector<CQM2DPoint> centres;
    // The cursors advance, so a combination can pass the same input to the next unit. Example:
    // three groups and angles a0 to a3, with the cursor at a1: groups 1 and 2 take a1 and a2, and
    // a3 is left for the next unit.
    for (int i = 0; i < m_pData->CountAxleGroups(); ++i) {
        if (i > 0 && steering.HasAngle()) {
            angles.push_back(steering.NextAngle());
        }
        if (steering.HasCentre()) {
            centres.push_back(steering.NextCentre());
        }
    }
    return SolveGroupPoses(pose.GetMatrix(), CPoint3D(guidePoint.x, guidePoint.y, 0.0), IsSideView(), part,
                           angles, centres);
}

// Returns false and leaves the pose unchanged.
bool CSODefCalcTrailer::PlaceWithDirection(bool forward, const CQM2DLocation& pose,
                                           SSteeringInput& steering) {
    (void)forward;
    (void)pose;
    (void)steering;
    return false;
}

bool CSODefCalcTrailer::FollowPointPath(SPathFollowRequest& request) {
    if (request.path == nullptr || request.path->size() < 2) {
        request.outcome = EStepOutcome::kShortPath;
        return false;
    }
    if (m_pData->CountAxleGroups() == 0) {
        // With no group, there is no place to look for on the path.
        request.outcome = EStepOutcome::kNoPathPoint;  // no group to find a place for
        return false;
    }
    return request.fromRear ? FollowPathFromRear(request) : FollowPathFromFront(request);
}

bool CSODefCalcTrailer::FollowPathFromFront(SPathFollowRequest& request) {
    CQM2DLocation location = request.location;
    CQM2DPoint centre = request.centre;
    // The request is written back only after every group has found its place. A refused step
    // changes only request.outcome, and m_groups keeps its old pose.
    unsigned index = request.index;
    CMatrix3D body;
    std::vector<CQMDiffAngle> angles;
    std::vector<CQM2DPoint> centres;
    for (int i = 0; i < m_pData->CountAxleGroups(); ++i) {
        const SSODefCoupling& front = m_pData->GetFrontCoupling(i);
        const SSODefCoupling& rear = m_pData->GetRearCoupling(i);
        const double rearX = static_cast<double>(rear.x);
        const double rearY = static_cast<double>(rear.y);
        // The distance along the axis between the group's couplings. Example: front x 5 and rear x
        // -1 give 6 m, looked for behind the current location.
        const double spacing = static_cast<double>(front.x) - rearX;
        CQM2DPoint found;
        const unsigned from = index;
        if (!FindLookAheadPoint(location.GetPoint(), spacing, *request.path, index, found) ||
            !IsPlaceOnPath(MeasurePathTo(*request.path, from, location, found), spacing)) {
            request.outcome = EStepOutcome::kNoPathPoint;
            return false;
        }
        // The group's axis points from the found path point towards its front coupling at the
        // current location.
        const double heading = GetDirection(found, location.GetPoint()).GetValue();
        // The group swings about its front coupling, off the unit or group ahead of it, no further
        // than the coupling lets it.
        if ((i > 0 || m_coupling.front != nullptr) && !WithinCouplingLimit(i, heading - location.heading)) {
            request.outcome = EStepOutcome::kBeyondLimit;
            return false;
        }
        centres.push_back(StraightCentre());
        if (i > 0) {
            angles.emplace_back(WrapAngleTwoPi(heading - location.heading));
        }
        // found marks body-frame x = rearX on the axis. The group's frame origin and its rear
        // coupling (rearX, rearY) follow from there, and the rear coupling becomes the next
        // group's front location.
        const CQM2DPoint origin = CQM2DPoint(-rearX, 0.0).GetGlobal(heading, found);
        location = CQM2DLocation(rearX, rearY, 0.0).GetGlobal(CQM2DLocation(origin, heading));
        centre = CQM2DPoint(-rearX, kStraight - rearY).GetGlobal(heading, origin);
        if (i == 0) {
            body = CQM2DLocation(origin, heading).GetMatrix();
        }
    }
    request.location = location;
    request.centre = centre;
    request.index = index;
    // Only straight centres are passed, so the side and wheel poses see straight travel.
    return SolveGroupPoses(body, CPoint3D(), IsSideView(), vehicle_part::kSingleVehicle, angles, centres);
}

bool CSODefCalcTrailer::FollowPathFromRear(SPathFollowRequest& request) {
    // From the last group to the first: each group's known point (the steered point of a trailer
    // that docks, else its rear coupling) stands on the request's location, and its front coupling
    // on the path ahead, where the group in front hangs its rear coupling.
    const int count = m_pData->CountAxleGroups();
    CQM2DLocation location = request.location;
    unsigned index = request.index;
    std::vector<double> headings(static_cast<std::size_t>(count));
    CQM2DPoint origin;
    for (int i = count - 1; i >= 0; --i) {
        const SSODefCoupling& front = m_pData->GetFrontCoupling(i);
        const SSODefCoupling& rear = m_pData->GetRearCoupling(i);
        const CQM2DPoint known = i == count - 1 && m_coupling.rear == nullptr
                                     ? request.steeredPoint
                                     : CQM2DPoint(static_cast<double>(rear.x), static_cast<double>(rear.y));
        const double towardsX = static_cast<double>(front.x) - known.x;
        const double towardsY = static_cast<double>(front.y) - known.y;
        // Example: a known point at (0, 0) with the front coupling at (3, 4) gives a reach of 5
        // and a vector angle of atan2(4, 3), about 0.927 rad. A reach of zero is refused.
        const double reach = std::hypot(towardsX, towardsY);
        CQM2DPoint found;
        const unsigned from = index;
        if (reach == 0.0 || !FindLookAheadPoint(location.GetPoint(), reach, *request.path, index, found) ||
            !IsPlaceOnPath(MeasurePathTo(*request.path, from, location, found), reach)) {
            request.outcome = EStepOutcome::kNoPathPoint;
            return false;
        }
        // The heading turns the body so that the vector from the known point to the front coupling
        // points at the found path point.
        const double heading =
            GetDirection(location.GetPoint(), found).GetValue() - std::atan2(towardsY, towardsX);
        headings[static_cast<std::size_t>(i)] = heading;
        // Only the value from the last pass (group 0) is used, as the body origin for
        // SolveGroupPoses.
        origin = CQM2DPoint(-known.x, -known.y).GetGlobal(heading, location.GetPoint());
        location = CQM2DLocation(found, heading);
    }
    std::vector<CQMDiffAngle> angles;
    // The limits are checked only after all headings are found, and only between groups of this
    // unit. The first group is not checked against the unit in front.
    for (std::size_t i = 1; i < headings.size(); ++i) {
        if (!WithinCouplingLimit(static_cast<int>(i), headings[i] - headings[i - 1])) {
            request.outcome = EStepOutcome::kBeyondLimit;
            return false;
        }
        angles.emplace_back(WrapAngleTwoPi(headings[i] - headings[i - 1]));
    }
    const std::vector<CQM2DPoint> centres(headings.size(), StraightCentre());
    if (!SolveGroupPoses(CQM2DLocation(origin, headings.front()).GetMatrix(), CPoint3D(), IsSideView(),
                         vehicle_part::kSingleVehicle, angles, centres)) {
        return false;
    }
    // request.location ends on group 0's front coupling, ready for the unit in front.
    // request.centre is not written.
    request.location = location;
    request.index = index;
    return true;
}

bool CSODefCalcTrailer::TurnWithUnitAhead(SPathFollowRequest& request) {
    // With no unit in front or no groups, there is nothing to turn against, so the step passes.
    if (m_coupling.front == nullptr || m_groups.empty()) {
        return true;
    }
    // The front unit's part matrix 4 is its rear coupling, the one this unit hangs on.
    const double ahead = m_coupling.front->GetPartMatrix(4).GetAngleZ();
    if (!WithinCouplingLimit(0, m_groups.front().plan().GetAngleZ() - ahead)) {
        request.outcome = EStepOutcome::kBeyondLimit;
        return false;
    }
    return true;
}

bool CSODefCalcTrailer::WithinCouplingLimit(int group, double articulation) const {
    const double limit =
        m_pData->GetValue(vehicle_value::kMaxSteeringAngle, vehicle_part::kSingleVehicle + group);
    // A limit of zero or less means no limit. Example: a limit of 0.6 and an articulation of 6.0
    // wrap to about -0.283, which passes.
    return limit <= 0.0 || std::fabs(WrapToPi(articulation)) <= limit + kLimitTolerance;
}

void CSODefCalcTrailer::ApplyTransform(const CMatrix3D& transform) {
    // Every group pose goes through TransformPoseRange.
    TransformPoseRange(m_groups, transform);
}

bool CSODefCalcTrailer::GetSteeringState(SSteeringState& out) {
    // A stand-alone unit has no part in front to measure against. Missing output lists also return
    // false before anything is written.
    if (m_coupling.front == nullptr || out.angles == nullptr || out.centres == nullptr) {
        return false;
    }
    // Each angle is the group's heading less that of the part in front, the articulation that
    // placing turns the part in front's rear coupling by: fed back, the state places the same pose.
    double previous = m_coupling.front->GetPartMatrix(0).GetAngleZ();
    for (const SAxleGroupPose& group : m_groups) {
        const double heading = group.plan().GetAngleZ();
        out.angles->emplace_back(WrapAngleTwoPi(heading - previous));
        out.centres->push_back(group.centre);
        previous = heading;
    }
    const SParamRecord& record = GetGuideRecord();
    // For a reversed guide, the angle between the last group and its guide is turned into a
    // steering angle. It uses the steering wheelbase of the last group of the last unit, and
    // SetFrontAngle places it at the front of the list.
    if (IsReversedGuideCode(record.code) && !m_groups.empty()) {
        const SAxleGroupPose& last = m_groups.back();
        const CQMDiffPiAngle guideAngle(WrapToPi(last.plan().GetAngleZ() - last.guide().GetAngleZ()));
        const CQM2DPoint guidePoint = GetGuidePoint();
        const double wheelbase =
            m_data->GetValue(vehicle_value::kSteeringWheelbase, vehicle_part::kLastGroupOfLastUnit);
        CAkkermann akkermann(wheelbase, 0.0, guidePoint.x, guidePoint.y);
        CQMDiffPiAngle frontAngle;
        frontAngle.SetZero();
        akkermann.CentreFromAngle(guideAngle, frontAngle);
        out.SetFrontAngle(frontAngle);
    }
    return true;
}

bool CSODefCalcTrailer::RestorePose(const std::vector<SSavedPartPose>* saved) {
    if (saved == nullptr) {
        return false;
    }
    bool all = true;
    // The base is the unit code rounded down to a multiple of 16. Example: unit code 35 gives base
    // 32, so group 2 looks for part 34.
    const int base = 16 * (m_coupling.unitCode / 16);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const SSavedPartPose* match = nullptr;
        for (const SSavedPartPose& record : *saved) {
            if (record.part == base + static_cast<int>(i)) {
                match = &record;
                break;
            }
        }
        // A group without a saved record keeps its current pose, and the result becomes false.
        if (match == nullptr) {
            all = false;
            continue;
        }
        SAxleGroupPose& group = m_groups[i];
        // A restored group gets a straight centre, an identity guide and no wheel matrices, since
        // none are saved.
        group.centre = StraightCentre();
        group.guide() = CMatrix3D();
        group.wheels().clear();
        group.plan() = match->plan;
        group.elevation() = match->elevation;
        group.axles = match->axles;
    }
    return all;
}

bool CSODefCalcTrailer::ReadPose(CSODefArchive& in, int unused) {
    (void)unused;
    // At most one byte is consumed, and only if one remains. The result is always false.
    if (in.GetRemaining() > 0) {
        in.ReadByteOr(0);
    }
    return false;
}

bool CSODefCalcTrailer::WritePose(CSODefArchive& out) {
    (void)out;
    // Writes nothing and returns false.
    return false;
}

// --- Reading -----------------------------------------------------------------------------------------

const CMatrix3D& CSODefCalcTrailer::GetPartMatrix(int type) {
    // With no groups, every type answers the identity.
    if (m_groups.empty()) {
        return GetIdentityMatrix();
    }
    switch (type) {
        case 0:
        case 1:
            return m_groups.back().plan();
        case 2:
            return m_groups.back().guide();
        // The coupling matrices are kept in members so that the returned reference outlives the
        // call. It stays valid until the next request of the same type.
        case 3: {
            const SSODefCoupling& front = m_pData->GetFrontCoupling(0);
            m_frontCouplingMatrix = m_groups.front().plan() * CMatrix3D(ToPoint3D(front));
            return m_frontCouplingMatrix;
        }
        case 4: {
            const SSODefCoupling& rear = m_pData->GetRearCoupling(CountGroups() - 1);
            m_rearCouplingMatrix = m_groups.back().plan() * CMatrix3D(ToPoint3D(rear));
            return m_rearCouplingMatrix;
        }
        default:
            return GetIdentityMatrix();
    }
}

bool CSODefCalcTrailer::GetLocation(int part, SPartLocation& out) {
    const int group = vehicle_part::GroupIndex(part);
    // Parts past the last group return false and leave out untouched.
    if (group >= CountGroups()) {
        return false;
    }
    const SAxleGroupPose& pose = m_groups[static_cast<std::size_t>(group)];
    out.location.SetFromMatrix(pose.plan());
    out.location.NormalizeHeading();
    out.centre = pose.centre;
    return true;
}

bool CSODefCalcTrailer::GetPose(int part, SPartPose& out) {
    const int group = vehicle_part::GroupIndex(part);
    if (group >= CountGroups()) {
        return false;
    }
    const SAxleGroupPose& pose = m_groups[static_cast<std::size_t>(group)];
    out.plan = pose.plan();
    out.elevation = pose.elevation();
    out.centre = pose.centre;
    out.axles = pose.axles;
    return true;
}

bool CSODefCalcTrailer::GetGearSpan(double& minX, double& yMin, double& maxX) const {
    if (m_entries.empty()) {
        return false;
    }
    // Entries whose group index is lower than the last one seen are skipped. Example: group
    // indices 0, 1, 0 skip the third entry. yMin is the y of the entry with the smallest setX,
    // starting from the first entry.
    int lastGroup = m_entries.front().groupIndex;
    minX = maxX = m_entries.front().setX;
    yMin = static_cast<double>(m_entries.front().y);
    for (const SSODefWheelEntry& entry : m_entries) {
        if (entry.groupIndex < lastGroup) {
            continue;
        }
        lastGroup = entry.groupIndex;
        if (entry.setX < minX) {
            minX = entry.setX;
            yMin = static_cast<double>(entry.y);
        }
        if (entry.setX > maxX) {
            maxX = entry.setX;
        }
    }
    return true;
}

bool CSODefCalcTrailer::CheckGearPoints(IPlacementRequest& request, const CMatrix3D& placement) {
    SGearTriangle gear;
    // With no wheel entries or no groups, there are no gear points to reject, so the placement is
    // accepted.
    if (!GetGearSpan(gear.rear, gear.halfTrack, gear.front) || m_groups.empty()) {
        return true;
    }
    return AcceptsGearPoints(request, placement, m_groups.back().plan(), gear);
}

bool CSODefCalcTrailer::PlaceOnSurface(IPlacementRequest& request, double defaultHeight,
                                       const CMatrix3D& placement) {
    if (m_groups.empty()) {
        return false;
    }
    SGearTriangle gear;
    // A vehicle without wheel entries hangs from the front unit's hitch. The whole chain is lifted
    // so its own coupling stands at hitch height. Example: a hitch at 0.8 and a coupling at 0.3
    // give a lift of 0.5.
    if (!GetGearSpan(gear.rear, gear.halfTrack, gear.front)) {
        double zt = 0.0;
        if (!GetFrontUnitHitchHeight(zt)) {
            return false;
        }
        const SSODefCoupling& own = m_data->GetCoupling(true, vehicle_part::kSingleVehicle);
        const CMatrix3D coupling =
            m_groups.front().plan() *
            CMatrix3D(CPoint3D(static_cast<double>(own.x), static_cast<double>(own.y), 0.0));
        ApplyTransform(CMatrix3D(CPoint3D(0.0, 0.0, zt - coupling(2, 3))));
        return true;
    }
    CMatrix3D surface;
    const bool complete =
        RestOnSurface(request, defaultHeight, placement, m_groups.back().plan(), gear, surface);
    // The last group is moved onto the surface matrix, and the other groups follow rigidly. The
    // move is applied even when the result reports the surface incomplete.
    ApplyTransform(surface * Rigid(m_groups.back().plan()));
    return complete;
}

bool CSODefCalcTrailer::QueryInfo(SCalcQuery& query) {
    switch (query.what) {
        case SCalcQuery::kRearMostPart:
            if (m_groups.empty()) {
                return false;
            }
            // Example: unit code 48 with three groups gives 50, the last group's part code.
            query.unitCode = 16 * (m_coupling.unitCode / 16) + CountGroups() - 1;
            return true;
        case SCalcQuery::kUnitByCode:
            // Answers this object whatever unit code was asked.
            query.calc = this;
            return true;
        case SCalcQuery::kFrontAxleX:
            query.value = m_entries.empty() ? 0.0 : m_entries.front().x;
            return true;
        default:
            return false;
    }
}

bool CSODefCalcTrailer::GetDimensionPoints(SCadPlacementRequest& request) {
    (void)request;
    // Fills no points and returns false.
    return false;
}

bool CSODefCalcTrailer::GetPartTransforms(std::vector<SPartTransform>& out) {
    const int base = 16 * (m_coupling.unitCode / 16);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        // One record per group, appended to what out already holds.
        SPartTransform record;
        record.part = base + static_cast<int>(i);
        record.matrix = m_groups[i].plan();
        record.centre = m_groups[i].centre;
        out.push_back(record);
    }
    return true;
}
