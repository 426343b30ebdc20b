// The ASCII text rules: hex digits read and written, and the ASCII case fold with its comparisons.
#include "platform/paths/ascii_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using paths::EHexLetters;

TEST(AsciiText, HexDigitsOfEveryByteReadBackAsTheByte) {
    // Every byte value is written in both letter cases, and its two digits are read back through
    // HexValue as high * 16 + low, so 0xA0 in lowercase gives "a0", read as 10 * 16 + 0 = 160.
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        for (const EHexLetters letters : {EHexLetters::kUpper, EHexLetters::kLower}) {
            std::string text = "%";
            paths::AppendHexByte(text, byte, letters);
            ASSERT_EQ(text.size(), 3u);
            EXPECT_EQ(paths::HexValue(text[1]) * 16 + paths::HexValue(text[2]), value) << text;
        }
    }
    // HexText writes two digits per byte, high digit first, keeping leading zeros: bytes 0x00,
    // 0x0A, 0xA0 give "000AA0".
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string upper;
        std::string lower;
    } cases[] = {
        {"none", {}, "", ""},
        {"high digit first, zeros kept", {0x00, 0x0A, 0xA0}, "000AA0", "000aa0"},
        {"every letter", {0xAB, 0xCD, 0xEF}, "ABCDEF", "abcdef"},
        {"the ends of a byte", {0x09, 0x10, 0x7F, 0x80, 0xFF}, "09107F80FF", "09107f80ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paths::HexText(c.bytes, EHexLetters::kUpper), c.upper);
        EXPECT_EQ(paths::HexText(c.bytes, EHexLetters::kLower), c.lower);
    }
    // The characters just outside the digit and letter ranges ('/' and ':' around the digits, '@'
    // and '`' before the letters, 'g' after them), NUL, and a byte above ASCII must all read as
    // -1.
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xC3'}) {
        EXPECT_EQ(paths::HexValue(c), -1) << static_cast<int>(c);
    }
}

TEST(AsciiText, TheCaseFoldChangesAsciiCapitalsOnly) {
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        // Only 'A' to 'Z' move, up by 32 to their lowercase letter ('A' 65 becomes 'a' 97); every
        // other of the 256 byte values must come back unchanged.
        const char expected = value >= 'A' && value <= 'Z' ? static_cast<char>(value + 32) : c;
        EXPECT_EQ(paths::AsciiLower(c), expected) << value;
    }
    // UTF-8 texts keep their bytes: "ÄRGER İ" lowers its ASCII letters only.
    EXPECT_EQ(paths::AsciiLowered("\xC3\x84RGER \xC4\xB0I"), "\xC3\x84rger \xC4\xB0i");
    EXPECT_EQ(paths::AsciiLowered(""), "");

    // How `a` matches `b` but for ASCII case.
    enum class EMatch { kNone, kPrefix, kEqual };
    const struct {
        const char* name;
        std::string a;
        std::string b;
        EMatch match;
    } cases[] = {
        {"same", "https://", "https://", EMatch::kEqual},
        {"other case", "HTTPS://", "https://", EMatch::kEqual},
        {"mixed case both ways", "FiLe:", "fIlE:", EMatch::kEqual},
        {"a longer text", "File:///tmp", "file:", EMatch::kPrefix},
        {"a shorter text", "fil", "file:", EMatch::kNone},
        {"empty prefix", "x", "", EMatch::kPrefix},
        {"both empty", "", "", EMatch::kEqual},
        {"letters differ", "ftp://", "http:", EMatch::kNone},
        {"not a case pair: @ and `", "@", "`", EMatch::kNone},
        {"not a case pair: [ and {", "[", "{", EMatch::kNone},
        {"bytes above ASCII compare as they are", "\xC3\x84", "\xC3\xA4", EMatch::kNone},
    };
    // Equality is checked both ways round, since it must not depend on argument order. The prefix
    // test asks only whether a starts with b, and an equal pair counts as a prefix too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paths::EqualsIgnoringAsciiCase(c.a, c.b), c.match == EMatch::kEqual);
        EXPECT_EQ(paths::EqualsIgnoringAsciiCase(c.b, c.a), c.match == EMatch::kEqual);
        EXPECT_EQ(paths::StartsWithIgnoringAsciiCase(c.a, c.b), c.match != EMatch::kNone);
    }
}

}  // namespace
