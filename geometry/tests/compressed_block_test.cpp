// Compressed blocks: stored, LZSS and zlib bodies, the "too small" rule of the zlib wrappers, and
// truncated or hostile blocks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <string>

#include "geometry/archive.h"
#include "geometry/lzss_expander.h"
#include "geometry/testing/archive_test_util.h"
#include "geometry/testing/lzss_packer.h"
#include "geometry/zlib_buffer.h"

using archive_test::ArchiveOf;
using archive_test::Hex;
using archive_test::ToHex;

namespace {

// Bytes that look like stored records: repeated structure with varying numbers.
std::vector<std::uint8_t> RecordLikeBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const char* name = "WING TIP";
        bytes.insert(bytes.end(), name, name + 8);
        for (int i = 0; i < 6 && bytes.size() < size; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(random() % 7));
        }
    }
    bytes.resize(size);
    return bytes;
}

// The process's resident memory in kB.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

struct SExpandResult {
    long produced;
    std::vector<std::uint8_t> bytes;
};

SExpandResult Expand(const std::string& packedHex, std::size_t expected) {
    const std::vector<std::uint8_t> packed = Hex(packedHex);
    std::vector<std::uint8_t> out(expected + 4, 0xEE);  // earlier content, which the expansion replaces
    COXCompressor expander;
    const long produced = expander.Expand(packed.data(), packed.size(), out, expected);
    return {produced, out};
}

}  // namespace

TEST(LzssExpander, WorkedStreams) {
    const struct {
        const char* name;
        const char* packed;
        std::size_t expected;
        long produced;
        const char* bytes;  // the output: the bytes produced, nothing on a failure
    } cases[] = {
        {"end marker only", "00 00", 0, 0, ""},
        {"single byte end marker", "00", 0, 0, ""},
        {"one literal", "B0 80 00", 1, 1, "61"},
        {"match copies its own output", "B0 80 20 00 00", 3, 3, "61 61 61"},
        {"one byte too many fails before writing it", "B0 80 20 00 00", 2, -1, ""},
        {"short output", "B0 80 00", 3, 1, "61"},
        {"stream cut inside a literal gives that literal as 0", "B0", 2, 1, "00"},
        {"no data at all", "", 1, 0, ""},
    };
    for (const auto& c : cases) {
        const SExpandResult r = Expand(c.packed, c.expected);
        EXPECT_EQ(r.produced, c.produced) << c.name;
        EXPECT_EQ(ToHex(r.bytes), c.bytes) << c.name;
    }
}

TEST(LzssExpander, BitReaderStopsAtTheEnd) {
    const std::vector<std::uint8_t> data = Hex("A5");
    COXBitBuffer bits(data.data(), data.size());
    EXPECT_EQ(bits.GetBits(4), 0xAu);
    EXPECT_EQ(bits.GetBits(4), 0u);  // the last bit of the data drops the bits of the call
    EXPECT_EQ(bits.GetBits(3), 0u);
    EXPECT_EQ(bits.GetBit(), 0u);
    EXPECT_EQ(bits.GetBits(9), 0u);
}

TEST(LzssExpander, PackedDataRoundTrips) {
    for (const std::size_t size : {1u, 2u, 17u, 511u, 512u, 513u, 5000u, 70000u}) {
        const std::vector<std::uint8_t> data = RecordLikeBytes(size, static_cast<unsigned>(size));
        const std::vector<std::uint8_t> packed = testing_support::PackLzss(data);
        std::vector<std::uint8_t> out;
        COXCompressor expander;
        ASSERT_EQ(expander.Expand(packed.data(), packed.size(), out, size), static_cast<long>(size)) << size;
        EXPECT_EQ(out, data) << size;
    }
}

TEST(CompressedBlock, StoredBodies) {
    const struct {
        const char* name;
        const char* block;
        bool ok;
        const char* bytes;
    } cases[] = {
        {"stored", "BC 23 01 00 00 03 00 00 00 AA BB CC", true, "AA BB CC"},
        {"stored, one byte missing, zero-filled", "BC 23 01 00 00 03 00 00 00 AA BB", true, "AA BB 00"},
        {"any other type is stored", "BC 23 01 00 07 01 00 00 00 AA", true, "AA"},
        {"nothing after the header", "BC 23 01 00", true, ""},
        {"size field cut short reads as 0", "BC 23 01 00 00 03 00", true, ""},
        {"wrong tag", "BD 23 01 00 00 00 00 00 00", false, "77"},
        {"version 2", "BC 23 02 00 00 00 00 00 00", false, "77"},
        {"stored size far beyond the data", "BC 23 01 00 00 00 00 00 10 AA", false, "77"},
    };
    for (const auto& c : cases) {
        CSODefArchive source = ArchiveOf(Hex(c.block));
        CSODefArchive target = ArchiveOf(Hex("77"));
        EXPECT_EQ(target.ReadBlock(source), c.ok) << c.name;
        EXPECT_EQ(ToHex(target.GetBuffer()), c.bytes) << c.name;
    }
}

TEST(CompressedBlock, LzssAndZlibBodiesExpand) {
    const std::vector<std::uint8_t> data = RecordLikeBytes(20000, 3);
    for (const std::uint8_t type : {std::uint8_t{1}, std::uint8_t{2}}) {
        CSODefArchive source;
        testing_support::WriteBlock(source, type, data);
        CSODefArchive target;
        ASSERT_TRUE(target.ReadBlock(source)) << int{type};
        EXPECT_EQ(target.GetBuffer(), data) << int{type};
        EXPECT_EQ(target.GetRemaining(), data.size());
    }
}

TEST(CompressedBlock, LzssWorkedBlock) {
    CSODefArchive source = ArchiveOf(Hex("BC 23 01 00 01 03 00 00 00 05 00 00 00 B0 80 20 00 00"));
    CSODefArchive target;
    ASSERT_TRUE(target.ReadBlock(source));
    EXPECT_EQ(ToHex(target.GetBuffer()), "61 61 61");
}

TEST(CompressedBlock, DamagedPackedBodiesFail) {
    const std::vector<std::uint8_t> data = RecordLikeBytes(3000, 4);
    for (const std::uint8_t type : {std::uint8_t{1}, std::uint8_t{2}}) {
        CSODefArchive whole;
        testing_support::WriteBlock(whole, type, data);
        const std::vector<std::uint8_t>& bytes = whole.GetBuffer();

        // Truncated: the packed size then exceeds the data.
        CSODefArchive truncated(bytes.data(), bytes.size() - 10);
        CSODefArchive target;
        EXPECT_FALSE(target.ReadBlock(truncated)) << int{type};
        EXPECT_EQ(truncated.GetErrorCode(), kArchiveDataCorrupt);

        // Expected size off by one either way.
        for (const int delta : {-1, +1}) {
            std::vector<std::uint8_t> wrongSize = bytes;
            const auto expanded = static_cast<std::uint32_t>(static_cast<int>(data.size()) + delta);
            std::memcpy(wrongSize.data() + 5, &expanded, 4);
            CSODefArchive source(wrongSize.data(), wrongSize.size());
            EXPECT_FALSE(target.ReadBlock(source)) << int{type} << " delta " << delta;
        }

        // A claimed expansion no packed stream can give is refused before allocating.
        std::vector<std::uint8_t> huge = bytes;
        const std::uint32_t claimed = 0xFFFFFFF0u;
        std::memcpy(huge.data() + 5, &claimed, 4);
        CSODefArchive source(huge.data(), huge.size());
        EXPECT_FALSE(target.ReadBlock(source)) << int{type};
        EXPECT_EQ(source.GetErrorCode(), kArchiveDataCorrupt);
    }
}

// The block of `claimed` expanded bytes whose zlib stream gives `data`.
std::vector<std::uint8_t> ZlibBlockClaiming(const std::vector<std::uint8_t>& data, std::uint32_t claimed) {
    CSODefArchive block;
    testing_support::WriteBlock(block, 2, data);
    std::vector<std::uint8_t> bytes = block.GetBuffer();
    std::memcpy(bytes.data() + 5, &claimed, 4);
    return bytes;
}

// What a block may claim is bounded by what the reader affords, whatever its packed bytes could give,
// and memory follows the bytes the stream gives, not the size it claims.
TEST(CompressedBlock, ClaimsAreBoundedAndNotTakenAtTheirWord) {
    constexpr std::size_t kMax = CSODefArchive::kMaxExpandedBlockBytes;
    const std::vector<std::uint8_t> atTheBound(kMax, 0);
    CSODefArchive target;
    const std::vector<std::uint8_t> whole = ZlibBlockClaiming(atTheBound, static_cast<std::uint32_t>(kMax));
    CSODefArchive source(whole.data(), whole.size());
    ASSERT_TRUE(target.ReadBlock(source));
    EXPECT_EQ(target.GetBuffer().size(), kMax);

    // 40,000 bytes that do not compress: packed bytes from which deflate could give the claims below.
    std::mt19937 random(9);
    std::vector<std::uint8_t> noise(40000);
    for (std::uint8_t& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    // One byte past the bound is refused before anything is inflated.
    const std::vector<std::uint8_t> past = ZlibBlockClaiming(noise, static_cast<std::uint32_t>(kMax + 1));
    CSODefArchive refused(past.data(), past.size());
    CSODefArchive untouched;
    EXPECT_FALSE(untouched.ReadBlock(refused));
    EXPECT_EQ(refused.GetErrorCode(), kArchiveDataCorrupt);
    EXPECT_NE(refused.GetErrorText().find("claims 33554433 bytes, more than the 32 MiB"), std::string::npos)
        << refused.GetErrorText();

    // The bound claimed, 40,000 bytes given: the block fails having written the first MiB, not the
    // claim: the process's resident memory does not grow by the claim.
    const std::vector<std::uint8_t> little = ZlibBlockClaiming(noise, static_cast<std::uint32_t>(kMax));
    CSODefArchive claiming(little.data(), little.size());
    CSODefArchive fresh;
    const long before = ResidentKb();
    EXPECT_FALSE(fresh.ReadBlock(claiming));
    EXPECT_LT(ResidentKb() - before, 8 * 1024);
}

// 3 MiB of zeros, three times: each block expands into the memory of the one before, and a stop asked
// after a mebibyte ends a block's expansion, named on the source.
TEST(CompressedBlock, BlocksExpandIntoTheSameMemoryAndAStopEndsThem) {
    const std::vector<std::uint8_t> zeros(3u << 20, 0);
    for (const std::uint8_t type : {std::uint8_t{1}, std::uint8_t{2}}) {
        CSODefArchive block;
        testing_support::WriteBlock(block, type, zeros);
        CSODefArchive target;
        const std::uint8_t* memory = nullptr;
        for (int round = 0; round < 3; ++round) {
            CSODefArchive source(block.GetBuffer().data(), block.GetBuffer().size());
            ASSERT_TRUE(target.ReadBlock(source)) << int{type};
            EXPECT_EQ(target.GetBuffer().size(), zeros.size());
            if (round > 0) {
                EXPECT_EQ(target.GetBuffer().data(), memory) << int{type} << " round " << round;
            }
            memory = target.GetBuffer().data();
        }
        int asked = 0;
        CSODefArchive source(block.GetBuffer().data(), block.GetBuffer().size());
        EXPECT_FALSE(target.ReadBlock(source, [&asked] { return ++asked == 3; })) << int{type};
        EXPECT_EQ(asked, 3) << int{type};
        EXPECT_EQ(source.GetErrorCode(), kArchiveStopped) << int{type};
    }
}

// What a block record expands to is told by its first bytes: as much as ReadBlock gives for a record
// it reads, nothing for one it refuses before expanding, and never less than a damaged stream gives.
TEST(CompressedBlock, TheExpandedSizeIsToldByTheHeader) {
    const std::vector<std::uint8_t> data = RecordLikeBytes(20000, 5);
    const auto block = [&](std::uint8_t type) {
        CSODefArchive written;
        testing_support::WriteBlock(written, type, data);
        return written.GetBuffer();
    };
    const auto claiming = [&](std::uint32_t claimed) {
        std::vector<std::uint8_t> bytes = block(2);
        std::memcpy(bytes.data() + 5, &claimed, 4);
        return bytes;
    };
    std::vector<std::uint8_t> cut = block(2);
    cut.resize(cut.size() - 10);
    const struct {
        const char* name;
        std::vector<std::uint8_t> record;
        std::uint64_t expanded;
    } cases[] = {
        {"stored", Hex("BC 23 01 00 00 03 00 00 00 AA BB CC"), 3},
        {"stored, one byte missing", Hex("BC 23 01 00 00 03 00 00 00 AA BB"), 3},
        {"any other type is stored", Hex("BC 23 01 00 07 01 00 00 00 AA"), 1},
        {"nothing after the header", Hex("BC 23 01 00"), 0},
        {"size field cut short", Hex("BC 23 01 00 00 03 00"), 0},
        {"wrong tag", Hex("BD 23 01 00 00 00 00 00 00"), 0},
        {"version 2", Hex("BC 23 02 00 00 00 00 00 00"), 0},
        {"stored size far beyond the data", Hex("BC 23 01 00 00 00 00 00 10 AA"), 0},
        {"LZSS", block(1), data.size()},
        {"zlib", block(2), data.size()},
        {"zlib cut short", cut, 0},
        {"a claim no stream of its bytes gives", claiming(0xFFFFFFF0u), 0},
        {"a claim past the bound", claiming(CSODefArchive::kMaxExpandedBlockBytes + 1), 0},
        {"a claim the stream falls short of", claiming(30000), 30000},
    };
    for (const auto& c : cases) {
        const std::uint64_t told = CSODefArchive::ExpandedBlockSize(
            c.record.data(), std::min(c.record.size(), CSODefArchive::kBlockHeadBytes), c.record.size());
        EXPECT_EQ(told, c.expanded) << c.name;
        CSODefArchive source(c.record.data(), c.record.size());
        CSODefArchive target;
        const bool read = target.ReadBlock(source);
        EXPECT_GE(told, target.GetBuffer().size()) << c.name;
        if (read) {
            EXPECT_EQ(told, target.GetBuffer().size()) << c.name;
        }
    }
}

TEST(ZlibBuffer, InflateExactly) {
    const std::vector<std::uint8_t> data = RecordLikeBytes(200000, 8);
    std::vector<std::uint8_t> packed(data.size() + 1000);
    std::size_t packedLength = packed.size();
    ASSERT_EQ(CompressBuffer(packed.data(), &packedLength, data.data(), data.size()), Z_OK);
    std::vector<std::uint8_t> empty(64);
    std::size_t emptyLength = empty.size();
    ASSERT_EQ(CompressBuffer(empty.data(), &emptyLength, nullptr, 0), Z_OK);
    const struct {
        const char* name;
        const std::uint8_t* source;
        std::size_t length;
        std::size_t expected;
        int rc;
        std::size_t produced;
    } cases[] = {
        {"exactly the size", packed.data(), packedLength, data.size(), Z_OK, data.size()},
        {"more than the size", packed.data(), packedLength, data.size() - 1, Z_BUF_ERROR, data.size() - 1},
        {"less than the size", packed.data(), packedLength, data.size() + 1, Z_DATA_ERROR, data.size()},
        {"cut short", packed.data(), packedLength / 2, data.size(), Z_DATA_ERROR, 0},
        {"an empty stream", empty.data(), emptyLength, 0, Z_OK, 0},
        {"an empty stream for bytes", empty.data(), emptyLength, 10, Z_DATA_ERROR, 0},
        {"bytes for none", packed.data(), packedLength, 0, Z_BUF_ERROR, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out = {1, 2, 3};
        EXPECT_EQ(InflateExactly(c.source, c.length, c.expected, out), c.rc);
        if (c.produced != 0 || c.rc == Z_OK) {
            ASSERT_EQ(out.size(), c.produced);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
        } else {
            EXPECT_LT(out.size(), data.size());
        }
    }
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> garbage = Hex("78 9C FF FF FF FF");
    EXPECT_EQ(InflateExactly(garbage.data(), garbage.size(), 100, out), Z_DATA_ERROR);
}

TEST(ZlibBuffer, TooSmallDestinationReportsTheFullSize) {
    const std::vector<std::uint8_t> data = RecordLikeBytes(10000, 5);
    std::vector<std::uint8_t> packed(data.size() + 100);
    std::size_t packedLength = packed.size();
    ASSERT_EQ(CompressBuffer(packed.data(), &packedLength, data.data(), data.size()), Z_OK);

    // Half the room: -5, the full size, and the second half of the data from the last pass.
    std::vector<std::uint8_t> half(data.size() / 2);
    std::size_t length = half.size();
    EXPECT_EQ(UncompressBuffer(half.data(), &length, packed.data(), packedLength, data.size()), Z_BUF_ERROR);
    EXPECT_EQ(length, data.size());
    EXPECT_TRUE(std::equal(half.begin(), half.end(), data.begin() + static_cast<long>(half.size())));

    // The caller retries with the size it learnt.
    std::vector<std::uint8_t> whole(length);
    EXPECT_EQ(UncompressBuffer(whole.data(), &length, packed.data(), packedLength, data.size()), Z_OK);
    EXPECT_EQ(whole, data);

    // A stream that gives more than the bound ends there, whether the room would hold it or not.
    for (std::vector<std::uint8_t>* room : {&half, &whole}) {
        length = room->size();
        EXPECT_EQ(UncompressBuffer(room->data(), &length, packed.data(), packedLength, data.size() - 1),
                  Z_MEM_ERROR);
    }

    // The compressing side follows the same rule.
    std::vector<std::uint8_t> small(packedLength / 3);
    std::size_t smallLength = small.size();
    EXPECT_EQ(CompressBuffer(small.data(), &smallLength, data.data(), data.size()), Z_BUF_ERROR);
    EXPECT_EQ(smallLength, packedLength);
}

TEST(ZlibBuffer, BrokenStreams) {
    const std::vector<std::uint8_t> data = RecordLikeBytes(1000, 6);
    std::vector<std::uint8_t> packed(data.size() + 100);
    std::size_t packedLength = packed.size();
    ASSERT_EQ(CompressBuffer(packed.data(), &packedLength, data.data(), data.size()), Z_OK);
    std::vector<std::uint8_t> out(data.size());

    std::size_t length = out.size();
    EXPECT_EQ(UncompressBuffer(out.data(), &length, packed.data(), packedLength / 2, data.size()),
              Z_DATA_ERROR);

    std::vector<std::uint8_t> garbage = Hex("78 9C FF FF FF FF");
    length = out.size();
    EXPECT_NE(UncompressBuffer(out.data(), &length, garbage.data(), garbage.size(), data.size()), Z_OK);

    // A zero-capacity destination must not loop for ever.
    length = 0;
    EXPECT_EQ(UncompressBuffer(nullptr, &length, packed.data(), packedLength, data.size()), Z_BUF_ERROR);
}
