#include <gtest/gtest.h>

#include <cmath>

#include "geometry/archive.h"
#include "vehicles/calc/calc_trailer.h"
#include "vehicles/calc/calc_truck.h"
#include "vehicles/calc/testing/ground_vehicle_fixtures.h"

namespace {

using ground_fixture::MakeTruck;
using ground_fixture::MakeTwoAxleTruck;
using ground_fixture::Translation;
using ground_fixture::WheelSet;

double Heading(const CMatrix3D& matrix) {
    return matrix.GetAngleZ();
}

TEST(Truck, SteersItsWheelsAboutTheCentreOnTheRearAxle) {
    auto data =
        MakeTruck(4.0, {WheelSet(4.0, 1.0), WheelSet(4.0, -1.0)}, {WheelSet(0.0, 1.0)}, {WheelSet(0.0, 0.9)});
    CSODefCalcTruck truck(*data, 1);

    truck.PoseWithSteeringAngle(0.3);
    const STruckPose& pose = truck.GetTruckPose();
    EXPECT_EQ(pose.centre.x, 0.0);
    EXPECT_NEAR(pose.centre.y, 12.9309, 1e-4);
    ASSERT_EQ(pose.frontWheels.size(), 2u);
    EXPECT_NEAR(Heading(pose.frontWheels[0]), 0.32349, 1e-5);
    EXPECT_NEAR(pose.frontWheels[0](0, 3), 4.0, 1e-12);
    EXPECT_NEAR(pose.frontWheels[0](1, 3), 1.0, 1e-12);
    // A steered rear wheel on the centre's axle line stays straight; list 2 gets no matrices.
    ASSERT_EQ(pose.rearWheels.size(), 1u);
    EXPECT_EQ(Heading(pose.rearWheels[0]), 0.0);

    truck.PoseWithSteeringAngle(5e-5);
    EXPECT_EQ(truck.GetTruckPose().centre.y, 9999999999.0);
    EXPECT_EQ(Heading(truck.GetTruckPose().frontWheels[0]), 0.0);

    // A centre between the axis and the wheel turns the wheel the other way.
    truck.SolveWheelPoses(CMatrix3D(), CPoint3D(), CQM2DPoint(0.0, 0.8));
    EXPECT_NEAR(Heading(truck.GetTruckPose().frontWheels[0]), -1.52084, 1e-5);
}

TEST(Truck, KeepsThePlacementHeightAndPlacesItsPoint) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    truck.SolveWheelPoses(Translation(0.0, 0.0, 2.0), CPoint3D(), CQM2DPoint(0.0, 9999999999.0));
    EXPECT_EQ(truck.GetTruckPose().body(2, 3), 2.0);

    SSteeringInput straight;
    ASSERT_TRUE(truck.PlaceAtLocation(CQM2DLocation(10.0, 5.0, 0.5), CQM2DPoint(4.0, 0.0), 16, straight));
    const CPoint3D front = truck.GetTruckPose().body.TransformPoint(CPoint3D(4.0, 0.0, 0.0));
    EXPECT_NEAR(front.x, 10.0, 1e-12);
    EXPECT_NEAR(front.y, 5.0, 1e-12);
    EXPECT_NEAR(Heading(truck.GetTruckPose().body), 0.5, 1e-12);
}

TEST(Truck, PlacingBackwardsMirrorsAngleCentreAndGuidePoint) {
    auto data = MakeTwoAxleTruck();
    data->m_dimensions.SetFloat(12, 1.0f);  // d4: the lateral offset of codes 74 and 75
    CSODefCalcTruck truck(*data, 1);
    truck.GetOwnGuideSettings().guideCode = 74;
    truck.GetOwnGuideSettings().referenceCode = 74;
    const std::vector<CQMDiffAngle> angles = {CQMDiffAngle(0.2)};
    const std::vector<CQM2DPoint> centres = {CQM2DPoint(0.0, 20.0)};

    SSteeringInput forward(angles, centres);
    ASSERT_TRUE(truck.PlaceWithDirection(true, CQM2DLocation(0.0, 0.0, 0.0), forward));
    EXPECT_NEAR(Heading(truck.GetTruckPose().body), -0.2, 1e-12);
    EXPECT_EQ(truck.GetTruckPose().centre.y, 20.0);
    const CPoint3D guide = truck.GetTruckPose().body.TransformPoint(CPoint3D(4.0, 1.0, 0.0));
    EXPECT_NEAR(guide.x, 0.0, 1e-12);
    EXPECT_NEAR(guide.y, 0.0, 1e-12);

    SSteeringInput backward(angles, centres);
    ASSERT_TRUE(truck.PlaceWithDirection(false, CQM2DLocation(0.0, 0.0, 0.0), backward));
    EXPECT_NEAR(Heading(truck.GetTruckPose().body), 0.2, 1e-12);
    EXPECT_EQ(truck.GetTruckPose().centre.y, -20.0);
    const CPoint3D mirrored = truck.GetTruckPose().body.TransformPoint(CPoint3D(4.0, -1.0, 0.0));
    EXPECT_NEAR(mirrored.x, 0.0, 1e-12);
    EXPECT_NEAR(mirrored.y, 0.0, 1e-12);
}

TEST(Truck, GuideMatrixOnlyForItsOwnUnitCode) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    // Stand-alone: the value records carry unit code 0 and the guide point (code 60) is posed.
    EXPECT_NEAR(truck.GetTruckPose().guide(0, 3), 4.0, 1e-6);
    // A guide code whose record belongs to another unit code (62 is always stored under 0).
    SCalcCoupling coupling;
    coupling.unitCode = 16;
    truck.SetCoupling(coupling);
    truck.GetOwnGuideSettings().guideCode = 62;
    truck.PoseWithSteeringAngle(0.0);
    EXPECT_TRUE(truck.GetTruckPose().guide.IsIdentity());
}

TEST(Truck, ReadsAndWritesItsPoseRecord) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    truck.SolveWheelPoses(CQM2DLocation(3.5, -2.25, 0.75).GetMatrix(), CPoint3D(), CQM2DPoint(0.0, 12.5));
    CSODefArchive archive;
    ASSERT_TRUE(truck.WritePose(archive));

    CSODefCalcTruck copy(*data, 1);
    CSODefArchive reader;
    reader.SetBuffer(archive.GetBuffer().data(), archive.GetBuffer().size());
    ASSERT_TRUE(copy.ReadPose(reader, 0));
    EXPECT_NEAR(copy.GetTruckPose().body(0, 3), 3.5, 1e-6);
    EXPECT_NEAR(copy.GetTruckPose().body(1, 3), -2.25, 1e-6);
    EXPECT_NEAR(Heading(copy.GetTruckPose().body), 0.75, 1e-6);
    EXPECT_NEAR(copy.GetTruckPose().centre.y, 12.5, 1e-6);

    CSODefArchive empty;
    EXPECT_FALSE(copy.ReadPose(empty, 0));
}

TEST(Truck, AnswersItsPartsAndQueries) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    SPartPose pose;
    EXPECT_FALSE(truck.GetPose(0, pose));
    EXPECT_TRUE(truck.GetPose(16, pose));
    EXPECT_EQ(pose.axles.size(), 2u);

    std::vector<SPartTransform> transforms;
    ASSERT_TRUE(truck.GetPartTransforms(transforms));
    ASSERT_EQ(transforms.size(), 1u);
    EXPECT_EQ(transforms[0].part, 0);

    SCalcQuery query;
    query.what = SCalcQuery::kFrontAxleX;
    ASSERT_TRUE(truck.QueryInfo(query));
    EXPECT_EQ(query.value, 4.0);
    query.what = SCalcQuery::kUnitByCode;
    EXPECT_FALSE(truck.QueryInfo(query));
    EXPECT_TRUE(truck.GetPartMatrix(3).IsIdentity());
    EXPECT_NEAR(truck.GetPartMatrix(4)(0, 3), -1.0, 1e-12);
    EXPECT_NEAR(truck.GetPartMatrix(4)(2, 3), 0.6, 1e-6);
}

TEST(Truck, RestoresOnlyFromASavedRecordOfItsPart) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    truck.PoseWithSteeringAngle(0.3);
    std::vector<SSavedPartPose> saved(1);
    saved[0].part = 32;
    saved[0].plan = Translation(7.0, 0.0, 0.0);
    EXPECT_FALSE(truck.RestorePose(&saved));
    EXPECT_EQ(truck.GetTruckPose().frontWheels.size(), 2u);
    EXPECT_EQ(truck.GetTruckPose().body(0, 3), 0.0);

    saved[0].part = 16;
    ASSERT_TRUE(truck.RestorePose(&saved));
    EXPECT_EQ(truck.GetTruckPose().body(0, 3), 7.0);
    EXPECT_TRUE(truck.GetTruckPose().frontWheels.empty());
    EXPECT_EQ(truck.GetTruckPose().centre.y, 9999999999.0);
}

// --- Presets and parameter lists -----------------------------------------------------------------

TEST(TruckParameters, RecordsAndValues) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    std::vector<SParamRecord> records;
    truck.GetParamRecords(records);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].code, 326);
    EXPECT_EQ(records[0].x, 4.0f);
    EXPECT_EQ(records[1].code, 302);
    EXPECT_EQ(records[2].code, 301);
    EXPECT_EQ(records[3].code, 303);

    auto noFront = MakeTruck(4.0, {}, {WheelSet(0.0, 1.0)});
    CSODefCalcTruck withoutFront(*noFront, 1);
    records.clear();
    withoutFront.GetParamRecords(records);
    EXPECT_EQ(records[0].x, -4.0f);

    auto hasCode = [](const std::vector<SParamRecord>& values, int code) {
        return CSODefParamList::Find(values, code).code == code;
    };
    EXPECT_TRUE(hasCode(truck.GetParamValues(), 62));
    SCalcCoupling coupling;
    coupling.unitCode = 16;
    truck.SetCoupling(coupling);
    EXPECT_FALSE(hasCode(truck.GetParamValues(), 62));
    EXPECT_EQ(CSODefParamList::Find(truck.GetParamValues(), 60).part, 16);
}

TEST(TruckPresets, FillTheAttributeObject) {
    auto data = MakeTwoAxleTruck();
    CSODefAttrTruckAndTrailer attr;
    CSODefCalcTruck truck(*data, attr);
    ASSERT_TRUE(attr.m_entries.Contains(326));  // preset 1 of a fresh attribute object
    EXPECT_EQ(attr.m_displayMode, 1);
    EXPECT_EQ(attr.m_showState, 2);
    EXPECT_EQ(attr.m_entries.Find(326).state, 2);
    EXPECT_FLOAT_EQ(attr.m_entries.Find(326).label.size, 0.02f);
    EXPECT_EQ(attr.m_entries.Find(302).state, 1);
    EXPECT_EQ(attr.m_entries.Find(301).state, 1);
    EXPECT_EQ(attr.m_entries.Find(302).subItemStyles.at(3).code2, 150);
    EXPECT_EQ(attr.GetItemStyle(3).colour, 0x00FFFFu);

    truck.ApplyPreset(3);
    EXPECT_EQ(attr.m_display.style.colour, 0xFF0000u);
    EXPECT_EQ(attr.GetItemStyle(7).colour, 0x008000u);
    EXPECT_TRUE(attr.m_entries.GetEntries().empty());

    truck.ApplyPreset(4);
    EXPECT_EQ(attr.m_displayMode, 3);
    ASSERT_TRUE(attr.m_entries.Contains(303));
    EXPECT_EQ(attr.m_entries.Find(303).state, 1);
    EXPECT_FALSE(attr.m_entries.Contains(326));

    truck.ApplyPreset(9);
    EXPECT_EQ(attr.m_displayMode, 0);
    EXPECT_TRUE(attr.GetItemStyles().empty());
    EXPECT_TRUE(attr.m_entries.GetEntries().empty());
}

TEST(TruckPresets, AttributeListFollowsTheRecords) {
    auto data = MakeTwoAxleTruck();
    CSODefAttrTruckAndTrailer attr;
    CSODefCalcTruck truck(*data, attr);
    attr.m_entries.RemoveEntry(302);
    attr.m_entries.GetOrAdd(100);
    ASSERT_TRUE(truck.BuildAttributeList(0));
    EXPECT_FALSE(attr.m_entries.Contains(302));
    EXPECT_FALSE(attr.m_entries.Contains(100));
    ASSERT_TRUE(truck.BuildAttributeList(1));
    ASSERT_TRUE(attr.m_entries.Contains(302));
    EXPECT_EQ(attr.m_entries.Find(302).state, 1);

    const CSODefAttrTruckAndTrailer& readOnly = attr;
    CSODefCalcTruck reader(*data, readOnly);
    EXPECT_FALSE(reader.BuildAttributeList(1));
}

TEST(TrailerPresets, PresetFourOnlyResetsAndUnknownEntriesGo) {
    auto data = ground_fixture::MakeDrawbarTrailer();
    CSODefAttrTruckAndTrailer attr;
    CSODefCalcTrailer trailer(*data, attr);
    EXPECT_EQ(attr.m_showState, 2);
    trailer.ApplyPreset(4);
    EXPECT_EQ(attr.m_displayMode, 0);
    EXPECT_TRUE(attr.GetItemStyles().empty());

    attr.m_entries.GetOrAdd(100);
    attr.m_entries.GetOrAdd(302);
    ASSERT_TRUE(trailer.BuildAttributeList(0));
    EXPECT_FALSE(attr.m_entries.Contains(100));
    EXPECT_TRUE(attr.m_entries.Contains(302));
}

}  // namespace

namespace {

// Ground whose height rises 0.1 per metre of x; points beyond x = limit are refused or have none.
class CSlopedGround : public IPlacementRequest {
public:
    explicit CSlopedGround(double limit) : m_limit(limit) {}
    void GetHeights(const std::vector<CPoint2D>& points, std::vector<SSurfaceHeight>& heights) override {
        heights.clear();
        for (const CPoint2D& p : points) {
            heights.push_back(SSurfaceHeight{0.1 * p.x, p.x <= m_limit});
        }
    }
    bool TestPoint(const CPoint2D& point) override {
        tested.push_back(point);
        return point.x <= m_limit;
    }
    bool IsSkipped() override { return false; }

    std::vector<CPoint2D> tested;

private:
    double m_limit;
};

TEST(TruckSurface, TiltsOntoTheGroundUnderItsAxles) {
    auto data = MakeTwoAxleTruck();
    CSODefCalcTruck truck(*data, 1);
    CSlopedGround ground(100.0);
    ASSERT_TRUE(truck.CheckGearPoints(ground, CMatrix3D()));
    ASSERT_EQ(ground.tested.size(), 3u);
    EXPECT_DOUBLE_EQ(ground.tested[0].x, 4.0);
    EXPECT_NEAR(ground.tested[1].y, 1.15, 1e-6);  // half the width of axle list 2
    EXPECT_NEAR(ground.tested[2].y, -1.15, 1e-6);

    ASSERT_TRUE(truck.PlaceOnSurface(ground, 0.0, CMatrix3D()));
    const CMatrix3D& body = truck.GetTruckPose().body;
    EXPECT_NEAR(body.TransformPoint(CPoint3D(4.0, 0.0, 0.0)).z, 4.0 * std::sin(std::atan(0.1)), 1e-9);
    EXPECT_NEAR(body.TransformPoint(CPoint3D(0.0, 0.0, 0.0)).z, 0.0, 1e-9);

    // The front axle's point has no height and is refused: still placed, on the filled height.
    CSlopedGround shortGround(2.0);
    EXPECT_FALSE(truck.CheckGearPoints(shortGround, CMatrix3D()));
    EXPECT_EQ(shortGround.tested.size(), 1u);
    EXPECT_FALSE(truck.PlaceOnSurface(shortGround, 0.0, CMatrix3D()));
    EXPECT_TRUE(truck.IsUnplaced());
}

// Ground crowned along the x axis: its height rises 0.1 per metre away from y 0.
class CCrownedGround : public IPlacementRequest {
public:
    void GetHeights(const std::vector<CPoint2D>& points, std::vector<SSurfaceHeight>& heights) override {
        heights.clear();
        for (const CPoint2D& p : points) {
            heights.push_back(SSurfaceHeight{0.1 * std::abs(p.y), true});
        }
    }
    bool TestPoint(const CPoint2D&) override { return true; }
    bool IsSkipped() override { return false; }
};

TEST(TruckSurface, AllWheelsOnOneLineLeaveThePitchLevel) {
    // Front point and rear line share x 0: no lever arm to pitch by, so the truck is not stood on
    // end however the heights under them differ.
    auto data = MakeTruck(4.0, {}, {WheelSet(0.0, 1.0), WheelSet(0.0, -1.0)});
    CSODefCalcTruck truck(*data, 1);
    CCrownedGround ground;
    ASSERT_TRUE(truck.PlaceOnSurface(ground, 0.0, CMatrix3D()));
    const CMatrix3D& body = truck.GetTruckPose().body;
    const CPoint3D origin = body.TransformPoint(CPoint3D(0.0, 0.0, 0.0));
    const CPoint3D ahead = body.TransformPoint(CPoint3D(1.0, 0.0, 0.0));
    EXPECT_NEAR(ahead.z, origin.z, 1e-9);
    EXPECT_NEAR(ahead.x - origin.x, 1.0, 1e-9);
}

TEST(TrailerSurface, TiltsTheLastGroupOntoTheGround) {
    auto data = ground_fixture::MakeDrawbarTrailer();
    CSODefCalcTrailer trailer(*data, 1);
    CSlopedGround ground(100.0);
    ASSERT_TRUE(trailer.PlaceOnSurface(ground, 0.0, CMatrix3D()));
    // The last group's plan rests on the sloped ground: its axle line at x -4 lies at height -0.4.
    const CMatrix3D& plan = trailer.GetGroups()[1].plan();
    EXPECT_NEAR(plan.TransformPoint(CPoint3D(-4.0, 0.0, 0.0)).z, -0.4, 1e-6);
}

}  // namespace
