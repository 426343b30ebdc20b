#include "geometry/unit_server.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>

#include "geometry/qm_angles.h"
#include "geometry/unit_format.h"
#include "platform/paths/ascii_text.h"

CUnitServerCallback* g_pUnitServerCallback = nullptr;

namespace {

constinit CUnitServer s_unitServer;

// --- Units ---------------------------------------------------------------------------------------

struct SUnitNames {
    int unit;
    const char* longName;
    const char* shortName;
};

constexpr SUnitNames kUnitNames[] = {
    {kUnitMeter, "meter", "m"},
    {kUnitFeet, "feet", "ft"},
    {kUnitMillimeter, "millimeter", "mm"},
    {kUnitInch, "inch", "in"},
    {kUnitFeetInch, "feet-inch", "ft-in"},
    {kUnitCentimeter, "centimeter", "cm"},
    {kUnitKilometersPerHour, "km/h", "km/h"},
    {kUnitMilesPerHour, "mph", "mph"},
    {kUnitKnots, "knots", "knots"},
    {kUnitDegree, "degrees", "deg"},
    {kUnitDegreesPerSecond, "degrees/second", "deg/s"},
};

int GetCurrentUnit(int category) {
    return g_pUnitServerCallback != nullptr ? g_pUnitServerCallback->GetCurrentUnit(category) : kUnitCurrent;
}

int ResolveUnit(int unit, int category) {
    return unit == kUnitCurrent ? GetCurrentUnit(category) : unit;
}

std::string GetCustomUnitName() {
    return g_pUnitServerCallback != nullptr ? g_pUnitServerCallback->GetCustomUnitName(kUnitCustom)
                                            : std::string();
}

const SUnitNames* FindUnitNames(int unit) {
    const auto found = std::find_if(std::begin(kUnitNames), std::end(kUnitNames),
                                    [unit](const SUnitNames& names) { return names.unit == unit; });
    return found != std::end(kUnitNames) ? found : nullptr;
}

std::string GetUnitLongName(int unit) {
    if (unit == kUnitCustom) {
        return GetCustomUnitName();
    }
    const SUnitNames* names = FindUnitNames(unit);
    return names != nullptr ? names->longName : "";
}

std::string GetUnitShortName(int unit) {
    if (unit == kUnitCustom) {
        return GetCustomUnitName();
    }
    const SUnitNames* names = FindUnitNames(unit);
    return names != nullptr ? names->shortName : "";
}

// Metres * factor = value in the unit; 1 for codes that are no length unit.
double GetLengthFactor(int unit) {
    switch (unit) {
        case kUnitCustom:
            return g_pUnitServerCallback != nullptr ? g_pUnitServerCallback->GetCustomUnitFactor(kUnitCustom)
                                                    : 1.0;
        case kUnitFeet:
        case kUnitFeetInch:
            return kFeetPerMeter;
        case kUnitMillimeter:
            return kMillimetersPerMeter;
        case kUnitInch:
            return kInchesPerMeter;
        case kUnitCentimeter:
            return kCentimetersPerMeter;
        default:
            return 1.0;
    }
}

// Metres per second * factor = value in the unit; 1 for codes that are no speed unit.
double GetSpeedFactor(int unit) {
    switch (unit) {
        case kUnitKilometersPerHour:
            return kKilometersPerHourPerMps;
        case kUnitMilesPerHour:
            return kMilesPerHourPerMps;
        case kUnitKnots:
            return kKnotsPerMps;
        default:
            return 1.0;
    }
}

int GetDefaultDecimals(int unit) {
    switch (unit) {
        case kUnitCustom:
        case kUnitMeter:
        case kUnitFeet:
            return 2;
        case kUnitInch:
        case kUnitCentimeter:
        case kUnitKilometersPerHour:
        case kUnitMilesPerHour:
        case kUnitKnots:
        case kUnitDegree:
        case kUnitPercent:
        case kUnitDegreesPerSecond:
            return 1;
        default:
            return 0;
    }
}

// The unit whose short name (or the custom name) the text is; -1 when empty or unknown.
int ParseUnitName(std::string_view text, std::initializer_list<int> candidates, bool withCustom) {
    if (text.empty()) {
        return kUnitCurrent;
    }
    for (const int unit : candidates) {
        if (paths::EqualsIgnoringAsciiCase(text, GetUnitShortName(unit))) {
            return unit;
        }
    }
    if (withCustom && paths::EqualsIgnoringAsciiCase(text, GetCustomUnitName())) {
        return kUnitCustom;
    }
    return kUnitCurrent;
}

// "cm" and "ft-in" are not typed units: a value with them counts in the current unit.
int ParseLengthUnit(std::string_view text) {
    return ParseUnitName(text, {kUnitMeter, kUnitFeet, kUnitMillimeter, kUnitInch}, true);
}

int ParseSpeedUnit(std::string_view text) {
    return ParseUnitName(text, {kUnitKilometersPerHour, kUnitMilesPerHour, kUnitKnots}, false);
}

// --- Formatting ----------------------------------------------------------------------------------

std::optional<int> RequestedDecimals(unsigned flags) {
    const unsigned field = (flags & kUnitFlagDecimalsMask) >> 9;
    return field != 0 ? std::optional<int>(static_cast<int>(field) - 1) : std::nullopt;
}

void DropPlusUnlessKept(std::string& text, unsigned flags) {
    if ((flags & kUnitFlagKeepPlus) == 0 && !text.empty() && text[0] == '+') {
        text.erase(0, 1);
    }
}

void AppendUnitText(std::string& text, unsigned flags, const std::string& unitName) {
    if ((flags & kUnitFlagNoUnitText) == 0) {
        text += ' ';
        text += unitName;
    }
}

// "4 ft - 11 in", "4-11" without unit text, or whole feet "5 ft" when 0 decimals are requested.
// The sign goes with the feet count, so a negative value under one foot reads "0 ft - 04 in".
std::string FormatFeetInchesText(double metres, unsigned flags) {
    const std::string feetName = GetUnitShortName(kUnitFeet);
    const double inchesTotal = metres * kInchesPerMeter;
    const std::optional<SFeetInches> split = SplitFeetInches(inchesTotal);
    std::string text;
    if (!split) {
        text = FormatSignedFixed(metres, 0);  // "nan"
        AppendUnitText(text, flags, feetName);
        return text;
    }

    if (RequestedDecimals(flags) == 0) {
        // Whole feet round to the nearest foot from the length itself, as a length in feet does;
        // whole feet of the split would drop its inches (590 ft 7 in would read 590). Held to the
        // split's limit.
        constexpr double kFeetLimit = INT_MAX / 12;
        const double feet = std::clamp(std::round(inchesTotal / 12.0), -kFeetLimit, kFeetLimit);
        const auto whole = static_cast<std::int64_t>(feet);
        text = (whole < 0 ? "-" : "") + std::to_string(whole < 0 ? -whole : whole);
        AppendUnitText(text, flags, feetName);
        return text;
    }
    const std::string sign = split->negative && split->feet != 0 ? "-" : "";
    const std::string inches = (split->inches < 10 ? "0" : "") + std::to_string(split->inches);
    text = sign + std::to_string(split->feet);
    if ((flags & kUnitFlagNoUnitText) != 0) {
        return text + "-" + inches;
    }
    return text + " " + feetName + " - " + inches + " " + GetUnitShortName(kUnitInch);
}

std::string FormatLengthText(double metres, int unit, unsigned flags) {
    std::string text;
    if (unit == kUnitFeetInch) {
        text = FormatFeetInchesText(metres, flags);
        // "0 ft - 04 in" of a negative value carries no sign, but its direction letter must still
        // name the negative side.
        const bool letters = (flags & (kUnitFlagLengthRL | kUnitFlagLengthBF)) != 0;
        if (letters && metres < 0.0 && !text.empty() && text.front() != '-') {
            text.insert(text.begin(), '-');
        }
    } else {
        int decimals = GetDefaultDecimals(unit);
        if (const std::optional<int> requested = RequestedDecimals(flags)) {
            const bool keepSmallerDefault = (flags & kUnitFlagAtMostDefaultDecimals) != 0;
            decimals = keepSmallerDefault ? std::min(decimals, *requested) : *requested;
        }
        text = FormatSignedFixed(metres * GetLengthFactor(unit), decimals);
        AppendUnitText(text, flags, GetUnitShortName(unit));
    }

    const bool zeroTakesFirst = (flags & kUnitFlagZeroTakesFirstLetter) != 0;
    if ((flags & kUnitFlagLengthRL) != 0) {
        ApplyDirectionLetters(text, 'R', 'L', zeroTakesFirst);
    } else if ((flags & kUnitFlagLengthBF) != 0) {
        ApplyDirectionLetters(text, 'B', 'F', zeroTakesFirst);
    }
    DropPlusUnlessKept(text, flags);
    return text;
}

std::string FormatAngleText(double radians, unsigned flags) {
    const bool wrap = (flags & kUnitFlagWrapAngle) != 0;
    if (wrap) {
        radians = WrapToZeroTwoPi(radians);
    }
    std::string text = FormatSignedFixed(radians * kQMRadToDeg, RequestedDecimals(flags).value_or(1));
    if ((flags & kUnitFlagNoUnitText) == 0) {
        text += " deg";
    }
    if (!wrap && (flags & kUnitFlagAngleRL) != 0) {
        ApplyDirectionLetters(text, 'R', 'L', (flags & kUnitFlagZeroTakesFirstLetter) != 0);
    }
    DropPlusUnlessKept(text, flags);
    return text;
}

std::string FormatSpeedText(double metresPerSecond, int unit, unsigned flags) {
    const int decimals = RequestedDecimals(flags).value_or(GetDefaultDecimals(unit));
    std::string text = FormatSignedFixed(metresPerSecond * GetSpeedFactor(unit), decimals);
    AppendUnitText(text, flags, GetUnitShortName(unit));
    DropPlusUnlessKept(text, flags);
    return text;
}

std::string FormatPercentText(double fraction, unsigned flags) {
    std::string text = FormatSignedFixed(fraction * 100.0, RequestedDecimals(flags).value_or(1));
    if ((flags & kUnitFlagNoUnitText) == 0) {
        text += '%';
    }
    const bool zeroTakesFirst = (flags & kUnitFlagZeroTakesFirstLetter) != 0;
    if ((flags & kUnitFlagPercentDU) != 0) {
        ApplyDirectionLetters(text, 'D', 'U', zeroTakesFirst);
    } else if ((flags & kUnitFlagPercentRL) != 0) {
        ApplyDirectionLetters(text, 'R', 'L', zeroTakesFirst);
    }
    DropPlusUnlessKept(text, flags);
    return text;
}

// --- Parsing -------------------------------------------------------------------------------------

void ParseRequest(const SUnitRequest& request, SUnitResult& result) {
    const SParsedValue parsed = ParseValueText(request.text, request.letters);
    result.letterBits = parsed.letterBits;
    if (parsed.rejected) {
        result.error = kUnitErrorRejected;
        return;
    }
    if (request.unit == kUnitNoConversion) {
        result.value = parsed.number;
        return;
    }

    // With the current unit asked for, a typed unit name wins over the user's unit.
    const auto typedOrCurrent = [&](int typedUnit, int category) {
        if (request.unit != kUnitCurrent) {
            return request.unit;
        }
        return typedUnit != kUnitCurrent ? typedUnit : GetCurrentUnit(category);
    };
    switch (request.request) {
        case kUnitRequestParseLength:
            result.value = parsed.number / GetLengthFactor(typedOrCurrent(ParseLengthUnit(parsed.suffix),
                                                                          kUnitCategoryLength));
            break;
        case kUnitRequestParseAngle:
            result.value = parsed.number * kQMDegToRad;
            break;
        case kUnitRequestParseSpeed:
            result.value = parsed.number /
                           GetSpeedFactor(typedOrCurrent(ParseSpeedUnit(parsed.suffix), kUnitCategorySpeed));
            break;
        case kUnitRequestParsePercent:
            if (parsed.suffix.empty() || parsed.suffix == "%") {
                result.value = parsed.number / 100.0;
            } else {
                result.error = kUnitErrorRejected;
            }
            break;
        default:
            break;
    }
}

}  // namespace

CUnitServer& GetUnitServer() {
    return s_unitServer;
}

SUnitResult CUnitServer::Request(const SUnitRequest& request) const {
    SUnitResult result;
    const int code = request.request;
    const double v = request.value;
    switch (code) {
        case 0:
        case 1:
        case 2:
        case 3:
            result.text = GetUnitLongName(ResolveUnit(request.unit, code - kUnitRequestLongName));
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            result.text = GetUnitShortName(ResolveUnit(request.unit, code - kUnitRequestShortName));
            break;
        case kUnitRequestMetersToLength:
            result.value = v * GetLengthFactor(ResolveUnit(request.unit, kUnitCategoryLength));
            break;
        case kUnitRequestLengthToMeters:
            result.value = v / GetLengthFactor(ResolveUnit(request.unit, kUnitCategoryLength));
            break;
        case kUnitRequestSpeedFromSI:
            result.value = v * GetSpeedFactor(ResolveUnit(request.unit, kUnitCategorySpeed));
            break;
        case kUnitRequestSpeedToSI:
            result.value = v / GetSpeedFactor(ResolveUnit(request.unit, kUnitCategorySpeed));
            break;
        case kUnitRequestRadiansToDegrees:
        case kUnitRequestRadPerSecToDegPerSec:
            result.value = v * kQMRadToDeg;
            break;
        case kUnitRequestDegreesToRadians:
        case kUnitRequestDegPerSecToRadPerSec:
            result.value = v * kQMDegToRad;
            break;
        case kUnitRequestLengthFactor:
            result.value = GetLengthFactor(ResolveUnit(request.unit, kUnitCategoryLength));
            break;
        case kUnitRequestSpeedFactor:
            result.value = GetSpeedFactor(ResolveUnit(request.unit, kUnitCategorySpeed));
            break;
        case kUnitRequestAngleFactor:
            result.value = kQMRadToDeg;
            break;
        case kUnitRequestDefaultDecimals:
            result.decimals = GetDefaultDecimals(request.unit);
            break;
        case kUnitRequestCurrentLengthUnit:
            result.unit = GetCurrentUnit(kUnitCategoryLength);
            break;
        case kUnitRequestCurrentSpeedUnit:
            result.unit = GetCurrentUnit(kUnitCategorySpeed);
            break;
        case kUnitRequestParseLength:
        case kUnitRequestParseAngle:
        case kUnitRequestParseSpeed:
        case kUnitRequestParsePercent:
            ParseRequest(request, result);
            break;
        case kUnitRequestFormatLength:
            result.text = FormatLengthText(v, ResolveUnit(request.unit, kUnitCategoryLength), request.flags);
            break;
        case kUnitRequestFormatAngle:
            result.text = FormatAngleText(v, request.flags);
            break;
        case kUnitRequestFormatSpeed:
            result.text = FormatSpeedText(v, ResolveUnit(request.unit, kUnitCategorySpeed), request.flags);
            break;
        case kUnitRequestFormatPercent:
            result.text = FormatPercentText(v, request.flags);
            break;
        default:
            break;  // unknown requests answer with an empty text
    }
    return result;
}
