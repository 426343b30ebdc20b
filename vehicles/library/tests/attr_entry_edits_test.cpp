// The edits the calculation classes make to attribute entries and gadget entries.
#include <gtest/gtest.h>

#include "testing/bounded_walk.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/attr_gadget_list.h"

TEST(AttrEntryEdits, RemoveEntryKeepsTheOthersInOrder) {
    CSODefSxeUserDataList list;
    for (int code : {3, 7, 9}) {
        list.GetOrAdd(code);
    }
    EXPECT_TRUE(list.RemoveEntry(7));
    ASSERT_EQ(list.GetEntries().size(), 2u);
    EXPECT_EQ(list.GetEntries()[0]->code, 3);
    EXPECT_EQ(list.GetEntries()[1]->code, 9);

    EXPECT_FALSE(list.RemoveEntry(7));
    EXPECT_EQ(list.GetEntries().size(), 2u);
}

TEST(AttrEntryEdits, ResetShortListSetsTheFirstValue) {
    CSODefSxeUserData empty;
    empty.ResetShortList();
    EXPECT_EQ(empty.positionValues, (std::vector<std::int16_t>{0}));

    CSODefSxeUserData held;
    held.positionValues = {5, 6};
    held.ResetShortList();
    EXPECT_EQ(held.positionValues, (std::vector<std::int16_t>{0, 6}));
}

TEST(AttrEntryEdits, NewVehicleGadgetStyles) {
    CStyleMap styles;
    styles[5] = SCadStyle(0x123456, 2);
    CSODefSxeUserData::SetDefaultStyles(styles);
    EXPECT_EQ(styles.size(), 6u);
    EXPECT_EQ(styles[1].colour, 0xFFFFFFu);
    EXPECT_EQ(styles[1].mode, 1);
    EXPECT_EQ(styles[3].colour, 0xFFFFu);
    EXPECT_EQ(styles[4].colour, 0xFFu);
    EXPECT_EQ(styles[4].mode, 0);
    EXPECT_EQ(styles[5].colour, 0x123456u);  // other sub-ids are kept

    // A vehicle entering the gadget list gets the same styles.
    CSODefAttrGadgetList gadgets;
    gadgets.AddVehicle(CVehHandle(4711));
    CStyleMap expected;
    CSODefSxeUserData::SetDefaultStyles(expected);
    EXPECT_EQ(gadgets.Get(4711).size(), expected.size());
    EXPECT_EQ(gadgets.Get(4711)[8].colour, expected[8].colour);
}

TEST(AttrEntryEdits, NextWalksTheEntriesInListOrder) {
    CSODefSxeUserDataList list;
    for (int code : {9, 3, 7}) {
        list.GetOrAdd(code);
    }
    std::vector<std::int32_t> codes;
    const CSODefSxeUserData* entry = nullptr;
    std::size_t cursor = 0;
    test_walks::CBoundedWalk walk("the entries");
    for (bool restart = true; walk.Step() && list.Next(restart, entry, cursor); restart = false) {
        codes.push_back(entry->code);
    }
    EXPECT_EQ(codes, (std::vector<std::int32_t>{3, 7, 9}));
    EXPECT_FALSE(list.Next(false, entry, cursor));  // stays at the end until it restarts
    ASSERT_TRUE(list.Next(true, entry, cursor));
    EXPECT_EQ(entry->code, 3);
    EXPECT_FALSE(CSODefSxeUserDataList().Next(true, entry, cursor));
}
