// ASCII text rules shared by every module: the value of a hexadecimal digit and the two digits of a
// byte, and the ASCII case fold. Addresses ("%2Fhome"), GUIDs, the settings files' binary values and
// the bytes a message shows are made of hex digits; scheme names, file endings, HTML tag names, unit
// names and SQL identifiers compare without ASCII case. None of them follows the C locale: under an
// 8-bit locale std::tolower folds bytes above ASCII too ("I" even to a dotless i), which would change
// UTF-8 texts and miss the ASCII names. The rules stand here, with the paths, which the lowest of
// their users (the desktop opener, the settings store) build on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace paths {

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character.
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The letters of the hex digits 10 to 15.
enum class EHexLetters { kUpper, kLower };

// Appends the two hex digits of `byte`, the high one first ("0A" or "0a").
inline void AppendHexByte(std::string& out, std::uint8_t byte, EHexLetters letters) {
    const char* digits = letters == EHexLetters::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The two hex digits of every byte, in order.
inline std::string HexText(std::span<const std::uint8_t> bytes, EHexLetters letters) {
    std::string text;
    text.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        AppendHexByte(text, byte, letters);
    }
    return text;
}

// 'A'-'Z' as 'a'-'z'; every other byte as it is.
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with AsciiLower applied to each byte.
inline std::string AsciiLowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = AsciiLower(c);
    }
    return lowered;
}

// `a` and `b` are the same bytes but for ASCII case.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// `text` begins with `prefix` but for ASCII case.
constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace paths
