// Dimensions read from the raw blocks of airplane and helicopter data, and the steering record of
// a trailer's axle group.
#include "vehicles/library/vehicle_dimensions.h"

#include <gtest/gtest.h>

#include "vehicles/library/axle_group_steering.h"
#include "vehicles/library/testing/steering_record.h"

namespace {

// An airplane with two engines per side, every decided field holding its own value.
void FillTwoEngineAirplane(CSODefDataAirplane& a) {
    using namespace airplane_main;
    a.m_mainBlock.SetFloat(kNoseGearHalfSpan, 0.55f);
    a.m_mainBlock.SetFloat(kHalfMainGearSpan, 4.47f);
    a.m_mainBlock.SetFloat(kTailEndX, -20.5f);
    a.m_mainBlock.SetFloat(kNoseToMainGearCentre, 15.6f);  // value code 17
    a.m_mainBlock.SetByte(kLayerFlags, 0x03);
    a.m_mainBlock.SetByte(kEngineCount, 2);
    a.m_mainBlock.SetFloat(kEngineReferenceX, 6.0f);
    a.m_mainBlock.SetFloat(kEngineReferenceY, 5.0f);
    a.m_mainBlock.SetFloat(kEngineZoneRadius, 9.0f);
    a.m_mainBlock.SetFloat(kEngineZoneLength, 30.0f);
    const float engines[2][4] = {{6.5f, 4.0f, 8.0f, 4.0f}, {12.0f, 10.5f, 4.0f, 1.0f}};
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t f = 0; f < 4; ++f) {
            a.m_mainBlock.SetFloat(kEngineTable + kEngineRecordSize * (i + 1) + 4 * f, engines[i][f]);
        }
    }
    a.m_secondBlock.SetFloat(airplane_second::kWingTipHeight1, 4.2f);
    a.m_secondBlock.SetFloat(airplane_second::kWingTipHeight2, 4.4f);
    a.m_secondBlock.SetFloat(airplane_second::kEngineHeights + 4, 1.5f);
    a.m_secondBlock.SetFloat(airplane_second::kEngineHeights + 8, 1.9f);
    a.m_secondBlock.SetFloat(airplane_second::kEngineHeights + 12, 7.0f);
    a.m_secondBlock.SetFloat(airplane_second::kTailHeightFull, 12.4f);
    a.m_secondBlock.SetFloat(airplane_second::kTailHeightEmpty, 11.8f);
}

}  // namespace

TEST(VehicleDimensions, AirplaneFieldsComeFromTheirBytes) {
    CSODefDataAirplane a;
    FillTwoEngineAirplane(a);
    EXPECT_EQ(GetNoseGearHalfSpan(a), 0.55f);
    EXPECT_EQ(GetMainGearHalfSpan(a), 4.47f);
    EXPECT_EQ(GetTailEndX(a), -20.5f);
    EXPECT_EQ(GetNoseTipX(a), 15.6f);
    EXPECT_EQ(GetWingTipHeight(a, 1), 4.2f);
    EXPECT_EQ(GetWingTipHeight(a, 2), 4.4f);
    EXPECT_EQ(GetWingTipHeight(a, 3), 0.0);
    EXPECT_TRUE(HasExtraLayer(a));
    EXPECT_EQ(GetEngineZoneRadius(a), 9.0f);
    EXPECT_EQ(GetEngineZoneLength(a), 30.0f);
    EXPECT_EQ(GetEngineReferenceX(a), 6.0f);
    EXPECT_EQ(GetEngineReferenceY(a), 5.0f);
    // Trace heights: the tail between its full-load and empty heights, the wing tips at their
    // heights, the engines about their centre heights by half their width in plan.
    const struct {
        int pair;
        double lower;
        double upper;
    } traces[] = {{0, 11.8, 12.4}, {1, 4.2, 4.2}, {2, 4.4, 4.4}, {3, 0.25, 2.75},
                  {4, 1.15, 2.65}, {5, 0.0, 0.0}, {6, 0.0, 0.0}};
    for (const auto& trace : traces) {
        EXPECT_NEAR(GetTraceHeights(a, trace.pair).lower, trace.lower, 1e-6) << trace.pair;
        EXPECT_NEAR(GetTraceHeights(a, trace.pair).upper, trace.upper, 1e-6) << trace.pair;
    }
    a.m_secondBlock.SetFloat(airplane_second::kTailHeightEmpty, 0.0f);  // none given
    EXPECT_NEAR(GetTraceHeights(a, 0).lower, 12.4, 1e-6);
    EXPECT_NEAR(GetTraceHeights(a, 0).upper, 12.4, 1e-6);

    ASSERT_EQ(GetEngineCount(a), 2);
    const SAirplaneEngine first = GetEngine(a, 1);
    EXPECT_EQ(first.outerY, 6.5f);
    EXPECT_EQ(first.innerY, 4.0f);
    EXPECT_EQ(first.frontX, 8.0f);
    EXPECT_EQ(first.rearX, 4.0f);
    EXPECT_EQ(first.height, 1.5f);
    const SAirplaneEngine second = GetEngine(a, 2);
    EXPECT_EQ(second.outerY, 12.0f);
    EXPECT_EQ(second.height, 1.9f);
    EXPECT_EQ(GetEngine(a, 3).outerY, 0.0);  // beyond the count
    EXPECT_EQ(GetEngine(a, 0).outerY, 0.0);

    // The reference point of the last engine reads the same table: y the outer y of engine c,
    // x interpolated between its front and rear x as ex lies between engine 1's.
    const double t = (first.frontX - GetEngineReferenceX(a)) / (first.frontX - first.rearX);
    EXPECT_DOUBLE_EQ(a.GetRefPointY(), second.outerY);
    EXPECT_DOUBLE_EQ(a.GetRefPointX(), second.frontX - (second.frontX - second.rearX) * t);

    a.m_mainBlock.SetByte(airplane_main::kLayerFlags, 0x02);
    EXPECT_FALSE(HasExtraLayer(a));
    a.m_mainBlock.SetByte(airplane_main::kEngineCount, 9);
    EXPECT_EQ(GetEngineCount(a), 4);  // no more fit into the main block
    EXPECT_EQ(GetEngine(a, 4).height, 0.0);
}

TEST(VehicleDimensions, HelicopterFieldsComeFromTheirBytes) {
    CSODefDataHelicopter h;
    h.m_block.SetFloat(helicopter_block::kSteeredWheelX, -9.5f);
    h.m_block.SetFloat(helicopter_block::kRotorX, 0.25f);
    h.m_block.SetFloat(helicopter_block::kSecondRotorX, -7.5f);
    h.m_block.SetFloat(helicopter_block::kSkidCentreX, 0.75f);
    EXPECT_EQ(GetSteeredWheelX(h), -9.5f);
    EXPECT_EQ(GetRotorX(h), 0.25f);
    EXPECT_EQ(GetSecondRotorX(h), -7.5f);
    EXPECT_EQ(GetSkidCentreX(h), 0.75f);
}

TEST(AxleGroupSteering, ReadsTheTwentyFourBytesOfThePartRecord) {
    SSODefPartRecord record;
    const std::uint8_t bytes[24] = {0x22, 0x00, 0xEE, 0xEE,   // kind 2, bit 5; padding
                                    0x00, 0x00, 0x20, 0x41,   // length 10
                                    0x00, 0x00, 0xC0, 0x3F,   // fixed value 1.5
                                    0x00, 0x00, 0x80, 0xBF,   // reference x -1
                                    0x00, 0x00, 0x00, 0x40,   // reference y 2
                                    0x00, 0x00, 0x00, 0x3F};  // max angle 0.5
    std::copy(std::begin(bytes), std::end(bytes), record.bytes.begin());
    const SAxleGroupSteering steering = SAxleGroupSteering::FromPartRecord(record);
    EXPECT_EQ(steering.GetKind(), SAxleGroupSteering::kDynamicWheelbase);
    EXPECT_EQ(steering.flags & SAxleGroupSteering::kFurtherOption, SAxleGroupSteering::kFurtherOption);
    EXPECT_EQ(steering.flags & SAxleGroupSteering::kFixedValueGiven, 0);
    EXPECT_EQ(steering.length, 10.0f);
    EXPECT_EQ(steering.fixedValue, 1.5f);
    EXPECT_EQ(steering.referenceX, -1.0f);
    EXPECT_EQ(steering.referenceY, 2.0f);
    EXPECT_EQ(steering.maxAngle, 0.5f);

    SSODefPartRecord back = SteeringPartRecord(steering);
    back.bytes[2] = back.bytes[3] = 0xEE;  // padding is not kept
    EXPECT_EQ(back.bytes, record.bytes);
}
