// Object handles, GUIDs, entity references and lists of object ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "vehicles/library/entity_ref.h"
#include "vehicles/library/veh_handle.h"

using archive_test::ArchiveOf;
using archive_test::Hex;
using archive_test::ToHex;

TEST(IdentityGuid, ParseForms) {
    const std::string digits = "C68B66D0E6B7484CAA2E135F67DE118D";
    const struct {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        {"32 digits", digits, true},
        {"canonical with dashes, lower case", "c68b66d0-e6b7-484c-aa2e-135f67de118d", true},
        {"base64 of 16 bytes", "xotm0Oa3SEyqLhNfZ94RjQ==", true},
        {"base64 of 15 bytes", "xotm0Oa3SEyqLhNfZ94R", false},
        {"base64 of 17 bytes", "xotm0Oa3SEyqLhNfZ94RjQA=", false},
        {"empty", "", false},
        {"non-hex digit", "G68B66D0E6B7484CAA2E135F67DE118D", false},
        {"36 characters holding 17 bytes", "c68b66d0-e6b7-484c0aa2e0135f67de118d", false},
    };
    for (const auto& c : cases) {
        CSODefGuid guid;
        EXPECT_EQ(guid.Parse(c.text), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(guid.ToString(), digits) << c.name;
            EXPECT_EQ(guid, GetDefaultConfigGuid()) << c.name;
        } else {
            EXPECT_FALSE(guid.IsSet()) << c.name;
        }
    }
}

TEST(IdentityGuid, UnsetGuidsAreEqualAndPrintEmpty) {
    CSODefGuid a, b;
    b.Bytes()[0] = 0x55;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.ToString(), "");
    EXPECT_NE(a, GetDefaultConfigGuid());
}

TEST(IdentityGuid, GeneratedGuidsAreSetAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        CSODefGuid guid;
        guid.Generate();
        ASSERT_TRUE(guid.IsSet());
        EXPECT_EQ(guid.Bytes()[8] & 0xC0, 0x80);
        EXPECT_EQ(guid.Bytes()[6] >> 4, 4);
        seen.insert(guid.ToString());
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(IdentityGuid, ReadCutShort) {
    CSODefArchive ar = ArchiveOf(Hex("01 02 03"));
    CSODefGuid guid = GetDefaultConfigGuid();
    EXPECT_FALSE(guid.Read(ar));
    EXPECT_EQ(guid.Bytes()[0], 0x01);
    EXPECT_FALSE(guid.IsSet());
}

TEST(IdentityHandle, RecordFormsRoundTrip) {
    CVehHandle library(999999);
    CSODefArchive ar;
    library.Write(ar);
    EXPECT_EQ(ToHex(ar.GetBuffer()), "F6 01 03 0F 3F 42");
    CVehHandle back;
    ASSERT_TRUE(back.Read(ar));
    EXPECT_EQ(back.GetId(), 999999u);

    CVehHandle guidHandle;
    const std::uint32_t id = guidHandle.SetGuid(GetDefaultConfigGuid());
    EXPECT_GE(id, CVehHandle::kFirstGuidId);
    CSODefArchive guidAr;
    guidHandle.Write(guidAr);
    EXPECT_EQ(ToHex(guidAr.GetBuffer()), "F6 02 C6 8B 66 D0 E6 B7 48 4C AA 2E 13 5F 67 DE 11 8D");
    CVehHandle guidBack;
    ASSERT_TRUE(guidBack.Read(guidAr));
    EXPECT_EQ(guidBack.GetId(), id);
    EXPECT_EQ(guidBack.ToString(), "C68B66D0E6B7484CAA2E135F67DE118D");
}

TEST(IdentityHandle, ReadEdgeCases) {
    const struct {
        const char* name;
        const char* bytes;
        bool ok;
        std::uint32_t id;  // the handle starts at 42
    } cases[] = {
        {"version 1 above the library range keeps the id", "F6 01 03 60 E3 16", true, 42},
        {"version 1 zero", "F6 01 00", true, 0},
        {"wrong tag", "F5 01 00", false, 42},
        {"version 3", "F6 03 00", false, 42},
        {"guid cut short", "F6 02 C6 8B", false, 42},
    };
    for (const auto& c : cases) {
        CSODefArchive ar = ArchiveOf(Hex(c.bytes));
        CVehHandle handle(42);
        EXPECT_EQ(handle.Read(ar), c.ok) << c.name;
        EXPECT_EQ(handle.GetId(), c.id) << c.name;
    }
}

TEST(IdentityHandle, InterningAndRanges) {
    CVehHandle a, b, c, d;
    CSODefGuid fresh;
    fresh.Generate();
    EXPECT_EQ(a.SetGuid(fresh), b.SetGuid(fresh));
    EXPECT_EQ(c.SetGuid(CSODefGuid{}), d.SetGuid(CSODefGuid{}));
    EXPECT_EQ(c.ToString(), "");

    EXPECT_EQ(CVehHandle(116000).GetTowbarCode(), 16000);
    EXPECT_EQ(CVehHandle(99999).GetTowbarCode(), 0);
}

TEST(IdentityHandle, TowbarBaseAndLibraryIds) {
    struct Row {
        std::uint32_t id;
        std::uint32_t base;  // every tow-bar id shares the first tow-bar id as its base
        bool libraryId;      // SetLibraryId takes it
    };
    const Row rows[] = {
        {0, 0, true},
        {99999, 99999, true},
        {100000, 100000, true},
        {100001, 100000, true},
        {116000, 100000, true},
        {199999, 100000, true},
        {200000, 200000, true},
        {999999, 999999, true},
        {1000000, 1000000, false},
        {0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    for (const Row& row : rows) {
        const CVehHandle handle(row.id);
        EXPECT_EQ(handle.GetBaseId(), row.base) << row.id;
        // A tow-bar's id is its base plus its tow-bar code.
        EXPECT_EQ(handle.GetBaseId() + static_cast<std::uint32_t>(handle.GetTowbarCode()), row.id) << row.id;

        CVehHandle set(7);
        EXPECT_EQ(set.SetLibraryId(row.id), row.libraryId) << row.id;
        EXPECT_EQ(set.GetId(), row.libraryId ? row.id : 7u) << row.id;
    }
}

TEST(IdentityEntityRef, TextForms) {
    EXPECT_EQ(CSODefEntityRef(CVehHandle(4711), 3, 5).m_text, "2.4711.3.5");
    EXPECT_EQ(CSODefEntityRef(CVehHandle(0), 1, 2).m_text, "2.0.1.2");
    CVehHandle guidHandle;
    guidHandle.SetGuid(GetDefaultConfigGuid());
    const CSODefEntityRef ref(guidHandle, 3, 5);
    EXPECT_EQ(ref.m_form, 1);
    EXPECT_EQ(ref.m_text, "1.C68B66D0E6B7484CAA2E135F67DE118D.3.5");
}

TEST(IdentityObjectIds, ListForm) {
    CVehHandle guidHandle;
    guidHandle.SetGuid(GetDefaultConfigGuid());
    CSODefArchive ar;
    ar.WriteObjectIds(std::vector<CVehHandle>{CVehHandle(7), guidHandle});
    EXPECT_EQ(ToHex(ar.GetBuffer()),
              "01 02 F6 01 01 07 F6 02 C6 8B 66 D0 E6 B7 48 4C AA 2E 13 5F 67 DE 11 8D");
    std::vector<CVehHandle> ids;
    ASSERT_TRUE(ar.ReadObjectIds(ids));
    EXPECT_EQ(ids, (std::vector<CVehHandle>{CVehHandle(7), guidHandle}));

    CSODefArchive hostile = ArchiveOf(Hex("04 00 00 00 10"));
    EXPECT_FALSE(hostile.ReadObjectIds(ids));
    EXPECT_TRUE(ids.empty());
}
