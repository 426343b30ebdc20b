// UTF-8 texts to and from UTF-16 little-endian bytes, where a file format stores 16-bit characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Appends the UTF-16LE form of `text` to `bytes`. A byte that starts no valid UTF-8 sequence becomes
// U+FFFD, so every input gives well-formed output; ASCII maps byte for byte to one unit.
void AppendUtf16Le(std::string_view text, std::vector<std::uint8_t>& bytes);

// The UTF-8 form of the first `units` 16-bit characters at `data` (little-endian), up to the first zero
// character. A lone surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(const std::uint8_t* data, std::size_t units);
