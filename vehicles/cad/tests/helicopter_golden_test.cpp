// Golden dumps of the sample helicopters' plans. ZEPHRA_UPDATE_GOLDEN=1 rewrites them (and leaves an
// SVG of each next to the test's working folder for review).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "geometry/testing/block_dump.h"
#include "vehicles/cad/tests/helicopter_fixtures.h"

namespace {

std::string GoldenPath(const std::string& name) {
    return std::string(ZEPHRA_SOURCE_DIR) + "/vehicles/cad/tests/golden/" + name + ".txt";
}

void CheckGolden(const std::string& name, const CBlockDescriptor& block) {
    const std::string dump = DumpBlock(block);
    const char* update = std::getenv("ZEPHRA_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(GoldenPath(name)) << dump;
        std::ofstream(name + ".svg") << BlockToSvg(block);
        return;
    }
    std::ifstream in(GoldenPath(name));
    ASSERT_TRUE(in.good()) << "missing golden dump " << GoldenPath(name);
    std::stringstream expected;
    expected << in.rdbuf();
    const std::string difference = CompareDumps(expected.str(), dump, 1e-6);
    EXPECT_TRUE(difference.empty()) << name << ": " << difference;
}

}  // namespace

TEST(HelicopterGolden, SamplePlansMatchTheirDumps) {
    heli_test::SDrawnHelicopter aw139("AW139");  // as the page draws it: no area shown by preset 1
    bool ok = false;
    CheckGolden("aw139_plan", aw139.Draw(1, &ok));
    EXPECT_TRUE(ok);
    heli_test::SDrawnHelicopter h145("H145");
    heli_test::ShowAllAreas(h145.attr);
    CheckGolden("h145_areas", h145.Draw(1, &ok));
    EXPECT_TRUE(ok);
}
