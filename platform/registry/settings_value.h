// One stored setting: a text, a 32-bit unsigned number or a block of bytes. The alternative held is
// the value's type; it is kept through the settings file, so a read can tell a wrong type from a
// missing value. A value the file holds in a form the store does not read is kept as it stands, so
// that a rewrite of the file does not lose it; every typed read of it gives kWrongType.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace settings {

using Bytes = std::vector<std::uint8_t>;

// A value of another form (a boolean, null, a negative or fractional number, a number beyond 32 bits,
// an array, an object that is not bytes), as its compact JSON text.
struct UnknownValue {
    std::string json;
    bool operator==(const UnknownValue&) const = default;
};

// Texts are UTF-8 and may hold any byte, including 0.
using Value = std::variant<std::string, std::uint32_t, Bytes, UnknownValue>;

}  // namespace settings
