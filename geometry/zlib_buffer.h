// One-call zlib wrappers with the "too small" rule: when the destination cannot hold the result,
// they return Z_BUF_ERROR (-5) and report the full size in *length, so the caller can call again with
// a larger buffer. The destination then holds only the bytes of the last pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Inflates a zlib-format stream. *length: in, the destination capacity; out, the bytes produced.
// The stream is untrusted: it may claim far more than it was sent for, so no more than `maxLength`
// bytes are inflated in all (the passes that learn the full size included). A stream that gives
// more ends with Z_MEM_ERROR as soon as it passes maxLength.
int UncompressBuffer(std::uint8_t* destination, std::size_t* length, const std::uint8_t* source,
                     std::size_t sourceLength, std::size_t maxLength);

// What InflateExactly answers when `stop` ended it.
inline constexpr int kInflateStopped = -1;

// Inflates a zlib-format stream that must give exactly `expectedSize` bytes into `output`. Address space
// for the expected size is reserved at once (no copy as the bytes come), but memory is written only as
// the stream gives bytes, a step at a time: a stream that claims much and gives little costs little.
// `output`'s own memory is used again when it is large enough, so a caller that inflates block after
// block into one vector touches no new memory. `stop` (when set) is asked before each step; when it
// answers true the inflation ends with kInflateStopped. Z_OK when it gave exactly that many bytes and
// ended; Z_BUF_ERROR when it gives more; Z_DATA_ERROR when it ends early, is cut short or damaged.
// `output` then holds the bytes produced (at most expectedSize).
int InflateExactly(const std::uint8_t* source, std::size_t sourceLength, std::size_t expectedSize,
                   std::vector<std::uint8_t>& output, const std::function<bool()>& stop = {});

// Deflates to zlib format (level 6, 15-bit window, memory level 8, default strategy).
int CompressBuffer(std::uint8_t* destination, std::size_t* length, const std::uint8_t* source,
                   std::size_t sourceLength);
