// Expander of the library's LZSS block format (compressed-block type 1).
//
// A packed stream is a sequence of tokens, bits most significant first within each byte:
//   1, then an 8-bit literal;
//   0, then a 9-bit window position p and a 4-bit length code: copy code + 2 bytes from the window
//      starting at p (a copy may read bytes it has just written).
// The stream ends with a 0 flag and position 0 whose bits reach into the last packed byte. The window
// is 512 bytes, zero at the start of every block, and written from index 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Bit reader over the packed bytes; never reads past them.
class COXBitBuffer {
public:
    COXBitBuffer(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}

    // The next n bits, the first bit read the most significant. Returns 0 at once when the data is
    // used up (the bits gathered in that call are dropped), and 0 for every call after that.
    unsigned GetBits(unsigned n);

    // One bit; 0 past the end of the data.
    unsigned GetBit();

    bool AllBytesLoaded() const { return m_nextByte >= m_length; }

private:
    const std::uint8_t* m_data;  // packed data
    std::uint8_t m_mask = 0x80;  // mask of the next bit of the current byte; 0x80: load a byte first
    std::size_t m_nextByte = 0;  // index of the next byte to load
    std::uint8_t m_current = 0;  // the byte being read
    std::size_t m_length;        // number of packed bytes
};

class COXCompressor {
public:
    static constexpr std::size_t kWindowSize = 512;

    COXCompressor() { m_window.fill(0); }

    // What Expand answers when `stop` ended it.
    static constexpr long kStopped = -2;
    // Expands packed bytes into `output`, at most expectedSize bytes. The output is written only as
    // the bytes come out, never for the size the block claims (its own memory is used again when
    // large enough), and holds the bytes produced, none after a failure. Returns their number, -1
    // when the data would produce more than expectedSize (the excess byte is not written), or
    // kStopped when `stop` (when set; asked after each step of output) ended the expansion.
    long Expand(const std::uint8_t* packed, std::size_t packedLength, std::vector<std::uint8_t>& output,
                std::size_t expectedSize, const std::function<bool()>& stop = {});

private:
    // The token loop: emit(byte, index of the byte) answers 1 to go on, 0 when the output is full (the
    // loop then ends with -1) and -2 when it was stopped (the loop ends with kStopped).
    template <class Emit>
    long Run(const std::uint8_t* packed, std::size_t packedLength, Emit&& emit);

    std::array<std::uint8_t, kWindowSize> m_window;
};
