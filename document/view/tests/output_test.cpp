// The document's printing, printer setup and PDF export through the program's printer with stand-in
// dialogs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "document/view/qt_page_printer.h"
#include "document/view/tests/view_test_support.h"
#include "document/view/view_output.h"
#include "platform/printengine/qt/print_dialogs.h"
#include "platform/printengine/testing/print_service.h"
#include "platform/printengine/testing/test_ppd.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/testing/opener_peer.h"
#include "platform/shell/testing/recording_launcher.h"
#include "testing/other_user.h"
#include "testing/scoped_environment.h"
#include "testing/silent_listener.h"
#include "testing/test_waits.h"

namespace {

using namespace view_test;

class FakePrintDialogs : public printengine::PrintDialogs {
public:
    std::optional<printengine::SPrintChoice> AskPrint(const printengine::SDialogStart&, int,
                                                      const printengine::OfferAsker&) override {
        return std::nullopt;
    }
    bool AskPrintOnStoppedQueue(const std::string&) override { return false; }
    // Letter landscape on the printer the dialog starts on, which takes any paper.
    std::optional<printengine::SSetupChoice> AskSetup(const printengine::SDialogStart& start,
                                                      const printengine::PageSetup&, bool chosen,
                                                      const printengine::OfferAsker&) override {
        ++setups;
        noPrinter = start.noPrinter;
        paperChosen = chosen;
        if (!confirm) {
            return std::nullopt;
        }
        printengine::SSetupChoice choice;
        choice.setup = printengine::PaperSetup("Letter", printengine::Orientation::kLandscape);
        choice.setup.printer = start.chosen;
        choice.offer.queue = start.chosen;
        return choice;
    }
    bool confirm = true;
    int setups = 0;
    std::string noPrinter;     // of the last setup asked
    bool paperChosen = false;  // whether the last setup asked had its paper chosen before
};

class FakePdfDialog : public IPdfSaveDialog {
public:
    std::optional<SChosenPdf> AskPdfPath(const std::string& proposedName) override {
        proposed = proposedName;
        if (!answer) {
            return std::nullopt;
        }
        return SChosenPdf{*answer, nullptr};
    }
    std::string proposed;
    std::optional<std::string> answer;
};

class FakeMessages : public IOutputMessages {
public:
    void ShowError(const std::string& text) override {
        shown.push_back(text);
        if (busy) {
            busyWhenShown.push_back(busy());
        }
    }
    bool OfferToCancel(const std::string& text) override {
        shown.push_back(text);
        return cancel;
    }
    bool OfferPdf(const std::string& text) override {
        ShowError(text);
        return savePdf;
    }
    void ShowNews(const std::string& text) override { news.push_back(text); }
    std::vector<std::string> shown;
    std::vector<std::string> news;
    bool cancel = false;   // the answer to an offer to cancel a job
    bool savePdf = false;  // the answer to an offer to save the pages as PDF
    // Whether the command that shows a message is still under way then, for each message.
    std::function<bool()> busy;
    std::vector<bool> busyWhenShown;
};

class HintLog : public CZephraDocObserver {
public:
    void OnDocumentUpdate(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        std::string error;
        ASSERT_TRUE(OpenSampleLibrary(error)) << error;
        m_launcher = std::make_shared<shell_testing::CRecordingLauncher>();
        m_shell.SetLauncher(m_launcher);
        shell::SShellOpenerPeer::SetLogSink(m_shell, [](const std::string&) {});
        m_doc = std::make_unique<CZephraDoc>(*m_hive);
        m_pages = std::make_unique<printengine::PrintDocument>(Fonts());
        SetOutput(*m_doc, m_pages.get());
        m_doc->AddObserver(&m_hints);
    }
    void TearDown() override { m_doc.reset(); }
    // The document prints into `pages` through the program's printer with the stand-in dialogs.
    void SetOutput(CZephraDoc& doc, printengine::PrintDocument* pages) {
        SDocumentOutput output;
        output.printer = &m_printer;
        output.pdfDialog = &m_pdfDialog;
        output.messages = &m_messages;
        output.shell = &m_shell;
        output.pdfClock = [] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
        };
        doc.SetOutput(output);
        doc.m_hVpeDoc = pages;
    }

    std::unique_ptr<settings::Hive> m_hive = settings::CreateInMemoryHive();
    std::unique_ptr<CZephraDoc> m_doc;
    std::unique_ptr<printengine::PrintDocument> m_pages;
    FakePrintDialogs m_dialogs;
    CQtPagePrinter m_printer{Faces(), m_dialogs};
    FakePdfDialog m_pdfDialog;
    FakeMessages m_messages;
    std::shared_ptr<shell_testing::CRecordingLauncher> m_launcher;
    shell::ShellOpener m_shell;
    HintLog m_hints;
    CTempFolder m_folder;
};

TEST(PdfFileName, CleanedAndCut) {
    struct Case {
        std::string stem;
        std::string expected;
    };
    const Case cases[] = {
        {"A/B 100", "AB 100.pdf"}, {"a<b>c\"d|e:f\\g\x01h\x1Fi", "abcdefghi.pdf"},
        {"", "Data sheet.pdf"},    {"///", "Data sheet.pdf"},
        {"*?.", "*?..pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafePdfFileName(c.stem), c.expected) << c.stem;
    }
    // 300 two-byte letters: cut to 251 bytes would split a letter, so 250 bytes remain.
    std::string longName;
    for (int i = 0; i < 300; ++i) {
        longName += "\xC3\xA9";
    }
    const std::string cut = SafePdfFileName(longName);
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(cut.substr(250), ".pdf");
    EXPECT_EQ(WithPdfEnding("/x/report.PDF"), "/x/report.PDF");
    EXPECT_EQ(WithPdfEnding("/x/report.txt"), "/x/report.txt.pdf");
}

TEST_F(OutputTest, ProposalFollowsModeAndCancelWritesNothing) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_pdfDialog.answer = std::nullopt;
    EXPECT_FALSE(m_doc->CreatePdf());
    EXPECT_EQ(m_pdfDialog.proposed, "A320-200.pdf");
    EXPECT_TRUE(m_launcher->launched.empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    m_doc->CreatePdf();
    EXPECT_EQ(m_pdfDialog.proposed, "Aircraft comparison.pdf");
}

TEST_F(OutputTest, SampleA320PdfHasItsOutlineAndTitleThenOpens) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->m_hVpeDoc = m_pages.get();
    m_doc->BuildPages(SPageMargins{});
    ASSERT_EQ(m_pages->PageCount(), 5);
    const std::string chosen = (m_folder.Path() / "A320").string();
    m_pdfDialog.answer = chosen;
    ASSERT_TRUE(m_doc->CreatePdf());
    const std::string path = chosen + ".pdf";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(chosen));
    ASSERT_EQ(m_launcher->launched.size(), 1u);
    EXPECT_EQ(m_launcher->launched[0].back(), path);

    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(path)});
    ASSERT_TRUE(info.waitForFinished(test_waits::kWaitMs));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression("Author:\\s+Zephra 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Title:\\s+Zephra 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+5\\b"))) << text.toStdString();
    // One outline entry per page, named as the page, in page order.
    QProcess outline;
    outline.start("pdftohtml", {"-xml", "-stdout", "-i", QString::fromStdString(path)});
    ASSERT_TRUE(outline.waitForFinished(test_waits::kWaitMs));
    const QString xml = QString::fromUtf8(outline.readAllStandardOutput());
    EXPECT_TRUE(
        xml.contains("<outline>\n<item page=\"1\">General</item>\n<item page=\"2\">Doors</item>\n"
                     "<item page=\"3\">Service points</item>\n"
                     "<item page=\"4\">Service arrangement</item>\n"
                     "<item page=\"5\">Jet blast impact length</item>\n</outline>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(">Zephra 3 - General<")) << xml.toStdString();
}

// A PDF the desktop cannot open is told with the desktop's reason; the file stays written.
TEST_F(OutputTest, APdfTheDesktopCannotOpenIsTold) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->m_hVpeDoc = m_pages.get();
    m_doc->BuildPages(SPageMargins{});
    const std::string path = (m_folder.Path() / "A320.pdf").string();
    m_pdfDialog.answer = path;
    m_launcher->failure = "xdg-open has no method available to open it (exit status 3).";
    EXPECT_TRUE(m_doc->CreatePdf());
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    ASSERT_EQ(m_launcher->launched.size(), 1u);
    EXPECT_EQ(m_messages.shown, std::vector<std::string>{"The PDF file was saved but can not be opened:\n" +
                                                         path + "\n\n" + m_launcher->failure});
}

// A link at the chosen name is replaced itself: neither it nor another user's file lends its mode.
TEST_F(OutputTest, SavedPdfFollowsTheUmaskAndKeepsTheModeOfTheFileItReplaces) {
    namespace fs = std::filesystem;
    enum class EPlaced { kNothing, kOwnFile, kOtherUsersFile, kLinkToOtherUsersFile };
    struct Case {
        const char* name;
        mode_t umask;
        EPlaced placed;
        fs::perms existing;  // mode of the file already there
        fs::perms expected;
    };
    const Case cases[] = {
        {"new, umask 022", 022, EPlaced::kNothing, {}, fs::perms(0644)},
        {"new, umask 002", 002, EPlaced::kNothing, {}, fs::perms(0664)},
        {"new, umask 077", 077, EPlaced::kNothing, {}, fs::perms(0600)},
        {"replaces 0640, umask 022", 022, EPlaced::kOwnFile, fs::perms(0640), fs::perms(0640)},
        {"replaces 0666, umask 077", 077, EPlaced::kOwnFile, fs::perms(0666), fs::perms(0666)},
        {"replaces 04755, umask 022", 022, EPlaced::kOwnFile, fs::perms(04755), fs::perms(0755)},
        {"another user's 0666, umask 022", 022, EPlaced::kOtherUsersFile, fs::perms(0666), fs::perms(0644)},
        {"link to another user's 0666, umask 077", 077, EPlaced::kLinkToOtherUsersFile, fs::perms(0666),
         fs::perms(0600)},
    };
    const bool asOtherUser = test_users::WhyNoOtherUser().empty();
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->m_hVpeDoc = m_pages.get();
    m_doc->BuildPages(SPageMargins{});
    const mode_t saved = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_folder.Path() / (std::string(c.name) + ".pdf");
        const fs::path target = m_folder.Path() / (std::string(c.name) + ".target");
        if ((c.placed == EPlaced::kOtherUsersFile || c.placed == EPlaced::kLinkToOtherUsersFile) &&
            !asOtherUser) {
            continue;  // no other user to own it
        }
        if (c.placed != EPlaced::kNothing) {
            const fs::path file = c.placed == EPlaced::kLinkToOtherUsersFile ? target : path;
            std::ofstream(file) << "an earlier file";
            fs::permissions(file, c.existing);
            if (c.placed != EPlaced::kOwnFile) {
                ASSERT_TRUE(test_users::GiveTo(file, test_users::Unprivileged()));
            }
            if (c.placed == EPlaced::kLinkToOtherUsersFile) {
                fs::create_symlink(target, path);
            }
        }
        ::umask(c.umask);
        m_pdfDialog.answer = path.string();
        const bool written = m_doc->CreatePdf();
        ::umask(022);
        ASSERT_TRUE(written);
        const auto octal = [](fs::perms mode) {
            char text[8];
            std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
            return std::string(text);
        };
        EXPECT_EQ(octal(fs::symlink_status(path).permissions()), octal(c.expected));
        EXPECT_GT(fs::file_size(path), 1000u);
        if (c.placed == EPlaced::kLinkToOtherUsersFile) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            EXPECT_EQ(fs::file_size(target), std::string("an earlier file").size());
            EXPECT_EQ(octal(fs::status(target).permissions()), octal(c.existing));
        }
    }
    ::umask(saved);
}

TEST_F(OutputTest, UnwritableFolderShowsTheMessageAndLeavesNoFile) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    const std::filesystem::path missing = m_folder.Path() / "gone" / "A320.pdf";
    m_pdfDialog.answer = missing.string();
    EXPECT_FALSE(m_doc->CreatePdf());
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_NE(m_messages.shown[0].find(missing.string()), std::string::npos) << m_messages.shown[0];
    EXPECT_TRUE(m_launcher->launched.empty());
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// Print and Print setup ask the print system off the user-interface thread: the event loop turns
// while it is asked, a second Print or Print setup meanwhile starts nothing, and the user is told why
// there is nothing to print on: the print service does not run (at once), does not answer, or has
// no printer; the same message offers to save the pages as PDF, which "Create PDF..." there does. Print
// setup shows all the same, its line saying why no printer is asked.
TEST_F(OutputTest, PrintAndPrintSetupTellWhyThereIsNothingToPrintOnWithoutHoldingTheWindow) {
    const CSilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    const std::string silentAddress = "127.0.0.1:" + std::to_string(silent.Port());
    printengine::testing::CPrintService noPrinter;
    ASSERT_EQ(noPrinter.Error(), "");
    // Where the print system's socket would be: a path that a socket address holds.
    const CTempFolder socketFolder(CTempFolder::SocketParent(std::string_view("/no-print-service").size()));
    const std::string nowhere = (socketFolder.Path() / "no-print-service").string();
    const std::string pdfOffer = "\nThey can be saved as a PDF file with \"Create PDF...\" instead.";
    const struct {
        const char* name;
        std::string address;
        std::string why;
        bool answersLate;  // the question takes its time limit: the event loop turns meanwhile;
                           // Print setup is asked only where the answer comes at once
    } cases[] = {
        {"NoPrintService", nowhere,
         "The print service is not running on this computer: nothing answers at " + nowhere + ".", false},
        {"NoPrinterSetUp", noPrinter.Socket(), "No printer is set up on this computer.", false},
        {"PrintServiceSaysNothing", silentAddress,
         "The print service at " + silentAddress + " does not answer.", true},
    };
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_hints.hints.clear();
    m_dialogs.confirm = false;
    // The command ends only once its message has been shown and answered.
    m_messages.busy = [this] { return m_printer.Busy(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CScopedEnvironment server("CUPS_SERVER", c.address);
        m_messages.shown.clear();
        m_doc->OnFilePrint();
        ASSERT_TRUE(m_printer.Busy()) << "the print system was asked on the user-interface thread";
        // While it is asked, the window's commands start no second question, and the event loop turns.
        m_doc->OnFilePrint();
        m_doc->OnFilePrintSetup();
        bool turnedWhileAsked = false;
        QTimer::singleShot(0, [&] { turnedWhileAsked = m_printer.Busy(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_printer.Busy(); }, test_waits::kWaitMs));
        if (c.answersLate) {
            EXPECT_TRUE(turnedWhileAsked);
        }
        // A print service of the test's own on a loaded machine may take longer than the program
        // waits for an answer; the question is asked again then, as the user would.
        const std::string noAnswer = "The print service at " + c.address + " does not answer.";
        const auto askAgainWhileSilent = [&](void (CZephraDoc::*command)(), const std::string& failed) {
            for (int retry = 0; retry < 5 && !c.answersLate &&
                                m_messages.shown == std::vector<std::string>{failed + noAnswer + pdfOffer};
                 ++retry) {
                m_messages.shown.clear();
                (m_doc.get()->*command)();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !m_printer.Busy(); }, test_waits::kWaitMs));
            }
        };
        askAgainWhileSilent(&CZephraDoc::OnFilePrint, "The pages could not be printed:\n");
        EXPECT_EQ(m_messages.shown,
                  std::vector<std::string>{"The pages could not be printed:\n" + c.why + pdfOffer});
        if (!c.answersLate) {
            m_messages.shown.clear();
            const int setups = m_dialogs.setups;
            for (int retry = 0; retry < 5 && (m_dialogs.setups == setups || m_dialogs.noPrinter == noAnswer);
                 ++retry) {
                m_doc->OnFilePrintSetup();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !m_printer.Busy(); }, test_waits::kWaitMs));
            }
            EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown.front();
            EXPECT_EQ(m_dialogs.noPrinter, c.why);
        }
    }
    EXPECT_TRUE(m_pdfDialog.proposed.empty()) << "a PDF was offered to be saved although the user declined";
    // "Create PDF..." in that message saves the pages.
    {
        const CScopedEnvironment server("CUPS_SERVER", nowhere);
        m_doc->BuildPages(SPageMargins{});
        m_messages.savePdf = true;
        m_pdfDialog.answer = (m_folder.Path() / "A320 instead.pdf").string();
        m_doc->OnFilePrint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_printer.Busy(); }, test_waits::kWaitMs));
        EXPECT_EQ(m_pdfDialog.proposed, "A320-200.pdf");
        EXPECT_TRUE(std::filesystem::is_regular_file(*m_pdfDialog.answer));
    }
    EXPECT_GE(m_dialogs.setups, 2);
    EXPECT_TRUE(m_hints.hints.empty());
    ASSERT_FALSE(m_messages.busyWhenShown.empty());
    EXPECT_EQ(std::count(m_messages.busyWhenShown.begin(), m_messages.busyWhenShown.end(), false), 0)
        << "a message shown after its command had ended";
}

// With a printer set up (on a print service of the test's own). The setup's dialog is told whether its
// paper was ever chosen: not before a setup is stored.
TEST_F(OutputTest, ConfirmedSetupIsUsedByTheNextDocumentOnTheSameSettings) {
    printengine::testing::CPrintService service;
    ASSERT_EQ(service.Error(), "");
    ASSERT_EQ(service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-E"}), "")
        << service.Log();
    service.ServeThisProcess();
    m_dialogs.confirm = false;
    m_doc->OnFilePrintSetup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_printer.Busy(); }, test_waits::kWaitMs));
    EXPECT_EQ(m_dialogs.setups, 1);
    EXPECT_FALSE(m_dialogs.paperChosen) << "no setup stored: the dialog starts on the printer's paper";
    EXPECT_TRUE(m_hints.hints.empty());
    printengine::PrintDocument untouched(Fonts());
    m_doc->m_hVpeDoc = &untouched;
    EXPECT_FALSE(m_doc->LoadPrinterSetup());
    m_doc->m_hVpeDoc = m_pages.get();

    m_dialogs.confirm = true;
    m_doc->OnFilePrintSetup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_printer.Busy(); }, test_waits::kWaitMs));
    EXPECT_EQ(m_hints.hints, std::vector<int>{HINT_PRINTER_SETUP_CHANGED});
    // Once stored, the setup's paper is the one chosen.
    m_dialogs.confirm = false;
    m_doc->OnFilePrintSetup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_printer.Busy(); }, test_waits::kWaitMs));
    EXPECT_TRUE(m_dialogs.paperChosen);

    m_doc.reset();
    CZephraDoc next(*m_hive);
    printengine::PrintDocument pages(Fonts());
    SetOutput(next, &pages);
    ASSERT_TRUE(next.LoadPrinterSetup());
    EXPECT_EQ(pages.PageWidth(), 2794);
    EXPECT_EQ(pages.PageHeight(), 2159);

    // The next document's own page build starts from that setup.
    printengine::PrintDocument built(Fonts());
    ASSERT_TRUE(next.SelectObject(kA320, false));
    next.m_hVpeDoc = &built;
    next.BuildPages(SPageMargins{});
    ASSERT_GT(built.PageCount(), 0);
    EXPECT_EQ(built.PageWidth(), 2794);
    EXPECT_EQ(built.PageHeight(), 2159);
}

// The print service with a plotter that offers papers of every size (A4, A2, Tabloid, B4, a 36-inch
// roll and A6) and papers of the user's own size from 4 x 4 in to 36 x 600 in, the default printer, and
// an office printer that offers A4 and Letter only and prints both sides by default. Their backend
// keeps each job's title, options and data in the folder given.
class CPlotterService {
public:
    explicit CPlotterService(const std::filesystem::path& jobs) {
        if (!m_service.Error().empty()) {
            m_error = m_service.Error();
            return;
        }
        // Each file is written aside and then renamed, so that a reader finds it whole: the job's
        // data last, once its options are in place.
        const std::string title = (jobs / "title").string();
        const std::string options = (jobs / "options").string();
        const std::string job = (jobs / "job.pdf").string();
        m_error = m_service.AddBackend(
            "recording", "[ $# -eq 0 ] && exit 0\necho \"$3\" >'" + title + ".part' && mv '" + title +
                             ".part' '" + title + "' || exit 1\necho \"$5\" >'" + options + ".part' && mv '" +
                             options + ".part' '" + options + "' || exit 1\ncat \"${6:-/dev/stdin}\" >'" +
                             job + ".part' && mv '" + job + ".part' '" + job + "'\n");
        const std::string plotter = (jobs / "plotter.ppd").string();
        printengine::testing::WriteTestPpd(plotter, "Test Plotter",
                                           {{"A4", "A4", 595, 842},
                                            {"A2", "A2", 1191, 1684},
                                            {"Tabloid", "Tabloid", 792, 1224},
                                            {"B4", "B4", 729, 1032},
                                            {"Roll36", "Roll 36 in", 2592, 3456},
                                            {"A6", "A6", 297, 420}},
                                           printengine::testing::STestCustomRange{288, 288, 2592, 43200});
        const std::string office = (jobs / "office.ppd").string();
        printengine::testing::WriteTestPpd(
            office, "Test Office Printer", {{"A4", "A4", 595, 842}, {"Letter", "Letter", 612, 792}},
            std::nullopt, printengine::testing::ETestSides::kTwoSidedByDefault);
        if (m_error.empty()) {
            m_error = m_service.Tool({"lpadmin", "-p", "Plotter", "-v", "recording:/", "-P", plotter, "-E"}) +
                      m_service.Tool({"lpadmin", "-p", "Office", "-v", "recording:/", "-P", office, "-E"}) +
                      m_service.Tool({"lpadmin", "-d", "Plotter"});
        }
        m_service.ServeThisProcess();
    }
    const std::string& Error() const { return m_error; }
    // Every job the print system has had, finished or not ("" for none).
    std::string Jobs() const {
        std::string jobs;
        static_cast<void>(m_service.Tool({"lpstat", "-W", "all", "-o"}, &jobs));
        return jobs;
    }

private:
    printengine::testing::CPrintService m_service;
    std::string m_error;
};

// Answers the first modal dialog of the type that shows, the way a user does: `answer` is asked at
// every look until it says it is done (the dialog asks the print system what its printer offers meanwhile).
template <typename Dialog>
class CDialogAnswer {
public:
    explicit CDialogAnswer(std::function<bool(Dialog&)> answer) : m_answer(std::move(answer)) {
        m_deadline = std::chrono::steady_clock::now() + test_waits::kWait;
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !m_answer(*dialog)) {
                if (std::chrono::steady_clock::now() > m_deadline) {
                    m_poll.stop();
                    ADD_FAILURE() << "no dialog answered within a minute";
                    if (dialog != nullptr) {
                        dialog->reject();
                    }
                }
                return;
            }
            m_poll.stop();
        });
        m_poll.start(20);
    }

private:
    std::function<bool(Dialog&)> m_answer;
    QTimer m_poll;
    std::chrono::steady_clock::time_point m_deadline;
};

// Picks `printer` in a dialog's list; true once the dialog knows what that printer offers.
bool PrinterPicked(printengine::PrinterDialog& dialog, const char* printer) {
    auto* printers = dialog.findChild<QComboBox*>("printers");
    if (printers == nullptr) {
        ADD_FAILURE() << "no printer list";
        return false;
    }
    const int index = printers->findData(QString::fromLatin1(printer));
    // The print service of the test's own on a loaded machine may take longer than the program waits
    // for an answer: the printer is chosen again then, which asks again, as a user would.
    const bool silent = dialog.Offer() == nullptr && !dialog.Status().startsWith("Asking ");
    if (printers->currentIndex() != index || silent) {
        printers->setCurrentIndex(silent ? (index + 1) % printers->count() : index);
        return false;
    }
    return dialog.Offer() != nullptr && dialog.Offer()->queue == printer;
}

// The paper the user picks in the printer setup dialog the program shows (for a printer that offers
// papers of every size, and sizes of the user's own) is the paper the pages are laid out for, stored by
// its name and size for the next start, and the paper the job asks the printer for; a paper the pages
// cannot be laid out on, or a size of the user's own beyond the printer's range, is refused, naming it
// (and the range), and the earlier paper stays. A paper another printer does not offer is refused
// before any job is sent.
TEST_F(OutputTest, ThePaperPickedInThePrintSetupIsLaidOutForAndPrintedOn) {
    CPlotterService plotter(m_folder.Path());
    ASSERT_EQ(plotter.Error(), "");
    printengine::OwnPrintDialogs realDialogs(nullptr);
    CQtPagePrinter printer(Faces(), realDialogs);
    SDocumentOutput output;
    output.printer = &printer;
    output.messages = &m_messages;
    m_doc->SetOutput(output);
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));

    const struct {
        const char* name;
        const char* paper;     // the paper's name as the printer gives it; null: a size of one's own
        double width, height;  // that size, in `unit`
        const char* unit;      // "mm" or "in"
        bool landscape;
        std::int32_t pageWidth, pageHeight;  // of the pages laid out, 0.1 mm
        const char* stored;                  // the paper's name as stored
        std::string refused;                 // the message, or what the dialog says under the size typed
                                             // (OK greyed, the dialog cancelled); "" for a paper taken
    } cases[] = {
        {"A2Landscape", "A2", 0, 0, "", true, 5940, 4200, "A2", ""},
        {"Tabloid", "Tabloid", 0, 0, "", false, 2794, 4318, "Tabloid", ""},
        {"Roll", "Roll36", 0, 0, "", false, 9144, 12192, "Roll36", ""},
        {"A6TooSmall", "A6", 0, 0, "", false, 9144, 12192, "Roll36",
         "The printer could not be set up:\nThe pages cannot be laid out on the paper \"A6\" (105 x 148 mm): "
         "they need a paper of at least 148 x 210 mm with no side longer than 5000 mm. The pages stay on "
         "\"Roll36\" (914.4 x 1219.2 mm)."},
        {"OwnSize", nullptr, 400, 600, "mm", false, 4000, 6000, "Custom.400x600mm", ""},
        {"OwnSizeWiderThanTheRoll", nullptr, 1000, 950, "mm", false, 4000, 6000, "Custom.400x600mm",
         "1000 x 950 mm is outside these sizes."},
        {"OwnSizeInInches", nullptr, 11.5, 17, "in", true, 4318, 2921, "Custom.11.5x17in", ""},
        {"A2Again", "A2", 0, 0, "", true, 5940, 4200, "A2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.shown.clear();
        QStringList offered;
        std::string inPlace;  // under the size typed, where OK is greyed
        CDialogAnswer<printengine::PrinterSetupDialog> answer([&](printengine::PrinterSetupDialog& dialog) {
            if (!PrinterPicked(dialog, "Plotter")) {
                return false;
            }
            auto* papers = dialog.findChild<QComboBox*>("papers");
            for (int i = 0; i < papers->count(); ++i) {
                offered << papers->itemText(i);
            }
            if (c.paper != nullptr) {
                papers->setCurrentIndex(papers->findData(QString::fromLatin1(c.paper)));
            } else {
                papers->setCurrentIndex(papers->count() - 1);  // "A size of your own"
                auto* unit = dialog.findChild<QComboBox*>("customUnit");
                unit->setCurrentIndex(unit->findText(QString::fromLatin1(c.unit)));
                dialog.findChild<QLineEdit*>("customWidth")->setText(QString::number(c.width));
                dialog.findChild<QLineEdit*>("customHeight")->setText(QString::number(c.height));
            }
            dialog.findChild<QRadioButton*>(c.landscape ? "landscape" : "portrait")->click();
            auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            if (ok->isEnabled()) {
                ok->click();
            } else {
                inPlace = dialog.findChild<QLabel*>("customProblem")->text().toStdString();
                dialog.reject();
            }
            return true;
        });
        m_doc->OnFilePrintSetup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
        ASSERT_TRUE(offered.contains("Roll 36 in  (914.4 x 1219.2 mm)")) << offered.join(", ").toStdString();
        ASSERT_TRUE(offered.contains("A size of your own")) << offered.join(", ").toStdString();
        if (c.refused.empty()) {
            EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown.front();
            EXPECT_EQ(inPlace, "");
        } else if (inPlace.empty()) {
            EXPECT_EQ(m_messages.shown, std::vector<std::string>{c.refused});
        } else {
            EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown.front();
            EXPECT_EQ(inPlace, c.refused);
        }
        // The next start lays the pages out for the paper stored.
        printengine::PrintDocument built(Fonts());
        CZephraDoc next(*m_hive);
        next.m_hVpeDoc = &built;
        ASSERT_TRUE(next.SelectObject(kA320, false));
        next.BuildPages(SPageMargins{});
        EXPECT_EQ(built.PageWidth(), c.pageWidth);
        EXPECT_EQ(built.PageHeight(), c.pageHeight);
        EXPECT_EQ(built.GetPageSetup().paper, c.stored);
        m_doc->m_hVpeDoc = m_pages.get();
    }

    // Printed: the job asks the printer for the paper, and its pages are of that size.
    const std::filesystem::path job = m_folder.Path() / "job.pdf";
    const auto print = [&](const char* on) {
        std::filesystem::remove(job);
        m_messages.shown.clear();
        CDialogAnswer<printengine::PrintDialog> accept([on](printengine::PrintDialog& dialog) {
            if (!PrinterPicked(dialog, on)) {
                return false;
            }
            dialog.accept();
            return true;
        });
        m_pages = std::make_unique<printengine::PrintDocument>(Fonts());
        m_doc->m_hVpeDoc = m_pages.get();
        m_doc->BuildPages(SPageMargins{});
        m_doc->OnFilePrint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
    };
    const auto printed = [&](const char* media, const char* pageSize) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(job); }, test_waits::kWaitMs))
            << "the job did not reach the printer";
        std::ifstream optionsFile(m_folder.Path() / "options");
        const std::string options((std::istreambuf_iterator<char>(optionsFile)),
                                  std::istreambuf_iterator<char>());
        EXPECT_NE(options.find(std::string("media=") + media), std::string::npos) << options;
        // The pages come the way round they are laid out: turned by no orientation (page_printer_test
        // prints them on queues of every default orientation).
        EXPECT_EQ(options.find("landscape"), std::string::npos) << options;
        EXPECT_NE(options.find("orientation-requested=3"), std::string::npos) << options;
        QProcess info;
        info.start("pdfinfo", {QString::fromStdString(job.string())});
        ASSERT_TRUE(info.waitForFinished(test_waits::kWaitMs));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QRegularExpression(QString("Page size:\\s+") + pageSize)))
            << text.toStdString();
    };
    print("Plotter");
    EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown.front();
    printed("A2", "1684 x 1191 pts");

    // A paper of one's own size within the printer's range: the print system's name for it, as given.
    const auto setUp = [&](const printengine::PageSetup& setup) {
        m_doc->m_hVpeDoc->SetPageSetup(setup);
        ASSERT_TRUE(m_doc->SavePrinterSetup());
    };
    printengine::PageSetup own = printengine::PaperSetup("A4");
    own.paper = "Custom.400x600mm";
    own.paperSize = {4000, 6000};
    setUp(own);
    print("Plotter");
    EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown.front();
    printed("Custom.400x600mm", "1134 x 1701 pts");

    // A paper the printer does not offer: refused before any job is sent, naming the paper, the
    // printer, what it offers and that it takes no size of one's own.
    const std::string office =
        "), which the printer \"Office\" does not offer.\nIt offers \"A4\" (210 x 297 mm) "
        "and \"Letter\" (215.9 x 279.4 mm), and no paper of a size of your own.\nChoose one "
        "of its papers in Print setup... and print again.";
    const struct {
        const char* name;
        const char* paper;
        printengine::PaperSize size;
        std::string told;
    } refused[] = {
        {"B4",
         "B4",
         {2570, 3640},
         "The pages could not be printed:\nThe pages are laid out for the paper \"B4\" (257 x 364 mm" +
             office},
        {"OwnSize",
         "Custom.400x600mm",
         {4000, 6000},
         "The pages could not be printed:\nThe pages are laid out for the paper \"Custom\" (400 x 600 mm" +
             office},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        printengine::PageSetup setup = printengine::PaperSetup("A4");
        setup.paper = c.paper;
        setup.paperSize = c.size;
        setUp(setup);
        const std::string jobsBefore = plotter.Jobs();
        print("Office");
        EXPECT_EQ(m_messages.shown, std::vector<std::string>{c.told});
        EXPECT_EQ(plotter.Jobs(), jobsBefore) << "a job went to the print system";
    }
}

// A print through the program's dialogs on an office printer that prints both sides by default: the
// dialog starts on the queue's default and the job leaves it to the queue (the job names no sides);
// what the user changes is asked for. The queue lists each job by what it holds, and the job handed
// over is told with its printer and number.
TEST_F(OutputTest, APrintKeepsTheQueuesDefaultsIsNamedByWhatItHoldsAndIsTold) {
    CPlotterService service(m_folder.Path());
    ASSERT_EQ(service.Error(), "");
    printengine::OwnPrintDialogs realDialogs(nullptr);
    CQtPagePrinter printer(Faces(), realDialogs);
    SDocumentOutput output;
    output.printer = &printer;
    output.messages = &m_messages;
    m_doc->SetOutput(output);
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->BuildPages(SPageMargins{});
    ASSERT_EQ(m_pages->PageCount(), 5);
    const std::filesystem::path job = m_folder.Path() / "job.pdf";
    const auto read = [&](const char* name) {
        std::ifstream file(m_folder.Path() / name);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const struct {
        const char* name;
        bool firstPageOnly;
        bool oneSided;      // the user turns two-sided printing off
        const char* sides;  // what the dialog shows once asked
        const char* title;  // the job's name in the queue
        bool sidesAsked;    // the job names its sides
    } cases[] = {
        {"TheQueuesDefaults", true, false, "Long edge", "Zephra: A320-200, General page\n", false},
        {"OneSidedChosen", false, true, "Long edge",
         "Zephra: A320-200, General, Doors, Service points, Service arrangement and Jet blast impact length "
         "pages\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(job);
        m_messages.shown.clear();
        m_messages.news.clear();
        QString shownSides;
        CDialogAnswer<printengine::PrintDialog> answer([&](printengine::PrintDialog& dialog) {
            if (!PrinterPicked(dialog, "Office")) {
                return false;
            }
            auto* sides = dialog.findChild<QComboBox*>("sides");
            shownSides = sides->currentText();
            if (c.oneSided) {
                sides->setCurrentIndex(sides->findText("Off"));
            }
            if (c.firstPageOnly) {
                dialog.findChild<QRadioButton*>("somePages")->click();
                dialog.findChild<QSpinBox*>("toPage")->setValue(1);
            }
            dialog.accept();
            return true;
        });
        m_doc->OnFilePrint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.Busy(); }, test_waits::kWaitMs));
        EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown.front();
        EXPECT_EQ(shownSides, c.sides);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(job); }, test_waits::kWaitMs))
            << "the job did not reach the printer";
        EXPECT_EQ(read("title"), c.title);
        const std::string options = read("options");
        EXPECT_EQ(options.find("sides=") != std::string::npos, c.sidesAsked) << options;
        if (c.sidesAsked) {
            EXPECT_NE(options.find("sides=one-sided"), std::string::npos) << options;
        }
        ASSERT_EQ(m_messages.news.size(), 1u);
        EXPECT_TRUE(QString::fromStdString(m_messages.news[0])
                        .contains(QRegularExpression("^The pages went to the printer \"Office\" as print job "
                                                     "[0-9]+\\.$")))
            << m_messages.news[0];
    }
}

}  // namespace
