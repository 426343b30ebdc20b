/*
 * Decodes percent escapes in one pass, copying plain bytes and turning each "%" with two hex
 * digits into its byte; a short or non-hex escape, or a zero byte, yields nullopt.
 */
#include "platform/paths/percent_decoding.h"

#include "platform/paths/ascii_text.h"

namespace paths {

std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // The bound requires both digits inside the text: for "a%4" (size 3, i 1), 3 < 3 fails, so
        // high is -1.
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0 || high * 16 + low == 0) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

}  // namespace paths
