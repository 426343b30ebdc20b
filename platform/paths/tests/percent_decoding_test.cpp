// The one percent-decoding rule: every escape decodes, or the text is no address at all.
#include "platform/paths/percent_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(PercentDecoding, DecodesEveryEscapeOrRefusesTheWholeText) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> decoded;  // none: refused
    };
    const Case cases[] = {
        {"no escape", "/home/ann", "/home/ann"},
        {"empty", "", ""},
        {"escapes in either case", "%2fhome%2Fann%20b", "/home/ann b"},
        {"escape at the end", "a%41", "aA"},
        {"escaped percent stays one", "100%25", "100%"},
        {"a byte above ASCII", "caf%C3%A9", "caf\xC3\xA9"},
        {"percent at the end", "a%", std::nullopt},
        {"one digit at the end", "a%4", std::nullopt},
        {"no hex digit", "%zz", std::nullopt},
        {"second digit not hex", "%4g", std::nullopt},
        {"first digit not hex", "%g4", std::nullopt},
        {"sign before the digits", "%+1", std::nullopt},
        {"good escapes before a bad one", "%2fhome%2fann%2", std::nullopt},
        {"escaped NUL", "vfs%00", std::nullopt},
        {"escaped NUL before good escapes", "%00%2f", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths::PercentDecoded(c.text), c.decoded) << c.name;
    }
}

}  // namespace
