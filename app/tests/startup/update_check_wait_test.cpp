// The update check never freezes the program's windows: while it waits for a service that answers
// one byte a second, the main window keeps painting, the start-up check says so in the status bar,
// "Check Now" shows its progress with a Cancel that ends the check, and a quit ends the wait.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/settings_dialog.h"
#include "app/status_bar.h"
#include "app/tests/startup/startup_test_support.h"
#include "app/tests/startup/update_service_support.h"
#include "document/zephra_doc.h"
#include "services/ui/update_check_wait.h"
#include "testing/event_loop_waits.h"

namespace startup_test {
namespace {

// Asks a window to repaint every 20 ms and notes when it paints: a window whose event loop stands
// still paints no more, however often it is asked. The tests wait for paints to come; how long the
// window goes without one is a figure for a benchmark, not a bound for a test.
class CPaintWatch : public QObject {
public:
    explicit CPaintWatch(QWidget* window) : m_window(window) {
        window->installEventFilter(this);
        m_ask.setInterval(20);
        connect(&m_ask, &QTimer::timeout, this, [this] {
            if (m_window) {
                m_window->update();
            }
        });
        m_ask.start();
    }
    ~CPaintWatch() override {
        if (m_window) {
            m_window->removeEventFilter(this);
        }
    }
    int Paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Paint) {
            ++m_paints;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QTimer m_ask;
    int m_paints = 0;
};

// The paints a window makes while the check waits before the test acts: enough to show that the
// event loop turns, however slowly the machine runs it.
constexpr int kPaintsWhileWaiting = 5;

class UpdateCheckWaitTest : public CInstalledProgramTest {
protected:
    void SetUp() override {
        CInstalledProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(m_service.Ok()) << "openssl could not make a certificate";
        m_service.TrustInThisProcess();
        m_service.AnswerSlowly();
        m_machine = m_user.Root() / "machine.json";
    }

    CUpdateService m_service;
    std::filesystem::path m_machine;
};

// The start-up check waits on the slow service with the main window painting and "Checking for
// updates..." in its status bar, the splash already gone; Settings opened meanwhile offers no "Check
// Now" until the check has ended. A quit during the wait ends the start-up there.
TEST_F(UpdateCheckWaitTest, StartUpCheckKeepsTheMainWindowPaintingAndAQuitEndsIt) {
    CInstallation::WriteMachineSettings(m_machine, CInstallation::Get().DataFolder(),
                                        m_service.MachineValues(true));
    SZephraAppOptions options = m_user.Options(m_machine);
    options.launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    CZephraApp* program = nullptr;
    std::unique_ptr<CPaintWatch> paints;
    QTimer watch;
    int paintsBefore = -1;  // the paints when the service had the request
    bool quit = false;
    QString status;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    bool splashShown = true;
    std::unique_ptr<CSettingsDlg> settings;
    bool checkNowDuringTheCheck = true;
    options.onStage = [&](const std::string& stage) {
        if (stage != "frame") {
            return;
        }
        paints = std::make_unique<CPaintWatch>(program->MainFrame());
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (paintsBefore < 0 && m_service.Requests() > 0) {
                paintsBefore = paints->Paints();
            }
            if (paintsBefore >= 0 && !quit && paints->Paints() - paintsBefore >= kPaintsWhileWaiting) {
                status = program->MainFrame()->StatusBar().currentMessage();
                splashShown = program->Splash() != nullptr;
                settings = std::make_unique<CSettingsDlg>(*program->Document());
                checkNowDuringTheCheck = settings->CheckNowButton().isEnabled();
                cursor = QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape()
                                                                   : Qt::ArrowCursor;
                quit = true;
                program->RequestQuit();
            }
        });
        watch.start();
    };
    CZephraApp app(std::move(options));
    program = &app;
    const bool started = app.InitInstance();
    watch.stop();

    EXPECT_FALSE(started) << "the quit during the wait ended the start-up";
    EXPECT_EQ(app.ExitCode(), 0);
    ASSERT_GE(paintsBefore, 0) << "the start-up asked the service";
    ASSERT_TRUE(quit) << "the main window painted " << paints->Paints() - paintsBefore
                      << " times while the check waited, not " << kPaintsWhileWaiting;
    EXPECT_EQ(status, QString::fromLatin1(kCheckingForUpdatesText));
    EXPECT_EQ(cursor, Qt::BusyCursor);
    EXPECT_FALSE(splashShown) << "the splash went when the main window was ready";
    EXPECT_FALSE(checkNowDuringTheCheck);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->CheckNowButton().isEnabled()) << "the check has ended";
    settings.reset();
    EXPECT_EQ(m_service.Requests(), 1);
    paints.reset();
}

// "Check Now" shows "Checking for updates..." with Cancel while the main window keeps painting;
// Cancel ends the check at once, and nothing is told: not that nothing was found, nor a failure.
TEST_F(UpdateCheckWaitTest, CheckNowShowsItsWorkAndCancelEndsIt) {
    CInstallation::WriteMachineSettings(m_machine, CInstallation::Get().DataFolder(),
                                        m_service.MachineValues(false));
    CZephraApp app(m_user.Options(m_machine));
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
    CPaintWatch paints(&frame);

    QString label;
    bool hasCancel = false;
    int paintsShown = -1;      // the paints when the progress showed
    int paintsCancelled = -1;  // ... when Cancel was pressed
    // Any message the check shows is counted and answered, so that the test goes on.
    int told = 0;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&told] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible()) {
                ++told;
                window->close();
            }
        }
    });
    answer.start();
    widget_test::OnNextModal([&](QWidget* modal) {
        auto* settings = qobject_cast<CSettingsDlg*>(modal);
        ASSERT_NE(settings, nullptr);
        widget_test::OnNextWindow<QProgressDialog>(
            [] {
                auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                return progress != nullptr && progress->isVisible() ? progress : nullptr;
            },
            [&](QProgressDialog* progress) {
                paintsShown = paints.Paints();
                label = progress->labelText();
                QPointer<QPushButton> cancel;
                for (QPushButton* button : progress->findChildren<QPushButton*>()) {
                    if (button->isVisible() && button->text().remove('&') == "Cancel") {
                        cancel = button;
                    }
                }
                hasCancel = cancel != nullptr;
                // The user looks at the progress while the check's own event loop runs and the main
                // window paints, and presses Cancel.
                auto* look = new QTimer(progress);
                look->setInterval(10);
                QObject::connect(look, &QTimer::timeout,
                                 [&paints, &paintsShown, &paintsCancelled, cancel, look] {
                                     if (paints.Paints() - paintsShown < kPaintsWhileWaiting) {
                                         return;
                                     }
                                     look->deleteLater();
                                     look->stop();
                                     paintsCancelled = paints.Paints();
                                     if (cancel) {
                                         QTest::mouseClick(cancel, Qt::LeftButton);
                                     }
                                 });
                look->start();
            },
            "progress of Check Now");
        QTest::mouseClick(&settings->CheckNowButton(), Qt::LeftButton);
        EXPECT_TRUE(settings->isVisible()) << "Settings stays open";
        ASSERT_TRUE(event_loop::RunTimersDueWithin(100));  // a message the check would show
        settings->reject();
    });
    QAbstractButton* settingsButton = widget_test::ButtonWithText(&frame.LeftForm(), "Settings...");
    ASSERT_NE(settingsButton, nullptr);
    QTest::mouseClick(settingsButton, Qt::LeftButton);
    answer.stop();

    ASSERT_GE(paintsShown, 0) << "no progress window showed";
    EXPECT_EQ(label, QString::fromLatin1(kCheckingForUpdatesText));
    EXPECT_TRUE(hasCancel);
    EXPECT_GE(paintsCancelled, 0) << "the main window painted " << paints.Paints() - paintsShown
                                  << " times while the check waited, not " << kPaintsWhileWaiting;
    EXPECT_EQ(told, 0) << "a cancelled check tells nothing";
    EXPECT_EQ(m_service.Requests(), 1) << "the library is not asked after a cancel";
    app.ExitInstance();
}

}  // namespace
}  // namespace startup_test
