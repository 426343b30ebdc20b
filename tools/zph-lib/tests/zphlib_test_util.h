// Helpers of the library tool's tests: temporary folders, the fixtures beside the tests, and a
// comparison of JSON documents that lists every difference (numbers within a tolerance).
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <json/value.h>

#include "testing/temp_folder.h"
#include "tools/zph-lib/json_field.h"

namespace zphlib_test {

namespace fs = std::filesystem;

using ::CTempFolder;

// The repository the tests were built from (compiled in), whatever folder they run in.
inline fs::path SourceDir() {
    return fs::path(ZEPHRA_SOURCE_DIR);
}

inline fs::path FixtureFile(const std::string& name) {
    return SourceDir() / "tools/zph-lib/tests/fixtures" / name;
}

inline Json::Value LoadFixture(const std::string& name) {
    return LoadJsonFile(FixtureFile(name));
}

inline void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Every difference between two JSON values, as "<path>: <expected> != <actual>"; numbers compare
// equal within 1e-4 (absolute, or relative for values above 1).
inline void CollectDifferences(const Json::Value& expected, const Json::Value& actual,
                               const std::string& path, std::vector<std::string>& differences) {
    if (expected.isNumeric() && actual.isNumeric()) {
        const double a = expected.asDouble();
        const double b = actual.asDouble();
        if (std::abs(a - b) > 1e-4 * std::max(1.0, std::abs(a))) {
            differences.push_back(path + ": " + expected.toStyledString() + " != " + actual.toStyledString());
        }
        return;
    }
    if (expected.type() != actual.type()) {
        differences.push_back(path + ": " + expected.toStyledString() + " != " + actual.toStyledString());
        return;
    }
    if (expected.isObject()) {
        for (const std::string& name : expected.getMemberNames()) {
            if (!actual.isMember(name)) {
                differences.push_back(path + "." + name + ": missing");
            } else {
                CollectDifferences(expected[name], actual[name], path + "." + name, differences);
            }
        }
        for (const std::string& name : actual.getMemberNames()) {
            if (!expected.isMember(name)) {
                differences.push_back(path + "." + name + ": not expected");
            }
        }
    } else if (expected.isArray()) {
        if (expected.size() != actual.size()) {
            differences.push_back(path + ": " + std::to_string(expected.size()) +
                                  " elements != " + std::to_string(actual.size()));
            return;
        }
        for (Json::ArrayIndex i = 0; i < expected.size(); ++i) {
            CollectDifferences(expected[i], actual[i], path + "[" + std::to_string(i) + "]", differences);
        }
    } else if (expected != actual) {
        differences.push_back(path + ": " + expected.toStyledString() + " != " + actual.toStyledString());
    }
}

inline std::vector<std::string> Differences(const Json::Value& expected, const Json::Value& actual) {
    std::vector<std::string> differences;
    CollectDifferences(expected, actual, "", differences);
    return differences;
}

// The source file's JSON without what a library does not keep: the layout and the notes on
// approximate figures.
inline Json::Value WithoutLayout(Json::Value source) {
    source.removeMember("layout");
    source.removeMember("approximate");
    return source;
}

}  // namespace zphlib_test
