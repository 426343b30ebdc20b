// A pick in the assembled program rebuilds the pages with the wait cursor set once for all of them
// and refreshes the top bar once, and afterwards only the preview's page area is painted.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "app/main_frame.h"
#include "app/tests/startup/startup_test_support.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "testing/event_loop_waits.h"
#include "testing/test_waits.h"
#include "widgets/top_bar.h"

namespace startup_test {
namespace {

// Counts the paints of the widgets it watches, by widget.
class CPaintCount : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        return false;
    }
    std::map<QObject*, int> paints;
};

using PickRefreshTest = CInstalledProgramTest;

TEST_F(PickRefreshTest, APickSetsTheWaitCursorAndRefreshesTheTopBarOnceAndPaintsThePageAreaOnly) {
    CZephraApp app(m_user.Options(CInstallation::Get().Root() / "machine.json"));
    ASSERT_TRUE(app.InitInstance());
    CZephraDoc& doc = *app.Document();
    ASSERT_NE(app.View(), nullptr);
    CZephraView& view = *app.View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame(), test_waits::kWaitMs));
    // The first pick shows the preview and fits the zoom to the pane.
    ASSERT_TRUE(doc.SelectObject(kA320, false));
    // The pick's paints, and those of the zoom that follows the preview's size.
    ASSERT_TRUE(event_loop::RunTimersDueWithin(2 * CZephraView::kResizeZoomDelayMs));

    std::vector<bool> cursor;
    const auto programCursor = doc.Hooks().waitCursor;
    ASSERT_TRUE(programCursor);
    doc.Hooks().waitCursor = [&](bool busy) {
        cursor.push_back(busy);
        programCursor(busy);
    };
    QComboBox& pageList = *app.MainFrame()->TopBar().PageList();
    QSignalSpy refills(pageList.model(), &QAbstractItemModel::rowsRemoved);
    CPaintCount count;
    QWidget* pageArea = view.Preview().viewport();
    for (QWidget* widget : {static_cast<QWidget*>(&view), static_cast<QWidget*>(&view.Preview()), pageArea,
                            static_cast<QWidget*>(view.Preview().verticalScrollBar())}) {
        widget->installEventFilter(&count);
    }

    ASSERT_TRUE(doc.SelectObject(kA380, false));
    ASSERT_EQ(doc.m_builtPages.size(), 5u);
    EXPECT_EQ(cursor, (std::vector<bool>{true, false})) << "once for the five pages";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(refills.count(), 1) << "the page list is emptied and filled once";
    EXPECT_EQ(pageList.count(), 5);

    ASSERT_TRUE(QTest::qWaitFor([&] { return count.paints[pageArea] > 0; }, test_waits::kWaitMs));
    QApplication::processEvents();
    EXPECT_EQ(count.paints[pageArea], 1);
    EXPECT_EQ(count.paints[&view], 0);
    EXPECT_EQ(count.paints[&view.Preview()], 0);
    EXPECT_EQ(count.paints[view.Preview().verticalScrollBar()], 0);
    doc.Hooks().waitCursor = programCursor;
}

}  // namespace
}  // namespace startup_test
