// A drawing checked against its reviewed text dump under the source tree (DumpBlock), numbers within
// a micrometre. With ZEPHRA_UPDATE_GOLDEN=1 the dump is written instead, and an SVG picture of the
// drawing is left in the working folder for a look.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "geometry/block_descriptor.h"
#include "geometry/testing/block_dump.h"
#include "testing/golden_file.h"

// `relative`: the dump's path from the source tree's root.
inline void ExpectBlockMatchesGolden(const CBlockDescriptor& block, const std::string& relative) {
    const std::string actual = DumpBlock(block);
    const char* update = std::getenv("ZEPHRA_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        ExpectMatchesGolden(actual, relative);
        std::ofstream(std::filesystem::path(relative).stem().string() + ".svg") << BlockToSvg(block);
        return;
    }
    std::ifstream in(GoldenPath(relative), std::ios::binary);
    ASSERT_TRUE(in) << "missing expected file " << GoldenPath(relative)
                    << " (run with ZEPHRA_UPDATE_GOLDEN=1 to write it)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(CompareDumps(expected.str(), actual, 1e-6), "") << relative;
}
