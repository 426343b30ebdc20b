// Text building blocks of the unit server: signed fixed-point numbers, direction letters, the
// feet-and-inches split and the reading of typed values. They know no units; unit_server.cpp puts
// names and factors around them.
//
// Nothing here reads the process or thread locale: the decimal point written is always ".", and
// "." and "," are both read as the decimal separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Largest number of decimals FormatSignedFixed writes; larger requests are cut to it.
inline constexpr int kMaxFixedDecimals = 20;

// v in fixed notation with `decimals` digits after "." (negative counts as 0), with a leading "+"
// or "-" unless the written digits are all zero ("-0.00" becomes "0.00").
// Not-a-number gives "nan" and the infinities "+inf" and "-inf".
std::string FormatSignedFixed(double v, int decimals);

// Puts a direction letter in place of the sign: "-" becomes `negative`, "+" becomes `positive`;
// a text without sign gets `negative` in front when zeroTakesNegative, else `positive`.
void ApplyDirectionLetters(std::string& text, char negative, char positive, bool zeroTakesNegative);

// A length as whole feet and inches.
struct SFeetInches {
    bool negative = false;  // the rounded total was below zero
    int feet = 0;           // whole feet of the magnitude
    int inches = 0;         // remaining inches of the magnitude, 0 to 11
};

// Rounds a length in inches half away from zero to whole inches and splits the magnitude into
// feet and inches. Totals beyond +-2147483647 inches (about 54500 km, infinities included) are
// clamped to that limit. Not-a-number has no split: nullopt.
std::optional<SFeetInches> SplitFeetInches(double inches);

// What ParseValueText read.
struct SParsedValue {
    double number = 0.0;    // signed number; 0 for a text without digits
    std::string suffix;     // the word after the number (a unit name or "%"), possibly empty
    int letterBits = 0;     // bit i: letters[i] stood before the number (first 32 letters only)
    bool rejected = false;  // a digit came after the number had ended
};

// Reads a typed value such as "12,5 m", "-3.2ft", "R 5" or "50 %". The text is trimmed, then read
// in five states:
//   start     "-" makes the number negative; a digit or separator starts the number; a character
//             found in `letters` sets its bit; anything else is skipped.
//   integer   digits accumulate; a separator starts the fraction; a blank ends the number; any
//             other character starts the suffix.
//   fraction  digits accumulate; a blank ends the number; anything else (a second separator too)
//             starts the suffix.
//   gap       blanks are skipped; a digit rejects the text; anything else starts the suffix.
//   suffix    characters are collected; a blank ends the reading; a digit rejects the text.
// Blanks are space, tab, line feed, vertical tab, form feed and carriage return.
SParsedValue ParseValueText(std::string_view text, std::string_view letters);
