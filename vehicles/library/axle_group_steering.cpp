#include "vehicles/library/axle_group_steering.h"

#include <cstring>

namespace {

constexpr std::size_t kFlagsOffset = 0;
constexpr std::size_t kLengthOffset = 4;
constexpr std::size_t kFixedValueOffset = 8;
constexpr std::size_t kReferenceXOffset = 12;
constexpr std::size_t kReferenceYOffset = 16;
constexpr std::size_t kMaxAngleOffset = 20;

template <class T>
T Load(const SSODefPartRecord& record, std::size_t offset) {
    T value{};
    std::memcpy(&value, record.bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace

SAxleGroupSteering SAxleGroupSteering::FromPartRecord(const SSODefPartRecord& record) {
    SAxleGroupSteering steering;
    steering.flags = Load<std::uint16_t>(record, kFlagsOffset);
    steering.length = Load<float>(record, kLengthOffset);
    steering.fixedValue = Load<float>(record, kFixedValueOffset);
    steering.referenceX = Load<float>(record, kReferenceXOffset);
    steering.referenceY = Load<float>(record, kReferenceYOffset);
    steering.maxAngle = Load<float>(record, kMaxAngleOffset);
    return steering;
}
