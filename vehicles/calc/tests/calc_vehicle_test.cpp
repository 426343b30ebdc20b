#include <gtest/gtest.h>

#include "testing/bounded_walk.h"
#include "vehicles/calc/tests/calc_test_vehicle.h"
#include "vehicles/library/attr_entries.h"

namespace {

struct CalcVehicleTest : ::testing::Test {
    CSODefDataTruck data;
    CSODefAttrTruckAndTrailer attr;
    CTestVehicle calc{data, attr, &attr};
};

std::vector<int> Codes(const std::vector<SParamRecord>& records) {
    std::vector<int> codes;
    for (const SParamRecord& r : records) {
        codes.push_back(r.code);
    }
    return codes;
}

std::vector<int> WalkCodes(CTestVehicle& calc, int kind) {
    std::vector<int> codes;
    const SParamRecord* record = nullptr;
    test_walks::CBoundedWalk walk("the parameter records of kind " + std::to_string(kind));
    for (bool restart = true; walk.Step() && calc.NextParamRecord(restart, kind, record); restart = false) {
        codes.push_back(record->code);
    }
    return codes;
}

}  // namespace

TEST_F(CalcVehicleTest, SingleVehicleYieldsItselfOnce) {
    int cursor = 0;
    CSODefCalcVehicle* unit = nullptr;
    EXPECT_TRUE(calc.NextUnit(cursor, unit));
    EXPECT_EQ(unit, &calc);
    EXPECT_EQ(cursor, 1);
    unit = nullptr;
    EXPECT_FALSE(calc.NextUnit(cursor, unit));
    EXPECT_EQ(unit, nullptr);
}

TEST_F(CalcVehicleTest, ParamRecordWalkFiltersByKind) {
    for (int code : {1, 13, 9, 20, 30, 72, 80, 100, 111, 0, 51}) {
        calc.values.push_back({code, 16, 0.0f, 0.0f});
    }
    struct Row {
        const char* name;
        int kind;
        std::vector<int> codes;
    };
    const Row rows[] = {
        {"kind 0 drops 20, 80, 81, 111", 0, {13, 72, 0, 51}},
        {"kind 1 drops 71 to 75", 1, {13, 20, 80, 111, 0, 51}},
        {"kind 2 gives every listed code in order", 2, {13, 20, 72, 80, 111, 0, 51}},
        {"kind 4 gives code 13 only", 4, {13}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WalkCodes(calc, row.kind), row.codes) << row.name;
    }
    EXPECT_EQ(calc.valueFills, 1);  // filled once, then kept

    calc.values = {{20, 16, 0.0f, 0.0f}, {1, 16, 0.0f, 0.0f}};
    calc.SetCoupling({});
    EXPECT_TRUE(WalkCodes(calc, 4).empty());  // kind 4 without code 13: nothing after the scan
}

TEST_F(CalcVehicleTest, EmptyValueListIsAskedForAgain) {
    EXPECT_TRUE(calc.GetParamValues().empty());
    EXPECT_TRUE(calc.GetParamValues().empty());
    EXPECT_EQ(calc.valueFills, 2);
}

TEST_F(CalcVehicleTest, RecordListMergesTheStoredRecords) {
    calc.records = {{7, 16, 1.0f, 1.0f}, {12, 16, 2.0f, 2.0f}};
    data.ParamRecords() = {SSODefParamRecord{12, 0x23, {}, 5.0f, 6.0f},
                           SSODefParamRecord{40, 1, {}, 7.0f, 8.0f}};
    const std::vector<SParamRecord>& records = calc.GetParamRecords();
    EXPECT_EQ(Codes(records), (std::vector<int>{7, 12, 40}));
    EXPECT_EQ(records[1].part, 3);  // low five bits of the stored flags
    EXPECT_EQ(records[1].x, 5.0f);
    EXPECT_EQ(calc.FindParamRecord(40).y, 8.0f);
    EXPECT_EQ(calc.FindParamRecord(99).code, 0);
    // The position lookup and the indexed lookup find the same record; a missing code is the end.
    for (const int code : {7, 12, 40, 0, 99, -1, 70000}) {
        const auto position = calc.FindParamRecordByCode(code);
        const SParamRecord& found = calc.FindParamRecord(code);
        if (found.code == 0) {
            EXPECT_EQ(position, records.end()) << code;
        } else {
            ASSERT_NE(position, records.end()) << code;
            EXPECT_EQ(&*position, &found) << code;
        }
    }

    // A new coupling empties both lists; they are rebuilt on the next request.
    calc.records = {{3, 16, 0.0f, 0.0f}};
    calc.SetCoupling({32, nullptr, nullptr});
    EXPECT_EQ(calc.GetCoupling().unitCode, 32);
    EXPECT_EQ(Codes(calc.GetParamRecords()), (std::vector<int>{3, 12, 40}));
}

TEST_F(CalcVehicleTest, OffsetReferencePointMovesAwayFromTheAxis) {
    struct Row {
        const char* name;
        SParamRecord record;
        double offset;
        double x;
        double y;
    };
    const Row rows[] = {
        {"lateral code on the right side", {15, 16, 3.0f, -1.2f}, 0.5, 3.0, -1.7},
        {"lateral code on the axis counts as left", {72, 16, 1.0f, 0.0f}, 0.5, 1.0, 0.5},
        {"longitudinal code behind the reference point", {18, 16, -2.0f, 0.0f}, 0.5, -2.5, 0.0},
        {"longitudinal code ahead", {80, 16, 4.0f, 1.0f}, 0.5, 4.5, 1.0},
        {"other code unchanged", {13, 16, 3.0f, -1.2f}, 0.5, 3.0, -1.2},
    };
    for (const Row& row : rows) {
        calc.values = {row.record};
        calc.SetCoupling({});
        calc.GetOwnGuideSettings().referenceCode = row.record.code;
        calc.GetOwnGuideSettings().offset = static_cast<float>(row.offset);
        const CQM2DPoint point = calc.GetOffsetReferencePoint();
        EXPECT_NEAR(point.x, row.x, 1e-6) << row.name;
        EXPECT_NEAR(point.y, row.y, 1e-6) << row.name;
        EXPECT_TRUE(point.IsDefined()) << row.name;
    }
    calc.GetOwnGuideSettings().referenceCode = 99;  // missing record: no shift, (0, 0)
    EXPECT_EQ(calc.GetOffsetReferencePoint().x, 0.0);
    EXPECT_EQ(calc.GetOffsetReferencePoint().y, 0.0);
}

TEST_F(CalcVehicleTest, GuidePointAndUnitFollowTheGuideCode) {
    calc.values = {{11, 16, 9.0f, 0.0f}, {15, 16, 3.0f, 1.0f}, {42, 16, -6.0f, 0.5f}};
    SGuidePointSettings& guide = calc.GetOwnGuideSettings();
    guide.referenceCode = 15;
    guide.offset = 0.25f;

    guide.guideCode = 11;  // an offset guide code takes the shifted reference point
    EXPECT_DOUBLE_EQ(calc.GetGuidePoint().y, 1.25);
    guide.guideCode = 42;  // any other code takes its own record
    EXPECT_DOUBLE_EQ(calc.GetGuidePoint().x, -6.0);
    EXPECT_EQ(calc.GetGuideRecord().code, 42);
    EXPECT_EQ(calc.GetGuideSettingsRecord().code, 15);

    // A reversed guide code belongs to the rear-most part.
    calc.rearMostPart = 19;
    EXPECT_EQ(calc.GetGuideUnitCode(), 19);
    calc.answersQueries = false;
    EXPECT_EQ(calc.GetGuideUnitCode(), 0);
    guide.guideCode = 11;
    EXPECT_EQ(calc.GetGuideUnitCode(), 16);

    // A combination's settings record replaces the own one until reset.
    SGuidePointSettings shared;
    shared.guideCode = 15;
    calc.SetActiveGuideSettings(&shared);
    EXPECT_EQ(calc.GetGuideRecord().code, 15);
    calc.SetActiveGuideSettings(nullptr);
    EXPECT_EQ(calc.GetGuideRecord().code, 11);
}

TEST_F(CalcVehicleTest, ActiveDimensionsCopyShownEntriesOnly) {
    CSODefSxeUserDataList out;
    attr.m_entries.GetOrAdd(5).state = 1;
    EXPECT_FALSE(calc.GetActiveDimensions(out));  // nothing shown and out was empty
    out.GetOrAdd(9);
    EXPECT_TRUE(calc.GetActiveDimensions(out));  // out already held an entry

    CSODefSxeUserData& shown = attr.m_entries.GetOrAdd(7);
    shown.state = 2;
    shown.text = "new";
    out.GetOrAdd(7).text = "old";
    EXPECT_TRUE(calc.GetActiveDimensions(out));
    EXPECT_EQ(out.Find(7).text, "new");
    EXPECT_FALSE(out.Contains(5));
}

TEST_F(CalcVehicleTest, SurfaceHeightsFillMissingValues) {
    struct Row {
        const char* name;
        std::vector<SSurfaceHeight> given;
        std::vector<double> filled;
        bool complete;
    };
    const Row rows[] = {
        {"all present", {{1.0, true}, {2.0, true}, {3.0, true}}, {1.0, 2.0, 3.0}, true},
        {"all missing take the default",
         {{0.0, false}, {0.0, false}, {0.0, false}},
         {-4.0, -4.0, -4.0},
         false},
        {"second missing takes the first present",
         {{1.5, true}, {0.0, false}, {3.0, true}},
         {1.5, 1.5, 3.0},
         false},
        {"first missing takes a later present one",
         {{0.0, false}, {0.0, false}, {2.5, true}},
         {2.5, 2.5, 2.5},
         false},
    };
    calc.gearPoints = {{0, 0}, {1, 0}, {2, 0}};
    for (const Row& row : rows) {
        CTestPlacementRequest request;
        request.heights = row.given;
        std::vector<SSurfaceHeight> heights;
        bool complete = !row.complete;
        EXPECT_EQ(calc.FillSurfaceHeights(heights, request, calc.gearPoints, -4.0, &complete), row.complete)
            << row.name;
        EXPECT_EQ(complete, row.complete) << row.name;
        EXPECT_EQ(calc.IsUnplaced(), !row.complete) << row.name;
        ASSERT_EQ(heights.size(), 3u) << row.name;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(heights[i].height, row.filled[i]) << row.name << " " << i;
            EXPECT_EQ(heights[i].present, row.given[i].present) << row.name << " keeps the mark";
        }
    }
}

TEST_F(CalcVehicleTest, PlacementRequestsCanBeSkipped) {
    calc.gearPoints = {{0, 0}, {5, 0}, {10, 0}};
    CTestPlacementRequest request;
    request.refuseFromX = 4.0;
    const CMatrix3D placement;
    EXPECT_FALSE(calc.CheckPlacement(request, placement));
    EXPECT_TRUE(calc.IsUnplaced());
    EXPECT_EQ(calc.pointsTested, 2);  // stops at the first refused point

    request.skipped = true;
    EXPECT_TRUE(calc.CheckPlacement(request, placement));
    EXPECT_FALSE(calc.IsUnplaced());
    EXPECT_EQ(calc.pointsTested, 2);

    request.heights = {{1.0, true}};
    EXPECT_TRUE(calc.PlaceByRequest(0.0, request, placement));  // skipped: no heights asked
    request.skipped = false;
    EXPECT_FALSE(calc.PlaceByRequest(0.0, request, placement));
    EXPECT_TRUE(calc.IsUnplaced());
}

TEST_F(CalcVehicleTest, StraightenStandsTheFrontAxleAtTheCharacteristicLength) {
    calc.frontAxleX = 6.5;
    CMatrix3D pose;
    pose.Translate(100.0, 3.0, 2.0);
    ASSERT_TRUE(calc.StraightenOnPose(pose));
    EXPECT_NEAR(calc.frontAxle.x, 106.5, 1e-9);
    EXPECT_NEAR(calc.frontAxle.y, 2.0, 1e-9);  // the side view's second coordinate is the height
    EXPECT_NEAR(calc.frontAxle.heading, 0.0, 1e-12);

    // A pitched pose gives a sloping ground line through it.
    CMatrix3D pitched = pose;
    pitched.RotateY(-0.1);
    ASSERT_TRUE(calc.StraightenOnPose(pitched));
    EXPECT_NEAR(calc.frontAxle.x, 100.0 + 6.5 * std::cos(0.1), 1e-9);
    EXPECT_NEAR(calc.frontAxle.y, 2.0 + 6.5 * std::sin(0.1), 1e-9);
    EXPECT_NEAR(calc.frontAxle.heading, 0.1, 1e-9);
    calc.stepFails = true;
    EXPECT_FALSE(calc.StraightenOnPose(pose));

    CSODefCalcVehicle& base = calc;
    EXPECT_EQ(base.GetAttributes(), &attr);
    EXPECT_EQ(base.GetModifiableAttributes(), &attr);
}
