// Compares a text with a reviewed expected file under the source tree. With ZEPHRA_UPDATE_GOLDEN=1
// the file is rewritten instead, so that a reviewer sees the change in the diff.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/same_bytes.h"

inline std::string GoldenPath(const std::string& relative) {
    return std::string(ZEPHRA_SOURCE_DIR) + "/" + relative;  // compiled in: tests run from any folder
}

inline void ExpectMatchesGolden(const std::string& actual, const std::string& relative) {
    const std::string path = GoldenPath(relative);
    const char* update = std::getenv("ZEPHRA_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing expected file " << path << " (run with ZEPHRA_UPDATE_GOLDEN=1 to write it)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_SAME_BYTES(expected.str(), actual) << "differs from " << path;
}
