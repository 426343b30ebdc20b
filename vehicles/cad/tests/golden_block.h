// Drawings checked against reviewed text dumps in vehicles/cad/tests/golden. With
// ZEPHRA_UPDATE_GOLDEN=1 the dump is written instead (with an SVG beside the test for a look).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "geometry/testing/block_dump.h"

inline std::string GoldenPath(const std::string& name) {
    return std::string(ZEPHRA_SOURCE_DIR) + "/vehicles/cad/tests/golden/" + name + ".txt";
}

inline void CheckGolden(const std::string& name, const CBlockDescriptor& block) {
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
