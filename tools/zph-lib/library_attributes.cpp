#include "tools/zph-lib/library_attributes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "tools/zph-lib/definition_builder.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/writer/library_writer.h"

namespace {

constexpr int kText = 1;
constexpr int kNumber = 2;
constexpr int kPart = vehicle_part::kSingleVehicle;

// Metres with two decimals, whatever the process locale.
std::string Metres(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

float DoorFloat(const SSODefLabelledItem& door, std::size_t offset) {
    float value = 0.0f;
    std::memcpy(&value, door.bytes.data() + offset, sizeof value);
    return value;
}

std::string LocalisedText(int textId) {
    return "##" + std::to_string(textId);
}

}  // namespace

const std::vector<SAttributeDeclaration>& AttributeDeclarations() {
    namespace a = library_attribute;
    static const std::vector<SAttributeDeclaration> declarations = {
        {a::kAirplaneName, kText, "Name"},
        {a::kAirplaneSeries, kText, "Series"},
        {a::kOverallLength, kNumber, "Overall length"},
        {a::kWingspan, kNumber, "Wingspan"},
        {a::kMainGearWheelSpan, kNumber, "Main gear wheel span"},
        {a::kCockpitToMainGear, kNumber, "Cockpit to main gear"},
        {a::kWheelbase, kNumber, "Wheelbase"},
        {a::kOuterEngineSpan, kNumber, "Outer engine span"},
        {a::kTailHeightMax, kNumber, "Tail height, maximum"},
        {a::kOuterWingRadiusMin, kNumber, "Outer wing radius, minimum"},
        {a::kTurningRadiusMin, kNumber, "Turning radius, minimum"},
        {a::kIdleImpact56, kNumber, "Idle impact length (56 km/h)"},
        {a::kIdleImpact80, kNumber, "Idle impact length (80 km/h)"},
        {a::kBreakAwayImpact56, kNumber, "Break away impact length (56 km/h)"},
        {a::kBreakAwayImpact80, kNumber, "Break away impact length (80 km/h)"},
        {a::kNoseToForwardDoor, kNumber, "Nose to forward door center"},
        {a::kDoorHeightMin, kNumber, "Door height, minimum"},
        {a::kDoorHeightMax, kNumber, "Door height, maximum"},
        {a::kAirplaneMaker, CSODefLibraryWriter::kLocalisedTextType, "Manufacturer"},
        {a::kTakeOffImpact56, kNumber, "Take off impact length (56 km/h)"},
        {a::kTakeOffImpact80, kNumber, "Take off impact length (80 km/h)"},
        {a::kHelicopterMaker, CSODefLibraryWriter::kLocalisedTextType, "Manufacturer"},
        {a::kHelicopterName, kText, "Name"},
    };
    return declarations;
}

AttributeValues AirplaneAttributes(const CSODefDataAirplane& airplane, int makerTextId) {
    namespace a = library_attribute;
    AttributeValues values = {
        {a::kAirplaneName, airplane.m_objectInfo.Name},
        {a::kAirplaneSeries, airplane.m_objectInfo.Title},
        {a::kAirplaneMaker, LocalisedText(makerTextId)},
        {a::kOverallLength, Metres(airplane.GetValue(vehicle_value::kOverallLength, kPart))},
        {a::kWingspan, Metres(2 * airplane.GetValue(18, kPart))},
        {a::kMainGearWheelSpan, Metres(GetOuterMainGearWheelSpan(airplane))},
        {a::kWheelbase, Metres(airplane.GetValue(11, kPart) - airplane.GetValue(12, kPart))},
        {a::kTailHeightMax,
         Metres(std::max(airplane.m_secondBlock.GetFloat(airplane_second::kTailHeightFull),
                         airplane.m_secondBlock.GetFloat(airplane_second::kTailHeightEmpty)))},
    };
    if (airplane.GetValue(13, kPart) > 0.0) {
        values.emplace_back(a::kCockpitToMainGear, Metres(airplane.GetValue(13, kPart)));
    }
    const double halfEngineSpan = airplane.m_mainBlock.GetFloat(airplane_main::kRefPointY);
    if (halfEngineSpan > 0.0) {
        values.emplace_back(a::kOuterEngineSpan, Metres(2 * halfEngineSpan));
    }

    // Turning with the nose gear at its largest angle: the nose gear's radius and the outer wing
    // tip's, about the centre on the main gear line.
    const double angle = airplane.GetValue(vehicle_value::kMaxSteeringAngle, kPart);
    if (angle > 0.0) {
        const double wheelbase = airplane.GetValue(vehicle_value::kSteeringWheelbase, kPart);
        const double centre = wheelbase / std::tan(angle);
        values.emplace_back(a::kTurningRadiusMin, Metres(wheelbase / std::sin(angle)));
        values.emplace_back(
            a::kOuterWingRadiusMin,
            Metres(std::hypot(airplane.GetValue(19, kPart), airplane.GetValue(18, kPart) + centre)));
    }

    if (!airplane.m_labelledItems.empty()) {
        const double nose = airplane.GetValue(17, kPart);
        double forward = 1e9;
        double lowest = 1e9;
        double highest = 0.0;
        for (const SSODefLabelledItem& door : airplane.m_labelledItems) {
            forward = std::min(forward, nose - DoorFloat(door, door_record::kX));
            lowest = std::min<double>(lowest, DoorFloat(door, door_record::kSillMin));
            highest = std::max<double>(highest, DoorFloat(door, door_record::kSillMax));
        }
        values.emplace_back(a::kNoseToForwardDoor, Metres(forward));
        values.emplace_back(a::kDoorHeightMin, Metres(lowest));
        values.emplace_back(a::kDoorHeightMax, Metres(highest));
    }

    const struct {
        int thrust;
        int subType;  // 0: 15.6 m/s (56 km/h), 1: 22.2 m/s (80 km/h)
        int attribute;
    } impacts[] = {
        {SSODefJetBlastEntry::kIdle, 0, a::kIdleImpact56},
        {SSODefJetBlastEntry::kIdle, 1, a::kIdleImpact80},
        {SSODefJetBlastEntry::kBreakAway, 0, a::kBreakAwayImpact56},
        {SSODefJetBlastEntry::kBreakAway, 1, a::kBreakAwayImpact80},
        {SSODefJetBlastEntry::kTakeOff, 0, a::kTakeOffImpact56},
        {SSODefJetBlastEntry::kTakeOff, 1, a::kTakeOffImpact80},
    };
    for (const auto& impact : impacts) {
        const SSODefJetBlastEntry& entry =
            airplane.m_jetBlast.FindJetBlastEntry(impact.thrust, impact.subType);
        if (!entry.distances.empty()) {
            values.emplace_back(impact.attribute, Metres(entry.distances.front()));
        }
    }
    std::sort(values.begin(), values.end());
    return values;
}

AttributeValues HelicopterAttributes(const CSODefDataHelicopter& helicopter, int makerTextId) {
    namespace a = library_attribute;
    return {{a::kHelicopterMaker, LocalisedText(makerTextId)},
            {a::kHelicopterName, helicopter.m_objectInfo.Name}};
}
