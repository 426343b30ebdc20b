// Parameter records, clearances and dimension points of the airplane calculation.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/calc/calc_airplane.h"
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

class AirplaneDimensions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_b738 = sample_types::Airplane("737-800").release();
        s_b752 = sample_types::Airplane("757-200").release();
        s_a388 = sample_types::Airplane("A380-800").release();
    }
    static void TearDownTestSuite() {
        delete s_b738;
        delete s_b752;
        delete s_a388;
    }
    static CSODefDataAirplane* s_b738;
    static CSODefDataAirplane* s_b752;
    static CSODefDataAirplane* s_a388;
};

CSODefDataAirplane* AirplaneDimensions::s_b738 = nullptr;
CSODefDataAirplane* AirplaneDimensions::s_b752 = nullptr;
CSODefDataAirplane* AirplaneDimensions::s_a388 = nullptr;

TEST_F(AirplaneDimensions, TheNarrowBodyOffersItsCodesInOrder) {
    CSODefCalcAirplane calc(*s_b738, 1);
    std::vector<SParamRecord> records;
    ASSERT_TRUE(calc.GetParamRecords(records));
    // The sample's jet-blast contours carry style indexes 0 and 1 (15.6 and 22.2 m/s): 12 and 11.
    // The outer engine span puts the engine reference point off the axis: 46; one engine per side:
    // no 50.
    EXPECT_EQ(Codes(records), (std::vector<int>{108, 102, 105, 45,  110, 103, 104, 43,  44,  49,  48,  47, 42,
                                                12,  11,  46,  130, 111, 113, 112, 114, 115, 116, 117, 118}));
    // Clearance kinds: wing tip 1, gear edge 2, everything else 0.
    EXPECT_EQ(CSODefParamList::Find(records, 47).part, 1);
    EXPECT_EQ(CSODefParamList::Find(records, 44).part, 2);
    EXPECT_EQ(CSODefParamList::Find(records, 42).part, 0);
    EXPECT_NEAR(CSODefParamList::Find(records, 108).x, 15.6, 1e-6);
    EXPECT_NEAR(CSODefParamList::Find(records, 44).y, 3.5, 1e-6);
}

TEST_F(AirplaneDimensions, EnginesAndNoseGearDecideTheOptionalCodes) {
    std::unique_ptr<CSODefDataAirplane> built = sample_types::Airplane("A380-800");
    CSODefDataAirplane& data = *built;
    data.m_mainBlock.SetFloat(airplane_main::kEngineReferenceY, 25.7f);
    {
        CSODefCalcAirplane calc(data, 1);
        const std::vector<int> codes = Codes(calc.GetParamRecords());
        // Two engines per side and a reference point off the axis: 46 and 50.
        EXPECT_NE(std::find(codes.begin(), codes.end(), 46), codes.end());
        EXPECT_NE(std::find(codes.begin(), codes.end(), 50), codes.end());
    }
    data.m_mainBlock.SetFloat(airplane_main::kNoseToMainGear, 0.0f);
    data.m_mainBlock.SetByte(airplane_main::kEngineCount, 1);
    CSODefCalcAirplane calc(data, 1);
    const std::vector<int> codes = Codes(calc.GetParamRecords());
    EXPECT_EQ(codes.front(), 107);
    EXPECT_EQ(std::find(codes.begin(), codes.end(), 50), codes.end());

    // Code 50 without its record still answers with the reference point.
    CSODefSxeUserData entry;
    entry.code = 50;
    entry.displayVariant = 4;
    entry.values[0] = 0.5f;
    SCadPlacementRequest request;
    request.entry = &entry;
    ASSERT_TRUE(calc.GetDimensionPoints(request));
    EXPECT_NEAR(request.points[2].y, data.GetRefPointY() + 0.5, 1e-6);
    EXPECT_NEAR(request.points[3].y, -(data.GetRefPointY() + 0.5), 1e-6);
}

TEST_F(AirplaneDimensions, ClearancesByCodeLetterAndEntryValue) {
    struct Row {
        const CSODefDataAirplane* data;
        int code;
        float value;  // FLT_MAX: no entry
        double expected;
    };
    const float none = FLT_MAX;
    const Row rows[] = {
        {s_b738, 43, -1.0f, 3.0},  {s_b738, 44, -1.0f, 3.0},  {s_b738, 47, -1.0f, 8.0},
        {s_b738, 48, -1.0f, 4.5},  {s_b738, 49, -1.0f, 4.5},  {s_b752, 44, -1.0f, 4.5},
        {s_b752, 47, -1.0f, 11.0}, {s_b752, 48, -1.0f, 7.5},  {s_b752, 49, -1.0f, 7.5},
        {s_b738, 47, -2.0f, 0.0},  {s_b738, 47, 12.5f, 12.5}, {s_b738, 47, none, 0.0},
        {s_b738, 44, -3.0f, 3.0},  {s_b738, 44, 2.25f, 2.25}, {s_b738, 42, 5.0f, 0.0},
        {s_b738, 42, -1.0f, 0.0},  {s_b738, 45, -1.0f, 0.0},
    };
    for (const Row& row : rows) {
        CSODefAttrAirplane attr;
        attr.m_noPreset = true;
        if (row.value != none) {
            attr.m_entries.GetOrAdd(row.code).values[0] = row.value;
        }
        CSODefCalcAirplane calc(*row.data, attr);
        EXPECT_DOUBLE_EQ(calc.GetClearance(row.code), row.expected)
            << row.data->GetValue(5, 16) << " code " << row.code << " value " << row.value;
    }
    // Preset 1 asks for the regulation values.
    CSODefCalcAirplane preset(*s_b738, 1);
    EXPECT_EQ(preset.GetClearance(44), 3.0);
    EXPECT_EQ(preset.GetClearance(49), 4.5);
}

TEST_F(AirplaneDimensions, MainGearEdgeStraightAndTurning) {
    CSODefCalcAirplane calc(*s_b738, 1);
    const CSODefSxeUserData& entry = calc.GetAirplaneAttributes().m_entries.Find(44);
    ASSERT_EQ(entry.code, 44);
    ASSERT_EQ(entry.displayVariant, 4);
    SCadPlacementRequest straight;
    straight.entry = &entry;
    straight.point = CQM2DPoint(0.0, kStraight);
    ASSERT_TRUE(calc.GetDimensionPoints(straight));
    EXPECT_NEAR(straight.points[2].x, 0.0, 1e-9);
    EXPECT_NEAR(straight.points[2].y, 6.5, 1e-6);
    EXPECT_NEAR(straight.points[3].y, -6.5, 1e-6);

    // Turning left about the maximum-steering centre: the right side is outside the turn and
    // measured from the outer tyre edge.
    SCadPlacementRequest turning;
    turning.entry = &entry;
    turning.point = CQM2DPoint(0.0, 3.3159);
    ASSERT_TRUE(calc.GetDimensionPoints(turning));
    EXPECT_NEAR(turning.points[2].x, 0.0, 1e-9);
    EXPECT_NEAR(turning.points[2].y, 6.5, 1e-6);
    EXPECT_NEAR(turning.points[3].x, 0.0, 1e-6);
    EXPECT_NEAR(turning.points[3].y, -6.502, 1e-6);

    // An undefined turn centre counts as straight; the placement moves the points.
    SCadPlacementRequest placed;
    placed.entry = &entry;
    placed.placement = CMatrix3D(CPoint3D(10.0, 1.0, 0.0));
    ASSERT_TRUE(calc.GetDimensionPoints(placed));
    EXPECT_NEAR(placed.points[2].x, 10.0, 1e-9);
    EXPECT_NEAR(placed.points[2].y, 7.5, 1e-6);
}

TEST_F(AirplaneDimensions, NoseGearEdgeFollowsTheSteeringAngle) {
    CSODefCalcAirplane calc(*s_b738, 1);
    CSODefSxeUserData entry = calc.GetAirplaneAttributes().m_entries.Find(43);
    ASSERT_EQ(entry.code, 43);
    SCadPlacementRequest request;
    request.entry = &entry;
    request.point = CQM2DPoint(0.0, -25.0);
    ASSERT_TRUE(calc.GetDimensionPoints(request));
    const double a = -std::atan2(15.6, 25.0);
    const double reach = GetNoseGearHalfSpan(*s_b738) + 3.0;
    EXPECT_NEAR(request.points[2].x, 15.6 - std::sin(a) * reach, 1e-5);
    EXPECT_NEAR(request.points[2].y, std::cos(a) * reach, 1e-5);
    EXPECT_NEAR(request.points[3].x, 15.6 + std::sin(a) * reach, 1e-5);

    entry.displayVariant = 2;
    SCadPlacementRequest left;
    left.entry = &entry;
    ASSERT_TRUE(calc.GetDimensionPoints(left));
    EXPECT_EQ(left.points.count(2), 1u);
    EXPECT_EQ(left.points.count(3), 0u);
}

TEST_F(AirplaneDimensions, WingTipEdgesStraightAndTurning) {
    CSODefCalcAirplane calc(*s_b738, 1);
    const double w = s_b738->GetValue(19, 16);
    const double wy = s_b738->GetValue(18, 16);
    CSODefSxeUserData entry = calc.GetAirplaneAttributes().m_entries.Find(47);
    SCadPlacementRequest straight;
    straight.entry = &entry;
    ASSERT_TRUE(calc.GetDimensionPoints(straight));
    EXPECT_NEAR(straight.points[2].x, w, 1e-6);
    EXPECT_NEAR(straight.points[2].y, wy + 8.0, 0.01);
    EXPECT_NEAR(straight.points[3].y, -(wy + 8.0), 0.01);

    // Turning left: the left tip is on the inner side, nearer the centre, and the clearance moves
    // it towards the centre; the right tip moves away.
    const CQM2DPoint centre(0.0, 3.3159);
    SCadPlacementRequest turning;
    turning.entry = &entry;
    turning.point = centre;
    ASSERT_TRUE(calc.GetDimensionPoints(turning));
    CSODefSxeUserData edge;  // code 42: the same edge without clearance
    edge.code = 42;
    edge.displayVariant = 4;
    SCadPlacementRequest bare;
    bare.entry = &edge;
    bare.point = centre;
    ASSERT_TRUE(calc.GetDimensionPoints(bare));
    auto distance = [&centre](const CPoint3D& p) { return std::hypot(p.x - centre.x, p.y - centre.y); };
    // The outline taken for the edge starts 0.1 m outboard of the engine (4.83 m): on the outer
    // side its farthest point from the centre is the tailplane's tip, 19.4 m behind the main gear
    // and 7.175 m out (sqrt(19.4^2 + 10.49^2) = 22.05), farther than the wing tip's trailing corner
    // (3.45 m behind, 17.895 m out: 21.49).
    EXPECT_NEAR(distance(bare.points[3]), 22.05, 0.05);
    EXPECT_NEAR(distance(turning.points[3]) - distance(bare.points[3]), 8.0, 1e-6);
    // On the inner side the edge point (the outline point nearest the centre) moves by the
    // clearance towards the centre, and stops there: the nearest outline point lies less than 8 m
    // from it.
    EXPECT_LT(distance(bare.points[2]), 8.0);
    EXPECT_NEAR(turning.points[2].x, centre.x, 1e-9);
    EXPECT_NEAR(turning.points[2].y, centre.y, 1e-9);

    CSODefSxeUserData plain;
    plain.code = 42;
    plain.displayVariant = 4;
    plain.values[0] = 7.0f;
    SCadPlacementRequest noClearance;
    noClearance.entry = &plain;
    ASSERT_TRUE(calc.GetDimensionPoints(noClearance));
    EXPECT_NEAR(noClearance.points[2].y, wy, 0.01);
}

// Without a stored outline the wing tip at the half wingspan, (w, +-wy) = (-3.45, +-17.895) on the
// narrow body, stands for the edge in a turn as it does straight ahead. Turning left about
// (0, 3.3159), the left tip lies 14.982 m from the centre (hypot(3.45, 14.579)) and the right tip
// 21.490 m; the clearance of 8 m moves the inner tip along that line towards the centre and the
// outer one away from it.
TEST_F(AirplaneDimensions, WingTipEdgesWithoutAStoredOutlineStandAtTheHalfSpan) {
    std::unique_ptr<CSODefDataAirplane> bare = sample_types::Airplane("737-800");
    bare->m_drawings.Clear();
    CSODefCalcAirplane calc(*bare, 1);
    const double w = -3.45;
    const double wy = 17.895;
    const CQM2DPoint centre(0.0, 3.3159);
    struct Case {
        const char* name;
        int code;
        double clearance;
    };
    const Case cases[] = {{"edge alone", 42, 0.0}, {"edge with the clearance", 47, 8.0}};
    for (const Case& c : cases) {
        CSODefSxeUserData entry = calc.GetAirplaneAttributes().m_entries.Find(c.code);
        entry.code = c.code;
        entry.displayVariant = 4;
        for (const bool turning : {false, true}) {
            SCadPlacementRequest request;
            request.entry = &entry;
            if (turning) {
                request.point = centre;
            }
            ASSERT_TRUE(calc.GetDimensionPoints(request)) << c.name;
            const CPoint3D& left = request.points[2];
            const CPoint3D& right = request.points[3];
            if (!turning) {
                EXPECT_NEAR(left.x, w, 1e-5) << c.name;
                EXPECT_NEAR(left.y, wy + c.clearance, 1e-5) << c.name;
                EXPECT_NEAR(right.y, -(wy + c.clearance), 1e-5) << c.name;
                continue;
            }
            const double inner = std::hypot(w - centre.x, wy - centre.y);
            const double outer = std::hypot(w - centre.x, -wy - centre.y);
            EXPECT_NEAR(inner, 14.982, 5e-4);
            EXPECT_NEAR(outer, 21.490, 5e-4);
            const double keep = (inner - c.clearance) / inner;  // share of the way left to the centre
            EXPECT_NEAR(left.x, centre.x + (w - centre.x) * keep, 1e-5) << c.name;
            EXPECT_NEAR(left.y, centre.y + (wy - centre.y) * keep, 1e-5) << c.name;
            const double grow = (outer + c.clearance) / outer;
            EXPECT_NEAR(right.x, centre.x + (w - centre.x) * grow, 1e-5) << c.name;
            EXPECT_NEAR(right.y, centre.y + (-wy - centre.y) * grow, 1e-5) << c.name;
        }
    }
}

// A clearance larger than the inner edge's distance from the turn centre takes the edge to the
// centre and no farther; the outer edge still moves by the full clearance. The clearance of code 47
// is the attribute object's entry value, here 30 m, farther than either tip from the centre.
TEST_F(AirplaneDimensions, TheInnerWingTipClearanceStopsAtTheTurnCentre) {
    std::unique_ptr<CSODefDataAirplane> bare = sample_types::Airplane("737-800");
    bare->m_drawings.Clear();
    struct Case {
        const char* name;
        const CSODefDataAirplane* data;
        double centreY;
    };
    const Case cases[] = {{"stored outline, turning left", s_b738, 10.0},
                          {"stored outline, turning right", s_b738, -10.0},
                          {"no outline, turning left", bare.get(), 10.0},
                          {"no outline, turning right", bare.get(), -10.0}};
    for (const Case& c : cases) {
        CSODefAttrAirplane attr;
        CSODefCalcAirplane calc(*c.data, attr);
        attr.m_entries.GetOrAdd(47).values[0] = 30.0f;
        ASSERT_EQ(calc.GetClearance(47), 30.0) << c.name;

        CSODefSxeUserData bareEdge;
        bareEdge.code = 42;
        bareEdge.displayVariant = 4;
        SCadPlacementRequest edge;
        edge.entry = &bareEdge;
        edge.point = CQM2DPoint(0.0, c.centreY);
        ASSERT_TRUE(calc.GetDimensionPoints(edge)) << c.name;

        CSODefSxeUserData wide = attr.m_entries.Find(47);
        wide.displayVariant = 4;
        SCadPlacementRequest request;
        request.entry = &wide;
        request.point = CQM2DPoint(0.0, c.centreY);
        ASSERT_TRUE(calc.GetDimensionPoints(request)) << c.name;
        const int innerKey = c.centreY > 0.0 ? 2 : 3;
        const int outerKey = c.centreY > 0.0 ? 3 : 2;
        const auto fromCentre = [&c](const CPoint3D& p) { return std::hypot(p.x, p.y - c.centreY); };
        EXPECT_LT(fromCentre(edge.points[innerKey]), 30.0) << c.name;
        EXPECT_NEAR(request.points[innerKey].x, 0.0, 1e-9) << c.name;
        EXPECT_NEAR(request.points[innerKey].y, c.centreY, 1e-9) << c.name;
        EXPECT_NEAR(fromCentre(request.points[outerKey]) - fromCentre(edge.points[outerKey]), 30.0, 1e-6)
            << c.name;
    }
}

TEST_F(AirplaneDimensions, EnginesWingTipsTailAndUserPoints) {
    CSODefCalcAirplane calc(*s_a388, 1);
    CSODefSxeUserData entry;
    entry.code = 111;
    SCadPlacementRequest engines;
    engines.entry = &entry;
    ASSERT_TRUE(calc.GetDimensionPoints(engines));
    ASSERT_EQ(engines.points.size(), 4u);  // two engines per side: keys 8, 9 and 11, 12
    const SAirplaneEngine inner = GetEngine(*s_a388, 1);
    EXPECT_NEAR(engines.points[8].y, (inner.outerY + inner.innerY) / 2, 1e-9);
    EXPECT_NEAR(engines.points[11].y, -(inner.outerY + inner.innerY) / 2, 1e-9);
    EXPECT_NEAR(engines.points[8].x, inner.rearX + 0.75 * (inner.frontX - inner.rearX), 1e-9);
    EXPECT_NEAR(engines.points[9].z, GetEngine(*s_a388, 2).height, 1e-9);

    entry.code = 112;
    SCadPlacementRequest tips;
    tips.entry = &entry;
    ASSERT_TRUE(calc.GetDimensionPoints(tips));
    ASSERT_EQ(tips.points.count(15), 1u);
    EXPECT_NEAR(tips.points[15].z, GetWingTipHeight(*s_a388, 1), 1e-9);
    EXPECT_EQ(tips.points.count(16), GetWingTipHeight(*s_a388, 2) > 0.0 ? 1u : 0u);

    std::unique_ptr<CSODefDataAirplane> lowBuilt = sample_types::Airplane("A380-800");
    CSODefDataAirplane& low = *lowBuilt;
    low.m_secondBlock.SetFloat(airplane_second::kWingTipHeight1, 0.0f);
    CSODefCalcAirplane lowCalc(low, 1);
    SCadPlacementRequest none;
    none.entry = &entry;
    EXPECT_TRUE(lowCalc.GetDimensionPoints(none));
    EXPECT_TRUE(none.points.empty());

    struct Row {
        int code;
        float first;
        float second;
        float third;
        double x;
        double y;
    };
    const double a = GetTailEndX(*s_a388);
    const double t = s_a388->GetValue(17, 16);
    const float unset = FLT_MAX;
    const Row rows[] = {
        {102, 2.0f, unset, unset, a - 2.0, 0.0}, {102, -1.0f, unset, unset, a, 0.0},
        {105, 1.5f, unset, unset, t + 1.5, 0.0}, {116, unset, 3.0f, -2.0f, t - 3.0, -2.0},
        {118, unset, unset, unset, t, 0.0},
    };
    for (const Row& row : rows) {
        CSODefSxeUserData user;
        user.code = row.code;
        user.values = {row.first, row.second, row.third, unset};
        SCadPlacementRequest request;
        request.entry = &user;
        ASSERT_TRUE(calc.GetDimensionPoints(request));
        EXPECT_NEAR(request.points[0].x, row.x, 1e-6) << row.code;
        EXPECT_NEAR(request.points[0].y, row.y, 1e-6) << row.code;
    }

    // Engine points need engines.
    std::unique_ptr<CSODefDataAirplane> gliderBuilt = sample_types::Airplane("A380-800");
    CSODefDataAirplane& glider = *gliderBuilt;
    glider.m_mainBlock.SetByte(airplane_main::kEngineCount, 0);
    CSODefCalcAirplane gliderCalc(glider, 1);
    CSODefSxeUserData engine;
    engine.code = 46;
    engine.displayVariant = 4;
    SCadPlacementRequest request;
    request.entry = &engine;
    EXPECT_FALSE(gliderCalc.GetDimensionPoints(request));
    EXPECT_TRUE(request.points.empty());
}

}  // namespace
