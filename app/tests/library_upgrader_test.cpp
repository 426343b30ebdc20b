/*
 * Runs the library upgrader over a test installation whose clipboard, keys and shell are fakes,
 * and checks the message boxes it shows, its progress window and whether the library changed. Each
 * test writes upgrade packages into the installation's shared or root folder and queues answers
 * with Answer. Answer replies to the next modal box by the text of one of its buttons and records
 * what the box showed through Read. CTestUpgrader records the progress window's state at every
 * progress report. The fixture's destructor removes any release notes a test opened.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "app/library_upgrader.h"
#include "app/upgrade/testing/upgrade_test_support.h"
#include "widgets/message_box_dlg.h"
#include "widgets/testing/message_box_text.h"
#include "widgets/testing/widget_test_support.h"

namespace {

using widget_test::ButtonWithText;
using widget_test::OnNextModal;
using namespace upgrade_test;

// What the user saw in one message box.
struct SShownBox {
    QString title;
    QString text;
    QStringList buttons;  // shown, left to right, without "&"
    // True when the box's check box is not hidden.
    bool checkBox = false;
};

// Reads a modal as a CMessageBoxDlg; when it is some other widget the expectation fails and an
// empty record is returned, so the caller still records one entry per box.
SShownBox Read(QWidget* modal) {
    auto* box = qobject_cast<CMessageBoxDlg*>(modal);
    EXPECT_NE(box, nullptr);
    SShownBox shown;
    if (box == nullptr) {
        return shown;
    }
    shown.title = box->windowTitle();
    shown.text = widget_test::ShownMessage(*box);
    // Each visible standard button paired with its x position, so sorting puts them in screen
    // order and not in the order of the codes.
    std::vector<std::pair<int, QString>> row;
    for (const int code :
         {CMessageBoxDlg::kOk, CMessageBoxDlg::kCancel, CMessageBoxDlg::kYes, CMessageBoxDlg::kNo}) {
        // isHidden tests the button's own hidden flag, so the result does not depend on whether
        // the box itself is on screen yet.
        if (!box->Button(code)->isHidden()) {
            // The "&" mnemonic markers are removed, so "&OK" compares as "OK".
            row.emplace_back(box->Button(code)->x(), box->Button(code)->text().remove(QLatin1Char('&')));
        }
    }
    std::sort(row.begin(), row.end());
    for (const auto& entry : row) {
        shown.buttons << entry.second;
    }
    shown.checkBox = !box->CheckBox()->isHidden();
    return shown;
}

// Answers the next message box by the button text and writes down what it showed.
void Answer(std::vector<SShownBox>& shown, const QString& press, std::function<void()> before = {}) {
    // shown is captured by reference, so it must outlive the box; press and before are copied.
    // before runs while the box is up, so it can look at state at the moment of asking or queue an
    // answer for the box that follows.
    OnNextModal([&shown, press, before](QWidget* modal) {
        if (before) {
            before();
        }
        // Recorded before the button is looked up, so a box is listed even when the wanted button
        // is missing.
        shown.push_back(Read(modal));
        QAbstractButton* button = ButtonWithText(modal, press);
        ASSERT_NE(button, nullptr) << press.toStdString();
        button->click();
    });
}

// The installer's window side over an installation of version `installed`.
class LibraryUpgraderTest : public widget_test::WidgetTest {
protected:
    // Installed version 203 by default. The seams point into inst, which is declared before
    // upgrader, so it is built first and destroyed last.
    explicit LibraryUpgraderTest(int installed = 203) : inst(installed) {
        CSODefLibraryUpgrader::SSeams seams;
        seams.clipboard = &inst.clipboard;
        seams.keys = &inst.keys;
        seams.shell = &inst.shell;
        upgrader = std::make_unique<CTestUpgrader>(inst.library, std::move(seams), inst.SodText());
    }
    ~LibraryUpgraderTest() override { RemoveShownReleaseNotes(*upgrader); }

    // Writes down whether the progress window showed at each progress report.
    class CTestUpgrader : public CLibraryUpgrader {
    public:
        CTestUpgrader(CSODefDBReader& library, SSeams seams, std::string folder)
            : CLibraryUpgrader(library, kKey, std::move(seams)), m_folder(std::move(folder)) {}
        // Reports the folder given at construction, which is the installation's SOD folder, so the
        // upgrader works inside the test installation.
        std::string GetLibraryFolder() override { return m_folder; }
        void SetProgress(int percent) override {
            // The base report runs first, so the recorded visibility and value are those it leaves
            // behind.
            CLibraryUpgrader::SetProgress(percent);
            progressShown.push_back(ProgressWindow() != nullptr && ProgressWindow()->isVisible());
            // -1 means that no progress window existed at this report.
            lastProgress = ProgressWindow() != nullptr ? ProgressWindow()->value() : -1;
        }
        // One entry per SetProgress call, true when the window existed and was visible.
        std::vector<bool> progressShown;
        int lastProgress = -1;

    private:
        std::string m_folder;
    };

    void Run(const CModuleVersion& version = ProgramVersion(3, 2)) {
        // No parent window; the shared folder is passed as a path string.
        upgrader->Run(nullptr, version, inst.Shared().string());
    }

    CInstallation inst;
    std::unique_ptr<CTestUpgrader> upgrader;
    std::vector<SShownBox> shown;
};

TEST_F(LibraryUpgraderTest, InstallNowShowsProgressAndOpensTheNewLibrary) {
    // Two newer packages are present; the single question names 3.207, so only the newest is
    // offered.
    WritePackage(inst.Shared() / "Zph32.205.libupg.zip", PackageEntries(205));
    WritePackage(inst.Shared() / "Zph32.207.libupg.zip", PackageEntries(207));
    bool progressHiddenWhileAsking = false;
    // The check runs while the question is up: the window must already exist and be hidden.
    Answer(shown, "Install now", [&] {
        progressHiddenWhileAsking =
            upgrader->ProgressWindow() != nullptr && upgrader->ProgressWindow()->isHidden();
    });
    Run();

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "New Object Library");
    EXPECT_EQ(shown[0].text, "Library version 3.207 was found on the shared network folder");
    EXPECT_EQ(shown[0].buttons, QStringList({"Install now", "Install later"}));
    EXPECT_FALSE(shown[0].checkBox);
    EXPECT_TRUE(progressHiddenWhileAsking);
    ASSERT_FALSE(upgrader->progressShown.empty());
    // The first report already shows the window, and the window is gone after the run.
    EXPECT_TRUE(upgrader->progressShown.front());
    EXPECT_EQ(upgrader->lastProgress, 100);
    EXPECT_EQ(upgrader->ProgressWindow(), nullptr);
    EXPECT_TRUE(inst.library.IsOpen());
    EXPECT_EQ(inst.library.GetStoredLibraryVersion(), 207);
}

TEST_F(LibraryUpgraderTest, ReleaseNotesAskAgainAndInstallLaterChangesNothing) {
    WritePackage(inst.Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    // Queuing "Install later" inside the first answer's before step gives the box asked after the
    // notes its reply.
    Answer(shown, "Show release notes", [&] { Answer(shown, "Install later"); });
    Run();

    ASSERT_EQ(shown.size(), 2u);
    for (const SShownBox& box : shown) {
        EXPECT_EQ(box.buttons, QStringList({"Install now", "Install later", "Show release notes"}));
        EXPECT_EQ(box.title, "New Object Library");
    }
    // The notes were opened exactly once, for the first answer.
    EXPECT_EQ(inst.shell.opened.size(), 1u);
    inst.ExpectUnchanged();
}

// Esc and the close box on the question with release notes are "Install later", as on the question
// without: the notes are not opened, the question is not asked again, and nothing changes.
TEST_F(LibraryUpgraderTest, DismissingTheQuestionWithReleaseNotesIsInstallLater) {
    WritePackage(inst.Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "close box");
        // Every question that shows is counted; the first is dismissed, any later one answered.
        int asked = 0;
        // Polls every 5 ms for the active modal, since a dismissal by Esc or by closing the window
        // cannot go through Answer's button click.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Between boxes the active modal can be null, or not yet visible.
            auto* box = qobject_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            // Any later question gets "Install later", so a second asking ends the run and shows
            // up as asked == 2.
            if (++asked > 1) {
                ButtonWithText(box, "Install later")->click();
            } else if (escape) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->windowHandle()->close();
            }
        });
        watch.start(5);
        Run();
        // Stopped before the next pass, which starts its own count.
        watch.stop();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(inst.shell.opened.empty()) << "the release notes were opened";
        inst.ExpectUnchanged();
    }
}

TEST_F(LibraryUpgraderTest, MessagesShowTheirTextsWithOneOkButton) {
    const struct {
        const char* name;
        std::function<void(CLibraryUpgrader&)> report;
        QString text;
    } cases[] = {
        {"not newer", [](CLibraryUpgrader& u) { u.ReportNotNewer(205, 205); },
         "The library upgrade version (3.205) is the same or older as the currently installed (3.205)\n"
         "It will not be installed."},
        {"needs newer library", [](CLibraryUpgrader& u) { u.ReportNeedsNewerLibrary(1); },
         "The library found on the shared network folder is not compatible with this Zephra version.\n"
         "This program requires Library version 3.201 or later."},
        {"needs newer program", [](CLibraryUpgrader& u) { u.ReportNeedsNewerProgram(0, 3u << 16 | 2u, 0); },
         "The library found in the clip board is not compatible with this Zephra version.\n"
         "It requires Zephra version 3.2.0.0 or later."},
        {"extract", [](CLibraryUpgrader& u) { u.ReportExtractError("/data/SOD/", ""); },
         "An error occurred when extracting the library package to '/data/SOD/'"},
        {"extract with its cause",
         [](CLibraryUpgrader& u) {
             // A cause is shown on a second line with its first letter raised and a period added;
             // an empty cause adds no line.
             u.ReportExtractError("/data/SOD/",
                                  "cannot create a staging folder in /data/SOD/: Permission denied");
         },
         "An error occurred when extracting the library package to '/data/SOD/'\n"
         "Cannot create a staging folder in /data/SOD/: Permission denied."},
        {"load", [](CLibraryUpgrader& u) { u.ReportLoadError(""); },
         "An error occurred when loading the new library files"},
        {"zip", [](CLibraryUpgrader& u) { u.ReportZipError("<b>x</b>"); },
         "Could not create upgrade zip\n<b>x</b>"},
        {"refused", [](CLibraryUpgrader& u) { u.ReportPackageRefused("The package p is refused: <x>."); },
         "Library package refused\nThe package p is refused: <x>."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that index 0 is that case's box.
        shown.clear();
        // Queued before the call, since the box is answered from inside it.
        Answer(shown, "OK");
        c.report(*upgrader);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        // Every report has an empty title and a single OK button.
        EXPECT_EQ(shown[0].title, "");
        EXPECT_EQ(shown[0].buttons, QStringList({"OK"}));
        EXPECT_FALSE(shown[0].checkBox);
    }
}

TEST_F(LibraryUpgraderTest, ClipboardPackageNotNewerIsReported) {
    WritePackage(inst.Root() / "Zph32.203.libupg.zip", PackageEntries(203));
    // The package is offered as a file URI list ending in CRLF. It has version 203, the installed
    // one, so it is reported as not newer.
    inst.clipboard.uriList = "file://" + (inst.Root() / "Zph32.203.libupg.zip").string() + "\r\n";
    Answer(shown, "OK");
    Run();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "The library upgrade version (3.203) is the same or older as the currently installed (3.203)\n"
              "It will not be installed.");
    inst.ExpectUnchanged();
}

TEST_F(LibraryUpgraderTest, NothingFoundShowsNothing) {
    Run();
    // A second run with an empty shared folder path also finds nothing.
    upgrader->Run(nullptr, ProgramVersion(3, 2), "");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(upgrader->ProgressWindow(), nullptr);
    inst.ExpectUnchanged();
}

}  // namespace
