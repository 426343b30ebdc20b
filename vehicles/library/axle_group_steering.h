// SAxleGroupSteering: how the steered wheels of a trailer's axle group follow the group's turn
// centre, read from the 24 bytes of the group's part record (SSODefPartRecord, little-endian).
//
//   byte 0   u16  flags: bits 0-3 steering kind, bit 4 fixedValue given, bit 5 a further option
//   byte 2   2 bytes padding
//   byte 4   f32  length: the dynamic-wheelbase construction's longitudinal distance, m
//   byte 8   f32  fixedValue (valid with flag bit 4)
//   byte 12  f32  referenceX: reference point of the construction, m
//   byte 16  f32  referenceY, m
//   byte 20  f32  maxAngle, rad, carried
#pragma once

#include <cstdint>

#include "vehicles/library/part_records.h"

struct SAxleGroupSteering {
    // Steering kinds (flags & kKindMask); every other value steers by Ackermann.
    static constexpr int kFixed = 0;
    static constexpr int kDynamicWheelbase = 2;
    static constexpr std::uint16_t kKindMask = 0x0F;
    static constexpr std::uint16_t kFixedValueGiven = 0x10;
    static constexpr std::uint16_t kFurtherOption = 0x20;

    std::uint16_t flags = 0;  // see kKindMask and the flag bits
    float length = 0.0f;      // m
    float fixedValue = 0.0f;  // valid with kFixedValueGiven
    float referenceX = 0.0f;  // m
    float referenceY = 0.0f;  // m
    float maxAngle = 0.0f;    // rad, as stored

    int GetKind() const { return flags & kKindMask; }

    static SAxleGroupSteering FromPartRecord(const SSODefPartRecord& record);
};
