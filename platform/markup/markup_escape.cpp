#include "platform/markup/markup_escape.h"

namespace markup {

void AppendEscaped(std::string& out, std::string_view text, EMarkupPlace place) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += place == EMarkupPlace::kAttributeValue ? "&quot;" : "\"";
                break;
            default:
                out += c;
        }
    }
}

std::string Escaped(std::string_view text, EMarkupPlace place) {
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscaped(escaped, text, place);
    return escaped;
}

}  // namespace markup
