/*
 * The truck calculation: it poses one rigid body on its wheels from a placement, a body point that
 * should land on the placement's origin, and a turn centre on the rear axle line (x = 0, y =
 * lateral distance). Almost every placing path (construction, PlaceAtLocation, PlaceWithDirection,
 * FollowPointPath, ReadPose, PlaceOnSurface) ends in SolveWheelPoses, which rebuilds the whole of
 * m_pose; RestorePose and ApplyTransform change m_pose without it. ApplyTransform moves the body,
 * guide and wheel matrices already solved, and the reading methods only report m_pose. A
 * file-scope factory object is built with 15 for trucks.
 */
#include "vehicles/calc/calc_truck.h"

#include <algorithm>
#include <cmath>

#include "geometry/archive.h"
#include "geometry/list_walk.h"
#include "geometry/qm_angles.h"
#include "vehicles/calc/akkermann.h"
#include "vehicles/calc/pose_record.h"
#include "vehicles/library/factory_registry.h"

namespace {

// A centre whose |y| reaches this counts as straight: wheels and guide then get heading 0 instead
// of an Ackermann angle.
constexpr double kStraight = CAkkermann::kStraight;
// Below this angle the pose uses the straight centre instead of wheelbase / tan(angle), which
// would grow without bound.
constexpr double kTruckStraightAngle = 1e-4;  // rad
// A steering need smaller than this leaves the centre straight in FollowPointPath.
constexpr double kStraightHeading = 1e-5;     // rad

CQM2DPoint StraightCentre() {
    return CQM2DPoint(0.0, kStraight);
}

// The second point's steering angle for a centre, the first point being the steered axle.
double SecondPointAngle(double wheelbase, const CQM2DPoint& centre, double x, double y) {
    // Every x is taken relative to the centre's x, so the wheelbase and the point become distances
    // ahead of the turn centre.
    CAkkermann akkermann(wheelbase - centre.x, 0.0, x - centre.x, y);
    CQMDiffPiAngle angle;
    akkermann.SteerSecondPoint(centre.y, angle);
    return angle.GetValue();
}

struct CSODefCalcTruckFactory
    : TCSODefCalcFactoryInstance<CSODefCalcTruck, CSODefDataTruck, CSODefAttrTruckAndTrailer> {
    CSODefCalcTruckFactory() : TCSODefCalcFactoryInstance(15) {}
};
CSODefCalcTruckFactory g_truckFactory;

}  // namespace

// Twice the widest outward reach of any tyre: set y + tyre y + half the tyre width. Example: set y
// 0.9, tyre y 0.2, width 0.4 gives reach 1.3 and width 2.6; an empty list gives 0, and reaches
// below 0 never count.
double GetAxleListWidth(const CSODefGearList& list) {
    double reach = 0.0;
    for (const CSODefGearGroup& set : list.sets) {
        for (const SSODefWheel& tyre : set.wheels) {
            reach = std::max(reach, static_cast<double>(set.y) + static_cast<double>(tyre.y) +
                                        static_cast<double>(tyre.width) / 2.0);
        }
    }
    return 2.0 * reach;
}

// --- Construction ------------------------------------------------------------------------------------

CSODefCalcTruck::CSODefCalcTruck(const CSODefDataTruck& data,
                                 const TSODefGivenAttr<CSODefAttrTruckAndTrailer>& given)
    : TSODefCalcKind(data, given) {
    // Initialise runs here, once the base has set m_pData.
    Initialise(PresetOf(given));
}

void CSODefCalcTruck::Initialise(int preset) {
    // The entries must be read before the first pose: SolveWheelPoses sizes the axle lines from
    // them.
    m_entries = m_pData->GetWheels();
    if (preset != kNoPreset) {
        ApplyPreset(preset);
    }
    SetOwnGuideDefaults(kGuideCode, kReferenceCode);
    // The object starts with a straight pose at the origin.
    PoseWithSteeringAngle(0.0);
}

double CSODefCalcTruck::GetWheelbase() const {
    return static_cast<double>(m_pData->m_dimensions.GetFloat(truck_block::kWheelbase));
}

// --- Kinematic core ----------------------------------------------------------------------------------

std::vector<CMatrix3D> CSODefCalcTruck::PoseWheels(const CSODefGearList& list,
                                                   const CQM2DPoint& centre) const {
    std::vector<CMatrix3D> wheels;
    wheels.reserve(list.sets.size());
    const double wheelbase = GetWheelbase();
    CSODefGearGroup wheel;
    CListWalk walk("CSODefCalcTruck::PoseWheels", "the wheel groups of a gear list");
    // GetWheelGroup restarts only on the first pass; the walk is stepped with the set count.
    for (bool restart = true; walk.Step(list.sets.size()) && list.GetWheelGroup(restart, wheel);
         restart = false) {
        const double x = static_cast<double>(wheel.x);
        const double y = static_cast<double>(wheel.y);
        const double angle =
            std::fabs(centre.y) < kStraight ? SecondPointAngle(wheelbase, centre, x, y) : 0.0;
        // Wheel matrices hang off the body matrix, so ApplyTransform must move them together with
        // it.
        wheels.push_back(m_pose.body * CQM2DLocation(CQM2DPoint(x, y), angle).GetMatrix());
    }
    return wheels;
}

bool CSODefCalcTruck::SolveWheelPoses(const CMatrix3D& placement, const CPoint3D& point,
                                      const CQM2DPoint& centre, const std::vector<CMatrix3D>* presetAxles) {
    // With no offset and an identity placement the body is set to identity directly.
    const bool atOrigin = point.x == 0.0 && point.y == 0.0 && point.z == 0.0 && placement.IsIdentity();
    // The body is shifted back by the point, so the point lands on the placement's origin.
    // Example: point (3, 0, 0) and identity placement put the body origin at x = -3.
    m_pose.body = atOrigin ? CMatrix3D() : placement * CMatrix3D(CPoint3D(-point.x, -point.y, -point.z));
    m_pose.frontWheels = PoseWheels(m_pData->m_wheelsA, centre);
    m_pose.rearWheels = PoseWheels(m_pData->m_wheelsC, centre);
    m_pose.centre = centre;

    m_pose.guide = CMatrix3D();
    if (GetGuideSettings().guideCode != 0) {
        const SParamRecord& record = GetGuideRecord();
        // The guide is posed only when the guide record belongs to this unit; otherwise it stays
        // identity.
        if (record.part == m_coupling.unitCode) {
            const CQM2DPoint guidePoint = GetGuidePoint();
            double angle = std::fabs(centre.y) < kStraight
                               ? SecondPointAngle(GetWheelbase(), centre, guidePoint.x, guidePoint.y)
                               : 0.0;
            // A reversed guide code turns the guide half a turn, wrapped into one full turn.
            if (IsReversedGuideCode(record.code)) {
                angle = WrapAngleTwoPi(angle + kQMPi);
            }
            m_pose.guide = m_pose.body * CQM2DLocation(guidePoint, angle).GetMatrix();
        }
    }

    // One axle line per wheel entry. A preset keeps only its translation, in order; entries past
    // the preset's count use the entry's x and halfWidth as height.
    m_pose.axles.resize(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (presetAxles != nullptr && i < presetAxles->size()) {
            const CMatrix3D& preset = (*presetAxles)[i];
            m_pose.axles[i] = CMatrix3D(CPoint3D(preset(0, 3), preset(1, 3), preset(2, 3)));
        } else {
            m_pose.axles[i] = CMatrix3D(CPoint3D(m_entries[i].x, 0.0, m_entries[i].halfWidth));
        }
    }
    return true;
}

// The centre lies on the rear axle line at wheelbase / tan(angle). Example: wheelbase 4 and angle
// 0.5 rad give y ≈ 7.32; a negative angle puts it on the other side.
bool CSODefCalcTruck::PoseWithSteeringAngle(double angle) {
    const CQM2DPoint centre = std::fabs(angle) < kTruckStraightAngle
                                  ? StraightCentre()
                                  : CQM2DPoint(0.0, GetWheelbase() / std::tan(angle));
    return SolveWheelPoses(CMatrix3D(), CPoint3D(), centre);
}

// --- Placing -----------------------------------------------------------------------------------------

bool CSODefCalcTruck::PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int part,
                                      SSteeringInput& steering) {
    (void)part;
    // Without a steering centre the truck is placed straight.
    const CQM2DPoint centre = steering.HasCentre() ? steering.NextCentre() : StraightCentre();
    return SolveWheelPoses(pose.GetMatrix(), CPoint3D(guidePoint.x, guidePoint.y, 0.0), centre);
}

bool CSODefCalcTruck::PlaceWithDirection(bool forward, const CQM2DLocation& pose, SSteeringInput& steering) {
    CQM2DPoint centre = steering.HasCentre() ? steering.NextCentre() : StraightCentre();
    double angle = steering.GetAngles().empty() ? 0.0 : steering.GetFirstAngle().GetValue();
    CQM2DPoint guidePoint = GetGuidePoint();
    // Driving in reverse mirrors the steering angle, the centre and the guide point across the
    // body axis.
    if (!forward) {
        angle = WrapAngleTwoPi(-angle);
        centre.y = -centre.y;
        guidePoint.y = -guidePoint.y;
    }
    // The body heading is the pose heading less the steering angle, so that the steered point
    // heads along the pose.
    const CQM2DLocation placement(pose.GetPoint(), pose.heading - angle);
    return SolveWheelPoses(placement.GetMatrix(), CPoint3D(guidePoint.x, guidePoint.y, 0.0), centre);
}

double CSODefCalcTruck::MaxSteeringAngle() const {
    const double stored = m_data->GetValue(vehicle_value::kMaxSteeringAngle, vehicle_part::kSingleVehicle);
    // Only a stored limit strictly between 0 and a right angle is used; any other value allows a
    // right angle.
    return stored > 0.0 && stored < kQMHalfPi ? stored : kQMHalfPi;
}

bool CSODefCalcTruck::FollowPointPath(SPathFollowRequest& request) {
    // A path needs at least two points to give a direction.
    if (request.path == nullptr || request.path->size() < 2) {
        request.outcome = EStepOutcome::kShortPath;
        return false;
    }
    // The truck point that stands on the request's location: the steered point, or, in a chain that
    // is followed from its rear end, the rear coupling on which the unit behind hands on.
    const SSODefCoupling& rear = m_data->GetCoupling(false, vehicle_part::kLastUnit);
    const SSODefCoupling& front = m_data->GetCoupling(true, vehicle_part::kSingleVehicle);
    // The rear coupling stands in for the steered point only when following from the rear and a
    // unit hangs behind.
    const bool reachedFromBehind = request.fromRear && m_coupling.rear != nullptr;
    const CQM2DPoint steered = reachedFromBehind
                                   ? CQM2DPoint(static_cast<double>(rear.x), static_cast<double>(rear.y))
                                   : request.steeredPoint;
    const double sx = steered.x;
    const double sy = steered.y;
    const double reach = std::hypot(sx, sy);
    const double pointing = std::atan2(sy, sx);  // the steered point's bearing off the body axis
    const CQM2DPoint position = request.location.GetPoint();
    const double target = request.location.heading;  // the heading the steered point takes
    // The reference point (on the rear axle line) stands on the path at the reach: the body lies
    // between the two points whatever their direction, so that the step turns with the scene. The
    // path's turn is measured from where it leaves the steered point towards the reference point.
    unsigned index = request.index;
    CQM2DPoint found;
    // A steered point on the reference point (reach 0) gives no look-ahead, so the step fails.
    if (reach == 0.0 || !FindLookAheadPoint(position, reach, *request.path, index, found)) {
        request.outcome = EStepOutcome::kNoPathPoint;
        return false;
    }
    // The turn is measured looking back from the steered point along the body, towards the
    // reference point.
    const SPathReach reached = MeasurePathTo(*request.path, request.index,
                                             CQM2DLocation(position, target + pointing + kQMPi), found);
    if (!IsPlaceOnPath(reached, reach)) {
        request.outcome = EStepOutcome::kNoPathPoint;
        return false;
    }
    // The direction from the found point to the steered point, less the steered point's bearing,
    // is the body axis.
    const double heading = GetDirection(found, position).GetValue() - pointing;
    // The steered point heads `target` when the centre on the rear axle line lies at
    // sx / tan(steering) + sy. Past a right angle no centre turns it that way; past the limit the
    // front axle would steer further than it can: it holds at its limit, on the side the centre
    // lies, or where the steered point would turn more than a right angle, the side the path turns
    // to as the truck runs along it (ahead of its steered point the path runs back against it).
    const double steering = WrapToPi(target - heading);
    const double wheelbase = GetWheelbase();
    const double limit = MaxSteeringAngle();
    double lateral = kStraight;
    bool held = false;
    if (std::fabs(steering) >= kStraightHeading) {
        const bool pastRightAngle = std::fabs(steering) >= kQMHalfPi;
        if (!pastRightAngle) {
            // Example: sx = 4, sy = 0 and a steering need of 0.2 rad give lateral = 4 / tan 0.2 ≈
            // 19.73.
            lateral = std::clamp(sx / std::tan(steering) + sy, -kStraight, kStraight);
        }
        if (pastRightAngle ||
            (std::fabs(lateral) < kStraight && std::atan2(wheelbase, std::fabs(lateral)) > limit)) {
            const double towards = sx < 0.0 ? -1.0 : 1.0;
            double side = std::copysign(1.0, lateral);
            if (pastRightAngle) {
                // Past a right angle the side follows the path's turn, reversed when the steered
                // point lies behind the reference point. When the path runs straight, the sign of
                // the steering need sets it.
                side = reached.turn != 0.0 ? -towards * std::copysign(1.0, reached.turn)
                                           : towards * std::copysign(1.0, steering);
            }
            lateral = side * wheelbase / std::tan(limit);
            held = true;
        }
    }
    const CQM2DPoint centre(0.0, lateral);
    if (!SolveWheelPoses(CQM2DLocation(position, heading).GetMatrix(), CPoint3D(sx, sy, 0.0), centre)) {
        return false;
    }
    // The unit behind hangs on the rear coupling; in a chain followed from its rear end, the unit
    // ahead on the front coupling.
    const CQM2DLocation frame(CQM2DPoint(-sx, -sy).GetGlobal(heading, position), heading);
    // Following from the rear hands the front coupling on to the unit ahead; otherwise the rear
    // coupling goes to the unit behind.
    const SSODefCoupling& handedOn = request.fromRear ? front : rear;
    request.index = index;
    request.location =
        CQM2DLocation(CQM2DPoint(static_cast<double>(handedOn.x), static_cast<double>(handedOn.y)), 0.0)
            .GetGlobal(frame);
    // The centre handed on is the turn centre moved back by the rear coupling's x, so it lies
    // level with the coupling.
    request.centre = CQM2DPoint(-static_cast<double>(rear.x), lateral).GetGlobal(heading, frame.GetPoint());
    // kHeldAtLimit tells the caller the steered point could not take the requested heading.
    request.outcome = held ? EStepOutcome::kHeldAtLimit : EStepOutcome::kDone;
    return true;
}

void CSODefCalcTruck::ApplyTransform(const CMatrix3D& transform) {
    // The transform is applied on the left, in the world frame; axle lines are not changed.
    m_pose.body = transform * m_pose.body;
    if (!m_pose.guide.IsEmpty()) {
        m_pose.guide = transform * m_pose.guide;
    }
    for (CMatrix3D& wheel : m_pose.frontWheels) {
        wheel = transform * wheel;
    }
    for (CMatrix3D& wheel : m_pose.rearWheels) {
        wheel = transform * wheel;
    }
}

bool CSODefCalcTruck::GetSteeringState(SSteeringState& out) {
    if (out.angles == nullptr || out.centres == nullptr) {
        return false;
    }
    // The front angle is the guide's heading less the body's, wrapped into one full turn; both
    // output lists must be supplied.
    out.SetFrontAngle(CQMDiffAngle(WrapAngleTwoPi(m_pose.guide.GetAngleZ() - m_pose.body.GetAngleZ())));
    out.centres->push_back(m_pose.centre);
    return true;
}

bool CSODefCalcTruck::RestorePose(const std::vector<SSavedPartPose>* saved) {
    if (saved == nullptr) {
        return false;
    }
    // Unit code 0 means the single vehicle.
    const int part = m_coupling.unitCode == 0 ? vehicle_part::kSingleVehicle : m_coupling.unitCode;
    for (const SSavedPartPose& record : *saved) {
        if (record.part == part) {
            // A restored pose has no wheel matrices, a straight centre and an identity guide until
            // the next solve.
            m_pose.frontWheels.clear();
            m_pose.rearWheels.clear();
            m_pose.centre = StraightCentre();
            m_pose.guide = CMatrix3D();
            m_pose.body = record.plan;
            m_pose.axles = record.axles;
            return true;
        }
    }
    return false;
}

bool CSODefCalcTruck::ReadPose(CSODefArchive& in, int unused) {
    (void)unused;
    SPoseRecord record;
    if (!ReadPoseRecord(in, record)) {
        return false;
    }
    const CQM2DLocation location(record.location.x, record.location.y, record.location.heading);
    // The point passed is the origin, so the stored location is the body's origin itself.
    return SolveWheelPoses(location.GetMatrix(), CPoint3D(), CQM2DPoint(record.centre.x, record.centre.y));
}

bool CSODefCalcTruck::WritePose(CSODefArchive& out) {
    SPoseRecord record;
    record.location.SetFromMatrix(m_pose.body);
    record.centre = m_pose.centre;
    WritePoseRecord(out, record);
    return true;
}

// --- Reading -----------------------------------------------------------------------------------------

const CMatrix3D& CSODefCalcTruck::GetPartMatrix(int type) {
    switch (type) {
        case 0:
        case 1:
            return m_pose.body;
        case 2:
            return m_pose.guide;
        // Type 4 is rebuilt into the member on each call; the returned reference holds until the
        // next call of type 4. Type 3 falls to identity.
        case 4: {
            const SSODefCoupling& rear = m_data->GetCoupling(false, vehicle_part::kLastUnit);
            m_rearCouplingMatrix = m_pose.body * CMatrix3D(ToPoint3D(rear));
            return m_rearCouplingMatrix;
        }
        default:
            return GetIdentityMatrix();
    }
}

bool CSODefCalcTruck::GetLocation(int part, SPartLocation& out) {
    (void)part;
    out.location.SetFromMatrix(m_pose.body);
    out.centre = m_pose.centre;
    return true;
}

bool CSODefCalcTruck::GetPose(int part, SPartPose& out) {
    if (part != vehicle_part::kSingleVehicle) {
        return false;
    }
    out.plan = m_pose.body;
    out.centre = m_pose.centre;
    out.axles = m_pose.axles;
    return true;
}

bool CSODefCalcTruck::CheckGearPoints(IPlacementRequest& request, const CMatrix3D& placement) {
    // A truck without wheel entries accepts any gear points.
    return m_entries.empty() || AcceptsGearPoints(request, placement, m_pose.body, GearTriangle());
}

bool CSODefCalcTruck::PlaceOnSurface(IPlacementRequest& request, double defaultHeight,
                                     const CMatrix3D& placement) {
    if (m_entries.empty()) {
        return false;
    }
    CMatrix3D surface;
    // The pose is solved on the surface even when the rest is incomplete; the result is then false
    // although the truck has moved.
    const bool complete =
        RestOnSurface(request, defaultHeight, placement, m_pose.body, GearTriangle(), surface);
    const CQM2DPoint centre = m_pose.centre;
    return SolveWheelPoses(surface, CPoint3D(), centre) && complete;
}

CSODefCalcVehicle::SGearTriangle CSODefCalcTruck::GearTriangle() const {
    // The front axle's centre and the ends of the steered list at the rear axle.
    return {m_entries.front().x, m_entries.back().x, GetAxleListWidth(m_pData->m_wheelsB) / 2.0};
}

bool CSODefCalcTruck::QueryInfo(SCalcQuery& query) {
    switch (query.what) {
        case SCalcQuery::kRearMostPart:
            query.unitCode = vehicle_part::kSingleVehicle;
            return true;
        case SCalcQuery::kFrontAxleX:
            query.value = m_entries.empty() ? 0.0 : m_entries.front().x;
            return true;
        default:
            return false;
    }
}

bool CSODefCalcTruck::GetDimensionPoints(SCadPlacementRequest& request) {
    const int code = request.entry != nullptr ? request.entry->code : 0;
    // Without an entry, code 0 is looked up.
    const SParamRecord& record = CSODefParamList::Find(GetParamRecords(), code);
    request.points[0] = request.placement.TransformPoint(
        CPoint3D(static_cast<double>(record.x), static_cast<double>(record.y), 0.0));
    return true;
}

bool CSODefCalcTruck::GetPartTransforms(std::vector<SPartTransform>& out) {
    SPartTransform record;
    // A truck reports a single part: its body.
    record.part = m_coupling.unitCode;
    record.matrix = m_pose.body;
    record.centre = m_pose.centre;
    out.push_back(record);
    return true;
}
