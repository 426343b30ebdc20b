#include "platform/printengine/flag_group.h"

#include <algorithm>
#include <charconv>
#include "platform/printengine/inline_vector.h"
#include "platform/printengine/text_layout.h"

namespace printengine {

namespace {

// Groups hold a handful of tokens; longer ones spill to the heap.
using Tokens = InlineVector<std::string_view, 16>;

bool IsSeparator(char c) {
    return c == ' ' || c == '\t';
}

Tokens SplitTokens(std::string_view group) {
    Tokens tokens;
    std::size_t i = 0;
    while (i < group.size()) {
        while (i < group.size() && IsSeparator(group[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < group.size() && !IsSeparator(group[i])) {
            ++i;
        }
        if (i > start) {
            tokens.push_back(group.substr(start, i - start));
        }
    }
    return tokens;
}

bool ParseByte(std::string_view token, std::uint8_t* out) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size() || value > 255) {
        return false;
    }
    *out = static_cast<std::uint8_t>(value);
    return true;
}

bool ParseColour(const Tokens& tokens, std::size_t* i, Rgb* out) {
    if (*i + 3 >= tokens.size()) {
        return false;
    }
    Rgb colour;
    if (!ParseByte(tokens[*i + 1], &colour.r) || !ParseByte(tokens[*i + 2], &colour.g) ||
        !ParseByte(tokens[*i + 3], &colour.b)) {
        return false;
    }
    *out = colour;
    *i += 3;
    return true;
}

// Reads one token; a size token reads what follows its digits as the next token.
bool ParseToken(const Tokens& tokens, std::size_t* i, std::string_view token, TextFlags* flags) {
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
        if (!ParseColour(tokens, i, &colour)) {
            return false;
        }
        flags->background = colour;
    } else if (token == "RGB") {
        Rgb colour;
        if (!ParseColour(tokens, i, &colour)) {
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
            return ParseToken(tokens, i, token.substr(digits), flags);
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
    const Tokens tokens = SplitTokens(input.substr(1, close - 1));
    TextFlags flags;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!ParseToken(tokens, &i, tokens[i], &flags)) {
            return result;
        }
    }
    result.hasGroup = true;
    result.flags = flags;
    result.text = input.substr(close + 1);
    return result;
}

}  // namespace printengine
