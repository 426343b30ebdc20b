// Percent-decoding, one rule for every address the program takes apart: the paths of the file
// addresses it opens, the parameter names of a database address, the names and paths in the
// addresses its environment's variables hold. An escape is "%" and two hex digits; a "%" without them,
// or "%00", makes the whole text no address: readers disagree on what it means (some keep the "%" as
// written, some end the name at the NUL byte, some refuse the address), so a check made on any one
// reading could pass what another reader takes differently; and no path or name holds a NUL byte. It
// stands here, beside the hex digit rule (ascii_text.h), below every reader: the desktop opener, the
// environment rules and the library's database.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace paths {

// The text with each "%XX" turned into its byte ("%2fhome%2fann" is "/home/ann"); nothing when a "%"
// is not followed by two hex digits or an escape is "%00".
std::optional<std::string> PercentDecoded(std::string_view text);

}  // namespace paths
