// The airplane's attribute collections: service-point settings (record 40885), style set (record
// 49101), gadget list (record 20) and clearance groups (group record).
#include <gtest/gtest.h>

#include "geometry/archive.h"
#include "geometry/testing/archive_test_util.h"
#include "testing/bounded_walk.h"
#include "vehicles/library/attr_airplane_lists.h"
#include "vehicles/library/attr_base.h"
#include "vehicles/library/attr_gadget_list.h"
#include "vehicles/library/tests/attr_test_util.h"

using archive_test::ArchiveOf;
using archive_test::Hex;
using archive_test::ToHex;
using attr_test::Blue;
using attr_test::Green;
using attr_test::Red;

namespace {

// Collects entry ids in list order, so a test can check the order that a read sorts into or that a
// merge appends in with a single vector comparison.
std::vector<std::int32_t> GadgetIds(const CSODefAttrGadgetList& list) {
    std::vector<std::int32_t> ids;
    for (const SSODefGadgetEntry& e : list.m_entries) {
        ids.push_back(e.id);
    }
    return ids;
}

// Builds an entry from an id, a show flag and a label, with every other field left at its default;
// the tests below use a show flag of -1 for an entry that is not set.
SSODefGadgetEntry Gadget(std::int32_t id, std::int32_t showFlag, const char* label = "") {
    SSODefGadgetEntry e;
    e.id = id;
    e.showFlag = showFlag;
    e.label = label;
    return e;
}

// Fixture with types 4 and 9 in that order; ListOperations relies on type 9 being at index 1, and
// the intersect case relies on type 4 carrying text, value, state and a style while type 9 has
// only state and a style.
CSODefGadgetUserDataServicePointList ServicePoints() {
    CSODefGadgetUserDataServicePointList list;
    SSODefAttrItem& fuel = list.GetOrAdd(4);
    fuel.state = 1;
    fuel.value = 1.0;
    fuel.text = "Fuel";
    fuel.SetStyle(1, Red());
    SSODefAttrItem& water = list.GetOrAdd(9);
    water.state = 2;
    water.SetStyle(2, Blue());
    return list;
}

}  // namespace

// --- Service-point settings ----------------------------------------------------------------------

TEST(AttrServicePoints, TypeOrderVisitsTheFirstItemOfTypesOneToEighteen) {
    // First row traced: types {5, 2, 5, 30, 1} give type 1 at position 4, then type 2 at 1, then
    // the first 5 at 0; the second 5 at 3 and type 30 are never handed out.
    struct Row {
        const char* name;
        std::vector<std::int32_t> types;   // the items' types in list order
        std::vector<std::size_t> visited;  // the positions handed out, in order
    };
    const Row rows[] = {
        {"second items and other types are skipped", {5, 2, 5, 30, 1}, {4, 1, 0}},
        {"already in type order", {1, 2, 3}, {0, 1, 2}},
        {"the range ends are included", {18, 0, 19, 1}, {3, 0}},
        {"none in range", {0, 19, -1}, {}},
        {"empty", {}, {}},
    };
    // Each row builds a fresh list, so no walk state carries over from the previous row.
    for (const Row& row : rows) {
        CSODefGadgetUserDataServicePointList list;
        for (const std::int32_t type : row.types) {
            SSODefAttrItem item;
            item.type = type;
            list.m_items.push_back(item);
        }
        std::vector<std::size_t> visited;
        SSODefAttrItem* item = nullptr;
        // Step() is checked before each NextInTypeOrder call, so the loop ends when Step() returns
        // false even if NextInTypeOrder keeps returning true.
        test_walks::CBoundedWalk walk("the items in type order " + std::string(row.name));
        // first is true only on the opening call, which starts the walk; each later call passes
        // false and continues from the item the previous call handed out.
        for (bool first = true; walk.Step() && list.NextInTypeOrder(first, item); first = false) {
            // The position comes from the pointer difference against the vector's data, which is
            // only meaningful while item points into m_items.
            visited.push_back(static_cast<std::size_t>(item - list.m_items.data()));
        }
        EXPECT_EQ(visited, row.visited) << row.name;
        // A call after the walk has ended still returns false.
        EXPECT_FALSE(list.NextInTypeOrder(false, item)) << row.name;
    }

    // Items removed during a walk end it instead of handing out a stale position.
    CSODefGadgetUserDataServicePointList list = ServicePoints();
    SSODefAttrItem* item = nullptr;
    ASSERT_TRUE(list.NextInTypeOrder(true, item));
    list.m_items.clear();
    EXPECT_FALSE(list.NextInTypeOrder(false, item));
}

TEST(AttrServicePoints, ListOperations) {
    CSODefGadgetUserDataServicePointList list = ServicePoints();
    EXPECT_TRUE(list.Contains(9));
    // Same address: GetOrAdd on an existing type returns the stored element and does not append a
    // second one.
    EXPECT_EQ(&list.GetOrAdd(9), &list.m_items[1]);
    EXPECT_EQ(list.GetOrAdd(12).type, 12);
    // A newly added item starts with state 0.
    EXPECT_EQ(list.GetOrAdd(12).state, 0);
    // Remove reports whether an item of that type was present, so the second call returns false.
    EXPECT_TRUE(list.Remove(12));
    EXPECT_FALSE(list.Remove(12));

    // Subtracting the list from itself removes every item; intersecting with itself keeps them.
    CSODefGadgetUserDataServicePointList self = ServicePoints();
    // The list is passed to its own Intersect and Remove.
    self.Intersect(self);
    EXPECT_EQ(self.m_items.size(), 2u);
    self.Remove(self);
    EXPECT_TRUE(self.m_items.empty());

    // Merging fills items of the same type and appends copies of the others.
    CSODefGadgetUserDataServicePointList merged;
    // The target already holds type 9 with its own text, so the merge must keep that text while
    // taking state 2 from the incoming item 9, then append type 4 after it.
    SSODefAttrItem& own = merged.GetOrAdd(9);
    own.text = "own";
    merged.Merge(ServicePoints());
    EXPECT_EQ(merged.m_items.size(), 2u);
    EXPECT_EQ(merged.m_items[0].text, "own");
    EXPECT_EQ(merged.m_items[0].state, 2);
    EXPECT_EQ(merged.m_items[1].type, 4);

    // Intersecting with a different text and value leaves the item set by its state; an item that
    // ends up empty is erased.
    CSODefGadgetUserDataServicePointList other;
    // The other list has only type 4, and its text, value, state and style all differ from the
    // fixture's fuel item.
    SSODefAttrItem& otherFuel = other.GetOrAdd(4);
    otherFuel.text = "Kerosene";
    otherFuel.value = 2.0;
    otherFuel.state = 2;
    otherFuel.SetStyle(1, Blue());
    CSODefGadgetUserDataServicePointList intersected = ServicePoints();
    intersected.Intersect(other);
    EXPECT_EQ(intersected.m_items.size(), 1u);
    // Item 9 has no counterpart in the other list and survives; item 4 is erased.
    EXPECT_EQ(intersected.m_items[0].type, 9);

    list.SetDefaultText("default");
    // Item 9 had no text of its own, so the default fills it.
    EXPECT_EQ(list.GetOrAdd(9).text, "default");
    // Code 10 returns true the first time and false on the repeat at 137, and code 1 returns false
    // in between.
    EXPECT_TRUE(list.TextCommand(10));
    EXPECT_FALSE(list.TextCommand(1));
    EXPECT_FALSE(list.TextCommand(10));
    // One item answers the command itself: clearing says true, other codes false.
    SSODefAttrItem& item = list.GetOrAdd(9);
    item.text = "Water";
    EXPECT_FALSE(item.TextCommand(5));
    EXPECT_TRUE(item.TextCommand(1));
    // Code 1 emptied the item's text as well as returning true.
    EXPECT_TRUE(item.text.empty());
}

TEST(AttrServicePoints, RecordRoundTripAndBoundedCount) {
    attr_test::ExpectByteExactRoundTrip(ServicePoints(), "service points");

    // A count the data cannot hold fails cleanly; short data gives default items.
    CSODefArchive huge = ArchiveOf(Hex("B5 9F 01 00 FF FF"));
    CSODefGadgetUserDataServicePointList list;
    EXPECT_FALSE(list.Read(huge));
    EXPECT_EQ(huge.GetErrorCode(), kArchiveDataCorrupt);
    // The failed read leaves the list empty instead of keeping part of the items.
    EXPECT_TRUE(list.m_items.empty());

    // Two items are announced, but the bytes that follow cover only the first item's state and
    // type.
    CSODefArchive cut = ArchiveOf(Hex("B5 9F 01 00 02 00 01 04"));
    ASSERT_TRUE(list.Read(cut));
    ASSERT_EQ(list.m_items.size(), 2u);
    EXPECT_EQ(list.m_items[0].state, 1);
    EXPECT_EQ(list.m_items[0].type, 4);
    // The second item, which has no bytes at all, gets state 100 and type 0, the defaults a read
    // gives.
    EXPECT_EQ(list.m_items[1].state, 100);
    EXPECT_EQ(list.m_items[1].type, 0);
}

// --- Style set -----------------------------------------------------------------------------------

TEST(AttrStyleSet, RecordForms) {
    // Only the text: marker 0, and the text is not stored; a read keeps the text it finds.
    CSODefStyleSet textOnly;
    textOnly.m_text = "not stored";
    CSODefArchive ar;
    ASSERT_TRUE(textOnly.Write(ar));
    // Only five bytes are written for a text-only style set.
    EXPECT_EQ(ToHex(ar.GetBuffer()), "CD BF 02 00 00");
    CSODefStyleSet back;
    back.m_text = "kept";
    back.m_state = 2;
    ASSERT_TRUE(back.Read(ar));
    EXPECT_EQ(back.m_text, "kept");
    // The read keeps the target's earlier text "kept" but resets its state from 2 to 0.
    EXPECT_EQ(back.m_state, 0);

    // Only the fourth style set: styles marker 1 and all eight styles.
    CSODefStyleSet fourth;
    // Only index 3 is set, yet the next check expects all eight styles to be written.
    fourth.m_styles[3] = Red();
    CSODefArchive styles;
    ASSERT_TRUE(fourth.Write(styles));
    const std::size_t fixed = 4 + 1 + 1 + 2 + 5 + 1 + 1 + 1;  // header .. text, marker, code, count
    // Worked size: the fixed part is 4+1+1+2+5+1+1+1 = 16 bytes, and eight styles of 10 bytes add
    // 80, for 96 bytes in all.
    EXPECT_EQ(styles.GetBuffer().size(), fixed + 8 * 10);
    attr_test::ExpectByteExactRoundTrip(fourth, "fourth style");

    CSODefStyleSet full;
    full.m_state = 3;
    full.m_code = 7;
    full.m_pairs = {{0, 12}, {1, 200}};
    full.m_value = 40;
    full.m_text = "Jet blast";
    full.m_styles[0] = Blue();
    // Every field is set here: state, code, pairs, value, text and one style.
    attr_test::ExpectByteExactRoundTrip(full, "full style set");

    // Version 1: the code right after the state, and no pairs.
    CSODefArchive v1;
    // A version-1 record built by hand with the code stored right after the state.
    v1.WriteChunkHeader(49101, 1);
    v1 << std::uint8_t{1} << std::uint8_t{2} << std::uint8_t{9} << std::uint16_t{300} << std::string("v1")
       << std::uint8_t{0};
    ASSERT_TRUE(back.Read(v1));
    // All bytes are consumed, including the trailing marker.
    EXPECT_EQ(v1.GetRemaining(), 0u);
    EXPECT_EQ(back.m_state, 2);
    EXPECT_EQ(back.m_code, 9);
    EXPECT_EQ(back.m_value, 300);
    // Reading a text from the record replaces the "kept" text left over from the earlier read into
    // the same object.
    EXPECT_EQ(back.m_text, "v1");
    EXPECT_TRUE(back.m_pairs.empty());
}

TEST(AttrStyleSet, CombineTable) {
    // Across the table, state 0, value 256 and an empty text count as unset; they are what remove
    // and intersect leave behind.
    auto set = [](std::int32_t state, std::vector<CSODefStyleSet::SPair> pairs, std::int16_t value,
                  const char* text) {
        CSODefStyleSet s;
        s.m_state = state;
        s.m_pairs = std::move(pairs);
        s.m_value = value;
        s.m_text = text;
        return s;
    };
    using P = std::vector<std::pair<int, int>>;
    struct SCase {
        const char* name;
        CSODefStyleSet mine;
        CSODefStyleSet theirs;
        int op;  // 0 merge, 1 remove, 2 intersect
        P pairs;
        std::int32_t state;
        std::int16_t value;
        const char* text;
    } cases[] = {
        {"merge appends missing keys and fills unset fields",
         set(0, {{1, 5}}, 256, ""),
         set(2, {{1, 9}, {0, 3}}, 40, "T"),
         0,
         {{1, 5}, {0, 3}},
         2,
         40,
         "T"},
        {"remove erases pairs equal in key and value",
         set(2, {{1, 5}, {0, 3}, {1, 6}}, 40, "T"),
         set(2, {{1, 6}, {0, 4}}, 40, "T"),
         1,
         {{1, 5}, {0, 3}},
         0,
         256,
         ""},
        {"intersect erases pairs with the key and another value",
         set(2, {{1, 5}, {0, 3}}, 40, "T"),
         set(3, {{1, 6}, {0, 3}}, 41, "U"),
         2,
         {{0, 3}},
         0,
         256,
         ""},
        {"intersect keeps what the other leaves unset",
         set(1, {{1, 5}}, 40, "T"),
         set(4, {}, 256, ""),
         2,
         {{1, 5}},
         1,
         40,
         "T"},
    };
    // The loop takes each case by non-const reference because the operation changes c.mine in
    // place.
    for (SCase& c : cases) {
        if (c.op == 0) {
            c.mine.Merge(c.theirs);
        } else if (c.op == 1) {
            c.mine.Remove(c.theirs);
        } else {
            c.mine.Intersect(c.theirs);
        }
        // The pairs are copied into std::pair so they can be compared with the table's expected
        // list.
        P pairs;
        for (const auto& p : c.mine.m_pairs) {
            pairs.emplace_back(p.key, p.value);
        }
        EXPECT_EQ(pairs, c.pairs) << c.name;
        EXPECT_EQ(c.mine.m_state, c.state) << c.name;
        EXPECT_EQ(c.mine.m_value, c.value) << c.name;
        EXPECT_EQ(c.mine.m_text, c.text) << c.name;
    }

    // Styles by position; defaults fill unset positions.
    CSODefStyleSet styles;
    styles.m_styles[0] = Red();
    CSODefStyleSet other;
    other.m_styles[0] = Red();
    other.m_styles[1] = Blue();
    // Position 0 holds red on both sides and is cleared; position 1 is set only on the other side
    // and has no effect on this object.
    styles.Remove(other);
    EXPECT_FALSE(styles.HasSetStyle());
    SSODefAttrDefaults defaults;
    defaults.text = "default";
    defaults.styles[2] = Green();
    // The defaults supply the text and the style at position 2, which was unset, and this makes
    // the set count as set again.
    styles.SetDefaultText(defaults);
    EXPECT_EQ(styles.m_text, "default");
    EXPECT_EQ(styles.m_styles[2].colour, Green().colour);
    EXPECT_TRUE(styles.IsSet());
}

// --- Gadget list ---------------------------------------------------------------------------------

TEST(AttrGadgetList, RecordVersionSix) {
    CSODefAttrGadgetList list;
    // Entries are kept in insertion order on write, so the bytes checked next begin with id
    // 123456.
    list.m_entries.push_back(Gadget(123456, -1));  // not set, but written with flags 8
    list.m_entries.push_back(Gadget(7, 0, "Tug"));
    CSODefArchive ar;
    ASSERT_TRUE(list.Write(ar));
    EXPECT_EQ(
        ToHex({ar.GetBuffer().begin(), ar.GetBuffer().begin() + 15}),
        "14 06 02 40 E2 01 10 00 01 00 00 00 00 08 07");  // id with bit 28, no styles, empty label, flags 8

    CSODefAttrGadgetList back;
    ASSERT_TRUE(back.Read(ar));
    // The read sorts by id, so 7 comes before 123456.
    EXPECT_EQ(GadgetIds(back), (std::vector<std::int32_t>{7, 123456}));  // sorted by id
    EXPECT_EQ(back.m_entries[1].showFlag, -1);
    EXPECT_EQ(back.m_entries[0].showFlag, 0);
    // The entry with show flag -1 survives the round trip unset, while the list as a whole still
    // counts as set.
    EXPECT_FALSE(back.m_entries[1].IsSet());
    EXPECT_TRUE(back.IsSet());

    CSODefAttrGadgetList full;
    SSODefGadgetEntry tug = Gadget(399, 1, "Tugs");
    // Sub-item styles, a vehicle handle and a label location are filled in, so every optional part
    // of an entry goes through the round trip.
    tug.subItemStyles = {{1, Red()}, {8, Blue()}};
    tug.vehicle = CVehHandle(4711);
    tug.labelLocation = CQM2DLocation(1.5, -2.0, 0.5);
    full.m_entries = {Gadget(301, 0), tug};
    attr_test::ExpectByteExactRoundTrip(full, "gadget list");
}

TEST(AttrGadgetList, ReadSortsKeepsFirstOfEqualIdsAndMapsOldIds) {
    CSODefArchive v6;
    v6.WriteChunkHeader(20, 6);
    v6 << std::uint8_t{3};
    // Id 9 is written twice with different labels, and each id carries bit 28 as in the version-6
    // layout.
    for (const auto& [id, label] : {std::pair{9u, "first"}, std::pair{5u, "five"}, std::pair{9u, "second"}}) {
        v6 << (id | 0x10000000u);
        v6.WriteCompactCount(0);
        v6 << std::string(label) << std::uint8_t{0};
    }
    CSODefAttrGadgetList list;
    ASSERT_TRUE(list.Read(v6));
    EXPECT_EQ(GadgetIds(list), (std::vector<std::int32_t>{5, 9}));
    // After sorting, the id-9 entry holds "first", the earlier of the two equal ids.
    EXPECT_EQ(list.m_entries[1].label, "first");

    // Version 4: list marker 2 sets the list flag; old ids go through the service-id mapping;
    // label and the hidden bit are read.
    CSODefArchive v4;
    v4.WriteChunkHeader(20, 4);
    // Marker 2 in the list header; the test expects m_legacyFlag to become 1.
    v4 << std::uint8_t{2};
    v4.WriteCompactCount(0);
    v4 << std::string("dropped") << std::uint8_t{1} << std::uint16_t{59};
    v4.WriteCompactCount(0);
    v4 << std::string("old") << std::uint8_t{0x04};
    // The same list object is read again, and the result holds only the entry from this record.
    ASSERT_TRUE(list.Read(v4));
    EXPECT_EQ(v4.GetRemaining(), 0u);
    EXPECT_EQ(list.m_legacyFlag, 1);
    // The stored id 59 comes out as 399, and the label "dropped" is not found on any entry.
    ASSERT_EQ(GadgetIds(list), (std::vector<std::int32_t>{399}));
    EXPECT_EQ(list.m_entries[0].label, "old");
    // The flags byte 0x04 gives show flag 1.
    EXPECT_EQ(list.m_entries[0].showFlag, 1);

    // Version 2 ignores the vehicle and location bits of the flags byte and has no label.
    CSODefArchive v2;
    v2.WriteChunkHeader(20, 2);
    v2 << std::uint8_t{0};
    v2.WriteCompactCount(0);
    v2 << std::string() << std::uint8_t{1} << std::uint16_t{52};
    v2.WriteCompactCount(0);
    v2 << std::uint8_t{0x03};
    ASSERT_TRUE(list.Read(v2));
    EXPECT_EQ(v2.GetRemaining(), 0u);
    EXPECT_EQ(list.m_legacyFlag, 0);
    // The stored id 52 is mapped to 312, and the flags byte 0x03 leaves show flag 0.
    EXPECT_EQ(GadgetIds(list), (std::vector<std::int32_t>{312}));
    EXPECT_EQ(list.m_entries[0].showFlag, 0);
}

TEST(AttrGadgetList, HundredGroupsInCombinations) {
    // Merge: the group entry 399 fills 301 and 350 and, as no entry is 399, is appended.
    CSODefAttrGadgetList mine;
    mine.m_entries = {Gadget(301, -1), Gadget(350, 0), Gadget(412, -1)};
    // The transient mark on 301 is what turns its unset flag into a set one during the merge.
    mine.m_entries[0].transient = 1;
    CSODefAttrGadgetList group;
    SSODefGadgetEntry all = Gadget(399, 0, "Stairs");
    all.subItemStyles = {{1, Red()}};
    group.m_entries = {all};
    mine.Merge(group);
    // 399 is appended at the end and not sorted in among the other entries.
    EXPECT_EQ(GadgetIds(mine), (std::vector<std::int32_t>{301, 350, 412, 399}));
    EXPECT_EQ(mine.m_entries[0].showFlag, 1);  // transient: an unset flag becomes hidden
    EXPECT_EQ(mine.m_entries[1].label, "Stairs");
    EXPECT_EQ(mine.m_entries[1].subItemStyles.size(), 1u);
    // 412 is outside the group of 399 and keeps its unset flag.
    EXPECT_EQ(mine.m_entries[2].showFlag, -1);  // another group

    // Remove: the group entry subtracts from every entry of its group; entries stay.
    mine.Remove(group);
    EXPECT_EQ(mine.m_entries.size(), 4u);
    // The merge's values on 350 are subtracted again: its flag returns to -1 and its label is
    // emptied.
    EXPECT_EQ(mine.m_entries[1].showFlag, -1);
    EXPECT_TRUE(mine.m_entries[1].label.empty());
    // The appended entry 399 loses its styles.
    EXPECT_TRUE(mine.m_entries[3].subItemStyles.empty());

    // Intersect: an own group entry against every entry of its group on the other side.
    CSODefAttrGadgetList groups;
    groups.m_entries = {Gadget(399, 0, "A")};
    CSODefAttrGadgetList other;
    other.m_entries = {Gadget(310, 0, "A"), Gadget(320, 1, "A")};
    groups.Intersect(other);
    // 310 and 320 both belong to the group of 399; their show flags 0 and 1 differ, so the flag is
    // unset, while their common label "A" is kept.
    EXPECT_EQ(groups.m_entries[0].showFlag, -1);
    EXPECT_EQ(groups.m_entries[0].label, "A");
}

TEST(AttrGadgetList, EntryAccessAndNewVehicles) {
    CSODefAttrGadgetList list;
    // Get creates entry 7 with an unset flag, and the index sets one sub-item style on it.
    list.Get(7)[2] = Red();
    EXPECT_EQ(list.m_entries[0].showFlag, -1);
    // Touch sets the flag of an existing entry to 1 and adds an entry for an id that is missing,
    // such as 8.
    list.Touch(7);
    list.Touch(8);
    EXPECT_EQ(list.m_entries[0].showFlag, 1);
    EXPECT_EQ(GadgetIds(list), (std::vector<std::int32_t>{7, 8}));
    EXPECT_TRUE(list.Remove(7));
    EXPECT_FALSE(list.Remove(7));

    // The new entry gets flag 1 and the five sub-item styles listed in expected.
    EXPECT_TRUE(list.AddVehicle(CVehHandle(501)));
    const SSODefGadgetEntry& added = list.m_entries.back();
    EXPECT_EQ(added.id, 501);
    EXPECT_EQ(added.showFlag, 1);
    const CStyleMap expected = {{1, MakeItemStyle(0xFFFFFF, 1)},
                                {2, MakeItemStyle(0xFFFFFF, 1)},
                                {3, MakeItemStyle(0xFFFF, 0)},
                                {4, MakeItemStyle(0xFF, 0)},
                                {8, MakeItemStyle(0xFFFFFF, 1)}};
    EXPECT_TRUE(added.subItemStyles == expected);
    // A vehicle that already has an entry keeps it as it is.
    list.m_entries.back().showFlag = 0;
    // A repeated AddVehicle still returns true, but the entry is not replaced or duplicated.
    EXPECT_TRUE(list.AddVehicle(CVehHandle(501)));
    EXPECT_EQ(list.m_entries.back().showFlag, 0);
    EXPECT_EQ(list.m_entries.size(), 2u);

    list.SetDefaultText("default");
    // Code 10 returns true, then code 1 returns true, and code 10 then returns false.
    EXPECT_TRUE(list.TextCommand(10));
    EXPECT_TRUE(list.TextCommand(1));
    EXPECT_FALSE(list.TextCommand(10));

    // With 8 and 501 already present, this brings the list to 258 entries.
    for (int id = 0; id < 256; ++id) {
        list.Touch(1000 + id);
    }
    CSODefArchive refused;
    EXPECT_FALSE(list.Write(refused));
    // The refused write leaves the archive buffer completely empty.
    EXPECT_TRUE(refused.GetBuffer().empty());
}

// --- Clearance groups ----------------------------------------------------------------------------

TEST(AttrValueGroup, RecordVersions) {
    SSODefValueGroup group;
    // A default-constructed group is not set.
    EXPECT_FALSE(group.IsSet());
    CSODefArchive unset;
    group.Write(unset);
    // An unset group writes only these two bytes.
    EXPECT_EQ(ToHex(unset.GetBuffer()), "03 00");

    // FLT_MAX is included as one of the stored values, so it has to come back unchanged.
    group.values = {7.5f, FLT_MAX, 3.0f, 4.5f};
    attr_test::ExpectByteExactRoundTrip(group, "clearance group");
    CSODefArchive ar;
    group.Write(ar);
    SSODefValueGroup back;
    ASSERT_TRUE(back.Read(ar));
    EXPECT_EQ(back.values, group.values);
    EXPECT_EQ(ar.GetRemaining(), 0u);

    CSODefArchive v2;
    // The version-2 record holds five floats.
    v2 << std::uint8_t{2} << std::uint8_t{1} << 1.0f << 2.0f << 3.0f << 4.0f << 5.0f;
    ASSERT_TRUE(back.Read(v2));
    // Only the first four floats are kept.
    EXPECT_EQ(back.values, (std::array<float, 4>{1.0f, 2.0f, 3.0f, 4.0f}));
    // The fifth float is still consumed.
    EXPECT_EQ(v2.GetRemaining(), 0u);

    CSODefArchive v4 = ArchiveOf(Hex("04 01"));
    EXPECT_FALSE(back.Read(v4));
    // An unsupported version fails with kArchiveBadVersion and leaves the error text empty.
    EXPECT_EQ(v4.GetErrorCode(), kArchiveBadVersion);
    EXPECT_TRUE(v4.GetErrorText().empty());

    // A record of a single byte, with no marker after it, is read without error and leaves the
    // group unset.
    CSODefArchive noMarker = ArchiveOf(Hex("01"));
    ASSERT_TRUE(back.Read(noMarker));
    EXPECT_FALSE(back.IsSet());
}
