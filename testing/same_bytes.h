// Comparing large texts and byte buffers (library dumps, written files, PDFs, page models) in tests.
// A failure says the two sizes, the first offset where they differ (with its line and column while
// what comes before it is text) and a short escaped excerpt of each side there, never the whole
// buffers: a differing library dump would otherwise put megabytes of binary into the log.
//
//   EXPECT_SAME_BYTES(expected, actual);
//
// Either side may be anything with data() and size() over bytes (std::string, std::string_view,
// std::vector<std::uint8_t>, QByteArray, ...) or a C string.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace test_bytes {

// How many bytes an excerpt shows before the first difference, and at most from it on.
inline constexpr std::size_t kExcerptBefore = 24;
inline constexpr std::size_t kExcerptFrom = 40;

inline std::string_view AsBytes(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

template <class TBytes>
requires requires(const TBytes& bytes) {
    bytes.data();
    bytes.size();
} &&(sizeof(*std::declval<const TBytes&>().data()) == 1) std::string_view AsBytes(const TBytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<std::size_t>(bytes.size()));
}

// The bytes printable ASCII stays as it is, the rest as C escapes; "..." marks a cut.
inline std::string Excerpt(std::string_view bytes, std::size_t offset) {
    const std::size_t from = offset > kExcerptBefore ? offset - kExcerptBefore : 0;
    const std::size_t to = std::min(bytes.size(), offset + kExcerptFrom);
    std::string shown = from > 0 ? "...\"" : "\"";
    for (std::size_t i = from; i < to; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '"' || byte == '\\') {
            shown += '\\';
            shown += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    shown += to < bytes.size() ? "\"..." : "\"";
    return shown;
}

// " (line L, column C)" of the offset while every byte before it is text (no control byte but
// line feed, carriage return and tab); "" otherwise.
inline std::string LineAndColumn(std::string_view bytes, std::size_t offset) {
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\n') {
            ++line;
            lineStart = i + 1;
        } else if ((byte < 0x20 && byte != '\r' && byte != '\t') || byte == 0x7F) {
            return {};
        }
    }
    return " (line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1) + ")";
}

inline testing::AssertionResult CompareBytes(const char* expectedExpression, const char* actualExpression,
                                             std::string_view expected, std::string_view actual) {
    const std::size_t common = std::min(expected.size(), actual.size());
    const std::size_t offset = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(common),
                      actual.begin())
            .first -
        expected.begin());
    if (offset == common && expected.size() == actual.size()) {
        return testing::AssertionSuccess();
    }
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << expectedExpression << " and " << actualExpression << " differ\n"
            << "  sizes: " << expected.size() << " and " << actual.size() << " bytes\n"
            << "  first difference at offset " << offset << LineAndColumn(expected, offset);
    if (offset == common) {
        failure << ", where " << (expected.size() < actual.size() ? expectedExpression : actualExpression)
                << " ends";
    }
    failure << "\n  " << expectedExpression << ": " << Excerpt(expected, offset) << "\n  " << actualExpression
            << ": " << Excerpt(actual, offset);
    return failure;
}

template <class TExpected, class TActual>
testing::AssertionResult SameBytes(const char* expectedExpression, const char* actualExpression,
                                   const TExpected& expected, const TActual& actual) {
    return CompareBytes(expectedExpression, actualExpression, AsBytes(expected), AsBytes(actual));
}

}  // namespace test_bytes

#define EXPECT_SAME_BYTES(expected, actual) EXPECT_PRED_FORMAT2(::test_bytes::SameBytes, expected, actual)
#define ASSERT_SAME_BYTES(expected, actual) ASSERT_PRED_FORMAT2(::test_bytes::SameBytes, expected, actual)
