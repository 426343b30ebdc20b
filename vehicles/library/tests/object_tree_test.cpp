// The ranked object tree over a library the test builds: where airplanes and helicopters are filed
// for each regulation, the ranked folders with their values and key signs, and the table operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "testing/bounded_walk.h"
#include "testing/temp_folder.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_helicopter.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/library_texts.h"
#include "vehicles/library/object_repository.h"
#include "vehicles/library/object_tree.h"
#include "vehicles/library/testing/test_library_source.h"
#include "vehicles/library/writer/library_writer.h"

namespace {

// Ids of this file only: the repository caches objects by id for the whole test program.
constexpr std::uint32_t kNarrow = 61320;
constexpr std::uint32_t kWide = 61380;
constexpr std::uint32_t kHidden = 61999;
constexpr std::uint32_t kStatus7 = 61777;
constexpr std::uint32_t kHeli = 20461;

struct SAirplaneRow {
    std::uint32_t id;
    const char* name;
    const char* group;
    int icao, faa;
    const char* wingspan;
    const char* doorMin;  // attribute 123, an ascending criterion
    const char* idle56;   // attribute 118, a jet-blast criterion
    std::uint16_t status;
};

void BuildLibrary(const std::filesystem::path& folder) {
    CSODefLibraryWriter w;
    ASSERT_TRUE(w.Create((folder / CSODefDBReader::kLibraryFileName).string())) << w.GetErrorText();
    for (const int attr :
         {109, 113, 108, 112, 114, 110, 123, 124, 117, 116, 115, 122, 120, 121, 139, 140, 118, 119}) {
        ASSERT_TRUE(w.AddAttribute(attr, 2, "criterion"));
    }
    ASSERT_TRUE(w.AddAttribute(134, CSODefLibraryWriter::kLocalisedTextType, "Group"));
    ASSERT_TRUE(w.AddAttribute(201, 1, "Helicopter group"));
    ASSERT_TRUE(w.AddText(5, "Airframer A"));
    const SAirplaneRow rows[] = {
        {kNarrow, "A320", "##5", 2, 2, "35.8", "3.4", "36.5", 0},
        {kWide, "A380", "##5", 5, 5, "79.75", "", "", 0},
        {kHidden, "NoGroup", "", 2, 2, "30", "3", "", 0},
        {kStatus7, "Retired", "Airframer A", 2, 2, "30", "3", "", 7},
    };
    for (const SAirplaneRow& r : rows) {
        CSODefDataAirplane a;
        a.m_objectInfo.Handle = CVehHandle(r.id);
        a.m_objectInfo.Name = r.name;
        a.m_objectInfo.Title = std::string(r.name) + " family";
        a.m_objectInfo.Flags = object_flags::kAirplane;
        a.m_objectInfo.Status = r.status;
        a.m_intProperties = {{data_property::kIcaoCodeLetter, r.icao},
                             {data_property::kEasaCodeLetter, r.icao},
                             {data_property::kFaaAdg, r.faa}};
        ASSERT_TRUE(w.AddObject(a, r.name)) << w.GetErrorText();
        CVehHandle h(r.id);
        ASSERT_TRUE(w.SetAttributeValue(h, 134, r.group));
        ASSERT_TRUE(w.SetAttributeValue(h, 109, r.wingspan));
        ASSERT_TRUE(w.SetAttributeValue(h, 123, r.doorMin));
        ASSERT_TRUE(w.SetAttributeValue(h, 118, r.idle56));
    }
    CSODefDataHelicopter heli;
    heli.m_objectInfo.Handle = CVehHandle(kHeli);
    heli.m_objectInfo.Name = "H135";
    heli.m_objectInfo.Title = "Light twin";
    heli.m_objectInfo.Flags = object_flags::kHelicopter;
    ASSERT_TRUE(w.AddObject(heli, "H135"));
    ASSERT_TRUE(w.SetAttributeValue(CVehHandle(kHeli), 201, "Light"));
    ASSERT_TRUE(w.Finish()) << w.GetErrorText();
}

// The names from the top down to the entry.
std::vector<std::string> PathOf(const SObjTreeItem& item) {
    std::vector<std::string> path;
    const std::deque<SObjTreeItem>& items = SObjTreeTable::Instance().Items();
    for (const SObjTreeItem* at = &item; at;) {
        path.insert(path.begin(), at->name);
        const int parent = at->parentId;
        at = nullptr;
        for (const SObjTreeItem& candidate : items) {
            if (candidate.id == parent) {
                at = &candidate;
            }
        }
    }
    return path;
}

// Every path under which the object is filed, in table order.
std::vector<std::vector<std::string>> PathsOf(std::uint32_t handle) {
    std::vector<std::vector<std::string>> paths;
    for (const SObjTreeItem& item : SObjTreeTable::Instance().Items()) {
        if (item.handle == handle) {
            paths.push_back(PathOf(item));
        }
    }
    return paths;
}

const SObjTreeItem* FindEntry(const std::vector<std::string>& path, std::uint32_t handle) {
    for (const SObjTreeItem& item : SObjTreeTable::Instance().Items()) {
        if (item.handle == handle && PathOf(item) == path) {
            return &item;
        }
    }
    return nullptr;
}

class ObjectTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new CTempFolder;
        BuildLibrary(s_folder->Path());
        ASSERT_TRUE(s_reader.OpenLibrary(s_folder->Path().string(), "")) << s_reader.GetErrorText();
    }
    static void TearDownTestSuite() {
        s_reader.Close();
        delete s_folder;
    }
    void TearDown() override { ClassificationCode = 0; }

    static inline CTempFolder* s_folder = nullptr;
    static inline CSODefDBReader s_reader;
};

}  // namespace

TEST_F(ObjectTree, AirplanesAndHelicoptersAreFiledWhereTheUserLooks) {
    BuildObjectTree(s_reader, CSODefObjectFilter{});
    const auto paths = PathsOf(kNarrow);
    const std::vector<std::vector<std::string>> expectedStart = {
        {"Airplanes", "Airframer A", "A320 family", "A320"},
        {"Airplanes", "<<Ranked By...>>", "Wingspan", "ICAO code C", "A320"},
        {"Airplanes", "Airframer A", "<<Ranked By...>>", "Wingspan", "ICAO code C", "A320"},
        {"Airplanes", "<<Ranked By...>>", "Door height, minimum", "ICAO code C", "A320"},
        {"Airplanes", "Airframer A", "<<Ranked By...>>", "Door height, minimum", "ICAO code C", "A320"},
        {"Airplanes", "<<Ranked By...>>", "Jet blast", "Idle impact length (56 km/h)", "ICAO code C", "A320"},
        {"Airplanes", "Airframer A", "<<Ranked By...>>", "Jet blast", "Idle impact length (56 km/h)",
         "ICAO code C", "A320"},
    };
    EXPECT_EQ(paths, expectedStart);
    EXPECT_EQ(PathsOf(kHeli), (std::vector<std::vector<std::string>>{{"Helicopters", "Light twin", "H135"}}));
    EXPECT_TRUE(PathsOf(kHidden).empty());   // no group text
    EXPECT_TRUE(PathsOf(kStatus7).empty());  // status 7 is never listed
    // An airplane without a value for a criterion is not ranked by it.
    EXPECT_EQ(PathsOf(kWide).size(), 3u);
    EXPECT_EQ(SObjTreeTable::Instance().Items().front().name, "Helicopters");
}

TEST_F(ObjectTree, LabelsFollowTheRegulation) {
    const struct {
        int code;
        const char* narrow;
        const char* wide;
    } cases[] = {{0, "ICAO code C", "ICAO code F"},
                 {4, "EASA code C", "EASA code F"},
                 {1, "FAA ADG III", "FAA ADG VI"},
                 {2, "FAA ADG III", "FAA ADG VI"}};
    for (const auto& c : cases) {
        ClassificationCode = c.code;
        BuildObjectTree(s_reader, CSODefObjectFilter{});
        EXPECT_TRUE(FindEntry({"Airplanes", "<<Ranked By...>>", "Wingspan", c.narrow, "A320"}, kNarrow))
            << c.code;
        EXPECT_TRUE(FindEntry({"Airplanes", "<<Ranked By...>>", "Wingspan", c.wide, "A380"}, kWide))
            << c.code;
    }
}

TEST_F(ObjectTree, RankingKeysAndOrder) {
    BuildObjectTree(s_reader, CSODefObjectFilter{});
    const SObjTreeItem* span =
        FindEntry({"Airplanes", "<<Ranked By...>>", "Wingspan", "ICAO code C", "A320"}, kNarrow);
    const SObjTreeItem* door =
        FindEntry({"Airplanes", "<<Ranked By...>>", "Door height, minimum", "ICAO code C", "A320"}, kNarrow);
    const SObjTreeItem* idle = FindEntry(
        {"Airplanes", "<<Ranked By...>>", "Jet blast", "Idle impact length (56 km/h)", "ICAO code C", "A320"},
        kNarrow);
    ASSERT_TRUE(span && door && idle);
    EXPECT_DOUBLE_EQ(span->value, 35.8);
    EXPECT_FALSE(span->ascending);
    EXPECT_TRUE(door->ascending);

    CSODefObjectFilter all;
    auto keyOf = [&](const SObjTreeItem* entry) {
        int cursor = -1;
        STreeControlItem out;
        test_walks::CBoundedWalk walk("the tree items under " + std::to_string(entry->parentId));
        while (walk.Step() && NextMatchingTreeItem(cursor, entry->parentId, all, out)) {
            if (out.id == entry->id) {
                return out;
            }
        }
        return STreeControlItem{};
    };
    EXPECT_EQ(keyOf(idle).rankingKey, -36500);
    EXPECT_EQ(keyOf(door).rankingKey, 3400);
    EXPECT_FALSE(keyOf(idle).isFolder);
    EXPECT_EQ(keyOf(idle).handle, kNarrow);

    // The top level lists the helicopters first, then the airplanes; criteria in table order.
    int cursor = -1;
    STreeControlItem out;
    std::vector<std::string> top;
    test_walks::CBoundedWalk walk("the top level's tree items");
    while (walk.Step() && NextMatchingTreeItem(cursor, -1, all, out)) {
        top.push_back(out.displayText);
    }
    EXPECT_EQ(top, (std::vector<std::string>{"Helicopters", "Airplanes"}));
}

TEST_F(ObjectTree, FilterWithoutHelicoptersAndRebuilds) {
    CSODefObjectFilter airplanesOnly;
    CSODefObjectInfo& clause = airplanesOnly.BeginClause(0, 0);
    clause.Flags = object_flags::kAirplane;
    clause.PendingMask = clause.Flags;
    airplanesOnly.EndClause();
    BuildObjectTree(s_reader, airplanesOnly);
    EXPECT_TRUE(PathsOf(kHeli).empty());
    EXPECT_EQ(SObjTreeTable::Instance().FindFolder("Helicopters", -1), nullptr);
    const int firstId = SObjTreeTable::Instance().Items().front().id;
    BuildObjectTree(s_reader, airplanesOnly);
    EXPECT_GT(SObjTreeTable::Instance().Items().front().id, firstId);  // ids grow across rebuilds
}

// A build in steps of one row fills the table as a build at once does, ids counted from its first.
TEST_F(ObjectTree, ABuildInStepsFillsTheSameTable) {
    auto shape = [] {
        const std::deque<SObjTreeItem>& items = SObjTreeTable::Instance().Items();
        const int first = items.empty() ? 0 : items.front().id;
        std::vector<std::tuple<int, int, std::string, double, int, std::uint32_t>> out;
        for (const SObjTreeItem& item : items) {
            out.emplace_back(item.id - first, item.parentId < 0 ? -1 : item.parentId - first, item.name,
                             item.value, item.kind, item.handle);
        }
        return out;
    };
    BuildObjectTree(s_reader, CSODefObjectFilter{});
    const auto whole = shape();
    CObjectTreeBuild build(s_reader, CSODefObjectFilter{});
    int steps = 0;
    bool stopNow = false;
    while (!build.Step([&] { return std::exchange(stopNow, !stopNow); })) {
        ++steps;
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(shape(), whole);
    EXPECT_EQ(build.RowsRead(), 5);  // four airplanes and the helicopter, those left out included
    EXPECT_EQ(build.RowsTotal(), 5);
    EXPECT_GE(steps, 5);
}

TEST_F(ObjectTree, ObjectPaths) {
    std::vector<std::vector<std::string>> paths;
    ASSERT_TRUE(GetObjectTreePath(s_reader, CVehHandle(kNarrow), paths));
    // The group folder is named as the tree shows it: the library text, not the "##5" reference.
    EXPECT_EQ(paths.back(), (std::vector<std::string>{"Airplanes", "Airframer A", "A320 family", "A320"}));
    ASSERT_TRUE(GetObjectTreePath(s_reader, CVehHandle(kHeli), paths));
    EXPECT_EQ(paths.back(), (std::vector<std::string>{"Helicopters", "Light twin", "H135"}));
    std::vector<std::vector<std::string>> none;
    EXPECT_FALSE(GetObjectTreePath(s_reader, CVehHandle(4), none));
}

TEST_F(ObjectTree, LibraryTextsComeFromTheOpenReader) {
    // s_reader is a reader of its own, not the process-wide one: the texts must still be its texts.
    const struct {
        int textId;
        const char* text;
    } cases[] = {{5, "Airframer A"}, {0, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetLibraryText(c.textId), c.text) << c.textId;
    }
    EXPECT_EQ(GetServiceArrTypeText(3), "");  // the library has no service-arrangement types
}

TEST(ObjectTreeTable, InitAndReleaseLeaveATableThatGoesOnCounting) {
    SObjTreeTable& table = SObjTreeTable::Instance();
    table.Clear();
    table.Init();
    const int top = table.InsertFolder("Airplanes", SObjTreeItem::kFolder, -1);
    EXPECT_NE(table.FindFolder("Airplanes", -1), nullptr);
    table.Clear();
    EXPECT_EQ(table.FindFolder("Airplanes", -1), nullptr);
    ASSERT_EQ(table.InsertFolder("Airplanes", SObjTreeItem::kFolder, -1), top + 1);

    table.Release();
    EXPECT_TRUE(table.Items().empty());
    EXPECT_EQ(table.FindFolder("Airplanes", -1), nullptr);
    // The table is usable again afterwards; ids go on counting.
    EXPECT_GT(table.InsertFolder("Airplanes", SObjTreeItem::kFolder, -1), top + 1);
    table.Clear();
}

TEST(ObjectTreeTable, InsertLookupAndCursor) {
    SObjTreeTable& table = SObjTreeTable::Instance();
    table.Clear();
    const int top = table.InsertFolder("Airplanes", SObjTreeItem::kFolder, -1);
    EXPECT_EQ(table.InsertFolder("Airplanes", SObjTreeItem::kRankedFolder, -1), top);  // kind not compared
    const int lower = table.InsertFolder("airplanes", SObjTreeItem::kFolder, -1);      // case-sensitive
    EXPECT_NE(lower, top);
    CSODefObjectInfo header;
    header.Handle = CVehHandle(5);
    header.Name = "Five";
    const int first = table.InsertObject(header, top, false, 36.5);
    EXPECT_EQ(table.InsertObject(header, top, true, 1.0), first);
    EXPECT_EQ(table.FindObject(header, top)->value, 36.5);

    int cursor = -1;
    EXPECT_EQ(table.NextChild(cursor, -1)->id, top);
    EXPECT_EQ(table.NextChild(cursor, -1)->id, lower);
    EXPECT_EQ(table.NextChild(cursor, -1), nullptr);
    int negative = -2;
    EXPECT_EQ(table.NextChild(negative, -1), nullptr);

    SRankCriterionCursor criteria;
    SRankCriterion c;
    std::vector<int> ids;
    test_walks::CBoundedWalk walk("the airplane criteria");
    for (bool restart = true; walk.Step() && NextAirplaneCriterion(criteria, restart, c); restart = false) {
        ids.push_back(c.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20}));
    EXPECT_EQ(GetCriterionName(19), "Not found");
    EXPECT_EQ(GetCriterionName(7), "Door height, minimum");
}

// A label reads the code letters from the stored definition and nothing after them: an airplane whose
// definition is cut right after its property tables is labelled, and the label leaves nothing in the
// repository (the airplane is read again when it is picked). What is no airplane, or whose drawings do
// not read, has no label.
TEST(ObjectTreeLabels, ReadOnlyTheCodeLettersAndKeepNothing) {
    constexpr std::uint32_t kCut = 61401;
    constexpr std::uint32_t kWhole = 61402;
    constexpr std::uint32_t kBrokenDrawings = 61403;
    constexpr std::uint32_t kHelicopter = 61404;
    auto airplane = [](std::uint32_t id) {
        CSODefDataAirplane a;
        a.m_objectInfo.Handle = CVehHandle(id);
        a.m_drawings.AddElement(1).primitives.prims.push_back({SSODefDrawingPrim::kLine, {0, 0, 1, 1}, {}});
        a.m_intProperties = {{data_property::kFaaAdg, 4}, {data_property::kIcaoCodeLetter, 4}};
        return Written(a);
    };
    CTestLibrarySource source;
    source.AddDefinition(kWhole, airplane(kWhole));
    std::vector<std::uint8_t> bytes = airplane(kCut);
    {
        CSODefArchive read(bytes.data(), bytes.size());
        CSODefDataBase::PropertyTable<std::int32_t> ints;
        ASSERT_TRUE(CSODefDataBase::ReadIntProperties(read, sodef_class_id::kDataAirplane, ints));
        bytes.resize(read.GetReadOffset());
    }
    source.AddDefinition(kCut, bytes);
    std::vector<std::uint8_t> broken = airplane(kBrokenDrawings);
    const std::vector<std::uint8_t> storeTag = {0xFF, 0x49, 4, 0};  // record 18943 (0x49FF) version 4
    const auto store = std::search(broken.begin(), broken.end(), storeTag.begin(), storeTag.end());
    ASSERT_NE(store, broken.end());
    *store = 0;
    source.AddDefinition(kBrokenDrawings, broken);
    CSODefDataHelicopter helicopter;
    helicopter.m_objectInfo.Handle = CVehHandle(kHelicopter);
    helicopter.m_intProperties = {{data_property::kIcaoCodeLetter, 4}};
    ASSERT_TRUE(source.Add(helicopter));

    const struct {
        std::uint32_t id;
        const char* icao;
        const char* faa;
    } cases[] = {{kCut, "ICAO code E", "FAA ADG V"},
                 {kWhole, "ICAO code E", "FAA ADG V"},
                 {kBrokenDrawings, "", ""},
                 {kHelicopter, "", ""}};
    for (const auto& c : cases) {
        CSODefObjectInfo header;
        header.Handle = CVehHandle(c.id);
        EXPECT_EQ(GetCodeLabel(header, regulation::kIcao), c.icao) << c.id;
        EXPECT_EQ(GetCodeLabel(header, regulation::kFaa), c.faa) << c.id;
    }
    EXPECT_EQ(source.Loads(kWhole), 2);
    EXPECT_NE(GetDataByHandle(CVehHandle(kWhole)), nullptr);
    EXPECT_EQ(source.Loads(kWhole), 3) << "the label kept the airplane";
    EXPECT_EQ(GetDataByHandle(CVehHandle(kCut)), nullptr) << "the cut definition loads as a whole";
}
