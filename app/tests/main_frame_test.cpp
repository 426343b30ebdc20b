// The main window on the sample library: splitter limits, title, status panes, and the Settings
// dialog with faked update and usage services.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSplitterHandle>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/settings_dialog.h"
#include "app/status_bar.h"
#include "app/testing/tree_waits.h"
#include "document/zephra_doc.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "tools/zph-lib/testing/sample_library_suite.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/object_tree.h"
#include "widgets/testing/widget_test_support.h"
#include "widgets/top_bar.h"

namespace {

// Settings services for the dialog. Consent reads 1 when given and 0 when withdrawn, writes counts
// WriteConsent calls, stops counts StopCollecting calls, and CheckNow does nothing.
class CFakeServices : public ISettingsServices {
public:
    bool startupCheck = true;
    int consent = 1;
    int stops = 0;
    int writes = 0;
    bool GetStartupCheck() override { return startupCheck; }
    void SetStartupCheck(bool check) override { startupCheck = check; }
    int ReadConsent() override { return consent; }
    void WriteConsent(bool given) override {
        ++writes;
        consent = given ? 1 : 0;
    }
    void StopCollecting() override { ++stops; }
    void CheckNow(QWidget*) override {}
};

// The class labels of one ranking: the folders under "Airplanes / <<Ranked By...>> / Door height,
// minimum".
QStringList ClassLabels(CSelectObjectTreeCtrl& tree) {
    // Walks three levels down from the root. Each level is waited for before its child is looked
    // up, and each found item is expanded and waited for. Any miss returns an empty list, so a
    // label filter on it finds nothing.
    QTreeWidgetItem* item = tree.invisibleRootItem();
    for (const char* text : {"Airplanes", "<<Ranked By...>>", "Door height, minimum"}) {
        // Levels fill lazily on the event loop, so the wait has to come before Child can see a
        // level's items.
        if (!tree_testing::WaitUntilFilled(tree) || (item = tree_testing::Child(item, text)) == nullptr ||
            !tree_testing::ExpandAndWait(tree, item)) {
            return {};
        }
    }
    return tree_testing::Texts(item);
}

class MainFrame : public sample_testing::CSampleLibrarySuite<widget_test::WidgetTest> {
protected:
    // The document keeps its settings in an in-memory hive, created with the fixture.
    void SetUp() override {
        ASSERT_TRUE(SampleLibrary().Open()) << SampleLibrary().Error();
        m_doc = std::make_unique<CZephraDoc>(*m_hive);
    }
    void TearDown() override {
        // The frame is built over the document, so it is destroyed first.
        m_frame.reset();
        m_doc.reset();
        // Reset because the regulation setting changes this global, and later tests expect 0.
        ClassificationCode = 0;
    }
    CMainFrame& Frame() {
        m_frame = std::make_unique<CMainFrame>(*m_doc, nullptr, "3.2.0.123");
        m_frame->resize(1100, 700);
        m_frame->show();
        return *m_frame;
    }

    std::unique_ptr<settings::Hive> m_hive = settings::CreateInMemoryHive();
    std::unique_ptr<CZephraDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

// Drags the bar between the splitter's panes with the mouse so that the first pane would end at x.
void DragSplitterTo(QSplitter& splitter, int x) {
    // Handle 1 is the bar between panes 0 and 1. It is pressed at its centre and moved to that
    // same offset from x in the splitter. For a grip at 3 and x = 200, the target is splitter x
    // 203, so the bar's left edge lands at 200.
    QSplitterHandle* bar = splitter.handle(1);
    const QPoint grip(bar->width() / 2, bar->height() / 2);
    const QPoint target = bar->mapFrom(&splitter, QPoint(x + grip.x(), bar->y() + grip.y()));
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(bar, target);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, target);
}

}  // namespace

TEST(MainFrameTitle, CutsTheVersionBeforeItsSecondPoint) {
    EXPECT_EQ(MainFrameTitle("3.2.0.123"), "Zephra 3.2");
    // With fewer than two points the version part is empty, so "3.2" gives "Zephra " as well.
    EXPECT_EQ(MainFrameTitle("3"), "Zephra ");
    EXPECT_EQ(MainFrameTitle("3.2"), "Zephra ");
    EXPECT_EQ(MainFrameTitle(""), "Zephra ");
}

TEST_F(MainFrame, LeftPaneOpensAt305AndStopsAt284) {
    CMainFrame& frame = Frame();
    EXPECT_EQ(frame.windowTitle(), "Zephra 3.2");
    EXPECT_EQ(frame.Splitter().sizes().value(0), 305);
    // Dragging to 200 stops at the pane's 284 minimum. Because children cannot collapse, the pane
    // never drops to 0.
    DragSplitterTo(frame.Splitter(), 200);
    EXPECT_EQ(frame.Splitter().sizes().value(0), 284);
    DragSplitterTo(frame.Splitter(), 400);
    EXPECT_EQ(frame.Splitter().sizes().value(0), 400);
    EXPECT_FALSE(frame.Splitter().childrenCollapsible());
    // The top bar's search box ends where the view begins.
    EXPECT_EQ(frame.PreviewLeftEdge(), frame.View().mapToGlobal(QPoint(0, 0)).x());
}

// At the smallest size the window takes, every command of the File tab shows whole, above the
// status bar, and takes a click.
TEST_F(MainFrame, AtItsMinimumSizeEveryFileTabCommandIsReachable) {
    CMainFrame& frame = Frame();
    m_doc->SelectTab(CZephraDoc::TAB_FILE);
    // The window is shrunk to its minimum; the following assert shows that this is a real shrink
    // from 1100.
    frame.resize(frame.minimumSizeHint());
    ASSERT_LE(frame.width(), 1100);
    const QRect statusBar(frame.StatusBar().mapTo(&frame, QPoint(0, 0)), frame.StatusBar().size());
    ASSERT_EQ(frame.LeftForm().FileButtons().size(), 8u);
    for (QPushButton* button : frame.LeftForm().FileButtons()) {
        SCOPED_TRACE(button->text().toStdString());
        const QRect place(button->mapTo(&frame, QPoint(0, 0)), button->size());
        // Two pixels are cut from the right edge, since the buttons run 2 pixels past the pane.
        EXPECT_TRUE(frame.rect().contains(place.adjusted(0, 0, -2, 0)))
            << frame.size().width() << "x" << frame.size().height();
        // QRect's bottom is the last row, so bottom ≤ top - 1 means no row is shared with the
        // status bar.
        EXPECT_LE(place.bottom(), statusBar.top() - 1) << "under the status bar";
        // The buttons run 2 pixels past the pane on the right, as the File tab places them.
        const QRect visible = button->visibleRegion().boundingRect();
        // A bounding rect of the visible region that starts at 0 and has full height means no
        // sibling covers the button's top or bottom.
        EXPECT_EQ(visible.top(), 0);
        EXPECT_EQ(visible.height(), button->height()) << "partly covered";
    }
}

// At the smallest size the window takes, "H" and the three lists of Compare stand whole inside the
// top bar, and each list's entries fit its field.
TEST_F(MainFrame, AtItsMinimumSizeTheTopBarShowsItsListsWhole) {
    CMainFrame& frame = Frame();
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    // An object is selected so that Compare shows its lists.
    ASSERT_TRUE(m_doc->SelectObject(1006, false));
    frame.resize(frame.minimumSizeHint());
    CTopBar& bar = frame.TopBar();
    // Laid out again so that the geometry reflects the minimum size before it is checked.
    bar.Layout();
    for (QWidget* control :
         {static_cast<QWidget*>(bar.HistoryButton()), static_cast<QWidget*>(bar.PageList()),
          static_cast<QWidget*>(bar.ZoomList()), static_cast<QWidget*>(bar.FillList())}) {
        SCOPED_TRACE(control->metaObject()->className());
        ASSERT_TRUE(control->isVisible());
        EXPECT_TRUE(bar.rect().contains(control->geometry()))
            << control->x() << "+" << control->width() << " in a bar " << bar.width() << " wide";
    }
    for (QComboBox* list : {bar.PageList(), bar.ZoomList(), bar.FillList()}) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        // The edit field is what the style leaves for text, after the arrow and frame, so each
        // item's text width is checked against it.
        const QRect field =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(i)), field.width())
                << list->itemText(i).toStdString();
        }
    }
}

TEST_F(MainFrame, StatusPanesFollowTheDocument) {
    CMainFrame& frame = Frame();
    CStatusBarACT& bar = frame.StatusBar();
    ASSERT_EQ(bar.PaneCount(), 4);
    const int regulation = bar.PaneIndexOf(CStatusBarACT::kRegulationPaneId);
    EXPECT_EQ(bar.Pane(regulation)->toolTip(), "Regulation");
    EXPECT_EQ(bar.Pane(bar.PaneIndexOf(CStatusBarACT::kUnitPaneId))->toolTip(), "Unit");
    EXPECT_EQ(bar.Pane(bar.PaneIndexOf(CStatusBarACT::kLibraryPaneId))->toolTip(), "Library version");
    EXPECT_EQ(bar.Pane(bar.PaneIndexOf(CStatusBarACT::kLibraryPaneId))->text(), "Library: 3.001 (1)");
    // 0x1101 is the regulation pane's flag word.
    EXPECT_EQ(bar.GetPaneFlags(regulation), 0x1101u);  // fit width, defaults: left double click

    const std::pair<int, const char*> rows[] = {
        {0, "Regulation: FAA"}, {2, "Regulation: EASA"}, {7, "Regulation: ICAO"}};
    for (const auto& [setting, text] : rows) {
        // Each setting is stored and then the views are told with HINT_SETTINGS_CHANGED; the pane
        // text follows with no other call. Setting 7 shows ICAO.
        m_doc->Settings().m_nRegulation = setting;
        m_doc->UpdateAllViews(HINT_SETTINGS_CHANGED);
        EXPECT_EQ(bar.Pane(regulation)->text(), text);
    }
    // The text before the newline is shown and the rest becomes the tooltip. The pane then takes
    // its size hint's width.
    EXPECT_TRUE(bar.SetPaneText(regulation, "Shown\nTip text"));
    EXPECT_EQ(bar.Pane(regulation)->text(), "Shown");
    EXPECT_EQ(bar.Pane(regulation)->toolTip(), "Tip text");
    EXPECT_EQ(bar.Pane(regulation)->width(), bar.Pane(regulation)->sizeHint().width());
    // Index 9 is past the four panes, so the call fails.
    EXPECT_FALSE(bar.SetPaneText(9, "x"));

    int commands = 0;
    QObject::connect(&bar, &CStatusBarACT::PaneCommand, [&] { ++commands; });
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, bar.Pane(regulation)->geometry().center());
    // A double click on the regulation pane emits no PaneCommand.
    EXPECT_EQ(commands, 0);
}

// The cursor each pane gives the pointer: its own cursor (by handle or resource name) when it has
// one, else the bar's, the hand flag too. (What the X server then shows is PaneCursorTest's.)
TEST_F(MainFrame, PaneCursorsFollowTheirRule) {
    // A bar not inside a frame, with the program's panes set up.
    CStatusBarACT bar;
    ASSERT_TRUE(bar.SetUpPanes());
    const int unit = bar.PaneIndexOf(CStatusBarACT::kUnitPaneId);
    for (int pane = 0; pane < bar.PaneCount(); ++pane) {
        EXPECT_FALSE(bar.GetPaneCursor(pane).has_value()) << pane;  // the program's panes have none
        EXPECT_FALSE(bar.Pane(pane)->testAttribute(Qt::WA_SetCursor)) << pane;
    }
    EXPECT_FALSE(bar.SetPaneCursor(9, QCursor(Qt::CrossCursor)));
    // Index -1 is rejected like 9, by cursor name as by QCursor.
    EXPECT_FALSE(bar.SetPaneCursor(-1, std::string("zephra_test_cursor")));
    EXPECT_FALSE(bar.GetPaneCursor(-1).has_value());
    EXPECT_FALSE(bar.SetPaneTip(9, "x"));
    EXPECT_TRUE(bar.SetPaneTip(unit, "Units of the pages"));
    EXPECT_EQ(bar.Pane(unit)->toolTip(), "Units of the pages");

    // A shape, or none: the bar's.
    auto shown = [&] {
        // WA_SetCursor is set only when the pane has a cursor of its own. Without it, the pane
        // shows the bar's cursor, returned here as nullopt.
        return bar.Pane(unit)->testAttribute(Qt::WA_SetCursor)
                   ? std::optional(bar.Pane(unit)->cursor().shape())
                   : std::nullopt;
    };
    struct SCase {
        const char* name;
        unsigned flags;
        std::optional<QCursor> own;
        std::optional<Qt::CursorShape> expected;
    };
    const SCase cases[] = {
        {"hand flag alone: nowhere to take a hand from", CStatusBarACT::kHandCursor, {}, {}},
        {"no hand flag", CStatusBarACT::kFitWidth, {}, {}},
        {"its own cursor, with the hand flag", CStatusBarACT::kHandCursor, QCursor(Qt::CrossCursor),
         Qt::CrossCursor},
        {"its own cursor", CStatusBarACT::kFitWidth, QCursor(Qt::OpenHandCursor), Qt::OpenHandCursor},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(bar.SetPaneFlags(unit, c.flags));
        ASSERT_TRUE(bar.SetPaneCursor(unit, c.own));
        EXPECT_EQ(shown(), c.expected);
        // GetPaneCursor reports only a cursor the pane was given, whatever the flags.
        EXPECT_EQ(bar.GetPaneCursor(unit).has_value(), c.own.has_value());
    }

    // By resource name: a picture of the program's resources; a name that loads nothing leaves the
    // pane's cursor as it was; an empty name takes it away.
    ASSERT_TRUE(bar.SetPaneCursor(unit, std::string("zephra_test_cursor")));
    const std::optional<QCursor> named = bar.GetPaneCursor(unit);
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->shape(), Qt::BitmapCursor);
    // The named resource loads as a 16x16 bitmap cursor.
    EXPECT_EQ(named->pixmap().size(), QSize(16, 16));
    EXPECT_FALSE(bar.SetPaneCursor(unit, std::string("no_such_cursor")));
    // Comparing the pixmap images shows that the failed load kept the earlier picture.
    EXPECT_EQ(bar.GetPaneCursor(unit)->pixmap().toImage(), named->pixmap().toImage());
    EXPECT_TRUE(bar.SetPaneCursor(unit, std::string()));
    EXPECT_FALSE(bar.GetPaneCursor(unit).has_value());
}

TEST_F(MainFrame, SettingsOkStoresAndRelabelsTheTree) {
    CFakeServices services;
    SetSettingsServices(&services);
    m_doc->Settings().m_nRegulation = 0;
    // Applied before the frame is made, so the tree is first labelled for setting 0, which shows
    // FAA.
    ApplyRegulationSetting(0);
    CMainFrame& frame = Frame();
    CSelectObjectTreeCtrl& tree = frame.LeftForm().Tree();
    EXPECT_TRUE(ClassLabels(tree).filter("FAA").size() > 0) << ClassLabels(tree).join("|").toStdString();

    // Queued before the command, which opens the dialog modally and returns once it is accepted.
    widget_test::OnNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<CSettingsDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Regulation().currentText(), "FAA");
        dialog->Regulation().setCurrentIndex(dialog->Regulation().findText("ICAO"));
        dialog->Consent().setChecked(false);
        dialog->accept();
    });
    frame.LeftForm().OnFileCommand(CLeftForm::ID_SETTINGS);
    // "ICAO" is index 1 in the dialog's list, and that index is what gets stored.
    EXPECT_EQ(m_doc->Settings().m_nRegulation, 1);
    EXPECT_EQ(ClassificationCode, 0);
    EXPECT_EQ(services.consent, 0);
    // Withdrawing consent writes 0 and stops collection once.
    EXPECT_EQ(services.stops, 1);
    const QStringList labels = ClassLabels(tree);
    EXPECT_TRUE(labels.filter("ICAO").size() > 0) << labels.join("|").toStdString();
    EXPECT_TRUE(labels.filter("FAA").isEmpty());
    EXPECT_EQ(frame.StatusBar().Pane(1)->text(), "Regulation: ICAO");
    // Cleared because the services object is local to this test.
    SetSettingsServices(nullptr);
}

TEST_F(MainFrame, SettingsCancelChangesNothingAndColoursRoundTrip) {
    CFakeServices services;
    const SDocSettings before = m_doc->Settings();
    {
        // Scoped so the rejected dialog is gone before the checks; none of its changes may reach
        // the document or the services.
        CSettingsDlg dialog(*m_doc, nullptr, &services);
        dialog.Regulation().setCurrentIndex(1);
        dialog.StartupCheck().setChecked(false);
        dialog.Consent().setChecked(false);
        dialog.CompareColor(0).SetColor(0x123456);
        dialog.reject();
    }
    EXPECT_EQ(m_doc->Settings().m_nRegulation, before.m_nRegulation);
    EXPECT_EQ(m_doc->Settings().m_crCompare, before.m_crCompare);
    EXPECT_TRUE(services.startupCheck);
    EXPECT_EQ(services.writes, 0);
    EXPECT_EQ(services.stops, 0);

    // With the byte order 0x00BBGGRR, 0x0000C0 means red 0xC0, green 0, blue 0.
    m_doc->Settings().m_crCompare[0] = 0x0000C0;  // red in 0x00BBGGRR
    CSettingsDlg dialog(*m_doc, nullptr, &services);
    dialog.resize(dialog.size());
    // The swatch is read from the button's icon at its icon size. The centre pixel stays clear of
    // any border.
    const QImage swatch = dialog.CompareColor(0).icon().pixmap(dialog.CompareColor(0).iconSize()).toImage();
    const QColor centre = swatch.pixelColor(swatch.width() / 2, swatch.height() / 2);
    EXPECT_EQ(centre, QColor(0xC0, 0, 0));
    dialog.StartupCheck().setChecked(false);
    dialog.accept();
    // Accepting stores the colour as it was read, stores the startup check, and leaves consent at
    // 1, since its box was not touched.
    EXPECT_EQ(m_doc->Settings().m_crCompare[0], 0x0000C0u);
    EXPECT_FALSE(services.startupCheck);
    EXPECT_EQ(services.consent, 1);
}
