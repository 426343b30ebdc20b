// The side-view path step of trucks: the front-most axle line stands at the position's distance
// along the ground profile, the others rest on it, and a truck that tows hands the pose of its
// rear coupling on to the unit behind it.
#include "geometry/radius_segments.h"
#include "vehicles/calc/calc_truck.h"
#include "vehicles/calc/side_view_step.h"

namespace {

constexpr std::uint64_t kHandsOnCoupling = 0x400;  // info flag: the truck hands on its rear coupling

}  // namespace

bool CSODefCalcTruck::FollowPathStep(SPathPosition& position) {
    if (m_entries.empty()) {
        return false;
    }
    m_pose.frontWheels.clear();
    m_pose.rearWheels.clear();
    m_pose.centre = CQM2DPoint(0.0, 9999999999.0);
    m_pose.guide = CMatrix3D();

    CQM2DLocation anchor;
    if (!GetProfileAnchor(position, m_entries.front().halfWidth, anchor) ||
        !SolveAxleChainOnPath(CPoint3D(), position, m_entries, anchor, m_pose.body)) {
        return false;
    }
    m_pose.axles.clear();
    for (const SSODefWheelEntry& entry : m_entries) {
        AppendAxleLine(entry, entry.x, m_pose.body, true, position, m_pose.axles);
    }

    if ((m_pData->m_objectInfo.Flags & kHandsOnCoupling) != 0) {
        const SSODefCoupling& rear = m_data->GetCoupling(false, vehicle_part::kLastUnit);
        const CPoint3D hitch = m_pose.body.TransformPoint(ToPoint3D(rear));
        CMatrix3D pose;
        pose.Translate(hitch.x, hitch.y, hitch.z);
        position.pose = pose;
        const double device = static_cast<double>(rear.extraDrawing);
        position.deviceValue = device >= 0.0 ? device : 0.0;
    } else {
        position.pose = NotSetMatrix();
        position.deviceValue = 0.0;
    }
    return true;
}

bool CSODefCalcTruck::SetPose(const CMatrix3D& pose) {
    if (m_entries.empty()) {
        return false;  // nothing to rest on: the truck stays put
    }
    StraightenOnPose(CMatrix3D());
    ApplyTransform(pose);
    return true;
}
