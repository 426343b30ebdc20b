// Standard base64 (RFC 4648 alphabet, '=' padding) decoding.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace base64 {

// Decodes text into bytes; false on a character outside the alphabet, bad padding or a length
// that is not a multiple of four.
bool Decode(std::string_view text, std::vector<std::uint8_t>& bytes);

}  // namespace base64
