/*
 * Tests the JSON form of a settings Tree, where FormatSettingsJson writes a Tree as text and
 * ParseSettingsJson reads it back, returning false and a message on failure. Top-level members
 * whose values are objects become keys named by backslash-separated paths, and their members
 * become values. Strings become text, whole numbers within 32 bits become numbers, and an object
 * whose only member is a hex string becomes bytes. Any other value form is kept as UnknownValue
 * and written back as it was, and top-level members that are not objects are kept as other
 * members. Rejected text leaves an empty Tree, and the error gives the position but quotes no text
 * from the file.
 */
#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include <json/json.h>

#include <gtest/gtest.h>

#include "platform/registry/settings_json.h"
#include "platform/registry/tests/registry_test_util.h"

using settings::Bytes;
using settings::ParseSettingsJson;
using settings::Tree;
using settings::Value;

namespace {

// Returns all 256 byte values in order, 0 through 255, so the round trip checks that every byte
// survives hex encoding and decoding.
Bytes EveryByte() {
    Bytes bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    return bytes;
}

// One key holding each kind of value at its edges, and key shapes the writer must keep: an empty
// leaf key, an empty key with subkeys, names with slashes and spaces, values on the root.
Tree EdgeCaseTree() {
    Tree tree;
    // The values cover empty text, text with bytes above 0x7F, text with an embedded NUL that a
    // C-string copy would cut after a, characters JSON must escape, both ends of the 32-bit range,
    // empty and full byte arrays, and a value with an empty name.
    const Tree::Values values{
        {"EmptyText", Value{std::string()}},
        {"Utf8Text", Value{std::string("Gr\xC3\xB6\xC3\x9F"
                                       "e \xE2\x82\xAC")}},
        {"EmbeddedNul", Value{std::string("a\0b", 3)}},
        {"Escapes", Value{std::string("quote\" backslash\\ newline\n tab\t")}},
        {"Zero", Value{std::uint32_t{0}}},
        {"MaxNumber", Value{std::uint32_t{0xFFFFFFFF}}},
        {"NoBytes", Value{Bytes{}}},
        {"EveryByte", Value{EveryByte()}},
        {"", Value{std::string("unnamed value")}},
    };
    // CreateKey makes the key so that FindValues returns a non-null pointer to its value map,
    // which is then replaced whole.
    tree.CreateKey({"Software", "Harvane", "Zephra", "3.2", "CAD"});
    *tree.FindValues({"Software", "Harvane", "Zephra", "3.2", "CAD"}) = values;
    // Leaf has no values and Empty holds only a subkey; both must still appear after the round
    // trip.
    tree.CreateKey({"Empty", "Leaf"});
    tree.CreateKey({"a/b c"});
    // FindValues with an empty path gives the root's own values.
    tree.FindValues({})->insert_or_assign("RootValue", Value{std::uint32_t{5}});
    return tree;
}

TEST(RegistryJson, FormatThenParseGivesTheSameTree) {
    const Tree original = EdgeCaseTree();
    Tree parsed;
    std::string error;
    // Tree equality compares keys, values and value types, so any change made by the writer or the
    // reader fails here.
    ASSERT_TRUE(ParseSettingsJson(settings::FormatSettingsJson(original), parsed, error)) << error;
    EXPECT_EQ(parsed, original);
}

TEST(RegistryJson, ReadsTheDocumentedForm) {
    // In the raw string each doubled backslash is one JSON-escaped backslash, so the first member
    // names the kCad path; the second has leading, doubled and trailing separators and still names
    // Software, Harvane, DEV.
    const std::string text = R"({
        "Software\\Harvane\\Zephra\\3.2\\CAD": {
            "DataPath": "/srv/zephra",
            "DistUnit": 4294967295,
            "PrinterSetup": { "hex": "0a1BfF" }
        },
        "\\Software\\\\Harvane\\DEV\\": {}
    })";
    Tree tree;
    std::string error;
    ASSERT_TRUE(ParseSettingsJson(text, tree, error)) << error;
    const Tree::Values expected{{"DataPath", Value{std::string("/srv/zephra")}},
                                {"DistUnit", Value{std::uint32_t{0xFFFFFFFF}}},
                                {"PrinterSetup", Value{Bytes{0x0A, 0x1B, 0xFF}}}};
    EXPECT_EQ(*tree.FindValues({"Software", "Harvane", "Zephra", "3.2", "CAD"}), expected);
    // An empty object still makes its key.
    EXPECT_NE(tree.FindValues({"Software", "Harvane", "DEV"}), nullptr);
}

// A name given twice is valid JSON: the last one holds, for values and for whole key entries, also
// when two spellings of a key path name the same key.
TEST(RegistryJson, DuplicatedNamesReadTheLastOne) {
    const std::string text = R"({
        "K": {"V": 1, "W": "first", "V": 2},
        "L": {"X": 1},
        "L": {"Y": 2},
        "\\K\\": {"W": "second"}
    })";
    Tree tree;
    std::string error;
    ASSERT_TRUE(ParseSettingsJson(text, tree, error)) << error;
    ASSERT_NE(tree.FindValues({"K"}), nullptr);
    EXPECT_EQ(*tree.FindValues({"K"}),
              (Tree::Values{{"V", Value{std::uint32_t{2}}}, {"W", Value{std::string("second")}}}));
    ASSERT_NE(tree.FindValues({"L"}), nullptr);
    EXPECT_EQ(*tree.FindValues({"L"}), (Tree::Values{{"Y", Value{std::uint32_t{2}}}}));
}

// One row of the unknown-value tests; PrintTo makes gtest show the row by its name.
struct UnknownValueCase {
    const char* name;
    std::string json;  // the value of "V"
    friend void PrintTo(const UnknownValueCase& row, std::ostream* out) { *out << row.name; }
};

class RegistryJsonUnknownValue : public testing::TestWithParam<UnknownValueCase> {};

// A form the store does not read is kept as it stands: the key and its other values load, the value
// reads as no known type, and a rewrite of the file gives it back unchanged.
TEST_P(RegistryJsonUnknownValue, IsKeptUnreadAndWrittenBack) {
    // The value under test sits between two ordinary values, so a reader that stopped or skipped
    // past it would lose Before or After.
    const std::string text = R"({"K": {"Before": "kept", "V": )" + GetParam().json + R"(, "After": 1}})";
    Tree tree;
    std::string error;
    ASSERT_TRUE(ParseSettingsJson(text, tree, error)) << error;
    ASSERT_NE(tree.FindValues({"K"}), nullptr);
    const Tree::Values& values = *tree.FindValues({"K"});
    EXPECT_EQ(values.at("After"), Value{std::uint32_t{1}});
    EXPECT_EQ(values.at("Before"), Value{std::string("kept")});
    ASSERT_TRUE(std::holds_alternative<settings::UnknownValue>(values.at("V")));

    Tree reread;
    // Parsing the formatted text must give an equal Tree, so the unknown value is written in a
    // form the reader takes back unchanged.
    ASSERT_TRUE(ParseSettingsJson(settings::FormatSettingsJson(tree), reread, error)) << error;
    EXPECT_EQ(reread, tree);
    Json::Value original;
    Json::Value written;
    // Both texts are parsed with jsoncpp, so the comparison is of JSON values and not of spacing
    // or number spelling.
    std::istringstream(GetParam().json) >> original;
    std::istringstream(settings::FormatSettingsJson(tree)) >> written;
    EXPECT_EQ(written["K"]["V"], original) << settings::FormatSettingsJson(tree);
}

// The cases cover numbers that are negative, too large or not whole, other JSON types, and hex
// objects that are malformed or carry an extra member.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryJsonUnknownValue,
    testing::Values(UnknownValueCase{"Negative", "-1"}, UnknownValueCase{"Above32Bits", "4294967296"},
                    UnknownValueCase{"Fraction", "1.5"}, UnknownValueCase{"Boolean", "true"},
                    UnknownValueCase{"Null", "null"}, UnknownValueCase{"Array", "[1, 2, {\"a\": [null]}]"},
                    UnknownValueCase{"OddHexLength", R"({"hex": "abc"})"},
                    UnknownValueCase{"NonHexDigit", R"({"hex": "0g"})"},
                    UnknownValueCase{"HexNotText", R"({"hex": 12})"},
                    UnknownValueCase{"HexWithExtraMember", R"({"hex": "00", "type": "binary"})"},
                    UnknownValueCase{"UnknownObject", R"({"base64": "AA=="})"}),
    registry_test::CaseName<UnknownValueCase>);

// A number written with a zero fraction is that whole number, as far as 32 bits reach.
TEST(RegistryJson, WholeNumberWrittenAsARealReadsAsTheNumber) {
    Tree tree;
    std::string error;
    // 2.0 and 4294967295.0 have zero fractions and fit in 32 bits, and 0e3 is zero written with an
    // exponent; 2.5 has a fraction and 4294967296.0 is one above the 32-bit maximum, so both stay
    // unknown.
    ASSERT_TRUE(ParseSettingsJson(
        R"({"K": {"A": 2.0, "B": 4294967295.0, "C": 0e3, "D": 2.5, "E": 4294967296.0}})", tree, error))
        << error;
    const Tree::Values& values = *tree.FindValues({"K"});
    EXPECT_EQ(values.at("A"), Value{std::uint32_t{2}});
    EXPECT_EQ(values.at("B"), Value{std::uint32_t{0xFFFFFFFF}});
    EXPECT_EQ(values.at("C"), Value{std::uint32_t{0}});
    EXPECT_TRUE(std::holds_alternative<settings::UnknownValue>(values.at("D")));
    EXPECT_TRUE(std::holds_alternative<settings::UnknownValue>(values.at("E")));
}

// Members of the top level that are no keys are kept and written back, beside the keys.
TEST(RegistryJson, TopLevelMembersThatAreNoKeysAreKept) {
    Tree tree;
    std::string error;
    // K and L are not objects, so they make no key and are kept as other members; M is an empty
    // object and does make a key.
    ASSERT_TRUE(ParseSettingsJson(R"({"K": 5, "L": ["x"], "M": {}, "comment": "by hand"})", tree, error))
        << error;
    EXPECT_EQ(tree.FindValues({"K"}), nullptr);
    EXPECT_EQ(tree.FindValues({"L"}), nullptr);
    EXPECT_NE(tree.FindValues({"M"}), nullptr);
    Tree reread;
    ASSERT_TRUE(ParseSettingsJson(settings::FormatSettingsJson(tree), reread, error)) << error;
    EXPECT_EQ(reread, tree);
    // Other members keep their raw JSON text, so the string keeps its quotes.
    EXPECT_EQ(reread.OtherMembers().at("comment"), "\"by hand\"");
    EXPECT_EQ(reread.OtherMembers().at("L"), "[\"x\"]");
}

// One row of the rejected-text tests, shown by its name in test output.
struct RejectedTextCase {
    const char* name;
    std::string text;
    friend void PrintTo(const RejectedTextCase& row, std::ostream* out) { *out << row.name; }
};

class RegistryJsonRejected : public testing::TestWithParam<RejectedTextCase> {};

TEST_P(RegistryJsonRejected, LeavesAnEmptyTreeAndSaysWhy) {
    // The Tree starts filled, to show that a failed parse clears it rather than leaving old or
    // partial content.
    Tree tree = EdgeCaseTree();
    std::string error;
    EXPECT_FALSE(ParseSettingsJson(GetParam().text, tree, error));
    EXPECT_EQ(tree, Tree());
    EXPECT_FALSE(error.empty());
}

// Builds depth nested objects, each holding a member named a, with 1 at the centre and depth
// closing braces; at 5000 levels the reader is expected to refuse it.
std::string DeeplyNested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += R"({"a":)";
    }
    text += "1";
    text.append(static_cast<std::size_t>(depth), '}');
    return text;
}

// The cases cover empty, truncated and non-object input, trailing text or commas, a comment and
// NaN (which strict JSON does not allow), very deep nesting, and bytes that are not text.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryJsonRejected,
                         testing::Values(RejectedTextCase{"Empty", ""},
                                         RejectedTextCase{"Truncated", R"({"K": {"V": 1})"},
                                         RejectedTextCase{"TopLevelArray", "[]"},
                                         RejectedTextCase{"TopLevelText", R"("K")"},
                                         RejectedTextCase{"TrailingText", "{} {}"},
                                         RejectedTextCase{"TrailingComma", R"({"K": {"V": 1,}})"},
                                         RejectedTextCase{"TrailingCommaAtTop", R"({"K": {},})"},
                                         RejectedTextCase{"Comment", "// note\n{}"},
                                         RejectedTextCase{"NotANumber", R"({"K": {"V": NaN}})"},
                                         RejectedTextCase{"DeepNesting", DeeplyNested(5000)},
                                         RejectedTextCase{"BinaryGarbage", std::string("\x00\xFF{\x01", 4)}),
                         registry_test::CaseName<RejectedTextCase>);

// The reader's own messages may quote the text; the error must not.
TEST(RegistryJson, ErrorTextNeverQuotesTheFile) {
    // This marker is placed as value names and text in malformed input; finding it in the error
    // would mean text from the file was copied into the message.
    const std::string secret = "pw-7Hq2-secret";
    for (const std::string& text :
         {R"({"K": {")" + secret + R"(": 1, ")" + secret + R"(" 2}})",
          R"({"K": {"LibraryKey": ")" + secret + R"(" "next"}})", R"({"K": {"LibraryKey": ")" + secret}) {
        Tree tree;
        std::string error;
        EXPECT_FALSE(ParseSettingsJson(text, tree, error));
        EXPECT_EQ(error.find(secret), std::string::npos) << error;
        EXPECT_NE(error.find("Line 1"), std::string::npos) << "the position is kept: " << error;
    }
}

}  // namespace
