// Text building that is safe inside a signal handler: fixed buffers, no allocation, no locale, no
// stdio. Used by the crash handler to write its record and its report file.
#pragma once

#include <cstddef>
#include <cstdint>

// Appends to a caller's fixed buffer, always keeping a terminating zero. An append that does not fit
// writes nothing and marks the text as overflowed.
class CSignalSafeText {
public:
    CSignalSafeText(char* buffer, std::size_t capacity) : m_buffer(buffer), m_capacity(capacity) { Clear(); }

    void Clear() {
        m_length = 0;
        m_overflow = false;
        if (m_capacity > 0) {
            m_buffer[0] = '\0';
        }
    }
    // Appends `length` bytes of `text`.
    void Append(const char* text, std::size_t length) {
        if (m_overflow || m_capacity == 0 || length > m_capacity - 1 - m_length) {
            m_overflow = true;
            return;
        }
        for (std::size_t i = 0; i < length; ++i) {
            m_buffer[m_length + i] = text[i];
        }
        m_length += length;
        m_buffer[m_length] = '\0';
    }
    void Append(const char* text) {
        std::size_t length = 0;
        while (text[length] != '\0') {
            ++length;
        }
        Append(text, length);
    }
    // Appends `value` in `base` (10 or 16), with at least `minDigits` digits.
    void AppendUnsigned(std::uint64_t value, unsigned base = 10, unsigned minDigits = 1) {
        char digits[24];
        std::size_t count = 0;
        do {
            const auto digit = static_cast<unsigned>(value % base);
            digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= base;
        } while (value != 0 && count < sizeof digits);
        while (count < minDigits && count < sizeof digits) {
            digits[count++] = '0';
        }
        char text[24];
        for (std::size_t i = 0; i < count; ++i) {
            text[i] = digits[count - 1 - i];
        }
        Append(text, count);
    }
    void AppendSigned(std::int64_t value) {
        if (value < 0) {
            Append("-", 1);
            AppendUnsigned(static_cast<std::uint64_t>(-(value + 1)) + 1);
        } else {
            AppendUnsigned(static_cast<std::uint64_t>(value));
        }
    }

    const char* Data() const { return m_buffer; }
    std::size_t Length() const { return m_length; }

private:
    friend struct SSignalSafeTextPeer;  // the tests' view (services/testing/peers.h)
    char* m_buffer;
    std::size_t m_capacity;  // bytes of m_buffer, the terminating zero included
    std::size_t m_length = 0;
    bool m_overflow = false;
};

// The civil date and time (UTC) of seconds since 1970, as "YYYY-MM-DD hh:mm:ss". Signal-safe.
void AppendUtcTime(CSignalSafeText& text, std::int64_t secondsSinceEpoch);
