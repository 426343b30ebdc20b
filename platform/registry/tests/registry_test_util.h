// Helpers for the settings store tests: a scratch folder, environment overrides, whole-file I/O.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"

namespace registry_test {

using TempFolder = CTempFolder;

// Sets an environment variable (or unsets it, for std::nullopt) and restores it at the end.
using ScopedEnvironment = CScopedEnvironment;

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Test name of a table row: its `name` member.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& row) {
    return row.param.name;
}

// Permission bits of a file or folder; -1 when it does not exist.
inline int ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

}  // namespace registry_test
