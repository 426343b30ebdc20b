// The update notification that Settings' "Check Now" opens in the assembled program is a modal window
// of the program: with Settings open behind it, real clicks on its View button, its check box, its
// Close button and its close box reach it, and afterwards Settings takes clicks again. A Check Now
// that cannot reach the service says why.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <fstream>
#include <iterator>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/settings_dialog.h"
#include "app/tests/startup/startup_test_support.h"
#include "app/tests/startup/update_service_support.h"
#include "document/zephra_doc.h"
#include "htmlui/htm_dialog.h"
#include "services/ui/check_for_update_dlg.h"
#include "testing/test_waits.h"
#include "vehicles/library/db_reader.h"

namespace startup_test {
namespace {

CHTMCheckForUpdateDlg* ShownNotification() {
    for (CHTMDialog* dialog : CHTMDialog::Dialogs()) {
        if (auto* notification = dynamic_cast<CHTMCheckForUpdateDlg*>(dialog);
            notification != nullptr && notification->IsVisible()) {
            return notification;
        }
    }
    return nullptr;
}

// A real mouse click at the centre of the page element, through the window system as a user's.
bool ClickPageElement(CHTMDialog& dialog, const std::string& id) {
    const CHTMElement element = CHTMElement::GetRootElement(dialog.Page()).FindChildById(id);
    if (element.IsEmpty()) {
        return false;
    }
    const std::optional<QRect> box = dialog.Page()->BorderBox(*element.Element());
    if (!box || box->isEmpty()) {
        return false;
    }
    QTest::mouseClick(dialog.m_hwnd.data(), Qt::LeftButton, Qt::NoModifier, box->center());
    return true;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

QPushButton* FileButton(CLeftForm& form, const QString& text) {
    for (QPushButton* button : form.FileButtons()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

class UpdateOverSettingsTest : public CInstalledProgramTest {
protected:
    void SetUp() override {
        CInstalledProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(m_service.Ok()) << "openssl could not make a certificate";
        m_service.TrustInThisProcess();
        m_machine = m_user.Root() / "machine.json";
        CInstallation::WriteMachineSettings(m_machine, CInstallation::Get().DataFolder(),
                                            m_service.MachineValues(false));
    }
    // Opens Settings from the File tab and, with it open, runs "Check Now"; `onNotification` acts on
    // the notification that shows over Settings (the test ends it if it is still open afterwards),
    // then `withSettings` on Settings once the check has returned. Settings is cancelled at the end,
    // or confirmed with OK.
    void CheckNowFromSettings(CMainFrame& frame, std::function<void(CHTMCheckForUpdateDlg&)> onNotification,
                              std::function<void(CSettingsDlg&)> withSettings, bool confirm = false) {
        bool settingsShown = false;
        widget_test::OnNextModal([&](QWidget* modal) {
            auto* settings = qobject_cast<CSettingsDlg*>(modal);
            ASSERT_NE(settings, nullptr);
            settingsShown = true;
            widget_test::OnNextWindow<CHTMCheckForUpdateDlg>(
                ShownNotification,
                [&](CHTMCheckForUpdateDlg* notification) {
                    EXPECT_TRUE(settings->isVisible()) << "Settings stays open behind the notification";
                    EXPECT_TRUE(settings->isEnabled()) << "and is not greyed";
                    onNotification(*notification);
                    if (notification->IsWindow()) {
                        ADD_FAILURE() << "the notification did not close";
                        notification->EndDialog(1);
                    }
                },
                "update notification");
            QTest::mouseClick(&settings->CheckNowButton(), Qt::LeftButton);
            withSettings(*settings);
            QPushButton* end = nullptr;
            for (QPushButton* button : settings->findChildren<QPushButton*>()) {
                if (button->text() == (confirm ? "OK" : "Cancel")) {
                    end = button;
                }
            }
            ASSERT_NE(end, nullptr);
            QTest::mouseClick(end, Qt::LeftButton);
            if (settings->isVisible()) {
                ADD_FAILURE() << "Settings took no click after the notification";
                settings->reject();
            }
        });
        QPushButton* button = FileButton(frame.LeftForm(), "Settings...");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(settingsShown);
    }

    CUpdateService m_service;
    std::filesystem::path m_machine;
};

TEST_F(UpdateOverSettingsTest, NotificationOverSettingsTakesClicksOnItsButtonsBoxAndCloseBox) {
    SZephraAppOptions options = m_user.Options(m_machine);
    auto launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    options.launcher = launcher;
    CZephraApp app(std::move(options));
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
    EXPECT_EQ(m_service.Requests(), 0) << "no check at start-up";

    // View opens the offer and keeps the notification; the box ticks; Close ends it and the box's
    // state is stored.
    CheckNowFromSettings(
        frame,
        [&](CHTMCheckForUpdateDlg& notification) {
            EXPECT_EQ(QApplication::activeModalWidget(), notification.m_hwnd.data());
            ASSERT_TRUE(ClickPageElement(notification, "btnViewUpdate"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !launcher->launched.empty(); }, test_waits::kWaitMs))
                << "View";
            EXPECT_TRUE(notification.IsWindow()) << "View keeps the notification open";
            // The installation switches the start-up check off: the box starts unticked.
            ASSERT_FALSE(notification.m_checkAtStartup);
            ASSERT_TRUE(ClickPageElement(notification, "chkAutoCheckForUpdates"));
            EXPECT_TRUE(notification.m_checkAtStartup) << "the box";
            ASSERT_TRUE(ClickPageElement(notification, "btnClose"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !notification.IsWindow(); }, test_waits::kWaitMs))
                << "Close";
        },
        [&](CSettingsDlg& settings) {
            EXPECT_EQ(QApplication::activeModalWidget(), &settings) << "Settings is the modal window again";
        });
    ASSERT_FALSE(launcher->launched.empty());
    EXPECT_EQ(launcher->launched.back().back(), kUpdateLink);
    EXPECT_NE(ReadFile(m_user.UserSettingsFile()).find("\"CheckUpdatesOnStartUp\" : 1"), std::string::npos)
        << ReadFile(m_user.UserSettingsFile());

    // The close box ends it as well: the window system's close reaches the window, which is not
    // blocked (Qt drops a blocked window's close request), as the window's own close.
    CheckNowFromSettings(
        frame,
        [&](CHTMCheckForUpdateDlg& notification) {
            EXPECT_EQ(QApplication::activeModalWidget(), notification.m_hwnd.data());
            QWindow* window = notification.m_hwnd->windowHandle();
            ASSERT_NE(window, nullptr);
            window->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !notification.IsWindow(); }, test_waits::kWaitMs))
                << "close box";
        },
        [](CSettingsDlg&) {});
    EXPECT_EQ(m_service.Requests(), 2);
    app.ExitInstance();
}

// The box ticked in the notification is the user's newest answer: Settings shows it when the check
// returns, and OK keeps it instead of writing back the state Settings opened with.
TEST_F(UpdateOverSettingsTest, TheNotificationsAnswerOutlastsSettingsOk) {
    CZephraApp app(m_user.Options(m_machine));
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
    CheckNowFromSettings(
        frame,
        [&](CHTMCheckForUpdateDlg& notification) {
            ASSERT_FALSE(notification.m_checkAtStartup) << "the installation switches the check off";
            ASSERT_TRUE(ClickPageElement(notification, "chkAutoCheckForUpdates"));
            ASSERT_TRUE(ClickPageElement(notification, "btnClose"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !notification.IsWindow(); }, test_waits::kWaitMs))
                << "Close";
        },
        [&](CSettingsDlg& settings) { EXPECT_TRUE(settings.StartupCheck().isChecked()); },
        /*confirm=*/true);
    EXPECT_NE(ReadFile(m_user.UserSettingsFile()).find("\"CheckUpdatesOnStartUp\" : 1"), std::string::npos)
        << ReadFile(m_user.UserSettingsFile());
    app.ExitInstance();
}

// Check Now with a service that refuses the connection, and with an address the installation names
// but the program refuses: the message says that the check could not be completed and why, never
// that no updates were found or that no address is configured.
TEST_F(UpdateOverSettingsTest, CheckNowThatCannotAskTheServiceSaysWhy) {
    struct Case {
        const char* name;
        std::string address;
        const char* reason;
    };
    const Case cases[] = {
        {"refused connection", "\"127.0.0.1:1\"", "No connection to the update service at 127.0.0.1:1: "},
        {"refused address", "\"updates example org\"",
         "The update address \"updates example org\" of the machine settings is refused: not a plain host "
         "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstallation::WriteMachineSettings(m_machine, CInstallation::Get().DataFolder(),
                                            {{"CheckUpdateUrl", c.address}, {"DisableUpdateCheck", "1"}});
        CZephraApp app(m_user.Options(m_machine));
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
        QString told;
        widget_test::OnNextModal([&](QWidget* modal) {
            auto* settings = qobject_cast<CSettingsDlg*>(modal);
            ASSERT_NE(settings, nullptr);
            // The windows keep taking events while the check waits: the message is looked for as such.
            widget_test::OnNextWindow<QMessageBox>(
                [] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return box != nullptr && box->isVisible() ? box : nullptr;
                },
                [&](QMessageBox* box) {
                    told = box->text();
                    QTest::keyClick(box, Qt::Key_Escape);
                },
                "message of Check Now");
            QTest::mouseClick(&settings->CheckNowButton(), Qt::LeftButton);
            settings->reject();
        });
        QTest::mouseClick(FileButton(frame.LeftForm(), "Settings..."), Qt::LeftButton);
        EXPECT_TRUE(told.startsWith("The check for updates could not be completed.")) << told.toStdString();
        EXPECT_TRUE(told.contains(c.reason)) << told.toStdString();
        app.ExitInstance();
        CSODefDBReader::Instance().Close();
    }
}

}  // namespace
}  // namespace startup_test
