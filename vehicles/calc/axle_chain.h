// The work lists of the axle chain solver, CSODefCalcVehicle::SolveAxleChainOnPath, which rests a
// rigid body with several axle lines on a ground profile in the side view (calc_vehicle.h): every
// axle line probed straight down to the profile, and the lines grouped by their spacing.
//
// Side-view plane: first axis the body's longitudinal x, second the height. Every profile query is
// made for a wheel radius r on the profile taken at r (the curve of the centre of a wheel of radius
// r rolling on it), so a wheel centre on that curve is a wheel standing on the ground.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/qm_values.h"

// One axle line probed down to the profile.
struct SAxleProbe {
    std::int32_t entry = 0;  // index of the wheel entry
    CQM2DPoint crossing;     // where the probe met the profile (side-view coordinates)
    double offset = 0.0;     // how far the profile lies below the wheel centre; negative above
    double xAbs = 0.0;       // the entry's position along the body
};

// Axle lines that carry together; offsets and members in step.
struct SSupportGroup {
    std::vector<double> offsets;
    std::vector<std::int32_t> members;  // indices into the probe list

    // The member with the smallest offset (the first on ties).
    std::size_t ReferenceIndex() const;
    // max(-0.1, smallest offset - mean offset).
    double SinkValue() const;
};

// The work lists of the axle chain solver (CSODefCalcVehicle::SolveAxleChainOnPath): the probes of
// one solve and the support groups built from them. Their storage is kept from solve to solve, so
// that solving the same vehicle on the next path step allocates nothing.
class CAxleChainWork {
public:
    // Empties the probes and the groups; the storage stays.
    void Clear();
    void AddProbe(const SAxleProbe& probe) { m_probes.push_back(probe); }
    // Sorts the probes by xAbs, the rear-most line first, and groups them by their spacing: a gap
    // wider than 1.2 times the first spacing ends a group, a narrower one starts one. Without a
    // target one group is split at the midpoint of the lines; of three groups or more the second
    // drops out. Needs at least two probes.
    void BuildGroups(bool hasTarget);

    const std::vector<SAxleProbe>& GetProbes() const { return m_probes; }
    // The groups of the last refined solve, in order.
    std::size_t GetGroupCount() const { return m_groupCount; }
    const SSupportGroup& GetGroup(std::size_t g) const { return m_groups[g]; }

    // The work lists of the calling thread, which every solve on that thread uses.
    static CAxleChainWork& ForThisThread();

private:
    SSupportGroup& OpenGroup();

    std::vector<SAxleProbe> m_probes;
    std::vector<SSupportGroup> m_groups;  // storage kept; the first m_groupCount are in use
    std::size_t m_groupCount = 0;
};
