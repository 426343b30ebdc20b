// One-call zlib wrappers with the "too small" rule: when the destination cannot hold the result,
// they return Z_BUF_ERROR (-5) and report the full size in *length, so the caller can call again with
// a larger buffer. The destination then holds only the bytes of the last pass.
#pragma once

#include <cstddef>
#include <cstdint>

// Inflates a zlib-format stream. *length: in, the destination capacity; out, the bytes produced.
int UncompressBuffer(std::uint8_t* destination, std::size_t* length, const std::uint8_t* source,
                     std::size_t sourceLength);

// Deflates to zlib format (level 6, 15-bit window, memory level 8, default strategy).
int CompressBuffer(std::uint8_t* destination, std::size_t* length, const std::uint8_t* source,
                   std::size_t sourceLength);
