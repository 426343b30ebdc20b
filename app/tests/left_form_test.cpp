// The left pane on the sample library: the add button in Compare mode, the File-tab buttons and the
// hand-over word of a second start.
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/left_form.h"
#include "app/testing/tree_waits.h"
#include "document/zephra_doc.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/testing/launcher_scope.h"
#include "platform/shell/testing/recording_launcher.h"
#include "testing/test_waits.h"
#include "tools/zph-lib/testing/sample_library_suite.h"
#include "vehicles/library/db_reader.h"
#include "widgets/testing/widget_test_support.h"

namespace {

// Object ids in the sample library, selected below in the tree and the document.
constexpr unsigned kAtr72 = 1003;
constexpr unsigned kA319 = 1005;
constexpr unsigned kA320 = 1006;
constexpr unsigned kA321 = 1007;
constexpr unsigned kB737 = 1008;
constexpr unsigned kA380 = 1015;

// Each test opens the sample library, builds a document on an in-memory settings hive, and shows a
// 305 by 600 form on it.
class LeftForm : public sample_testing::CSampleLibrarySuite<widget_test::WidgetTest> {
protected:
    void SetUp() override {
        ASSERT_TRUE(SampleLibrary().Open()) << SampleLibrary().Error();
        m_doc = std::make_unique<CZephraDoc>(*m_hive);
        m_form = std::make_unique<CLeftForm>(*m_doc);
        m_form->resize(305, 600);
        m_form->show();
    }
    void TearDown() override {
        // The form goes before the document it was built on. The requested id is cleared so that
        // no hand-over is left for the next test.
        m_form.reset();
        m_doc.reset();
        RequestedObjectId().store(0);
    }

    std::unique_ptr<settings::Hive> m_hive = settings::CreateInMemoryHive();
    std::unique_ptr<CZephraDoc> m_doc;
    std::unique_ptr<CLeftForm> m_form;
};

}  // namespace

TEST_F(LeftForm, AddButtonFollowsTheCompareSelection) {
    EXPECT_EQ(m_form->AddButton().text(), "Add >>");
    m_form->InitialUpdate();
    EXPECT_TRUE(m_form->AddButton().isHidden());  // Overview
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    // Switching to Compare fills the tree again. The checks below need that to finish.
    ASSERT_TRUE(tree_testing::WaitUntilFilled(m_form->Tree()));
    EXPECT_FALSE(m_form->AddButton().isHidden());
    EXPECT_LT(m_form->Tree().geometry().bottom(), m_form->AddButton().geometry().top());

    // With these five objects in the comparison, the button reads "Add" but is disabled for an
    // object not among them.
    for (const unsigned id : {kA319, kA320, kA321, kA380, kAtr72}) {
        ASSERT_TRUE(m_doc->SelectObject(id, true));
    }
    ASSERT_EQ(m_doc->GetAirplanes().size(), 5u);
    ASSERT_TRUE(m_form->Tree().SelectObject(kB737));
    m_form->UpdateAddButton();
    EXPECT_EQ(m_form->AddButton().text(), "Add");
    EXPECT_FALSE(m_form->AddButton().isEnabled());

    // For an object already compared, the button turns to "Remove". Clicking it takes the object
    // out and brings back an enabled "Add".
    ASSERT_TRUE(m_form->Tree().SelectObject(kA320));
    m_form->UpdateAddButton();
    EXPECT_EQ(m_form->AddButton().text(), "Remove");
    EXPECT_TRUE(m_form->AddButton().isEnabled());
    QTest::mouseClick(&m_form->AddButton(), Qt::LeftButton);
    EXPECT_FALSE(m_doc->IsSelected(kA320));
    EXPECT_EQ(m_form->AddButton().text(), "Add");
    EXPECT_TRUE(m_form->AddButton().isEnabled());

    // A folder has no object id.
    m_form->Tree().setCurrentItem(m_form->Tree().topLevelItem(0));
    m_form->UpdateAddButton();
    EXPECT_FALSE(m_form->AddButton().isEnabled());
}

TEST_F(LeftForm, FileTabShowsEightButtonsAndPrintNeedsASelection) {
    m_form->InitialUpdate();
    m_doc->SelectTab(CZephraDoc::TAB_FILE);
    ASSERT_EQ(m_form->FileButtons().size(), 8u);
    EXPECT_TRUE(m_form->Tree().isHidden());
    QStringList texts;
    for (QPushButton* b : m_form->FileButtons()) {
        texts << b->text();
        // Print and Create PDF need a selected object, and none is selected yet.
        const bool printing = b->text() == "Print..." || b->text() == "Create PDF...";
        const bool support = b->text() == "Request Support...";  // no helpdesk host is set
        EXPECT_EQ(b->isEnabled(), !printing && !support) << b->text().toStdString();
    }
    EXPECT_EQ(texts, QStringList({"Print...", "Print setup...", "Create PDF...", "Settings...", "Help...",
                                  "About Zephra...", "Request Support...", "Exit"}));
    // A margin of 2 pixels on either side of the 305 pixels of the form.
    EXPECT_EQ(m_form->FileButtons()[3]->geometry(), QRect(2, 67, 301, 20));

    int settingsRuns = 0;
    // The handler set for ID_SETTINGS is what the fourth button's click runs.
    m_form->SetCommandHandler(CLeftForm::ID_SETTINGS, [&] { ++settingsRuns; });
    QTest::mouseClick(m_form->FileButtons()[3], Qt::LeftButton);
    EXPECT_EQ(settingsRuns, 1);

    // Leaving the File tab removes its buttons and shows the tree again. After a selection, the
    // print buttons are enabled.
    m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
    EXPECT_TRUE(m_form->FileButtons().empty());
    EXPECT_FALSE(m_form->Tree().isHidden());
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->SelectTab(CZephraDoc::TAB_FILE);
    EXPECT_TRUE(m_form->FileButtons()[0]->isEnabled());
    EXPECT_TRUE(m_form->FileButtons()[2]->isEnabled());
}

TEST_F(LeftForm, HandOverWordSelectsInOverviewOnly) {
    m_form->InitialUpdate();
    // compare picks the tab. word is the id stored as the request, and wordAfter is what
    // TakeHandOverRequest leaves in it.
    struct SRow {
        bool compare;
        std::uint32_t word;
        std::uint32_t wordAfter;
        unsigned treeSelection;  // 0: unchanged
    };
    // In Overview a known id is selected and cleared. In Compare the request is cleared with no
    // selection. An id the library lacks stays stored, and the tree keeps its selection.
    const SRow rows[] = {
        {false, kA320, 0, kA320},
        {true, kA321, 0, 0},
        {false, 1000000, 1000000, 0},
        {false, 0xFFFFFFFF, 0xFFFFFFFF, 0},
    };
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.word);
        m_doc->SelectTab(r.compare ? CZephraDoc::TAB_COMPARE : CZephraDoc::TAB_OVERVIEW);
        ASSERT_TRUE(tree_testing::WaitUntilFilled(m_form->Tree()));
        // The selection is read first so that rows with 0 can check it did not change.
        const int before = m_form->Tree().GetSelectedObjectId();
        RequestedObjectId().store(r.word);
        m_form->TakeHandOverRequest();
        EXPECT_EQ(RequestedObjectId().load(), r.wordAfter);
        EXPECT_EQ(m_form->Tree().GetSelectedObjectId(),
                  r.treeSelection != 0 ? static_cast<int>(r.treeSelection) : before);
    }
    // The document follows the tree 200 ms after the selection settled.
    m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
    RequestedObjectId().store(kB737);
    m_form->TakeHandOverRequest();
    // QTRY polls while events run, so it covers the delay before the document follows.
    QTRY_VERIFY_WITH_TIMEOUT(m_doc->IsSelected(kB737), test_waits::kWaitMs);
    EXPECT_EQ(RequestedObjectId().load(), 0u);
}

// The helpdesk host comes from the installation: without one the button is disabled, with a tip
// that says why, and the command opens nothing; with one it opens the support page on that host.
TEST_F(LeftForm, RequestSupportOpensThePageOnTheConfiguredHostOnly) {
    auto launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    const shell_testing::CLauncherScope recording(launcher);
    // Going through Overview and back to File builds the buttons anew, so the returned button
    // reflects the current support host. Index 6 is Request Support.
    const auto supportButton = [this] {
        m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
        m_doc->SelectTab(CZephraDoc::TAB_FILE);
        return m_form->FileButtons().at(6);
    };
    m_form->InitialUpdate();
    QPushButton* button = supportButton();
    ASSERT_EQ(button->text(), "Request Support...");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_NE(button->toolTip().indexOf("no support web site"), -1) << button->toolTip().toStdString();
    // Neither a click on the disabled button nor a direct ID_SUPPORT command launches anything.
    QTest::mouseClick(button, Qt::LeftButton);
    m_form->OnFileCommand(CLeftForm::ID_SUPPORT);
    EXPECT_TRUE(launcher->launched.empty());

    m_form->SetSupportHost("helpdesk.example.org");
    button = supportButton();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->toolTip().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(launcher->launched.size(), 1U);
    // The link is https on the configured host with a fixed path after it.
    EXPECT_EQ(launcher->launched[0].back(), "https://helpdesk.example.org/software/en/helpdesk");
}

// A build the program starts ahead (while the splash waits) is the one the pane's tree goes on
// from, as long as it was started with the pane's filter on the library open now; otherwise the
// tree builds its table anew. A table built anew starts with a new first id.
TEST_F(LeftForm, TheTreeGoesOnFromABuildStartedAheadOnTheSameLibraryWithItsFilter) {
    // compareFilter picks the filter the ahead build uses, reopened opens the library again after
    // it, and goesOn is whether the form keeps that build.
    struct SCase {
        const char* what;
        bool compareFilter;
        bool reopened;
        bool goesOn;
    };
    const SCase cases[] = {
        {"the pane's filter, the same open", false, false, true},
        {"another filter", true, false, false},
        {"the library opened again since", false, true, false},
    };
    // The fixture's form is dropped, so the only form is the one given the built source.
    m_form.reset();
    CSODefDBReader& reader = CSODefDBReader::Instance();
    const std::string folder = std::filesystem::path(reader.GetLibraryPath()).parent_path().string();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = std::make_shared<CLibraryObjectTreeSource>();
        source->BuildAhead(MakeLeftPaneFilter(c.compareFilter));
        int read = 0;
        int total = 0;
        // BuildStep is handed a stop condition that is met once the groups are built, so the table
        // exists before any form is made.
        source->BuildStep([&] { return source->GroupsBuilt(); }, read, total);
        ASSERT_TRUE(source->GroupsBuilt());
        const std::deque<SObjTreeItem>& items = SObjTreeTable::Instance().Items();
        ASSERT_FALSE(items.empty());
        // The first item's id marks which table this is. If the form goes on from this build, the
        // same item is still at the front afterwards.
        const int firstId = items.front().id;
        if (c.reopened) {
            // Opening the library again makes the ahead build stale even with the pane's filter.
            ASSERT_TRUE(reader.OpenLibrary(folder, "")) << reader.GetErrorText();
        }
        // The source is passed to the form, which either goes on from it or builds its table anew.
        CLeftForm form(*m_doc, nullptr, source);
        form.resize(305, 600);
        form.show();
        form.InitialUpdate();
        ASSERT_TRUE(tree_testing::WaitUntilFilled(form.Tree()));
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().id == firstId, c.goesOn);
        // Either way the tree shows the library's top level.
        EXPECT_TRUE(
            tree_testing::Texts(form.Tree().invisibleRootItem()).contains(QStringLiteral("Airplanes")));
    }
}
