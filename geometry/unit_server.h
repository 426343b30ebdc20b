// The measurement-unit server: conversion, naming, formatting and parsing of quantities shown to
// the user.
//
// Internal units: lengths in metres, speeds in metres per second, angles in radians, angular speeds
// in radians per second, ratios as fractions (0.125 is 12.5 %). Display units are small integer
// codes (below). The factor of a unit multiplies the internal value: metres * 3.28084 = feet.
//
// Clients fill an SUnitRequest and pass it to CUnitServer::Request; the helpers of unit_client.h do
// that for the common cases. Which unit the user has chosen is not known here: unit code -1 asks
// the registered CUnitServerCallback (the document) for the current unit of the request's category.
// Until a callback is registered, -1 stays unresolved and is served as an unknown unit code:
// factor 1 (values stay in the internal unit), empty names, 0 default decimals.
//
// Texts never depend on the process or thread locale: numbers are written with "." and read with
// "." or ",". All texts are UTF-8.
#pragma once

#include <string>

// --- Unit codes --------------------------------------------------------------------------------

inline constexpr int kUnitCurrent = -1;       // the current unit of the request's category
inline constexpr int kUnitNoConversion = -2;  // parse requests only: return the number as read
inline constexpr int kUnitCustom = 0;         // length unit named and scaled by the callback
inline constexpr int kUnitMeter = 1;          // "meter", "m"
inline constexpr int kUnitFeet = 2;           // "feet", "ft"
inline constexpr int kUnitMillimeter = 3;     // "millimeter", "mm"
inline constexpr int kUnitInch = 4;           // "inch", "in"
inline constexpr int kUnitFeetInch = 5;       // "feet-inch", "ft-in"; converts as feet, shown as 4 ft - 11 in
inline constexpr int kUnitUnnamed = 6;        // no name, factor 1
inline constexpr int kUnitCentimeter = 7;     // "centimeter", "cm"
inline constexpr int kUnitKilometersPerHour = 11;  // "km/h"
inline constexpr int kUnitMilesPerHour = 12;       // "mph"
inline constexpr int kUnitKnots = 13;              // "knots"
inline constexpr int kUnitDegree = 20;             // "degrees", "deg"
inline constexpr int kUnitPercent = 30;            // no name
inline constexpr int kUnitDegreesPerSecond = 40;   // "degrees/second", "deg/s"

// Factors: internal value * factor = value in the unit. The custom unit 0 takes its factor from the
// callback; every other length or speed code uses 1. Angles show in degrees, ratios in percent.
inline constexpr double kFeetPerMeter = 3.280839895013123;
inline constexpr double kMillimetersPerMeter = 1000.0;
inline constexpr double kInchesPerMeter = 39.37007874015748;
inline constexpr double kCentimetersPerMeter = 100.0;
inline constexpr double kKilometersPerHourPerMps = 3.6;
inline constexpr double kMilesPerHourPerMps = 2.2369362920544025;
inline constexpr double kKnotsPerMps = 1.943844492;

// Categories of unit code -1.
inline constexpr int kUnitCategoryLength = 0;
inline constexpr int kUnitCategoryAngle = 1;
inline constexpr int kUnitCategorySpeed = 2;
inline constexpr int kUnitCategoryAngularSpeed = 3;

// --- Request codes (u is the request's unit, v its value) --------------------------------------

inline constexpr int kUnitRequestLongName = 0;        // 0-3: text = long name of u; category = code
inline constexpr int kUnitRequestShortName = 4;       // 4-7: text = short name of u; category = code - 4
inline constexpr int kUnitRequestMetersToLength = 8;  // value = v * length factor of u
inline constexpr int kUnitRequestLengthToMeters = 9;  // value = v / length factor of u
inline constexpr int kUnitRequestSpeedFromSI = 10;    // value = v * speed factor of u
inline constexpr int kUnitRequestSpeedToSI = 11;      // value = v / speed factor of u
inline constexpr int kUnitRequestRadiansToDegrees = 12;
inline constexpr int kUnitRequestDegreesToRadians = 13;
inline constexpr int kUnitRequestRadPerSecToDegPerSec = 14;
inline constexpr int kUnitRequestDegPerSecToRadPerSec = 15;
inline constexpr int kUnitRequestLengthFactor = 16;       // value = length factor of u
inline constexpr int kUnitRequestSpeedFactor = 17;        // value = speed factor of u
inline constexpr int kUnitRequestAngleFactor = 18;        // value = 180 / pi
inline constexpr int kUnitRequestDefaultDecimals = 19;    // decimals = default of u as given (-1: 0)
inline constexpr int kUnitRequestCurrentLengthUnit = 20;  // unit = current length unit
inline constexpr int kUnitRequestCurrentSpeedUnit = 21;   // unit = current speed unit
inline constexpr int kUnitRequestParseLength = 22;        // value in metres
inline constexpr int kUnitRequestParseAngle = 23;         // degrees read, value in radians
inline constexpr int kUnitRequestParseSpeed = 24;         // value in m/s
inline constexpr int kUnitRequestParsePercent = 25;       // value as a fraction
inline constexpr int kUnitRequestFormatLength = 27;       // text of v metres in u
inline constexpr int kUnitRequestFormatAngle = 28;        // text of v radians in degrees
inline constexpr int kUnitRequestFormatSpeed = 29;        // text of v m/s in u
inline constexpr int kUnitRequestFormatPercent = 30;      // text of fraction v in percent
// 26 and codes above 30 answer with an empty text and nothing else.

// --- Format flags -------------------------------------------------------------------------------

inline constexpr unsigned kUnitFlagWrapAngle = 0x0001;             // angle: wrap into [0, 2pi), no letter
inline constexpr unsigned kUnitFlagAngleRL = 0x0002;               // angle: R (negative) / L (positive)
inline constexpr unsigned kUnitFlagLengthRL = 0x0020;              // length: R / L
inline constexpr unsigned kUnitFlagLengthBF = 0x0040;              // length: B / F (only without R/L)
inline constexpr unsigned kUnitFlagPercentDU = 0x0080;             // percent: D / U
inline constexpr unsigned kUnitFlagPercentRL = 0x0100;             // percent: R / L (only without D/U)
inline constexpr unsigned kUnitFlagDecimalsMask = 0x0E00;          // requested decimals + 1; 0: default
inline constexpr unsigned kUnitFlagNoUnitText = 0x1000;            // no unit text after the number
inline constexpr unsigned kUnitFlagZeroTakesFirstLetter = 0x2000;  // unsigned zero: R, B or D
inline constexpr unsigned kUnitFlagKeepPlus = 0x4000;              // keep "+" of an unlettered positive value
inline constexpr unsigned kUnitFlagAtMostDefaultDecimals = 0x8000;  // length: min(requested, default)

// The flag bits that request `decimals` (0 to 6) digits after the point.
constexpr unsigned UnitFlagDecimals(int decimals) {
    return (static_cast<unsigned>(decimals + 1) << 9) & kUnitFlagDecimalsMask;
}

// --- Errors -------------------------------------------------------------------------------------

inline constexpr int kUnitErrorNone = 0;
inline constexpr int kUnitErrorRejected = 3;  // parse: the text is not a value

// --- Request and result -------------------------------------------------------------------------

struct SUnitRequest {
    int request = 0;          // request code
    int unit = kUnitCurrent;  // unit code; -1 the current unit; -2 parse without conversion
    unsigned flags = 0;       // format flags
    double value = 0.0;       // input value in the unit the request names
    std::string text;         // parse requests: the typed text
    int reserved = 0;         // not read
    std::string letters;      // parse requests: letters that may stand before the number
};

struct SUnitResult {
    int decimals = 0;         // request 19
    std::string text;         // names and formatted values
    double value = 0.0;       // conversions and parses; unchanged when a parse is rejected
    int unit = kUnitCurrent;  // requests 20 and 21
    int letterBits = 0;       // bit i: the i-th character of the request's letters was seen
    int error = kUnitErrorNone;
};

// --- Interfaces ---------------------------------------------------------------------------------

// What clients call: the unit server's single operation.
class CUnitClientCallback {
public:
    virtual ~CUnitClientCallback() = default;
    virtual SUnitResult Request(const SUnitRequest& request) const = 0;
};

// What the server asks of the document: the user's units and the custom length unit 0.
class CUnitServerCallback {
public:
    virtual ~CUnitServerCallback() = default;
    // Unit code for a category (kUnitCategory*).
    virtual int GetCurrentUnit(int category) const = 0;
    // Factor of the custom unit 0 (metres * factor = custom units).
    virtual double GetCustomUnitFactor(int unit) const = 0;
    // Name of the custom unit 0; serves as its long and its short name.
    virtual std::string GetCustomUnitName(int unit) const = 0;
};

class CUnitServer : public CUnitClientCallback {
public:
    constexpr CUnitServer() = default;
    SUnitResult Request(const SUnitRequest& request) const override;
};

// The process's one unit server. It has no state and is constant-initialised, so it serves from
// any static initialiser on.
CUnitServer& GetUnitServer();

// The document's callback; set when the document is created and not cleared while it lives.
// Null until then.
extern CUnitServerCallback* g_pUnitServerCallback;
