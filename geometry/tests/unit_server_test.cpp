// The unit server: names, factors, decimals, formatting and parsing through CUnitServer::Request,
// the client helpers, and the same texts under a comma-decimal thread locale.
#include <gtest/gtest.h>

#include <locale.h>

#include <array>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "geometry/unit_client.h"
#include "geometry/unit_server.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Answers like the document does, with units the test chooses.
class CTestUnitDocument : public CUnitServerCallback {
public:
    int GetCurrentUnit(int category) const override {
        switch (category) {
            case kUnitCategoryLength:
                return distUnit;
            case kUnitCategoryAngle:
                return kUnitDegree;
            case kUnitCategorySpeed:
                return velUnit;
            case kUnitCategoryAngularSpeed:
                return kUnitDegreesPerSecond;
            default:
                return kUnitMeter;
        }
    }
    double GetCustomUnitFactor(int) const override { return customFactor; }
    std::string GetCustomUnitName(int) const override { return customName; }

    int distUnit = kUnitMeter;
    int velUnit = kUnitKilometersPerHour;
    double customFactor = 1.0;
    std::string customName = "1";
};

// Registers a test document for the test and puts the previous callback back afterwards.
class CUnitDocumentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = g_pUnitServerCallback;
        g_pUnitServerCallback = &m_document;
    }
    void TearDown() override { g_pUnitServerCallback = m_previous; }

    CTestUnitDocument m_document;

private:
    CUnitServerCallback* m_previous = nullptr;
};

SUnitResult Ask(int request, int unit, double value, unsigned flags = 0) {
    SUnitRequest r;
    r.request = request;
    r.unit = unit;
    r.value = value;
    r.flags = flags;
    return GetUnitServer().Request(r);
}

SUnitResult AskParse(int request, int unit, const std::string& text, const std::string& letters = "") {
    SUnitRequest r;
    r.request = request;
    r.unit = unit;
    r.text = text;
    r.letters = letters;
    return GetUnitServer().Request(r);
}

// Puts the calling thread under a named locale while it lives; IsActive is false when the system
// does not have it.
class CScopedThreadLocale {
public:
    explicit CScopedThreadLocale(const char* name)
        : m_locale(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr))) {
        if (m_locale != nullptr) {
            m_previous = uselocale(m_locale);
        }
    }
    ~CScopedThreadLocale() {
        if (m_locale != nullptr) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    CScopedThreadLocale(const CScopedThreadLocale&) = delete;
    CScopedThreadLocale& operator=(const CScopedThreadLocale&) = delete;

    bool IsActive() const { return m_locale != nullptr; }

private:
    locale_t m_locale;
    locale_t m_previous = nullptr;
};

// --- Worked formatting values (document: metres, km/h) -------------------------------------------

struct SFormatCase {
    const char* name;
    int request;
    int unit;
    unsigned flags;
    double value;
    const char* expected;
};

constexpr unsigned kNoUnit = kUnitFlagNoUnitText;
constexpr unsigned kZeroFirst = kUnitFlagZeroTakesFirstLetter;

const SFormatCase kFormatCases[] = {
    // Lengths
    {"feet", 27, kUnitFeet, 0, 1.5, "4.92 ft"},
    {"feet keeping plus", 27, kUnitFeet, kUnitFlagKeepPlus, 1.5, "+4.92 ft"},
    {"current unit", 27, kUnitCurrent, 0, 2.5, "2.50 m"},
    {"inches", 27, kUnitInch, 0, 1.0, "39.4 in"},
    {"centimetres", 27, kUnitCentimeter, 0, 1.234, "123.4 cm"},
    {"custom unit of the document", 27, kUnitCustom, 0, 2.0, "2.00 1"},
    {"unnamed unit keeps the blank", 27, kUnitUnnamed, 0, 3.0, "3 "},
    {"unknown unit without unit text", 27, 99, kNoUnit, 3.0, "3"},
    {"requested decimals", 27, kUnitMillimeter, UnitFlagDecimals(3), 1.23456, "1234.560 mm"},
    {"at most default decimals, default smaller", 27, kUnitMillimeter,
     UnitFlagDecimals(3) | kUnitFlagAtMostDefaultDecimals, 1.23456, "1235 mm"},
    {"at most default decimals, request smaller", 27, kUnitFeet,
     UnitFlagDecimals(1) | kUnitFlagAtMostDefaultDecimals, 1.5, "4.9 ft"},
    {"tiny negative is zero", 27, kUnitMeter, 0, -0.001, "0.00 m"},
    {"zero takes L", 27, kUnitMeter, kUnitFlagLengthRL, -0.001, "L0.00 m"},
    {"zero takes R on request", 27, kUnitMeter, kUnitFlagLengthRL | kZeroFirst, -0.001, "R0.00 m"},
    {"negative is R", 27, kUnitMeter, kUnitFlagLengthRL, -2.0, "R2.00 m"},
    {"positive is F", 27, kUnitMeter, kUnitFlagLengthBF, 2.0, "F2.00 m"},
    {"negative is B", 27, kUnitMeter, kUnitFlagLengthBF, -2.0, "B2.00 m"},
    {"R/L wins over B/F", 27, kUnitMeter, kUnitFlagLengthRL | kUnitFlagLengthBF, 2.0, "L2.00 m"},
    {"letter replaces a kept plus", 27, kUnitMeter, kUnitFlagLengthRL | kUnitFlagKeepPlus, 2.0, "L2.00 m"},
    // Feet and inches
    {"feet-inch", 27, kUnitFeetInch, 0, 1.5, "4 ft - 11 in"},
    {"feet-inch, whole feet round to the nearest foot", 27, kUnitFeetInch, UnitFlagDecimals(0), 1.5, "5 ft"},
    {"feet-inch, whole feet as feet give them", 27, kUnitFeetInch, UnitFlagDecimals(0), 180.0, "591 ft"},
    {"feet, whole feet", 27, kUnitFeet, UnitFlagDecimals(0), 180.0, "591 ft"},
    {"feet-inch, whole feet round down below half a foot", 27, kUnitFeetInch, UnitFlagDecimals(0),
     5.9 / kInchesPerMeter, "0 ft"},
    {"feet-inch, whole feet of a clamped length", 27, kUnitFeetInch, UnitFlagDecimals(0), kInf,
     "178956970 ft"},
    {"feet-inch carries into the next foot", 27, kUnitFeetInch, 0, 71.6 / kInchesPerMeter, "6 ft - 00 in"},
    {"feet-inch without unit text", 27, kUnitFeetInch, kNoUnit, 71.6 / kInchesPerMeter, "6-00"},
    {"feet-inch negative", 27, kUnitFeetInch, 0, -1.5, "-4 ft - 11 in"},
    {"feet-inch negative with letter", 27, kUnitFeetInch, kUnitFlagLengthRL, -1.5, "R4 ft - 11 in"},
    {"feet-inch negative under a foot", 27, kUnitFeetInch, 0, -0.1, "0 ft - 04 in"},
    {"feet-inch under a foot with letter", 27, kUnitFeetInch, kUnitFlagLengthRL, -0.1, "R0 ft - 04 in"},
    {"feet-inch negative whole feet", 27, kUnitFeetInch, UnitFlagDecimals(0), -1.5, "-5 ft"},
    {"feet-inch negative whole feet under half a foot", 27, kUnitFeetInch, UnitFlagDecimals(0), -0.1, "0 ft"},
    {"feet-inch negative under half a foot with letter", 27, kUnitFeetInch,
     UnitFlagDecimals(0) | kUnitFlagLengthRL, -0.1, "R0 ft"},
    {"feet-inch clamped", 27, kUnitFeetInch, 0, 1e12, "178956970 ft - 07 in"},
    {"feet-inch clamped negative", 27, kUnitFeetInch, 0, -1e12, "-178956970 ft - 07 in"},
    {"feet-inch infinity", 27, kUnitFeetInch, 0, kInf, "178956970 ft - 07 in"},
    {"feet-inch not a number", 27, kUnitFeetInch, 0, kNaN, "nan ft"},
    {"length not a number", 27, kUnitMeter, 0, kNaN, "nan m"},
    {"length infinity", 27, kUnitMeter, 0, -kInf, "-inf m"},
    // Angles
    {"angle wrapped", 28, kUnitCurrent, kUnitFlagWrapAngle, -kPi / 2, "270.0 deg"},
    {"angle with letter", 28, kUnitCurrent, kUnitFlagAngleRL, -kPi / 2, "R90.0 deg"},
    {"wrap suppresses the letter", 28, kUnitCurrent, kUnitFlagWrapAngle | kUnitFlagAngleRL, -kPi / 2,
     "270.0 deg"},
    {"angle zero with letter", 28, kUnitCurrent, kUnitFlagAngleRL, 0.0, "L0.0 deg"},
    {"angle decimals", 28, kUnitCurrent, UnitFlagDecimals(0), kPi, "180 deg"},
    {"angle without unit text", 28, kUnitCurrent, kNoUnit, kPi / 4, "45.0"},
    // Speeds
    {"speed in current unit", 29, kUnitCurrent, 0, 10.0, "36.0 km/h"},
    {"speed keeping plus", 29, kUnitCurrent, kUnitFlagKeepPlus, 10.0, "+36.0 km/h"},
    {"speed in mph", 29, kUnitMilesPerHour, 0, 10.0, "22.4 mph"},
    {"speed in knots", 29, kUnitKnots, 0, 10.0, "19.4 knots"},
    {"speed decimals", 29, kUnitCurrent, UnitFlagDecimals(0), 10.0, "36 km/h"},
    {"speed has no letters", 29, kUnitCurrent, kUnitFlagLengthRL, -10.0, "-36.0 km/h"},
    {"speed in a code above 40", 29, 50, 0, 10.0, "10 "},
    // Percentages
    {"percent", 30, kUnitCurrent, 0, 0.125, "12.5%"},
    {"percent decimals without unit text", 30, kUnitCurrent, UnitFlagDecimals(2) | kNoUnit, 0.125, "12.50"},
    {"percent down", 30, kUnitCurrent, kUnitFlagPercentDU, -0.05, "D5.0%"},
    {"percent up", 30, kUnitCurrent, kUnitFlagPercentDU, 0.05, "U5.0%"},
    {"percent zero is up", 30, kUnitCurrent, kUnitFlagPercentDU, 0.0, "U0.0%"},
    {"percent zero down on request", 30, kUnitCurrent, kUnitFlagPercentDU | kZeroFirst, 0.0, "D0.0%"},
    {"percent right", 30, kUnitCurrent, kUnitFlagPercentRL, -0.05, "R5.0%"},
    {"D/U wins over R/L", 30, kUnitCurrent, kUnitFlagPercentDU | kUnitFlagPercentRL, 0.05, "U5.0%"},
};

void CheckFormatCases() {
    for (const SFormatCase& c : kFormatCases) {
        EXPECT_EQ(Ask(c.request, c.unit, c.value, c.flags).text, c.expected) << c.name;
    }
}

// --- Worked parsing values (document: metres, km/h) ----------------------------------------------

struct SParseCase {
    const char* text;
    int request;
    int unit;
    const char* letters;
    int error;
    double value;
    int letterBits;
};

const SParseCase kParseCases[] = {
    {"12.5 ft", 22, kUnitCurrent, "", 0, 3.81, 0},
    {"12,5", 22, kUnitCurrent, "", 0, 12.5, 0},
    {"12,5 m", 22, kUnitCurrent, "", 0, 12.5, 0},
    {"12.5 ft 3", 22, kUnitCurrent, "", 0, 3.81, 0},
    {"5 MM", 22, kUnitCurrent, "", 0, 0.005, 0},
    {"10 in", 22, kUnitCurrent, "", 0, 0.254, 0},
    {"100 cm", 22, kUnitCurrent, "", 0, 100.0, 0},  // not a typed unit: the current unit counts
    {"2 furlongs", 22, kUnitCurrent, "", 0, 2.0, 0},
    {"12.5 m", 22, kUnitFeet, "", 0, 3.81, 0},  // an explicit unit ignores the typed one
    {"12,5 ft", 22, kUnitNoConversion, "", 0, 12.5, 0},
    {"R 5", 22, kUnitCurrent, "RL", 0, 5.0, 1},
    {"", 22, kUnitCurrent, "", 0, 0.0, 0},
    {"12.5ft3", 22, kUnitCurrent, "", kUnitErrorRejected, 0.0, 0},
    {"12 5", 22, kUnitCurrent, "", kUnitErrorRejected, 0.0, 0},
    {"3'4\"", 22, kUnitCurrent, "", kUnitErrorRejected, 0.0, 0},
    {"L 1 2", 22, kUnitCurrent, "RL", kUnitErrorRejected, 0.0, 2},  // letters seen before rejection
    {"90", 23, kUnitCurrent, "", 0, kPi / 2, 0},
    {"-45 deg", 23, kUnitCurrent, "", 0, -kPi / 4, 0},
    {"36", 24, kUnitCurrent, "", 0, 10.0, 0},
    {"36 KM/H", 24, kUnitCurrent, "", 0, 10.0, 0},
    {"22.369362920544025 mph", 24, kUnitCurrent, "", 0, 10.0, 0},
    {"1,943844492 knots", 24, kUnitCurrent, "", 0, 1.0, 0},
    {"36 m", 24, kUnitCurrent, "", 0, 10.0, 0},
    {"50 %", 25, kUnitCurrent, "", 0, 0.5, 0},
    {"12,5%", 25, kUnitCurrent, "", 0, 0.125, 0},
    {"50", 25, kUnitCurrent, "", 0, 0.5, 0},
    {"50 pc", 25, kUnitCurrent, "", kUnitErrorRejected, 0.0, 0},
    {"50 pc", 25, kUnitNoConversion, "", 0, 50.0, 0},
};

void CheckParseCases() {
    for (const SParseCase& c : kParseCases) {
        const SUnitResult r = AskParse(c.request, c.unit, c.text, c.letters);
        EXPECT_EQ(r.error, c.error) << '"' << c.text << "\" request " << c.request;
        EXPECT_NEAR(r.value, c.value, 1e-12) << '"' << c.text << "\" request " << c.request;
        EXPECT_EQ(r.letterBits, c.letterBits) << '"' << c.text << "\" request " << c.request;
    }
}

}  // namespace

using UnitServer = CUnitDocumentFixture;
using UnitServerFormat = CUnitDocumentFixture;
using UnitServerParse = CUnitDocumentFixture;
using UnitServerClient = CUnitDocumentFixture;

TEST_F(UnitServer, Names) {
    struct SCase {
        int unit;
        const char* longName;
        const char* shortName;
    };
    const SCase cases[] = {
        {kUnitCustom, "1", "1"},  // from the document
        {kUnitMeter, "meter", "m"},
        {kUnitFeet, "feet", "ft"},
        {kUnitMillimeter, "millimeter", "mm"},
        {kUnitInch, "inch", "in"},
        {kUnitFeetInch, "feet-inch", "ft-in"},
        {kUnitUnnamed, "", ""},
        {kUnitCentimeter, "centimeter", "cm"},
        {kUnitKilometersPerHour, "km/h", "km/h"},
        {kUnitMilesPerHour, "mph", "mph"},
        {kUnitKnots, "knots", "knots"},
        {kUnitDegree, "degrees", "deg"},
        {kUnitPercent, "", ""},
        {kUnitDegreesPerSecond, "degrees/second", "deg/s"},
        {8, "", ""},
        {-5, "", ""},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Ask(kUnitRequestLongName, c.unit, 0.0).text, c.longName) << c.unit;
        EXPECT_EQ(Ask(kUnitRequestShortName, c.unit, 0.0).text, c.shortName) << c.unit;
        EXPECT_EQ(GetUnitAbbreviation(c.unit), c.shortName) << c.unit;
    }

    // Unit -1: requests 0-3 and 4-7 name the current unit of categories 0-3.
    m_document.distUnit = kUnitFeet;
    const std::array<const char*, 4> longNames = {"feet", "degrees", "km/h", "degrees/second"};
    const std::array<const char*, 4> shortNames = {"ft", "deg", "km/h", "deg/s"};
    for (std::size_t category = 0; category < 4; ++category) {
        const int code = static_cast<int>(category);
        EXPECT_EQ(Ask(kUnitRequestLongName + code, kUnitCurrent, 0.0).text, longNames[category]);
        EXPECT_EQ(Ask(kUnitRequestShortName + code, kUnitCurrent, 0.0).text, shortNames[category]);
    }
}

TEST_F(UnitServer, Conversions) {
    struct SCase {
        const char* name;
        int request;
        int unit;
        double value;
        double expected;
    };
    const SCase cases[] = {
        {"metres to feet", 8, kUnitFeet, 1.0, 3.280839895013123},
        {"feet to metres", 9, kUnitFeet, 3.280839895013123, 1.0},
        {"metres to feet-inch counts feet", 8, kUnitFeetInch, 1.0, 3.280839895013123},
        {"metres to mm", 8, kUnitMillimeter, 1.5, 1500.0},
        {"metres to inches", 8, kUnitInch, 1.0, 39.37007874015748},
        {"metres to cm", 8, kUnitCentimeter, 1.0, 100.0},
        {"unnamed unit", 8, kUnitUnnamed, 2.0, 2.0},
        {"custom unit of the document", 8, kUnitCustom, 2.0, 2.0},
        {"speed code as length", 8, kUnitKnots, 2.0, 2.0},
        {"current length unit", 9, kUnitCurrent, 2.0, 2.0},
        {"m/s to km/h", 10, kUnitCurrent, 10.0, 36.0},
        {"m/s to mph", 10, kUnitMilesPerHour, 1.0, 2.2369362920544025},
        {"m/s to knots", 10, kUnitKnots, 1.0, 1.943844492},
        {"km/h to m/s", 11, kUnitKilometersPerHour, 36.0, 10.0},
        {"length code as speed", 10, kUnitFeet, 3.0, 3.0},
        {"radians to degrees", 12, kUnitCurrent, kPi, 180.0},
        {"degrees to radians", 13, kUnitCurrent, 90.0, kPi / 2},
        {"rad/s to deg/s", 14, kUnitCurrent, kPi / 2, 90.0},
        {"deg/s to rad/s", 15, kUnitCurrent, 180.0, kPi},
        {"length factor", 16, kUnitInch, 0.0, 39.37007874015748},
        {"length factor of unknown code", 16, 8, 0.0, 1.0},
        {"speed factor", 17, kUnitKnots, 0.0, 1.943844492},
        {"angle factor", 18, kUnitCurrent, 0.0, 180.0 / kPi},
    };
    for (const SCase& c : cases) {
        EXPECT_NEAR(Ask(c.request, c.unit, c.value).value, c.expected, 1e-12) << c.name;
    }
}

TEST_F(UnitServer, DefaultDecimals) {
    for (int unit = -1; unit <= 41; ++unit) {
        int expected = 0;
        if (unit == 0 || unit == 1 || unit == 2) {
            expected = 2;
        } else if (unit == 4 || unit == 7 || unit == 11 || unit == 12 || unit == 13 || unit == 20 ||
                   unit == 30 || unit == 40) {
            expected = 1;
        }
        EXPECT_EQ(Ask(kUnitRequestDefaultDecimals, unit, 0.0).decimals, expected) << unit;
    }
}

TEST_F(UnitServer, CurrentUnits) {
    m_document.velUnit = kUnitKnots;
    EXPECT_EQ(Ask(kUnitRequestCurrentSpeedUnit, kUnitCurrent, 0.0).unit, kUnitKnots);
    for (const int unit : {kUnitMeter, kUnitFeet, kUnitInch, kUnitFeetInch}) {
        m_document.distUnit = unit;
        EXPECT_EQ(Ask(kUnitRequestCurrentLengthUnit, kUnitCurrent, 0.0).unit, unit);
        EXPECT_EQ(IsImperialLengthUnit(), unit != kUnitMeter) << unit;
    }
}

TEST_F(UnitServer, CustomUnit) {
    m_document.customFactor = 2.0;
    m_document.customName = "hu";
    EXPECT_EQ(Ask(kUnitRequestLongName, kUnitCustom, 0.0).text, "hu");
    EXPECT_EQ(Ask(kUnitRequestFormatLength, kUnitCustom, 1.5).text, "3.00 hu");
    EXPECT_DOUBLE_EQ(AskParse(kUnitRequestParseLength, kUnitCurrent, "3 HU").value, 1.5);
    EXPECT_DOUBLE_EQ(Ask(kUnitRequestLengthToMeters, kUnitCustom, 3.0).value, 1.5);
}

TEST_F(UnitServer, UnknownRequestsAnswerEmpty) {
    for (const int request : {-1, 26, 31, 1000}) {
        const SUnitResult r = Ask(request, kUnitMeter, 5.0, kUnitFlagKeepPlus);
        EXPECT_TRUE(r.text.empty()) << request;
        EXPECT_EQ(r.value, 0.0) << request;
        EXPECT_EQ(r.error, kUnitErrorNone) << request;
        EXPECT_EQ(r.unit, kUnitCurrent) << request;
    }
}

// Before the document registers, the current unit is unresolved and served as an unknown unit.
TEST(UnitServerWithoutDocument, ServesInternalUnits) {
    CUnitServerCallback* const previous = g_pUnitServerCallback;
    g_pUnitServerCallback = nullptr;

    EXPECT_EQ(FormatLength(0, 3.0), "3 ");
    EXPECT_EQ(FormatSpeed(kNoUnit, 7.0), "7");
    EXPECT_EQ(Ask(kUnitRequestLongName, kUnitCurrent, 0.0).text, "");
    EXPECT_EQ(Ask(kUnitRequestShortName, kUnitCustom, 0.0).text, "");
    EXPECT_EQ(Ask(kUnitRequestLengthFactor, kUnitCustom, 0.0).value, 1.0);
    EXPECT_EQ(ConvertLengthToMeters(4.0), 4.0);
    EXPECT_FALSE(IsImperialLengthUnit());
    EXPECT_DOUBLE_EQ(AskParse(kUnitRequestParseLength, kUnitCurrent, "5 ft").value, 1.524);
    EXPECT_DOUBLE_EQ(AskParse(kUnitRequestParseLength, kUnitCurrent, "5 yd").value, 5.0);

    g_pUnitServerCallback = previous;
}

TEST_F(UnitServerFormat, WorkedValues) {
    CheckFormatCases();
}

TEST_F(UnitServerFormat, WorkedValuesUnderCommaLocale) {
    CScopedThreadLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.IsActive()) << "the locale de_DE.UTF-8 is missing: scripts/install-deps makes it";
    std::array<char, 16> probe{};
    std::snprintf(probe.data(), probe.size(), "%.1f", 1.5);
    ASSERT_STREQ(probe.data(), "1,5");  // the thread really writes a comma now

    CheckFormatCases();
}

TEST_F(UnitServerParse, WorkedValues) {
    CheckParseCases();

    // With feet as the current unit, a bare number counts in feet.
    m_document.distUnit = kUnitFeet;
    EXPECT_NEAR(AskParse(kUnitRequestParseLength, kUnitCurrent, "12,5").value, 3.81, 1e-12);
}

TEST_F(UnitServerParse, WorkedValuesUnderCommaLocale) {
    CScopedThreadLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.IsActive()) << "the locale de_DE.UTF-8 is missing: scripts/install-deps makes it";
    CheckParseCases();
}

TEST_F(UnitServerClient, Helpers) {
    m_document.distUnit = kUnitFeet;
    m_document.velUnit = kUnitMilesPerHour;
    EXPECT_EQ(FormatLength(0, 1.5), "4.92 ft");
    EXPECT_EQ(FormatLength(kUnitFlagLengthRL, -1.5), "R4.92 ft");
    EXPECT_EQ(FormatAngle(kUnitFlagWrapAngle, -kPi / 2), "270.0 deg");
    EXPECT_EQ(FormatSpeed(0, 10.0), "22.4 mph");
    EXPECT_NEAR(ConvertLengthToMeters(12.5), 3.81, 1e-12);
    EXPECT_NEAR(ConvertSpeedToMetersPerSecond(2.2369362920544025), 1.0, 1e-12);
    EXPECT_EQ(GetUnitAbbreviation(kUnitCurrent), "ft");

    m_document.distUnit = kUnitFeetInch;
    EXPECT_EQ(FormatLength(0, 1.5), "4 ft - 11 in");
}
