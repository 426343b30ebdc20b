// Text building blocks of the unit server: signed fixed numbers, direction letters, the
// feet-and-inches split and the reading of typed values.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

#include "geometry/unit_format.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(UnitFormat, SignedFixed) {
    struct SCase {
        const char* name;
        double value;
        int decimals;
        const char* expected;
    };
    const SCase cases[] = {
        {"positive gets plus", 1.5, 2, "+1.50"},
        {"negative", -4.921, 2, "-4.92"},
        {"rounds at the last digit", 2.346, 2, "+2.35"},
        {"small negative shows as unsigned zero", -0.001, 2, "0.00"},
        {"negative zero", -0.0, 1, "0.0"},
        {"zero without decimals", 0.0, 0, "0"},
        {"rounds up to a non-zero digit", 0.6, 0, "+1"},
        {"large value is written in full", 1e20, 0, "+100000000000000000000"},
        {"largest double", std::numeric_limits<double>::max(), 0, nullptr},
        {"negative decimals count as none", 3.7, -5, "+4"},
        {"decimals are capped", 0.5, 1000, "+0.50000000000000000000"},
        {"not a number", kNaN, 2, "nan"},
        {"plus infinity", kInf, 2, "+inf"},
        {"minus infinity", -kInf, 2, "-inf"},
    };
    for (const SCase& c : cases) {
        const std::string text = FormatSignedFixed(c.value, c.decimals);
        if (c.expected != nullptr) {
            EXPECT_EQ(text, c.expected) << c.name;
        } else {
            EXPECT_EQ(text.size(), 310u) << c.name;  // "+" and 309 digits
            EXPECT_EQ(text.substr(0, 4), "+179") << c.name;
        }
    }
}

TEST(UnitFormat, DirectionLetters) {
    struct SCase {
        const char* in;
        bool zeroTakesNegative;
        const char* expected;
    };
    const SCase cases[] = {
        {"-2.00 m", false, "R2.00 m"}, {"+2.00 m", false, "L2.00 m"}, {"0.00 m", false, "L0.00 m"},
        {"0.00 m", true, "R0.00 m"},   {"+2.00 m", true, "L2.00 m"},  {"", false, "L"},
    };
    for (const SCase& c : cases) {
        std::string text = c.in;
        ApplyDirectionLetters(text, 'R', 'L', c.zeroTakesNegative);
        EXPECT_EQ(text, c.expected) << '"' << c.in << "\" zeroTakesNegative=" << c.zeroTakesNegative;
    }
}

TEST(UnitFormat, FeetInchesSplit) {
    struct SCase {
        const char* name;
        double inches;
        bool negative;
        int feet;
        int inchesLeft;
    };
    const SCase cases[] = {
        {"1.5 m", 59.055, false, 4, 11},
        {"rounding carries into the next foot", 71.6, false, 6, 0},
        {"just below the carry", 71.4, false, 5, 11},
        {"half an inch rounds away from zero", -0.5, true, 0, 1},
        {"negative under one foot keeps its sign", -3.937, true, 0, 4},
        {"negative feet", -59.055, true, 4, 11},
        {"tiny negative rounds to zero", -0.2, false, 0, 0},
        {"clamped above", 1e300, false, INT_MAX / 12, INT_MAX % 12},
        {"clamped below", -1e300, true, INT_MAX / 12, INT_MAX % 12},
        {"infinity is clamped", kInf, false, INT_MAX / 12, INT_MAX % 12},
        {"last exact total", 2147483646.4, false, 178956970, 6},
    };
    for (const SCase& c : cases) {
        const auto split = SplitFeetInches(c.inches);
        ASSERT_TRUE(split.has_value()) << c.name;
        EXPECT_EQ(split->negative, c.negative) << c.name;
        EXPECT_EQ(split->feet, c.feet) << c.name;
        EXPECT_EQ(split->inches, c.inchesLeft) << c.name;
    }
    EXPECT_FALSE(SplitFeetInches(kNaN).has_value());
}

TEST(UnitParse, ValueText) {
    struct SCase {
        const char* text;
        const char* letters;
        bool rejected;
        double number;
        const char* suffix;
        int letterBits;
    };
    const SCase cases[] = {
        {"12.5 ft", "", false, 12.5, "ft", 0},
        {"12,5 m", "", false, 12.5, "m", 0},
        {"12.5ft", "", false, 12.5, "ft", 0},
        {"  -3.25  ", "", false, -3.25, "", 0},
        {",5", "", false, 0.5, "", 0},
        {"7.", "", false, 7.0, "", 0},
        {"12.5 ft 3", "", false, 12.5, "ft", 0},  // a blank ends the suffix, the rest is not read
        {"50 %", "", false, 50.0, "%", 0},
        {"R 5", "RL", false, 5.0, "", 1},
        {"L+7", "RL", false, 7.0, "", 2},  // "+" is skipped like any unknown lead character
        {"RL-2", "RL", false, -2.0, "", 3},
        {"x4", "", false, 4.0, "", 0},
        {"", "", false, 0.0, "", 0},
        {"deg", "", false, 0.0, "", 0},  // no digits: nothing but skipped characters
        {"-", "", false, -0.0, "", 0},
        {"1.2e3", "", true, 0.0, "", 0},  // no exponents: "e" starts the suffix
        {"12.5ft3", "", true, 0.0, "", 0},
        {"12 5", "", true, 0.0, "", 0},
        {"1.2.3", "", true, 0.0, "", 0},  // a second separator starts the suffix
        {"3'4\"", "", true, 0.0, "", 0},  // feet and inches are not read
        {"--5", "", true, 0.0, "", 0},
    };
    for (const SCase& c : cases) {
        const SParsedValue parsed = ParseValueText(c.text, c.letters);
        EXPECT_EQ(parsed.rejected, c.rejected) << '"' << c.text << '"';
        EXPECT_EQ(parsed.letterBits, c.letterBits) << '"' << c.text << '"';
        if (!c.rejected) {
            EXPECT_DOUBLE_EQ(parsed.number, c.number) << '"' << c.text << '"';
            EXPECT_EQ(parsed.suffix, c.suffix) << '"' << c.text << '"';
        }
    }
}

TEST(UnitParse, LongInputStaysDefined) {
    // Digits beyond the double range give infinity, not undefined behaviour.
    EXPECT_EQ(ParseValueText(std::string(400, '9'), "").number, kInf);
    EXPECT_NEAR(ParseValueText("0." + std::string(400, '3'), "").number, 1.0 / 3.0, 1e-12);

    // Letters past the 32nd have no bit.
    const std::string letters = std::string(31, 'a') + "bc";
    EXPECT_EQ(ParseValueText("b1", letters).letterBits, static_cast<int>(1u << 31));
    EXPECT_EQ(ParseValueText("c1", letters).letterBits, 0);
}
