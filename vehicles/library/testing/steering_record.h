// The part record of a trailer's axle group for a steering, laid out as SAxleGroupSteering reads it
// (little-endian; the padding bytes zero): the fixtures of steered trailers store their steering so.
#pragma once

#include <cstring>

#include "vehicles/library/axle_group_steering.h"

inline SSODefPartRecord SteeringPartRecord(const SAxleGroupSteering& steering) {
    SSODefPartRecord record;
    const auto store = [&record](std::size_t offset, const auto& value) {
        std::memcpy(record.bytes.data() + offset, &value, sizeof value);
    };
    store(0, steering.flags);
    store(4, steering.length);
    store(8, steering.fixedValue);
    store(12, steering.referenceX);
    store(16, steering.referenceY);
    store(20, steering.maxAngle);
    return record;
}
