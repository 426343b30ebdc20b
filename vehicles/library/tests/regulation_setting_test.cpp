// The user's Regulation setting against the classification codes the tree labels follow: the two
// number the regulations differently, so a mix-up reads FAA as ICAO.
#include <gtest/gtest.h>

#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/object_tree.h"

TEST(RegulationSetting, MapsToClassificationAndName) {
    struct SRow {
        int setting;
        int classification;
        const char* name;
    };
    // A setting out of range falls back to ICAO in every answer, its name included.
    const SRow rows[] = {{0, 1, "FAA"}, {1, 0, "ICAO"}, {2, 4, "EASA"}, {7, 0, "ICAO"}, {-1, 0, "ICAO"}};
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.setting);
        EXPECT_EQ(ClassificationFromSetting(r.setting), r.classification);
        EXPECT_EQ(GetRegulationSettingName(r.setting), r.name);
        EXPECT_EQ(GetRegulationName(RegulationFromSetting(r.setting)), r.name);
        ClassificationCode = 99;
        ApplyRegulationSetting(r.setting);
        EXPECT_EQ(ClassificationCode, r.classification);
    }
    ClassificationCode = 0;
}
