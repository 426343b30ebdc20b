// Shared data-sheet formatting: missing values, weights with rounding and separators, the angle
// unit's short name, the ICAO designator.
#include <gtest/gtest.h>

#include <limits>

#include "document/data_sheet_format.h"
#include "document/zephra_doc.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "vehicles/library/data_airplane.h"

namespace {

// Pound results drop to whole hundreds, as traced by the cases: 560,000 kg at about 2.2046 lb/kg
// gives 1,234,587, shown as 1,234,500; 78,000 kg gives 171,960, shown as 171,900; 40 kg gives 88,
// shown as 0. A zero weight shows as a dash.
TEST(DataSheetFormat, WeightsInKilogramsAndPounds) {
    const SWeightFormat kg = SWeightFormat::ForWeightUnit(0);
    const SWeightFormat lb = SWeightFormat::ForWeightUnit(1);
    // Each case holds the format by reference, so kg and lb must outlive the table.
    const struct {
        const char* name;
        std::int32_t weight;
        const SWeightFormat& format;
        const char* text;
    } cases[] = {
        {"zero", 0, kg, "-"},
        {"three_digits", 999, kg, "999"},
        {"four_digits", 1000, kg, "1,000"},
        {"seven_digits", 1234567, kg, "1,234,567"},
        {"a380_mtow", 560000, kg, "560,000"},
        {"a380_mtow_lb", 560000, lb, "1,234,500"},
        {"a320_lb", 78000, lb, "171,900"},
        {"below_100_lb", 40, lb, "0"},
        {"zero_lb", 0, lb, "-"},
        // Past what 32 bits hold once converted: computed in 64 bits, grouped in threes.
        {"largest_lb", std::numeric_limits<std::int32_t>::max(), lb, "4,734,391,000"},
        {"negative", -1234, kg, "-1,234"},
        {"huge_factor", 1000, SWeightFormat{1e300, 1}, "9,000,000,000,000,000,000"},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, since every case shares one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatWeight(c.weight, c.format), c.text);
    }
}

TEST(DataSheetFormat, MissingTextsAndDesignators) {
    EXPECT_EQ(TextOrNoData(""), "No data");
    // Only the empty string counts as missing; a blank text is kept as it is.
    EXPECT_EQ(TextOrNoData(" "), " ");
    EXPECT_EQ(TextOrNoData("B738"), "B738");

    CSODefDataAirplane airplane;
    // A default airplane has no designator and yields an empty text; the entry under key 1
    // supplies one.
    EXPECT_EQ(IcaoDesignatorText(airplane), "");
    airplane.m_textProperties = {{1, "A388"}};
    EXPECT_EQ(IcaoDesignatorText(airplane), "A388");
}

TEST(DataSheetFormat, AngleUnitNameComesFromTheDocumentsUnits) {
    auto hive = settings::CreateInMemoryHive();
    // The abbreviation call takes no document, so the document over an in-memory hive is built
    // before it.
    CZephraDoc doc(*hive);
    EXPECT_EQ(GetAngleUnitAbbreviation(), "deg");
}

}  // namespace
