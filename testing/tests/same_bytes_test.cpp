// The comparison of large buffers says where they differ in a few lines, whatever their size.
#include "testing/same_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string FailureOf(const std::string& expected, const std::string& actual) {
    const testing::AssertionResult result = test_bytes::SameBytes("expected", "actual", expected, actual);
    EXPECT_FALSE(result);
    return result.message();
}

TEST(SameBytes, EqualBuffersOfAnyKindPass) {
    EXPECT_SAME_BYTES(std::string("abc"), "abc");
    EXPECT_SAME_BYTES(std::string(), std::string_view());
    EXPECT_SAME_BYTES((std::vector<std::uint8_t>{0, 255, 10}), std::string("\0\xFF\n", 3));
}

TEST(SameBytes, AFailureNamesSizesOffsetLineAndBothSidesThere) {
    const std::string message = FailureOf("first line\nsecond line\n", "first line\nsecond Line\n");
    EXPECT_NE(message.find("sizes: 23 and 23 bytes"), std::string::npos) << message;
    EXPECT_NE(message.find("first difference at offset 18 (line 2, column 8)"), std::string::npos) << message;
    EXPECT_NE(message.find("expected: \"first line\\nsecond line\\n\""), std::string::npos) << message;
    EXPECT_NE(message.find("actual: \"first line\\nsecond Line\\n\""), std::string::npos) << message;
}

TEST(SameBytes, MegabytesOfBinaryGiveAShortMessage) {
    std::string expected(4 << 20, '\0');
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expected[i] = static_cast<char>(i * 7);
    }
    std::string actual = expected;
    actual[3'000'000] = static_cast<char>(actual[3'000'000] + 1);
    actual.resize(actual.size() - 5);
    const std::string message = FailureOf(expected, actual);
    EXPECT_LT(message.size(), 600u) << message;
    EXPECT_NE(message.find("sizes: 4194304 and 4194299 bytes"), std::string::npos) << message;
    // Before the offset stand control bytes: no line is named.
    EXPECT_NE(message.find("first difference at offset 3000000\n"), std::string::npos) << message;
    EXPECT_NE(message.find("\\x"), std::string::npos)
        << "bytes outside printable ASCII are escaped: " << message;
}

TEST(SameBytes, ABufferThatEndsEarlyIsSaidToEndThere) {
    const std::string message = FailureOf("abcdef", "abc");
    EXPECT_NE(message.find("first difference at offset 3 (line 1, column 4), where actual ends"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("actual: \"abc\""), std::string::npos) << message;
}

}  // namespace
