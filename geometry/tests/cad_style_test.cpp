// SCadStyle: set and fill tests, comparison, the two stream forms and the style map container.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/archive.h"
#include "geometry/cad_style.h"
#include "geometry/style_map.h"
#include "geometry/testing/archive_test_util.h"

using archive_test::ArchiveOf;
using archive_test::Hex;
using archive_test::ToHex;

namespace {

SCadStyle Style(std::uint32_t colour, std::int32_t index, std::int8_t mode, std::uint16_t code1 = 0xFFF0,
                std::uint16_t code2 = 0) {
    SCadStyle style;
    style.colour = colour;
    style.index = index;
    style.mode = mode;
    style.code1 = code1;
    style.code2 = code2;
    return style;
}

void ExpectSameFields(const SCadStyle& actual, const SCadStyle& expected) {
    EXPECT_EQ(actual.colour, expected.colour);
    EXPECT_EQ(actual.index, expected.index);
    EXPECT_EQ(actual.mode, expected.mode);
    EXPECT_EQ(actual.code1, expected.code1);
    EXPECT_EQ(actual.code2, expected.code2);
}

std::string Written(const SCadStyle& style) {
    CSODefArchive ar;
    ar << style;
    return ToHex(ar.GetBuffer());
}

}  // namespace

TEST(CadStyleValue, ConstructorsSetAndFill) {
    struct SCase {
        const char* name;
        SCadStyle style;
        bool set;
        bool fill;
    };
    const SCase cases[] = {
        {"default", SCadStyle(), false, false},
        {"explicit white", SCadStyle(0xFFFFFF, 0), true, true},
        {"index 3 without mode", Style(0, 3, -1), true, true},
        {"mode 0, index -1", Style(0, -1, 0), true, false},
        {"mode 0, index 2", Style(0, 2, 0), true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.style.IsSet(), c.set);
        EXPECT_EQ(c.style.HasFill(), c.fill);
    }
    ExpectSameFields(SCadStyle(0xFFFFFF, 7), Style(0xFFFFFF, 0, 1, 0xFFF0, 7));
}

TEST(CadStyleValue, IndexOrZero) {
    // The painter takes a palette index only when one is set: any index above 0 as it is, the
    // "no index" values (0 and every negative one) as 0.
    const struct {
        std::int32_t index;
        std::int32_t expected;
    } kRows[] = {{5, 5},  {1, 1},    {255, 255},     {0, 0},
                 {-1, 0}, {-255, 0}, {INT32_MIN, 0}, {INT32_MAX, INT32_MAX}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.index);
        SCadStyle style;
        style.index = row.index;
        EXPECT_EQ(style.GetIndexOrZero(), row.expected);
    }
    EXPECT_EQ(SCadStyle().GetIndexOrZero(), 0);              // the default style has index -1
    EXPECT_EQ(SCadStyle(0x00FF00u, 0).GetIndexOrZero(), 0);  // an explicit colour has index 0
}

TEST(CadStyleValue, Comparison) {
    struct SCase {
        const char* name;
        SCadStyle a, b;
        bool equal;
    };
    const SCase cases[] = {
        {"no index, same mode, colours ignored", Style(0x112233, -1, 1), Style(0x445566, -1, 1), true},
        {"index 0 compares colours", Style(0x112233, 0, 1), Style(0x112233, 0, 1, 1, 2), true},
        {"index 0, other colour", Style(0x112233, 0, 1), Style(0x112234, 0, 1), false},
        {"same index, colours ignored", Style(0x1, 4, 1), Style(0x2, 4, 1), true},
        {"different index", Style(0x1, 4, 1), Style(0x1, 5, 1), false},
        {"different modes", Style(0x1, 0, 1), Style(0x1, 0, -1), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

TEST(CadStyleStream, CurrentFormBytes) {
    EXPECT_EQ(Written(Style(0x0000C0, 7, 1)), "64 07 C0 00 00 01 F0 FF 00 00");
    EXPECT_EQ(Written(SCadStyle()), "64 FF 00 00 00 FF F0 FF 00 00");
    EXPECT_EQ(Written(Style(0x00332211, 254, 2, 0x1234, 0xABCD)), "64 FE 11 22 33 02 34 12 CD AB");
}

TEST(CadStyleStream, ReadsBothForms) {
    struct SCase {
        const char* name;
        const char* bytes;
        SCadStyle expected;
        std::size_t consumed;
    };
    const SCase cases[] = {
        {"older form, index 5", "05 AA BB CC 11 22 33 00 01 F0 FF 02 00", Style(0x332211, 5, 1, 0xFFF0, 2),
         13},
        {"older form, index -1", "FF FF FF FF 11 22 33 00 FF 01 00 02 00", Style(0x332211, -1, -1, 1, 2), 13},
        {"current form", "64 07 C0 00 00 01 F0 FF 00 00", Style(0xC0, 7, 1), 10},
        {"current form, first byte 254", "FE FF 01 02 03 01 05 00 06 00", Style(0x030201, -1, 1, 5, 6), 10},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = Hex(c.bytes);
        bytes.push_back(0x99);  // the byte after the record stays unread
        CSODefArchive ar = ArchiveOf(bytes);
        SCadStyle style;
        ar >> style;
        ExpectSameFields(style, c.expected);
        EXPECT_EQ(ar.GetRemaining(), bytes.size() - c.consumed);
    }
}

TEST(CadStyleStream, ShortDataKeepsWhatIsNotThere) {
    const SCadStyle before = Style(0x445566, 9, 1, 0x1111, 0x2222);
    SCadStyle nothing = before;
    CSODefArchive empty;
    empty >> nothing;
    ExpectSameFields(nothing, before);

    // The current form cut after the colour: mode and codes stay.
    CSODefArchive cut = ArchiveOf(Hex("64 03 01 02 03"));
    SCadStyle partial = before;
    cut >> partial;
    ExpectSameFields(partial, Style(0x030201, 3, 1, 0x1111, 0x2222));
}

TEST(CadStyleMap, RoundTripAndKeyBytes) {
    const CStyleMap styles{{1, Style(0x10, 2, 1)}, {3, SCadStyle(0xFFFFFF, 0)}, {260, Style(0x20, -1, 1)}};
    CSODefArchive ar;
    ar.WriteStyleMap(styles);
    // Count, then entries in key order, each key as its low byte (260 -> 4).
    EXPECT_EQ(ToHex(ar.GetBuffer()).substr(0, 5), "01 03");
    CStyleMap read{{99, SCadStyle()}};
    CSODefArchive reader = ArchiveOf(ar.GetBuffer());
    ASSERT_TRUE(reader.ReadStyleMap(read));
    ASSERT_EQ(read.size(), 3u);
    ExpectSameFields(read.at(1), styles.at(1));
    ExpectSameFields(read.at(3), styles.at(3));
    ExpectSameFields(read.at(4), styles.at(260));
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(CadStyleMap, UntrustedCounts) {
    // A repeated key replaces the earlier entry.
    CSODefArchive repeated =
        ArchiveOf(Hex("01 02  07 64 01 00 00 00 01 F0 FF 00 00  07 64 02 00 00 00 01 F0 FF 00 00"));
    CStyleMap styles;
    ASSERT_TRUE(repeated.ReadStyleMap(styles));
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles.at(7).index, 2);

    // A count far beyond the data fails without allocating, and leaves the map empty.
    CSODefArchive huge = ArchiveOf(Hex("04 FF FF FF 7F 05 64"));
    EXPECT_FALSE(huge.ReadStyleMap(styles));
    EXPECT_TRUE(styles.empty());
    EXPECT_EQ(huge.GetErrorCode(), kArchiveDataCorrupt);

    CSODefArchive negative = ArchiveOf(Hex("81 01"));
    EXPECT_FALSE(negative.ReadStyleMap(styles));

    // A count a little beyond the data: the missing entries read as key 0 with the default style.
    CSODefArchive cut = ArchiveOf(Hex("01 02  05 64 01 00 00 00 01 F0 FF 00 00"));
    ASSERT_TRUE(cut.ReadStyleMap(styles));
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles.at(5).index, 1);
    ExpectSameFields(styles.at(0), SCadStyle());
}
