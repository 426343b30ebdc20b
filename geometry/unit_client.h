// Short cuts for the unit server's clients: each sends one request to GetUnitServer() in the
// user's current unit (or the given one) and returns one field of the answer. Units and flags are
// those of unit_server.h.
#pragma once

#include <string>

std::string FormatLength(unsigned flags, double metres);
std::string FormatAngle(unsigned flags, double radians);
std::string FormatSpeed(unsigned flags, double metresPerSecond);

// A value in the current length (speed) unit, back in metres (metres per second).
double ConvertLengthToMeters(double value);
double ConvertSpeedToMetersPerSecond(double value);

// True when the current length unit is feet, inches or feet-and-inches.
bool IsImperialLengthUnit();

// Short name of a unit code, e.g. "ft"; empty for codes without a name.
std::string GetUnitAbbreviation(int unit);
