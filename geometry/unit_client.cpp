#include "geometry/unit_client.h"

#include "geometry/unit_server.h"

namespace {

SUnitResult Ask(int request, int unit, unsigned flags, double value) {
    SUnitRequest r;
    r.request = request;
    r.unit = unit;
    r.flags = flags;
    r.value = value;
    return GetUnitServer().Request(r);
}

}  // namespace

std::string FormatLength(unsigned flags, double metres) {
    return Ask(kUnitRequestFormatLength, kUnitCurrent, flags, metres).text;
}

std::string FormatAngle(unsigned flags, double radians) {
    return Ask(kUnitRequestFormatAngle, kUnitCurrent, flags, radians).text;
}

std::string FormatSpeed(unsigned flags, double metresPerSecond) {
    return Ask(kUnitRequestFormatSpeed, kUnitCurrent, flags, metresPerSecond).text;
}

double ConvertLengthToMeters(double value) {
    return Ask(kUnitRequestLengthToMeters, kUnitCurrent, 0, value).value;
}

double ConvertSpeedToMetersPerSecond(double value) {
    return Ask(kUnitRequestSpeedToSI, kUnitCurrent, 0, value).value;
}

bool IsImperialLengthUnit() {
    const int unit = Ask(kUnitRequestCurrentLengthUnit, kUnitCurrent, 0, 0.0).unit;
    return unit == kUnitFeet || unit == kUnitInch || unit == kUnitFeetInch;
}

std::string GetUnitAbbreviation(int unit) {
    return Ask(kUnitRequestShortName, unit, 0, 0.0).text;
}
