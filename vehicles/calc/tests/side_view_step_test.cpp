#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "vehicles/calc/calc_trailer.h"
#include "vehicles/calc/calc_truck.h"
#include "vehicles/calc/testing/ground_vehicle_fixtures.h"

namespace {

using ground_fixture::Coupling;
using ground_fixture::CProfile;
using ground_fixture::MakeDrawbarTrailer;
using ground_fixture::MakeTrailer;
using ground_fixture::MakeTwoAxleTruck;
using ground_fixture::SGroupSpec;
using ground_fixture::Translation;
using ground_fixture::WheelSet;

constexpr std::uint64_t kHandsOn = 0x400;

SPathPosition At(CProfile& profile, double distance) {
    SPathPosition position;
    position.path = profile.Get();
    position.distance = distance;
    return position;
}

TEST(TruckStep, StandsTheFrontAxleAtTheDistance) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    CProfile level({CQM2DPoint(-3.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position = At(level, 10.0);
    position.segment = -1;  // read as the first segment
    ASSERT_TRUE(truck.FollowPathStep(position));
    const STruckPose& pose = truck.GetTruckPose();
    EXPECT_NEAR(pose.body(0, 3), -3.0 + 10.0 - 4.0, 1e-9);
    EXPECT_NEAR(pose.body(2, 3), 0.0, 1e-9);
    EXPECT_NEAR(pose.body.GetAngleY(), 0.0, 1e-12);
    ASSERT_EQ(pose.axles.size(), 2u);
    for (const CMatrix3D& axle : pose.axles) {
        EXPECT_NEAR(axle(2, 3), 0.5, 1e-9);
    }
    // Without info flag 0x400 nothing is handed on.
    EXPECT_TRUE(position.pose.IsEmpty());
    EXPECT_EQ(position.deviceValue, 0.0);
}

// A wheel that rolls without slipping turns by the rolled distance over its radius. On a level
// profile from x = -20 the truck's axle lines (radius 0.5) stand at the step distance (front) and
// 4 m less (rear) along it: stepped 10 m, the front wheels turn by 10 / 0.5 = 20 rad and the rear
// ones by 6 / 0.5 = 12 rad. Seen from the side with z up, a wheel rolling towards +x turns its top
// forwards: the axle matrix takes its z axis to (sin a, 0, cos a).
TEST(TruckStep, EachAxleLineTurnsByTheRolledDistanceOverItsRadius) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    CProfile level({CQM2DPoint(-20.0, 0.0), CQM2DPoint(100.0, 0.0)});
    for (const double distance : {10.0, 21.3, 4.5}) {
        SPathPosition position = At(level, distance);
        ASSERT_TRUE(truck.FollowPathStep(position)) << distance;
        const std::vector<CMatrix3D>& axles = truck.GetTruckPose().axles;
        ASSERT_EQ(axles.size(), 2u);
        const double rolled[2] = {distance, distance - 4.0};  // front, rear
        for (std::size_t k = 0; k < 2; ++k) {
            const double angle = rolled[k] / 0.5;
            EXPECT_NEAR(axles[k](0, 0), std::cos(angle), 1e-6) << distance << " axle " << k;
            EXPECT_NEAR(axles[k](0, 2), std::sin(angle), 1e-6) << distance << " axle " << k;
            EXPECT_NEAR(axles[k](2, 2), std::cos(angle), 1e-6) << distance << " axle " << k;
        }
    }
}

// The roll angle at the edges of a turn: each axle line rolled 0, half a turn, a turn, two turns, two
// and a half and a thousand turns (a distance along a profile is never negative, and neither is the
// angle rolled) turns by exactly that angle.
TEST(TruckStep, AxleLinesTurnByWholeAndHalfTurnsRolled) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    CProfile level({CQM2DPoint(-20.0, 0.0), CQM2DPoint(5000.0, 0.0)});
    const double pi = std::numbers::pi;
    // Rolled by the rear axle line (0, pi, 2pi, 4pi, 5pi) and by the front one (4pi, 5pi, 2000pi).
    for (const double distance :
         {4.0, 4.0 + pi / 2, 4.0 + pi, 4.0 + 2 * pi, 4.0 + 2.5 * pi, 2 * pi, 2.5 * pi, 1000 * pi}) {
        SCOPED_TRACE(distance);
        SPathPosition position = At(level, distance);
        ASSERT_TRUE(truck.FollowPathStep(position));
        const std::vector<CMatrix3D>& axles = truck.GetTruckPose().axles;
        ASSERT_EQ(axles.size(), 2u);
        const double rolled[2] = {distance, distance - 4.0};  // front, rear
        for (std::size_t k = 0; k < 2; ++k) {
            const double angle = rolled[k] / 0.5;
            EXPECT_NEAR(axles[k](0, 0), std::cos(angle), 1e-9) << "axle " << k;
            EXPECT_NEAR(axles[k](0, 2), std::sin(angle), 1e-9) << "axle " << k;
            EXPECT_NEAR(axles[k](2, 2), std::cos(angle), 1e-9) << "axle " << k;
        }
    }
}

TEST(TruckStep, RestsBothAxlesOnASlope) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    CProfile slope({CQM2DPoint(0.0, 0.0), CQM2DPoint(200.0, 10.0)});
    SPathPosition position = At(slope, 10.0);
    ASSERT_TRUE(truck.FollowPathStep(position));
    const CMatrix3D& body = truck.GetTruckPose().body;
    EXPECT_NEAR(body(0, 3), 5.9925, 5e-5);
    EXPECT_NEAR(body(1, 3), 0.0, 1e-12);
    EXPECT_NEAR(body(2, 3), 0.2996, 5e-5);
    EXPECT_NEAR(body.GetAngleY(), -0.049958, 1e-6);
    const double norm = std::hypot(1.0, 0.05);
    for (double x : {4.0, 0.0}) {
        const CPoint3D centre = body.TransformPoint(CPoint3D(x, 0.0, 0.5));
        EXPECT_NEAR((centre.z - 0.05 * centre.x) / norm, 0.5, 1e-9) << x;
    }
}

TEST(TruckStep, HandsOnItsRearCoupling) {
    auto data = MakeTwoAxleTruck(Coupling(-1.0, 0.0, 0.6, 1, -1.0, 0.0, 0.25));
    data->m_objectInfo.Flags |= kHandsOn;
    CSODefCalcTruck truck(*data, 1);
    CProfile level({CQM2DPoint(0.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position = At(level, 10.0);
    ASSERT_TRUE(truck.FollowPathStep(position));
    EXPECT_NEAR(position.pose(0, 3), 5.0, 1e-9);
    EXPECT_NEAR(position.pose(2, 3), 0.6, 1e-6);
    EXPECT_TRUE(position.pose.IsTwoD() || position.pose(0, 0) == 1.0);
    EXPECT_NEAR(position.deviceValue, 0.25, 1e-7);
}

TEST(TruckStep, SetPoseRestsTheTruckAndMovesIt) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    ASSERT_TRUE(truck.SetPose(Translation(5.0, 0.0, 0.0)));
    const STruckPose& pose = truck.GetTruckPose();
    EXPECT_NEAR(pose.body(0, 3), 5.0, 1e-9);
    EXPECT_NEAR(pose.body(2, 3), 0.0, 1e-9);
    EXPECT_NEAR(pose.body.GetAngleY(), 0.0, 1e-12);
    for (const CMatrix3D& axle : pose.axles) {
        EXPECT_NEAR(axle(2, 3), 0.5, 1e-9);
    }
    EXPECT_NEAR(pose.axles[0](0, 3), 4.0, 1e-12);
}

TEST(TruckStep, NoWheelsOrNoProfileMoveNothing) {
    auto data = ground_fixture::MakeTruck(4.0, {}, {});
    CSODefCalcTruck truck(*data, 1);
    truck.SolveWheelPoses(Translation(3.0, 0.0, 0.0), CPoint3D(), CQM2DPoint(0.0, 9999999999.0));
    CProfile level({CQM2DPoint(0.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position = At(level, 10.0);
    EXPECT_FALSE(truck.FollowPathStep(position));
    EXPECT_EQ(truck.GetTruckPose().body(0, 3), 3.0);
    EXPECT_FALSE(truck.SetPose(Translation(5.0, 0.0, 0.0)));
    EXPECT_EQ(truck.GetTruckPose().body(0, 3), 3.0);
    struct CFlat : IPlacementRequest {
        void GetHeights(const std::vector<CPoint2D>& points, std::vector<SSurfaceHeight>& heights) override {
            heights.assign(points.size(), SSurfaceHeight{0.0, true});
        }
        bool TestPoint(const CPoint2D&) override { return true; }
        bool IsSkipped() override { return false; }
    } flat;
    EXPECT_FALSE(truck.PlaceOnSurface(flat, 0.0, CMatrix3D()));
    EXPECT_EQ(truck.GetTruckPose().body(0, 3), 3.0);
}

// --- Tow-bar --------------------------------------------------------------------------------------

TEST(TowbarStep, AloneLiesAtTheDefaultHeight) {
    auto data = ground_fixture::MakeTowbar();
    CSODefCalcTowbar towbar(*data, 1);
    CProfile level({CQM2DPoint(0.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position = At(level, 10.0);
    ASSERT_TRUE(towbar.FollowPathStep(position));
    const CMatrix3D& plan = towbar.GetGroups()[0].plan();
    EXPECT_TRUE((plan * Translation(0.0, 0.0, -0.5)).IsIdentity());
    // Handed on: the rear coupling (0, 0, 0) of the bar, a pure translation.
    EXPECT_EQ(position.pose(0, 3), 0.0);
    EXPECT_EQ(position.pose(2, 3), 0.5);
    EXPECT_EQ(position.pose(0, 0), 1.0);
}

TEST(TowbarStep, FallsFromAHitchToTheTowedCoupling) {
    auto data = ground_fixture::MakeTowbar();
    CSODefCalcTowbar towbar(*data, 1);
    CProfile level({CQM2DPoint(0.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position = At(level, 10.0);
    position.pose = Translation(12.0, 0.0, 0.9);
    ASSERT_TRUE(towbar.FollowPathStep(position));
    const CMatrix3D& plan = towbar.GetGroups()[0].plan();
    EXPECT_NEAR(plan.GetAngleY(), -std::asin(0.1), 1e-12);
    EXPECT_NEAR(plan(0, 3), 12.0 - 4.0 * std::cos(std::asin(0.1)), 1e-12);
    EXPECT_NEAR(plan(2, 3), 0.5, 1e-12);
    EXPECT_NEAR(position.pose(2, 3), 0.5, 1e-12);
}

// --- Trailer --------------------------------------------------------------------------------------

TEST(TrailerStep, DrawbarFirstUnitStandsAtTheDistance) {
    auto data = MakeDrawbarTrailer();
    CSODefCalcTrailer trailer(*data, 1);
    CProfile level({CQM2DPoint(-20.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position = At(level, 30.0);
    ASSERT_TRUE(trailer.FollowPathStep(position));
    const std::vector<SAxleGroupPose>& groups = trailer.GetGroups();
    EXPECT_NEAR(groups[0].plan()(0, 3), 10.0, 1e-9);
    EXPECT_NEAR(groups[1].plan()(0, 3), 10.0, 1e-9);
    EXPECT_TRUE(groups[1].elevation().IsEmpty());
    EXPECT_NEAR(groups[0].elevation()(0, 3), 10.5, 1e-9);
    ASSERT_EQ(groups[1].axles.size(), 1u);
    EXPECT_NEAR(groups[1].axles[0](2, 3), 0.5, 1e-9);
    // The rear hitch of group 1 is handed on.
    EXPECT_NEAR(position.pose(0, 3), 4.5, 1e-9);
}

// The drawbar (pivot at x 0.5 and height 0.5 of its group, eye 2.5 m ahead) reaches from its pivot
// to the hitch: its point at its length lies on the hitch, in height as well as along x. With the
// hitch at (20, z) on level ground the pivot stays at height 0.5 and the drawbar rises by
// asin((z - 0.5) / 2.5): 0.4 over 2.5 m for a hitch at 0.9 (pivot at x 20 - 2.5 cos 0.1609 =
// 17.532), none for 0.5, a fall of 0.3 for 0.2. Like every side-view pose the slope s is Ry(-s).
TEST(TrailerStep, DrawbarReachesTheHitchWithinTheTolerance) {
    struct Case {
        const char* name;
        double hitchZ;
        double pivotX;  // hand computed: 20 - sqrt(2.5^2 - (z - 0.5)^2)
    };
    const Case cases[] = {{"hitch above the pivot", 0.9, 17.5323},
                          {"hitch level with the pivot", 0.5, 17.5},
                          {"hitch below the pivot", 0.2, 17.5181},
                          {"hitch well above", 0.7, 17.5081}};
    for (const Case& c : cases) {
        auto data = MakeDrawbarTrailer();
        CSODefCalcTrailer trailer(*data, 1);
        CProfile level({CQM2DPoint(-20.0, 0.0), CQM2DPoint(100.0, 0.0)});
        SPathPosition position = At(level, 30.0);
        position.pose = Translation(20.0, 0.0, c.hitchZ);
        ASSERT_TRUE(trailer.FollowPathStep(position)) << c.name;
        const CMatrix3D& elevation = trailer.GetGroups()[0].elevation();
        const CPoint3D pivot(elevation(0, 3), elevation(1, 3), elevation(2, 3));
        EXPECT_NEAR(GetDistance3D(pivot, CPoint3D(20.0, 0.0, c.hitchZ)), 2.5, 0.01) << c.name;
        EXPECT_NEAR(pivot.z, 0.5, 1e-9) << c.name;
        EXPECT_NEAR(pivot.x, c.pivotX, 0.02) << c.name;
        const CPoint3D tip = elevation.TransformPoint(CPoint3D(2.5, 0.0, 0.0));
        EXPECT_NEAR(tip.x, 20.0, 0.01) << c.name;
        EXPECT_NEAR(tip.z, c.hitchZ, 0.01) << c.name;
        EXPECT_NEAR(elevation.GetAngleY(), -std::asin((c.hitchZ - 0.5) / 2.5), 0.005) << c.name;
    }
}

TEST(TrailerStep, DrawbarGivesUpAfterTwentyRounds) {
    // A hitch beside the drawbar at its full length: the distance nears the length ever more
    // slowly (the error shrinks like 1 / n squared) and is still above 0.01 after twenty rounds.
    auto data = MakeDrawbarTrailer();
    CSODefCalcTrailer trailer(*data, 1);
    CProfile level({CQM2DPoint(-20.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position = At(level, 30.0);
    position.pose = Translation(20.0, 2.5, 0.5);
    const CMatrix3D before = position.pose;
    EXPECT_FALSE(trailer.FollowPathStep(position));
    EXPECT_EQ(position.pose(1, 3), before(1, 3));
    // The last round's pivot stays: close to the length, but not within the tolerance.
    const CMatrix3D& elevation = trailer.GetGroups()[0].elevation();
    const double error =
        GetDistance3D(CPoint3D(elevation(0, 3), elevation(1, 3), elevation(2, 3)), CPoint3D(20.0, 2.5, 0.5)) -
        2.5;
    EXPECT_GT(error, 0.01);
    EXPECT_LT(error, 0.05);
}

TEST(TrailerStep, CoupledTrailerHangsAboveTheHitchByTheDeviceValue) {
    auto data = MakeTrailer({SGroupSpec{Coupling(5.0, 0.0, 0.4, 1),
                                        Coupling(-1.0, 0.0, 0.5, 1, -1.0, 0.0, 0.3),
                                        {WheelSet(0.0, 0.9, 0.6)},
                                        {},
                                        {}}});
    CSODefCalcTrailer trailer(*data, 1);
    CProfile level({CQM2DPoint(-20.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position = At(level, 30.0);
    position.pose = Translation(10.0, 0.0, 0.5);
    position.deviceValue = 0.2;
    ASSERT_TRUE(trailer.FollowPathStep(position));
    const CPoint3D coupling = trailer.GetGroups()[0].plan().TransformPoint(CPoint3D(5.0, 0.0, 0.4));
    EXPECT_NEAR(coupling.x, 10.0, 0.02);
    EXPECT_NEAR(coupling.z, 0.7, 0.002);
    EXPECT_NEAR(position.deviceValue, 0.3, 1e-7);
}

TEST(TrailerStep, OtherTrailersMoveNothing) {
    auto data = MakeTrailer(
        {SGroupSpec{
             Coupling(3.0, 0.0, 0.5, 0, 0.5), Coupling(0.0, 0.0, 0.5, 1), {WheelSet(0.0, 0.8)}, {}, {}},
         SGroupSpec{Coupling(0.0, 0.0, 0.5, 1), Coupling(-5.0, 0.0, 0.5, 1), {WheelSet(-4.0, 0.8)}, {}, {}},
         SGroupSpec{Coupling(0.0, 0.0, 0.5, 1), Coupling(-5.0, 0.0, 0.5, 1), {WheelSet(-4.0, 0.8)}, {}, {}}});
    CSODefCalcTrailer trailer(*data, 1);
    const std::vector<SAxleGroupPose> before = trailer.GetGroups();
    CProfile level({CQM2DPoint(-20.0, 0.0), CQM2DPoint(100.0, 0.0)});
    SPathPosition position = At(level, 30.0);
    for (int step = 0; step < 2; ++step) {
        ASSERT_TRUE(trailer.FollowPathStep(position));
    }
    EXPECT_TRUE(position.pose.IsEmpty());
    for (std::size_t g = 0; g < before.size(); ++g) {
        EXPECT_EQ(trailer.GetGroups()[g].plan()(0, 3), before[g].plan()(0, 3));
        // Repeated steps do not grow the axle lists.
        EXPECT_EQ(trailer.GetGroups()[g].axles.size(), 1u);
    }
}

TEST(TrailerStep, TruckAndDrawbarTrailerChain) {
    auto truckData = MakeTwoAxleTruck(Coupling(-1.0, 0.0, 0.7, 1));
    truckData->m_objectInfo.Flags |= kHandsOn;
    CSODefCalcTruck truck(*truckData, 1);
    auto trailerData = MakeDrawbarTrailer();
    CSODefCalcTrailer trailer(*trailerData, 1);
    CProfile hill({CQM2DPoint(-40.0, 0.0), CQM2DPoint(0.0, 0.0), CQM2DPoint(40.0, 2.0)});
    SPathPosition position = At(hill, 45.0);
    ASSERT_TRUE(truck.FollowPathStep(position));
    const CPoint3D hitch(position.pose(0, 3), position.pose(1, 3), position.pose(2, 3));
    ASSERT_TRUE(trailer.FollowPathStep(position));
    const CMatrix3D& elevation = trailer.GetGroups()[0].elevation();
    EXPECT_NEAR(GetDistance3D(CPoint3D(elevation(0, 3), elevation(1, 3), elevation(2, 3)), hitch), 2.5, 0.01);
}

}  // namespace
