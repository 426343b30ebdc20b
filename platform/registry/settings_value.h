// One stored setting: a text, a 32-bit unsigned number or a block of bytes. The alternative held is
// the value's type; it is kept through the settings file, so a read can tell a wrong type from a
// missing value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace settings {

using Bytes = std::vector<std::uint8_t>;

// Texts are UTF-8 and may hold any byte, including 0.
using Value = std::variant<std::string, std::uint32_t, Bytes>;

}  // namespace settings
