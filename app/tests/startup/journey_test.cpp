// The user's journey through the program in this process: start-up on the sample library, down the
// tree to the A320-200 and its five pages (for the pictures also the AW139 and the A380's doors),
// Compare with the 737-800 added, the comparison saved as PDF from the File tab, and "Exit"; Help
// in an installation with a long folder name. With ZEPHRA_SCREENSHOT_DIR set, every step is also
// saved as a picture of the screen (scripts/screenshots runs this under a virtual X server).
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/object_tree_ctrl.h"
#include "app/settings_dialog.h"
#include "app/splash_dlg.h"
#include "app/testing/peers.h"
#include "app/tests/startup/startup_test_support.h"
#include "app/tests/startup/update_service_support.h"
#include "app/upgrade/testing/upgrade_test_support.h"
#include "document/view/view_output.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "htmlui/htm_dialog.h"
#include "platform/printengine/qt/print_dialogs.h"
#include "platform/printengine/testing/print_service.h"
#include "platform/printengine/testing/stalling_print_service.h"
#include "platform/printengine/testing/test_ppd.h"
#include "services/testing/help_clock.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"
#include "vehicles/library/db_reader.h"
#include "widgets/message_box_dlg.h"
#include "widgets/testing/message_box_text.h"

namespace startup_test {
namespace {

// The PDF dialog answers with a file in the given folder under the proposed name.
class CFakePdfDialog : public IPdfSaveDialog {
public:
    explicit CFakePdfDialog(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    std::optional<SChosenPdf> AskPdfPath(const std::string& proposedName) override {
        proposed.push_back(proposedName);
        return SChosenPdf{(m_folder / proposedName).string(), nullptr};
    }
    std::vector<std::string> proposed;

private:
    std::filesystem::path m_folder;
};

// The screen as it is now, saved as <ZEPHRA_SCREENSHOT_DIR>/<name>.png when that is set. Pending
// layouts are done and every window shown is painted before the picture is taken.
void Shot(const QString& name) {
    const QString folder = qEnvironmentVariable("ZEPHRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && QTest::qWaitForWindowExposed(window, test_waits::kWaitMs)) {
            window->repaint();
        }
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        screen->grabWindow(0).save(QDir(folder).filePath(name + ".png"));
    }
}

bool Screenshots() {
    return !qEnvironmentVariableIsEmpty("ZEPHRA_SCREENSHOT_DIR");
}

std::vector<std::string> BuiltPageNames(const CZephraDoc& doc) {
    std::vector<std::string> names;
    for (const SBuiltPage& page : doc.m_builtPages) {
        names.push_back(page.name);
    }
    return names;
}

// Pixels of the preview's visible area that are drawn darker than the page's paper.
int DarkPixels(CZephraView& view) {
    const QImage image = view.Preview().viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

QPushButton* FileButton(CLeftForm& form, const QString& text) {
    for (QPushButton* button : form.FileButtons()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string PdfInfo(const std::string& path) {
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(path)});
    info.waitForFinished(test_waits::kWaitMs);
    return info.readAllStandardOutput().toStdString();
}

// Ends the next HTML dialog that runs modally (the About box) once it shows.
void EndNextHtmlDialog(const QString& shot) {
    widget_test::OnNextWindow<CHTMDialog>(
        [] {
            CHTMDialog* dialog = CHTMDialog::FindTopMostHtmlDialog();
            return dialog != nullptr && dialog->IsVisible() ? dialog : nullptr;
        },
        [shot](CHTMDialog* dialog) {
            Shot(shot);
            dialog->EndDialog(1);
        },
        "HTML dialog");
}

using JourneyTest = CInstalledProgramTest;

TEST_F(JourneyTest, TreeToTheA320ComparedWithThe737SavedAsPdfThenExit) {
    // An update service that offers an update to "Check Now" (the start-up check is off).
    CUpdateService service;
    ASSERT_TRUE(service.Ok()) << "openssl could not make a certificate";
    service.TrustInThisProcess();
    const std::filesystem::path machine = m_user.Root() / "machine.json";
    CInstallation::WriteMachineSettings(machine, CInstallation::Get().DataFolder(),
                                        service.MachineValues(false));
    SZephraAppOptions options = m_user.Options(machine);
    auto launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    options.launcher = launcher;
    std::filesystem::create_directories(m_user.Root() / "pdf");
    CFakePdfDialog pdfDialog(m_user.Root() / "pdf");
    options.pdfDialog = &pdfDialog;
    if (Screenshots()) {
        options.splashWaitMilliseconds = 600;
        options.onStage = [](const std::string& stage) {
            if (stage == "splash") {
                Shot("01-splash");
            }
        };
    }
    CZephraApp app(std::move(options));
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.MainFrame(), nullptr);
    CMainFrame& frame = *app.MainFrame();
    CZephraDoc& doc = *app.Document();
    ASSERT_NE(app.View(), nullptr);
    CZephraView& view = *app.View();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(app.Splash(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(m_user.LockFile()));
    EXPECT_EQ(ReadFile(m_user.UserSettingsFile()).find("CompareFilled"), std::string::npos);
    Shot("02-started");

    // Overview: down the tree to the A320-200; after the tree's delay the document shows its pages.
    ASSERT_TRUE(ClickDownTo(frame.LeftForm().Tree(), "A320-200"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA320); }, test_waits::kWaitMs));
    EXPECT_EQ(BuiltPageNames(doc),
              (std::vector<std::string>{"General", "Doors", "Service points", "Service arrangement",
                                        "Jet blast impact length"}));
    ASSERT_NE(view.Pages(), nullptr);
    EXPECT_EQ(view.Pages()->PageCount(), 5);
    EXPECT_GT(DarkPixels(view), 500) << "the General page's preview is blank";
    Shot("03-tree-a320-general");
    if (Screenshots()) {
        // Each page as the page list shows it: the page picked as the list picks it, then hint 1.
        const std::vector<SBuiltPage> pages = doc.m_builtPages;
        for (std::size_t n = 1; n < pages.size(); ++n) {
            EXPECT_TRUE(doc.GoToPage(pages[n].id));
            doc.UpdateAllViews(HINT_PAGE_CHANGED);
            Shot(QString("04-page-%1").arg(n + 1));
        }
        EXPECT_TRUE(doc.GoToPage(PAGE_GENERAL));
        doc.UpdateAllViews(HINT_PAGE_CHANGED);
        // The data sheet as PDF from the File tab, left beside the screenshots for outside checks.
        frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
        if (QPushButton* pdf = FileButton(frame.LeftForm(), "Create PDF...")) {
            pdf->click();
        }
        frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_OVERVIEW);

        // A helicopter's page, and the doors page of a second, larger airplane.
        EXPECT_TRUE(ClickDownTo(frame.LeftForm().Tree(), "AW139"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kAW139); }, test_waits::kWaitMs));
        Shot("04-page-aw139");
        EXPECT_TRUE(ClickDownTo(frame.LeftForm().Tree(), "A380-800"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA380); }, test_waits::kWaitMs));
        EXPECT_TRUE(doc.GoToPage(PAGE_DOORS));
        doc.UpdateAllViews(HINT_PAGE_CHANGED);
        Shot("04-page-a380-doors");
        // Back to the A320's General page, where the journey goes on.
        EXPECT_TRUE(doc.GoToPage(PAGE_GENERAL));
        doc.UpdateAllViews(HINT_PAGE_CHANGED);
        EXPECT_TRUE(ClickDownTo(frame.LeftForm().Tree(), "A320-200"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA320); }, test_waits::kWaitMs));
    }

    // Compare: the A320 stays, the 737-800 is added with "Add".
    frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_COMPARE);
    ASSERT_EQ(doc.GetMode(), CZephraDoc::MODE_COMPARE);
    ASSERT_TRUE(ClickDownTo(frame.LeftForm().Tree(), "737-800"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frame.LeftForm().AddButton().text() == "Add"; }, test_waits::kWaitMs));
    QTest::mouseClick(&frame.LeftForm().AddButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kB737); }, test_waits::kWaitMs));
    EXPECT_TRUE(doc.IsSelected(kA320));
    EXPECT_EQ(doc.GetAirplanes().size(), 2U);
    EXPECT_EQ(BuiltPageNames(doc), std::vector<std::string>{"Compare Aircraft"});
    Shot("05-compare");
    // The fill of the compared outlines is an answer of the user's: stored as it is chosen.
    QComboBox* fill = frame.TopBar().FillList();
    ASSERT_TRUE(fill->isVisible());
    fill->setFocus();
    QTest::keyClick(fill, Qt::Key_Down);
    EXPECT_FALSE(doc.Settings().m_bCompareFilled);
    EXPECT_NE(ReadFile(m_user.UserSettingsFile()).find("\"CompareFilled\" : 0"), std::string::npos);
    QTest::keyClick(fill, Qt::Key_Up);
    EXPECT_TRUE(doc.Settings().m_bCompareFilled);
    EXPECT_NE(ReadFile(m_user.UserSettingsFile()).find("\"CompareFilled\" : 1"), std::string::npos);

    // File tab: "Create PDF..." proposes the comparison's name, saves one page and opens it.
    frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
    ASSERT_TRUE(doc.IsFileTabShown());
    EXPECT_EQ(frame.LeftForm().FileButtons().size(), 8U);
    Shot("06-file-tab");
    QPushButton* createPdf = FileButton(frame.LeftForm(), "Create PDF...");
    ASSERT_NE(createPdf, nullptr);
    ASSERT_TRUE(createPdf->isEnabled());
    const std::size_t before = pdfDialog.proposed.size();
    QTest::mouseClick(createPdf, Qt::LeftButton);
    ASSERT_EQ(pdfDialog.proposed.size(), before + 1);
    EXPECT_EQ(pdfDialog.proposed.back(), "Aircraft comparison.pdf");
    const std::string pdf = (m_user.Root() / "pdf" / "Aircraft comparison.pdf").string();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // A file saved for the user: readable by others as the umask allows, not only by its owner.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(pdf).permissions()), 0666u & ~mask);
    const std::string info = PdfInfo(pdf);
    // pdfinfo pads its field names to one column.
    const QString fields = QString::fromStdString(info);
    EXPECT_TRUE(fields.contains(QRegularExpression("(^|\\n)Pages:\\s+1\\n"))) << info;
    EXPECT_TRUE(fields.contains(QRegularExpression("(^|\\n)Title:\\s+Zephra 3\\n"))) << info;
    EXPECT_TRUE(fields.contains(QRegularExpression("(^|\\n)Author:\\s+Zephra 3\\n"))) << info;
    ASSERT_FALSE(launcher->launched.empty());
    EXPECT_EQ(launcher->launched.back().back(), pdf);
    if (Screenshots()) {
        std::filesystem::copy_file(
            pdf, qEnvironmentVariable("ZEPHRA_SCREENSHOT_DIR").toStdString() + "/Aircraft comparison.pdf",
            std::filesystem::copy_options::overwrite_existing);
    }
    if (Screenshots()) {
        for (const std::string& name : pdfDialog.proposed) {
            std::filesystem::copy_file(
                m_user.Root() / "pdf" / name,
                qEnvironmentVariable("ZEPHRA_SCREENSHOT_DIR").toStdString() + "/" + name,
                std::filesystem::copy_options::overwrite_existing);
        }
        // Settings, the update notification its "Check Now" shows over it, and About (with both
        // release notes installed), each shot and closed again.
        widget_test::OnNextModal([](QWidget* dialog) {
            Shot("07-settings");
            auto* settings = qobject_cast<CSettingsDlg*>(dialog);
            ASSERT_NE(settings, nullptr);
            EndNextHtmlDialog("07-settings-update");
            settings->CheckNowButton().click();
            dialog->close();
        });
        FileButton(frame.LeftForm(), "Settings...")->click();
        const std::filesystem::path data = CInstallation::Get().DataFolder();
        std::filesystem::create_directories(data / "Help");
        std::ofstream(data / "Help/ZephraReleaseNotes.html") << "<p>Program release notes</p>";
        std::ofstream(data / "SOD/ZephraLibraryReleaseNotes.html") << "<p>Library release notes</p>";
        EndNextHtmlDialog("08-about");
        FileButton(frame.LeftForm(), "About Zephra...")->click();
        std::filesystem::remove_all(data / "Help");
        std::filesystem::remove(data / "SOD/ZephraLibraryReleaseNotes.html");
    }

    // "Exit": the lock and the socket are gone; the answer given above stays stored.
    QPushButton* exitButton = FileButton(frame.LeftForm(), "Exit");
    ASSERT_NE(exitButton, nullptr);
    QTest::mouseClick(exitButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SZephraAppPeer::IsShutDown(app); }, test_waits::kWaitMs));
    EXPECT_EQ(app.MainFrame(), nullptr);
    EXPECT_NE(ReadFile(m_user.UserSettingsFile()).find("CompareFilled"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_user.LockFile()));
    EXPECT_FALSE(std::filesystem::exists(m_user.SocketFile()));
    CSODefDBReader::Instance().Close();
}

// A definition that does not read: picked in the tree, the message names the airplane and what is
// wrong with it, and the pane says that it cannot be shown instead of staying blank. The next
// airplane shows as usual.
TEST_F(JourneyTest, ADamagedDefinitionIsNamedAndThePaneSaysItCannotBeShown) {
    CTempFolder installation;
    std::filesystem::create_directories(installation.Path() / "SOD");
    // The 737-800's stored definition cut to its first 40 bytes.
    CopyChangedLibrary(SharedLibrary(), installation.Path() / "SOD" / CSODefDBReader::kLibraryFileName,
                       "UPDATE tObjData SET fData = substr(fData, 1, 40) WHERE fObjId = '1008'");
    CInstallation::WriteMachineSettings(installation.Path() / "machine.json", installation.Path());
    CZephraApp app(m_user.Options(installation.Path() / "machine.json"));
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CZephraDoc& doc = *app.Document();
    ASSERT_NE(app.View(), nullptr);
    CZephraView& view = *app.View();

    ASSERT_TRUE(ClickDownTo(frame.LeftForm().Tree(), "A320-200"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA320); }, test_waits::kWaitMs));
    QString message;
    bool noticeShown = false;
    OnNextMessageBox([&](CMessageBoxDlg* box) {
        message = widget_test::ShownMessage(*box).simplified();
        noticeShown = view.Notice().isVisible();
        Shot("10-damaged-definition");
        box->Button(CMessageBoxDlg::kOk)->click();
    });
    ASSERT_TRUE(ClickDownTo(frame.LeftForm().Tree(), "737-800"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, test_waits::kWaitMs))
        << "no message named the object";
    EXPECT_TRUE(message.startsWith("The airplane \"")) << message.toStdString();
    EXPECT_TRUE(message.contains("737-800")) << message.toStdString();
    EXPECT_TRUE(message.contains("(object 1008) cannot be shown: the stored definition does not unpack"))
        << message.toStdString();
    // The pane no longer shows the A320 picked before, and says why.
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_TRUE(noticeShown);
    EXPECT_TRUE(view.Notice().isVisible());
    EXPECT_EQ(view.Notice().text().simplified(), message);
    EXPECT_FALSE(view.Preview().isVisible());
    Shot("10-damaged-definition-pane");

    ASSERT_TRUE(ClickDownTo(frame.LeftForm().Tree(), "A320-200"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA320); }, test_waits::kWaitMs));
    EXPECT_FALSE(view.Notice().isVisible());
    EXPECT_TRUE(view.Preview().isVisible());
    app.ExitInstance();
    CSODefDBReader::Instance().Close();
}

TEST_F(JourneyTest, WithoutALibraryTheMessageShowsAndNoWindowIsMade) {
    CTempFolder empty;
    std::filesystem::create_directories(empty.Path() / "SOD");
    CInstallation::WriteMachineSettings(empty.Path() / "machine.json", empty.Path());
    SZephraAppOptions options = m_user.Options(empty.Path() / "machine.json");
    CZephraApp app(std::move(options));
    QString message;
    OnNextMessageBox([&message](CMessageBoxDlg* box) {
        message = widget_test::ShownMessage(*box);
        box->Button(CMessageBoxDlg::kOk)->click();
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_TRUE(message.contains("Could not load library!")) << message.toStdString();
    EXPECT_FALSE(message.contains(kTestKey));
    EXPECT_EQ(app.MainFrame(), nullptr);
    EXPECT_EQ(app.Splash(), nullptr);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<CMainFrame*>(window), nullptr);
    }
    app.ExitInstance();
    EXPECT_FALSE(std::filesystem::exists(m_user.SocketFile()));
}

TEST_F(JourneyTest, ANewerPackageIsOfferedOverTheSplashAndInstallLaterKeepsTheLibrary) {
    const std::filesystem::path package = m_user.Root() / "Zph32.205.libupg.zip";
    WriteInstallationPackage(package, 205);
    upgrade_test::SFakeClipboard clipboard;
    clipboard.uriList = "file://" + package.string() + "\r\n";
    upgrade_test::SFakeKeys keys;
    SZephraAppOptions options = m_user.Options(CInstallation::Get().Root() / "machine.json");
    options.clipboard = &clipboard;
    options.keys = &keys;
    CZephraApp app(std::move(options));
    QString question;
    bool splashShown = false;
    OnNextMessageBox([&](CMessageBoxDlg* box) {
        question = widget_test::ShownMessage(*box);
        splashShown = app.Splash() != nullptr && app.Splash()->IsVisible();
        Shot("09-upgrade-question");
        QAbstractButton* later = widget_test::ButtonWithText(box, "Install later");
        ASSERT_NE(later, nullptr);
        later->click();
    });
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(question.toStdString(), "Library version 3.205 was found in the clip board");
    EXPECT_TRUE(splashShown);
    EXPECT_LT(CSODefDBReader::Instance().GetStoredLibraryVersion(), 205);
    app.ExitInstance();
    CSODefDBReader::Instance().Close();
}

// The print and printer setup dialogs on a print service of the test's own with a plotter that takes
// sizes of one's own and an office printer: the print dialog while it asks a print service that has
// stopped answering, then with what the plotter offers; the printer setup with a size of one's own; a
// paper the office printer does not offer, refused in a message box that wraps at a readable width.
TEST_F(JourneyTest, PrintAndPrintSetupOnAPlotterThatTakesSizesOfOnesOwn) {
    printengine::testing::CPrintService service;
    ASSERT_EQ(service.Error(), "");
    const CTempFolder ppds;
    const std::string plotter = ppds.File("plotter.ppd");
    printengine::testing::WriteTestPpd(
        plotter, "Test Plotter",
        {{"A4", "A4", 595, 842}, {"A2", "A2", 1191, 1684}, {"Roll36", "Roll 36 in", 2592, 3456}},
        printengine::testing::STestCustomRange{288, 288, 2592, 43200},
        printengine::testing::ETestSides::kTwoSided);
    const std::string office = ppds.File("office.ppd");
    printengine::testing::WriteTestPpd(office, "Test Office Printer",
                                       {{"A4", "A4", 595, 842}, {"Letter", "US Letter", 612, 792}});
    ASSERT_EQ(service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-P", plotter, "-E"}), "");
    ASSERT_EQ(service.Tool({"lpadmin", "-p", "Office", "-v", "file:///dev/null", "-P", office, "-E"}), "");
    ASSERT_EQ(service.Tool({"lpadmin", "-d", "Plotter"}), "");
    // First a print service that answers its first connection (the printers) and then stops.
    const printengine::testing::CStallingPrintService stalling(service.Socket(), 1);
    ASSERT_EQ(stalling.Error(), "");
    std::optional<CScopedEnvironment> server;
    server.emplace("CUPS_SERVER", stalling.Socket());

    SZephraAppOptions options = m_user.Options(CInstallation::Get().Root() / "machine.json");
    options.commandLine = "/selobj=" + std::to_string(kA320);
    CZephraApp app(std::move(options));
    ASSERT_TRUE(app.InitInstance());
    CZephraDoc& doc = *app.Document();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA320); }, test_waits::kWaitMs));
    const CQtPagePrinter& printer = *SZephraAppPeer::PagePrinter(app);
    const auto dialog = [](bool answered) {
        return [answered]() -> printengine::PrinterDialog* {
            auto* shown = qobject_cast<printengine::PrinterDialog*>(QApplication::activeModalWidget());
            // The print service of the test's own on a loaded machine may take longer than the program
            // waits for an answer: the printer is chosen again then, which asks again, as a user would.
            if (answered && shown != nullptr && shown->Offer() == nullptr &&
                !shown->Status().startsWith("Asking ")) {
                auto* printers = shown->findChild<QComboBox*>("printers");
                const int chosen = printers->currentIndex();
                printers->setCurrentIndex((chosen + 1) % printers->count());
                printers->setCurrentIndex(chosen);
                return nullptr;
            }
            return shown != nullptr && shown->isVisible() && (shown->Offer() != nullptr) == answered
                       ? shown
                       : nullptr;
        };
    };

    QString asking;
    widget_test::OnNextWindow<printengine::PrinterDialog>(
        dialog(false),
        [&](printengine::PrinterDialog* shown) {
            Shot("11-print-dialog-asking");
            asking = shown->Status();
            shown->reject();
        },
        "print dialog");
    doc.OnFilePrint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
    EXPECT_EQ(asking, "Asking the print system about the printer \"Plotter\"...");

    server.reset();
    server.emplace("CUPS_SERVER", service.Socket());
    QStringList printers;
    widget_test::OnNextWindow<printengine::PrinterDialog>(
        dialog(true),
        [&](printengine::PrinterDialog* shown) {
            auto* list = shown->findChild<QComboBox*>("printers");
            for (int i = 0; i < list->count(); ++i) {
                printers << list->itemText(i);
            }
            Shot("11-print-dialog");
            shown->reject();
        },
        "print dialog");
    doc.OnFilePrint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
    EXPECT_EQ(printers, (QStringList{"Office", "Plotter (default)"}));

    QString range;
    QString outside;
    widget_test::OnNextWindow<printengine::PrinterDialog>(
        dialog(true),
        [&](printengine::PrinterDialog* shown) {
            auto* papers = shown->findChild<QComboBox*>("papers");
            papers->setCurrentIndex(papers->count() - 1);
            shown->findChild<QLineEdit*>("customWidth")->setText("400");
            shown->findChild<QLineEdit*>("customHeight")->setText("600");
            range = shown->findChild<QLabel*>("customRange")->text();
            Shot("11-print-setup-own-size");
            // A size beyond the roll: told under the sizes the setup takes.
            shown->findChild<QLineEdit*>("customWidth")->setText("1000");
            shown->findChild<QLineEdit*>("customHeight")->setText("950");
            outside = shown->findChild<QLabel*>("customProblem")->text();
            Shot("11-print-setup-own-size-outside");
            shown->reject();
        },
        "print setup dialog");
    doc.OnFilePrintSetup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
    EXPECT_EQ(range, "Sizes from 148 x 210 mm to 914.4 x 5000 mm, either way round.");
    EXPECT_EQ(outside, "1000 x 950 mm is outside these sizes.");

    // The plotter's roll on the office printer: refused, the message wrapped at a readable width.
    printengine::PageSetup roll = printengine::PaperSetup("A4");
    roll.printer = "Office";
    roll.paper = "Roll36";
    roll.paperSize = {9144, 12192};
    doc.m_hVpeDoc->SetPageSetup(roll);
    ASSERT_TRUE(doc.SavePrinterSetup());
    // The setup opened on it says that the office printer does not offer the roll; the dialog grows for
    // that line, which the picture waits for (its rows fit, in the frame the window manager gave it).
    QString note;
    widget_test::OnNextWindow<printengine::PrinterDialog>(
        [answered = dialog(true)]() -> printengine::PrinterDialog* {
            printengine::PrinterDialog* shown = answered();
            return shown != nullptr && shown->frameGeometry().height() > shown->height() &&
                           shown->layout()->totalHeightForWidth(shown->width()) <= shown->height()
                       ? shown
                       : nullptr;
        },
        [&](printengine::PrinterDialog* shown) {
            note = shown->findChild<QLabel*>("paperNote")->text();
            Shot("11-print-setup-paper-not-offered");
            shown->reject();
        },
        "print setup dialog");
    doc.OnFilePrintSetup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
    EXPECT_TRUE(note.startsWith("The printer \"Office\" does not offer the paper \"Roll36\""))
        << note.toStdString();
    widget_test::OnNextWindow<printengine::PrinterDialog>(
        dialog(true), [](printengine::PrinterDialog* shown) { shown->accept(); }, "print dialog");
    QString refused;
    bool readable = false;
    OnNextMessageBox([&](CMessageBoxDlg* shown) {
        Shot("11-print-paper-refused");
        refused = widget_test::ShownMessage(*shown);
        readable = shown->MessageField()->width() <= 90 * shown->fontMetrics().averageCharWidth();
        shown->Button(CMessageBoxDlg::kOk)->click();
    });
    doc.OnFilePrint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
    EXPECT_TRUE(
        refused.startsWith("The pages could not be printed:\nThe pages are laid out for the paper "
                           "\"Roll36\" (914.4 x 1219.2 mm), which the printer \"Office\" does not offer."))
        << refused.toStdString();
    EXPECT_TRUE(readable) << "a line wider than 90 characters";
    app.ExitInstance();
}

// Without a print service: "Print setup..." shows its dialog all the same, saying why no printer is
// asked, and the paper chosen there (A5 across, then A4 across) is the paper of the pages and the PDFs:
// the A380's service arrangement and jet blast on A5 in feet and inches and pounds, and five airplanes
// compared on A4 across. Each shot, each PDF left beside the pictures.
TEST_F(JourneyTest, WithoutAPrintServicePrintSetupChoosesThePaperOfThePagesAndPdfs) {
    const CTempFolder socketFolder(CTempFolder::SocketParent(std::string_view("/no-print-service").size()));
    const CScopedEnvironment server("CUPS_SERVER", (socketFolder.Path() / "no-print-service").string());
    SZephraAppOptions options = m_user.Options(CInstallation::Get().Root() / "machine.json");
    options.commandLine = "/selobj=" + std::to_string(kA380);
    std::filesystem::create_directories(m_user.Root() / "pdf");
    CFakePdfDialog pdfDialog(m_user.Root() / "pdf");
    options.pdfDialog = &pdfDialog;
    options.launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    CZephraApp app(std::move(options));
    ASSERT_TRUE(app.InitInstance());
    CZephraDoc& doc = *app.Document();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA380); }, test_waits::kWaitMs));
    const CQtPagePrinter& printer = *SZephraAppPeer::PagePrinter(app);
    // The setup's dialog, once it shows what it offers: the paper chosen across, confirmed.
    const auto setUp = [&](const char* paper, const QString& shot) {
        QString line;
        widget_test::OnNextWindow<printengine::PrinterSetupDialog>(
            [] {
                auto* shown =
                    qobject_cast<printengine::PrinterSetupDialog*>(QApplication::activeModalWidget());
                return shown != nullptr && shown->isVisible() && shown->Offer() != nullptr ? shown : nullptr;
            },
            [&](printengine::PrinterSetupDialog* shown) {
                line = shown->Status();
                auto* papers = shown->findChild<QComboBox*>("papers");
                papers->setCurrentIndex(papers->findData(QString::fromLatin1(paper)));
                shown->findChild<QRadioButton*>("landscape")->click();
                Shot(shot);
                shown->accept();
            },
            "print setup dialog");
        doc.OnFilePrintSetup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
        EXPECT_TRUE(line.startsWith("The print service is not running on this computer"))
            << line.toStdString();
        ASSERT_NE(doc.m_hVpeDoc, nullptr);
        EXPECT_EQ(doc.m_hVpeDoc->GetPageSetup().paper, paper);
        EXPECT_EQ(doc.m_hVpeDoc->GetPageSetup().orientation, printengine::Orientation::kLandscape);
    };
    // The pages as PDF, left beside the pictures under `name`.
    const auto savePdf = [&](const std::string& name) {
        ASSERT_TRUE(doc.CreatePdf());
        const std::filesystem::path saved = m_user.Root() / "pdf" / pdfDialog.proposed.back();
        EXPECT_NE(PdfInfo(saved.string()).find("Page size:"), std::string::npos);
        if (Screenshots()) {
            std::filesystem::copy_file(
                saved, qEnvironmentVariable("ZEPHRA_SCREENSHOT_DIR").toStdString() + "/" + name,
                std::filesystem::copy_options::overwrite_existing);
        }
    };

    // "Print..." says why nothing prints and offers to save the pages instead.
    QString offered;
    OnNextMessageBox([&](CMessageBoxDlg* shown) {
        Shot("12-print-without-print-service");
        offered = shown->Button(CMessageBoxDlg::kOk)->text();
        shown->Button(CMessageBoxDlg::kCancel)->click();
    });
    doc.OnFilePrint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
    EXPECT_EQ(offered.remove('&'), "Create PDF...");

    setUp("A5", "12-print-setup-without-print-service");
    doc.Settings().m_nDistUnit = 5;    // feet and inches
    doc.Settings().m_nWeightUnit = 1;  // pounds
    doc.UpdateAllViews(HINT_SETTINGS_CHANGED);
    // New settings and a new setup show the File tab's thumbnails, as after Settings... and Print
    // setup... there; back on the Overview the page shows.
    app.MainFrame()->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
    app.MainFrame()->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_OVERVIEW);
    for (const auto& [page, shot] :
         {std::pair{PAGE_SERVICE_ARRANGEMENT, "12-a380-service-arrangement-a5-landscape"},
          std::pair{PAGE_JET_BLAST, "12-a380-jet-blast-a5-landscape"}}) {
        EXPECT_TRUE(doc.GoToPage(page));
        doc.UpdateAllViews(HINT_PAGE_CHANGED);
        EXPECT_TRUE(QTest::qWaitFor([&] { return DarkPixels(*app.View()) > 500; }, test_waits::kWaitMs))
            << shot;
        Shot(shot);
    }
    savePdf("A380-800 A5 landscape ft-in lb.pdf");

    setUp("A4", "12-print-setup-a4-landscape");
    app.MainFrame()->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_COMPARE);
    for (const unsigned id : {1012u, 1013u, 1014u, kA320}) {
        EXPECT_TRUE(doc.SelectObject(id, true)) << id;
    }
    ASSERT_EQ(doc.GetAirplanes().size(), 5U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.m_builtPages.size() == 1; }, test_waits::kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return DarkPixels(*app.View()) > 500; }, test_waits::kWaitMs));
    Shot("12-compare-five-a4-landscape");
    savePdf("Aircraft comparison A4 landscape ft-in lb.pdf");
    app.ExitInstance();
}

TEST_F(JourneyTest, HelpInAnInstallationWithALongFolderNameNamesItInAMessageBoxOnTheScreen) {
    // An installation whose data folder has a name of 240 characters without a blank.
    CTempFolder root;
    std::string name;
    while (name.size() < 240) {
        name += "ZephraAirportPlanningData";
    }
    name.resize(240);
    const std::filesystem::path data = root.Path() / name;
    std::filesystem::create_directories(data / "SOD");
    std::filesystem::copy_file(CInstallation::Get().DataFolder() / "SOD/ObjectLibrary.zph3obj",
                               data / "SOD/ObjectLibrary.zph3obj");
    CInstallation::WriteMachineSettings(root.Path() / "machine.json", data);
    SZephraAppOptions options = m_user.Options(root.Path() / "machine.json");
    options.launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    CZephraApp app(std::move(options));
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    frame.TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);

    QString message;
    QRect box;
    std::vector<QRect> buttons;
    OnNextMessageBox([&](CMessageBoxDlg* shown) {
        Shot("10-help-message-long-name");
        message = widget_test::ShownMessage(*shown);
        box = shown->frameGeometry();
        for (QPushButton* button : shown->findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                buttons.emplace_back(button->mapToGlobal(QPoint(0, 0)), button->size());
            }
        }
        shown->Button(CMessageBoxDlg::kOk)->click();
    });
    const CHelpTestClock helpClock;  // the click is taken however soon after start-up it comes
    QTest::mouseClick(FileButton(frame.LeftForm(), "Help..."), Qt::LeftButton);
    EXPECT_EQ(message.remove('\n'),
              QString::fromStdString("Can not open help file:" + (data / "Help/Zephra/index.html").string()));
    const QRect screen = frame.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x"
                                      << box.height() << " on " << screen.width() << "x" << screen.height();
    ASSERT_FALSE(buttons.empty());
    for (const QRect& button : buttons) {
        EXPECT_TRUE(screen.contains(button));
    }
    app.ExitInstance();
    CSODefDBReader::Instance().Close();
}

TEST_F(JourneyTest, ReleaseNotesShownAtStartUpAreRemovedWhenTheProgramEnds) {
    const std::filesystem::path package = m_user.Root() / "Zph32.205.libupg.zip";
    WriteInstallationPackage(package, 205, true);
    upgrade_test::SFakeClipboard clipboard;
    clipboard.uriList = "file://" + package.string() + "\r\n";
    upgrade_test::SFakeKeys keys;
    upgrade_test::SFakeShell shell;
    SZephraAppOptions options = m_user.Options(CInstallation::Get().Root() / "machine.json");
    options.clipboard = &clipboard;
    options.keys = &keys;
    options.upgradeShell = &shell;
    CZephraApp app(std::move(options));
    // "Show release notes", then "Install later".
    OnNextMessageBox([](CMessageBoxDlg* box) {
        OnNextMessageBox([](CMessageBoxDlg* again) {
            QAbstractButton* later = widget_test::ButtonWithText(again, "Install later");
            ASSERT_NE(later, nullptr);
            later->click();
        });
        QAbstractButton* notes = widget_test::ButtonWithText(box, "Show release notes");
        ASSERT_NE(notes, nullptr);
        notes->click();
    });
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(shell.opened.size(), 1u);
    const std::filesystem::path notes = shell.opened.front();
    EXPECT_TRUE(std::filesystem::exists(notes)) << "the desktop's viewer reads them while the program runs";
    app.ExitInstance();
    EXPECT_FALSE(std::filesystem::exists(notes.parent_path()));
    CSODefDBReader::Instance().Close();
}

}  // namespace
}  // namespace startup_test
