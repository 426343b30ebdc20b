/*
 * Tests CTopBar: the layout that places "H", the page, zoom and fill lists from the preview pane's
 * edge and ends the search box a gap before them, the controls found by id, the process-wide
 * pointer, search focus and the signals user actions give. CFakeHost plays the main frame and
 * turns an edge given in bar x into a global x. The fixture builds the bar with that host, points
 * the host back at the bar, and places and shows the bar; MoveEdge sets the edge and calls Layout.
 * Hiding, showing or resizing controls lays the bar out again without Layout being called.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "testing/test_waits.h"
#include "widgets/testing/peers.h"
#include "widgets/testing/widget_test_support.h"
#include "widgets/top_bar.h"
#include "widgets/tt_combo_box.h"

namespace {

using widget_test::WidgetTest;

// The main frame's part: the preview pane's left edge, given in the bar's own coordinates.
class CFakeHost : public ITopBarHost {
public:
    // The edge is returned in global x, so the bar must map it back to its own coordinates; the
    // bar is moved to (40, 30) so a missed mapping shows.
    int PreviewLeftEdge() const override { return bar->mapToGlobal(QPoint(edge, 0)).x(); }
    const QWidget* bar = nullptr;
    int edge = 0;  // bar client x
};

class TopBarTest : public WidgetTest {
protected:
    // host is declared before bar, so it exists when the bar is given its address.
    TopBarTest() : bar(std::make_unique<CTopBar>(&host)) {
        host.bar = bar.get();
        bar->resize(900, bar->height());
        bar->move(40, 30);
        bar->show();
    }
    void MoveEdge(int edge) {
        host.edge = edge;
        bar->Layout();
    }
    // The first x right of the control.
    static int RightEnd(const QWidget* control) { return control->x() + control->width(); }

    CFakeHost host;
    std::unique_ptr<CTopBar> bar;
};

TEST_F(TopBarTest, ControlsFollowThePreviewEdgeInLayoutOrder) {
    // Edges moved right and then left of the first one.
    for (const int edge : {305, 400, 250}) {
        SCOPED_TRACE(edge);
        MoveEdge(edge);
        // "H", page, zoom, fill from the edge, 5 pixels apart, although the bar holds them in another order.
        EXPECT_EQ(bar->HistoryButton()->x(), edge);
        EXPECT_EQ(bar->PageList()->x(), RightEnd(bar->HistoryButton()) + CTopBar::kGap);
        EXPECT_EQ(bar->ZoomList()->x(), RightEnd(bar->PageList()) + CTopBar::kGap);
        EXPECT_EQ(bar->FillList()->x(), RightEnd(bar->ZoomList()) + CTopBar::kGap);
        EXPECT_EQ(RightEnd(bar->SearchBox()), edge - CTopBar::kGap);
        // Tabs span the whole bar whatever the edge.
        EXPECT_EQ(bar->Tabs()->width(), bar->width());
    }
}

// Hiding or showing a control moves the others at once, without Layout being called.
TEST_F(TopBarTest, HiddenControlsAreSkippedAtOnce) {
    MoveEdge(305);
    bar->PageList()->hide();
    EXPECT_EQ(bar->ZoomList()->x(), RightEnd(bar->HistoryButton()) + CTopBar::kGap);
    EXPECT_EQ(bar->FillList()->x(), RightEnd(bar->ZoomList()) + CTopBar::kGap);
    bar->HistoryButton()->hide();
    // With page list and "H" both hidden, the zoom list starts at the edge, 305.
    EXPECT_EQ(bar->ZoomList()->x(), 305);
    bar->PageList()->show();
    bar->HistoryButton()->show();
    EXPECT_EQ(bar->PageList()->x(), RightEnd(bar->HistoryButton()) + CTopBar::kGap);
    EXPECT_EQ(bar->ZoomList()->x(), RightEnd(bar->PageList()) + CTopBar::kGap);
}

TEST_F(TopBarTest, ResizingTheBarLaysItOut) {
    // Sets the edge without Layout, so only the resize can place "H" at 420.
    host.edge = 420;
    bar->resize(1000, bar->height());
    EXPECT_EQ(bar->HistoryButton()->x(), 420);
    EXPECT_EQ(bar->Tabs()->width(), 1000);
}

TEST_F(TopBarTest, AnEdgeLeftOfTheSearchBoxLeavesItNoWidth) {
    // An edge 20 pixels left of the search box's start gives it width 0; at 305 it ends at 300, a
    // 5-pixel gap before the edge.
    MoveEdge(bar->SearchBox()->x() - 20);
    EXPECT_EQ(bar->SearchBox()->width(), 0);
    MoveEdge(305);
    EXPECT_EQ(RightEnd(bar->SearchBox()), 300);
}

// A preview pane narrower than "H" and the lists: they move left to end a gap before the bar's end,
// the search box giving up its room down to its minimum, and never reach right of the preview edge.
TEST_F(TopBarTest, ControlsThatDoNotFitOverThePreviewMoveLeft) {
    // The narrowest bar holds the search box at its minimum, a gap, and the controls;
    // minimumSizeHint reports that width.
    const int controls = bar->PreviewControlsWidth();
    const int searchLeft = bar->SearchBox()->x();
    const int narrowest = searchLeft + bar->SearchMinimumWidth() + CTopBar::kGap;
    EXPECT_EQ(bar->minimumSizeHint().width(), narrowest + controls);
    // E.g. an edge 40 right of 900 - controls still puts "H" at 900 - controls; a bar 30 below the
    // minimum keeps "H" at narrowest and lets the lists run past its end; an edge left of
    // narrowest leaves "H" at the edge.
    const struct {
        int barWidth;
        int edge;
        int historyX;                                    // where "H" goes
    } cases[] = {{900, 900 - controls, 900 - controls},  // just fits at the edge
                 {900, 900 - controls + 40, 900 - controls},
                 {narrowest + controls, narrowest + 200, narrowest},
                 {narrowest + controls - 30, narrowest + 200, narrowest},  // past the minimum: cut
                 {900, narrowest - 50, narrowest - 50}};  // left of the search box's minimum: at the edge
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.barWidth) + " " + std::to_string(c.edge));
        bar->resize(c.barWidth, bar->height());
        MoveEdge(c.edge);
        EXPECT_EQ(bar->HistoryButton()->x(), c.historyX);
        EXPECT_EQ(bar->PageList()->x(), RightEnd(bar->HistoryButton()) + CTopBar::kGap);
        EXPECT_EQ(bar->ZoomList()->x(), RightEnd(bar->PageList()) + CTopBar::kGap);
        EXPECT_EQ(bar->FillList()->x(), RightEnd(bar->ZoomList()) + CTopBar::kGap);
        EXPECT_EQ(RightEnd(bar->SearchBox()), c.historyX - CTopBar::kGap);
        // Only a bar at least as wide as its minimum must keep the gap after the fill list.
        if (c.barWidth >= narrowest + controls) {
            EXPECT_LE(RightEnd(bar->FillList()) + CTopBar::kGap, c.barWidth);
        }
    }
    // The fill list hidden (Overview): the zoom list is the last and ends a gap before the end.
    bar->resize(narrowest + controls, bar->height());
    MoveEdge(narrowest + controls);
    bar->FillList()->hide();
    EXPECT_EQ(RightEnd(bar->ZoomList()) + CTopBar::kGap, bar->width());
    EXPECT_EQ(RightEnd(bar->SearchBox()) + CTopBar::kGap, bar->HistoryButton()->x());
}

TEST_F(TopBarTest, ControlsByIdAndTheProcessWidePointer) {
    EXPECT_EQ(TheTopBar(), bar.get());
    EXPECT_EQ(bar->Control(CTopBar::kSearchBox), bar->SearchBox());
    EXPECT_EQ(bar->Control(CTopBar::kTabs), bar->Tabs());
    EXPECT_EQ(bar->Control(CTopBar::kHistoryButton), bar->HistoryButton());
    EXPECT_EQ(bar->Control(CTopBar::kSearchLabel), bar->SearchLabel());
    // An id that names no control gives null.
    EXPECT_EQ(bar->Control(1), nullptr);
    EXPECT_EQ(bar->Tabs()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(bar->HistoryButton()->text(), "H");
    EXPECT_FALSE(bar->HistoryButton()->icon().isNull());
    EXPECT_TRUE(bar->SearchBox()->isEditable());
    // The peer reads the search box's sorted flag.
    EXPECT_TRUE(STTComboBoxPeer::IsSorted(*bar->SearchBox()));
    bar.reset();
    // Destroying the bar clears the process-wide pointer, and IsSearchFocused then answers false.
    EXPECT_EQ(TheTopBar(), nullptr);
    EXPECT_FALSE(CTopBar::IsSearchFocused());
}

TEST_F(TopBarTest, SearchFocusCoversFieldAndOpenList) {
    // The window is made active first, so setFocus gives real focus.
    bar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get(), test_waits::kWaitMs));
    bar->Tabs()->setFocus();
    EXPECT_FALSE(CTopBar::IsSearchFocused());
    bar->SearchBox()->lineEdit()->setFocus();
    EXPECT_TRUE(CTopBar::IsSearchFocused());
    bar->ZoomList()->setFocus();
    EXPECT_FALSE(CTopBar::IsSearchFocused());

    bar->SearchBox()->AddString("A320-200   Airbus");
    bar->SearchBox()->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar->SearchBox()->view()->window(), test_waits::kWaitMs));
    // While the search list is open, focus has left the zoom list and the search still counts as
    // focused.
    EXPECT_NE(QApplication::focusWidget(), bar->ZoomList());
    EXPECT_TRUE(CTopBar::IsSearchFocused());
    bar->SearchBox()->hidePopup();
}

TEST_F(TopBarTest, UserActionsBecomeSignals) {
    QSignalSpy tabs(bar.get(), &CTopBar::TabSelChanged);
    QSignalSpy edits(bar.get(), &CTopBar::SearchEditChanged);
    QSignalSpy history(bar.get(), &CTopBar::HistoryClicked);
    QSignalSpy zoom(bar.get(), &CTopBar::ZoomSelected);
    bar->Tabs()->addTab("File");
    bar->Tabs()->addTab("Overview");
    // Adding tabs already changes the current tab, so those signals are cleared before the change
    // under test.
    tabs.clear();
    bar->Tabs()->setCurrentIndex(1);
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.at(0).at(0).toInt(), 1);

    QTest::keyClicks(bar->SearchBox()->lineEdit(), "a3");
    // Two typed characters give two signals; text set by code gives none.
    EXPECT_EQ(edits.count(), 2);
    bar->SearchBox()->setEditText("set by code");
    EXPECT_EQ(edits.count(), 2);

    bar->HistoryButton()->click();
    EXPECT_EQ(history.count(), 1);

    bar->ZoomList()->addItems({"Zoom width", "Zoom height"});
    // A current index set by code sends no ZoomSelected; the activated signal, as a user's choice,
    // sends one.
    bar->ZoomList()->setCurrentIndex(1);
    EXPECT_EQ(zoom.count(), 0);
    emit bar->ZoomList()->activated(0);
    EXPECT_EQ(zoom.count(), 1);
}

}  // namespace
