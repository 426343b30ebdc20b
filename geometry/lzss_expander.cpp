#include "geometry/lzss_expander.h"

#include <cstring>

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

long COXCompressor::Expand(const std::uint8_t* packed, std::size_t packedLength, std::uint8_t* destination,
                           std::size_t expectedSize) {
    if (expectedSize > 0) {
        std::memset(destination, 0, expectedSize);
    }
    COXBitBuffer bits(packed, packedLength);
    std::size_t windowIndex = 1;
    std::size_t produced = 0;

    auto emit = [&](std::uint8_t c) {
        if (produced == expectedSize) {
            return false;
        }
        destination[produced++] = c;
        m_window[windowIndex] = c;
        windowIndex = (windowIndex + 1) % kWindowSize;
        return true;
    };

    for (;;) {
        if (bits.GetBit() == 1) {
            if (!emit(static_cast<std::uint8_t>(bits.GetBits(8)))) {
                return -1;
            }
            continue;
        }
        const unsigned position = bits.GetBits(9);
        if (position == 0 && bits.AllBytesLoaded()) {
            return static_cast<long>(produced);
        }
        const unsigned length = bits.GetBits(4) + 2;
        for (unsigned k = 0; k < length; ++k) {
            if (!emit(m_window[(position + k) % kWindowSize])) {
                return -1;
            }
        }
    }
}
