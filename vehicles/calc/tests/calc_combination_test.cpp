#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "testing/bounded_walk.h"
#include "vehicles/calc/calc_combination.h"
#include "vehicles/calc/calc_trailer.h"
#include "vehicles/calc/calc_truck.h"
#include "vehicles/calc/testing/ground_vehicle_fixtures.h"
#include "vehicles/library/testing/test_library_source.h"

namespace {

using ground_fixture::Coupling;
using ground_fixture::Translation;

constexpr std::uint32_t kTugId = 990101;
constexpr std::uint32_t kTrailerId = 990102;
constexpr std::uint64_t kHandsOn = 0x400;

// A tug (hitch 1 m behind its rear axle at 0.7 m, handing it on in the side view) and a drawbar
// trailer of two axle groups, served under their ids.
class CombinationTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto tug = ground_fixture::MakeTwoAxleTruck(Coupling(-1.0, 0.0, 0.7, 1));
        tug->m_dimensions.SetFloat(12, 1.0f);  // d4: lateral offset of codes 74 and 75
        tug->m_objectInfo.Handle = CVehHandle(kTugId);
        tug->m_objectInfo.Flags |= kHandsOn;
        auto trailer = ground_fixture::MakeDrawbarTrailer();
        trailer->m_objectInfo.Handle = CVehHandle(kTrailerId);
        ASSERT_TRUE(m_library.Add(*tug));
        ASSERT_TRUE(m_library.Add(*trailer));
        ASSERT_TRUE(m_data.AddUnits(CVehHandle(kTugId), 1));
        ASSERT_TRUE(m_data.AddUnits(CVehHandle(kTrailerId), 1));
    }

    CTestLibrarySource m_library;
    CSODefDataTempCombination m_data;
};

TEST_F(CombinationTest, CouplesItsUnitsAndAnswersForThem) {
    CSODefCalcCombination combination(m_data, 1);
    ASSERT_EQ(combination.GetUnits().size(), 2u);
    auto* tug = dynamic_cast<CSODefCalcTruck*>(combination.GetUnits()[0].get());
    auto* trailer = dynamic_cast<CSODefCalcTrailer*>(combination.GetUnits()[1].get());
    ASSERT_NE(tug, nullptr);
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(tug->GetCoupling().unitCode, 16);
    EXPECT_EQ(tug->GetCoupling().rear, trailer);
    EXPECT_EQ(trailer->GetCoupling().unitCode, 32);
    EXPECT_EQ(trailer->GetCoupling().front, tug);

    SCalcQuery query;
    ASSERT_TRUE(combination.QueryInfo(query));
    EXPECT_EQ(query.unitCode, 32 + 1);  // the trailer's last axle group
    query.what = SCalcQuery::kUnitByCode;
    query.unitCode = 32;
    ASSERT_TRUE(combination.QueryInfo(query));
    EXPECT_EQ(query.calc, trailer);

    SPartPose last;
    SPartPose direct;
    ASSERT_TRUE(combination.GetPose(0x10000, last));
    ASSERT_TRUE(trailer->GetPose(16, direct));
    EXPECT_EQ(last.plan(0, 3), direct.plan(0, 3));
    SPartLocation location;
    EXPECT_FALSE(combination.GetLocation(48, location));
    EXPECT_TRUE(combination.GetLocation(32, location));

    EXPECT_EQ(combination.FindUnitByCode(35).get(), trailer);
    EXPECT_EQ(combination.FindUnitByCode(64), nullptr);
}

TEST_F(CombinationTest, StandsStraightBehindTheFirstUnitAfterConstruction) {
    CSODefCalcCombination combination(m_data, 1);
    SPartLocation first;
    ASSERT_TRUE(combination.GetLocation(16, first));
    EXPECT_NEAR(first.location.x, 0.0, 1e-12);
    EXPECT_NEAR(first.location.y, 0.0, 1e-12);
    EXPECT_NEAR(first.location.heading, 0.0, 1e-12);
    // The trailer's drawbar eye hangs on the tug's hitch, heading 0.
    const CMatrix3D hitch = combination.GetUnits()[0]->GetPartMatrix(4);
    const CMatrix3D eye = combination.GetUnits()[1]->GetPartMatrix(3);
    EXPECT_NEAR(eye(0, 3), hitch(0, 3), 1e-9);
    EXPECT_NEAR(eye(1, 3), hitch(1, 3), 1e-9);
    EXPECT_NEAR(combination.GetUnits()[1]->GetPartMatrix(0).GetAngleZ(), 0.0, 1e-12);
}

TEST_F(CombinationTest, PlacingBackwardsMirrorsTheGuidePoint) {
    CSODefCalcCombination combination(m_data, 1);
    combination.GetOwnGuideSettings().guideCode = 74;
    combination.GetOwnGuideSettings().referenceCode = 74;
    for (bool forward : {true, false}) {
        SSteeringInput straight;
        ASSERT_TRUE(combination.PlaceWithDirection(forward, CQM2DLocation(0.0, 0.0, 0.0), straight));
        const CMatrix3D& body = combination.GetPartMatrix(0);
        EXPECT_NEAR(body(0, 3), -4.0, 1e-6) << forward;
        EXPECT_NEAR(body(1, 3), forward ? -1.0 : 1.0, 1e-6) << forward;
        EXPECT_NEAR(combination.GetPartMatrix(5).GetAngleZ(), 0.0, 1e-12) << forward;
    }
}

TEST_F(CombinationTest, PlacingBackwardsNegatesTheSteeringAngles) {
    CSODefCalcCombination combination(m_data, 1);
    const std::vector<CQMDiffAngle> angles = {CQMDiffAngle(0.2), CQMDiffAngle(0.1)};
    const std::vector<CQM2DPoint> centres;
    for (bool forward : {true, false}) {
        SSteeringInput input(angles, centres);
        ASSERT_TRUE(combination.PlaceWithDirection(forward, CQM2DLocation(0.0, 0.0, 0.0), input));
        const double sign = forward ? 1.0 : -1.0;
        EXPECT_NEAR(combination.GetPartMatrix(0).GetAngleZ(), -0.2 * sign, 1e-12) << forward;
        EXPECT_NEAR(combination.GetPartMatrix(5).GetAngleZ(), -0.1 * sign, 1e-12) << forward;
    }
}

TEST_F(CombinationTest, ArticulatesAtTheCouplings) {
    CSODefCalcCombination combination(m_data, 1);
    const std::vector<CQMDiffAngle> angles = {CQMDiffAngle(0.0), CQMDiffAngle(0.25)};
    const std::vector<CQM2DPoint> centres;
    SSteeringInput input(angles, centres);
    ASSERT_TRUE(combination.PlaceAtLocation(CQM2DLocation(5.0, 2.0, 0.5), CQM2DPoint(0.0, 0.0), 16, input));
    EXPECT_NEAR(combination.GetPartMatrix(0).GetAngleZ(), 0.5, 1e-12);
    SPartLocation drawbar;
    ASSERT_TRUE(combination.GetLocation(32, drawbar));
    EXPECT_NEAR(drawbar.location.heading, 0.75, 1e-12);
}

// What the steering state reports places the rig as it stands when it is fed back. A tug with two
// drawbar trailers behind it (five parts: the tug, then drawbar and body of each trailer) is placed
// with articulation angles a1..a4 between the parts; each part's heading is the one in front plus
// its angle, so the state must report a1..a4 again after the tug's own angle, and one centre per
// part.
TEST_F(CombinationTest, SteeringStateFedBackPlacesTheSameRig) {
    ASSERT_TRUE(m_data.AddUnits(CVehHandle(kTrailerId), 1));
    struct Case {
        const char* name;
        std::vector<double> angles;  // the tug's own, then a1..a4
        std::vector<CQM2DPoint> centres;
    };
    const CQM2DPoint straight(0.0, ground_fixture::kStraight);
    const Case cases[] = {
        {"turning left",
         {0.0, 0.25, 0.1, 0.3, 0.05},
         {CQM2DPoint(0.0, 12.0), straight, straight, straight, straight}},
        {"turning right", {0.0, -0.25, -0.1, -0.3, -0.05}, {CQM2DPoint(0.0, -12.0)}},
        {"snaking", {0.3, 0.4, -0.35, 0.2, -0.6}, {}},
        {"folded far", {0.0, 1.2, -1.4, 1.5, 0.9}, {straight, CQM2DPoint(0.0, 8.0), CQM2DPoint(0.0, -6.0)}},
    };
    for (const Case& c : cases) {
        std::vector<CQMDiffAngle> angles;
        for (const double a : c.angles) {
            angles.emplace_back(a);
        }
        CSODefCalcCombination combination(m_data, 1);
        ASSERT_EQ(combination.GetUnits().size(), 3u);
        SSteeringInput input(angles, c.centres);
        const CQM2DLocation at(5.0, 2.0, 0.5);
        ASSERT_TRUE(combination.PlaceAtLocation(at, CQM2DPoint(0.0, 0.0), 16, input)) << c.name;
        std::vector<SPartTransform> placed;
        ASSERT_TRUE(combination.GetPartTransforms(placed)) << c.name;
        ASSERT_EQ(placed.size(), 5u) << c.name;

        std::vector<CQMDiffAngle> stateAngles;
        std::vector<CQM2DPoint> stateCentres;
        SSteeringState state{&stateAngles, &stateCentres};
        ASSERT_TRUE(combination.GetSteeringState(state)) << c.name;
        ASSERT_EQ(stateAngles.size(), 5u) << c.name;
        ASSERT_EQ(stateCentres.size(), 5u) << c.name;
        for (std::size_t k = 1; k < 5; ++k) {
            EXPECT_NEAR(stateAngles[k].GetValue(), c.angles[k], 1e-9) << c.name << " angle " << k;
        }

        // Straight somewhere else, then placed again from the state at the tug's location.
        SSteeringInput none;
        ASSERT_TRUE(
            combination.PlaceAtLocation(CQM2DLocation(-30.0, 7.0, 2.0), CQM2DPoint(0.0, 0.0), 16, none));
        SSteeringInput fedBack(stateAngles, stateCentres);
        ASSERT_TRUE(combination.PlaceAtLocation(at, CQM2DPoint(0.0, 0.0), 16, fedBack)) << c.name;
        std::vector<SPartTransform> again;
        ASSERT_TRUE(combination.GetPartTransforms(again)) << c.name;
        ASSERT_EQ(again.size(), placed.size()) << c.name;
        for (std::size_t k = 0; k < placed.size(); ++k) {
            for (int r = 0; r < 4; ++r) {
                for (int col = 0; col < 4; ++col) {
                    EXPECT_NEAR(again[k].matrix(r, col), placed[k].matrix(r, col), 1e-9)
                        << c.name << " part " << k << " element " << r << col;
                }
            }
            EXPECT_EQ(again[k].centre.y, placed[k].centre.y) << c.name << " part " << k;
        }
    }
}

TEST_F(CombinationTest, SetPoseRestsTheChainInTheSideView) {
    CSODefCalcCombination combination(m_data, 1);
    ASSERT_TRUE(combination.SetPose(Translation(3.0, 0.0, 0.0)));
    const CMatrix3D hitch = combination.GetUnits()[0]->GetPartMatrix(4);
    const auto* trailer = dynamic_cast<const CSODefCalcTrailer*>(combination.GetUnits()[1].get());
    const CMatrix3D& elevation = trailer->GetGroups()[0].elevation();
    EXPECT_NEAR(GetDistance3D(CPoint3D(elevation(0, 3), elevation(1, 3), elevation(2, 3)),
                              CPoint3D(hitch(0, 3), hitch(1, 3), hitch(2, 3))),
                2.5, 0.01);
    EXPECT_NEAR(combination.GetPartMatrix(0)(0, 3), 3.0, 1e-9);
}

TEST_F(CombinationTest, ListsTheFirstUnitsReferencePoints) {
    CSODefCalcCombination combination(m_data, 1);
    std::vector<int> codes;
    const SParamRecord* record = nullptr;
    test_walks::CBoundedWalk walk("the first unit's reference points");
    for (bool restart = true; walk.Step() && combination.NextParamRecord(restart, 0, record);
         restart = false) {
        codes.push_back(record->code);
    }
    EXPECT_EQ(codes, (std::vector<int>{71, 72, 73, 74, 75, 76, 77}));
    // Both units' values are merged: the trailer's guide point is there under its unit code.
    EXPECT_EQ(CSODefParamList::Find(combination.GetParamValues(), 100).part, 32);
}

TEST(Combination, WithoutUnitsPlacesNothing) {
    CSODefDataTempCombination empty;
    CSODefCalcCombination combination(empty, 1);
    SCalcQuery query;
    EXPECT_FALSE(combination.QueryInfo(query));
    SSteeringInput straight;
    EXPECT_FALSE(
        combination.PlaceAtLocation(CQM2DLocation(0.0, 0.0, 0.0), CQM2DPoint(0.0, 0.0), 16, straight));
    SPathPosition position;
    EXPECT_FALSE(combination.FollowPathStep(position));
    const std::vector<CQM2DPoint> path = {CQM2DPoint(0.0, 0.0), CQM2DPoint(30.0, 0.0)};
    SPathFollowRequest request;
    request.path = &path;
    EXPECT_FALSE(combination.FollowPointPath(request));
    EXPECT_EQ(request.outcome, EStepOutcome::kNoPathFollowing) << "the refusal says why";
    EXPECT_FALSE(combination.SetPose(CMatrix3D()));
    EXPECT_TRUE(combination.GetPartMatrix(4).IsIdentity());
    SPartPose pose;
    EXPECT_FALSE(combination.GetPose(0x10000, pose));
}

}  // namespace

namespace {

TEST_F(CombinationTest, LongChainSettlesEveryUnit) {
    ASSERT_TRUE(m_data.AddUnits(CVehHandle(kTrailerId), 7));
    CSODefCalcCombination combination(m_data, 1);
    ASSERT_EQ(combination.GetUnits().size(), 9u);
    ASSERT_TRUE(combination.StraightenOnPose(CMatrix3D()));
    for (std::size_t i = 1; i < combination.GetUnits().size(); ++i) {
        const CMatrix3D hitch = combination.GetUnits()[i - 1]->GetPartMatrix(4);
        const auto* trailer = dynamic_cast<const CSODefCalcTrailer*>(combination.GetUnits()[i].get());
        const CMatrix3D& elevation = trailer->GetGroups()[0].elevation();
        EXPECT_NEAR(GetDistance3D(CPoint3D(elevation(0, 3), elevation(1, 3), elevation(2, 3)),
                                  CPoint3D(hitch(0, 3), hitch(1, 3), hitch(2, 3))),
                    2.5, 0.01)
            << i;
    }
}

}  // namespace

namespace {

// A tug (front axle 4 m ahead of the rear one, hitch 1 m behind it) towing a one-group trailer whose
// tow eye, 3 m ahead of its axle, swings at most 20 degrees off the tug: along a 60 m arc it follows;
// round a 5 m arc it would swing further, and the step is refused as a whole, from the front (the
// tug's front axle on the path's start) as from the rear (the trailer's end there), saying so.
TEST(Combination, APointPathStepKeepsATrailerWithinItsCouplingsLimit) {
    constexpr std::uint32_t kTug = 990201;
    constexpr std::uint32_t kTrailer = 990202;
    constexpr double kLimit = 20.0 * std::numbers::pi / 180.0;
    CTestLibrarySource library;
    auto tug = ground_fixture::MakeTwoAxleTruck();
    tug->m_objectInfo.Handle = CVehHandle(kTug);
    SSODefCoupling eye = Coupling(3.0, 0.0, 0.5, 1);
    eye.steeringLimit = static_cast<float>(kLimit);
    auto trailer = ground_fixture::MakeTrailer(
        {{eye,
          Coupling(0.0, 0.0, 0.5, 1),
          {ground_fixture::WheelSet(0.0, 0.8), ground_fixture::WheelSet(0.0, -0.8)},
          {},
          {}}});
    trailer->m_objectInfo.Handle = CVehHandle(kTrailer);
    ASSERT_TRUE(library.Add(*tug));
    ASSERT_TRUE(library.Add(*trailer));
    CSODefDataTempCombination chain;
    ASSERT_TRUE(chain.AddUnits(CVehHandle(kTug), 1));
    ASSERT_TRUE(chain.AddUnits(CVehHandle(kTrailer), 1));
    for (const bool fromRear : {false, true}) {
        for (const double radius : {60.0, 5.0}) {
            const std::string name = std::string(fromRear ? "from the rear" : "from the front") + " on " +
                                     std::to_string(radius) + " m";
            std::vector<CQM2DPoint> path;
            for (double s = 0.0; s <= 20.0; s += 0.02) {
                path.emplace_back(radius * std::sin(s / radius), radius * (1.0 - std::cos(s / radius)));
            }
            CSODefCalcCombination combination(chain, 0);
            const auto* truck = dynamic_cast<const CSODefCalcTruck*>(combination.GetUnits()[0].get());
            const auto* towed = dynamic_cast<const CSODefCalcTrailer*>(combination.GetUnits()[1].get());
            ASSERT_NE(truck, nullptr);
            ASSERT_NE(towed, nullptr);
            const CMatrix3D tugBefore = truck->GetTruckPose().body;
            const CMatrix3D trailerBefore = towed->GetGroups()[0].plan();
            SPathFollowRequest request;
            request.path = &path;
            request.fromRear = fromRear;
            request.steeredPoint = CQM2DPoint(fromRear ? 0.0 : 4.0, 0.0);
            request.location = CQM2DLocation(0.0, 0.0, fromRear ? 0.0 : std::numbers::pi);
            const bool followed = combination.FollowPointPath(request);
            const double articulation = std::remainder(
                towed->GetGroups()[0].plan().GetAngleZ() - truck->GetTruckPose().body.GetAngleZ(),
                2.0 * std::numbers::pi);
            if (radius == 60.0) {
                ASSERT_TRUE(followed) << name;
                EXPECT_LT(std::fabs(articulation), kLimit) << name;
                EXPECT_GT(std::fabs(articulation), 0.01) << name;
                continue;
            }
            EXPECT_FALSE(followed) << name;
            EXPECT_EQ(request.outcome, EStepOutcome::kBeyondLimit) << name;
            for (int k = 0; k < 16; ++k) {
                EXPECT_EQ(truck->GetTruckPose().body.Data()[k], tugBefore.Data()[k]) << name;
                EXPECT_EQ(towed->GetGroups()[0].plan().Data()[k], trailerBefore.Data()[k]) << name;
            }
        }
    }
}

}  // namespace
