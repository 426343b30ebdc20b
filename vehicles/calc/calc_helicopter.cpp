#include "vehicles/calc/calc_helicopter.h"

#include <cmath>

#include "vehicles/calc/akkermann.h"
#include "vehicles/calc/param_list.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/drawing_numbers.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/sodef_rtci.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr int kHelicopterVehiclePart = 16;
constexpr double kHelicopterStraightAngle = 1e-4;  // rad
constexpr std::int16_t kHelicopterEntityCode = -2;
constexpr std::uint16_t kHelicopterFillLevel = 150;

struct CSODefCalcHelicopterFactory
    : TCSODefCalcFactoryInstance<CSODefCalcHelicopter, CSODefDataHelicopter, CSODefAttrHelicopter> {
    CSODefCalcHelicopterFactory() : TCSODefCalcFactoryInstance(sodef_class_id::kDataHelicopter) {}
} s_helicopterFactory;

SCadStyle HelicopterStyle(std::uint32_t colour, std::int32_t index, std::int8_t mode,
                          std::uint16_t code2 = 0) {
    SCadStyle style;
    style.colour = colour;
    style.index = index;
    style.mode = mode;
    style.code2 = code2;
    return style;
}

}  // namespace

CSODefCalcHelicopter::CSODefCalcHelicopter(const CSODefDataHelicopter& data,
                                           const TSODefGivenAttr<CSODefAttrHelicopter>& given)
    : TCSODefCalcAircraft(data, given) {
    Construct(PresetOf(given));
}

CSODefCalcHelicopter::~CSODefCalcHelicopter() = default;

void CSODefCalcHelicopter::Construct(int preset) {
    if (preset >= 0) {
        ApplyPreset(preset);
    }
    InitMotionSettings();
    SetSteeredWheelAngle(0.0);
}

void CSODefCalcHelicopter::InitMotionSettings() {
    const bool forward = m_pData->HasWheels() && GetSteeredWheelX(*m_pData) > 0.0;
    SetOwnGuideDefaults(forward ? 40 : 41, forward ? 50 : 51);
}

// --- Pose ------------------------------------------------------------------------------------------

void CSODefCalcHelicopter::SetSteeredWheelAngle(double angle) {
    CQM2DPoint centre = GetUndefinedCentre();
    if (std::fabs(angle) >= kHelicopterStraightAngle) {
        centre = CQM2DPoint(0.0, Wheelbase() / std::tan(angle));
    }
    SolvePose(CMatrix3D(), CPoint3D(0.0, 0.0, 0.0), centre);
}

bool CSODefCalcHelicopter::SolvePose(const CMatrix3D& placement, const CPoint3D& guidePoint,
                                     const CQM2DPoint& turnCentre) {
    const bool atOrigin =
        placement.IsIdentity() && guidePoint.x == 0.0 && guidePoint.y == 0.0 && guidePoint.z == 0.0;
    m_pose.body = atOrigin ? CMatrix3D() : placement;
    if (!atOrigin) {
        m_pose.body.Translate(-guidePoint.x, -guidePoint.y, -guidePoint.z);
    }
    if (&turnCentre != &m_pose.turnCentre) {
        m_pose.turnCentre = turnCentre;
    }
    const double cx = m_pose.turnCentre.x;
    const double cy = m_pose.turnCentre.y;
    const double bodyHeading = m_pose.body.GetAngleZ();
    const double s = GetSteeredWheelX(*m_pData);
    const bool wheeled = m_pData->HasWheels();

    if (wheeled) {
        m_pose.steeredWheel = m_pose.body;
        m_pose.steeredWheel.Translate(s, 0.0, 0.0);
        SPartPose front;
        if (m_coupling.unitCode != 0 && m_coupling.front &&
            m_coupling.front->GetPose(kHelicopterVehiclePart, front)) {
            m_pose.steeredWheel.RotateZ(-bodyHeading);
            m_pose.steeredWheel.RotateZ(front.plan.GetAngleZ());
        } else {
            CQMDiffPiAngle steer;
            CAkkermann(s - cx, 0.0).SteerToCentre(cy, steer);
            m_pose.steeredWheel.RotateZ(steer.GetValue());
        }
    }

    // Guide point. The steered wheel's angle is taken relative to the body, so that a turned body
    // does not turn the guide twice; on skids nothing is steered.
    const SParamRecord& guide = GetGuideRecord();
    if (m_guide->guideCode != 0 && guide.part == (m_coupling.unitCode & 0x1F)) {
        const CQM2DPoint q = GetGuidePoint();
        CQMDiffPiAngle e;
        e.SetRadians(wheeled ? m_pose.steeredWheel.GetAngleZ() - bodyHeading : 0.0);
        CQMDiffPiAngle angle;
        angle.SetZero();
        CAkkermann(Wheelbase() - cx, 0.0, q.x - cx, q.y).CentreFromAngle(e, angle);
        if (IsReversedGuideCode(guide.code)) {
            angle.Reverse();
        }
        m_pose.guideMatrix = m_pose.body;
        m_pose.guideMatrix.Translate(q.x, q.y, 0.0);
        m_pose.guideMatrix.RotateZ(angle.GetValue());
    } else {
        m_pose.guideMatrix = CMatrix3D();
    }
    return true;
}

// --- Interface slots -------------------------------------------------------------------------------

bool CSODefCalcHelicopter::PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int,
                                           SSteeringInput& steering) {
    const SCorePlacement core = PlacementAtLocation(pose, guidePoint, steering);
    return SolvePose(core.placement, core.guidePoint, core.centre);
}

bool CSODefCalcHelicopter::PlaceWithDirection(bool forward, const CQM2DLocation& pose,
                                              SSteeringInput& steering) {
    const SCorePlacement core = PlacementWithDirection(forward, pose, steering);
    return SolvePose(core.placement, core.guidePoint, core.centre);
}

bool CSODefCalcHelicopter::FollowPointPath(SPathFollowRequest& request) {
    // A helicopter is not steered along a path: the step is refused, and says so.
    request.outcome = EStepOutcome::kNoPathFollowing;
    return false;
}

void CSODefCalcHelicopter::ApplyTransform(const CMatrix3D& transform) {
    if (transform.IsIdentity()) {
        return;
    }
    m_pose.guideMatrix = transform * m_pose.guideMatrix;
    m_pose.body = transform * m_pose.body;
    m_pose.steeredWheel = transform * m_pose.steeredWheel;
}

bool CSODefCalcHelicopter::GetSteeringState(SSteeringState& out) {
    if (m_coupling.unitCode == 0) {
        CQMDiffPiAngle e;
        e.SetRadians(m_pose.body.GetAngleZ() - m_pose.guideMatrix.GetAngleZ());
        const CQM2DPoint q = GetGuidePoint();
        CQMDiffPiAngle angle;
        angle.SetZero();
        CAkkermann(Wheelbase(), 0.0, q.x, q.y).CentreFromAngle(e, angle);
        if (out.angles) {
            out.SetFrontAngle(angle);
        }
    }
    if (out.centres) {
        out.centres->push_back(m_pose.turnCentre);
    }
    return true;
}

bool CSODefCalcHelicopter::FollowPathStep(SPathPosition&) {
    return SolvePose(CMatrix3D(), CPoint3D(0.0, 0.0, 0.0), GetUndefinedCentre());
}

bool CSODefCalcHelicopter::ReadPose(CSODefArchive&, int) {
    return false;
}

bool CSODefCalcHelicopter::WritePose(CSODefArchive&) {
    return false;
}

bool CSODefCalcHelicopter::GetPose(int part, SPartPose& out) {
    if (part != kHelicopterVehiclePart) {
        return false;
    }
    out.plan = m_pose.body;
    out.centre = m_pose.turnCentre;
    return true;
}

bool CSODefCalcHelicopter::CheckGearPoints(IPlacementRequest&, const CMatrix3D&) {
    return false;
}

bool CSODefCalcHelicopter::PlaceOnSurface(IPlacementRequest&, double, const CMatrix3D&) {
    return false;
}

bool CSODefCalcHelicopter::GetDimensionPoints(SCadPlacementRequest& request) {
    const int code = request.entry ? request.entry->code : 0;
    const SParamRecord& record = CSODefParamList::Find(GetParamRecords(), code);
    request.points[0] = request.placement.TransformPoint(CPoint3D(record.x, record.y, 0.0));
    return true;
}

bool CSODefCalcHelicopter::GetParamRecords(std::vector<SParamRecord>& out) {
    CSODefParamList::Append(out, 251, 0, 0.0, 0.0);
    CSODefParamList::Append(out, 200, 0, 0.0, 0.0);
    CSODefParamList::Append(out, m_pData->HasWheels() ? 201 : 202, 0, 0.0, 0.0);
    return true;
}

bool CSODefCalcHelicopter::GetParamValues(std::vector<SParamRecord>& out) {
    const int u = m_coupling.unitCode;
    const double s = GetSteeredWheelX(*m_pData);
    if (m_pData->HasWheels() && s > 0.0) {
        CSODefParamList::Append(out, 40, u, s, 0.0);
        CSODefParamList::Append(out, 50, u, s, 0.0);
    } else {
        CSODefParamList::Append(out, 41, u, Wheelbase(), 0.0);
        CSODefParamList::Append(out, 51, u, Wheelbase(), 0.0);
    }
    if (u != 0) {
        CSODefParamList::Append(out, 3, u, -0.1, 0.0);
    }
    return true;
}

// --- Attributes ------------------------------------------------------------------------------------

void CSODefCalcHelicopter::ApplyPreset(int preset) {
    CSODefAttrHelicopter* attr = m_pAttrMod;
    if (!attr) {
        return;
    }
    attr->Reset();
    if (preset < 1 || preset > 3) {
        return;
    }
    attr->m_showState = 2;
    attr->SetDisplayMode(CSODefAttrVehicle::kDisplayModePlan);
    attr->m_display.text.clear();
    attr->m_display.size = 0.0f;
    attr->m_display.code = kHelicopterEntityCode;
    const SCadStyle white = HelicopterStyle(0xFFFFFF, 0, 1);
    switch (preset) {
        case 1:
            attr->m_display.style = white;
            attr->SetItemStyle(style_key::kDetail, white);
            attr->SetItemStyle(style_key::kFill, HelicopterStyle(0x00FFFF, 0, 0));
            attr->SetItemStyle(style_key::kExtra, HelicopterStyle(0xFFFFFF, 0, 0));
            attr->SetItemStyle(style_key::kSecondExtra, white);
            attr->SetItemStyle(style_key::kWheels, white);
            break;
        case 2:
            attr->m_display.style = white;
            attr->SetItemStyle(style_key::kSecondExtra, HelicopterStyle(0xFFFFFF, 0, 0));
            attr->SetItemStyle(style_key::kWheels, white);
            return;
        default:
            attr->m_display.style = HelicopterStyle(0xFF0000, 0, 1);
            attr->SetItemStyle(style_key::kDetail, HelicopterStyle(0xFF0000, 0, 1));
            attr->SetItemStyle(style_key::kExtra, HelicopterStyle(0x0000FF, 0, 0));
            attr->SetItemStyle(style_key::kSecondExtra, HelicopterStyle(0x0000FF, 0, 0));
            attr->SetItemStyle(style_key::kWheels, HelicopterStyle(0x008000, 0, 1));
            return;
    }

    // Preset 1: the ground areas, listed but not drawn, and the dimension entries.
    for (std::int32_t area = 2; area <= 7; ++area) {
        attr->EnableArea(area);
        SSODefDisplayAttr& label = attr->GetAreaLabel(area);
        label.style = HelicopterStyle(0x0000FF, 0, 1);
        label.text.clear();
        label.size = 0.0f;
        label.code = kHelicopterEntityCode;
        attr->GetAreaStyleA(area) = HelicopterStyle(0x0000FF, 0, 0, kHelicopterFillLevel);
        attr->GetAreaStyleB(area) = HelicopterStyle(0x808080, 0, 1);
    }
    const std::vector<SParamRecord>& records = GetParamRecords();
    auto offered = [&records](int code) { return CSODefParamList::Find(records, code).code != 0; };
    if (offered(251)) {
        CSODefSxeUserData& entry = attr->m_entries.GetOrAdd(251);
        entry.label.style = HelicopterStyle(0x0000CC, 0, 1);
        entry.label.text.clear();
        entry.label.size = 0.02f;
        entry.label.code = kHelicopterEntityCode;
        entry.values[3] = 0.01f;
        entry.state = 2;
    }
    const std::pair<int, std::uint32_t> shapes[] = {{200, 0x00FF00}, {201, 0x0000FF}, {202, 0x0000FF}};
    for (const auto& [code, colour] : shapes) {
        if (!offered(code)) {
            continue;
        }
        CSODefSxeUserData& entry = attr->m_entries.GetOrAdd(code);
        entry.label.style = HelicopterStyle(colour, 0, 1);
        entry.label.text.clear();
        entry.label.size = 0.0f;
        entry.label.code = kHelicopterEntityCode;
        entry.subItemStyles[3] = HelicopterStyle(colour, 0, 0, kHelicopterFillLevel);
        entry.values[3] = 0.02f;
        entry.displayVariant = 1;
        entry.state = 1;
    }
}

bool CSODefCalcHelicopter::BuildAttributeList(int) {
    return m_pAttrMod != nullptr;
}
