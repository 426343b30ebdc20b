// The object tree over a small table of entries: labels, order, lazy levels, selection reports and
// selecting an object by its path.
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "app/object_tree_ctrl.h"
#include "app/testing/peers.h"
#include "app/testing/tree_waits.h"
#include "document/zephra_doc.h"
#include "testing/event_loop_waits.h"
#include "testing/test_waits.h"
#include "widgets/testing/widget_test_support.h"

namespace {

using tree_testing::Child;
using tree_testing::ExpandAndWait;
using tree_testing::Texts;
using tree_testing::WaitUntilFilled;

struct SEntry {
    int id;
    int parent;
    int kind;
    std::string name;
    std::uint32_t handle = 0;
    std::int64_t rankingKey = 0;
};

class CFakeTreeSource : public IObjectTreeSource {
public:
    std::vector<SEntry> entries;
    std::map<unsigned, std::vector<std::vector<std::string>>> paths;
    int builds = 0;
    int buildSteps = 1;  // the steps a build takes, each reading one row
    int stepsLeft = 0;
    int rankedSteps = 0;      // the last steps of a build, which only the ranked folders wait for
    bool rankedHeld = false;  // those steps make no progress until the test lets them go
    int slowParent = -2;      // the entries of this parent take 3 ms each to read, more than a slice holds
    int levelReads = 0;       // the levels read, each from its first entry

    void StartBuild(const CSODefObjectFilter&) override {
        ++builds;
        stepsLeft = buildSteps;
    }
    bool BuildStep(const std::function<bool()>&, int& read, int& total) override {
        if (!(rankedHeld && stepsLeft > 0 && stepsLeft <= rankedSteps)) {
            stepsLeft = std::max(stepsLeft - 1, 0);
        }
        total = buildSteps;
        read = buildSteps - stepsLeft;
        return stepsLeft == 0;
    }
    bool GroupsBuilt() override { return stepsLeft <= rankedSteps; }
    int ChildCount(int parentTreeId) override {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                              [&](const SEntry& e) { return e.parent == parentTreeId; }));
    }
    bool Next(int& cursor, int parentTreeId, const CSODefObjectFilter&, STreeControlItem& out) override {
        if (cursor == -1) {
            ++levelReads;
        }
        for (std::size_t i = static_cast<std::size_t>(cursor + 1); i < entries.size(); ++i) {
            const SEntry& e = entries[i];
            if (e.parent != parentTreeId) {
                continue;
            }
            cursor = static_cast<int>(i);
            if (parentTreeId == slowParent) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            out = STreeControlItem{};
            out.id = e.id;
            out.kind = e.kind;
            out.displayText = e.name;
            out.isFolder = e.handle == 0;
            out.handle = e.handle;
            out.rankingKey = e.rankingKey;
            return true;
        }
        return false;
    }
    void ReadAhead(unsigned objectId) override {
        readAhead.push_back(objectId);
        reportsAtReadAhead.push_back(reports != nullptr ? reports->size() : 0);
    }
    std::vector<unsigned> readAhead;
    const std::vector<SObjTreeEvent>* reports = nullptr;  // the sink's, counted at each read ahead
    std::vector<std::size_t> reportsAtReadAhead;
    bool GetPaths(unsigned objectId, std::vector<std::vector<std::string>>& out) override {
        const auto it = paths.find(objectId);
        if (it == paths.end()) {
            return false;
        }
        out = it->second;
        return true;
    }
};

class CTextSource : public CSelectObjectTreeCtrlDataCallback {
public:
    std::string GetTreeText(unsigned textId) override { return textId == 40 ? "Jet blast" : std::string(); }
};

class CRecordingSink : public CSelectObjectTreeCtrlEvent {
public:
    std::vector<SObjTreeEvent> events;
    int mouseOver = 0;
    void OnObjectEvent(const SObjTreeEvent& event) override { events.push_back(event); }
    void OnTreeMouseOver() override { ++mouseOver; }
};

std::shared_ptr<CFakeTreeSource> SampleSource() {
    auto source = std::make_shared<CFakeTreeSource>();
    source->entries = {
        {1, -1, 1, "Airplanes"},
        {2, -1, 2, "Helicopters"},
        {3, -1, 1, "Ulmera Design"},
        {10, 1, 1, "Airframer A"},
        {11, 1, 4, "@05Code C"},
        {12, 1, 4, "@02ICAO Code C"},
        {13, 1, 1, "@7"},
        {14, 1, 4, ""},  // text from the text source
        {40, 1, 4, ""},
        {20, 10, 3, "A320neo", 1003},
        {21, 10, 3, "a320", 1002},
        {22, 10, 3, "A300", 1001},
        {23, 10, 3, "B737-800", 1005},
        {24, 10, 3, "B737-700", 1004},
        {25, 10, 3, "Item 10", 1007},
        {26, 10, 3, "item 9", 1006},
        {27, 10, 3, "Ranked", 1008, 36500},
        {28, 10, 3, "Ranked low", 1009, -1200},
        {30, 11, 3, "A321", 1010},
        {31, 2, 1, "Rotorcraft"},
        {32, 31, 3, "H135", 2001},
    };
    source->paths[1010] = {{"Airplanes", "Nowhere", "A321"}, {"airplanes", "code c", "A321"}};
    source->paths[2001] = {{"Helicopters", "Rotorcraft", "H135"}};
    return source;
}

class ObjectTree : public widget_test::WidgetTest {
protected:
    void TearDown() override { ClassificationCode = 0; }
};

}  // namespace

TEST(TreeItemOrder, NaturalOrderIgnoresCaseAndReadsNumbers) {
    struct SRow {
        const char* a;
        const char* b;
        int expected;
    };
    const SRow rows[] = {
        {"A300", "A320", -1},
        {"A320", "A320neo", -1},
        {"B737-700", "B737-800", -1},
        {"Item 9", "Item 10", -1},
        {"item 10", "ITEM 9", 1},
        {"abc", "ABC", 0},
        {"", "", 0},
        {"", "a", -1},
        {"a", "", 1},
        {"x99999999999999999999", "x1", 1},  // saturates instead of overflowing
        // Saturated runs read equal; the walk goes on and the last digits decide.
        {"x99999999999999999999", "x99999999999999999998", 1},
    };
    for (const SRow& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        EXPECT_EQ(CompareNatural(r.a, r.b), r.expected);
        EXPECT_EQ(CompareNatural(r.b, r.a), -r.expected);
    }
}

TEST(TreeItemOrder, KeyPrefixAndKeyedEntriesComeLast) {
    struct SRow {
        const char* text;
        const char* shown;
        int key;
    };
    const SRow rows[] = {{"@05Code C", "Code C", 5}, {"@1", "", 1}, {"@", "", 0}, {"Plain", "Plain", -9}};
    for (const SRow& r : rows) {
        std::string text = r.text;
        int key = -9;
        ApplyKeyPrefix(text, key);
        EXPECT_EQ(text, r.shown);
        EXPECT_EQ(key, r.key);
    }
    SSelectTreeItem unkeyed;
    unkeyed.text = "Zulu";
    SSelectTreeItem keyed;
    keyed.text = "Alpha";
    keyed.sortKey = 3;
    SSelectTreeItem keyedLow = keyed;
    keyedLow.sortKey = -4;
    EXPECT_EQ(CompareTreeItems(unkeyed, keyed), -1);
    EXPECT_EQ(CompareTreeItems(keyed, unkeyed), 1);
    EXPECT_EQ(CompareTreeItems(keyedLow, keyed), -1);
}

TEST_F(ObjectTree, LabelsAndOrdersALevelOnFirstExpand) {
    auto source = SampleSource();
    CTextSource texts;
    CSelectObjectTreeCtrl tree(nullptr, source);
    tree.SetFolderKinds({0, 1, 2, 4});
    tree.SetTextSource(&texts);
    ASSERT_TRUE(WaitUntilFilled(tree));
    QTreeWidgetItem* root = tree.invisibleRootItem();
    EXPECT_EQ(Texts(root), QStringList({"Airplanes", "Helicopters"}));

    QTreeWidgetItem* airplanes = Child(root, "Airplanes");
    ASSERT_NE(airplanes, nullptr);
    EXPECT_TRUE(airplanes->isExpanded());  // the first top-level item opens after a refill
    // Unkeyed folders first in natural order, then the keyed ones by key (2, 5, 7); "@7" shows empty.
    EXPECT_EQ(Texts(airplanes), QStringList({"Airframer A", "Jet blast", "ICAO Code C", "Code C", ""}));

    QTreeWidgetItem* airframer = Child(airplanes, "Airframer A");
    EXPECT_EQ(airframer->childCount(), 0);  // not read before it is expanded
    EXPECT_EQ(airframer->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    const int readsBefore = source->levelReads;
    airframer->setExpanded(true);
    ASSERT_TRUE(WaitUntilFilled(tree));  // a small level is usually in within its first slice
    const QStringList objects = Texts(airframer);
    ASSERT_EQ(objects.size(), 9);
    EXPECT_EQ(objects.mid(0, 7),
              QStringList({"A300", "a320", "A320neo", "B737-700", "B737-800", "item 9", "Item 10"}));
    EXPECT_TRUE(objects[7].endsWith("] Ranked low"));  // key -1200 before 36500
    // 36500 thousandths in the current length unit, without unit text, after all unranked entries.
    EXPECT_TRUE(objects[8].startsWith("[36")) << objects[8].toStdString();
    EXPECT_TRUE(objects[8].endsWith("] Ranked"));
    EXPECT_FALSE(objects[8].contains("m]"));
    EXPECT_EQ(source->levelReads, readsBefore + 1);

    airframer->setExpanded(false);
    airframer->setExpanded(true);
    EXPECT_FALSE(tree.IsFilling());
    EXPECT_EQ(source->levelReads, readsBefore + 1);  // a second expand does not read again
    EXPECT_EQ(airframer->childCount(), 9);
}

// While the table is built the top level shows "Loading..." with the count of rows read so far
// moving; a level expanded while another fills waits for its turn behind its own placeholder.
TEST_F(ObjectTree, LevelsFillBehindTheirPlaceholderOneAtATime) {
    auto source = SampleSource();
    source->buildSteps = 4;
    CSelectObjectTreeCtrl tree(nullptr, source);
    tree.Refill(true);
    EXPECT_EQ(Texts(tree.invisibleRootItem()), QStringList({"Loading..."}));
    EXPECT_EQ(SWaitingTreePeer::ItemBeingFilled(tree), tree.invisibleRootItem());
    EXPECT_FALSE(tree.SelectObject(2001));  // kept until the top level is in
    // The total is known once the build has begun: its four steps, then those and the top level's
    // three rows once the build is over. How many turns a slice of 8 ms takes depends on the machine.
    std::vector<int> counts;
    std::vector<int> totals;
    while (tree.IsFilling() && SWaitingTreePeer::ItemBeingFilled(tree) == tree.invisibleRootItem() &&
           counts.size() < 20) {
        counts.push_back(tree.ProgressCount());
        totals.push_back(tree.ProgressTotal());
        EXPECT_EQ(totals.back(), counts.back() == 0  ? 1
                                 : counts.back() < 4 ? 4
                                                     : 7)
            << counts.back() << " read";
        QCoreApplication::processEvents();
    }
    ASSERT_GE(counts.size(), 3u) << "the build did not take its steps on the event loop";
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    EXPECT_LT(counts.front(), counts.back());
    ASSERT_TRUE(WaitUntilFilled(tree));
    EXPECT_EQ(tree.GetSelectedObjectId(), 2001);  // the selection asked for while it loaded

    QTreeWidgetItem* airplanes = Child(tree.invisibleRootItem(), "Airplanes");
    ASSERT_TRUE(ExpandAndWait(tree, airplanes));
    QTreeWidgetItem* airframer = Child(airplanes, "Airframer A");
    QTreeWidgetItem* code = Child(airplanes, "Code C");
    source->slowParent = 10;  // Airframer A's nine entries take more than a slice
    airframer->setExpanded(true);
    code->setExpanded(true);
    EXPECT_EQ(SWaitingTreePeer::ItemBeingFilled(tree), airframer);
    EXPECT_EQ(tree.ProgressTotal(), 9);
    EXPECT_EQ(Texts(airframer), QStringList({"Loading..."}));
    EXPECT_EQ(Texts(code), QStringList({"Loading..."}));
    ASSERT_TRUE(WaitUntilFilled(tree));
    EXPECT_EQ(Texts(code), QStringList({"A321"}));
    EXPECT_EQ(airframer->childCount(), 9);
}

// A new display filter or mode while the table is built (as at start-up, where the text source and
// then the mode's filter are set) goes on with the build: the rows read stay, the progress does not
// go back.
TEST_F(ObjectTree, ARefillWithoutRebuildDuringTheBuildKeepsTheRowsRead) {
    auto source = SampleSource();
    source->buildSteps = 6;
    CTextSource texts;
    CSelectObjectTreeCtrl tree(nullptr, source);
    tree.SetTextSource(&texts);
    tree.SetDisplayFilter(CSODefObjectFilter{});
    EXPECT_EQ(source->builds, 1);
    while (SWaitingTreePeer::ItemBeingFilled(tree) == tree.invisibleRootItem() && tree.ProgressCount() < 3) {
        QCoreApplication::processEvents();
    }
    const int readBefore = tree.ProgressCount();
    ASSERT_GE(readBefore, 3) << "the build ended before the refill";
    tree.SetDisplayFilter(CSODefObjectFilter{});
    EXPECT_EQ(Texts(tree.invisibleRootItem()), QStringList({"Loading..."}));
    EXPECT_GE(tree.ProgressCount(), readBefore);
    EXPECT_EQ(tree.ProgressTotal(), 6);
    ASSERT_TRUE(WaitUntilFilled(tree));
    EXPECT_EQ(source->builds, 1);
    EXPECT_EQ(Texts(tree.invisibleRootItem()), QStringList({"Airplanes", "Helicopters"}));
    tree.SetTextSource(&texts);  // the settings changed: built anew
    EXPECT_EQ(source->builds, 2);
}

// The top level comes once the groups are built; the ranked entries are built after it while the
// event loop turns, and only a ranked folder opened meanwhile waits for them.
TEST_F(ObjectTree, RankedFoldersWaitForTheirEntriesOthersOpenAtOnce) {
    auto source = SampleSource();
    source->buildSteps = 40;
    source->rankedSteps = 38;
    // Held until the other folders have been opened: the wait for a level turns the event loop a
    // while after the level is in, which a quick ranked part could use to finish.
    source->rankedHeld = true;
    CSelectObjectTreeCtrl tree(nullptr, source);
    tree.Refill(true);
    // One turn of the event loop at a time: the top level comes with the groups, without the ranked
    // part.
    for (int turn = 0; turn < 10 && tree.IsFilling(); ++turn) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();  // a new level may fill at once again
    QTreeWidgetItem* airplanes = Child(tree.invisibleRootItem(), "Airplanes");
    ASSERT_NE(airplanes, nullptr);
    ASSERT_TRUE(SObjectTreePeer::IsBuilding(tree))
        << "the ranked entries were built before the top level came";
    QTreeWidgetItem* airframer = Child(airplanes, "Airframer A");
    airframer->setExpanded(true);
    ASSERT_TRUE(WaitUntilFilled(tree));  // its own level only: the ranked entries need not be in
    EXPECT_EQ(airframer->childCount(), 9);
    ASSERT_TRUE(SObjectTreePeer::IsBuilding(tree)) << "the ranked entries were built while the folder filled";
    source->rankedHeld = false;
    QTreeWidgetItem* code = Child(airplanes, "Code C");
    code->setExpanded(true);
    EXPECT_EQ(Texts(code), QStringList({"Loading..."}));
    EXPECT_EQ(SWaitingTreePeer::ItemBeingFilled(tree), code);
    ASSERT_TRUE(WaitUntilFilled(tree));
    EXPECT_FALSE(SObjectTreePeer::IsBuilding(tree));
    EXPECT_EQ(Texts(code), QStringList({"A321"}));
    EXPECT_EQ(source->builds, 1);
}

TEST_F(ObjectTree, EasaRenamesIcaoAndEmptyFolderLosesItsExpander) {
    auto source = SampleSource();
    source->entries.push_back({50, 1, 1, "Empty group"});
    ClassificationCode = 4;
    CSelectObjectTreeCtrl tree(nullptr, source);
    tree.Refill(true);
    ASSERT_TRUE(WaitUntilFilled(tree));
    QTreeWidgetItem* airplanes = Child(tree.invisibleRootItem(), "Airplanes");
    EXPECT_NE(Child(airplanes, "EASA Code C"), nullptr);
    EXPECT_EQ(Child(airplanes, "ICAO Code C"), nullptr);
    QTreeWidgetItem* empty = Child(airplanes, "Empty group");
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    ASSERT_TRUE(ExpandAndWait(tree, empty));
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_EQ(empty->childCount(), 0);
}

TEST_F(ObjectTree, SelectionSettlesAfterADelayAndDoubleClickReportsObjectsOnly) {
    auto source = SampleSource();
    CRecordingSink sink;
    CSelectObjectTreeCtrl tree(nullptr, source);
    tree.SetEventSink(&sink);
    tree.Refill(true);
    tree.resize(300, 400);
    tree.show();
    ASSERT_TRUE(WaitUntilFilled(tree));
    sink.events.clear();  // the current item the tree took while it filled
    QTreeWidgetItem* airplanes = Child(tree.invisibleRootItem(), "Airplanes");

    tree.setCurrentItem(airplanes);
    EXPECT_TRUE(sink.events.empty());
    QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), std::size_t{1}, test_waits::kWaitMs);
    EXPECT_EQ(sink.events[0].kind, 0);
    EXPECT_EQ(sink.events[0].objectId, 0);
    EXPECT_EQ(tree.GetSelectedObjectId(), 0);

    // Double-clicking a folder reports nothing beyond the settled selection.
    QTreeWidgetItem* airframer = Child(airplanes, "Airframer A");
    tree.setCurrentItem(airframer);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(airframer).center());
    ASSERT_TRUE(event_loop::RunTimersDueWithin(2 * CSelectObjectTreeCtrl::kSelectionDelayMs));
    for (const SObjTreeEvent& e : sink.events) {
        EXPECT_EQ(e.kind, 0);
    }

    ASSERT_TRUE(ExpandAndWait(tree, airframer));
    QTreeWidgetItem* a300 = Child(airframer, "A300");
    sink.events.clear();
    tree.setCurrentItem(a300);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(a300).center());
    ASSERT_EQ(sink.events.size(), 1u);  // at once, and the pending settle is cancelled
    EXPECT_EQ(sink.events[0].kind, 1);
    EXPECT_EQ(sink.events[0].objectId, 1001);
    ASSERT_TRUE(event_loop::RunTimersDueWithin(2 * CSelectObjectTreeCtrl::kSelectionDelayMs));
    EXPECT_EQ(sink.events.size(), 1u);
}

// A clicked object is read ahead of its report, once it has stayed selected a little; a folder is
// not read, nor is an object the keys have moved on from before the event loop came round.
TEST_F(ObjectTree, AnObjectThatStaysSelectedIsReadAheadOfItsReport) {
    auto source = SampleSource();
    CRecordingSink sink;
    source->reports = &sink.events;
    CSelectObjectTreeCtrl tree(nullptr, source);
    tree.SetEventSink(&sink);
    tree.Refill(true);
    tree.resize(300, 400);
    tree.show();
    ASSERT_TRUE(WaitUntilFilled(tree));
    QTreeWidgetItem* airplanes = Child(tree.invisibleRootItem(), "Airplanes");
    ASSERT_TRUE(ExpandAndWait(tree, airplanes));
    QTreeWidgetItem* airframer = Child(airplanes, "Airframer A");
    ASSERT_TRUE(ExpandAndWait(tree, airframer));
    sink.events.clear();

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(airframer).center());
    QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), std::size_t{1}, test_waits::kWaitMs);
    EXPECT_TRUE(source->readAhead.empty());

    QTreeWidgetItem* a300 = Child(airframer, "A300");
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(a300).center());
    QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), std::size_t{2}, test_waits::kWaitMs);
    ASSERT_EQ(source->readAhead.size(), 1u);
    EXPECT_EQ(source->readAhead[0], 1001u);
    EXPECT_EQ(source->reportsAtReadAhead[0], 1u) << "reported before it was read ahead";
    EXPECT_EQ(sink.events[1].objectId, 1001);

    // Three objects passed in one go: only the last is read.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(tree.viewport(), Qt::Key_Down);
    }
    const int last = tree.GetSelectedObjectId();
    ASSERT_GT(last, 0);
    ASSERT_NE(last, 1001);
    QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), std::size_t{3}, test_waits::kWaitMs);
    EXPECT_EQ(source->readAhead, (std::vector<unsigned>{1001u, static_cast<unsigned>(last)}));
}

TEST_F(ObjectTree, SelectObjectFillsANeverExpandedPath) {
    auto source = SampleSource();
    CSelectObjectTreeCtrl tree(nullptr, source);
    tree.Refill(true);
    ASSERT_TRUE(WaitUntilFilled(tree));
    EXPECT_FALSE(tree.SelectObject(999));  // no path
    // The first path does not exist; the second matches ignoring case.
    EXPECT_TRUE(tree.SelectObject(1010));
    EXPECT_EQ(tree.GetSelectedObjectId(), 1010);
    EXPECT_TRUE(tree.SelectObject(2001));
    EXPECT_EQ(tree.GetSelectedObjectId(), 2001);
    EXPECT_EQ(tree.currentItem()->text(0), "H135");
    EXPECT_FALSE(tree.IsFilling());

    // A refill keeps the selected object.
    const std::size_t recordsBefore = tree.Records().size();
    tree.Refill(false);
    ASSERT_TRUE(WaitUntilFilled(tree));
    EXPECT_EQ(tree.GetSelectedObjectId(), 2001);
    EXPECT_GT(tree.Records().size(), recordsBefore);  // without a rebuild, records are appended
    const int builds = source->builds;
    tree.Refill(true);
    EXPECT_EQ(source->builds, builds + 1);
    ASSERT_TRUE(WaitUntilFilled(tree));
    EXPECT_EQ(tree.GetSelectedObjectId(), 2001);
}
