// Test and benchmark support: packs bytes into the LZSS block format that COXCompressor expands,
// and wraps packed bytes into block records. The program itself only reads blocks.
#pragma once

#include <cstdint>
#include <vector>

class CSODefArchive;

namespace testing_support {

// Greedy LZSS packer: matches of 2..17 bytes within the last 511 bytes produced.
std::vector<std::uint8_t> PackLzss(const std::vector<std::uint8_t>& data);

// Appends a block record of the given type (1 LZSS, 2 zlib, other: stored) holding data.
void WriteBlock(CSODefArchive& ar, std::uint8_t type, const std::vector<std::uint8_t>& data);

}  // namespace testing_support
