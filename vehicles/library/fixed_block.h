// A fixed-size block of a stored record, kept byte for byte so that fields without a meaning here
// survive a read and write unchanged, with typed access by byte offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <std::size_t N>
class TFixedBlock {
public:
    static constexpr std::size_t kSize = N;

    // The f32 at a byte offset; 0 for an offset that does not hold a whole f32.
    float GetFloat(std::size_t offset) const {
        float value = 0.0f;
        if (offset + sizeof value <= N) {
            std::memcpy(&value, m_bytes.data() + offset, sizeof value);
        }
        return value;
    }
    void SetFloat(std::size_t offset, float value) {
        if (offset + sizeof value <= N) {
            std::memcpy(m_bytes.data() + offset, &value, sizeof value);
        }
    }
    std::uint8_t GetByte(std::size_t offset) const { return offset < N ? m_bytes[offset] : 0; }
    void SetByte(std::size_t offset, std::uint8_t value) {
        if (offset < N) {
            m_bytes[offset] = value;
        }
    }

    std::uint8_t* Data() { return m_bytes.data(); }
    const std::uint8_t* Data() const { return m_bytes.data(); }

private:
    std::array<std::uint8_t, N> m_bytes{};
};
