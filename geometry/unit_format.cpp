#include "geometry/unit_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsDecimalSeparator(char c) {
    return c == '.' || c == ',';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string FormatSignedFixed(double v, int decimals) {
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v > 0 ? "+inf" : "-inf";
    }
    decimals = std::clamp(decimals, 0, kMaxFixedDecimals);

    // Room for the sign we add, the sign to_chars writes, 309 integer digits of DBL_MAX, the point
    // and the decimals.
    std::array<char, 2 + 309 + 1 + kMaxFixedDecimals + 8> buffer{};
    const auto [end, error] = std::to_chars(buffer.data() + 1, buffer.data() + buffer.size(), v,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        return "nan";  // cannot happen with the buffer above; keeps the result defined
    }
    char* begin = buffer.data() + 1;
    if (*begin != '-') {
        buffer[0] = '+';
        begin = buffer.data();
    }
    std::string text(begin, end);

    // A value that shows as zero carries no sign.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; })) {
        text.erase(0, 1);
    }
    return text;
}

void ApplyDirectionLetters(std::string& text, char negative, char positive, bool zeroTakesNegative) {
    if (!text.empty() && text[0] == '-') {
        text[0] = negative;
    } else if (!text.empty() && text[0] == '+') {
        text[0] = positive;
    } else {
        text.insert(text.begin(), zeroTakesNegative ? negative : positive);
    }
}

std::optional<SFeetInches> SplitFeetInches(double inches) {
    if (std::isnan(inches)) {
        return std::nullopt;
    }
    constexpr double kLimit = INT_MAX;
    const double rounded = std::trunc(inches < 0 ? inches - 0.5 : inches + 0.5);
    const int total = static_cast<int>(std::clamp(rounded, -kLimit, kLimit));

    SFeetInches split;
    split.negative = total < 0;
    const int magnitude = total < 0 ? -total : total;  // -INT_MAX cannot overflow
    split.feet = magnitude / 12;
    split.inches = magnitude % 12;
    return split;
}

SParsedValue ParseValueText(std::string_view text, std::string_view letters) {
    enum class EState { kStart, kInteger, kFraction, kGap, kSuffix };

    SParsedValue result;
    EState state = EState::kStart;
    double sign = 1.0;
    double number = 0.0;
    double step = 0.1;

    for (const char c : Trimmed(text)) {
        switch (state) {
            case EState::kStart:
                if (c == '-') {
                    sign = -1.0;
                    state = EState::kInteger;
                } else if (IsDigit(c)) {
                    number = c - '0';
                    state = EState::kInteger;
                } else if (IsDecimalSeparator(c)) {
                    state = EState::kFraction;
                } else if (const auto at = letters.find(c); at != std::string_view::npos && at < 32) {
                    result.letterBits |= static_cast<int>(1u << at);
                }
                break;
            case EState::kInteger:
                if (IsDigit(c)) {
                    number = number * 10.0 + (c - '0');
                } else if (IsDecimalSeparator(c)) {
                    state = EState::kFraction;
                } else if (IsBlank(c)) {
                    state = EState::kGap;
                } else {
                    result.suffix += c;
                    state = EState::kSuffix;
                }
                break;
            case EState::kFraction:
                if (IsDigit(c)) {
                    number += (c - '0') * step;
                    step /= 10.0;
                } else if (IsBlank(c)) {
                    state = EState::kGap;
                } else {
                    result.suffix += c;
                    state = EState::kSuffix;
                }
                break;
            case EState::kGap:
                if (IsDigit(c)) {
                    result.rejected = true;
                    return result;
                }
                if (!IsBlank(c)) {
                    result.suffix += c;
                    state = EState::kSuffix;
                }
                break;
            case EState::kSuffix:
                if (IsDigit(c)) {
                    result.rejected = true;
                    return result;
                }
                if (IsBlank(c)) {
                    result.number = sign * number;
                    return result;  // the rest of the text is not read
                }
                result.suffix += c;
                break;
        }
    }
    result.number = sign * number;
    return result;
}
