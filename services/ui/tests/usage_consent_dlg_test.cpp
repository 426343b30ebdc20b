#include "services/ui/usage_consent_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "htmlui/testing/dialog_fixture.h"
#include "htmlui/window_frame.h"
#include "platform/htmlengine/testing/page_image.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/testing/launcher_scope.h"
#include "services/help.h"
#include "services/testing/help_clock.h"
#include "services/testing/peers.h"
#include "services/testing/settings_fixture.h"
#include "services/ui/tests/service_dialog_fixture.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace {

// Records what the dialog asks the desktop to open.
class RecordingLauncher : public shell::ILauncher {
public:
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler) override {
        launched.push_back(argv.back());
        if (!failure.empty()) {
            return {shell::SLaunch::EOutcome::kFailed, failure};
        }
        return {};
    }
    const std::vector<std::string>& Launched() const { return launched; }
    std::string failure;  // why the desktop cannot open anything; "" when it can

private:
    std::vector<std::string> launched;
};

// The consent dialog that RunUsageConsentDialog makes: the newest listed dialog.
CHTMDialog& NewestDialog() {
    return *CHTMDialog::Dialogs().back();
}

// Every test runs on in-memory settings: what the dialog stores never reaches a settings file.
class ConsentDialogTest : public ::testing::Test {
protected:
    ConsentDialogTest() { SetWorkAreaSource(&m_workArea); }
    ~ConsentDialogTest() override {
        SetWorkAreaSource(nullptr);
        SetCurrentHtmlResourceModule(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Runs the dialog; `user` acts once it shows.
    int Run(const std::function<void(CHvsUsageDialog&)>& user) {
        CHvsUsageDialog dialog(nullptr);
        WhenShown(dialog, [&] { user(dialog); });
        return dialog.DoModal(nullptr);
    }

    InMemorySettings m_settings;
    FixedWorkArea m_workArea;
};

TEST_F(ConsentDialogTest, PageShowsTheProductAndFitsTheWindow) {
    Run([](CHvsUsageDialog& dialog) {
        EXPECT_EQ(PageElement(dialog, "TXT1").GetText(), "Help Improve the Zephra Product Experience");
        EXPECT_NE(PageElement(dialog, "TXT4").GetText().find("make Zephra even better"), std::string::npos);
        EXPECT_EQ(dialog.m_pageText.find("<["), std::string::npos);
        EXPECT_EQ(dialog.m_hwnd->windowTitle(), "Harvane Product Improvment Program");
        EXPECT_FALSE(dialog.m_hwnd->windowFlags() & Qt::WindowCloseButtonHint) << "no close button";
        EXPECT_FALSE(dialog.m_hwnd->windowIcon().isNull());
        const QSize size = dialog.m_hwnd->size();
        EXPECT_EQ(size, QSize(dialog.DipToPixels(660), dialog.PageHeight())) << "as high as its page";
        htmlengine::HtmlPage& page = *dialog.Page();
        EXPECT_LE(page.ContentHeight(), size.height());
        EXPECT_LE(page.ContentWidth(), size.width());
        std::optional<QRect> footer = page.BorderBox(*PageElement(dialog, "divFooter").Element());
        ASSERT_TRUE(footer.has_value());
        EXPECT_LE(footer->bottom(), size.height()) << "the footer is inside the window";
        EXPECT_TRUE(CHTMElement::GetRootElement(dialog.Page()).FindFirst("[name='yesno']:checked").IsEmpty())
            << "no choice is made for the user";
        SavePagePicture(dialog, "usage_consent");
        dialog.EndDialog(1);
    });
}

// The screens of 1024x768 and 1280x720 at 100, 125 and 150 % (in layout pixels): the window, its
// frame included, stays on the screen and is as high as its page; where the page with the frame is
// higher than the screen, the page is laid out closer and shows its buttons and footer whole.
TEST_F(ConsentDialogTest, OnEveryScreenTheWholePageShowsOnTheScreen) {
    for (const QSize& size : kSmallScreens) {
        const QRect screen(QPoint(0, 0), size);
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        m_workArea.work = m_workArea.desktop = screen;
        Run([&screen](CHvsUsageDialog& dialog) {
            const QMargins frame = WindowFrameMargins(dialog.m_hwnd);
            const QRect window = dialog.m_hwnd->geometry();
            EXPECT_TRUE(screen.contains(window.marginsAdded(frame)))
                << window.x() << "," << window.y() << " " << window.width() << "x" << window.height()
                << " in a frame of " << frame.left() << " " << frame.top() << " " << frame.right() << " "
                << frame.bottom();
            EXPECT_EQ(window.height(), dialog.PageHeight());
            htmlengine::HtmlPage& page = *dialog.Page();
            for (const char* id : {"btnOk", "btnLater", "NO", "divFooter"}) {
                const std::optional<QRect> box = page.BorderBox(*PageElement(dialog, id).Element());
                ASSERT_TRUE(box.has_value()) << id;
                EXPECT_LE(box->bottom(), window.height()) << id << " is below the window's bottom";
            }
            SavePagePicture(dialog, "usage_consent_" + std::to_string(screen.height()));
            dialog.EndDialog(1);
        });
    }
}

TEST_F(ConsentDialogTest, FrameShowsItsBorderOnEverySide) {
    Run([](CHvsUsageDialog& dialog) {
        htmlengine::HtmlPage& page = *dialog.Page();
        const std::optional<QRect> body =
            page.BorderBox(*CHTMElement::GetRootElement(&page).FindFirst("body").Element());
        const std::optional<QRect> frame = page.BorderBox(*PageElement(dialog, "divFrame").Element());
        ASSERT_TRUE(body.has_value() && frame.has_value());
        // The body clips what it holds at its content box: 20 dip padding left and right.
        const QRect content = body->adjusted(dialog.DipToPixels(20), 0, -dialog.DipToPixels(20), 0);
        EXPECT_GE(frame->left(), content.left());
        EXPECT_LE(frame->right(), content.right());
        const QImage picture = htmlengine::PaintPageImage(page);
        const QRgb border = qRgb(0x9A, 0xA9, 0xB0);
        const int middle = frame->center().y();
        EXPECT_EQ(picture.pixel(frame->left(), middle), border) << "left border";
        EXPECT_EQ(picture.pixel(frame->right(), middle), border) << "right border";
        dialog.EndDialog(1);
    });
}

TEST_F(ConsentDialogTest, ButtonsAndChoicesGiveTheResults) {
    struct Case {
        const char* name;
        const char* choice;  // element to click first, or null
        const char* button;  // null: the window is closed by the system
        int result;
    };
    const Case cases[] = {
        {"yes then OK", "YES", "btnOk", kConsentAnswerYes},
        {"no then OK", "NO", "btnOk", kConsentAnswerNo},
        {"OK without a choice", nullptr, "btnOk", kConsentAnswerNo},
        {"yes then later", "YES", "btnLater", kConsentAnswerLater},
        {"closed by the system", "YES", nullptr, kConsentAnswerLater},
    };
    for (const Case& c : cases) {
        const int result = Run([&](CHvsUsageDialog& dialog) {
            if (c.choice) {
                EXPECT_TRUE(ClickElement(dialog, PageElement(dialog, c.choice))) << c.name;
            }
            if (c.button) {
                EXPECT_TRUE(ClickElement(dialog, PageElement(dialog, c.button))) << c.name;
            }
            if (dialog.IsWindow()) {
                dialog.m_hwnd->close();
            }
        });
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// "More Information..." opens the installed help page about usage data and leaves the question
// open; an installation without that page does not show the link.
TEST_F(ConsentDialogTest, MoreInformationOpensTheInstalledHelpPageOrIsNotShown) {
    const CHelpTestClock helpClock;  // the click is taken however soon after the tests' start it comes
    CTempFolder data;
    m_settings.SetMachineText("DataPath", data.Path().string());
    const std::filesystem::path page = data.Path() / "Help/Zephra/usage-data.html";
    auto launcher = std::make_shared<RecordingLauncher>();
    const shell_testing::CLauncherScope recording(launcher);
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        if (installed) {
            std::filesystem::create_directories(page.parent_path());
            std::ofstream(page.parent_path() / "topics.map") << "110 usage-data.html\n";
            std::ofstream(page) << "<p>What is counted</p>";
        }
        const int result = Run([&](CHvsUsageDialog& dialog) {
            const CHTMElement link = PageElement(dialog, "btnMoreInfo");
            EXPECT_EQ(dialog.Page()->IsVisible(*link.Element()), installed);
            if (installed) {
                EXPECT_TRUE(ClickElement(dialog, link));
                EXPECT_TRUE(dialog.IsWindow()) << "the question stays";
            }
            dialog.m_hwnd->close();
        });
        EXPECT_EQ(result, kConsentAnswerLater);
    }
    ASSERT_EQ(launcher->Launched().size(), 1u);
    EXPECT_EQ(launcher->Launched()[0], std::filesystem::canonical(page).string());
}

// "More Information..." that the desktop cannot open is told with the desktop's reason (in the
// program's message box, which the help prompt is there); the question stays.
TEST_F(ConsentDialogTest, MoreInformationTheDesktopCannotOpenIsTold) {
    class RecordingPrompt : public IMessagePrompt {
    public:
        void ShowWarning(const std::string& text) override { messages.push_back(text); }
        std::vector<std::string> messages;
    } prompt;
    const CHelpTestClock helpClock;
    CTempFolder data;
    m_settings.SetMachineText("DataPath", data.Path().string());
    const std::filesystem::path page = data.Path() / "Help/Zephra/usage-data.html";
    std::filesystem::create_directories(page.parent_path());
    std::ofstream(page.parent_path() / "topics.map") << "110 usage-data.html\n";
    std::ofstream(page) << "<p>What is counted</p>";
    auto launcher = std::make_shared<RecordingLauncher>();
    launcher->failure = "xdg-open has no method available to open it (exit status 3).";
    shell::GetShellOpener().SetLauncher(launcher);
    SetHelpPrompt(&prompt);
    const int result = Run([&](CHvsUsageDialog& dialog) {
        EXPECT_TRUE(ClickElement(dialog, PageElement(dialog, "btnMoreInfo")));
        EXPECT_TRUE(dialog.IsWindow()) << "the question stays";
        dialog.m_hwnd->close();
    });
    SetHelpPrompt(nullptr);
    shell::GetShellOpener().SetLauncher(std::make_shared<shell::SpawnLauncher>());
    EXPECT_EQ(result, kConsentAnswerLater);
    EXPECT_EQ(prompt.messages,
              std::vector<std::string>{"Can not open help file:\n" + data.Path().string() +
                                       "/Help/Zephra/usage-data.html\n\n" + launcher->failure});
}

// Esc is "Remind Me Later", whatever is chosen: the question comes again.
TEST_F(ConsentDialogTest, EscapeRemindsLater) {
    const int result = Run([&](CHvsUsageDialog& dialog) {
        EXPECT_TRUE(ClickElement(dialog, PageElement(dialog, "YES")));
        QTest::keyClick(dialog.m_hwnd.data(), Qt::Key_Escape);
        if (!QTest::qWaitFor([&] { return !dialog.IsWindow(); }, test_waits::kWaitMs)) {
            ADD_FAILURE() << "Esc left the question open";
            dialog.m_hwnd->close();
        }
    });
    EXPECT_EQ(result, kConsentAnswerLater);
}

TEST_F(ConsentDialogTest, PageThatDoesNotLoadDecidesNothing) {
    MapResources resources;
    resources.items["HTM_DLG_USAGEREPORTREGISTER.HTML"] = "";
    SetCurrentHtmlResourceModule(&resources);
    CHvsUsageDialog dialog(nullptr);
    QTimer::singleShot(50, &test_scope::Owner(), [&] {
        if (dialog.IsWindow()) {
            dialog.m_hwnd->close();
        }
    });
    EXPECT_EQ(dialog.DoModal(nullptr), kConsentAnswerLater);
}

TEST_F(ConsentDialogTest, ClosingTheConsentWindowStoresNothing) {
    CHvsUsageReportManager manager;
    SetUsageConsentDialog(RunUsageConsentDialog);
    QTimer::singleShot(0, &test_scope::Owner(),
                       [&] { WhenShown(NewestDialog(), [&] { NewestDialog().m_hwnd->close(); }); });
    EXPECT_TRUE(manager.CheckConsent(nullptr));
    SetUsageConsentDialog(nullptr);
    EXPECT_FALSE(SUsageManagerPeer::IsCollecting(manager));
    EXPECT_FALSE(m_settings.UserNumber("HVCOLLECTUSAGE").has_value());
}

TEST_F(ConsentDialogTest, OkWithYesThroughTheManagerStoresConsent) {
    CHvsUsageReportManager manager;
    SetUsageConsentDialog(RunUsageConsentDialog);
    QTimer::singleShot(0, &test_scope::Owner(), [&] {
        WhenShown(NewestDialog(), [&] {
            CHTMDialog& dialog = NewestDialog();
            ClickElement(dialog, PageElement(dialog, "TXT4"));  // the label checks its radio button
            ClickElement(dialog, PageElement(dialog, "btnOk"));
        });
    });
    EXPECT_TRUE(manager.CheckConsent(nullptr));
    SetUsageConsentDialog(nullptr);
    EXPECT_TRUE(SUsageManagerPeer::IsCollecting(manager));
    EXPECT_EQ(m_settings.UserNumber("HVCOLLECTUSAGE"), 1u);
}

}  // namespace
