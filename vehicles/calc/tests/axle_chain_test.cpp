#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "vehicles/calc/axle_chain.h"
#include "vehicles/calc/calc_records.h"
#include "vehicles/calc/calc_vehicle.h"
#include "vehicles/calc/testing/ground_vehicle_fixtures.h"

namespace {

using ground_fixture::CProfile;

std::vector<SSODefWheelEntry> Entries(const std::vector<double>& xs, double radius = 0.5) {
    std::vector<SSODefWheelEntry> entries;
    for (double x : xs) {
        SSODefWheelEntry entry;
        entry.x = x;
        entry.setX = x;
        entry.halfWidth = radius;
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.x > b.x; });
    return entries;
}

bool Solve(const CPoint3D& target, const SPathPosition& position,
           const std::vector<SSODefWheelEntry>& entries, const CQM2DLocation& anchor, CMatrix3D& result) {
    return CSODefCalcVehicle::SolveAxleChainOnPath(target, position, entries, anchor, result);
}

// The work lists the solves of this thread leave.
const CAxleChainWork& Work() {
    return CAxleChainWork::ForThisThread();
}

// The xAbs of each group's members, groups in order.
std::vector<std::vector<double>> GroupPositions() {
    std::vector<std::vector<double>> groups;
    for (std::size_t g = 0; g < Work().GetGroupCount(); ++g) {
        std::vector<double> xs;
        for (std::int32_t member : Work().GetGroup(g).members) {
            xs.push_back(Work().GetProbes()[static_cast<std::size_t>(member)].xAbs);
        }
        groups.push_back(xs);
    }
    return groups;
}

struct SGroupCase {
    const char* name;
    std::vector<double> xs;
    CPoint3D target;
    std::vector<std::vector<double>> groups;
};

TEST(AxleChain, GroupsAxleLinesBySpacing) {
    const std::vector<SGroupCase> cases = {
        {"rear tandem and a single front line", {0.0, 1.3, 6.3}, CPoint3D(), {{0.0, 1.3}, {6.3}}},
        {"single rear line and a front tandem", {0.0, 5.0, 6.3}, CPoint3D(), {{0.0}, {5.0, 6.3}}},
        {"three even lines split at the midpoint", {0.0, 3.0, 6.0}, CPoint3D(), {{0.0, 3.0}, {6.0}}},
        {"the middle of three groups drops out",
         {0.0, 1.0, 5.0, 6.0, 10.0, 11.0},
         CPoint3D(),
         {{0.0, 1.0}, {10.0, 11.0}}},
        {"a target keeps two lines in one group", {0.0, 4.0}, CPoint3D(6.0, 0.0, 0.5), {{0.0, 4.0}}},
        {"a target of height only is present", {0.0, 4.0}, CPoint3D(0.0, 0.0, 0.5), {{0.0, 4.0}}},
    };
    for (const SGroupCase& c : cases) {
        CProfile profile({CQM2DPoint(-50.0, 0.0), CQM2DPoint(100.0, 0.0)});
        SPathPosition position;
        position.path = profile.Get();
        CMatrix3D result;
        const CQM2DLocation anchor(CQM2DPoint(20.0, 0.5), 0.0);
        ASSERT_TRUE(Solve(c.target, position, Entries(c.xs), anchor, result)) << c.name;
        EXPECT_EQ(GroupPositions(), c.groups) << c.name;
    }
}

TEST(AxleChain, RestsEveryLineOnAStraightSlope) {
    // Five lines of one radius on a slope of 1 in 10: every offset and sink is 0, each wheel centre
    // lies 0.5 from the ground line, and the body pitches by the slope.
    CProfile profile({CQM2DPoint(0.0, 0.0), CQM2DPoint(200.0, 20.0)});
    SPathPosition position;
    position.path = profile.Get();
    const std::vector<SSODefWheelEntry> entries = Entries({0.0, 1.3, 2.6, 8.0, 9.3});
    CQM2DLocation anchor;
    double distance = 30.0;
    bool clamped = false;
    ASSERT_TRUE(profile.Get()->GetLocationAt(0.5, distance, anchor, clamped));
    CMatrix3D body;
    ASSERT_TRUE(Solve(CPoint3D(), position, entries, anchor, body));
    for (const SAxleProbe& probe : Work().GetProbes()) {
        EXPECT_NEAR(probe.offset, 0.0, 1e-6);
    }
    for (std::size_t g = 0; g < Work().GetGroupCount(); ++g) {
        EXPECT_NEAR(Work().GetGroup(g).SinkValue(), 0.0, 1e-6);
    }
    EXPECT_NEAR(body.GetAngleY(), -std::atan(0.1), 1e-9);
    const double norm = std::hypot(1.0, 0.1);
    for (const SSODefWheelEntry& entry : entries) {
        const CPoint3D centre = body.TransformPoint(CPoint3D(entry.x, 0.0, entry.halfWidth));
        EXPECT_NEAR((centre.z - 0.1 * centre.x) / norm, 0.5, 1e-6) << entry.x;
    }
}

TEST(AxleChain, TwoLinesWithoutTargetNeedNoProbes) {
    CProfile profile({CQM2DPoint(0.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position;
    position.path = profile.Get();
    CAxleChainWork::ForThisThread().Clear();
    CMatrix3D body;
    ASSERT_TRUE(
        Solve(CPoint3D(), position, Entries({0.0, 4.0}), CQM2DLocation(CQM2DPoint(10.0, 0.5), 0.0), body));
    EXPECT_TRUE(Work().GetProbes().empty());
    EXPECT_NEAR(body(0, 3), 6.0, 1e-9);
    EXPECT_NEAR(body(2, 3), 0.0, 1e-9);
}

TEST(AxleChain, SettlesOnTheHighestGroundUnderAGroup) {
    // The rear tandem straddles a 0.2 step: the line on the higher ground is the group's reference
    // and the group sinks below it.
    CProfile profile(
        {CQM2DPoint(-20.0, 0.2), CQM2DPoint(0.65, 0.2), CQM2DPoint(0.650001, 0.0), CQM2DPoint(50.0, 0.0)});
    SPathPosition position;
    position.path = profile.Get();
    CMatrix3D body;
    ASSERT_TRUE(Solve(CPoint3D(), position, Entries({0.0, 1.3, 6.3}),
                      CQM2DLocation(CQM2DPoint(6.3, 0.5), 0.0), body));
    ASSERT_EQ(Work().GetGroupCount(), 2u);
    const SSupportGroup& rear = Work().GetGroup(0);
    const SAxleProbe& reference =
        Work().GetProbes()[static_cast<std::size_t>(rear.members[rear.ReferenceIndex()])];
    EXPECT_DOUBLE_EQ(reference.xAbs, 0.0);
    // Half the offset difference of the two lines under the tandem, about half the step.
    EXPECT_LT(rear.SinkValue(), -0.05);
    EXPECT_GE(rear.SinkValue(), -0.1);
}

TEST(AxleChain, SinkValueIsHeldAtATenthBelowTheMean) {
    SSupportGroup group;
    group.offsets = {0.3, -0.3, 0.0};
    EXPECT_EQ(group.ReferenceIndex(), 1u);
    EXPECT_DOUBLE_EQ(group.SinkValue(), -0.1);
    group.offsets = {0.05, 0.0, 0.0, 0.05};
    EXPECT_EQ(group.ReferenceIndex(), 1u);  // the first of equal offsets
    EXPECT_NEAR(group.SinkValue(), -0.025, 1e-12);
}

TEST(AxleChain, FailuresLeaveTheResultAlone) {
    CProfile shortProfile({CQM2DPoint(9.0, 0.0), CQM2DPoint(12.0, 0.0)});
    SPathPosition position;
    position.path = shortProfile.Get();
    CMatrix3D result = ground_fixture::Translation(1.0, 2.0, 3.0);
    const CMatrix3D before = result;
    // The half circle behind the anchor meets no profile.
    EXPECT_FALSE(
        Solve(CPoint3D(), position, Entries({0.0, 4.0}), CQM2DLocation(CQM2DPoint(10.0, 0.5), 0.0), result));
    EXPECT_FALSE(Solve(CPoint3D(), position, {}, CQM2DLocation(CQM2DPoint(10.0, 0.5), 0.0), result));
    SPathPosition noProfile;
    EXPECT_FALSE(
        Solve(CPoint3D(), noProfile, Entries({0.0, 4.0}), CQM2DLocation(CQM2DPoint(10.0, 0.5), 0.0), result));
    EXPECT_TRUE(result.IsIdentity() == before.IsIdentity());
    EXPECT_EQ(result(0, 3), 1.0);
    EXPECT_EQ(result(2, 3), 3.0);
}

}  // namespace
