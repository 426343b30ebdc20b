// The program's own dialogs as the user meets them in the assembled program: help that cannot be
// opened, "Check Now" without an update service, and the About box with its texts, links and keys.
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/settings_dialog.h"
#include "app/tests/startup/startup_test_support.h"
#include "document/view/view_output.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "htmlui/htm_dialog.h"
#include "htmlui/html_text.h"
#include "platform/htmlengine/testing/peers.h"
#include "platform/printengine/testing/model_dump.h"
#include "services/testing/help_clock.h"
#include "testing/test_waits.h"
#include "vehicles/library/db_reader.h"
#include "widgets/message_box_dlg.h"
#include "widgets/testing/message_box_text.h"

namespace startup_test {
namespace {

// A desktop without a program to open files or addresses with: xdg-open ends with status 3, at once
// or (`late`) after it was started, its end told from a thread of the launcher's as a real opener's.
class CFailingLauncher : public shell::ILauncher {
public:
    explicit CFailingLauncher(bool late = false) : m_late(late) {}
    ~CFailingLauncher() override {
        for (std::thread& end : m_ends) {
            end.join();
        }
    }
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler onEnd) override {
        tried.push_back(argv);
        const shell::SLaunch failed{shell::SLaunch::EOutcome::kFailed, Cause()};
        if (!m_late) {
            return failed;
        }
        m_ends.emplace_back([onEnd = std::move(onEnd), failed] { onEnd(failed); });
        return {};
    }
    static std::string Cause() { return shell::DescribeOpenerStatus("xdg-open", 3 << 8); }
    std::vector<std::vector<std::string>> tried;

private:
    bool m_late;
    std::vector<std::thread> m_ends;
};

// Files the test puts into the shared installation; removed again when it ends.
class CInstalledFiles {
public:
    void Write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
        m_files.push_back(file);
    }
    ~CInstalledFiles() {
        std::error_code ignored;
        for (const std::filesystem::path& file : m_files) {
            std::filesystem::remove(file, ignored);
        }
        std::filesystem::remove_all(CInstallation::Get().DataFolder() / "Help", ignored);
    }

private:
    std::vector<std::filesystem::path> m_files;
};

QPushButton* FileButton(CLeftForm& form, const QString& text) {
    for (QPushButton* button : form.FileButtons()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Calls `act` with the About box (the top-most HTML dialog) once it shows. When the box is still
// open a minute after `act`, the test fails and the box is ended, so that a box that does not close
// cannot hang the test; that check ends with the test.
void OnNextAboutBox(std::function<void(CHTMDialog&)> act, const char* closedBy) {
    widget_test::OnNextWindow<CHTMDialog>(
        [] {
            CHTMDialog* dialog = CHTMDialog::FindTopMostHtmlDialog();
            return dialog != nullptr && dialog->IsVisible() && dialog->Page() != nullptr ? dialog : nullptr;
        },
        [act = std::move(act), closedBy](CHTMDialog* dialog) {
            QPointer<HtmlDialogWindow> window = dialog->m_hwnd;
            act(*dialog);
            QTimer::singleShot(test_waits::kWaitMs, &test_scope::Owner(), [window, closedBy] {
                if (window && window->isVisible()) {
                    ADD_FAILURE() << closedBy << " did not close the About box";
                    window->Dialog()->EndDialog(1);
                }
            });
        },
        "About box");
}

// The element's border box in the page; empty when it is not laid out.
QRect Box(CHTMDialog& dialog, const std::string& selector) {
    const CHTMElement element = CHTMElement::GetRootElement(dialog.Page()).FindFirst(selector);
    if (element.IsEmpty()) {
        return {};
    }
    return dialog.Page()->BorderBox(*element.Element()).value_or(QRect());
}

// The border box of the line that holds the element: its parent.
QRect LineBox(CHTMDialog& dialog, const std::string& id) {
    const CHTMElement line = CHTMElement::GetRootElement(dialog.Page()).FindChildById(id).GetParent();
    return line.IsEmpty() ? QRect() : dialog.Page()->BorderBox(*line.Element()).value_or(QRect());
}

// Whether the text of the element shows whole: the element lies inside the page's view, and it is
// either as wide as its text on one line (measured by the page on a probe in the same font, give or
// take the rounding of a few pixels) or high enough for the lines the text needs at its width. A
// box that clips its text to one line or to a fixed size fails.
::testing::AssertionResult ShowsWhole(CHTMDialog& dialog, const std::string& id) {
    htmlengine::HtmlPage& page = *dialog.Page();
    const CHTMElement root = CHTMElement::GetRootElement(&page);
    const CHTMElement element = root.FindChildById(id);
    const std::string text = element.GetText();
    if (text.empty()) {
        return ::testing::AssertionFailure() << id << " is empty";
    }
    root.FindFirst("body").SetHtml(
        "<div id='probe' style='position: absolute; left: 0; top: 0; width: 10000px'>"
        "<span style='display: inline-block; white-space: nowrap'>" +
            element.GetHtml() + "</span></div>",
        2);
    CHTMElement probe = root.FindChildById("probe");
    const QRect natural = page.BorderBox(*probe.FindFirst("span").Element()).value_or(QRect());
    probe.Delete();
    const QRect box = page.BorderBox(*element.Element()).value_or(QRect());
    const QRect view(0, 0, htmlengine::SHtmlPagePeer::ViewWidth(page),
                     htmlengine::SHtmlPagePeer::ViewHeight(page));
    if (box.isEmpty() || natural.isEmpty() || !view.contains(box)) {
        return ::testing::AssertionFailure()
               << id << " at " << box.x() << "," << box.y() << " size " << box.width() << "x" << box.height()
               << " is outside the view " << view.width() << "x" << view.height();
    }
    constexpr int kRounding = 3;
    const int lines = box.width() + kRounding >= natural.width()
                          ? 1
                          : static_cast<int>(std::ceil(static_cast<double>(natural.width()) / box.width()));
    if (box.height() < lines * natural.height()) {
        return ::testing::AssertionFailure()
               << id << " \"" << text << "\" needs " << natural.width() << "x" << natural.height()
               << " on one line but has " << box.width() << "x" << box.height();
    }
    return ::testing::AssertionSuccess();
}

class ProgramDialogs : public CInstalledProgramTest {
protected:
    void TearDown() override {
        if (m_app) {
            m_app->ExitInstance();
        }
        m_app.reset();
        CInstalledProgramTest::TearDown();
    }
    // The program on the shared installation (with the machine settings of `machine` when given),
    // its File tab shown; null (with a failure) when it did not start.
    CZephraApp* Start(std::shared_ptr<shell::ILauncher> launcher, std::filesystem::path machine = {},
                      IPdfSaveDialog* pdfDialog = nullptr) {
        SZephraAppOptions options =
            m_user.Options(machine.empty() ? CInstallation::Get().Root() / "machine.json" : machine);
        options.launcher = std::move(launcher);
        options.pdfDialog = pdfDialog;
        m_app = std::make_unique<CZephraApp>(std::move(options));
        if (!m_app->InitInstance() || m_app->MainFrame() == nullptr) {
            ADD_FAILURE() << "the program did not start";
            return nullptr;
        }
        CMainFrame& frame = *m_app->MainFrame();
        frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
        QApplication::setActiveWindow(&frame);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame, test_waits::kWaitMs));
        return m_app.get();
    }
    QPushButton* Button(const QString& text) { return FileButton(m_app->MainFrame()->LeftForm(), text); }
    static std::string HelpFolder() {
        return (std::filesystem::canonical(CInstallation::Get().DataFolder()) / "Help").string();
    }

    std::unique_ptr<CZephraApp> m_app;
};

// Presses F1 on the main window and then, a second later by the help's clock, the Help button;
// answers the message box each shows. Returns the messages.
std::vector<QString> AskForHelpTwice(CZephraApp& app, QPushButton* helpButton) {
    CHelpTestClock helpClock;
    std::vector<QString> messages;
    const auto answer = [&messages] {
        OnNextMessageBox([&messages](CMessageBoxDlg* box) {
            messages.push_back(widget_test::ShownMessage(*box));
            box->Button(CMessageBoxDlg::kOk)->click();
        });
    };
    answer();
    QTest::keyClick(app.MainFrame(), Qt::Key_F1);
    helpClock.PastTheGuard();
    answer();
    QTest::mouseClick(helpButton, Qt::LeftButton);
    (void)QTest::qWaitFor([&messages] { return messages.size() == 2; }, test_waits::kWaitMs);
    return messages;
}

TEST_F(ProgramDialogs, HelpThatCannotOpenIsToldInTheMessageBoxFromF1AndTheHelpButton) {
    std::filesystem::path data = std::filesystem::canonical(CInstallation::Get().DataFolder());
    const QString expected =
        QString::fromStdString("Can not open help file:\n" + HelpFolder() + "/Zephra/index.html");
    {
        SCOPED_TRACE("no help folder");
        CZephraApp* app = Start(std::make_shared<shell_testing::CRecordingLauncher>());
        ASSERT_NE(app, nullptr);
        const std::vector<QString> messages = AskForHelpTwice(*app, Button("Help..."));
        EXPECT_EQ(messages, (std::vector<QString>{expected, expected}));
        TearDown();
    }
    {
        SCOPED_TRACE("no program to open the help with");
        CInstalledFiles help;
        help.Write(data / "Help/Zephra/index.html", "<p>Contents</p>");
        auto launcher = std::make_shared<CFailingLauncher>();
        CZephraApp* app = Start(launcher);
        ASSERT_NE(app, nullptr);
        const std::vector<QString> messages = AskForHelpTwice(*app, Button("Help..."));
        const QString told = expected + "\n\n" + QString::fromStdString(CFailingLauncher::Cause());
        EXPECT_EQ(messages, (std::vector<QString>{told, told})) << "with the opener's cause";
        EXPECT_EQ(launcher->tried.size(), 2u) << "the contents were tried each time";
    }
}

// F1 in Settings opens the help of Settings as help opens anywhere: two presses within a second (not
// one held) open it once.
TEST_F(ProgramDialogs, F1PressedTwiceInSettingsOpensItsHelpOnce) {
    const std::filesystem::path data = std::filesystem::canonical(CInstallation::Get().DataFolder());
    CInstalledFiles help;
    help.Write(data / "Help/Zephra/topics.map", "109 settings.html\n");
    help.Write(data / "Help/Zephra/settings.html", "<p>Settings</p>");
    auto launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    ASSERT_NE(Start(launcher), nullptr);
    const CHelpTestClock helpClock;
    bool shown = false;
    widget_test::OnNextModal([&shown](QWidget* dialog) {
        shown = qobject_cast<CSettingsDlg*>(dialog) != nullptr;
        QTest::keyClick(dialog, Qt::Key_F1);
        QTest::keyClick(dialog, Qt::Key_F1);
        if (auto* settings = qobject_cast<QDialog*>(dialog)) {
            settings->reject();
        }
    });
    Button("Settings...")->click();
    ASSERT_TRUE(shown);
    ASSERT_EQ(launcher->launched.size(), 1u);
    EXPECT_EQ(launcher->launched[0].back(), (data / "Help/Zephra/settings.html").string());
}

// The PDF dialog answers with one path, whatever it proposes.
class CChosenPdfPath : public IPdfSaveDialog {
public:
    explicit CChosenPdfPath(std::string path) : m_path(std::move(path)) {}
    std::optional<SChosenPdf> AskPdfPath(const std::string&) override { return SChosenPdf{m_path, nullptr}; }

private:
    std::string m_path;
};

// Whatever the program opens through the desktop, a desktop that cannot open it (xdg-open ends
// with status 3, "no method available") is told in the program's message box with the reason, the
// path named whole: the support page, the PDF just saved and the About box's release notes; whether
// the opener fails at once or after it was started.
TEST_F(ProgramDialogs, WhatTheDesktopCannotOpenIsToldInTheMessageBox) {
    const std::filesystem::path data = std::filesystem::canonical(CInstallation::Get().DataFolder());
    CInstalledFiles notes;
    notes.Write(data / "Help/ZephraReleaseNotes.html", "<p>Program notes</p>");
    const std::filesystem::path machine = m_user.Root() / "machine.json";
    CInstallation::WriteMachineSettings(
        machine, CInstallation::Get().DataFolder(),
        {{"DisableUpdateCheck", "1"}, {"SupportCaseHost", "\"support.example.org\""}});
    const std::string pdf = (std::filesystem::canonical(m_user.Root()) / "A320.pdf").string();
    CChosenPdfPath pdfDialog(pdf);
    const QString cause = "\n\n" + QString::fromStdString(CFailingLauncher::Cause());
    const std::vector<QString> expected = {
        "Can not open the support page:\nhttps://support.example.org/software/en/helpdesk" + cause,
        QString::fromStdString("The PDF file was saved but can not be opened:\n" + pdf) + cause,
        QString::fromStdString("Can not open the link:\n" +
                               (data / "Help/ZephraReleaseNotes.html").string()) +
            cause};
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "the opener fails after it was started" : "the opener fails at once");
        auto launcher = std::make_shared<CFailingLauncher>(late);
        CZephraApp* app = Start(launcher, machine, &pdfDialog);
        ASSERT_NE(app, nullptr);
        ASSERT_TRUE(app->Document()->SelectObject(kA320, false));

        std::vector<QString> messages;
        // Does `act` and answers the message box it brings, whenever that shows.
        const auto told = [&messages](const std::function<void()>& act) {
            const std::size_t before = messages.size();
            OnNextMessageBox([&messages](CMessageBoxDlg* box) {
                messages.push_back(widget_test::ShownMessage(*box));
                box->Button(CMessageBoxDlg::kOk)->click();
            });
            act();
            return QTest::qWaitFor([&] { return messages.size() > before; }, test_waits::kWaitMs);
        };
        EXPECT_TRUE(told([&] { Button("Request Support...")->click(); }));
        EXPECT_TRUE(told([&] { Button("Create PDF...")->click(); }));
        EXPECT_TRUE(told([&] {
            OnNextAboutBox(
                [&](CHTMDialog& about) {
                    const QRect link = Box(about, "#txtProgRelNotes a");
                    ASSERT_FALSE(link.isEmpty());
                    QTest::mouseClick(about.m_hwnd, Qt::LeftButton, {}, link.center());
                    EXPECT_TRUE(about.IsWindow()) << "the About box stays";
                    QTest::keyClick(about.m_hwnd, Qt::Key_Escape);
                },
                "Esc");
            Button("About Zephra...")->click();
        }));
        EXPECT_EQ(messages, expected);
        EXPECT_TRUE(std::filesystem::is_regular_file(pdf)) << "the PDF stays saved";
        EXPECT_EQ(launcher->tried.size(), 3u);
        TearDown();
        std::filesystem::remove(pdf);
    }
}

// A desktop whose openers fail when the test ends them, each from a thread of its own as a real
// opener's end comes.
class CHeldLauncher : public shell::ILauncher {
public:
    shell::SLaunch Launch(const std::vector<std::string>&, shell::EndHandler onEnd) override {
        m_ends.push_back(std::move(onEnd));
        return {};
    }
    std::size_t Started() const { return m_ends.size(); }
    // Ends the opener started `index`-th (from 0) with status 3; its end is posted to the program.
    void Fail(std::size_t index) {
        std::thread([end = m_ends.at(index)] {
            end({shell::SLaunch::EOutcome::kFailed, CFailingLauncher::Cause()});
        }).join();
    }

private:
    std::vector<shell::EndHandler> m_ends;
};

// The support page asked for twice while the desktop's opener takes its time and then fails: one
// box tells the failure, not two identical boxes on top of each other; once it is answered, the
// same failure coming again is told again.
TEST_F(ProgramDialogs, AFailureToldTwiceWhileItsBoxIsOpenShowsOneBox) {
    const std::filesystem::path machine = m_user.Root() / "machine.json";
    CInstallation::WriteMachineSettings(
        machine, CInstallation::Get().DataFolder(),
        {{"DisableUpdateCheck", "1"}, {"SupportCaseHost", "\"support.example.org\""}});
    auto launcher = std::make_shared<CHeldLauncher>();
    ASSERT_NE(Start(launcher, machine), nullptr);
    Button("Request Support...")->click();
    Button("Request Support...")->click();
    ASSERT_EQ(launcher->Started(), 2u);

    std::vector<QString> shown;  // each box's message as it showed
    int openAtOnce = 0;          // the most boxes open at one time
    const auto openBoxes = [] {
        int open = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            open += qobject_cast<CMessageBoxDlg*>(window) != nullptr && window->isVisible() ? 1 : 0;
        }
        return open;
    };
    OnNextMessageBox([&](CMessageBoxDlg* box) {
        shown.push_back(widget_test::ShownMessage(*box));
        // The second opener fails while the first's box is open. Its end is posted to the main loop
        // ahead of the look below, which then sees whatever box the second failure brought.
        launcher->Fail(1);
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                openAtOnce = openBoxes();
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* open = qobject_cast<CMessageBoxDlg*>(window);
                        open != nullptr && open->isVisible()) {
                        open->Button(CMessageBoxDlg::kOk)->click();
                    }
                }
            },
            Qt::QueuedConnection);
    });
    launcher->Fail(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openAtOnce > 0 && openBoxes() == 0; }, test_waits::kWaitMs));
    const QString told =
        "Can not open the support page:\nhttps://support.example.org/software/en/helpdesk\n\n" +
        QString::fromStdString(CFailingLauncher::Cause());
    EXPECT_EQ(shown, std::vector<QString>{told});
    EXPECT_EQ(openAtOnce, 1) << "one box for both failures";

    OnNextMessageBox([&](CMessageBoxDlg* box) {
        shown.push_back(widget_test::ShownMessage(*box));
        box->Button(CMessageBoxDlg::kOk)->click();
    });
    Button("Request Support...")->click();
    ASSERT_EQ(launcher->Started(), 3u);
    launcher->Fail(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, test_waits::kWaitMs));
    EXPECT_EQ(shown.back(), told) << "told again once the box was answered";
}

TEST_F(ProgramDialogs, CheckNowWithoutAnUpdateAddressSaysSo) {
    ASSERT_NE(Start(std::make_shared<shell_testing::CRecordingLauncher>()), nullptr);
    QString message;
    widget_test::OnNextModal([&message](QWidget* settings) {
        QAbstractButton* checkNow = widget_test::ButtonWithText(settings, "Check Now");
        ASSERT_NE(checkNow, nullptr);
        widget_test::OnNextWindow<QMessageBox>(
            [] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box != nullptr && box->isVisible() ? box : nullptr;
            },
            [&message](QMessageBox* box) {
                message = box->text();
                box->button(QMessageBox::Ok)->click();
            },
            "message of Check Now");
        checkNow->click();
        settings->close();
    });
    Button("Settings...")->click();
    EXPECT_EQ(message, "No update address is configured");
}

TEST_F(ProgramDialogs, AboutBoxShowsItsTextsWholeOpensBothReleaseNotesAndCloses) {
    const std::filesystem::path data = std::filesystem::canonical(CInstallation::Get().DataFolder());
    CInstalledFiles notes;
    notes.Write(data / "Help/ZephraReleaseNotes.html", "<p>Program notes</p>");
    notes.Write(data / "SOD/ZephraLibraryReleaseNotes.html", "<p>Library notes</p>");
    auto launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    CZephraApp* started = Start(launcher);
    ASSERT_NE(started, nullptr);
    CZephraApp& app = *started;

    // The page footers' copyright line, from the A320's data sheet.
    ASSERT_TRUE(app.Document()->SelectObject(kA320, false));
    ASSERT_NE(app.View()->Pages(), nullptr);
    const QRegularExpressionMatch footer =
        QRegularExpression(R"(\(c\) (\d{4}) ([^.]+)\. All rights reserved)")
            .match(QString::fromStdString(printengine::DumpModel(*app.View()->Pages())));
    ASSERT_TRUE(footer.hasMatch());

    QString notice;
    OnNextAboutBox(
        [&](CHTMDialog& about) {
            notice = QString::fromStdString(
                CHTMElement::GetRootElement(about.Page()).FindFirst("div.notice").GetText());
            for (const char* id : {"txtProgVersion", "txtSODVersion", "txtProgRelNotes", "txtSodRelNotes"}) {
                EXPECT_TRUE(ShowsWhole(about, id));
            }
            // Each link stays within its version's line; the lines do not overlap.
            const QRect programLine = LineBox(about, "txtProgRelNotes");
            const QRect libraryLine = LineBox(about, "txtSodRelNotes");
            EXPECT_TRUE(programLine.contains(Box(about, "#txtProgRelNotes")));
            EXPECT_TRUE(programLine.contains(Box(about, "#txtProgVersion")));
            EXPECT_TRUE(libraryLine.contains(Box(about, "#txtSodRelNotes")));
            EXPECT_TRUE(libraryLine.contains(Box(about, "#txtSODVersion")));
            EXPECT_FALSE(programLine.intersects(libraryLine));
            for (const char* link : {"#txtProgRelNotes a", "#txtSodRelNotes a"}) {
                const QRect box = Box(about, link);
                ASSERT_FALSE(box.isEmpty()) << link;
                QTest::mouseClick(about.m_hwnd, Qt::LeftButton, {}, box.center());
            }
            QTest::keyClick(about.m_hwnd, Qt::Key_Escape);
        },
        "Esc");
    Button("About Zephra...")->click();
    EXPECT_NE(notice.indexOf(QString("Copyright \u00A9 %1 %2.").arg(footer.captured(1), footer.captured(2))),
              -1)
        << notice.toStdString() << " / " << footer.captured(0).toStdString();
    ASSERT_EQ(launcher->launched.size(), 2u) << "each link opens its file";
    EXPECT_EQ(launcher->launched[0].back(), (data / "Help/ZephraReleaseNotes.html").string());
    EXPECT_EQ(launcher->launched[1].back(), (data / "SOD/ZephraLibraryReleaseNotes.html").string());

    OnNextAboutBox([](CHTMDialog& about) { QTest::keyClick(about.m_hwnd, Qt::Key_Return); }, "Enter");
    Button("About Zephra...")->click();
    OnNextAboutBox(
        [](CHTMDialog& about) {
            const QRect close = Box(about, "#btnClose");
            ASSERT_FALSE(close.isEmpty()) << "the box has a Close button";
            EXPECT_TRUE(QRect(0, 0, htmlengine::SHtmlPagePeer::ViewWidth(*about.Page()),
                              htmlengine::SHtmlPagePeer::ViewHeight(*about.Page()))
                            .contains(close));
            QTest::mouseClick(about.m_hwnd, Qt::LeftButton, {}, close.center());
        },
        "the Close button");
    Button("About Zephra...")->click();
}

}  // namespace
}  // namespace startup_test
