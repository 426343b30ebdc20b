// Object headers (record 17323 with the revision list 241) and the header filter.
#include <gtest/gtest.h>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "vehicles/library/object_filter.h"
#include "vehicles/library/object_info.h"

using archive_test::ArchiveOf;
using archive_test::Hex;

namespace {

CSODefObjectInfo FullHeader() {
    CSODefObjectInfo h;
    h.Handle = CVehHandle(4711);
    h.Name = "A320";
    h.Title = "Airbus-like A320-200";
    h.Value1 = 1;
    h.Value2 = 2;
    h.Value3 = 3;
    h.Value4 = 4;
    h.Text1 = "t1";
    h.Text2 = "t2";
    h.IdList = {10, 11};
    h.GroupId = 77;
    h.Date1 = COleDateValue{45000.5, 0};
    h.Date2 = COleDateValue{45001.25, 0};
    h.Guid = GetDefaultConfigGuid();
    h.Flag = true;
    h.Status = 7;
    h.Byte1 = 1;
    h.Byte2 = 2;
    h.Byte3 = 3;
    h.Flags = object_flags::kAirplane | object_flags::kHiddenInPane;
    h.NamePairs = {{"k", "v"}, {"", "w"}};
    h.LinkIds = {5};
    h.GroupIds = {6, 7};
    SSODefRevision r;
    r.Version = 3;
    r.Kind = 2;
    r.Date = COleDateValue{44000, 0};
    r.Date2 = COleDateValue{44001, 0};
    r.Text = "first release";
    r.Items = {SSODefRevisionItem{1, 2, 300, "a", "b", "c"}};
    h.Revisions = {r};
    return h;
}

void ExpectSameHeader(const CSODefObjectInfo& a, const CSODefObjectInfo& b) {
    EXPECT_EQ(a.Handle, b.Handle);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.Value1, b.Value1);
    EXPECT_EQ(a.Value2, b.Value2);
    EXPECT_EQ(a.Value3, b.Value3);
    EXPECT_EQ(a.Value4, b.Value4);
    EXPECT_EQ(a.Text1, b.Text1);
    EXPECT_EQ(a.Text2, b.Text2);
    EXPECT_EQ(a.IdList, b.IdList);
    EXPECT_EQ(a.GroupId, b.GroupId);
    EXPECT_EQ(a.Date1, b.Date1);
    EXPECT_EQ(a.Date2, b.Date2);
    EXPECT_EQ(a.Guid, b.Guid);
    EXPECT_EQ(a.Revisions, b.Revisions);
    EXPECT_EQ(a.Flag, b.Flag);
    EXPECT_EQ(a.Status, b.Status);
    EXPECT_EQ(a.Byte1, b.Byte1);
    EXPECT_EQ(a.Byte2, b.Byte2);
    EXPECT_EQ(a.Byte3, b.Byte3);
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(a.NamePairs, b.NamePairs);
    EXPECT_EQ(a.LinkIds, b.LinkIds);
    EXPECT_EQ(a.GroupIds, b.GroupIds);
}

}  // namespace

TEST(ObjectInfo, RoundTripKeepsEveryField) {
    const CSODefObjectInfo original = FullHeader();
    CSODefArchive ar;
    ASSERT_TRUE(original.Write(ar));
    CSODefObjectInfo back;
    back.Name = "stale";
    ASSERT_TRUE(back.Read(ar));
    ExpectSameHeader(back, original);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(ObjectInfo, ReadNamesReadsTheLeadingFieldsOnly) {
    const CSODefObjectInfo original = FullHeader();
    CSODefArchive ar;
    ASSERT_TRUE(original.Write(ar));
    CSODefObjectInfo back = original;  // stale fields are cleared
    ASSERT_TRUE(back.ReadNames(ar));
    EXPECT_EQ(back.Handle.GetId(), original.Handle.GetId());
    EXPECT_EQ(back.Title, original.Title);
    EXPECT_EQ(back.Name, original.Name);
    EXPECT_EQ(back.Flags, original.Flags);
    EXPECT_EQ(back.IdList, original.IdList);
    EXPECT_TRUE(back.Revisions.empty());
    EXPECT_TRUE(back.NamePairs.empty());
    EXPECT_TRUE(back.Text1.empty());
    EXPECT_GT(ar.GetRemaining(), 0u);
}

TEST(ObjectInfo, Version10HasNoText2) {
    CSODefObjectInfo original = FullHeader();
    original.Text2.clear();
    CSODefArchive ar;
    ASSERT_TRUE(original.Write(ar));
    std::vector<std::uint8_t> bytes = ar.GetBuffer();
    bytes[2] = 10;                   // version 10 ...
    bytes.resize(bytes.size() - 5);  // ... has no trailing Text2
    CSODefArchive old(bytes.data(), bytes.size());
    CSODefObjectInfo back;
    ASSERT_TRUE(back.Read(old));
    ExpectSameHeader(back, original);

    CSODefArchive rewritten;
    ASSERT_TRUE(back.Write(rewritten));
    EXPECT_EQ(rewritten.GetBuffer()[2], 11);  // always written as the newest version
}

TEST(ObjectInfo, ListsTooLongForTheirCountsAreNotWritten) {
    CSODefObjectInfo h;
    h.NamePairs.resize(256);
    CSODefArchive ar;
    EXPECT_FALSE(h.Write(ar));
    h.NamePairs.clear();
    h.LinkIds.resize(65536);
    EXPECT_FALSE(h.Write(ar));
    EXPECT_TRUE(ar.GetBuffer().empty());
}

TEST(ObjectInfo, HeaderCutAfterFlagsReadsDefaults) {
    CSODefArchive ar;
    ar.WriteChunkHeader(17323, 11);
    CVehHandle(12).Write(ar);
    ar << std::uint32_t{1} << std::string("Title") << std::uint32_t{2};
    ar.WriteUInts({});
    ar << std::uint32_t{3} << std::uint32_t{0x21} << std::uint32_t{0};
    CSODefObjectInfo h;
    ASSERT_TRUE(h.Read(ar));
    EXPECT_EQ(h.Handle.GetId(), 12u);
    EXPECT_EQ(h.Title, "Title");
    EXPECT_EQ(h.Flags, 0x21u);
    EXPECT_EQ(h.Name, "");
    EXPECT_EQ(h.Date1.m_date, 0.0);
    EXPECT_EQ(h.Status, 0);
    EXPECT_TRUE(h.Revisions.empty());
}

TEST(ObjectInfo, RejectedAndDamagedHeaders) {
    const struct {
        const char* name;
        const char* bytes;
        bool ok;
    } cases[] = {
        {"version 9", "AB 43 09 00", false},
        {"wrong tag", "AC 43 0B 00", false},
        {"id list count beyond the data",
         "AB 43 0B 00 F6 01 00 00 00 00 00 00 00 00 00 00 00 00 00 04 FF FF FF 0F", false},
    };
    for (const auto& c : cases) {
        CSODefArchive ar = ArchiveOf(Hex(c.bytes));
        CSODefObjectInfo h;
        EXPECT_EQ(h.Read(ar), c.ok) << c.name;
        CSODefArchive again = ArchiveOf(Hex(c.bytes));
        EXPECT_EQ(h.ReadNames(again), c.ok) << c.name;
    }
}

TEST(ObjectInfo, RevisionListVersions) {
    std::vector<SSODefRevision> revisions{SSODefRevision{}};
    CSODefArchive v1 = ArchiveOf(Hex("F1 01 04 00 00 00 00 61 62 63"));
    EXPECT_EQ(ReadRevisionList(v1, revisions), ERevisionRead::kOk);
    EXPECT_TRUE(revisions.empty());
    EXPECT_EQ(v1.GetRemaining(), 0u);

    // Version 2: no Kind, no Date2, no item Value.
    CSODefArchive v2;
    v2.WriteChunkHeader(241, 2);
    v2 << std::uint16_t{1} << std::uint32_t{9} << 44000.0 << std::string("x") << std::uint16_t{1};
    v2 << std::uint8_t{4} << std::uint8_t{5} << std::string("a") << std::string("b") << std::string("c");
    ASSERT_EQ(ReadRevisionList(v2, revisions), ERevisionRead::kOk);
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].Version, 9u);
    EXPECT_EQ(revisions[0].Items[0].Code2, 5);
    EXPECT_EQ(revisions[0].Items[0].Text3, "c");
    EXPECT_EQ(v2.GetRemaining(), 0u);

    CSODefArchive hostile = ArchiveOf(Hex("F1 05 FF FF"));
    EXPECT_NE(ReadRevisionList(hostile, revisions), ERevisionRead::kOk);
    EXPECT_TRUE(revisions.empty());
}

TEST(ObjectFilter, LeftPaneFilters) {
    auto paneFilter = [](bool compare) {
        CSODefObjectFilter filter;
        CSODefObjectInfo& clause = filter.BeginClause(compare ? 0 : 1, 0);
        clause.Flags =
            compare ? object_flags::kAirplane : object_flags::kAirplane | object_flags::kHelicopter;
        clause.PendingMask = clause.Flags;
        filter.BeginSecondGroup();
        CSODefObjectInfo& second = filter.BeginClause(0, 2);
        second.Flags = object_flags::kHiddenInPane;
        second.PendingMask = second.Flags;
        filter.EndClause();
        filter.Template().LinkIds = {0};
        filter.Finish();
        return filter;
    };

    const CSODefObjectFilter overview = paneFilter(false);
    CSODefObjectInfo helicopter;
    helicopter.Flags = object_flags::kHelicopter;
    EXPECT_TRUE(overview.Match(helicopter));
    helicopter.Flags |= object_flags::kHiddenInPane;
    EXPECT_FALSE(overview.Match(helicopter));
    helicopter.Flags = object_flags::kHelicopter;
    helicopter.LinkIds = {3};
    EXPECT_FALSE(overview.Match(helicopter));

    const CSODefObjectFilter compare = paneFilter(true);
    CSODefObjectInfo airplane;
    airplane.Flags = object_flags::kAirplane;
    EXPECT_TRUE(compare.Match(airplane));
    EXPECT_FALSE(compare.Match(CSODefObjectInfo{}));
}

TEST(ObjectFilter, ClausesGroupsAndLinks) {
    CSODefObjectFilter empty;
    EXPECT_TRUE(empty.Match(FullHeader()));
    EXPECT_TRUE(empty.MatchFlags(0));

    CSODefObjectFilter vanishing;
    vanishing.BeginClause(0, 0);
    vanishing.EndClause();
    EXPECT_TRUE(vanishing.Clauses().empty());

    CSODefObjectFilter ops;
    ops.BeginClause(3, 3).Flags = 0x4;
    ops.Template().PendingMask = 1;
    ops.EndClause();
    EXPECT_TRUE(ops.MatchFlags(0x3));
    EXPECT_FALSE(ops.MatchFlags(0x4));

    CSODefObjectFilter groups;
    groups.Template().GroupIds = {6, 7};
    groups.Template().LinkIds = {5, 8};
    CSODefObjectInfo h;
    h.GroupId = 7;
    EXPECT_TRUE(groups.Match(h));  // an empty link list passes
    h.LinkIds = {8};
    EXPECT_TRUE(groups.Match(h));
    h.LinkIds = {9};
    EXPECT_FALSE(groups.Match(h));
    h.LinkIds = {8};
    h.GroupId = 1;
    EXPECT_FALSE(groups.Match(h));
}
