// The top-bar logic against a recording stand-in of the bar: lists, visibility, enabling, the
// delayed search and the status panes.
#include <gtest/gtest.h>

#include <QWheelEvent>
#include <map>

#include "document/view/tests/view_test_support.h"
#include "document/view/top_bar_controls.h"
#include "document/view/view_top_bar_logic.h"
#include "document/view/zephra_view.h"
#include "geometry/unit_server.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "widgets/top_bar.h"
#include "widgets/tt_combo_box.h"

namespace {

using namespace view_test;

// Recorded state of one bar control; a new record starts shown and enabled, and a selected index
// of -1 means nothing is chosen.
struct FakeControl {
    bool shown = true;
    bool enabled = true;
    std::vector<std::pair<std::string, int>> entries;
    int selected = -1;
    std::string text;
    bool dropped = false;
};

// Records every call from the logic in a map keyed by control id, so the tests read back what the
// bar would show. A control the logic never touched reads as shown and enabled, because operator[]
// creates a default record.
class FakeControls : public ITopBarControls {
public:
    int TabCount() override { return static_cast<int>(tabs.size()); }
    void InsertTabs(const std::vector<std::string>& names, int selected) override {
        tabs = names;
        tab = selected;
    }
    void Show(int id, bool show) override { c[id].shown = show; }
    void Enable(int id, bool enable) override { c[id].enabled = enable; }
    // Resetting the index makes SelectedData answer -1 until the logic selects an entry of the new
    // list.
    void ClearList(int id) override {
        c[id].entries.clear();
        c[id].selected = -1;
    }
    void AddEntry(int id, const std::string& text, int data) override {
        auto& entries = c[id].entries;
        // The search box keeps its list sorted by text.
        auto at = entries.end();
        // upper_bound puts a new text after any equal ones, so ties keep the order they were added
        // in; the other controls keep plain call order.
        if (id == IDC_TOPBAR_SEARCH) {
            at = std::upper_bound(entries.begin(), entries.end(), text,
                                  [](const std::string& t, const auto& e) { return t < e.first; });
        }
        entries.insert(at, {text, data});
    }
    int EntryCount(int id) override { return static_cast<int>(c[id].entries.size()); }
    void Select(int id, int index) override { c[id].selected = index; }
    // Gives -1 with no selection, else the data of the chosen entry; the index is not checked
    // against the list size.
    int SelectedData(int id) override {
        const FakeControl& control = c[id];
        return control.selected < 0 ? -1 : control.entries[static_cast<std::size_t>(control.selected)].second;
    }
    std::string Text(int id) override { return c[id].text; }
    void SetText(int id, const std::string& text) override { c[id].text = text; }
    void ShowDropDown(int id, bool show) override { c[id].dropped = show; }
    // Every character counts as six pixels whatever the control, so "A320-200" measures 48;
    // padding worked out from these widths lines up in characters, which the Compare search test
    // checks.
    int TextWidth(int, const std::string& text) override { return static_cast<int>(text.size()) * 6; }
    void SetArrowCursor() override {}

    // Entry texts in stored order, which for the search box is sorted order.
    std::vector<std::string> Texts(int id) {
        std::vector<std::string> texts;
        for (const auto& entry : c[id].entries) {
            texts.push_back(entry.first);
        }
        return texts;
    }

    std::vector<std::string> tabs;
    int tab = -1;
    std::map<int, FakeControl> c;
};

// Holds only the latest callback: each Start replaces the pending one, so callbacks from earlier
// edits are dropped and never run.
class FakeTimer : public ISearchTimer {
public:
    void Start(int milliseconds, std::function<void()> fire) override {
        delay = milliseconds;
        pending = std::move(fire);
        ++starts;
    }
    void Stop() override { stopped = true; }
    void Fire() {
        // Taking the callback out before calling it makes a second Fire do nothing and lets the
        // callback start the timer again without losing the new callback.
        auto fire = std::exchange(pending, nullptr);
        if (fire) {
            fire();
        }
    }
    int delay = 0;
    int starts = 0;
    bool stopped = false;
    std::function<void()> pending;
};

// Keeps every document hint in arrival order, so tests can check both which hints were sent and
// how many.
class HintLog : public CZephraDocObserver {
public:
    void OnDocumentUpdate(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

class TopBarLogicTest : public ::testing::Test {
protected:
    // Each test gets the sample library, a document on an empty in-memory hive, and logic wired to
    // the recording controls and the manual timer.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(OpenSampleLibrary(error)) << error;
        m_doc = std::make_unique<CZephraDoc>(*m_hive);
        m_logic = std::make_unique<CTopBarLogic>(*m_doc, m_controls, m_timer);
        m_doc->AddObserver(&m_hints);
    }
    // Default destruction runs in reverse declaration order and would destroy m_hints before
    // m_doc; resetting here removes the logic and then the document while the observer, controls
    // and timer they were given still exist.
    void TearDown() override {
        m_logic.reset();
        m_doc.reset();
    }

    std::unique_ptr<settings::Hive> m_hive = settings::CreateInMemoryHive();
    std::unique_ptr<CZephraDoc> m_doc;
    FakeControls m_controls;
    FakeTimer m_timer;
    std::unique_ptr<CTopBarLogic> m_logic;
    HintLog m_hints;
};

TEST_F(TopBarLogicTest, PageListInOrderAndEnabledOnlyWithChoices) {
    m_logic->UpdateTopBar();
    // With nothing selected the Overview tab, index 1, is current, and the page and zoom lists
    // stay disabled.
    EXPECT_EQ(m_controls.tabs, (std::vector<std::string>{"   File   ", "   Overview   ", "   Compare   "}));
    EXPECT_EQ(m_controls.tab, 1);
    EXPECT_FALSE(m_controls.c[IDC_TOPBAR_PAGE].enabled);  // nothing selected
    EXPECT_FALSE(m_controls.c[IDC_TOPBAR_ZOOM].enabled);
    EXPECT_FALSE(m_controls.c[IDC_TOPBAR_HISTORY].shown);

    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    // Pairs of page id and name, deliberately out of id order: the list must follow the build
    // order, not the ids.
    m_doc->m_builtPages = {{1, "General"}, {3, "Doors"}, {4, "Service points"}, {2, "Jet blast"}};
    m_doc->m_nCurrentPage = PAGE_DOORS;
    m_logic->UpdateTopBar();
    EXPECT_EQ(m_controls.Texts(IDC_TOPBAR_PAGE),
              (std::vector<std::string>{"General", "Doors", "Service points", "Jet blast"}));
    EXPECT_EQ(m_controls.SelectedData(IDC_TOPBAR_PAGE), PAGE_DOORS);
    EXPECT_TRUE(m_controls.c[IDC_TOPBAR_PAGE].enabled);
    EXPECT_TRUE(m_controls.c[IDC_TOPBAR_HISTORY].shown);
    EXPECT_EQ(m_controls.Texts(IDC_TOPBAR_ZOOM), (std::vector<std::string>{"Zoom width", "Zoom height"}));
    EXPECT_EQ(m_controls.SelectedData(IDC_TOPBAR_ZOOM), 1);
    EXPECT_FALSE(m_controls.c[IDC_TOPBAR_FILL].shown);

    // One built page: shown but not a choice. A current page that is not built selects General.
    m_doc->m_builtPages = {{1, "General"}};
    m_doc->m_nCurrentPage = PAGE_JET_BLAST;
    m_logic->UpdateTopBar();
    EXPECT_EQ(m_controls.Texts(IDC_TOPBAR_PAGE), std::vector<std::string>{"General"});
    EXPECT_EQ(m_controls.SelectedData(IDC_TOPBAR_PAGE), PAGE_GENERAL);
    EXPECT_FALSE(m_controls.c[IDC_TOPBAR_PAGE].enabled);

    // Percent mode puts its entry first.
    m_doc->m_nZoomMode = 2;
    m_doc->m_nZoomPercent = 105;
    m_logic->RefreshZoomCombo();
    EXPECT_EQ(m_controls.Texts(IDC_TOPBAR_ZOOM),
              (std::vector<std::string>{"Zoom 105%", "Zoom width", "Zoom height"}));
    EXPECT_EQ(m_controls.c[IDC_TOPBAR_ZOOM].selected, 0);
}

TEST_F(TopBarLogicTest, FileTabHidesTheControlsAndBackShowsThem) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_logic->UpdateTopBar();
    std::vector<int> recorded;
    // The recorder receives the tab indices 0 and 2, the positions of File and Compare in the tab
    // list.
    m_logic->SetViewModeRecorder([&](int tab) { recorded.push_back(tab); });
    m_logic->OnTabSelChange(CZephraDoc::TAB_FILE);
    for (const int id : {IDC_TOPBAR_SEARCH, IDC_TOPBAR_SEARCH_LABEL, IDC_TOPBAR_PAGE, IDC_TOPBAR_ZOOM,
                         IDC_TOPBAR_FILL, IDC_TOPBAR_HISTORY}) {
        EXPECT_FALSE(m_controls.c[id].shown) << id;
    }
    m_logic->OnTabSelChange(CZephraDoc::TAB_COMPARE);
    for (const int id : {IDC_TOPBAR_SEARCH, IDC_TOPBAR_SEARCH_LABEL, IDC_TOPBAR_PAGE, IDC_TOPBAR_ZOOM,
                         IDC_TOPBAR_FILL, IDC_TOPBAR_HISTORY}) {
        EXPECT_TRUE(m_controls.c[id].shown) << id;
    }
    EXPECT_EQ(recorded, (std::vector<int>{0, 2}));
    // In Compare the page list holds the alignment choices and the second list holds the fill
    // styles.
    EXPECT_EQ(m_controls.Texts(IDC_TOPBAR_PAGE),
              (std::vector<std::string>{"Align nose", "Align nose gear", "Align main gear center"}));
    EXPECT_EQ(m_controls.SelectedData(IDC_TOPBAR_PAGE), 1);
    EXPECT_EQ(m_controls.Texts(IDC_TOPBAR_FILL),
              (std::vector<std::string>{"Outline and fill", "Outline only"}));

    // Choices send their hints only on a change.
    m_hints.hints.clear();
    m_controls.Select(IDC_TOPBAR_PAGE, 1);
    m_logic->OnPageComboSelect();
    m_controls.Select(IDC_TOPBAR_PAGE, 2);
    m_logic->OnPageComboSelect();
    m_controls.Select(IDC_TOPBAR_FILL, 1);
    m_logic->OnOutlineComboSelect();
    m_controls.Select(IDC_TOPBAR_ZOOM, 0);
    m_logic->OnZoomComboSelect();
    EXPECT_EQ(m_hints.hints,
              (std::vector<int>{HINT_COMPARE_STYLE_CHANGED, HINT_COMPARE_STYLE_CHANGED, HINT_ZOOM_CHANGED}));
    EXPECT_EQ(m_doc->m_nCompareAlign, 2);
    EXPECT_FALSE(m_doc->Settings().m_bCompareFilled);
    EXPECT_EQ(m_doc->m_nZoomMode, 0);
}

TEST_F(TopBarLogicTest, PageBuildFillsTheListAndAChoiceGoesThroughTheDocument) {
    std::vector<int> shown;
    // The hook records the number of each page shown, so a combo pick can be checked against the
    // built order.
    m_doc->Hooks().showPage = [&](int page) { shown.push_back(page); };
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    printengine::PrintDocument pages(Fonts());
    // The print document is a local, so the pointer is cleared at the end of the test before the
    // document outlives it in TearDown.
    m_doc->m_hVpeDoc = &pages;
    m_doc->BuildPages(SPageMargins{});  // ends by refreshing the bar
    EXPECT_EQ(
        m_controls.Texts(IDC_TOPBAR_PAGE),
        (std::vector<std::string>{"General", "Doors", "Service points", "Service arrangement", "Jet blast"}));
    EXPECT_EQ(m_controls.SelectedData(IDC_TOPBAR_PAGE), PAGE_GENERAL);
    EXPECT_EQ(shown, std::vector<int>{1});

    // "Jet blast" is the fifth page built; "Service points" the third.
    m_hints.hints.clear();
    m_controls.Select(IDC_TOPBAR_PAGE, 4);
    m_logic->OnPageComboSelect();
    m_controls.Select(IDC_TOPBAR_PAGE, 2);
    m_logic->OnPageComboSelect();
    EXPECT_EQ(shown, (std::vector<int>{1, 5, 3}));
    EXPECT_EQ(m_doc->m_nCurrentPage, PAGE_SERVICE_POINTS);
    EXPECT_EQ(m_hints.hints, (std::vector<int>{HINT_PAGE_CHANGED, HINT_PAGE_CHANGED}));
    m_doc->m_hVpeDoc = nullptr;
}

TEST_F(TopBarLogicTest, CtrlWheelOnTheViewShowsZoom105AndARebuildKeepsIt) {
    TestApplication();
    CZephraView view(*m_doc, Fonts(), Faces());
    // Zoom changes in the view reach the bar only through this refresher.
    view.SetZoomComboRefresher([this] { m_logic->RefreshZoomCombo(); });
    view.resize(700, 900);
    view.show();
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));  // the real pages; the build refreshes the bar
    view.Preview().SetZoom(1.0);
    const QPointF at(50, 50);
    // A Ctrl wheel step of 120 upward takes the zoom from 1.0 to 1.05, which the combo shows as a
    // 105 percent entry with data 2.
    QWheelEvent wheel(at, view.Preview().viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.Preview().viewport(), &wheel);
    EXPECT_EQ(m_controls.Texts(IDC_TOPBAR_ZOOM),
              (std::vector<std::string>{"Zoom 105%", "Zoom width", "Zoom height"}));
    EXPECT_EQ(m_controls.SelectedData(IDC_TOPBAR_ZOOM), 2);

    // A selection-changed update rebuilds the view; the zoom and the percent entry must survive
    // it.
    m_doc->UpdateAllViews(HINT_SELECTION_CHANGED);
    EXPECT_DOUBLE_EQ(view.Preview().Zoom(), 1.05);
    EXPECT_EQ(m_controls.Texts(IDC_TOPBAR_ZOOM).front(), "Zoom 105%");
}

TEST_F(TopBarLogicTest, QuickEditsRunOneSearchAfterTheLastEdit) {
    int searches = 0;
    // Wraps the real library search so the test can count how many searches each timer firing
    // runs.
    m_logic->SetLibrarySearch([&](bool helicopters, const std::string& text) {
        ++searches;
        return CTopBarLogic::SearchOpenLibrary(helicopters, text);
    });
    m_controls.c[IDC_TOPBAR_SEARCH].text = "A3";
    // Three quick edits each start the timer again, and no search runs until it fires.
    for (int i = 0; i < 3; ++i) {
        m_logic->OnSearchEditChange();
    }
    EXPECT_EQ(m_timer.delay, 500);
    EXPECT_EQ(searches, 0);
    // One firing stops the timer and searches twice, airplanes and then helicopters, since
    // Overview is the tab.
    m_timer.Fire();
    EXPECT_TRUE(m_timer.stopped);
    EXPECT_EQ(searches, 2);  // airplanes, then helicopters in Overview
    m_timer.Fire();          // replaced timers never fire again
    EXPECT_EQ(searches, 2);
    // The result list drops open and the typed text stays in the box.
    EXPECT_TRUE(m_controls.c[IDC_TOPBAR_SEARCH].dropped);
    EXPECT_EQ(m_controls.c[IDC_TOPBAR_SEARCH].text, "A3");
}

TEST_F(TopBarLogicTest, SearchListsAndPicks) {
    // In Overview the H1 search lists helicopters only, each marked with a helicopter suffix.
    m_controls.c[IDC_TOPBAR_SEARCH].text = "H1";
    m_logic->RunLibrarySearch();
    const auto overview = m_controls.Texts(IDC_TOPBAR_SEARCH);
    ASSERT_FALSE(overview.empty());
    for (const std::string& text : overview) {
        EXPECT_NE(text.find(" (Helicopter)"), std::string::npos) << text;
    }
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    // In Compare helicopters are left out, so H1 finds nothing and the list holds a single
    // placeholder entry.
    m_logic->RunLibrarySearch();
    EXPECT_EQ(m_controls.Texts(IDC_TOPBAR_SEARCH), std::vector<std::string>{"No match found"});
    m_controls.Select(IDC_TOPBAR_SEARCH, 0);
    m_hints.hints.clear();
    // Picking the placeholder still sends a pick hint, but with id 0.
    m_logic->OnSearchSelect();
    EXPECT_EQ(m_doc->m_nSearchPickId, 0u);
    EXPECT_EQ(m_hints.hints, std::vector<int>{HINT_SEARCH_PICK});

    // Airplanes in Compare: first designations lined up after the second ones.
    m_controls.c[IDC_TOPBAR_SEARCH].text = "A3";
    m_logic->RunLibrarySearch();
    const auto compare = m_controls.Texts(IDC_TOPBAR_SEARCH);
    ASSERT_GE(compare.size(), 2u);
    std::size_t column = std::string::npos;
    for (const std::string& text : compare) {
        EXPECT_EQ(text.find("(Helicopter)"), std::string::npos);
        // Finds where the second column starts: the first non-space after the first double space
        // in the entry.
        const std::size_t start = text.find_first_not_of(' ', text.find("  "));
        if (column == std::string::npos) {
            column = start;
        }
        EXPECT_EQ(start, column) << text;  // equal character widths in the stand-in
    }
    m_controls.Select(IDC_TOPBAR_SEARCH, 0);
    // A real pick stores a nonzero object id and empties the result list.
    m_logic->OnSearchSelect();
    EXPECT_NE(m_doc->m_nSearchPickId, 0u);
    EXPECT_TRUE(m_controls.c[IDC_TOPBAR_SEARCH].entries.empty());
}

TEST(TopBarControlsSearch, ResultsReachTheRealSearchBoxSortedAndKeepTheTypedText) {
    TestApplication();
    std::string error;
    ASSERT_TRUE(OpenSampleLibrary(error)) << error;
    auto hive = settings::CreateInMemoryHive();
    CZephraDoc doc(*hive);
    CTopBar bar(nullptr);
    CTopBarControls controls(bar);
    FakeTimer timer;
    CTopBarLogic logic(doc, controls, timer);
    // A fixed search with no helicopters and three airplanes given out of order, one with a
    // lowercase designation.
    logic.SetLibrarySearch([](bool helicopters, const std::string&) {
        return helicopters
                   ? std::vector<SSearchHit>{}
                   : std::vector<SSearchHit>{
                         {1006, "A320", "A320-200"}, {1005, "A319", "a319-100"}, {1015, "A380", "A380-800"}};
    });
    bar.SearchBox()->setEditText("A3");
    logic.RunLibrarySearch();
    CTTComboBox& box = *bar.SearchBox();
    // a319-100 comes before A320-200, so the real box sorts without regard to case; a plain byte
    // comparison would put the lowercase entry last.
    ASSERT_EQ(box.count(), 3);
    EXPECT_TRUE(box.itemText(0).startsWith("a319-100 "));
    EXPECT_TRUE(box.itemText(1).startsWith("A320-200 "));
    EXPECT_TRUE(box.itemText(2).startsWith("A380-800 "));
    // Each entry carries the hit's object id, here 1006 for the second sorted entry.
    EXPECT_EQ(box.itemData(1).toInt(), 1006);
    EXPECT_EQ(box.currentText(), "A3");
    // Closes the list the search dropped open before the bar is destroyed.
    box.hidePopup();
}

}  // namespace

TEST_F(TopBarLogicTest, UnitLongNamesOfTheIdsAndOfTheUsersUnits) {
    // Each function accepts ids of either category, so the speed function also names meter and the
    // length function names knots; an unknown id gives an empty name.
    const std::pair<int, const char*> named[] = {{1, "meter"}, {2, "feet"}, {4, "inch"},   {5, "feet-inch"},
                                                 {11, "km/h"}, {12, "mph"}, {13, "knots"}, {999, ""}};
    for (const auto& [unit, name] : named) {
        EXPECT_EQ(GetLengthUnitLongName(unit), name) << unit;
        EXPECT_EQ(GetSpeedUnitLongName(unit), name) << unit;
    }
    // The current unit is the user's unit of the function's own category.
    m_doc->Settings().m_nDistUnit = 2;
    m_doc->Settings().m_nVelUnit = 13;
    EXPECT_EQ(GetLengthUnitLongName(kUnitCurrent), "feet");
    EXPECT_EQ(GetSpeedUnitLongName(kUnitCurrent), "knots");
    m_doc->Settings().m_nDistUnit = 1;
    m_doc->Settings().m_nVelUnit = 11;
    EXPECT_EQ(GetLengthUnitLongName(kUnitCurrent), "meter");
    EXPECT_EQ(GetSpeedUnitLongName(kUnitCurrent), "km/h");
}
