#include "platform/printengine/flag_group.h"

#include <algorithm>
#include <charconv>
#include "platform/printengine/text_layout.h"

namespace printengine {

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\t';
}

// Hands out the tokens of a group one after the other, without collecting them first.
class TokenReader {
public:
    explicit TokenReader(std::string_view group) : m_group(group) {}

    // The next token; false when none is left.
    bool Next(std::string_view* token) {
        while (m_pos < m_group.size() && IsSeparator(m_group[m_pos])) {
            ++m_pos;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_group.size() && !IsSeparator(m_group[m_pos])) {
            ++m_pos;
        }
        if (m_pos == start) {
            return false;
        }
        *token = m_group.substr(start, m_pos - start);
        return true;
    }

private:
    std::string_view m_group;
    std::size_t m_pos = 0;
};

bool ParseByte(std::string_view token, std::uint8_t* out) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size() || value > 255) {
        return false;
    }
    *out = static_cast<std::uint8_t>(value);
    return true;
}

// The three colour parts that follow a colour token.
bool ParseColour(TokenReader& reader, Rgb* out) {
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        if (!reader.Next(&part)) {
            return false;
        }
    }
    Rgb colour;
    if (!ParseByte(parts[0], &colour.r) || !ParseByte(parts[1], &colour.g) ||
        !ParseByte(parts[2], &colour.b)) {
        return false;
    }
    *out = colour;
    return true;
}

// Reads one token; a size token reads what follows its digits as the next token.
bool ParseToken(TokenReader& reader, std::string_view token, TextFlags* flags) {
    if (token == "N") {
        flags->bold = false;
    } else if (token == "B") {
        flags->bold = true;
    } else if (token == "L") {
        flags->align = TextAlign::kLeft;
    } else if (token == "CE") {
        flags->align = TextAlign::kCentre;
    } else if (token == "R") {
        flags->align = TextAlign::kRight;
    } else if (token == "TO") {
        flags->opaque = true;
    } else if (token == "BCRGB") {
        Rgb colour;
        if (!ParseColour(reader, &colour)) {
            return false;
        }
        flags->background = colour;
    } else if (token == "RGB") {
        Rgb colour;
        if (!ParseColour(reader, &colour)) {
            return false;
        }
        flags->colour = colour;
    } else if (token.size() > 1 && token[0] == 'S' && token[1] >= '0' && token[1] <= '9') {
        std::size_t digits = 1;
        while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') {
            ++digits;
        }
        // Long digit runs saturate instead of overflowing; the clamp brings them to 200.
        const std::string_view number = token.substr(1, std::min<std::size_t>(digits - 1, 6));
        int value = 0;
        std::from_chars(number.data(), number.data() + number.size(), value);
        flags->points = std::clamp(value, kMinPoints, kMaxPoints);
        if (digits < token.size()) {
            return ParseToken(reader, token.substr(digits), flags);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

FlaggedText ParseFlagGroup(std::string_view input) {
    FlaggedText result;
    result.text = input;
    if (input.empty() || input[0] != '[') {
        return result;
    }
    const std::size_t close = input.find(']');
    if (close == std::string_view::npos) {
        return result;
    }
    TokenReader reader(input.substr(1, close - 1));
    TextFlags flags;
    std::string_view token;
    while (reader.Next(&token)) {
        if (!ParseToken(reader, token, &flags)) {
            return result;
        }
    }
    result.hasGroup = true;
    result.flags = flags;
    result.text = input.substr(close + 1);
    return result;
}

}  // namespace printengine
