// The one escape of text set into markup: the page engine's serialised pages and the links it is
// given, the release-notes page the library tool writes and the fontconfig file a run writes for
// itself. "&", "<" and ">" become entities wherever the text goes; '"' too inside an attribute value,
// which is always written between double quotes. Character data keeps its '"' as written, as a parser
// reads it back. Bytes are copied as they are otherwise: the text stays UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace markup {

// Where the escaped text goes.
enum class EMarkupPlace {
    kText,            // character data between tags
    kAttributeValue,  // the value of an attribute, between double quotes
};

// Appends `text` to `out`, escaped for `place`.
void AppendEscaped(std::string& out, std::string_view text, EMarkupPlace place);
// `text` escaped for `place`.
std::string Escaped(std::string_view text, EMarkupPlace place);

}  // namespace markup
