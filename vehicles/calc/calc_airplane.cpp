#include "vehicles/calc/calc_airplane.h"

#include <algorithm>
#include <cmath>

#include "vehicles/calc/akkermann.h"
#include "vehicles/calc/param_list.h"
#include "vehicles/calc/service_layout.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/sodef_rtci.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr int kVehiclePart = 16;
constexpr double kStraightAngle = 1e-4;  // rad; a smaller nose-gear angle steers straight
constexpr int kNoseGearGuideCode = 1;
constexpr int kNoseGearReferenceCode = 11;
constexpr std::uint16_t kFurtherGroupsFixed = 0x01;  // bit of the airplane flag word
constexpr double kMinMainGearX = 0.1;
constexpr double kLimitTolerance = 1e-9;  // rad; a steering angle this far past the limit is at it

struct CSODefCalcAirplaneFactory
    : TCSODefCalcFactoryInstance<CSODefCalcAirplane, CSODefDataAirplane, CSODefAttrAirplane> {
    CSODefCalcAirplaneFactory() : TCSODefCalcFactoryInstance(sodef_class_id::kDataAirplane) {}
} s_factory;

// Two configurations stand for the same arrangement: equal GUIDs (when either is set) and equal
// vehicle handles.
bool SameConfig(const CSODefGuid& ga, CVehHandle va, const SSODefServiceConfig& b) {
    const CSODefGuid& gb = b.arrangement.configGuid;
    if (ga.IsSet() || gb.IsSet()) {
        return ga.Bytes() == gb.Bytes() && va == b.vehicle;
    }
    return va == b.vehicle;
}

void TakeArrangement(CSODefServiceArr& target, const CSODefServiceArr& source) {
    target.configGuid = source.configGuid;
    target.entries = source.entries;
    target.embedded = source.embedded;
}

}  // namespace

CSODefCalcAirplane::CSODefCalcAirplane(const CSODefDataAirplane& data,
                                       const TSODefGivenAttr<CSODefAttrAirplane>& given)
    : TCSODefCalcAircraft(data, given) {
    // Whether the object is fresh is decided before the service configuration is entered into it.
    Construct(PresetOf(given));
}

CSODefCalcAirplane::~CSODefCalcAirplane() = default;

void CSODefCalcAirplane::Construct(int preset) {
    BuildServiceConfigs();
    SelectServiceConfig();
    if (preset >= 0) {
        ApplyPreset(preset);
    }
    InitMotionSettings();
    SetNoseGearAngle(CQMDiffPiAngle(0.0));
}

double CSODefCalcAirplane::Value(int code) const {
    return m_pData->GetValue(code, kVehiclePart);
}

double CSODefCalcAirplane::MaxSteeringAngle() const {
    // The data answers a figure that is no steering limit as missing.
    const double limit = Value(vehicle_value::kMaxSteeringAngle);
    return limit > 0.0 ? limit : kDefaultMaxSteeringAngle;
}

double CSODefCalcAirplane::CentreOfSteering(double angle) const {
    const double limit = MaxSteeringAngle();
    const double t = std::tan(std::clamp(angle, -limit, limit));
    // A (near) zero tangent is straight travel; a far centre is clamped as everywhere else.
    if (std::fabs(t) <= 1e-12) {
        return CAkkermann::kStraight;
    }
    return std::clamp(Value(vehicle_value::kSteeringWheelbase) / t, -CAkkermann::kStraight,
                      CAkkermann::kStraight);
}

// --- Service configuration ---------------------------------------------------------------------------

void CSODefCalcAirplane::BuildServiceConfigs() {
    // At construction there is no current arrangement yet, so the list holds the default
    // configuration alone: the airplane's own arrangement and handle.
    m_serviceConfigs.push_back(MakeDefaultServiceConfig(m_pData->m_objectInfo.Handle, m_pData->m_serviceArr));
}

void CSODefCalcAirplane::SelectServiceConfig() {
    const CVehHandle handle = m_pData->m_objectInfo.Handle;
    const SSODefServiceConfig& current = m_pAttr->m_currentConfig;
    if (current.vehicle == handle) {
        TakeArrangement(GetCurrentArrangement(), current.arrangement);
        return;
    }
    const bool offered =
        std::any_of(m_serviceConfigs.begin(), m_serviceConfigs.end(), [&current](const auto& config) {
            return SameConfig(config.arrangement.configGuid, config.vehicle, current);
        });
    if (offered) {
        return;
    }
    // The default configuration: the data's arrangement.
    m_arrangementIsData = true;
    if (m_pAttrMod) {
        const CSODefServiceArr& dataArrangement = m_pData->m_serviceArr;
        m_pAttrMod->AssignServiceConfig(m_serviceConfigs.front());
        // The vehicles of a fresh default configuration: those of the airplane's own arrangement.
        CSODefAttrGadgetList& gadgets = m_pAttrMod->m_gadgets;
        gadgets.m_entries.reserve(gadgets.m_entries.size() + dataArrangement.entries.size());
        dataArrangement.ForEachVehicle(
            [&gadgets](CVehHandle vehicle) { return gadgets.AddVehicle(vehicle); });
    }
}

CSODefServiceArr& CSODefCalcAirplane::GetCurrentArrangement() {
    if (!m_pArrangement) {
        m_pArrangement = std::make_unique<CSODefServiceArr>();
        m_pServiceLayout.reset();
        if (m_arrangementIsData) {
            TakeArrangement(*m_pArrangement, m_pData->m_serviceArr);
        }
    }
    m_arrangementIsData = false;
    return *m_pArrangement;
}

const CSODefServiceArr& CSODefCalcAirplane::ReadCurrentArrangement() {
    return m_arrangementIsData ? m_pData->m_serviceArr : GetCurrentArrangement();
}

CSODefServiceLayout* CSODefCalcAirplane::GetServiceLayout() {
    if (!m_pServiceLayout) {
        if (m_arrangementIsData) {
            GetCurrentArrangement();  // the layout refers to the calculation's own copy
        }
        const CSODefServiceArr* arrangement = m_pArrangement ? m_pArrangement.get() : &m_pData->m_serviceArr;
        m_pServiceLayout = std::make_unique<CSODefServiceLayout>(arrangement, &m_pAttr->m_gadgets, m_pAttr);
    }
    return m_pServiceLayout.get();
}

void CSODefCalcAirplane::InitMotionSettings() {
    SetOwnGuideDefaults(kNoseGearGuideCode, kNoseGearReferenceCode);
}

// --- Pose ------------------------------------------------------------------------------------------

void CSODefCalcAirplane::SetNoseGearAngle(const CQMDiffPiAngle& angle) {
    const double a = angle.GetValue();
    CQM2DPoint centre = GetUndefinedCentre();
    if (std::fabs(a) >= kStraightAngle) {
        centre = CQM2DPoint(0.0, Value(vehicle_value::kSteeringWheelbase) / std::tan(a));
    }
    SolveGearPoses(CMatrix3D(), CPoint3D(0.0, 0.0, 0.0), centre);
}

void CSODefCalcAirplane::SteerToMaximum(int) {
    // The data answers a figure that is no steering limit as missing: the airplane then stands
    // straight, as without a figure.
    CQMDiffPiAngle angle;
    angle.SetRadians(Value(vehicle_value::kMaxSteeringAngle));
    SetNoseGearAngle(angle);
}

bool CSODefCalcAirplane::SolveGearPoses(const CMatrix3D& placement, const CPoint3D& guidePoint,
                                        const CQM2DPoint& turnCentre) {
    const double n = Value(11);
    const double limit = MaxSteeringAngle();
    const bool atOrigin =
        placement.IsIdentity() && guidePoint.x == 0.0 && guidePoint.y == 0.0 && guidePoint.z == 0.0;
    CMatrix3D body = placement;
    if (!atOrigin) {
        body.Translate(-guidePoint.x, -guidePoint.y, -guidePoint.z);
    } else {
        body = CMatrix3D();
    }
    const double bodyHeading = atOrigin ? 0.0 : body.GetAngleZ();  // the identity: heading 0

    // A towed nose gear turns with the unit ahead: a pose that would turn it past its limit cannot
    // be held there and is refused, leaving the pose as it was.
    SPartPose front;
    const bool towed =
        m_coupling.unitCode != 0 && m_coupling.front && m_coupling.front->GetPose(kVehiclePart, front);
    if (towed && std::fabs(WrapToPi(front.plan.GetAngleZ() - bodyHeading)) > limit + kLimitTolerance) {
        m_steering = EStepOutcome::kBeyondLimit;
        return false;
    }
    CQM2DPoint centre = turnCentre;
    m_steering = EStepOutcome::kDone;
    CQMDiffPiAngle noseSteer;
    noseSteer.SetZero();
    if (!towed) {
        CAkkermann(n - centre.x, 0.0).SteerToCentre(centre.y, noseSteer);
        if (std::fabs(noseSteer.GetValue()) > limit + kLimitTolerance) {
            // A steered nose gear stops at its limit: the turn centre moves out to where the limit
            // puts it, on the side asked.
            if (n - centre.x <= 0.0) {
                m_steering = EStepOutcome::kBeyondLimit;
                return false;
            }
            centre.y = std::copysign((n - centre.x) / std::tan(limit), centre.y);
            CAkkermann(n - centre.x, 0.0).SteerToCentre(centre.y, noseSteer);
            m_steering = EStepOutcome::kHeldAtLimit;
        }
    }

    m_pose.body = body;
    m_pose.turnCentre = centre;
    const double cx = m_pose.turnCentre.x;
    const double cy = m_pose.turnCentre.y;

    // Nose gear: along the towing unit inside a combination, else steered towards the centre.
    m_pose.noseGear = m_pose.body;
    m_pose.noseGear.Translate(n, 0.0, 0.0);
    if (towed) {
        m_pose.noseGear.RotateZ(-bodyHeading);
        m_pose.noseGear.RotateZ(front.plan.GetAngleZ());
    } else {
        m_pose.noseGear.RotateZ(noseSteer.GetValue());
    }

    // Further gear groups, steered unless the attribute object fixes them.
    m_pose.gearGroups.clear();
    const std::vector<CSODefGearGroup>& groups = m_pData->m_wheelSets.sets;
    const bool steered =
        (m_pAttr->m_viewOptions & kFurtherGroupsFixed) == 0 && std::fabs(cy) < CAkkermann::kStraight;
    for (std::size_t i = 2; i < groups.size(); ++i) {
        const double gx = groups[i].x;
        const double gy = groups[i].y;
        CQMDiffPiAngle steer;
        steer.SetZero();
        if (steered) {
            CAkkermann(gx - cx, gy).SteerToCentre(cy, steer);
        }
        CMatrix3D group = m_pose.body;
        group.Translate(gx, gy, 0.0);
        group.RotateZ(steer.GetValue());
        m_pose.gearGroups.push_back(group);
    }

    // Guide point, turned as the Ackermann geometry turns a point there. The nose gear's angle is
    // taken relative to the body, so that a turned body does not turn the guide twice.
    const SParamRecord& guide = GetGuideRecord();
    if (m_guide->guideCode != 0 && guide.part == (m_coupling.unitCode & 0x1F)) {
        const CQM2DPoint q = GetGuidePoint();
        CQMDiffPiAngle e;
        e.SetRadians(m_pose.noseGear.GetAngleZ() - bodyHeading);
        CQMDiffPiAngle angle;
        angle.SetZero();
        CAkkermann(n - cx, 0.0, q.x - cx, q.y).CentreFromAngle(e, angle);
        if (IsReversedGuideCode(guide.code)) {
            angle.Reverse();
        }
        m_pose.guideMatrix = m_pose.body;
        m_pose.guideMatrix.Translate(q.x, q.y, 0.0);
        m_pose.guideMatrix.RotateZ(angle.GetValue());
    } else {
        m_pose.guideMatrix = CMatrix3D();
    }

    // A layout made later starts in the state this request leaves it in.
    if (m_pServiceLayout) {
        m_pServiceLayout->SetRequest(nullptr, 0.0, CMatrix3D());
    }
    return true;
}

// --- Guide-point records -----------------------------------------------------------------------------

bool CSODefCalcAirplane::GetParamValues(std::vector<SParamRecord>& out) {
    const int u = m_coupling.unitCode;
    const double n = Value(11);
    const double k = Value(13);
    const double ky = Value(14);
    const double m = std::max(kMinMainGearX, Value(12));
    const double my = GetMainGearHalfSpan(*m_pData);
    const double t = Value(17);
    const double a = GetTailEndX(*m_pData);
    const double w = Value(19);
    const double wy = Value(18);
    out.reserve(out.size() + 14);  // at most 14 records below
    auto add = [&out, u](int code, double x, double y) { CSODefParamList::Append(out, code, u, x, y); };
    if (u == 0) {
        add(1, n, 0.0);
        add(2, k, 0.0);
    }
    add(3, -0.1, 0.0);
    if (u == 0 && n > 0.0) {
        add(4, n, 0.0);
    }
    add(11, n, 0.0);
    add(12, k, 0.0);
    add(13, m, 0.0);
    if (ky > 0.0) {
        add(19, k, ky);
    }
    add(18, t, 0.0);
    add(20, a, 0.0);
    add(14, m, my);
    add(15, m, -my);
    add(16, w, wy);
    add(17, w, -wy);
    return true;
}
