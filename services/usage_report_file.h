// The two forms of a usage report on disk and on the wire, and the compression step behind them.
//
// Packed form (a packed report file and the delivery buffer are the same bytes):
//   offset 0, 4 bytes: N, unsigned 32-bit little-endian, the count of compressed bytes that follow;
//   offset 4, N bytes: a zlib stream (deflate level 6, 32 KiB window) of the compact JSON text
//   (JsonCpp FastWriter: one line of ASCII, other characters as \u escapes, ending in a line feed)
//   widened to UTF-16LE and followed by one zero character.
// Text form: the styled JSON text (JsonCpp StyledWriter, 3-space indentation), lines ending in LF;
// readers take CR LF as well.
//
// Files are untrusted input: a file or N above kUsageFileMaxBytes is not read, and expansion stops
// past kUsageExpandedMaxBytes before anything of that size is allocated. Files are replaced through
// a temporary file in the same folder (mode 0600) that is renamed over the old one.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t kUsageFileMaxBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kUsageExpandedMaxBytes = 16 * 1024 * 1024;
// Room a compression buffer of size 0 is given before the first pass.
inline constexpr std::size_t kCompressionFirstRoom = 8192;

inline constexpr int kUsageReportNumber = 99999;

// "<folder>/UsageReport_99999_29.rpt"; "" when the folder is "" (no report file then).
std::string GetUsageReportFilePath(const std::string& folder);

// A growable byte buffer. Growing past the capacity drops the old bytes (the compression passes
// overwrite them anyway); a size at or below the capacity keeps the memory.
struct SCompressionBuffer {
    std::unique_ptr<std::uint8_t[]> data;  // `capacity` bytes
    std::size_t size = 0;                  // bytes in use
    std::size_t capacity = 0;              // bytes allocated

    void SetSize(std::size_t newSize);
};

// Deflate / inflate `in` into `out` with the retry rule: an empty `out` gets kCompressionFirstRoom
// bytes; when that is too small, the first pass reports the full size, `out` grows to it and a
// second pass gives the final result. The result is zlib's code (Z_OK = 0); after success out.size
// is the exact count of bytes produced. Inflating gives Z_MEM_ERROR when the output would pass
// kUsageExpandedMaxBytes, and Z_DATA_ERROR for a stream that is cut short.
int CompressToBuffer(SCompressionBuffer& out, std::span<const std::uint8_t> in);
int UncompressToBuffer(SCompressionBuffer& out, std::span<const std::uint8_t> in);

// Compact (FastWriter) or styled (StyledWriter) JSON text.
std::string WriteJsonText(const Json::Value& value, bool styled);

// Packs the value's compact text (UTF-16LE with terminator, deflated): 0 with `compressed` holding
// the N compressed bytes; non-zero on failure (`compressed` empty).
int PackJson(const Json::Value& value, std::vector<std::uint8_t>& compressed);
// The same for a compact text already written.
int PackJsonText(const std::string& text, std::vector<std::uint8_t>& compressed);
// Inflates, narrows and parses: 0 when it inflated (`value` null when the text does not parse),
// 1 when inflating failed or passed the cap.
int UnpackJson(std::span<const std::uint8_t> compressed, Json::Value& value);

// The packed bytes: N as 4 bytes little-endian, then the N compressed bytes.
std::vector<std::uint8_t> FramePackedBytes(std::span<const std::uint8_t> compressed);
// The inverse: 0 when the bytes are exactly N + 4 long with N within the cap and the N bytes
// inflate (UnpackJson); 1 otherwise.
int UnpackFramedJson(std::span<const std::uint8_t> packed, Json::Value& value);

// 0 when the file was written (packed or as text, styled or compact), 1 otherwise.
int WriteJsonFile(const std::string& path, const Json::Value& value, bool styled, bool packed);
// Writes the packed form of a compact text: 0 when written, 1 otherwise.
int WritePackedJsonTextFile(const std::string& path, const std::string& text);
// 0 when the file was read: packed, it must be exactly N + 4 bytes with N within the cap and inflate
// (its text need not parse); as text, the whole file must parse. 1 otherwise.
int ReadJsonFile(const std::string& path, Json::Value& value, bool packed);
