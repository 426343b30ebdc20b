// Poses of the airplane calculation: construction, steering to the maximum, further gear groups,
// placement by matrix, the interface slots that pose and report, and the pose record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <cstring>
#include "geometry/archive.h"
#include "geometry/path_segment.h"
#include "geometry/radius_segments.h"
#include "geometry/testing/peers.h"
#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/calc_factory.h"
#include "vehicles/calc/service_layout.h"
#include "vehicles/calc/testing/peers.h"
#include "vehicles/library/attr_helicopter.h"

namespace {

constexpr double kStraight = 9999999999.0;
constexpr double kDeg = 3.14159265358979323846 / 180.0;

CPoint3D Origin(const CMatrix3D& m) {
    return m.GetTranslation();
}

double DistanceTo(const CQM2DPoint& centre, double x, double y) {
    return std::hypot(x - centre.x, y - centre.y);
}

void ExpectTranslationOnly(const CMatrix3D& m, double x, double y) {
    CMatrix3D expected(CPoint3D(x, y, 0.0));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(m(r, c), expected(r, c), 1e-6) << "element " << r << c;
        }
    }
}

class AirplaneKinematics : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_b738 = sample_types::Airplane("737-800").release();
        s_a388 = sample_types::Airplane("A380-800").release();
    }
    static void TearDownTestSuite() {
        delete s_b738;
        delete s_a388;
    }
    static const CSODefDataAirplane* s_b738;
    static const CSODefDataAirplane* s_a388;
};

const CSODefDataAirplane* AirplaneKinematics::s_b738 = nullptr;
const CSODefDataAirplane* AirplaneKinematics::s_a388 = nullptr;

TEST_F(AirplaneKinematics, EveryPresetLeavesTheAirplaneStraightAtTheOrigin) {
    for (int preset = 0; preset <= 4; ++preset) {
        CSODefCalcAirplane calc(*s_b738, preset);
        const SAirplanePose& pose = calc.GetAirplanePose();
        EXPECT_TRUE(pose.body.IsIdentity()) << "preset " << preset;
        ExpectTranslationOnly(pose.noseGear, 15.6, 0.0);
        ExpectTranslationOnly(pose.guideMatrix, 15.6, 0.0);
        EXPECT_EQ(pose.turnCentre.x, 0.0);
        EXPECT_EQ(pose.turnCentre.y, kStraight);
        EXPECT_EQ(calc.GetGuideSettings().guideCode, 1);
        EXPECT_EQ(calc.GetGuideSettings().referenceCode, 11);
    }
}

TEST_F(AirplaneKinematics, SteeringTheNarrowBodyToItsMaximumTurnsAboutThePublishedCentre) {
    CSODefCalcAirplane calc(*s_b738, 1);
    calc.SteerToMaximum();
    const SAirplanePose& pose = calc.GetAirplanePose();
    const CQM2DPoint& c = pose.turnCentre;
    EXPECT_NEAR(c.x, 0.0, 1e-12);
    EXPECT_NEAR(c.y, 15.6 / std::tan(78 * kDeg), 1e-4);
    EXPECT_NEAR(c.y, 3.3159, 1e-4);
    EXPECT_NEAR(pose.noseGear.GetAngleZ() / kDeg, 78.0, 1e-3);
    EXPECT_NEAR(Origin(pose.noseGear).x, 15.6, 1e-6);

    // Distances from the turn centre of the points the turning drawing shows.
    const double wingTipX = s_b738->GetValue(19, 16);
    const double wingTipY = s_b738->GetValue(18, 16);
    EXPECT_NEAR(wingTipX, -3.45, 1e-4);
    EXPECT_NEAR(wingTipY, 17.895, 1e-4);
    struct Row {
        const char* what;
        double x;
        double y;
        double distance;
    } rows[] = {
        {"nose gear", 15.6, 0.0, 15.949},
        {"nose tip", 19.6, 0.0, 19.879},
        {"right wing tip", wingTipX, -wingTipY, 21.490},
        {"tail", -19.87, 0.0, 20.145},
        {"left main leg", 0.0, 2.86, 0.456},
        {"right main leg", 0.0, -2.86, 6.176},
        {"right outer tyre edge", 0.0, -3.5, 6.816},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(DistanceTo(c, row.x, row.y), row.distance, 5e-4) << row.what;
    }
    EXPECT_NEAR(s_b738->GetValue(17, 16), 19.6, 1e-4);
}

// A stored figure of a right angle or more is no steering limit: the data answers it as missing,
// and the drawing at the maximum stands straight, as without a figure, instead of pivoting about a
// centre on the main gear line (90 degrees: the centre at the main gear itself, the nose gear's
// radius the wheelbase) or behind it (100 degrees: 15.6 / tan 100 = -2.75 m, the wrong side).
TEST_F(AirplaneKinematics, SteeringToAFigureOfARightAngleOrMoreStandsStraight) {
    const struct {
        const char* name;
        double degrees;
        double angle;  // the nose gear's, by hand
    } cases[] = {
        {"78 degrees", 78.0, 78.0},  {"89 degrees", 89.0, 89.0}, {"a right angle", 90.0, 0.0},
        {"100 degrees", 100.0, 0.0}, {"no figure", 0.0, 0.0},    {"a negative figure", -30.0, 0.0},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<CSODefDataAirplane> data = sample_types::Airplane("737-800");
        data->m_mainBlock.SetFloat(airplane_main::kMaxSteeringAngle, static_cast<float>(c.degrees * kDeg));
        EXPECT_NEAR(data->GetValue(6, 16), c.angle * kDeg, 1e-6) << c.name;
        EXPECT_NEAR(data->GetValue(16, 16), c.angle * kDeg, 1e-6) << c.name;
        EXPECT_NEAR(data->GetValue(8, 16), c.angle * kDeg, 1e-6) << c.name;  // no symmetric figure
        CSODefCalcAirplane calc(*data, 1);
        calc.SteerToMaximum();
        const SAirplanePose& pose = calc.GetAirplanePose();
        EXPECT_NEAR(pose.noseGear.GetAngleZ() / kDeg, c.angle, 1e-4) << c.name;
        if (c.angle == 0.0) {
            EXPECT_EQ(pose.turnCentre.y, kStraight) << c.name;
        } else {
            EXPECT_NEAR(pose.turnCentre.y, 15.6 / std::tan(c.angle * kDeg), 1e-4) << c.name;
        }
        EXPECT_EQ(SAirplaneCalcPeer::GetSteeringOutcome(calc), EStepOutcome::kDone) << c.name;
    }
}

TEST_F(AirplaneKinematics, TheBodyGearOfTheWideBodySteersAgainstTheNoseGearUnlessFixed) {
    CSODefCalcAirplane calc(*s_a388, 1);
    calc.SteerToMaximum();
    const SAirplanePose& pose = calc.GetAirplanePose();
    EXPECT_NEAR(pose.turnCentre.y, 11.603, 1e-3);
    ASSERT_EQ(pose.gearGroups.size(), 1u);
    EXPECT_NEAR(Origin(pose.gearGroups[0]).x, -1.8, 1e-6);
    EXPECT_NEAR(pose.gearGroups[0].GetAngleZ(), -0.15390, 1e-5);

    CSODefAttrAirplane attr;
    attr.m_viewOptions = 0x01;  // further gear groups are not steered
    attr.m_noPreset = true;
    CSODefCalcAirplane fixed(*s_a388, attr);
    fixed.SteerToMaximum();
    ASSERT_EQ(fixed.GetAirplanePose().gearGroups.size(), 1u);
    EXPECT_EQ(fixed.GetAirplanePose().gearGroups[0].GetAngleZ(), 0.0);
    EXPECT_GT(fixed.GetAirplanePose().noseGear.GetAngleZ(), 1.2);
}

TEST_F(AirplaneKinematics, NoseGearAnglesMapToCentresOnTheMainGearLine) {
    CSODefCalcAirplane calc(*s_b738, 1);
    calc.SetNoseGearAngle(CQMDiffPiAngle(5e-5));
    EXPECT_EQ(calc.GetAirplanePose().turnCentre.y, kStraight);
    EXPECT_EQ(calc.GetAirplanePose().noseGear.GetAngleZ(), 0.0);

    calc.SetNoseGearAngle(CQMDiffPiAngle(-0.3));
    EXPECT_NEAR(calc.GetAirplanePose().turnCentre.y, 15.6 / std::tan(-0.3), 1e-5);
    EXPECT_NEAR(calc.GetAirplanePose().noseGear.GetAngleZ(), -0.3, 1e-9);
}

TEST_F(AirplaneKinematics, APlacementPutsTheGuidePointOnItsOrigin) {
    CSODefCalcAirplane calc(*s_a388, 1);
    CMatrix3D m(CPoint3D(100.0, 50.0, 0.0));
    m.RotateZ(1.0);
    const double n = s_a388->GetValue(11, 16);
    ASSERT_TRUE(calc.SolveGearPoses(m, CPoint3D(n, 0.0, 0.0), GetUndefinedCentre()));
    const SAirplanePose& pose = calc.GetAirplanePose();
    EXPECT_NEAR(Origin(pose.noseGear).x, 100.0, 1e-9);
    EXPECT_NEAR(Origin(pose.noseGear).y, 50.0, 1e-9);
    EXPECT_NEAR(pose.body.GetAngleZ(), 1.0, 1e-12);
    // Straight: the guide runs along the body, not turned a second time by the body's heading.
    EXPECT_NEAR(pose.guideMatrix.GetAngleZ(), 1.0, 1e-12);
    EXPECT_NEAR(Origin(pose.guideMatrix).x, 100.0, 1e-9);
}

TEST_F(AirplaneKinematics, ApplyTransformMovesEveryPartButTheCentre) {
    CSODefCalcAirplane calc(*s_a388, 1);
    calc.SteerToMaximum();
    const SAirplanePose before = calc.GetAirplanePose();
    calc.ApplyTransform(CMatrix3D());
    const SAirplanePose& same = calc.GetAirplanePose();
    EXPECT_EQ(0, std::memcmp(same.noseGear.Data(), before.noseGear.Data(), 16 * sizeof(double)));
    EXPECT_EQ(0, std::memcmp(same.gearGroups[0].Data(), before.gearGroups[0].Data(), 16 * sizeof(double)));

    calc.ApplyTransform(CMatrix3D(CPoint3D(5.0, -2.0, 0.0)));
    const SAirplanePose& moved = calc.GetAirplanePose();
    EXPECT_NEAR(Origin(moved.body).x, 5.0, 1e-12);
    EXPECT_NEAR(Origin(moved.noseGear).x, Origin(before.noseGear).x + 5.0, 1e-12);
    EXPECT_NEAR(Origin(moved.gearGroups[0]).y, Origin(before.gearGroups[0]).y - 2.0, 1e-12);
    EXPECT_NEAR(Origin(moved.guideMatrix).x, Origin(before.guideMatrix).x + 5.0, 1e-12);
    EXPECT_EQ(moved.turnCentre.y, before.turnCentre.y);
}

TEST_F(AirplaneKinematics, PlaceWithDirectionBackwardsMirrorsAngleCentreAndGuide) {
    CSODefCalcAirplane forward(*s_b738, 1);
    CSODefCalcAirplane backward(*s_b738, 1);
    const std::vector<CQMDiffAngle> angles{CQMDiffAngle(0.2)};
    const std::vector<CQM2DPoint> centres{CQM2DPoint(0.0, 30.0)};
    SSteeringInput in1(angles, centres);
    SSteeringInput in2(angles, centres);
    const CQM2DLocation at(10.0, 20.0, 0.5);
    ASSERT_TRUE(forward.PlaceWithDirection(true, at, in1));
    ASSERT_TRUE(backward.PlaceWithDirection(false, at, in2));
    EXPECT_NEAR(forward.GetAirplanePose().turnCentre.y, 30.0, 1e-12);
    EXPECT_NEAR(backward.GetAirplanePose().turnCentre.y, -30.0, 1e-12);
    // The guide point (the nose gear, on the axis) lands on the location either way.
    EXPECT_NEAR(Origin(forward.GetAirplanePose().noseGear).x, 10.0, 1e-9);
    EXPECT_NEAR(Origin(backward.GetAirplanePose().noseGear).y, 20.0, 1e-9);
}

// The airplane's own steering angle is the first of the list, though the input's angle cursor
// starts past it (where a chain's units read theirs). The body's heading is the location's less
// that angle, mirrored backwards.
TEST_F(AirplaneKinematics, PlaceWithDirectionTurnsByTheFirstSteeringAngle) {
    struct Case {
        const char* name;
        std::vector<CQMDiffAngle> angles;
        bool forward;
        double heading;  // of the body, hand computed: 0.5 -+ the first angle
    };
    const Case cases[] = {
        {"one angle forwards", {CQMDiffAngle(0.2)}, true, 0.3},
        {"two angles forwards", {CQMDiffAngle(0.2), CQMDiffAngle(0.5)}, true, 0.3},
        {"two angles backwards", {CQMDiffAngle(0.2), CQMDiffAngle(0.5)}, false, 0.7},
        {"a negative first angle", {CQMDiffAngle(-0.25), CQMDiffAngle(0.1)}, true, 0.75},
        {"no angle", {}, true, 0.5},
    };
    const std::vector<CQM2DPoint> centres{CQM2DPoint(0.0, 30.0)};
    for (const Case& c : cases) {
        CSODefCalcAirplane calc(*s_b738, 1);
        SSteeringInput input(c.angles, centres);
        ASSERT_TRUE(calc.PlaceWithDirection(c.forward, CQM2DLocation(10.0, 20.0, 0.5), input)) << c.name;
        const SAirplanePose& pose = calc.GetAirplanePose();
        EXPECT_NEAR(pose.body.GetAngleZ(), c.heading, 1e-12) << c.name;
        // The guide point (the nose gear, on the axis) stands on the location.
        EXPECT_NEAR(Origin(pose.noseGear).x, 10.0, 1e-9) << c.name;
        EXPECT_NEAR(Origin(pose.noseGear).y, 20.0, 1e-9) << c.name;
    }
}

TEST_F(AirplaneKinematics, ReportingSlots) {
    CSODefCalcAirplane calc(*s_b738, 1);
    EXPECT_TRUE(calc.GetPartMatrix(3).IsIdentity());
    EXPECT_TRUE(calc.GetPartMatrix(-1).IsIdentity());
    EXPECT_EQ(&calc.GetPartMatrix(2), &calc.GetAirplanePose().guideMatrix);
    EXPECT_EQ(&calc.GetPartMatrix(1), &calc.GetAirplanePose().body);

    SPartPose pose;
    EXPECT_TRUE(calc.GetPose(16, pose));
    EXPECT_FALSE(calc.GetPose(32, pose));
    SCalcCoupling coupling;
    coupling.unitCode = 32;
    calc.SetCoupling(coupling);
    EXPECT_TRUE(calc.GetPose(32, pose));

    SCalcQuery query;
    query.what = SCalcQuery::kFrontAxleX;
    ASSERT_TRUE(calc.QueryInfo(query));
    EXPECT_NEAR(query.value, 15.6, 1e-6);
    query.what = 3;
    EXPECT_FALSE(calc.QueryInfo(query));

    CSODefCalcAirplane plain(*s_b738, 1);
    std::vector<SPartTransform> transforms;
    ASSERT_TRUE(plain.GetPartTransforms(transforms));
    ASSERT_EQ(transforms.size(), 1u);
    EXPECT_EQ(transforms[0].part, 0);
    EXPECT_EQ(transforms[0].centre.y, kStraight);
}

TEST_F(AirplaneKinematics, GuidePointRecordsFollowTheCoupling) {
    CSODefCalcAirplane calc(*s_b738, 1);
    std::vector<int> codes;
    for (const SParamRecord& r : calc.GetParamValues()) {
        codes.push_back(r.code);
    }
    // No pilot's-eye offset in the sample: code 19 is absent.
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 11, 12, 13, 18, 20, 14, 15, 16, 17}));
    const SParamRecord& mainLeft = CSODefParamList::Find(calc.GetParamValues(), 14);
    EXPECT_NEAR(mainLeft.x, 0.1, 1e-6);  // the main gear stands at x = 0: at least 0.1 ahead
    EXPECT_NEAR(mainLeft.y, 3.5, 1e-6);

    SCalcCoupling coupling;
    coupling.unitCode = 16;
    calc.SetCoupling(coupling);
    codes.clear();
    for (const SParamRecord& r : calc.GetParamValues()) {
        codes.push_back(r.code);
    }
    EXPECT_EQ(codes, (std::vector<int>{3, 11, 12, 13, 18, 20, 14, 15, 16, 17}));
}

TEST_F(AirplaneKinematics, FollowPointPathNeedsTwoPointsAndSteersTowardsTheLookAheadPoint) {
    CSODefCalcAirplane calc(*s_b738, 1);
    calc.SteerToMaximum();
    const SAirplanePose before = calc.GetAirplanePose();
    const std::vector<CQM2DPoint> one{CQM2DPoint(0.0, 0.0)};
    SPathFollowRequest request;
    request.path = &one;
    EXPECT_FALSE(calc.FollowPointPath(request));
    EXPECT_EQ(calc.GetAirplanePose().turnCentre.y, before.turnCentre.y);

    // Straight along the path: the (near) zero tangent gives the straight centre.
    const std::vector<CQM2DPoint> line{CQM2DPoint(0.0, 0.0), CQM2DPoint(100.0, 0.0)};
    request.path = &line;
    request.location = CQM2DLocation(10.0, 0.0, 0.0);
    ASSERT_TRUE(calc.FollowPointPath(request));
    EXPECT_EQ(std::fabs(calc.GetAirplanePose().turnCentre.y), kStraight);
    EXPECT_NEAR(Origin(calc.GetAirplanePose().body).x, 10.0 - 15.6, 1e-6);
}

// A path that runs 10 m along x and then bends by 90 degrees to one side, in a frame turned and
// moved. The nose gear (15.6 m ahead of the main gear) stands at (0.64, 0) heading along x: the
// look-ahead circle of 15.6 m about it meets the second leg at (10, +-12.48) (a 3-4-5 triangle of
// 9.36, 12.48, 15.6), so the nose gear steers by +-atan(4/3) and the turn centre lies on the main
// gear line at 15.6 / (4/3) = 11.7 m on the side the path bends to.
TEST_F(AirplaneKinematics, FollowPointPathTurnsTowardsTheSideThePathBendsTo) {
    struct Case {
        const char* name;
        double side;  // +1 the path bends left, -1 right
        double frame;
    };
    const Case cases[] = {
        {"bending left", 1.0, 0.0},
        {"bending right", -1.0, 0.0},
        {"bending left in a turned frame", 1.0, 2.5},
        {"bending right in a turned frame", -1.0, -1.0},
    };
    for (const Case& c : cases) {
        const CQM2DLocation frame(5.0, -3.0, c.frame);
        const auto world = [&frame](double x, double y) {
            return CQM2DPoint(x, y).GetGlobal(frame.heading, frame.GetPoint());
        };
        const std::vector<CQM2DPoint> path{world(0.0, 0.0), world(10.0, 0.0), world(10.0, c.side * 100.0)};
        SPathFollowRequest request;
        request.path = &path;
        request.location = CQM2DLocation(world(0.64, 0.0), c.frame);
        CSODefCalcAirplane calc(*s_b738, 1);
        ASSERT_TRUE(calc.FollowPointPath(request)) << c.name;
        const SAirplanePose& pose = calc.GetAirplanePose();
        EXPECT_NEAR(pose.turnCentre.x, 0.0, 1e-12) << c.name;
        EXPECT_NEAR(pose.turnCentre.y, c.side * 11.7, 1e-6) << c.name;
        // In the world the centre lies beside the main gear at (0.64 - 15.6, +-11.7) of the path's
        // frame, and the nose gear points at the look-ahead point.
        const CPoint3D centre = pose.body.TransformPoint(CPoint3D(0.0, pose.turnCentre.y, 0.0));
        const CQM2DPoint expected = world(0.64 - 15.6, c.side * 11.7);
        EXPECT_NEAR(centre.x, expected.x, 1e-6) << c.name;
        EXPECT_NEAR(centre.y, expected.y, 1e-6) << c.name;
        const CQM2DPoint ahead = world(10.0, c.side * 12.48);
        const CQM2DPoint nose(Origin(pose.noseGear).x, Origin(pose.noseGear).y);
        EXPECT_NEAR(nose.x, request.location.x, 1e-9) << c.name;
        EXPECT_NEAR(std::remainder(pose.noseGear.GetAngleZ() - std::atan2(ahead.y - nose.y, ahead.x - nose.x),
                                   2.0 * std::numbers::pi),
                    0.0, 1e-6)
            << c.name;
    }
}

// The nose gear stands 0.9 wheelbases before a corner where the path bends by 30 to 120 degrees to
// either side. The look-ahead circle (one wheelbase about the nose gear) leaves the path on the
// second leg, t = wb (-0.9 cos b + sqrt(1 - 0.81 sin^2 b)) past the corner (for the 737's 15.6 m:
// 1.77, 2.75, 6.80 and 16.79 m), up to 64 degrees off that leg's direction as seen from the nose
// gear: the airplane steers towards it, to the side of the bend, instead of staying where it stood.
TEST_F(AirplaneKinematics, FollowPointPathRoundsBendsOfEveryAngle) {
    for (const double degrees : {30.0, 60.0, 90.0, 120.0}) {
        for (const double side : {1.0, -1.0}) {
            CSODefCalcAirplane calc(*s_b738, 1);
            const double wb = s_b738->GetValue(5, 16);
            const double b = side * degrees * std::numbers::pi / 180.0;
            const std::vector<CQM2DPoint> path{CQM2DPoint(0.0, 0.0), CQM2DPoint(50.0, 0.0),
                                               CQM2DPoint(50.0 + 60.0 * std::cos(b), 60.0 * std::sin(b))};
            SPathFollowRequest request;
            request.path = &path;
            request.location = CQM2DLocation(50.0 - 0.9 * wb, 0.0, 0.0);
            ASSERT_TRUE(calc.FollowPointPath(request)) << degrees << " " << side;
            const double t = wb * (-0.9 * std::cos(b) + std::sqrt(1.0 - 0.81 * std::sin(b) * std::sin(b)));
            const CQM2DPoint ahead(50.0 + t * std::cos(b), t * std::sin(b));
            const SAirplanePose& pose = calc.GetAirplanePose();
            const CQM2DPoint nose(Origin(pose.noseGear).x, Origin(pose.noseGear).y);
            EXPECT_NEAR(
                std::remainder(pose.noseGear.GetAngleZ() - std::atan2(ahead.y - nose.y, ahead.x - nose.x),
                               2.0 * std::numbers::pi),
                0.0, 1e-6)
                << degrees << " " << side;
            EXPECT_GT(side * pose.turnCentre.y, 0.0) << degrees << " " << side;
            EXPECT_EQ(request.index, 1u) << degrees << " " << side;
        }
    }
}

// Bends of 30 to 170 degrees to either side, in the path's own frame and in a turned one. The nose
// gear (at the 737's wheelbase of 15.6 m ahead of the main gear) stands on the first leg s metres
// before the corner and heads along it. The look-ahead circle of 15.6 m about it meets the second
// leg u metres past the corner, u^2 + 2 s u cos(bend) + s^2 - 15.6^2 = 0, at the bearing
// atan2(u sin(bend), s + u cos(bend)) off the heading. The nose gear steers by that bearing, but by
// no more than the 737's maximum of 78 degrees (stored in single precision), always to the side of
// the bend; the turn centre lies 15.6 / tan(angle) beside the main gear.
TEST_F(AirplaneKinematics, FollowPointPathSteersToTheSideOfEveryBendWithinTheMaximum) {
    constexpr double kWheelbase = 15.6;
    constexpr double kMaximum = 78.0 * kDeg;
    for (const double frameHeading : {0.0, 2.5}) {
        const CQM2DLocation frame(5.0, -3.0, frameHeading);
        const auto world = [&frame](double x, double y) {
            return CQM2DPoint(x, y).GetGlobal(frame.heading, frame.GetPoint());
        };
        for (const double side : {1.0, -1.0}) {
            for (const double s : {0.0, 5.0}) {
                for (int degrees = 30; degrees <= 170; degrees += 10) {
                    const std::string name = std::to_string(degrees) + (side > 0 ? " left" : " right") +
                                             ", " + std::to_string(s) + " m before the corner, frame " +
                                             std::to_string(frameHeading);
                    const double bend = degrees * kDeg;
                    const double u = -s * std::cos(bend) + std::sqrt(kWheelbase * kWheelbase -
                                                                     s * s * std::sin(bend) * std::sin(bend));
                    const double bearing = std::atan2(u * std::sin(bend), s + u * std::cos(bend));
                    const double expected = side * std::min(bearing, kMaximum);

                    const std::vector<CQM2DPoint> path{
                        world(0.0, 0.0), world(10.0, 0.0),
                        world(10.0 + 100.0 * std::cos(bend), side * 100.0 * std::sin(bend))};
                    SPathFollowRequest request;
                    request.path = &path;
                    request.location = CQM2DLocation(world(10.0 - s, 0.0), frameHeading);
                    CSODefCalcAirplane calc(*s_b738, 1);
                    ASSERT_TRUE(calc.FollowPointPath(request)) << name;
                    const SAirplanePose& pose = calc.GetAirplanePose();
                    const double steered = std::remainder(pose.noseGear.GetAngleZ() - pose.body.GetAngleZ(),
                                                          2.0 * std::numbers::pi);
                    EXPECT_NEAR(steered, expected, 1e-7) << name;
                    EXPECT_LE(std::fabs(steered), kMaximum + 1e-7) << name;
                    EXPECT_EQ(request.outcome,
                              bearing > kMaximum ? EStepOutcome::kHeldAtLimit : EStepOutcome::kDone)
                        << name;
                    EXPECT_GT(steered * side, 0.0) << name;
                    EXPECT_NEAR(pose.turnCentre.y, kWheelbase / std::tan(expected), 1e-5) << name;
                    EXPECT_NEAR(std::remainder(pose.body.GetAngleZ() - frameHeading, 2.0 * std::numbers::pi),
                                0.0, 1e-9)
                        << name;
                }
            }
        }
    }
}

// Where the data gives no usable maximum steering angle (none, none above 0 or none below a right
// angle) the nose gear steers no further than the default limit, so that the airplane never pivots between
// its main gears; a figure below a right angle stays the limit. The path bends by 170 degrees right at the
// nose gear, so that the look-ahead point lies 170 degrees off the heading.
TEST_F(AirplaneKinematics, FollowPointPathWithoutAMaximumSteeringAngleKeepsToTheDefaultLimit) {
    constexpr double kWheelbase = 15.6;
    const struct {
        const char* name;
        float figure;  // rad, as stored
        double limit;
    } cases[] = {
        {"no figure", 0.0f, CSODefCalcAirplane::kDefaultMaxSteeringAngle},
        {"a right angle", static_cast<float>(90.0 * kDeg), CSODefCalcAirplane::kDefaultMaxSteeringAngle},
        {"100 degrees", static_cast<float>(100.0 * kDeg), CSODefCalcAirplane::kDefaultMaxSteeringAngle},
        {"beyond a right angle", static_cast<float>(120.0 * kDeg),
         CSODefCalcAirplane::kDefaultMaxSteeringAngle},
        {"a negative figure", static_cast<float>(-30.0 * kDeg), CSODefCalcAirplane::kDefaultMaxSteeringAngle},
        {"78 degrees", static_cast<float>(78.0 * kDeg), 78.0 * kDeg},
    };
    EXPECT_NEAR(CSODefCalcAirplane::kDefaultMaxSteeringAngle, 60.0 * kDeg, 1e-15);
    const double bend = 170.0 * kDeg;
    for (const auto& c : cases) {
        const std::unique_ptr<CSODefDataAirplane> data = sample_types::Airplane("737-800");
        data->m_mainBlock.SetFloat(airplane_main::kMaxSteeringAngle, c.figure);
        for (const double side : {1.0, -1.0}) {
            const std::vector<CQM2DPoint> path{
                {0.0, 0.0}, {10.0, 0.0}, {10.0 + 100.0 * std::cos(bend), side * 100.0 * std::sin(bend)}};
            SPathFollowRequest request;
            request.path = &path;
            request.location = CQM2DLocation(10.0, 0.0, 0.0);
            CSODefCalcAirplane calc(*data, 1);
            ASSERT_TRUE(calc.FollowPointPath(request)) << c.name;
            const SAirplanePose& pose = calc.GetAirplanePose();
            const double steered =
                std::remainder(pose.noseGear.GetAngleZ() - pose.body.GetAngleZ(), 2.0 * std::numbers::pi);
            const double limit = static_cast<double>(static_cast<float>(c.limit));
            EXPECT_NEAR(steered, side * limit, 1e-6) << c.name;
            EXPECT_NEAR(pose.turnCentre.y, side * kWheelbase / std::tan(limit), 1e-4) << c.name;
        }
    }
}

// Arcs of radius R to either side, worked by hand with the tangent-chord angle. The nose gear stands
// on the arc heading along it; the look-ahead circle of one wheelbase w about it meets the arc at the
// end of a chord of length w, which lies asin(w / 2R) off the tangent. The nose gear steers by that
// angle and the turn centre lies w / tan(angle) beside the main gear:
//   737-800 (w = 15.60 m, limit 78 degrees): R = 30: 15.0701 deg, 57.9365 m;
//                                           R = 8: 77.1614 deg, 3.5553 m;
//   A380-800 (w = 31.88 m, limit 70 degrees): R = 30: 32.0956 deg, 50.8298 m;
//                                            R = 16.5: 75.0299 deg, past the limit: held at 70
//                                            degrees, 31.88 / tan 70 = 11.6034 m;
// Held at the limit, the step says so; it never steers the nose gear further. (Arcs narrower than
// the wheelbase have no such chord: the table below.)
TEST_F(AirplaneKinematics, FollowPointPathOnArcsSteersByTheTangentChordAngleUpToTheLimit) {
    const struct {
        const char* name;
        const CSODefDataAirplane* data;
        double radius;
        double degrees;  // the nose gear's angle, by hand
        double centre;   // m, by hand
        EStepOutcome outcome;
    } cases[] = {
        {"737 on 30 m", s_b738, 30.0, 15.0701, 57.9365, EStepOutcome::kDone},
        {"737 on 8 m", s_b738, 8.0, 77.1614, 3.5553, EStepOutcome::kDone},
        {"A380 on 30 m", s_a388, 30.0, 32.0956, 50.8298, EStepOutcome::kDone},
        {"A380 on 16.5 m", s_a388, 16.5, 70.0, 11.6034, EStepOutcome::kHeldAtLimit},
    };
    for (const auto& c : cases) {
        for (const double side : {1.0, -1.0}) {
            const std::string name = std::string(c.name) + (side > 0 ? " left" : " right");
            // Half the circle, from the nose gear at the origin heading along +x.
            std::vector<CQM2DPoint> path;
            const double length = std::numbers::pi * c.radius;
            for (double s = 0.0; s < length + 0.025; s += 0.05) {
                const double a = std::min(s, length) / c.radius;
                path.emplace_back(c.radius * std::sin(a), side * c.radius * (1.0 - std::cos(a)));
            }
            SPathFollowRequest request;
            request.path = &path;
            request.location = CQM2DLocation(0.0, 0.0, 0.0);
            CSODefCalcAirplane calc(*c.data, 1);
            ASSERT_TRUE(calc.FollowPointPath(request)) << name;
            EXPECT_EQ(request.outcome, c.outcome) << name;
            EXPECT_EQ(SAirplaneCalcPeer::GetSteeringOutcome(calc), c.outcome) << name;
            const SAirplanePose& pose = calc.GetAirplanePose();
            const double steered =
                std::remainder(pose.noseGear.GetAngleZ() - pose.body.GetAngleZ(), 2.0 * std::numbers::pi);
            EXPECT_NEAR(steered / kDeg, side * c.degrees, 1e-3) << name;
            EXPECT_NEAR(pose.turnCentre.y, side * c.centre, 1e-3) << name;
            EXPECT_NEAR(Origin(pose.noseGear).x, 0.0, 1e-9) << name;
            EXPECT_NEAR(Origin(pose.noseGear).y, 0.0, 1e-9) << name;
        }
    }
}

// The A380 (w = 31.88 m, limit 70 degrees) with its nose gear at the start of arcs narrower than
// its wheelbase, heading along them; the paths are polylines of 0.05 m legs, L long, turning left
// and right. No point of an arc of radius R lies w from the nose gear (the arc is at most 2R
// across), so the look-ahead point comes from the extension of the last leg: from the path's end
// E along the last leg's direction u ((L - 0.025) / R off the start heading), at
// t = -E.u + sqrt((E.u)^2 - |E|^2 + w^2). It stands for the path only where the path up to it spans
// no more than half a circle over w: L + t <= pi / 2 w = 50.077 m. Farther along the path loops
// tighter than the wheelbase and the step is refused, the airplane left where it stood. Otherwise
// the nose gear steers by the point's bearing, or holds at its limit on the side the path turns
// (behind the nose gear, as on the 4 m loop of 200 degrees, the bearing points the other way). The
// figures were worked from these formulas by a separate script, not by the program's code:
//   R 15, L  20: t 15.156, 35.16 m, bearing 55.2558 deg, centre w / tan = 22.1111 m
//   R 15, L  40: t  7.717, 47.72 m, bearing 89.996: held at 70, centre 11.6034 m
//   R 15, L  60: 91.31 m; L 80: 123.44 m; L 100: 126.25 m: refused
//   R  8, L  20: t 23.613, 43.61 m, bearing 116.220: held at 70
//   R  8, L  40: 79.01 m; L 60: 83.93 m; L 80: 112.58 m; L 100: 132.41 m: refused
//   R  4, L  14: t 32.277, 46.28 m, bearing -173.90 (left loop): held at +70 on the left
TEST_F(AirplaneKinematics, FollowPointPathOnArcsNarrowerThanTheWheelbase) {
    const struct {
        double radius;
        double length;
        EStepOutcome outcome;
        double degrees;  // the nose gear's angle for a left turn, by hand
        double centre;   // m, by hand
    } cases[] = {
        {15.0, 20.0, EStepOutcome::kDone, 55.25584, 22.11113},
        {15.0, 40.0, EStepOutcome::kHeldAtLimit, 70.0, 11.60337},
        {15.0, 60.0, EStepOutcome::kNoPathPoint, 0.0, 0.0},
        {15.0, 80.0, EStepOutcome::kNoPathPoint, 0.0, 0.0},
        {15.0, 100.0, EStepOutcome::kNoPathPoint, 0.0, 0.0},
        {8.0, 20.0, EStepOutcome::kHeldAtLimit, 70.0, 11.60337},
        {8.0, 40.0, EStepOutcome::kNoPathPoint, 0.0, 0.0},
        {8.0, 60.0, EStepOutcome::kNoPathPoint, 0.0, 0.0},
        {8.0, 80.0, EStepOutcome::kNoPathPoint, 0.0, 0.0},
        {8.0, 100.0, EStepOutcome::kNoPathPoint, 0.0, 0.0},
        {4.0, 14.0, EStepOutcome::kHeldAtLimit, 70.0, 11.60337},
    };
    constexpr double kLeg = 0.05;
    for (const auto& c : cases) {
        for (const double side : {1.0, -1.0}) {
            const std::string name = std::to_string(c.radius) + " m arc, " + std::to_string(c.length) +
                                     " m path, turning " + (side > 0 ? "left" : "right");
            std::vector<CQM2DPoint> path;
            const int legs = static_cast<int>(std::lround(c.length / kLeg));
            for (int i = 0; i <= legs; ++i) {
                const double a = i * kLeg / c.radius;
                path.emplace_back(c.radius * std::sin(a), side * c.radius * (1.0 - std::cos(a)));
            }
            // Somewhere else first, so that a refused step shows the pose it left alone.
            CSODefCalcAirplane calc(*s_a388, 1);
            SSteeringInput straight;
            ASSERT_TRUE(
                calc.PlaceAtLocation(CQM2DLocation(3.0, -2.0, 0.5), CQM2DPoint(0.0, 0.0), 16, straight));
            const SAirplanePose before = calc.GetAirplanePose();
            SPathFollowRequest request;
            request.path = &path;
            request.location = CQM2DLocation(0.0, 0.0, 0.0);
            const bool followed = calc.FollowPointPath(request);
            EXPECT_EQ(request.outcome, c.outcome) << name;
            EXPECT_EQ(SAirplaneCalcPeer::GetSteeringOutcome(calc), c.outcome) << name;
            const SAirplanePose& pose = calc.GetAirplanePose();
            if (c.outcome == EStepOutcome::kNoPathPoint) {
                EXPECT_FALSE(followed) << name;
                EXPECT_EQ(request.index, 0u) << name;
                for (int i = 0; i < 16; ++i) {
                    EXPECT_EQ(pose.body.Data()[i], before.body.Data()[i]) << name << " element " << i;
                    EXPECT_EQ(pose.noseGear.Data()[i], before.noseGear.Data()[i]) << name << " element " << i;
                }
                EXPECT_EQ(pose.turnCentre.y, before.turnCentre.y) << name;
                continue;
            }
            ASSERT_TRUE(followed) << name;
            const double steered =
                std::remainder(pose.noseGear.GetAngleZ() - pose.body.GetAngleZ(), 2.0 * std::numbers::pi);
            EXPECT_NEAR(steered / kDeg, side * c.degrees, 1e-3) << name;
            EXPECT_NEAR(pose.turnCentre.y, side * c.centre, 1e-3) << name;
            EXPECT_NEAR(Origin(pose.noseGear).x, 0.0, 1e-9) << name;
            EXPECT_NEAR(Origin(pose.noseGear).y, 0.0, 1e-9) << name;
        }
    }
}

// A placement whose turn centre would steer the nose gear past its limit holds the nose gear at the
// limit and says so. The 737's nose gear stands 15.6 m ahead of the main gear: a centre 1 m beside
// the main gear would steer it by atan(15.6 / 1) = 86.33 degrees; it holds at 78 degrees, with the
// centre at 15.6 / tan 78 = 3.3159 m. A centre 10 m beside steers it by atan(1.56) = 57.34 degrees.
TEST_F(AirplaneKinematics, APlacementPastTheSteeringLimitHoldsTheNoseGearAtIt) {
    const struct {
        double centre;
        double degrees;
        double placedCentre;
        EStepOutcome outcome;
    } cases[] = {
        {1.0, 78.0, 3.3159, EStepOutcome::kHeldAtLimit}, {-1.0, -78.0, -3.3159, EStepOutcome::kHeldAtLimit},
        {0.0, 78.0, 3.3159, EStepOutcome::kHeldAtLimit}, {10.0, 57.3391, 10.0, EStepOutcome::kDone},
        {-10.0, -57.3391, -10.0, EStepOutcome::kDone},
    };
    for (const auto& c : cases) {
        CSODefCalcAirplane calc(*s_b738, 1);
        const std::vector<CQMDiffAngle> angles;
        const std::vector<CQM2DPoint> centres{CQM2DPoint(0.0, c.centre)};
        SSteeringInput input(angles, centres);
        ASSERT_TRUE(calc.PlaceAtLocation(CQM2DLocation(5.0, 6.0, 0.4), CQM2DPoint(0.0, 0.0), 16, input))
            << c.centre;
        EXPECT_EQ(SAirplaneCalcPeer::GetSteeringOutcome(calc), c.outcome) << c.centre;
        const SAirplanePose& pose = calc.GetAirplanePose();
        EXPECT_NEAR((pose.noseGear.GetAngleZ() - pose.body.GetAngleZ()) / kDeg, c.degrees, 1e-3) << c.centre;
        EXPECT_NEAR(pose.turnCentre.y, c.placedCentre, 1e-4) << c.centre;
    }
}

TEST_F(AirplaneKinematics, PoseRecordRoundTripAndDamage) {
    CSODefCalcAirplane calc(*s_b738, 1);
    CSODefArchive straight;
    ASSERT_TRUE(calc.WritePose(straight));
    ASSERT_EQ(straight.GetBuffer().size(), 21u);
    EXPECT_EQ(straight.GetBuffer()[0], 1);

    SSteeringInput none;
    ASSERT_TRUE(calc.PlaceAtLocation(CQM2DLocation(12.5, -3.25, 0.75), CQM2DPoint(0.0, 0.0), 16, none));
    calc.SteerToMaximum();
    CMatrix3D m(CPoint3D(12.5, -3.25, 0.0));
    m.RotateZ(0.75);
    calc.SolveGearPoses(m, CPoint3D(0.0, 0.0, 0.0), CQM2DPoint(0.0, 3.3159));
    CSODefArchive record;
    ASSERT_TRUE(calc.WritePose(record));

    CSODefCalcAirplane restored(*s_b738, 1);
    ASSERT_TRUE(restored.ReadPose(record, 0));
    const SAirplanePose& a = calc.GetAirplanePose();
    const SAirplanePose& b = restored.GetAirplanePose();
    EXPECT_NEAR(Origin(b.body).x, 12.5, 1e-6);
    EXPECT_NEAR(Origin(b.body).y, -3.25, 1e-6);
    EXPECT_NEAR(b.body.GetAngleZ(), 0.75, 1e-6);
    EXPECT_NEAR(b.turnCentre.y, a.turnCentre.y, 1e-5);
    EXPECT_NEAR(b.noseGear.GetAngleZ(), a.noseGear.GetAngleZ(), 1e-5);

    // A record cut after the heading is refused and leaves the pose alone.
    const std::vector<std::uint8_t>& bytes = record.GetBuffer();
    CSODefArchive cut;
    cut.AppendRaw(bytes.data(), 13);
    CSODefCalcAirplane untouched(*s_b738, 1);
    EXPECT_FALSE(untouched.ReadPose(cut, 0));
    EXPECT_TRUE(untouched.GetAirplanePose().body.IsIdentity());
    EXPECT_EQ(untouched.GetAirplanePose().turnCentre.y, kStraight);
}

// A ground that answers heights from a table, or none.
class FlatGround : public IPlacementRequest {
public:
    explicit FlatGround(bool present, double height = 0.0) : m_present(present), m_height(height) {}
    void GetHeights(const std::vector<CPoint2D>& points, std::vector<SSurfaceHeight>& heights) override {
        heights.assign(points.size(), SSurfaceHeight{m_height, m_present});
    }
    bool TestPoint(const CPoint2D& point) override {
        tested.push_back(point);
        return refuseAfter < 0 || static_cast<int>(tested.size()) <= refuseAfter;
    }
    bool IsSkipped() override { return false; }

    std::vector<CPoint2D> tested;
    int refuseAfter = -1;

private:
    bool m_present;
    double m_height;
};

TEST_F(AirplaneKinematics, SurfacePlacementAndGearPointTests) {
    CSODefCalcAirplane calc(*s_b738, 1);
    FlatGround nothing(false);
    EXPECT_FALSE(calc.PlaceOnSurface(nothing, 1.25, CMatrix3D()));
    const SAirplanePose& pose = calc.GetAirplanePose();
    EXPECT_NEAR(Origin(pose.body).z, 1.25, 1e-12);
    EXPECT_NEAR(SMatrix3DPeer::GetAngleX(pose.body), 0.0, 1e-12);
    EXPECT_NEAR(pose.body.GetAngleY(), 0.0, 1e-12);
    EXPECT_EQ(calc.GetServiceLayout()->GetSurfaceRequest(), &nothing);
    EXPECT_EQ(calc.GetServiceLayout()->GetSurfaceHeight(), 1.25);

    FlatGround ground(true, 0.5);
    EXPECT_TRUE(calc.PlaceOnSurface(ground, 0.0, CMatrix3D()));
    EXPECT_NEAR(Origin(calc.GetAirplanePose().body).z, 0.5, 1e-12);

    // The sample gear records hold no reference point: the main gear is taken at (m, +-mw).
    FlatGround tester(true);
    EXPECT_TRUE(calc.CheckGearPoints(tester, CMatrix3D()));
    ASSERT_EQ(tester.tested.size(), 3u);
    EXPECT_NEAR(tester.tested[0].x, 15.6, 1e-6);
    EXPECT_NEAR(tester.tested[1].y, 3.5, 1e-6);
    EXPECT_NEAR(tester.tested[2].y, -3.5, 1e-6);
    FlatGround refusing(true);
    refusing.refuseAfter = 1;
    EXPECT_FALSE(calc.CheckGearPoints(refusing, CMatrix3D()));
    EXPECT_EQ(refusing.tested.size(), 2u);

    // A new pose forgets the surface.
    calc.SteerToMaximum();
    EXPECT_EQ(calc.GetServiceLayout()->GetSurfaceRequest(), nullptr);
}

TEST_F(AirplaneKinematics, TheFactoryBuildsTheAirplaneCalculation) {
    std::unique_ptr<CSODefCalcVehicle> calc = MakeCalcVehicle(*s_b738);
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->GetClassID(), 7);
    EXPECT_STREQ(calc->GetClassName(), "CSODefCalcAirplane");
    CSODefAttrHelicopter wrongKind;
    EXPECT_EQ(MakeCalcVehicleAttrRef(*s_b738, wrongKind), nullptr);
}

TEST_F(AirplaneKinematics, SteeringStateLeadsWithTheGuideAngleOrAppendsTheUnitAngle) {
    CSODefCalcAirplane calc(*s_b738, 1);
    calc.SteerToMaximum();
    std::vector<CQMDiffAngle> angles;
    std::vector<CQM2DPoint> centres;
    SSteeringState state;
    state.angles = &angles;
    state.centres = &centres;
    ASSERT_TRUE(calc.GetSteeringState(state));
    ASSERT_EQ(angles.size(), 1u);
    EXPECT_NEAR(std::fabs(angles[0].GetValue()), 78 * kDeg, 1e-6);
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_NEAR(centres[0].y, 3.3159, 1e-4);

    SCalcCoupling coupling;
    coupling.unitCode = 16;
    calc.SetCoupling(coupling);
    calc.SteerToMaximum();
    angles.clear();
    centres.clear();
    SSteeringState unit;
    unit.angles = &angles;
    unit.centres = &centres;
    ASSERT_TRUE(calc.GetSteeringState(unit));
    ASSERT_EQ(angles.size(), 1u);
    EXPECT_NEAR(angles[0].GetValue(), -78 * kDeg, 1e-6);  // body minus nose gear
    EXPECT_EQ(centres.size(), 1u);
    EXPECT_FALSE(unit.frontWritten);
}

TEST_F(AirplaneKinematics, SideViewPosesStandTheNoseGearOnTheProfile) {
    CSODefCalcAirplane calc(*s_b738, 1);
    std::vector<SPathSegment> ground(1);
    ground.front().InitLine(CQM2DPoint(0.0, 2.0), CQM2DPoint(100.0, 2.0));
    CRadiusSegmentsCalc profile(ground);
    SPathPosition position;
    position.path = &profile;
    position.distance = 30.0;
    ASSERT_TRUE(calc.FollowPathStep(position));
    EXPECT_NEAR(Origin(calc.GetAirplanePose().noseGear).x, 30.0, 1e-9);
    EXPECT_NEAR(Origin(calc.GetAirplanePose().noseGear).z, 2.0, 1e-9);
    EXPECT_NEAR(Origin(calc.GetAirplanePose().body).x, 30.0 - 15.6, 1e-6);
    EXPECT_TRUE(calc.GetAirplanePose().gearGroups.empty());

    CMatrix3D pose(CPoint3D(5.0, 0.0, 1.0));
    ASSERT_TRUE(calc.SetPose(pose));
    EXPECT_NEAR(Origin(calc.GetAirplanePose().body).x, 5.0, 1e-12);
    EXPECT_NEAR(Origin(calc.GetAirplanePose().noseGear).x, 5.0 + 15.6, 1e-6);
    EXPECT_EQ(calc.GetAirplanePose().turnCentre.y, kStraight);
    EXPECT_TRUE(calc.GetAirplanePose().guideMatrix.IsIdentity());
}

}  // namespace
