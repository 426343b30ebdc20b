// The helicopter calculation: wheeled and skid helicopters, steering, guide points, records and
// presets.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/archive.h"
#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/calc/calc_factory.h"
#include "vehicles/calc/calc_helicopter.h"
#include "vehicles/calc/param_list.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr double kStraight = 9999999999.0;

std::vector<int> Codes(const std::vector<SParamRecord>& records) {
    std::vector<int> codes;
    for (const SParamRecord& r : records) {
        codes.push_back(r.code);
    }
    return codes;
}

TEST(HelicopterCalc, AWheeledHelicopterStandsStraightAndSteersItsNoseWheel) {
    const auto data = sample_types::Helicopter("AW139");
    CSODefCalcHelicopter calc(*data, 1);
    ASSERT_TRUE(data->HasWheels());
    const SHelicopterPose& pose = calc.GetHelicopterPose();
    EXPECT_TRUE(pose.body.IsIdentity());
    EXPECT_NEAR(pose.steeredWheel.GetTranslation().x, 4.27, 1e-6);
    EXPECT_EQ(pose.steeredWheel.GetAngleZ(), 0.0);
    EXPECT_EQ(pose.turnCentre.y, kStraight);
    EXPECT_EQ(calc.GetGuideSettings().guideCode, 40);
    EXPECT_EQ(calc.GetGuideSettings().referenceCode, 50);
    EXPECT_NEAR(pose.guideMatrix.GetTranslation().x, 4.27, 1e-6);
    EXPECT_EQ(Codes(calc.GetParamRecords()), (std::vector<int>{251, 200, 201}));
    EXPECT_EQ(Codes(calc.GetParamValues()), (std::vector<int>{40, 50}));

    calc.SetSteeredWheelAngle(5e-5);
    EXPECT_EQ(calc.GetHelicopterPose().turnCentre.y, kStraight);
    calc.SetSteeredWheelAngle(0.3);
    EXPECT_NEAR(calc.GetHelicopterPose().turnCentre.y, 13.8037, 1e-4);
    EXPECT_NEAR(calc.GetHelicopterPose().steeredWheel.GetAngleZ(), 0.3, 1e-6);
    // The guide point is the steered wheel itself: it turns with it.
    EXPECT_NEAR(calc.GetHelicopterPose().guideMatrix.GetAngleZ(), 0.3, 1e-6);

    // Inside a combination a third guide record faces backwards.
    SCalcCoupling coupling;
    coupling.unitCode = 16;
    calc.SetCoupling(coupling);
    EXPECT_EQ(Codes(calc.GetParamValues()), (std::vector<int>{40, 50, 3}));
    SPartPose part;
    EXPECT_FALSE(calc.GetPose(32, part));
    EXPECT_TRUE(calc.GetPose(16, part));
}

TEST(HelicopterCalc, ASkidHelicopterPlacesOnlyItsBody) {
    const auto data = sample_types::Helicopter("H135");
    CSODefCalcHelicopter calc(*data, 1);
    EXPECT_FALSE(data->HasWheels());
    EXPECT_TRUE(calc.GetHelicopterPose().steeredWheel.IsIdentity());
    EXPECT_EQ(calc.GetGuideSettings().guideCode, 41);
    EXPECT_EQ(calc.GetGuideSettings().referenceCode, 51);
    EXPECT_EQ(Codes(calc.GetParamRecords()), (std::vector<int>{251, 200, 202}));
    calc.SetSteeredWheelAngle(0.3);
    EXPECT_TRUE(calc.GetHelicopterPose().steeredWheel.IsIdentity());

    CMatrix3D m(CPoint3D(3.0, 4.0, 0.0));
    m.RotateZ(0.5);
    ASSERT_TRUE(calc.SolvePose(m, CPoint3D(0.0, 0.0, 0.0), GetUndefinedCentre()));
    EXPECT_TRUE(calc.GetHelicopterPose().steeredWheel.IsIdentity());
    EXPECT_NEAR(calc.GetHelicopterPose().guideMatrix.GetAngleZ(), 0.5, 1e-12);
}

TEST(HelicopterCalc, ATailWheelAndAThirdGroupChangeTheGuide) {
    auto tail = sample_types::Helicopter("AW139");
    tail->m_block.SetFloat(helicopter_block::kSteeredWheelX, -3.0f);
    CSODefCalcHelicopter tailCalc(*tail, 1);
    ASSERT_TRUE(tail->HasWheels());
    EXPECT_EQ(tailCalc.GetGuideSettings().guideCode, 41);
    tailCalc.SetSteeredWheelAngle(0.3);
    EXPECT_LT(tailCalc.GetHelicopterPose().steeredWheel.GetAngleZ(), 0.0);  // steered by the geometry

    auto three = sample_types::Helicopter("AW139");
    three->m_wheelSets.sets.push_back(three->m_wheelSets.sets.back());
    CSODefCalcHelicopter threeCalc(*three, 1);
    EXPECT_FALSE(three->HasWheels());
    EXPECT_TRUE(threeCalc.GetHelicopterPose().steeredWheel.IsIdentity());
    EXPECT_EQ(Codes(threeCalc.GetParamRecords()).back(), 202);
}

// The helicopter's own steering angle is the first of the list, though the input's angle cursor
// starts past it. The body's heading is the location's less that angle (more, backwards), and the
// guide point, the steered wheel 4.27 m ahead, stands on the location.
TEST(HelicopterCalc, PlaceWithDirectionTurnsByTheFirstSteeringAngle) {
    const auto data = sample_types::Helicopter("AW139");
    struct Case {
        const char* name;
        std::vector<CQMDiffAngle> angles;
        bool forward;
        double heading;  // hand computed: -1.0 -+ the first angle
    };
    const Case cases[] = {
        {"one angle forwards", {CQMDiffAngle(0.2)}, true, -1.2},
        {"two angles forwards", {CQMDiffAngle(0.2), CQMDiffAngle(0.5)}, true, -1.2},
        {"two angles backwards", {CQMDiffAngle(0.2), CQMDiffAngle(0.5)}, false, -0.8},
        {"no angle", {}, true, -1.0},
    };
    const std::vector<CQM2DPoint> centres;
    for (const Case& c : cases) {
        CSODefCalcHelicopter calc(*data, 1);
        SSteeringInput input(c.angles, centres);
        ASSERT_TRUE(calc.PlaceWithDirection(c.forward, CQM2DLocation(3.0, 4.0, -1.0), input)) << c.name;
        const SHelicopterPose& pose = calc.GetHelicopterPose();
        EXPECT_NEAR(pose.body.GetAngleZ(), c.heading, 1e-12) << c.name;
        EXPECT_NEAR(pose.steeredWheel.GetTranslation().x, 3.0, 1e-9) << c.name;
        EXPECT_NEAR(pose.steeredWheel.GetTranslation().y, 4.0, 1e-9) << c.name;
    }
}

TEST(HelicopterCalc, UnsupportedSlotsLeaveThePoseAlone) {
    const auto data = sample_types::Helicopter("AW139");
    CSODefCalcHelicopter calc(*data, 1);
    calc.SetSteeredWheelAngle(0.3);
    const double centre = calc.GetHelicopterPose().turnCentre.y;
    CSODefArchive ar;
    EXPECT_FALSE(calc.WritePose(ar));
    EXPECT_TRUE(ar.GetBuffer().empty());
    EXPECT_FALSE(calc.ReadPose(ar, 0));
    // A point path is refused saying why, whatever the path.
    const std::vector<CQM2DPoint> path = {CQM2DPoint(0.0, 0.0), CQM2DPoint(30.0, 0.0)};
    SPathFollowRequest request;
    request.path = &path;
    EXPECT_FALSE(calc.FollowPointPath(request));
    EXPECT_EQ(request.outcome, EStepOutcome::kNoPathFollowing);
    EXPECT_TRUE(IsRefusal(request.outcome));
    EXPECT_FALSE(calc.SetPose(CMatrix3D()));
    EXPECT_EQ(calc.GetHelicopterPose().turnCentre.y, centre);
    EXPECT_TRUE(calc.GetPartMatrix(5).IsIdentity());
    EXPECT_EQ(&calc.GetPartMatrix(2), &calc.GetHelicopterPose().guideMatrix);

    SCadPlacementRequest points;
    CSODefSxeUserData entry;
    entry.code = 200;
    points.entry = &entry;
    points.placement = CMatrix3D(CPoint3D(1.0, 2.0, 0.0));
    ASSERT_TRUE(calc.GetDimensionPoints(points));
    EXPECT_EQ(points.points[0].x, 1.0);
    EXPECT_EQ(points.points[0].y, 2.0);
}

TEST(HelicopterCalc, PresetOneListsAreasAndEntries) {
    const auto data = sample_types::Helicopter("AW139");
    CSODefCalcHelicopter calc(*data, 1);
    const CSODefAttrHelicopter& attr = calc.GetHelicopterAttributes();
    EXPECT_EQ(attr.m_showState, 2);
    ASSERT_EQ(attr.m_areas.size(), 6u);
    for (const SSODefHeliAreaItem& area : attr.m_areas) {
        EXPECT_EQ(area.state, 1);
        EXPECT_EQ(area.styleA.code2, 150);
    }
    EXPECT_EQ(attr.m_entries.Find(251).state, 2);
    EXPECT_EQ(attr.m_entries.Find(200).state, 1);
    EXPECT_EQ(attr.m_entries.Find(201).displayVariant, 1);
    EXPECT_FALSE(attr.m_entries.Contains(202));

    CSODefCalcHelicopter three(*data, 3);
    EXPECT_EQ(three.GetHelicopterAttributes().GetItemStyle(7).colour, 0x008000u);
    EXPECT_TRUE(three.GetHelicopterAttributes().m_areas.empty());
    CSODefCalcHelicopter none(*data, 0);
    EXPECT_TRUE(none.GetHelicopterAttributes().m_entries.GetEntries().empty());

    const CSODefAttrHelicopter readOnly;
    CSODefCalcHelicopter reader(*data, readOnly);
    EXPECT_FALSE(reader.BuildAttributeList(1));
    EXPECT_TRUE(calc.BuildAttributeList(1));

    std::unique_ptr<CSODefCalcVehicle> made = MakeCalcVehicle(*data);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), 57);
}

}  // namespace
