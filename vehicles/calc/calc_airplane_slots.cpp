// The airplane's bodies of the calculation interface: entry points that build a placement, a guide
// point and a turn centre from their own kind of input and let SolveGearPoses place every part,
// and the slots that report the pose.
#include <cmath>

#include "geometry/radius_segments.h"
#include "vehicles/calc/akkermann.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/param_list.h"
#include "vehicles/calc/pose_record.h"
#include "vehicles/calc/service_layout.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr int kSlotsVehiclePart = 16;

}  // namespace

bool CSODefCalcAirplane::PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int,
                                         SSteeringInput& steering) {
    const SCorePlacement core = PlacementAtLocation(pose, guidePoint, steering);
    return SolveGearPoses(core.placement, core.guidePoint, core.centre);
}

bool CSODefCalcAirplane::PlaceWithDirection(bool forward, const CQM2DLocation& pose,
                                            SSteeringInput& steering) {
    const SCorePlacement core = PlacementWithDirection(forward, pose, steering);
    return SolveGearPoses(core.placement, core.guidePoint, core.centre);
}

bool CSODefCalcAirplane::RefuseStep(SPathFollowRequest& request, EStepOutcome outcome) {
    m_steering = outcome;
    request.outcome = outcome;
    return false;
}

bool CSODefCalcAirplane::FollowPointPath(SPathFollowRequest& request) {
    if (!request.path || request.path->size() < 2) {
        return RefuseStep(request, EStepOutcome::kShortPath);
    }
    if (m_coupling.unitCode != 0 && m_coupling.front != nullptr) {
        return request.fromRear ? FollowAsRearUnit(request) : FollowAsTowedUnit(request);
    }
    const double wb = Value(vehicle_value::kSteeringWheelbase);
    const CQM2DLocation& at = request.location;
    CQM2DPoint ahead;
    unsigned index = request.index;
    if (!FindLookAheadPoint(at.GetPoint(), wb, *request.path, index, ahead)) {
        return RefuseStep(request, EStepOutcome::kNoPathPoint);
    }
    const SPathReach reach = MeasurePathTo(*request.path, request.index, at, ahead);
    if (!IsPlaceOnPath(reach, wb)) {
        return RefuseStep(request, EStepOutcome::kNoPathPoint);
    }
    // The point at the wheelbase ahead of the main gear steers towards the look-ahead point: its
    // steering angle is the bearing of that point off the heading, positive (a centre on the left)
    // when the path bends left. The angle is taken whole, not through a tangent, whose period of pi
    // would steer a point more than 90 degrees off the heading to the other side. Past the maximum
    // steering angle the nose gear holds at it, which the outcome tells, on the side the path turns:
    // a point behind the nose gear tells no side by its bearing (straight behind is either side),
    // the path's turn up to it does.
    double steering = WrapToPi(std::atan2(ahead.y - at.y, ahead.x - at.x) - at.heading);
    const double limit = MaxSteeringAngle();
    const bool held = std::fabs(steering) > limit;
    if (held) {
        const bool behind = std::fabs(steering) > kQMHalfPi && reach.turn != 0.0;
        steering = std::copysign(limit, behind ? reach.turn : steering);
    }
    const bool placed =
        SolveGearPoses(at.GetMatrix(), CPoint3D(wb, 0.0, 0.0), CQM2DPoint(0.0, CentreOfSteering(steering)));
    if (!placed) {
        request.outcome = m_steering;
        return false;
    }
    request.index = index;
    if (held) {
        m_steering = EStepOutcome::kHeldAtLimit;
    }
    request.outcome = m_steering;
    return true;
}

// The airplane's tow coupling in its own frame: the stored one, else the nose gear.
CQM2DPoint CSODefCalcAirplane::TowCoupling() const {
    const SSODefCoupling& stored = m_pData->GetCoupling(true, kSlotsVehiclePart);
    const CQM2DPoint coupling(static_cast<double>(stored.x), static_cast<double>(stored.y));
    return coupling.x == 0.0 && coupling.y == 0.0 ? CQM2DPoint(Value(11), 0.0) : coupling;
}

bool CSODefCalcAirplane::FollowAsTowedUnit(SPathFollowRequest& request) {
    // The unit ahead hands on where its rear end stands, heading along it: there hangs the
    // airplane's tow coupling (at the nose gear when the data stores none). The main gear runs on
    // the path, at the coupling's distance behind it, as a towed unit's rear axle does; the nose
    // gear turns with the unit ahead, whose angle off the body sets the turn centre.
    const CQM2DPoint coupling = TowCoupling();
    const double reach = std::hypot(coupling.x, coupling.y);
    const CQM2DLocation& hitch = request.location;
    unsigned index = request.index;
    CQM2DPoint mainGear;
    if (reach == 0.0 || !FindLookAheadPoint(hitch.GetPoint(), reach, *request.path, index, mainGear) ||
        !IsPlaceOnPath(MeasurePathTo(*request.path, request.index, hitch, mainGear), reach)) {
        return RefuseStep(request, EStepOutcome::kNoPathPoint);
    }
    const double heading =
        GetDirection(mainGear, hitch.GetPoint()).GetValue() - std::atan2(coupling.y, coupling.x);
    if (!HangOnUnitAhead(CQM2DLocation(mainGear, heading).GetMatrix(), request)) {
        return false;
    }
    request.index = index;
    return true;
}

bool CSODefCalcAirplane::FollowAsRearUnit(SPathFollowRequest& request) {
    // The point that stands on the request's location (the docking point of the airplane that
    // ends the chain, else its rear coupling) and the main gear on the path at its distance: the
    // body lies between the two. The nose gear turns with the unit ahead once that one has stepped
    // (TurnWithUnitAhead).
    const SSODefCoupling& rear = m_pData->GetCoupling(false, kSlotsVehiclePart);
    const CQM2DPoint steered = m_coupling.rear == nullptr
                                   ? request.steeredPoint
                                   : CQM2DPoint(static_cast<double>(rear.x), static_cast<double>(rear.y));
    const double reach = std::hypot(steered.x, steered.y);
    const CQM2DPoint position = request.location.GetPoint();
    unsigned index = request.index;
    CQM2DPoint mainGear;
    if (reach == 0.0 || !FindLookAheadPoint(position, reach, *request.path, index, mainGear) ||
        !IsPlaceOnPath(MeasurePathTo(*request.path, request.index, request.location, mainGear), reach)) {
        return RefuseStep(request, EStepOutcome::kNoPathPoint);
    }
    const double heading = GetDirection(mainGear, position).GetValue() - std::atan2(steered.y, steered.x);
    const CQM2DLocation body(CQM2DPoint(-steered.x, -steered.y).GetGlobal(heading, position), heading);
    m_pose.body = body.GetMatrix();
    request.location = CQM2DLocation(TowCoupling(), 0.0).GetGlobal(body);
    request.index = index;
    request.outcome = EStepOutcome::kDone;
    return true;
}

bool CSODefCalcAirplane::TurnWithUnitAhead(SPathFollowRequest& request) {
    if (m_coupling.unitCode == 0 || m_coupling.front == nullptr) {
        return true;
    }
    return HangOnUnitAhead(m_pose.body, request);
}

bool CSODefCalcAirplane::HangOnUnitAhead(const CMatrix3D& body, SPathFollowRequest& request) {
    // The nose gear turns with the unit ahead; its angle off the body sets the turn centre. A tow
    // cannot hold the nose gear at its limit: a turn past it is refused.
    SPartPose front;
    if (!m_coupling.front->GetPose(kSlotsVehiclePart, front)) {
        return RefuseStep(request, EStepOutcome::kNoPathPoint);
    }
    const double steering = WrapToPi(front.plan.GetAngleZ() - body.GetAngleZ());
    if (std::fabs(steering) > MaxSteeringAngle()) {
        return RefuseStep(request, EStepOutcome::kBeyondLimit);
    }
    const bool placed =
        SolveGearPoses(body, CPoint3D(0.0, 0.0, 0.0), CQM2DPoint(0.0, CentreOfSteering(steering)));
    request.outcome = m_steering;
    return placed;
}

void CSODefCalcAirplane::ApplyTransform(const CMatrix3D& transform) {
    if (transform.IsIdentity()) {
        return;
    }
    m_pose.guideMatrix = transform * m_pose.guideMatrix;
    m_pose.body = transform * m_pose.body;
    m_pose.noseGear = transform * m_pose.noseGear;
    for (CMatrix3D& group : m_pose.gearGroups) {
        group = transform * group;
    }
}

bool CSODefCalcAirplane::GetSteeringState(SSteeringState& out) {
    if (m_coupling.unitCode != 0) {
        if (out.angles) {
            out.angles->push_back(CQMDiffAngle(m_pose.body.GetAngleZ() - m_pose.noseGear.GetAngleZ()));
        }
        if (!IsReversedGuideCode(GetGuideRecord().code)) {
            if (out.centres) {
                out.centres->push_back(m_pose.turnCentre);
            }
            return true;
        }
    }
    // The guide point's steering angle leads the list.
    CQMDiffPiAngle e;
    e.SetRadians(m_pose.body.GetAngleZ() - m_pose.guideMatrix.GetAngleZ());
    const CQM2DPoint q = GetGuidePoint();
    CQMDiffPiAngle angle;
    angle.SetZero();
    CAkkermann(Value(vehicle_value::kSteeringWheelbase), 0.0, q.x, q.y).CentreFromAngle(e, angle);
    if (out.angles) {
        out.SetFrontAngle(angle);
    }
    if (out.centres) {
        out.centres->push_back(m_pose.turnCentre);
    }
    return true;
}

bool CSODefCalcAirplane::FollowPathStep(SPathPosition& position) {
    const double wb = Value(vehicle_value::kSteeringWheelbase);
    CMatrix3D pose = position.pose;
    if (pose.IsEmpty()) {
        pose = CMatrix3D();
        if (position.path) {
            const std::vector<SPathSegment>& segments = position.path->GetOffsetPath(0.0).segments;
            if (!segments.empty()) {
                const CQM2DLocation start = segments.front().GetStartLocation();
                pose.Translate(start.x, 0.0, start.y);
                pose.RotateY(-start.heading);
            }
        }
        pose.Translate(position.distance, 0.0, 0.0);
    }
    m_pose.body = pose;
    m_pose.noseGear = pose;
    m_pose.body.Translate(-wb, 0.0, 0.0);
    if (position.path && position.path->StartsBackward()) {
        m_pose.body.RotateZ(kQMPi);
        m_pose.body.RotateY(kQMPi);
    }
    m_pose.turnCentre = GetUndefinedCentre();
    m_pose.gearGroups.clear();
    m_pose.guideMatrix = CMatrix3D();
    return true;
}

bool CSODefCalcAirplane::SetPose(const CMatrix3D& pose) {
    m_pose.body = pose;
    m_pose.noseGear = pose;
    m_pose.noseGear.Translate(Value(vehicle_value::kSteeringWheelbase), 0.0, 0.0);
    m_pose.turnCentre = GetUndefinedCentre();
    m_pose.gearGroups.clear();
    m_pose.guideMatrix = CMatrix3D();
    return true;
}

bool CSODefCalcAirplane::ReadPose(CSODefArchive& in, int) {
    SPoseRecord record;
    if (!ReadPoseRecord(in, record)) {
        return false;
    }
    record.location.NormalizeHeading();
    return SolveGearPoses(record.location.GetMatrix(), CPoint3D(0.0, 0.0, 0.0), record.centre);
}

bool CSODefCalcAirplane::WritePose(CSODefArchive& out) {
    SPoseRecord record;
    record.location.SetFromMatrix(m_pose.body);
    record.centre = m_pose.turnCentre;
    WritePoseRecord(out, record);
    return true;
}

bool CSODefCalcAirplane::GetPose(int part, SPartPose& out) {
    if (part != kSlotsVehiclePart && m_coupling.unitCode == 0) {
        return false;
    }
    out.plan = m_pose.body;
    out.centre = m_pose.turnCentre;
    return true;
}

namespace {

// The main gear's reference point: the first point of the main gear's point list, or (m, mw)
// when the gear record holds none.
bool GetMainGearPoint(const CSODefDataAirplane& data, CPoint2D& point) {
    const std::vector<CSODefGearGroup>& groups = data.m_wheelSets.sets;
    if (groups.size() < 2) {
        return false;
    }
    if (!groups[1].outline.empty()) {
        point = groups[1].outline.front();
    } else {
        point = CPoint2D(data.GetValue(12, kSlotsVehiclePart), GetMainGearHalfSpan(data));
    }
    return true;
}

}  // namespace

bool CSODefCalcAirplane::CheckGearPoints(IPlacementRequest& request, const CMatrix3D& placement) {
    CPoint2D gear;
    if (!GetMainGearPoint(*m_pData, gear)) {
        return false;
    }
    return AcceptsGearPoints(request, placement, m_pose.body,
                             {Value(vehicle_value::kSteeringWheelbase), gear.x, gear.y});
}

bool CSODefCalcAirplane::PlaceOnSurface(IPlacementRequest& request, double defaultHeight,
                                        const CMatrix3D& placement) {
    CPoint2D gear;
    if (!GetMainGearPoint(*m_pData, gear)) {
        return false;
    }
    CMatrix3D surface;
    const bool complete = RestOnSurface(request, defaultHeight, placement, m_pose.body,
                                        {Value(vehicle_value::kSteeringWheelbase), gear.x, gear.y}, surface);
    SolveGearPoses(surface, CPoint3D(0.0, 0.0, 0.0), m_pose.turnCentre);
    GetServiceLayout()->SetRequest(&request, defaultHeight, placement);
    return complete;
}
