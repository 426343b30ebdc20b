// The value of one hexadecimal digit: what the percent escapes of paths in addresses ("%2Fhome"), the
// hex form of GUIDs and the binary values of the settings files are made of. It stands here, with the
// paths, which the lowest of its readers (the desktop opener, the settings store) build on; the
// environment rules and the library's GUIDs stand above them.
#pragma once

namespace paths {

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character.
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace paths
