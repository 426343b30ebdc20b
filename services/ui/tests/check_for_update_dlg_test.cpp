#include "services/ui/check_for_update_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "htmlui/testing/dialog_fixture.h"
#include "htmlui/window_frame.h"
#include "platform/htmlengine/testing/page_image.h"
#include "services/testing/update_server_fixture.h"
#include "services/ui/tests/service_dialog_fixture.h"
#include "testing/event_loop_waits.h"
#include "testing/test_waits.h"

static ::testing::Environment* const widgetEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetTestEnvironment);

namespace {

// The check's user interface with the program's notification, driven by the test once it shows.
class DrivenUi : public ICheckForUpdateUi {
public:
    std::function<void(CHTMCheckForUpdateDlg&)> drive;  // what the user does
    int dismissQuestions = 0;
    bool dismissAnswer = false;
    int noUpdatesMessages = 0;
    int noAddressMessages = 0;
    int shown = 0;

    // The program's view; the test acts only once the notification runs.
    class View : public CCheckForUpdateView {
    public:
        explicit View(DrivenUi& ui) : CCheckForUpdateView(nullptr, nullptr), m_ui(ui) {
            Dialog().m_confirmDismiss = [this](QWidget*) {
                ++m_ui.dismissQuestions;
                return m_ui.dismissAnswer;
            };
        }
        bool RunModal() override {
            CHTMCheckForUpdateDlg& dialog = Dialog();
            WhenShown(dialog, [this, &dialog] {
                ++m_ui.shown;
                if (m_ui.drive) {
                    m_ui.drive(dialog);
                }
                if (dialog.IsWindow()) {
                    dialog.EndDialog(1);  // whatever the test left open
                }
            });
            return CCheckForUpdateView::RunModal();
        }

    private:
        DrivenUi& m_ui;
    };

    std::unique_ptr<ICheckForUpdateView> CreateView() override { return std::make_unique<View>(*this); }
    void ShowNoUpdatesFound() override { ++noUpdatesMessages; }
    void ShowNoUpdateAddress() override { ++noAddressMessages; }
    void ShowCheckFailed(const std::string&) override { ++failedMessages; }
    int failedMessages = 0;
};

// The element's text with the non-breaking blanks of the escaped page text as plain blanks.
std::string TextOf(CHTMCheckForUpdateDlg& dialog, const std::string& id) {
    std::string text = PageElement(dialog, id).GetText();
    for (std::size_t at = text.find("\xC2\xA0"); at != std::string::npos; at = text.find("\xC2\xA0", at)) {
        text.replace(at, 2, " ");
    }
    return text;
}

class UpdateDialogTest : public UpdateServerTest {
protected:
    void SetUp() override {
        UpdateServerTest::SetUp();
        if (HasFatalFailure()) {
            return;  // the fixture could not be set up: its failure says why, and the test is skipped
        }
        SetWorkAreaSource(&m_workArea);
    }
    void TearDown() override {
        SetWorkAreaSource(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UpdateServerTest::TearDown();
    }
    void Check(bool manual) { CheckForUpdates(manual, "3.2.0.8", "3.012.4", m_ui); }

    FixedWorkArea m_workArea;
    DrivenUi m_ui;
};

bool RowShown(CHTMCheckForUpdateDlg& dialog, const std::string& id) {
    return PageElement(dialog, id).IsShown();
}

// The rows shown follow the offers, and the window is as high as its page with them: a row more
// makes it a row (22 dip and 5 between) higher.
TEST_F(UpdateDialogTest, RowsAndWindowHeightFollowTheOffers) {
    struct Case {
        const char* name;
        std::string answer;
        bool updateRow;
        bool upgradeRow;
    };
    const Case cases[] = {
        {"both", OfferAnswer(true, true, 1, true, true, 1), true, true},
        {"upgrade only", OfferAnswer(false, false, 0, true, true, 1), false, true},
        {"update only", OfferAnswer(true, true, 1, false, false, 0), true, false},
    };
    std::vector<int> heights;
    int rowHeight = 0;
    for (const Case& c : cases) {
        Answer(29, c.answer);
        bool checked = false;
        m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
            checked = true;
            EXPECT_EQ(RowShown(dialog, "divUpdateRow"), c.updateRow) << c.name;
            EXPECT_EQ(RowShown(dialog, "divUpgradeRow"), c.upgradeRow) << c.name;
            EXPECT_FALSE(RowShown(dialog, "divLibraryUpdateRow")) << c.name;
            EXPECT_EQ(dialog.m_hwnd->size(), QSize(dialog.DipToPixels(420), dialog.PageHeight())) << c.name;
            heights.push_back(dialog.m_hwnd->height());
            rowHeight = dialog.DipToPixels(22 + 5);
            if (c.upgradeRow) {
                EXPECT_EQ(TextOf(dialog, "divUpgradeText"), "A free upgrade is available:");
                EXPECT_EQ(TextOf(dialog, "divUpgradeName"), "Zephra 4");
            }
            if (c.updateRow) {
                EXPECT_EQ(TextOf(dialog, "divUpdateText"), "A free update is available:");
            }
            SavePagePicture(dialog,
                            std::string("update_") + (c.updateRow ? "u" : "") + (c.upgradeRow ? "g" : ""));
        };
        Check(false);
        EXPECT_TRUE(checked) << c.name;
    }
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_EQ(heights[0] - heights[1], rowHeight);
    EXPECT_EQ(heights[1], heights[2]);
}

TEST_F(UpdateDialogTest, LibraryUpdateShowsInTheUpdateRowAndOpensItsLink) {
    Answer(75002, R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":true,"UpdateActive":true,
        "UpdateName":"Library 013","UpdateUrl":"https://example.org/lib","UpdateDate":5},
        "UpgradeResult":{"UpgradeAvailable":true,"UpgradeActive":true,"UpgradeName":"ignored"}}})");
    m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
        EXPECT_EQ(TextOf(dialog, "divUpdateText"), "A free library update is available:");
        EXPECT_EQ(TextOf(dialog, "divUpdateName"), "Library 013");
        EXPECT_FALSE(RowShown(dialog, "divUpgradeRow")) << "the library query shows no upgrade";
        EXPECT_TRUE(ClickElement(dialog, dialog.m_viewUpdate.Element()));
        EXPECT_TRUE(dialog.IsWindow()) << "View keeps the dialog open";
        SavePagePicture(dialog, "update_library");
    };
    Check(true);
    EXPECT_EQ(m_launcher->Launched(), std::vector<std::string>{"https://example.org/lib"});
    EXPECT_EQ(m_ui.noUpdatesMessages, 0);
}

// A View that the desktop cannot open is told, with the desktop's reason; the notification stays.
TEST_F(UpdateDialogTest, AnOfferTheDesktopCannotOpenIsTold) {
    Answer(29, OfferAnswer(true, true, 1, false, false, 0));
    const std::string cause = "xdg-open has no method available to open it (exit status 3).";
    m_launcher->FailWith(cause);
    std::vector<std::string> told;
    shell::GetShellOpener().SetTeller([&told](const std::string& text) { told.push_back(text); });
    m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
        EXPECT_TRUE(ClickElement(dialog, dialog.m_viewUpdate.Element()));
        EXPECT_TRUE(dialog.IsWindow()) << "the notification stays";
    };
    Check(true);
    EXPECT_EQ(m_launcher->Launched(), std::vector<std::string>{"https://example.org/update"});
    EXPECT_EQ(told, std::vector<std::string>{
                        "Can not open the web page of the offer:\nhttps://example.org/update\n\n" + cause});
}

TEST_F(UpdateDialogTest, ManualCheckHasNoDismissAndCloseTakesItsPlace) {
    Answer(29, OfferAnswer(true, true, 1, true, true, 1));
    m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
        EXPECT_FALSE(dialog.m_dismiss.Element().IsShown());
        EXPECT_EQ(dialog.m_close.Element().GetStyle("margin-left"), "104px");
        SavePagePicture(dialog, "update_manual");
        EXPECT_TRUE(ClickElement(dialog, dialog.m_close.Element()));
    };
    Check(true);
    EXPECT_EQ(m_ui.shown, 1);
}

// By the keyboard: Tab reaches the box past the View button, Space unticks it, Esc closes the
// notification; the box's state is stored as when Close is clicked.
TEST_F(UpdateDialogTest, KeysReachTheBoxAndEscCloses) {
    Answer(29, OfferAnswer(true, true, 1, false, false, 0));
    std::string focused;
    m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
        QWidget* window = dialog.m_hwnd.data();
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        focused = dialog.Page()->Focus() ? dialog.Page()->Focus()->Tag() : "";
        QTest::keyClick(window, Qt::Key_Space);
        EXPECT_FALSE(dialog.m_checkAtStartup);
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsWindow(); }, test_waits::kWaitMs)) << "Esc";
    };
    Check(false);
    EXPECT_EQ(focused, "input");
    EXPECT_EQ(m_settings.UserNumber("CheckUpdatesOnStartUp"), 0u);
}

// What the window shows of the element: the screen's copy of the window (what was last painted and
// flushed, not a fresh rendering), cut to the element's box.
QImage OnScreen(CHTMCheckForUpdateDlg& dialog, const CHTMElement& element) {
    const QRect box = dialog.Page()->BorderBox(*element.Element()).value_or(QRect());
    QWidget* window = dialog.m_hwnd.data();
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .copy(box)
        .convertToFormat(QImage::Format_RGB32);
}

// The page's own picture of the element in its present state.
QImage AsRendered(CHTMCheckForUpdateDlg& dialog, const CHTMElement& element) {
    const QRect box = dialog.Page()->BorderBox(*element.Element()).value_or(QRect());
    return htmlengine::PaintPageImage(*dialog.Page()).copy(box).convertToFormat(QImage::Format_RGB32);
}

// Space on the focused box shows its new tick at once: the window is repainted although reading
// the box's state laid the page out before the window looked at it.
TEST_F(UpdateDialogTest, SpaceOnTheBoxIsPaintedAtOnce) {
    Answer(29, OfferAnswer(true, true, 1, false, false, 0));
    m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
        QWidget* window = dialog.m_hwnd.data();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test_waits::kWaitMs));
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        const CHTMElement box = dialog.m_autoCheck.m_input;
        ASSERT_EQ(dialog.Page()->Focus(), box.Element());
        // A paint the key asked for is due at once: done once the timers due shortly have run.
        ASSERT_TRUE(event_loop::RunTimersDueWithin(50));
        const QImage ticked = OnScreen(dialog, box);
        ASSERT_FALSE(ticked.isNull());
        EXPECT_TRUE(ticked == AsRendered(dialog, box)) << "the window shows the box as the page has it";
        for (const bool checked : {false, true}) {
            QTest::keyClick(window, Qt::Key_Space);
            EXPECT_EQ(dialog.m_checkAtStartup, checked);
            ASSERT_TRUE(event_loop::RunTimersDueWithin(50));
            const QImage shown = OnScreen(dialog, box);
            EXPECT_TRUE(shown == AsRendered(dialog, box))
                << "the window shows the tick after Space to " << checked;
            EXPECT_EQ(shown == ticked, checked) << "the box looks ticked only while it is";
        }
    };
    Check(false);
    EXPECT_EQ(m_ui.shown, 1);
}

TEST_F(UpdateDialogTest, UntickingTheBoxStopsTheNextStartupCheck) {
    Answer(29, OfferAnswer(true, true, 1, false, false, 0));
    m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
        EXPECT_TRUE(dialog.m_autoCheck.m_checked);
        EXPECT_TRUE(ClickElement(dialog, dialog.m_autoCheck.m_label));
        EXPECT_FALSE(dialog.m_checkAtStartup);
        EXPECT_TRUE(ClickElement(dialog, dialog.m_close.Element()));
    };
    Check(false);
    EXPECT_EQ(m_settings.UserNumber("CheckUpdatesOnStartUp"), 0u);
    Hv::Http::GetUpdateManager() = Hv::Http::CHvAutomaticUpdateManager();  // the next start
    ClearRequests();
    Check(false);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(m_ui.shown, 1);
}

TEST_F(UpdateDialogTest, DismissAsksFirstAndNoKeepsEverything) {
    Answer(29, OfferAnswer(true, true, 1, false, false, 0));
    bool openAfterNo = false;
    m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
        m_ui.dismissAnswer = false;
        EXPECT_TRUE(ClickElement(dialog, dialog.m_dismiss.Element()));
        openAfterNo = dialog.IsWindow() && dialog.m_hwnd->isVisible();
    };
    Check(false);
    EXPECT_EQ(m_ui.dismissQuestions, 1);
    EXPECT_TRUE(openAfterNo);
    EXPECT_FALSE(m_settings.UserNumber("DismissedUpdates").has_value());

    m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
        m_ui.dismissAnswer = true;
        EXPECT_TRUE(ClickElement(dialog, dialog.m_dismiss.Element()));
    };
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    Check(false);
    EXPECT_EQ(m_ui.dismissQuestions, 2);
    ASSERT_TRUE(m_settings.UserNumber("DismissedUpdates").has_value());
    EXPECT_GE(*m_settings.UserNumber("DismissedUpdates"), before);
}

TEST_F(UpdateDialogTest, NamesShowAsTextAndOnlyWebLinksOpen) {
    Answer(29, R"({"CheckForUpdatesResult":{"UpdateResult":{"UpdateAvailable":true,"UpdateActive":true,
        "UpdateName":"<b>x</b>","UpdateUrl":"https://example.org/u"},"UpgradeResult":{"UpgradeAvailable":true,
        "UpgradeActive":true,"UpgradeName":"<img src=x onerror=y>","UpgradeKestUrl":"javascript:x"}}})");
    m_ui.drive = [&](CHTMCheckForUpdateDlg& dialog) {
        CHTMElement name = PageElement(dialog, "divUpdateName");
        EXPECT_EQ(TextOf(dialog, "divUpdateName"), "<b>x</b>");
        EXPECT_TRUE(name.FindFirst("b").IsEmpty());
        EXPECT_TRUE(PageElement(dialog, "divUpgradeName").FindFirst("img").IsEmpty());
        SavePagePicture(dialog, "update_literal_names");
        EXPECT_TRUE(ClickElement(dialog, dialog.m_viewUpgrade.Element()));
        EXPECT_TRUE(ClickElement(dialog, dialog.m_viewUpdate.Element()));
    };
    Check(true);
    EXPECT_EQ(m_launcher->Launched(), std::vector<std::string>{"https://example.org/u"});
}

// The boxes of a manual check are at least as wide as their caption needs in the title bar.
TEST(UpdateMessageBoxes, AreAsWideAsTheirCaption) {
    CCheckForUpdateUi ui(nullptr, nullptr);
    const std::function<void()> shows[] = {[&ui] { ui.ShowNoUpdatesFound(); },
                                           [&ui] { ui.ShowNoUpdateAddress(); }};
    for (const auto& show : shows) {
        int width = 0;
        int needed = 0;
        QString caption;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible()) {
                watch.stop();
                caption = box->windowTitle();
                width = box->width();
                needed = WidthForWindowTitle(caption, box);
                box->accept();
            }
        });
        watch.start();
        show();
        EXPECT_EQ(caption, "Automatic Updates Notification");
        EXPECT_GT(needed, 0);
        EXPECT_GE(width, needed);
    }
}

}  // namespace
