// The view on the sample library: with small test pages what each hint does, the Ctrl+wheel zoom,
// thumbnail placement and clicks on compared airplanes; with the document's own pages of the sample
// airplanes which page the preview shows after a rebuild and after a page command.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "document/view/tests/view_test_support.h"
#include "document/view/zephra_view.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "testing/test_waits.h"
#include "widgets/top_bar.h"
#include "widgets/tt_combo_box.h"

namespace {

using namespace view_test;

class HintLog : public CZephraDocObserver {
public:
    void OnDocumentUpdate(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        std::string error;
        ASSERT_TRUE(OpenSampleLibrary(error)) << error;
        m_doc = std::make_unique<CZephraDoc>(*m_hive);
        m_view = std::make_unique<CZephraView>(*m_doc, Fonts(), Faces());
        m_view->SetPageBuilder([this](printengine::PrintDocument& pages) {
            ++m_builds;
            BuildTestPages(*m_doc, pages, m_pageCount, m_secondPageSheets);
        });
        m_view->resize(700, 900);
        m_view->show();
    }
    void TearDown() override {
        m_view.reset();
        m_doc.reset();
    }
    void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    std::unique_ptr<settings::Hive> m_hive = settings::CreateInMemoryHive();
    std::unique_ptr<CZephraDoc> m_doc;
    std::unique_ptr<CZephraView> m_view;
    int m_pageCount = 2;
    int m_secondPageSheets = 1;
    int m_builds = 0;
};

TEST_F(ViewTest, HintTableRebuildsZoomsAndSwitchesToThumbnails) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));  // hint 0 reaches the view
    EXPECT_EQ(m_builds, 1);
    ASSERT_NE(m_view->Pages(), nullptr);
    EXPECT_TRUE(m_view->Preview().isVisible());
    EXPECT_TRUE(m_view->Thumbnails().empty());

    struct Case {
        int hint;
        int rebuilds;
        bool previewShown;
        bool thumbnails;
    };
    const Case cases[] = {
        {HINT_COMPARE_STYLE_CHANGED, 1, true, false}, {HINT_MODE_CHANGED, 1, true, false},
        {HINT_PAGE_CHANGED, 0, true, false},          {HINT_ZOOM_CHANGED, 0, true, false},
        {HINT_PRINTER_SETUP_CHANGED, 1, false, true}, {HINT_FILE_TAB_LEFT, 0, true, false},
        {HINT_SETTINGS_CHANGED, 1, false, true},      {HINT_FILE_TAB_LEFT, 0, true, false},
        {HINT_FILE_TAB_SHOWN, 0, false, true},        {HINT_SEARCH_PICK, 0, false, true},
        {HINT_FILE_TAB_LEFT, 0, true, false},         {HINT_SELECTION_CHANGED, 1, true, false},
    };
    for (const Case& c : cases) {
        const int before = m_builds;
        m_view->OnDocumentUpdate(c.hint);
        EXPECT_EQ(m_builds - before, c.rebuilds) << "hint " << c.hint;
        EXPECT_EQ(m_view->Preview().isVisible(), c.previewShown) << "hint " << c.hint;
        EXPECT_EQ(!m_view->Thumbnails().empty(), c.thumbnails) << "hint " << c.hint;
    }
}

TEST_F(ViewTest, NothingSelectedHidesThePreview) {
    m_view->OnDocumentUpdate(HINT_SELECTION_CHANGED);
    EXPECT_FALSE(m_view->Preview().isVisible());
    m_view->OnDocumentUpdate(HINT_FILE_TAB_LEFT);
    EXPECT_FALSE(m_view->Preview().isVisible());
}

TEST_F(ViewTest, CtrlWheelZoomsInStepsAndARebuildKeepsTheFactor) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_view->Preview().SetZoom(1.0);
    int refreshed = 0;
    m_view->SetZoomComboRefresher([&] { ++refreshed; });
    Wheel(m_view->Preview().viewport(), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(m_view->Preview().Zoom(), 1.05);
    EXPECT_EQ(m_doc->m_nZoomMode, 2);
    EXPECT_EQ(m_doc->m_nZoomPercent, 105u);
    EXPECT_EQ(refreshed, 1);

    m_view->OnDocumentUpdate(HINT_SELECTION_CHANGED);
    EXPECT_DOUBLE_EQ(m_view->Preview().Zoom(), 1.05);

    Wheel(m_view->Preview().viewport(), -120, Qt::ControlModifier);
    EXPECT_NEAR(m_view->Preview().Zoom(), 1.05 * 0.95, 1e-12);
    EXPECT_EQ(m_doc->m_nZoomPercent, 99u);

    // Without Ctrl the wheel scrolls and leaves the zoom alone.
    Wheel(m_view->Preview().viewport(), -120, Qt::NoModifier);
    EXPECT_NEAR(m_view->Preview().Zoom(), 1.05 * 0.95, 1e-12);
    EXPECT_EQ(refreshed, 2);
}

TEST(ViewZoom, WheelZoomStaysInRange) {
    EXPECT_DOUBLE_EQ(CZephraView::WheelZoom(8.0, 120), 8.0);
    EXPECT_DOUBLE_EQ(CZephraView::WheelZoom(7.9, 120), 8.0);
    EXPECT_DOUBLE_EQ(CZephraView::WheelZoom(0.1, -120), 0.1);
    EXPECT_DOUBLE_EQ(CZephraView::WheelZoom(1.0, 0), 0.95);
}

// "Zoom width" and "Zoom height" lay the page across the pane with no scroll bar on that axis, at
// any size of the pane and once the zoom has followed a resize: the desk's margins on both sides of
// the page along the axis are equal (a page that needs a bar across shares the pane with it).
TEST_F(ViewTest, FittedZoomLeavesNoScrollBarOnItsAxis) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    printengine::PagePreview& preview = m_view->Preview();
    const QSize sizes[] = {{700, 900}, {971, 768}, {715, 640}, {1635, 1000}, {400, 1200}, {1200, 400}};
    for (const int mode : {0, 1}) {
        m_doc->m_nZoomMode = mode;
        m_doc->UpdateAllViews(HINT_ZOOM_CHANGED);
        for (const QSize& size : sizes) {
            SCOPED_TRACE((mode == 0 ? "width " : "height ") + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            m_view->resize(size);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !m_view->IsZoomPending(); }, test_waits::kWaitMs));
            QApplication::processEvents();
            const QRect page = preview.PageBox();
            const QRect pane = preview.viewport()->rect();
            if (mode == 1) {
                EXPECT_FALSE(preview.verticalScrollBar()->isVisible());
                EXPECT_NEAR(page.top(), pane.bottom() - page.bottom(), 1);
            } else {
                EXPECT_FALSE(preview.horizontalScrollBar()->isVisible());
                EXPECT_NEAR(page.left(), pane.right() - page.right(), 1);
            }
            EXPECT_GT(page.top(), 0);
        }
    }
}

// A Ctrl+wheel notch at the largest zoom (or the smallest) changes nothing: the page area is not
// painted again, and the zoom list is not refilled.
TEST_F(ViewTest, ANotchAtTheEndOfTheZoomRangeDoesNothing) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    int refreshed = 0;
    m_view->SetZoomComboRefresher([&] { ++refreshed; });
    PaintCounter paints(m_view->Preview().viewport());
    for (const auto& [zoom, delta] : {std::pair{printengine::PagePreview::kMaxZoom, 120},
                                      std::pair{printengine::PagePreview::kMinZoom, -120}}) {
        m_view->Preview().SetZoom(zoom);
        QApplication::processEvents();
        paints.count = 0;
        refreshed = 0;
        Wheel(m_view->Preview().viewport(), delta, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(m_view->Preview().Zoom(), zoom);
        EXPECT_EQ(paints.count, 0) << zoom;
        EXPECT_EQ(refreshed, 0) << zoom;
    }
}

// The fit is settled when it is applied: the first page shown at fit height has the zoom that the
// pages of every later pick get, in a pane of any height.
TEST_F(ViewTest, FitZoomOfTheFirstPickIsTheZoomOfLaterPicks) {
    m_doc->m_nZoomMode = 1;
    for (const int height : {1000, 779, 640}) {
        SCOPED_TRACE(height);
        m_view->resize(800, height);
        m_view->ApplyZoomToSize(800, height);
        ASSERT_TRUE(m_doc->SelectObject(height == 779 ? kA380 : kA320, false));
        const double first = m_view->Preview().Zoom();
        for (const unsigned id : {kA380, kA320, kA380}) {
            ASSERT_TRUE(m_doc->SelectObject(id, false));
            EXPECT_EQ(m_view->Preview().Zoom(), first);
        }
    }
}

TEST(ViewThumbnails, FivePagesIn700PixelsWrapAfterTwo) {
    const std::vector<QSize> sizes(5, QSize(300, 424));
    const std::vector<QRect> places = CZephraView::ThumbnailPlaces(sizes, QSize(700, 1300));
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[0], QRect(5, 5, 300, 424));
    EXPECT_EQ(places[1], QRect(310, 5, 300, 424));
    EXPECT_EQ(places[2], QRect(5, 434, 300, 424));
    EXPECT_EQ(places[3].topLeft(), QPoint(310, 434));
    EXPECT_EQ(places[4].topLeft(), QPoint(5, 863));
    // A pane narrower than one thumbnail still puts one on each row.
    const std::vector<QRect> narrow = CZephraView::ThumbnailPlaces(sizes, QSize(200, 3000));
    EXPECT_EQ(narrow[1].topLeft(), QPoint(5, 434));
}

// Rows that would pass the bottom of the pane take narrower thumbnails, the widest that let every
// page show: on the panes of a 1024x768 and a 1400x900 screen, of the main window at its smallest,
// and of a landscape page.
TEST(ViewThumbnails, EveryThumbnailShowsInThePane) {
    const struct {
        QSize client;
        QSize page;
        int width;  // of each thumbnail
    } cases[] = {
        // Three columns of two rows: (640 - 5) / 2 - 5 = 312 pixels a row, 312 * 300 / 424 = 220 wide;
        // two columns of three rows would give 145.
        {{715, 640}, {300, 424}, 220},
        {{1090, 775}, {300, 424}, 268},  // 380 pixels a row; four columns would be 266 wide
        {{400, 420}, {300, 424}, 126},   // three columns: (395 / 3) - 5; two would be 94
        {{715, 640}, {300, 212}, 291},   // landscape: two columns of three rows, 206 pixels a row
        {{700, 1300}, {300, 424}, 300},  // 300 wide where the rows fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.client.width()) + "x" + std::to_string(c.client.height()));
        const std::vector<QSize> sizes(5, c.page);
        const std::vector<QRect> places = CZephraView::ThumbnailPlaces(sizes, c.client);
        ASSERT_EQ(places.size(), 5u);
        for (const QRect& place : places) {
            EXPECT_TRUE(QRect(QPoint(0, 0), c.client).contains(place))
                << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
            EXPECT_EQ(place.width(), c.width);
            EXPECT_EQ(place.height(), c.page.height() * c.width / c.page.width());
        }
        EXPECT_EQ(places[0].topLeft(), QPoint(5, 5));
    }
}

// The pane of the main window on a 1024x768 screen: the five thumbnails all show, whole.
TEST_F(ViewTest, FileTabDrawsThumbnailsOfEveryPage) {
    m_pageCount = 5;
    m_view->resize(715, 640);
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->SelectTab(CZephraDoc::TAB_FILE);
    m_view->OnDocumentUpdate(HINT_FILE_TAB_SHOWN);
    ASSERT_EQ(m_view->Thumbnails().size(), 5u);
    EXPECT_EQ(m_view->Thumbnails()[0].width(), CZephraView::kThumbnailWidth);
    const QImage shot = m_view->grab().toImage();
    const auto desk = [&shot](int x, int y) { return std::abs(qGray(shot.pixel(x, y)) - 0x80) < 8; };
    const auto paper = [&shot](int x, int y) { return qGray(shot.pixel(x, y)) > 200; };
    // A thumbnail's top left corner: paper with the desk left of it and above it.
    int corners = 0;
    for (int y = 1; y < shot.height(); ++y) {
        for (int x = 1; x < shot.width(); ++x) {
            corners += paper(x, y) && desk(x - 1, y) && desk(x, y - 1) && desk(x - 1, y - 1) ? 1 : 0;
        }
    }
    EXPECT_EQ(corners, 5);
    // Nothing runs past the pane's bottom or right edge.
    for (int x = 0; x < shot.width(); ++x) {
        ASSERT_TRUE(desk(x, shot.height() - 1)) << "paper at the bottom edge, x " << x;
    }
    for (int y = 0; y < shot.height(); ++y) {
        ASSERT_TRUE(desk(shot.width() - 1, y)) << "paper at the right edge, y " << y;
    }
    if (const char* dir = std::getenv("ZEPHRA_PNG_OUT")) {
        shot.save(QString::fromStdString((std::filesystem::path(dir) / "view_thumbnails.png").string()));
        m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
        m_view->OnDocumentUpdate(HINT_FILE_TAB_LEFT);
        m_view->grab().save(
            QString::fromStdString((std::filesystem::path(dir) / "view_preview.png").string()));
    }
}

// A new selection while the File tab shows (from the tree, or a second start's hand-over) brings
// thumbnails of the new pages; the preview, one full page, stays hidden.
TEST_F(ViewTest, ANewSelectionOnTheFileTabKeepsThumbnails) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->SelectTab(CZephraDoc::TAB_FILE);
    ASSERT_EQ(m_view->Thumbnails().size(), 2u);
    m_pageCount = 3;
    ASSERT_TRUE(m_doc->SelectObject(kB737, false));
    EXPECT_FALSE(m_view->Preview().isVisible());
    ASSERT_EQ(m_view->Thumbnails().size(), 3u);
    const QImage shot = m_view->grab().toImage();
    EXPECT_EQ(shot.pixel(2, 2) & 0xFFFFFF, 0x808080u);     // the desk around the thumbnails
    EXPECT_EQ(shot.pixel(300, 20) & 0xFFFFFF, 0xFFFFFFu);  // the first thumbnail's paper
    EXPECT_EQ(shot.pixel(650, 20) & 0xFFFFFF, 0x808080u);  // right of the second
    // Back on Overview the preview shows the new pages.
    m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
    EXPECT_TRUE(m_view->Preview().isVisible());
    EXPECT_TRUE(m_view->Thumbnails().empty());
}

TEST_F(ViewTest, ClicksOnComparedAirplanesSendTheirHint) {
    HintLog log;
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    ASSERT_TRUE(m_doc->SelectObject(kA320, true));
    m_doc->AddObserver(&log);
    auto click = [&](int cell) {
        // Cells are 300 wide from x 200 at y 400-500 (0.1 mm); click in the middle of the cell.
        const QRect box = m_view->Preview().PageBox();
        const double perTenth = box.width() / 2100.0;
        const QPoint at(box.left() + static_cast<int>((350 + cell * 300) * perTenth),
                        box.top() + static_cast<int>(450 * perTenth));
        QMouseEvent press(QEvent::MouseButtonPress, at, m_view->Preview().viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->Preview().viewport(), &press);
    };
    click(4);  // the fifth airplane's header cell
    click(5);  // a cell without id
    EXPECT_EQ(log.hints, std::vector<int>{13});
    m_doc->RemoveObserver(&log);

    HintLog overview;
    m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
    m_doc->AddObserver(&overview);
    overview.hints.clear();
    click(0);
    EXPECT_TRUE(overview.hints.empty());
    m_doc->RemoveObserver(&overview);
}

TEST_F(ViewTest, MouseOverThePreviewLeavesTheTreeAndTakesTheFocusUnlessSearching) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    QWidget window;
    CTopBar bar(nullptr, &window);
    m_view->setParent(&window);
    // Handed back before the window goes, whatever happens below.
    const std::unique_ptr<QWidget, void (*)(QWidget*)> giveBack(
        m_view.get(), [](QWidget* view) { view->setParent(nullptr); });
    m_view->move(0, 40);
    window.resize(700, 950);
    window.show();
    QApplication::setActiveWindow(&window);
    const auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        // The middle of the first header cell of the test page.
        const QRect box = m_view->Preview().PageBox();
        const double perTenth = box.width() / 2100.0;
        const QPoint at(box.left() + static_cast<int>(350 * perTenth),
                        box.top() + static_cast<int>(450 * perTenth));
        QMouseEvent event(type, at, m_view->Preview().viewport()->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(m_view->Preview().viewport(), &event);
    };

    bar.SearchBox()->lineEdit()->setFocus();
    ASSERT_TRUE(CTopBar::IsSearchFocused());
    m_doc->m_bMouseOverTree = true;
    send(QEvent::MouseMove, Qt::NoButton);
    EXPECT_FALSE(m_doc->m_bMouseOverTree);
    EXPECT_TRUE(CTopBar::IsSearchFocused());  // typing goes on

    bar.SearchBox()->lineEdit()->clearFocus();
    send(QEvent::MouseMove, Qt::NoButton);
    EXPECT_TRUE(m_view->hasFocus());

    // Right clicks never reach the preview; left clicks do.
    QSignalSpy clicked(&m_view->Preview(), &printengine::PagePreview::ObjectClicked);
    send(QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

// Counts the key presses Qt delivers to each widget: to the one with the keyboard, then to each
// parent in turn while none has used the key.
class KeyPressCounter : public QObject {
public:
    KeyPressCounter() { QApplication::instance()->installEventFilter(this); }
    ~KeyPressCounter() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            ++counts[watched];
        }
        return false;
    }
    std::map<const QObject*, int> counts;
};

// A click on the page gives the view the keyboard, not the preview. Each key then reaches the view
// once and the preview once: an arrow scrolls one step and Page Down one page, and is used up; any
// other key goes on to the window, once (a key the preview left came back to the view and was
// handed to the preview again, without end).
TEST_F(ViewTest, AKeyOnThePageReachesEachWidgetOnce) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    QWidget window;
    m_view->setParent(&window);
    const std::unique_ptr<QWidget, void (*)(QWidget*)> giveBack(
        m_view.get(), [](QWidget* view) { view->setParent(nullptr); });
    window.resize(700, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    m_view->Preview().SetZoom(3.0);  // the page is larger than the pane both ways
    QTest::mouseClick(m_view->Preview().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    ASSERT_TRUE(m_view->hasFocus());

    QScrollBar& bar = *m_view->Preview().verticalScrollBar();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;  // each held modifier is one more key pressed first
        int scrolled;                     // 1 a step, 2 a page
    } cases[] = {{Qt::Key_Down, Qt::NoModifier, 1},   {Qt::Key_PageDown, Qt::NoModifier, 2},
                 {Qt::Key_Up, Qt::NoModifier, -1},    {Qt::Key_Control, Qt::NoModifier, 0},
                 {Qt::Key_Shift, Qt::NoModifier, 0},  {Qt::Key_Alt, Qt::NoModifier, 0},
                 {Qt::Key_Escape, Qt::NoModifier, 0}, {Qt::Key_A, Qt::NoModifier, 0},
                 {Qt::Key_P, Qt::ControlModifier, 0}, {Qt::Key_F1, Qt::NoModifier, 0},
                 {Qt::Key_Insert, Qt::NoModifier, 0}, {Qt::Key_Down, Qt::ShiftModifier, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        const int before = bar.value();
        KeyPressCounter counter;
        QTest::keyClick(m_view.get(), c.key, c.modifiers);
        const int steps[] = {0, bar.singleStep(), bar.pageStep()};
        EXPECT_EQ(bar.value() - before, c.scrolled < 0 ? -steps[-c.scrolled] : steps[c.scrolled]);
        const int modifierPresses = c.modifiers == Qt::NoModifier ? 0 : 1;
        EXPECT_EQ(counter.counts[m_view.get()], 1 + modifierPresses);
        EXPECT_EQ(counter.counts[&m_view->Preview()], 0) << "handed over, not sent";
        EXPECT_EQ(counter.counts[&window], (c.scrolled == 0 ? 1 : 0) + modifierPresses);
    }
}

// Page Down and Page Up turn the page where the page shown has no more to scroll that way (at the
// fitted zoom at once), Home and End go to the top and the bottom of a page larger than the pane and
// from there to the first and the last page. The document follows, as it does the page list; a page
// continued on a further sheet (the second, sheets 2 and 3) stays the document's page on both.
TEST_F(ViewTest, PageKeysScrollAndTurnPages) {
    m_pageCount = 3;
    m_secondPageSheets = 2;
    m_doc->m_nZoomMode = 1;
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    ASSERT_EQ(m_view->Pages()->PageCount(), 4);
    m_view->ApplyZoom(false);
    QApplication::processEvents();  // the scroll bars follow the new ranges
    QScrollBar& bar = *m_view->Preview().verticalScrollBar();
    enum EAt { kTop, kBottom, kBetween };
    const auto at = [&bar] {
        return bar.value() == bar.minimum() ? kTop : bar.value() == bar.maximum() ? kBottom : kBetween;
    };
    const auto expectPage = [&](int sheet) {
        EXPECT_EQ(m_view->Preview().CurrentPage(), sheet);
        const SBuiltPage* page = m_doc->BuiltPageOfSheet(sheet);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(m_doc->m_nCurrentPage, page->id);
    };
    const struct {
        const char* name;
        Qt::Key key;
        int page;  // the sheet shown afterwards
        EAt place;
    } fitted[] = {{"Page Down", Qt::Key_PageDown, 2, kTop},
                  {"Page Down onto the page's next sheet", Qt::Key_PageDown, 3, kTop},
                  {"Page Down", Qt::Key_PageDown, 4, kTop},
                  {"Page Down on the last", Qt::Key_PageDown, 4, kTop},
                  {"Page Up", Qt::Key_PageUp, 3, kTop},
                  {"Page Up to the page's first sheet", Qt::Key_PageUp, 2, kTop},
                  {"Home", Qt::Key_Home, 1, kTop},
                  {"Page Up on the first", Qt::Key_PageUp, 1, kTop},
                  {"End", Qt::Key_End, 4, kTop}};
    for (const auto& step : fitted) {
        SCOPED_TRACE(std::string("fitted: ") + step.name);
        QTest::keyClick(m_view.get(), step.key);
        expectPage(step.page);
        EXPECT_EQ(at(), step.place);
    }
    // Zoomed in: each page reaches past the pane.
    m_doc->m_nZoomMode = 2;
    m_view->Preview().SetZoom(3.0);
    QApplication::processEvents();
    ASSERT_GT(bar.maximum(), 2 * bar.pageStep());
    const auto pageDownsToBottom = (bar.maximum() + bar.pageStep() - 1) / bar.pageStep();
    const struct {
        const char* name;
        Qt::Key key;
        int presses;
        int page;
        EAt place;
    } zoomed[] = {
        {"End on the page", Qt::Key_End, 1, 4, kBottom},
        {"End at the bottom of the last page", Qt::Key_End, 1, 4, kBottom},
        {"Home on the page", Qt::Key_Home, 1, 4, kTop},
        {"Home at its top", Qt::Key_Home, 1, 1, kTop},
        {"Page Down within", Qt::Key_PageDown, 1, 1, kBetween},
        {"Page Down to the bottom", Qt::Key_PageDown, pageDownsToBottom - 1, 1, kBottom},
        {"Page Down at the bottom", Qt::Key_PageDown, 1, 2, kTop},
        {"Page Down to the bottom of the continued page", Qt::Key_PageDown, pageDownsToBottom, 2, kBottom},
        {"Page Down onto its next sheet", Qt::Key_PageDown, 1, 3, kTop},
        {"Page Up back to its first sheet", Qt::Key_PageUp, 1, 2, kBottom},
        {"Page Up within", Qt::Key_PageUp, pageDownsToBottom, 2, kTop},
        {"Page Up at the top", Qt::Key_PageUp, 1, 1, kBottom},
        {"End at the bottom", Qt::Key_End, 1, 4, kBottom}};
    for (const auto& step : zoomed) {
        SCOPED_TRACE(std::string("zoomed: ") + step.name);
        for (int i = 0; i < step.presses; ++i) {
            QTest::keyClick(m_view.get(), step.key);
        }
        expectPage(step.page);
        EXPECT_EQ(at(), step.place);
    }
}

// --- The document's own pages -----------------------------------------------------------------

class RealPagesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        std::string error;
        ASSERT_TRUE(OpenSampleLibrary(error)) << error;
        m_doc = std::make_unique<CZephraDoc>(*m_hive);
        m_view = std::make_unique<CZephraView>(*m_doc, Fonts(), Faces());
        m_view->resize(700, 900);
        m_view->show();
    }
    void TearDown() override {
        m_view.reset();
        m_doc.reset();
    }
    std::vector<int> BuiltIds() const {
        std::vector<int> ids;
        for (const SBuiltPage& page : m_doc->m_builtPages) {
            ids.push_back(page.id);
        }
        return ids;
    }

    std::unique_ptr<settings::Hive> m_hive = settings::CreateInMemoryHive();
    std::unique_ptr<CZephraDoc> m_doc;
    std::unique_ptr<CZephraView> m_view;
};

TEST_F(RealPagesViewTest, PreviewShowsThePageTheDocumentGoesTo) {
    const auto goTo = [this](int page) {
        m_doc->GoToPage(page);
        m_doc->UpdateAllViews(HINT_PAGE_CHANGED);
    };
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    ASSERT_NE(m_view->Pages(), nullptr);
    EXPECT_EQ(m_doc->m_hVpeDoc, m_view->Pages());
    EXPECT_EQ(BuiltIds(), (std::vector<int>{PAGE_GENERAL, PAGE_DOORS, PAGE_SERVICE_POINTS,
                                            PAGE_SERVICE_ARRANGEMENT, PAGE_JET_BLAST}));
    EXPECT_EQ(m_view->Pages()->PageCount(), 5);
    EXPECT_EQ(m_view->Preview().CurrentPage(), 1);

    // The document goes to a page by id; the preview shows its page number.
    goTo(PAGE_JET_BLAST);
    EXPECT_EQ(m_doc->m_nCurrentPage, PAGE_JET_BLAST);
    EXPECT_EQ(m_view->Preview().CurrentPage(), 5);
    if (const char* dir = std::getenv("ZEPHRA_PNG_OUT")) {
        m_view->grab().save(
            QString::fromStdString((std::filesystem::path(dir) / "view_a320_jet_blast.png").string()));
    }
    goTo(PAGE_DOORS);
    EXPECT_EQ(m_view->Preview().CurrentPage(), 2);

    // A rebuild for another airplane with the page keeps it; one without it falls back to General.
    goTo(PAGE_JET_BLAST);
    ASSERT_TRUE(m_doc->SelectObject(kA380, false));
    EXPECT_EQ(m_doc->m_nCurrentPage, PAGE_JET_BLAST);
    EXPECT_EQ(m_view->Preview().CurrentPage(), 5);
    ASSERT_TRUE(m_doc->SelectObject(kAtr72, false));
    EXPECT_EQ(m_doc->m_nCurrentPage, PAGE_GENERAL);
    EXPECT_EQ(m_view->Preview().CurrentPage(), 1);
    EXPECT_FALSE(m_doc->IsPageBuilt(PAGE_JET_BLAST));

    // A page that is not built becomes current but the preview keeps its page.
    goTo(PAGE_JET_BLAST);
    EXPECT_EQ(m_view->Preview().CurrentPage(), 1);
}

TEST_F(RealPagesViewTest, HelicopterHasOneGeneralPage) {
    ASSERT_TRUE(m_doc->SelectObject(kH135, false));
    EXPECT_EQ(BuiltIds(), std::vector<int>{PAGE_HELICOPTER});
    EXPECT_EQ(m_view->Pages()->PageCount(), 1);
    EXPECT_EQ(m_view->Preview().CurrentPage(), 1);
    EXPECT_TRUE(m_view->Preview().isVisible());
}

}  // namespace

namespace {

// The view with the document's own page assembly behind it, as the program wires them together.
class ViewWithPages : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        if (HasFatalFailure()) {
            return;  // the fixture could not be set up: its failure says why, and the test is skipped
        }
        m_view->SetPageBuilder([this](printengine::PrintDocument& pages) {
            ++m_builds;
            m_doc->m_hVpeDoc = &pages;
            m_doc->BuildPages(SPageMargins{});
        });
    }
    void TearDown() override {
        if (m_doc) {  // none when the fixture could not be set up
            m_doc->m_hVpeDoc = nullptr;
        }
        ViewTest::TearDown();
    }
};

TEST_F(ViewWithPages, CompareSelectionBuildsTheComparePage) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    EXPECT_EQ(m_view->Pages()->PageCount(), 5);
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    ASSERT_TRUE(m_doc->SelectObject(kB737, true));
    ASSERT_NE(m_view->Pages(), nullptr);
    EXPECT_EQ(m_view->Pages()->PageCount(), 1);
    ASSERT_EQ(m_doc->m_builtPages.size(), 1u);
    EXPECT_EQ(m_doc->m_builtPages[0].id, PAGE_COMPARE);
    EXPECT_TRUE(m_view->Preview().isVisible());

    // A click on the 737's header cell in the preview names the second compared airplane.
    const printengine::PageObject* header = nullptr;
    for (const printengine::PageObject& object : m_view->Pages()->GetPage(1).objects) {
        if (object.clickId == 2) {
            header = &object;
        }
    }
    ASSERT_NE(header, nullptr);
    HintLog log;
    m_doc->AddObserver(&log);
    const QRect box = m_view->Preview().PageBox();
    const double perTenth = box.width() / 2100.0;
    const QPoint at(box.left() + static_cast<int>((header->box.left + header->box.right) / 2 * perTenth),
                    box.top() + static_cast<int>((header->box.top + header->box.bottom) / 2 * perTenth));
    QMouseEvent press(QEvent::MouseButtonPress, at, m_view->Preview().viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->Preview().viewport(), &press);
    EXPECT_EQ(log.hints, std::vector<int>{HINT_FILE_TAB_LEFT + 2});
    m_doc->RemoveObserver(&log);
}

}  // namespace
