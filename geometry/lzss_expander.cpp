#include "geometry/lzss_expander.h"

#include <algorithm>

unsigned COXBitBuffer::GetBits(unsigned n) {
    unsigned result = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (m_mask == 0x80) {
            if (AllBytesLoaded()) {
                return 0;
            }
            m_current = m_data[m_nextByte++];
        }
        result <<= 1;
        if (m_current & m_mask) {
            result |= 1;
        }
        m_mask >>= 1;
        if (m_mask == 0) {
            // The byte's last bit was taken. At the end of the data the mask stays 0, so this and
            // every later call return 0.
            if (AllBytesLoaded()) {
                return 0;
            }
            m_mask = 0x80;
        }
    }
    return result;
}

unsigned COXBitBuffer::GetBit() {
    if (m_mask == 0x80) {
        if (AllBytesLoaded()) {
            return 0;  // malformed stream: no flag bit left; the caller then reads the end marker
        }
        m_current = m_data[m_nextByte++];
    }
    const unsigned bit = (m_current & m_mask) ? 1 : 0;
    m_mask >>= 1;
    if (m_mask == 0) {
        m_mask = 0x80;
    }
    return bit;
}

template <class Emit>
long COXCompressor::Run(const std::uint8_t* packed, std::size_t packedLength, Emit&& emit) {
    COXBitBuffer bits(packed, packedLength);
    std::size_t windowIndex = 1;
    std::size_t produced = 0;

    auto put = [&](std::uint8_t c) {
        const int answer = emit(c, produced);
        if (answer != 1) {
            return answer;
        }
        ++produced;
        m_window[windowIndex] = c;
        windowIndex = (windowIndex + 1) % kWindowSize;
        return 1;
    };

    for (;;) {
        if (bits.GetBit() == 1) {
            if (const int answer = put(static_cast<std::uint8_t>(bits.GetBits(8))); answer != 1) {
                return answer == 0 ? -1 : kStopped;
            }
            continue;
        }
        const unsigned position = bits.GetBits(9);
        if (position == 0 && bits.AllBytesLoaded()) {
            return static_cast<long>(produced);
        }
        const unsigned length = bits.GetBits(4) + 2;
        for (unsigned k = 0; k < length; ++k) {
            if (const int answer = put(m_window[(position + k) % kWindowSize]); answer != 1) {
                return answer == 0 ? -1 : kStopped;
            }
        }
    }
}

long COXCompressor::Expand(const std::uint8_t* packed, std::size_t packedLength,
                           std::vector<std::uint8_t>& output, std::size_t expectedSize,
                           const std::function<bool()>& stop) {
    // Output is made room for a step at a time, the stop asked before each step.
    constexpr std::size_t kStep = std::size_t{1} << 20;
    output.clear();
    output.reserve(expectedSize);
    const long result = Run(packed, packedLength, [&](std::uint8_t c, std::size_t at) {
        if (at == expectedSize) {
            return 0;
        }
        if (at == output.size()) {
            if (stop && stop()) {
                return -2;
            }
            output.resize(std::min(expectedSize, at + kStep));
        }
        output[at] = c;
        return 1;
    });
    output.resize(std::min<std::size_t>(output.size(), result >= 0 ? static_cast<std::size_t>(result) : 0));
    return result;
}
