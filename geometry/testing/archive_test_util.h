// Small helpers for the archive tests: hex byte strings in and out.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/archive.h"
#include "platform/paths/ascii_text.h"

namespace archive_test {

// "FF 49 04 00" -> bytes.
inline std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    }
    return bytes;
}

// bytes -> "FF 49 04 00".
inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t b : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        paths::AppendHexByte(text, b, paths::EHexLetters::kUpper);
    }
    return text;
}

// An archive over the given bytes, ready to read.
inline CSODefArchive ArchiveOf(const std::vector<std::uint8_t>& bytes) {
    return CSODefArchive(bytes.data(), bytes.size());
}

}  // namespace archive_test
