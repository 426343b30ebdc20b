#include "platform/printengine/qt/page_printer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/printengine/qt/tests/qt_test_support.h"
#include "platform/printengine/testing/tool_output.h"
#include "testing/temp_folder.h"

namespace printengine {
namespace {

// Answers the dialogs as a user would; the setup answer picks A3 landscape.
class ScriptedDialogs : public PrintDialogs {
public:
    bool confirm = true;
    int pagesOffered = 0;
    bool AskPrint(QPrinter&, int pageCount) override {
        pagesOffered = pageCount;
        return confirm;
    }
    bool AskSetup(QPrinter& printer) override {
        printer.setPageSize(QPageSize(QPageSize::A3));
        printer.setPageOrientation(QPageLayout::Landscape);
        return confirm;
    }
    bool AskPrintOnStoppedQueue(const std::string&) override { return confirm; }
};

class PagePrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        faces = testing::TestQtFonts();
        ASSERT_NE(faces, nullptr);
        ASSERT_TRUE(folder.Ok());
        document = std::make_unique<PrintDocument>(*testing::SharedFonts());
        testing::BuildSamplePages(*document);
        printerObject = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printerObject->setOutputFormat(QPrinter::PdfFormat);
        printerObject->setOutputFileName(QString::fromStdString(folder.File("printed.pdf")));
    }
    const QtFontFaces* faces = nullptr;
    CTempFolder folder;
    std::unique_ptr<PrintDocument> document;
    std::unique_ptr<QPrinter> printerObject;  // made after the application object
    QPrinter& printer() { return *printerObject; }
    ScriptedDialogs dialogs;
};

TEST_F(PagePrinterTest, PrintDialogDecides) {
    dialogs.confirm = false;
    EXPECT_EQ(PrintWithDialog(*document, *faces, printer(), dialogs).outcome,
              PrintResult::EOutcome::kCancelled);
    EXPECT_EQ(dialogs.pagesOffered, 2);
    EXPECT_FALSE(std::filesystem::exists(folder.File("printed.pdf")));

    dialogs.confirm = true;
    EXPECT_TRUE(PrintWithDialog(*document, *faces, printer(), dialogs).Printed());
    const std::string info = testing::RunTool("pdfinfo '" + folder.File("printed.pdf") + "'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
}

// A job that cannot start fails and names where it was to go.
TEST_F(PagePrinterTest, AJobThatCannotStartFailsNamingWhereItWasToGo) {
    const std::string unreachable = folder.File("no such folder/printed.pdf");
    printer().setOutputFileName(QString::fromStdString(unreachable));
    for (const bool withDialog : {false, true}) {
        const PrintResult result = withDialog ? PrintWithDialog(*document, *faces, printer(), dialogs)
                                              : PrintPages(*document, *faces, printer());
        EXPECT_EQ(result.outcome, PrintResult::EOutcome::kFailed);
        EXPECT_EQ(result.cause, "The print job could not be started on the file " + unreachable + ".");
    }
}

TEST_F(PagePrinterTest, PrintsThePageRangeOnly) {
    printer().setPrintRange(QPrinter::PageRange);
    printer().setFromTo(2, 2);
    ASSERT_TRUE(PrintPages(*document, *faces, printer()).Printed());
    const std::string text = testing::RunTool("pdftotext '" + folder.File("printed.pdf") + "' -");
    EXPECT_EQ(text.find("General"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2 of 2"), std::string::npos) << text;
}

TEST_F(PagePrinterTest, ConfirmedSetupBecomesTheDocumentsPaper) {
    dialogs.confirm = false;
    EXPECT_EQ(RunPrinterSetup(*document, printer(), dialogs).outcome, PrintResult::EOutcome::kCancelled);
    EXPECT_EQ(document->PageWidth(), 2100);

    dialogs.confirm = true;
    EXPECT_TRUE(RunPrinterSetup(*document, printer(), dialogs).Printed());
    EXPECT_EQ(document->PageWidth(), 4200);
    EXPECT_EQ(document->PageHeight(), 2970);
    const std::string bytes = document->SaveSetupBytes();
    EXPECT_NE(bytes.find("\"paper\":\"A3\""), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\"orientation\":\"landscape\""), std::string::npos) << bytes;

    // The stored setup brings the same paper back in a fresh document and on a fresh printer.
    PrintDocument restored(*testing::SharedFonts());
    ASSERT_TRUE(restored.LoadSetupBytes(bytes));
    QPrinter other(QPrinter::HighResolution);
    other.setOutputFormat(QPrinter::PdfFormat);
    ApplySetup(restored.GetPageSetup(), other);
    EXPECT_EQ(other.pageLayout().pageSize().id(), QPageSize::A3);
    EXPECT_EQ(other.pageLayout().orientation(), QPageLayout::Landscape);
}

}  // namespace
}  // namespace printengine
