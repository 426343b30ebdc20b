// CQMSQLiteBinary: the SQLite-2 binary encoding, decoded in place on first use.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vehicles/library/sqlite_binary.h"
#include "vehicles/library/testing/peers.h"

namespace {

// SQLite 2's encoder for the round trip: the offset that makes the fewest escapes, then the bytes.
std::string Encode(const std::vector<std::uint8_t>& bytes) {
    int counts[256] = {};
    for (const std::uint8_t b : bytes) {
        ++counts[b];
    }
    int best = 0;
    int bestCost = -1;
    for (int e = 1; e < 256; ++e) {
        const int cost = counts[e] + counts[(e + 1) & 255] + counts[(e + 39) & 255];
        if (bestCost < 0 || cost < bestCost) {
            best = e;
            bestCost = cost;
        }
    }
    std::string text(1, static_cast<char>(best));
    for (const std::uint8_t b : bytes) {
        const std::uint8_t c = static_cast<std::uint8_t>(b - best);
        if (c == 0 || c == 1 || c == 39) {
            text += '\x01';
            text += static_cast<char>(c == 0 ? 1 : c == 1 ? 2 : 3);
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

}  // namespace

TEST(SQLiteBinary, OffsetZeroLeavesBytesAsTheyAre) {
    const std::uint8_t encoded[] = {0x00, 0x41, 0x42, 0x00};
    std::uint8_t out[4] = {};
    ASSERT_EQ(CQMSQLiteBinary::Decode(encoded, out), 2);
    EXPECT_EQ(out[0], 0x41);
    EXPECT_EQ(out[1], 0x42);
}

TEST(SQLiteBinary, EscapesAndTheOffsetModulo256) {
    CQMSQLiteBinary binary;
    // Offset 0x80; 0x90 wraps to 0x10; the escapes give 0 + e, 1 + e and 39 + e.
    binary.SetEncoded(std::string("\x80\x90\x01\x01\x01\x02\x01\x03", 8));
    EXPECT_TRUE(SSQLiteBinaryPeer::IsEncoded(binary));
    ASSERT_EQ(binary.GetBinaryLength(), 4);
    EXPECT_FALSE(SSQLiteBinaryPeer::IsEncoded(binary));
    const std::uint8_t* bytes = binary.GetBinary();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[1], 0x80);
    EXPECT_EQ(bytes[2], 0x81);
    EXPECT_EQ(bytes[3], 0x80 + 39);
    EXPECT_EQ(binary.GetBinaryLength(), 4);  // decoded once, stored
}

TEST(SQLiteBinary, UnknownEscapeFailsAndStaysEncoded) {
    CQMSQLiteBinary binary;
    binary.SetEncoded("\x05\x41\x01\x04");
    EXPECT_EQ(binary.GetBinaryLength(), -1);
    EXPECT_TRUE(SSQLiteBinaryPeer::IsEncoded(binary));
    EXPECT_EQ(binary.GetBinary(), nullptr);
    EXPECT_EQ(binary.GetBinaryLength(), -1);

    // An escape as the last byte meets the terminating zero: also malformed.
    binary.SetEncoded("\x05\x41\x01");
    EXPECT_EQ(binary.GetBinaryLength(), -1);

    // A new text replaces the failed one.
    binary.SetEncoded("\x01\x41");
    EXPECT_EQ(binary.GetBinaryLength(), 1);
    EXPECT_EQ(binary.GetBinary()[0], 0x42);
}

TEST(SQLiteBinary, EmptyAndUnsetBinaries) {
    CQMSQLiteBinary unset;
    EXPECT_FALSE(SSQLiteBinaryPeer::IsEncoded(unset));
    EXPECT_EQ(unset.GetBinaryLength(), 0);
    EXPECT_EQ(unset.GetBinary(), nullptr);

    CQMSQLiteBinary empty;
    empty.SetEncoded("");
    EXPECT_EQ(empty.GetBinaryLength(), 0);
    EXPECT_NE(empty.GetBinary(), nullptr);

    CQMSQLiteBinary offsetOnly;
    offsetOnly.SetEncoded("\x07");
    EXPECT_EQ(offsetOnly.GetBinaryLength(), 0);
}

TEST(SQLiteBinary, TextEndsAtItsFirstZeroByte) {
    CQMSQLiteBinary binary;
    binary.SetEncoded(std::string("\x01\x41\x00\x41\x41", 5));
    EXPECT_EQ(binary.GetBinaryLength(), 1);
}

TEST(SQLiteBinary, RoundTripOfRandomBytes) {
    std::mt19937 random(3);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(random() % 2000));
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(random());
        }
        CQMSQLiteBinary binary;
        binary.SetEncoded(Encode(bytes));
        ASSERT_EQ(binary.GetBinaryLength(), static_cast<int>(bytes.size()));
        if (!bytes.empty()) {
            EXPECT_EQ(std::vector<std::uint8_t>(binary.GetBinary(), binary.GetBinary() + bytes.size()),
                      bytes);
        }
    }
}
