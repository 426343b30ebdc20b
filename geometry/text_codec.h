// Text conversions at the edges of the system. In memory every text is UTF-8 (std::string); stored
// records carry UTF-8, and the legacy 8-bit record form is Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace text_codec {

// Returns the text with every malformed UTF-8 sequence replaced by U+FFFD; well-formed input is
// returned unchanged. Never rejects input.
std::string SanitizeUtf8(std::string_view bytes);

// Converts Windows-1252 bytes to UTF-8. The five codes the code page leaves undefined map to the
// C1 control characters of the same value, as the platform converter does.
std::string Windows1252ToUtf8(std::string_view bytes);

}  // namespace text_codec
