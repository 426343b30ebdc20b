// The side-view path step of trailers and tow-bars: the axle lines rest on a ground profile, a
// drawbar or tow-bar reaches to the coupling of the unit in front, and each unit hands the pose of
// its rear coupling on to the unit behind it through the path position.
#include <cmath>

#include "geometry/path_segment.h"
#include "geometry/qm_angles.h"
#include "geometry/radius_segments.h"
#include "vehicles/calc/calc_trailer.h"
#include "vehicles/calc/side_view_step.h"

namespace {

constexpr int kDrawbarRounds = 20;
constexpr double kDrawbarTolerance = 0.01;  // m
constexpr double kDrawbarDamping = 1.5;
constexpr double kTowedHeight = 0.5;  // m, the towed coupling's height without a towed unit

// The coupling's device value handed on: its own when 0 or more, else 0.
double HandedDeviceValue(const SSODefCoupling& coupling) {
    const double value = static_cast<double>(coupling.extraDrawing);
    return value >= 0.0 ? value : 0.0;
}

// The hitch height of a given pose matrix: its z, or the fallback when that lies below 0.
double HitchHeight(const CMatrix3D& pose, double fallback) {
    return pose(2, 3) < 0.0 ? fallback : pose(2, 3);
}

}  // namespace

void CSODefCalcTrailer::StepAxleLines(const SPathPosition& position) {
    for (const SSODefWheelEntry& entry : m_entries) {
        const auto group = static_cast<std::size_t>(entry.groupIndex);
        if (group < m_groups.size()) {
            AppendAxleLine(entry, entry.setX, m_groups[group].plan(), false, position, m_groups[group].axles);
        }
    }
}

bool CSODefCalcTrailer::StepDrawbar(SPathPosition& position) {
    const SSODefCoupling& front = m_pData->GetFrontCoupling(0);
    const CPoint3D pivot(static_cast<double>(front.value12), static_cast<double>(front.y),
                         static_cast<double>(front.z));
    SAxleGroupPose& drawbarGroup = m_groups[0];
    if (m_entries.empty()) {
        return false;
    }
    const double radius = m_entries.front().halfWidth;

    if (position.pose.IsEmpty()) {
        CQM2DLocation anchor;
        if (!GetProfileAnchor(position, radius, anchor) ||
            !SolveAxleChainOnPath(CPoint3D(), position, m_entries, anchor, drawbarGroup.plan())) {
            return false;
        }
        drawbarGroup.elevation() = CMatrix3D(drawbarGroup.plan().TransformPoint(pivot));
    } else {
        // The drawbar length is kept: the trial radius about the hitch is corrected until the
        // drawbar's pivot lies at that length from the hitch.
        const CMatrix3D& hitchPose = position.pose;
        const double h = HitchHeight(hitchPose, static_cast<double>(front.z));
        const CPoint3D hitch(hitchPose(0, 3), hitchPose(1, 3), h);
        const CQM2DLocation anchor(CQM2DPoint(hitchPose(0, 3), h), hitchPose.GetAngleY());
        const double drawbarLength = static_cast<double>(front.x) - pivot.x;
        double trialRadius = static_cast<double>(front.x);
        double previousError = 0.0;
        CPoint3D pivotPoint;
        bool settled = false;
        for (int round = 0; round < kDrawbarRounds && !settled; ++round) {
            CQM2DLocation arcStart = CQM2DLocation(CQM2DPoint(0.0, trialRadius), 0.0).GetGlobal(anchor);
            arcStart.heading = anchor.heading + kQMPi;
            CQM2DLocation arcEnd = CQM2DLocation(CQM2DPoint(0.0, -trialRadius), 0.0).GetGlobal(anchor);
            arcEnd.heading = anchor.heading;
            SPathSegment arc;
            arc.InitArc(arcStart, anchor.GetPoint(), arcEnd);
            int segment = 0;
            CQM2DLocation crossing;
            double distance = 0.0;
            if (!position.path || !position.path->FindCrossing(radius, arc, segment, crossing, distance)) {
                return false;
            }
            if (!SolveAxleChainOnPath(CPoint3D(), position, m_entries, crossing, drawbarGroup.plan())) {
                return false;
            }
            pivotPoint = drawbarGroup.plan().TransformPoint(pivot);
            drawbarGroup.elevation() = CMatrix3D(pivotPoint);
            const double error = GetDistance3D(pivotPoint, hitch) - drawbarLength;
            if (std::fabs(error) < kDrawbarTolerance || (previousError > 0.0 && error > previousError) ||
                (previousError < 0.0 && error < previousError)) {
                settled = true;
                break;
            }
            previousError = error;
            trialRadius -= error / kDrawbarDamping;
        }
        if (!settled) {
            return false;
        }
        // The drawbar points from the pivot to the hitch. Like every side-view pose, its slope s
        // (from x towards z) is the rotation Ry(-s), so that the drawbar's point at its length lies
        // on the hitch.
        CMatrix3D elevation(pivotPoint);
        elevation.RotateY(-std::atan2(h - pivotPoint.z, hitchPose(0, 3) - pivotPoint.x));
        drawbarGroup.elevation() = elevation;
    }

    const SSODefCoupling& front1 = m_pData->GetFrontCoupling(1);
    CMatrix3D second = drawbarGroup.plan();
    second.Translate(-static_cast<double>(front1.x), 0.0, 0.0);
    m_groups[1].plan() = second;
    m_groups[1].elevation() = NotSetMatrix();

    const SSODefCoupling& rear1 = m_pData->GetRearCoupling(1);
    if (rear1.GetCode() != 0) {
        position.pose = m_groups[1].plan() * CMatrix3D(ToPoint3D(rear1));
    } else {
        position.pose = NotSetMatrix();
    }
    return true;
}

bool CSODefCalcTrailer::StepCoupled(SPathPosition& position) {
    const SSODefCoupling& front = m_pData->GetFrontCoupling(0);
    SAxleGroupPose& group = m_groups[0];
    if (m_entries.empty()) {
        return false;
    }
    group.elevation() = NotSetMatrix();
    const double frontZ = static_cast<double>(front.z);
    if (position.pose.IsEmpty()) {
        CQM2DLocation anchor;
        const CPoint3D target(m_entries.front().x, 0.0, frontZ);
        if (!GetProfileAnchor(position, frontZ, anchor) ||
            !SolveAxleChainOnPath(target, position, m_entries, anchor, group.plan())) {
            return false;
        }
    } else {
        const CMatrix3D& hitchPose = position.pose;
        const double h = HitchHeight(hitchPose, frontZ);
        const CQM2DLocation anchor(CQM2DPoint(hitchPose(0, 3), h), hitchPose.GetAngleY());
        const CPoint3D target(static_cast<double>(front.x), static_cast<double>(front.y),
                              frontZ - position.deviceValue);
        if (!SolveAxleChainOnPath(target, position, m_entries, anchor, group.plan())) {
            return false;
        }
    }
    const SSODefCoupling& rear0 = m_pData->GetRearCoupling(0);
    if (rear0.GetCode() != 0) {
        position.pose = group.plan() * CMatrix3D(ToPoint3D(rear0));
        position.deviceValue = HandedDeviceValue(rear0);
    } else {
        position.pose = NotSetMatrix();
        position.deviceValue = 0.0;
    }
    return true;
}

bool CSODefCalcTrailer::StepTowbar(SPathPosition& position) {
    SAxleGroupPose& group = m_groups[0];
    group.axles.clear();
    group.wheels().clear();
    group.elevation() = NotSetMatrix();
    group.guide() = NotSetMatrix();
    group.centre = CQM2DPoint(0.0, 9999999999.0);

    const SSODefCoupling& front = m_pData->GetFrontCoupling(0);
    const SSODefCoupling& rear = m_pData->GetRearCoupling(-1);
    const double length = static_cast<double>(front.x) - static_cast<double>(rear.x);
    double towedHeight = kTowedHeight;
    if (m_coupling.rear != nullptr) {
        towedHeight =
            static_cast<double>(m_coupling.rear->GetData().GetCoupling(true, vehicle_part::kSingleVehicle).z);
    }
    if (position.pose.IsEmpty()) {
        CMatrix3D pose;
        pose.Translate(length, 0.0, 0.0);
        position.pose = pose;
    }
    const CMatrix3D& hitchPose = position.pose;
    CMatrix3D plan = hitchPose;
    if (hitchPose(2, 3) > 0.0) {
        // The bar falls from the hitch height to the towed coupling's height.
        double angle = 0.0;
        if (length != 0.0) {
            const double ratio = (hitchPose(2, 3) - towedHeight) / length;
            angle = std::asin(ratio < -1.0 ? -1.0 : (ratio > 1.0 ? 1.0 : ratio));
        }
        plan.RotateY(-angle);
    } else {
        plan.Set(2, 3, towedHeight);
    }
    plan.Translate(-length, 0.0, 0.0);
    group.plan() = plan;
    position.pose = CMatrix3D(plan.TransformPoint(ToPoint3D(rear)));
    return true;
}

bool CSODefCalcTrailer::FollowPathStep(SPathPosition& position) {
    const int count = CountGroups();
    if (count == 0) {
        return false;
    }
    const SSODefCoupling& front0 = m_pData->GetFrontCoupling(0);
    const int kind = front0.GetCode();
    // Axle lines are rebuilt on every step; a case that fails leaves them empty.
    for (SAxleGroupPose& group : m_groups) {
        group.axles.clear();
    }
    bool placed = true;
    if (count == 2 && front0.value12 >= 0.0f) {
        placed = StepDrawbar(position);
    } else if (kind == 1 || kind == 4) {
        placed = StepCoupled(position);
    } else if (count == 1 && m_entries.empty()) {
        return StepTowbar(position);
    }
    if (!placed) {
        return false;
    }
    StepAxleLines(position);
    return true;
}

bool CSODefCalcTrailer::SetPose(const CMatrix3D& pose) {
    // A trailer without groups, or one whose step rests on wheels it does not have, stays put.
    const SSODefCoupling& front0 = m_pData->GetFrontCoupling(0);
    const bool restsOnWheels =
        (CountGroups() == 2 && front0.value12 >= 0.0f) || front0.GetCode() == 1 || front0.GetCode() == 4;
    if (CountGroups() == 0 || (restsOnWheels && m_entries.empty())) {
        return false;
    }
    StraightenOnPose(CMatrix3D());
    ApplyTransform(pose);
    return true;
}
