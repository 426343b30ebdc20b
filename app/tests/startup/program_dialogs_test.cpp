// The program's own dialogs as the user meets them in the assembled program: help that cannot be
// opened and "Check Now" without an update service.
#include <QLabel>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/tests/startup/startup_test_support.h"
#include "document/zephra_doc.h"
#include "vehicles/library/db_reader.h"
#include "widgets/message_box_dlg.h"

namespace startup_test {
namespace {

// A desktop without a program to open files or addresses with.
class CFailingLauncher : public shell::ILauncher {
public:
    bool Launch(const std::vector<std::string>& argv) override {
        tried.push_back(argv);
        return false;
    }
    std::vector<std::vector<std::string>> tried;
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

class ProgramDialogs : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        if (m_app) {
            m_app->ExitInstance();
        }
        m_app.reset();
        CSODefDBReader::Instance().Close();
        shell::GetShellOpener().SetLauncher(std::make_shared<shell::SpawnLauncher>());
    }
    // The program on the shared installation, its File tab shown.
    CZephraApp& Start(std::shared_ptr<shell::ILauncher> launcher) {
        SZephraAppOptions options = m_user.Options(CInstallation::Get().Root() / "machine.json");
        options.launcher = std::move(launcher);
        m_app = std::make_unique<CZephraApp>(std::move(options));
        EXPECT_TRUE(m_app->InitInstance());
        CMainFrame& frame = *m_app->MainFrame();
        frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
        QApplication::setActiveWindow(&frame);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        return *m_app;
    }
    QPushButton* Button(const QString& text) { return FileButton(m_app->MainFrame()->LeftForm(), text); }
    static std::string HelpFolder() {
        return (std::filesystem::canonical(CInstallation::Get().DataFolder()) / "Help").string();
    }

    CUserFolders m_user;
    std::unique_ptr<CZephraApp> m_app;
};

// Presses F1 on the main window and then the Help button; answers the message box each shows.
// Returns the messages.
std::vector<QString> AskForHelpTwice(CZephraApp& app, QPushButton* helpButton) {
    std::vector<QString> messages;
    const auto answer = [&messages] {
        OnNextMessageBox([&messages](CMessageBoxDlg* box) {
            messages.push_back(box->MessageField()->text());
            box->Button(CMessageBoxDlg::kOk)->click();
        });
    };
    answer();
    QTest::keyClick(app.MainFrame(), Qt::Key_F1);
    answer();
    QTest::mouseClick(helpButton, Qt::LeftButton);
    QTest::qWait(50);
    return messages;
}

TEST_F(ProgramDialogs, HelpThatCannotOpenIsToldInTheMessageBoxFromF1AndTheHelpButton) {
    std::filesystem::path data = std::filesystem::canonical(CInstallation::Get().DataFolder());
    const QString expected = QString::fromStdString("Can not open help file:\n" + HelpFolder() + "/Zephra");
    {
        SCOPED_TRACE("no help folder");
        CZephraApp& app = Start(std::make_shared<CRecordingLauncher>());
        const std::vector<QString> messages = AskForHelpTwice(app, Button("Help..."));
        EXPECT_EQ(messages, (std::vector<QString>{expected, expected}));
        TearDown();
    }
    {
        SCOPED_TRACE("no program to open the help with");
        CInstalledFiles help;
        help.Write(data / "Help/Zephra/index.html", "<p>Contents</p>");
        auto launcher = std::make_shared<CFailingLauncher>();
        CZephraApp& app = Start(launcher);
        const std::vector<QString> messages = AskForHelpTwice(app, Button("Help..."));
        EXPECT_EQ(messages, (std::vector<QString>{expected, expected}));
        EXPECT_EQ(launcher->tried.size(), 2u) << "the contents were tried each time";
    }
}

TEST_F(ProgramDialogs, CheckNowWithoutAnUpdateAddressSaysSo) {
    Start(std::make_shared<CRecordingLauncher>());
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

}  // namespace
}  // namespace startup_test
