// Reference codes from dimensions: the class limits of each regulation (a limit belongs to the
// class above it), the FAA group as the higher of wingspan and tail height, and the code texts.
#include <gtest/gtest.h>

#include "tools/zph-lib/aerodrome_classes.h"
#include "vehicles/library/aerodrome_codes.h"

namespace {

constexpr double kFoot = 0.3048;

}  // namespace

TEST(AerodromeClasses, CodeLetterFollowsTheWingspan) {
    const struct {
        double wingspan;
        const char* letter;  // "" beyond F
    } cases[] = {
        {14.99, "A"}, {15.0, "B"}, {23.99, "B"}, {24.0, "C"}, {35.99, "C"}, {36.0, "D"},
        {51.99, "D"}, {52.0, "E"}, {64.99, "E"}, {65.0, "F"}, {79.99, "F"}, {80.0, ""},
    };
    for (const auto& c : cases) {
        const int index = IcaoCodeLetterFromWingspan(c.wingspan);
        EXPECT_EQ(index < 0 ? std::string() : CodeLetterText(index, regulation::kIcao), c.letter)
            << c.wingspan;
    }
}

TEST(AerodromeClasses, DesignGroupIsTheHigherOfSpanAndTail) {
    const struct {
        const char* name;
        double wingspanFeet;
        double tailFeet;
        const char* group;  // "" beyond VI
    } cases[] = {
        {"both in I", 48.9, 19.9, "I"},
        {"tail lifts to II", 48.9, 20.0, "II"},
        {"span lifts to II", 49.0, 10.0, "II"},
        {"span III, tail II", 117.9, 29.9, "III"},
        {"span III, tail IV", 100.0, 45.0, "IV"},
        {"span IV", 170.9, 44.0, "IV"},
        {"span V", 213.9, 59.9, "V"},
        {"tail lifts V to VI", 200.0, 66.0, "VI"},
        {"span VI", 261.9, 79.9, "VI"},
        {"span beyond VI", 262.0, 50.0, ""},
        {"tail beyond VI", 100.0, 80.0, ""},
    };
    for (const auto& c : cases) {
        const int index = FaaDesignGroupFromDimensions(c.wingspanFeet * kFoot, c.tailFeet * kFoot);
        EXPECT_EQ(index < 0 ? std::string() : CodeLetterText(index, regulation::kFaa), c.group) << c.name;
    }
}

TEST(AerodromeClasses, CodeTextsReadBackToTheirIndexes) {
    for (const int reg : {regulation::kIcao, regulation::kFaa, regulation::kEasa}) {
        for (int index = 0; index <= 5; ++index) {
            EXPECT_EQ(ParseCodeLetter(CodeLetterText(index, reg), reg), index) << reg << " " << index;
        }
    }
    for (int index = 0; index <= 7; ++index) {
        EXPECT_EQ(ParseTaxiwayDesignGroup(TaxiwayDesignGroupText(index)), index);
    }
    EXPECT_EQ(ParseCodeLetter("III", regulation::kIcao), -1);  // an FAA group is no ICAO letter
    EXPECT_EQ(ParseCodeLetter("c", regulation::kIcao), -1);
    EXPECT_EQ(ParseTaxiwayDesignGroup("8"), -1);
    EXPECT_EQ(ParseTaxiwayDesignGroup(""), -1);
}
