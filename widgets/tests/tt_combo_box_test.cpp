/*
 * Tests CTTComboBox and the CTTTipWindow its boxes share: text wider than its room, in the edit
 * field, the shown selection or an open list's entry, is shown whole in the tip over it, and the
 * tip hides on leave, when its timer fires, or when the text fits. Also tested are sorted inserts,
 * batch filling through CFill and the tip window's lifetime. Helpers send help, leave, mouse-move
 * and timer events through sendEvent, so each is handled before the call returns and the test can
 * check the tip at once. The fixture shows a 160-pixel box, narrower than the long texts, and
 * waits until it is exposed.
 */
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>
#include <memory>

#include "testing/test_waits.h"
#include "widgets/testing/widget_test_support.h"
#include "widgets/tt_combo_box.h"
#include "widgets/tt_tip_window.h"

namespace {

using widget_test::WidgetTest;

const QString kLong = "B747-400ER   Boeing 747-400 Extended Range Freighter";
const QString kOtherLong = "A340-600   Airbus A340-600 with the longer fuselage";

// The tip window the boxes share, as the application lists its windows; null when there is none.
// Two of them fail the test.
CTTTipWindow* SharedTipWindow() {
    // Scans top-level windows; a second tip window fails the test.
    CTTTipWindow* found = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* tip = dynamic_cast<CTTTipWindow*>(window)) {
            EXPECT_EQ(found, nullptr) << "a second tip window";
            found = tip;
        }
    }
    return found;
}

// Measured in the tip's own font; tip width = this + 4, a 2-pixel margin each side.
int TipTextWidth(const QString& text) {
    return QFontMetrics(SharedTipWindow()->TipFont()).horizontalAdvance(text);
}

void SendToolTip(QWidget* widget, QPoint at = {5, 5}) {
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

void SendLeave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

void MoveMouse(QWidget* widget, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Fires the tip window's hide timer now, as its expiry would.
void FireHideTimer() {
    // A timer event with the timer's own id makes the QTimer act as on expiry, without waiting the
    // 9 seconds.
    QTimer& timer = SharedTipWindow()->HideTimer();
    QTimerEvent event(timer.timerId());
    QApplication::sendEvent(&timer, &event);
}

class TTComboBoxTest : public WidgetTest {
protected:
    TTComboBoxTest() : box(std::make_unique<CTTComboBox>()) {
        box->setGeometry(100, 100, 160, box->sizeHint().height());
        box->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get(), test_waits::kWaitMs));
    }
    // Closes an open list first; box may already have been reset by a test.
    ~TTComboBoxTest() override {
        if (box) {
            box->hidePopup();
        }
    }
    CTTTipWindow& Tip() { return *SharedTipWindow(); }
    QWidget* Viewport() { return box->view()->viewport(); }
    // Entry rectangle in viewport coordinates.
    QRect EntryRect(int entry) { return box->view()->visualRect(box->model()->index(entry, 0)); }
    // The entries as the program adds them.
    void AddEntries(const QStringList& entries) {
        for (const QString& entry : entries) {
            box->AddString(entry);
        }
    }
    void OpenList(const QStringList& entries) {
        AddEntries(entries);
        box->showPopup();
        // Waits for the list's window to be exposed before mouse events are sent to it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box->view()->window(), test_waits::kWaitMs));
    }

    std::unique_ptr<CTTComboBox> box;
};

TEST_F(TTComboBoxTest, FieldTextWiderThanTheFieldShowsOverIt) {
    box->setEditable(true);
    QLineEdit* edit = box->lineEdit();
    edit->setText(kLong);
    SendToolTip(edit);
    ASSERT_TRUE(Tip().isVisible());
    EXPECT_EQ(Tip().Text(), kLong);
    const QPoint origin = edit->mapToGlobal(QPoint(0, 0));
    // The tip covers the edit with 2 pixels to spare on each side: x - 2, y - 2, width text + 4,
    // height edit + 4.
    EXPECT_EQ(Tip().geometry(),
              QRect(origin.x() - 2, origin.y() - 2, TipTextWidth(kLong) + 4, edit->height() + 4));
    // Showing starts a single-shot 9000 ms hide timer.
    EXPECT_EQ(Tip().HideTimer().interval(), 9000);
    EXPECT_TRUE(Tip().HideTimer().isActive());
    EXPECT_TRUE(Tip().HideTimer().isSingleShot());
    SendLeave(edit);
    EXPECT_FALSE(Tip().isVisible());

    // A text that fits gives no tip.
    edit->setText("A320");
    SendToolTip(edit);
    EXPECT_FALSE(Tip().isVisible());
}

TEST_F(TTComboBoxTest, TheTipHidesItselfWhenItsTimerFires) {
    box->setEditable(true);
    box->lineEdit()->setText(kLong);
    SendToolTip(box->lineEdit());
    ASSERT_TRUE(Tip().isVisible());
    FireHideTimer();
    EXPECT_FALSE(Tip().isVisible());
    EXPECT_FALSE(Tip().HideTimer().isActive());
}

TEST_F(TTComboBoxTest, SelectionTipUsesTheSpaceLeftOfTheButton) {
    AddEntries({"A320", kLong});
    box->setCurrentIndex(1);
    SendToolTip(box.get());
    ASSERT_TRUE(Tip().isVisible());
    EXPECT_EQ(Tip().Text(), kLong);
    // The selection's text is drawn from the box's (2, 2), so the tip's top-left, 2 pixels up and
    // left of that, is the box's own corner.
    const QPoint origin = box->mapToGlobal(QPoint(2, 2));
    EXPECT_EQ(Tip().geometry().topLeft(), origin - QPoint(2, 2));
    EXPECT_EQ(Tip().width(), TipTextWidth(kLong) + 4);

    // Entry 0 fits, so no tip; back on entry 1 it shows again.
    box->setCurrentIndex(0);
    SendToolTip(box.get());
    EXPECT_FALSE(Tip().isVisible());
    box->setCurrentIndex(1);
    SendToolTip(box.get());
    ASSERT_TRUE(Tip().isVisible());
    SendLeave(box.get());
    EXPECT_FALSE(Tip().isVisible());
}

TEST_F(TTComboBoxTest, ListEntryTipFollowsTheMouseAndLeavesWithIt) {
    OpenList({"A320", kLong, kOtherLong});
    EXPECT_EQ(box->view()->window()->width(), box->width());

    MoveMouse(Viewport(), EntryRect(1).center());
    ASSERT_TRUE(Tip().isVisible());
    EXPECT_EQ(Tip().Text(), kLong);
    const QPoint entryOrigin = Viewport()->mapToGlobal(EntryRect(1).topLeft());
    EXPECT_EQ(Tip().geometry().topLeft(), entryOrigin - QPoint(2, 2));
    EXPECT_EQ(Tip().width(), TipTextWidth(kLong) + 4);

    MoveMouse(Viewport(), EntryRect(2).center());
    ASSERT_TRUE(Tip().isVisible());
    EXPECT_EQ(Tip().Text(), kOtherLong);
    // The same tip moves to the next long entry's top.
    EXPECT_EQ(Tip().geometry().top(), Viewport()->mapToGlobal(EntryRect(2).topLeft()).y() - 2);

    MoveMouse(Viewport(), EntryRect(0).center());
    EXPECT_FALSE(Tip().isVisible());
    MoveMouse(Viewport(), EntryRect(1).center());
    EXPECT_TRUE(Tip().isVisible());
    SendLeave(Viewport());
    EXPECT_FALSE(Tip().isVisible());
}

TEST_F(TTComboBoxTest, ListOpensUnderTheBoxAsWideAsIt) {
    AddEntries({"one", kLong});
    box->showPopup();
    QWidget* list = box->view()->window();
    EXPECT_EQ(list->width(), box->width());
    EXPECT_EQ(list->x(), box->mapToGlobal(QPoint(0, 0)).x());
    box->hidePopup();
}

TEST_F(TTComboBoxTest, SortedListInsertsInCaseInsensitiveOrder) {
    box->SetSorted(true);
    // AddString returns the row it inserted into; order ignores case, so "a320" goes after "A320"
    // at 1, and "No match found" sorts last at 4.
    EXPECT_EQ(box->AddString("b737", 1), 0);
    EXPECT_EQ(box->AddString("A320", 2), 0);
    EXPECT_EQ(box->AddString("B727", 3), 1);
    EXPECT_EQ(box->AddString("a320", 4), 1);  // after the equal text already there
    EXPECT_EQ(box->AddString("No match found", 0), 4);
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
        texts << box->itemText(i);
    }
    EXPECT_EQ(texts, QStringList({"A320", "a320", "B727", "b737", "No match found"}));
    EXPECT_EQ(box->itemData(1).toInt(), 4);

    CTTComboBox unsorted;
    unsorted.AddString("b");
    // An unsorted box appends: "a" goes to row 1 after "b".
    EXPECT_EQ(unsorted.AddString("a"), 1);
}

TEST_F(TTComboBoxTest, FillHandsTheEntriesOverAtItsEnd) {
    box->setEditable(true);
    box->SetSorted(true);
    QSignalSpy inserted(box->model(), &QAbstractItemModel::rowsInserted);
    {
        // While CFill lives, AddString still returns sorted positions but nothing reaches the
        // list; its end inserts all three rows in one rowsInserted.
        CTTComboBox::CFill fill(*box);
        EXPECT_EQ(box->AddString("b737", 1), 0);
        EXPECT_EQ(box->AddString("A320", 2), 0);
        EXPECT_EQ(box->AddString("a320", 4), 1);
        EXPECT_EQ(box->count(), 0);  // not yet in the list
    }
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "A320");
    EXPECT_EQ(box->itemData(1).toInt(), 4);
    EXPECT_EQ(box->itemText(2), "b737");
    // As after any insert into an empty box, the first row is current.
    EXPECT_EQ(box->currentIndex(), 0);
}

TEST_F(TTComboBoxTest, OneTipWindowLivesAsLongAsAnyBox) {
    // The fixture's box already made the shared window; a second box reuses it, it goes with the
    // last box, and a new box makes one again.
    CTTTipWindow* shared = SharedTipWindow();
    {
        CTTComboBox second;
        EXPECT_EQ(SharedTipWindow(), shared);
    }
    EXPECT_EQ(SharedTipWindow(), shared);
    box.reset();
    EXPECT_EQ(SharedTipWindow(), nullptr);
    CTTComboBox again;
    EXPECT_NE(SharedTipWindow(), nullptr);
}

}  // namespace
