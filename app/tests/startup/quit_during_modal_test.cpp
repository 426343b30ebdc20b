// A quit signal while a modal window runs, and a modal window that shows after the signal was taken
// (the update notification of a check whose answer came just before the signal): that window ends
// as cancelled too, and shut-down, which deletes the main window with the panes that own the dialogs
// their handlers made on the stack, waits until every loop below has returned.
#include <QAbstractButton>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <csignal>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/settings_dialog.h"
#include "app/testing/peers.h"
#include "app/testing/quit_signal.h"
#include "app/tests/startup/startup_test_support.h"
#include "document/zephra_doc.h"

namespace startup_test {
namespace {

class QuitDuringModalTest : public CInstalledProgramTest {};

TEST_F(QuitDuringModalTest, AModalWindowShownAfterTheQuitEndsAndShutDownWaitsForTheLoopsBelow) {
    const CQuitSignalThread quitSignals("quit_during_modal_test");
    CZephraApp app(m_user.Options(CInstallation::Get().Root() / "machine.json"));
    ASSERT_TRUE(app.InitInstance());
    app.MainFrame()->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
    bool settingsShown = false;
    bool settingsEnded = false;
    bool aboutReturned = false;
    bool frameKept = false;  // while the Settings handler still runs
    widget_test::OnNextModal([&](QWidget* modal) {
        QPointer<CSettingsDlg> settings = qobject_cast<CSettingsDlg*>(modal);
        settingsShown = settings != nullptr;
        EXPECT_TRUE(app_test::SendQuitSignal(SIGTERM));  // taken by the program from the event loop
        settingsEnded =
            QTest::qWaitFor([&] { return !settings || !settings->isVisible(); }, kProcessDeadlineMs);
        app.OnAppAbout();  // a modal window of the program's after the quit
        aboutReturned = true;
        frameKept = app.MainFrame() != nullptr && !SZephraAppPeer::IsShutDown(app);
    });
    QAbstractButton* settingsButton =
        widget_test::ButtonWithText(&app.MainFrame()->LeftForm(), "Settings...");
    ASSERT_NE(settingsButton, nullptr);
    QTest::mouseClick(settingsButton, Qt::LeftButton);  // returns once Settings' loop has

    EXPECT_TRUE(settingsShown);
    EXPECT_TRUE(settingsEnded) << "SIGTERM did not end Settings";
    EXPECT_TRUE(aboutReturned) << "the About box shown after the quit did not end";
    EXPECT_TRUE(frameKept) << "shut-down ran while Settings' loop was still running";
    ASSERT_TRUE(QTest::qWaitFor([&] { return SZephraAppPeer::IsShutDown(app); }, kProcessDeadlineMs))
        << "the main window did not close after the quit";
    EXPECT_EQ(app.ExitCode(), 0);
}

}  // namespace
}  // namespace startup_test
