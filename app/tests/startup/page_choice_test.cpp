// The page the user chose stays chosen while other airplanes are picked in the tree: the preview
// shows that page of the new airplane, and the page list, the page commands and F1 name it too.
#include <QComboBox>
#include <QTest>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/tests/startup/startup_test_support.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "services/testing/help_clock.h"
#include "testing/test_waits.h"
#include "vehicles/library/db_reader.h"
#include "widgets/top_bar.h"

namespace startup_test {
namespace {

struct SPageStep {
    const char* pageName;  // entry of the page list the user picks
    int pageId;
    int helpTopic;             // what F1 opens on that page
    const char* nextAirplane;  // label of the tree entry picked next
    unsigned nextId;
};

using PageChoiceTest = CInstalledProgramTest;

// Picks the page list's entry with `name` as the user does (the list reports it as activated).
bool PickPage(QComboBox& list, const QString& name) {
    const int index = list.findText(name);
    if (index < 0) {
        return false;
    }
    list.setCurrentIndex(index);
    emit list.activated(index);
    return true;
}

TEST_F(PageChoiceTest, AnotherAirplaneFromTheTreeShowsTheChosenPage) {
    CZephraApp app(m_user.Options(CInstallation::Get().Root() / "machine.json"));
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CZephraDoc& doc = *app.Document();
    ASSERT_NE(app.View(), nullptr);
    CZephraView& view = *app.View();
    std::vector<int> helpShown;
    doc.SetHelpShower([&helpShown](int topic) { helpShown.push_back(topic); });
    // F1 answers at most once a second: the help's clock moves on by that second between steps.
    CHelpTestClock helpClock;
    QComboBox& pageList = *frame.TopBar().PageList();

    ASSERT_TRUE(ClickDownTo(frame.LeftForm().Tree(), "A320-200"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA320); }, test_waits::kWaitMs));

    const SPageStep steps[] = {
        {"Doors", PAGE_DOORS, 106, "737-800", kB737},
        {"Jet blast", PAGE_JET_BLAST, 105, "A380-800", kA380},
        {"Service points", PAGE_SERVICE_POINTS, 104, "A320-200", kA320},
    };
    for (const SPageStep& step : steps) {
        SCOPED_TRACE(step.pageName);
        ASSERT_TRUE(PickPage(pageList, step.pageName));
        ASSERT_TRUE(ClickDownTo(frame.LeftForm().Tree(), step.nextAirplane));
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(step.nextId); }, test_waits::kWaitMs));

        // The preview shows the chosen page of the new airplane.
        const int shown = view.Preview().CurrentPage();
        ASSERT_GE(shown, 1);
        ASSERT_LE(shown, static_cast<int>(doc.m_builtPages.size()));
        EXPECT_EQ(doc.m_builtPages[static_cast<std::size_t>(shown - 1)].id, step.pageId)
            << "preview shows page " << shown;
        // The page list, the document's current page and F1 name the same page.
        EXPECT_EQ(pageList.currentText().toStdString(), step.pageName);
        EXPECT_EQ(doc.m_nCurrentPage, step.pageId);
        QTest::mouseMove(view.Preview().viewport());  // the mouse leaves the tree for the page
        helpShown.clear();
        QTest::keyClick(&frame, Qt::Key_F1);
        EXPECT_EQ(helpShown, std::vector<int>{step.helpTopic});
        helpClock.PastTheGuard();
    }

    app.ExitInstance();
    CSODefDBReader::Instance().Close();
}

}  // namespace
}  // namespace startup_test
