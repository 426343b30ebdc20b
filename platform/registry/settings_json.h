// The settings file format: JSON text, UTF-8.
//
//   {
//     "Software\\Harvane\\Zephra\\3.2\\CAD": {
//       "DataPath": "/srv/zephra",             text: a JSON string
//       "DistUnit": 1,                         32-bit number: a JSON integer 0 .. 4294967295
//       "PrinterSetup": { "hex": "0a1bff" }    bytes: two hexadecimal digits per byte, nothing else
//     },
//     "Software\\Harvane\\DEV": {}
//   }
//
// Each member of the top-level object is a key path (names joined by one backslash, written "\\" in
// JSON) whose object holds that key's values by name; "" is the root key. Parents of a listed key
// exist implicitly. The writer lists every key that holds values or has no subkeys.
//
// A number written with a fraction part that is zero ("2.0") is the whole number. The reader trusts
// no shape it does not know, and loses none: a top-level member that is not an object, and a value that
// is none of the three forms above (negative or fractional numbers, numbers beyond 32 bits, booleans,
// null, arrays, objects other than a lone valid "hex" text) are kept as they stand and written back
// when the file is rewritten, but never read as settings. A member name given twice in one object is
// valid JSON: the last one holds. Text that is not one JSON object (syntax errors, trailing commas or
// text, nesting deeper than the format needs) is rejected as a whole.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/settings_tree.h"

namespace settings {

// Parses the text into a fresh tree. On failure the tree is left empty (root only) and `error` says
// why in words that never quote the file's content; only the line and column are given.
bool ParseSettingsJson(std::string_view text, Tree& tree, std::string& error);

// Formats the tree as above, indented, ending in a newline.
std::string FormatSettingsJson(const Tree& tree);

}  // namespace settings
