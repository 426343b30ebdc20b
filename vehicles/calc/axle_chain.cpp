#include "vehicles/calc/axle_chain.h"

#include <algorithm>
#include <cmath>

#include "geometry/path_segment.h"
#include "geometry/qm_angles.h"
#include "geometry/radius_segments.h"
#include "vehicles/calc/calc_records.h"
#include "vehicles/calc/calc_vehicle.h"
#include "vehicles/library/wheel_sets.h"

namespace {

constexpr double kProbeRise = 5.0;     // m above the wheel centre where a probe starts
constexpr double kProbeLength = 20.0;  // m
constexpr double kSpacingRatio = 1.2;  // spacings beyond this ratio of the first one split groups
constexpr double kDeepestSink = -0.1;  // m

double NormalizedDirectionMinus(const CQM2DPoint& from, const CQM2DPoint& to, double angle) {
    CQMDiffAngle direction = GetDirection(from, to);
    direction.SetRadians(direction.GetValue() - angle);
    return direction.GetValue();
}

// The body location (bodyX, bodyZ, 0) taken from the frame (origin, heading) into the plane.
CQM2DLocation BodyInFrame(double bodyX, double bodyZ, const CQM2DPoint& origin, double heading) {
    CQM2DLocation body(CQM2DPoint(bodyX, bodyZ), 0.0);
    return body.GetGlobal(CQM2DLocation(origin, heading));
}

// T(X, 0, Z) x Ry(-H) for the side-view location (X, Z, H).
CMatrix3D MakeSideViewMatrix(const CQM2DLocation& location) {
    CMatrix3D matrix;
    matrix.Translate(location.x, 0.0, location.y);
    matrix.RotateY(-location.heading);
    return matrix;
}

}  // namespace

std::size_t SSupportGroup::ReferenceIndex() const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        if (offsets[i] < offsets[best]) {
            best = i;
        }
    }
    return best;
}

double SSupportGroup::SinkValue() const {
    if (offsets.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (double offset : offsets) {
        sum += offset;
    }
    const double mean = sum / static_cast<double>(offsets.size());
    return std::max(kDeepestSink, offsets[ReferenceIndex()] - mean);
}

void CAxleChainWork::Clear() {
    m_probes.clear();
    m_groupCount = 0;
}

CAxleChainWork& CAxleChainWork::ForThisThread() {
    thread_local CAxleChainWork work;
    return work;
}

SSupportGroup& CAxleChainWork::OpenGroup() {
    // A group left empty by the previous decision is taken again: every group keeps a member.
    if (m_groupCount > 0 && m_groups[m_groupCount - 1].members.empty()) {
        return m_groups[m_groupCount - 1];
    }
    if (m_groupCount == m_groups.size()) {
        m_groups.emplace_back();
    }
    SSupportGroup& group = m_groups[m_groupCount++];
    group.offsets.clear();
    group.members.clear();
    return group;
}

void CAxleChainWork::BuildGroups(bool hasTarget) {
    // Insertion sort: stable, in place, and the lists are short.
    for (std::size_t i = 1; i < m_probes.size(); ++i) {
        for (std::size_t j = i; j > 0 && m_probes[j].xAbs < m_probes[j - 1].xAbs; --j) {
            std::swap(m_probes[j], m_probes[j - 1]);
        }
    }
    m_groupCount = 0;
    const std::size_t n = m_probes.size();
    auto join = [this](SSupportGroup& group, std::size_t k) {
        group.offsets.push_back(m_probes[k].offset);
        group.members.push_back(static_cast<std::int32_t>(k));
    };
    SSupportGroup* current = &OpenGroup();
    const double s0 = m_probes[1].xAbs - m_probes[0].xAbs;
    join(*current, 0);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double s = m_probes[k + 1].xAbs - m_probes[k].xAbs;
        if (s > kSpacingRatio * s0) {
            join(*current, k);
            current = &OpenGroup();
        } else if (s < s0 / kSpacingRatio) {
            current = &OpenGroup();
            join(*current, k);
        } else {
            join(*current, k);
        }
    }
    join(*current, n - 1);

    if (!hasTarget && m_groupCount == 1) {
        // One group by spacing: the lines ahead of the midpoint carry as a second group.
        const double middle = (m_probes[n - 1].xAbs + m_probes[0].xAbs) / 2.0;
        SSupportGroup& front = OpenGroup();
        SSupportGroup& rear = m_groups[0];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < rear.members.size(); ++i) {
            const auto k = static_cast<std::size_t>(rear.members[i]);
            if (m_probes[k].xAbs > middle) {
                join(front, k);
            } else {
                rear.members[kept] = rear.members[i];
                rear.offsets[kept] = rear.offsets[i];
                ++kept;
            }
        }
        rear.members.resize(kept);
        rear.offsets.resize(kept);
        if (front.members.empty()) {
            --m_groupCount;
        }
    }
    if (m_groupCount > 2) {
        // The middle group does not take part: the second group is dropped once.
        std::swap(m_groups[1], m_groups[2]);
        for (std::size_t g = 2; g + 1 < m_groupCount; ++g) {
            std::swap(m_groups[g], m_groups[g + 1]);
        }
        --m_groupCount;
    }
}

bool CSODefCalcVehicle::SolveAxleChainOnPath(const CPoint3D& target, const SPathPosition& position,
                                             const std::vector<SSODefWheelEntry>& entries,
                                             const CQM2DLocation& anchor, CMatrix3D& result) {
    if (entries.empty() || position.path == nullptr) {
        return false;
    }
    CRadiusSegmentsCalc& profile = *position.path;
    const std::size_t n = entries.size();
    const SSODefWheelEntry& front = entries.front();
    const SSODefWheelEntry& rear = entries.back();
    const int startSegment = position.GetStartSegment();
    const bool hasTarget = target.x != 0.0 || target.y != 0.0 || target.z != 0.0;

    // 1. The chord from the rear-most wheel centre to the point held on the anchor.
    const CQM2DPoint end = hasTarget ? CQM2DPoint(target.x, target.z) : CQM2DPoint(front.x, front.halfWidth);
    const double dx = end.x - rear.x;
    const double dz = end.y - rear.halfWidth;
    const double alpha = std::atan2(dz, dx);
    const double chord = std::hypot(dx, dz);

    // 2.-4. The rear-most line on the half circle of the chord's length behind the anchor.
    const CQM2DPoint anchorPoint = anchor.GetPoint();
    CQM2DLocation body;
    if (chord > 0.0) {
        const CQM2DLocation frame(anchorPoint, anchor.heading);
        CQM2DLocation arcStart(CQM2DPoint(0.0, chord), 0.0);
        arcStart = arcStart.GetGlobal(frame);
        arcStart.heading = anchor.heading + kQMPi;
        CQM2DLocation arcEnd(CQM2DPoint(0.0, -chord), 0.0);
        arcEnd = arcEnd.GetGlobal(frame);
        arcEnd.heading = anchor.heading;
        SPathSegment arc;
        arc.InitArc(arcStart, anchorPoint, arcEnd);
        int segment = startSegment;
        CQM2DLocation crossing;
        double distance = 0.0;
        if (!profile.FindCrossing(rear.halfWidth, arc, segment, crossing, distance)) {
            return false;
        }
        const double heading = NormalizedDirectionMinus(crossing.GetPoint(), anchorPoint, alpha);
        body = BodyInFrame(-rear.x, -rear.halfWidth, crossing.GetPoint(), heading);
    } else {
        // A chord of length 0 (one axle line): the line stands on the anchor with its slope.
        body = BodyInFrame(-rear.x, -rear.halfWidth, anchorPoint, anchor.heading);
    }

    // 5. Refinement over the probes of every axle line.
    if (n > 2 || (n > 1 && hasTarget)) {
        CAxleChainWork& work = CAxleChainWork::ForThisThread();
        work.Clear();
        int segment = startSegment;
        for (std::size_t j = 0; j < n; ++j) {
            const SSODefWheelEntry& entry = entries[j];
            CQM2DLocation probeStart(CQM2DPoint(entry.x, entry.halfWidth + kProbeRise), -kQMHalfPi);
            probeStart = probeStart.GetGlobal(body);
            probeStart.heading = body.heading - kQMHalfPi;
            SPathSegment probe;
            probe.InitStraight(kProbeLength, probeStart);
            CQM2DLocation crossing;
            double distance = 0.0;
            if (!profile.FindCrossing(entry.halfWidth, probe, segment, crossing, distance)) {
                return false;
            }
            SAxleProbe record;
            record.entry = static_cast<std::int32_t>(j);
            record.crossing = crossing.GetPoint();
            record.offset = probeStart.GetSignedDistance(crossing.GetPoint()) - kProbeRise;
            record.xAbs = entry.x;
            work.AddProbe(record);
        }
        work.BuildGroups(hasTarget);
        if (!hasTarget && work.GetGroupCount() < 2) {
            // Axle lines at one position cannot be split: the first pose stands.
            result = MakeSideViewMatrix(body);
            return true;
        }

        const std::vector<SAxleProbe>& probes = work.GetProbes();
        const SSupportGroup& group0 = work.GetGroup(0);
        const SAxleProbe& reference0 =
            probes[static_cast<std::size_t>(group0.members[group0.ReferenceIndex()])];
        const double sink0 = group0.SinkValue();
        const SSODefWheelEntry& p = entries[static_cast<std::size_t>(reference0.entry)];
        double beta = 0.0;
        CQM2DPoint goal;
        if (hasTarget) {
            beta = std::atan2(target.z - p.halfWidth + sink0, target.x - p.x);
            goal = anchorPoint;
        } else {
            const SSupportGroup& group1 = work.GetGroup(1);
            const SAxleProbe& reference1 =
                probes[static_cast<std::size_t>(group1.members[group1.ReferenceIndex()])];
            const double sink1 = group1.SinkValue();
            const SSODefWheelEntry& q = entries[static_cast<std::size_t>(reference1.entry)];
            beta = std::atan2(q.halfWidth - p.halfWidth + sink0, q.x - p.x);
            goal = CQM2DPoint(reference1.crossing.x, reference1.crossing.y + sink1);
        }
        const double heading = NormalizedDirectionMinus(reference0.crossing, goal, beta);
        body = BodyInFrame(-p.x, sink0 - p.halfWidth, reference0.crossing, heading);
    }

    result = MakeSideViewMatrix(body);
    return true;
}
