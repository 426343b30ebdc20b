#include "platform/printengine/qt/page_printer.h"

#include <gtest/gtest.h>

#include <QPrinterInfo>

#include <filesystem>
#include <fstream>

#include "platform/printengine/qt/tests/qt_test_support.h"
#include "platform/printengine/testing/tool_output.h"
#include "testing/temp_folder.h"

namespace printengine {
namespace {

class PagePrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        faces = testing::TestQtFonts();
        ASSERT_NE(faces, nullptr);
        ASSERT_TRUE(folder.Ok());
        document = std::make_unique<PrintDocument>(*testing::SharedFonts());
        testing::BuildSamplePages(*document);
    }
    const QtFontFaces* faces = nullptr;
    CTempFolder folder;
    std::unique_ptr<PrintDocument> document;
};

// The job's file holds the pages of the dialog's range, on the document's paper and orientation.
TEST_F(PagePrinterTest, TheJobsFileHoldsThePageRangeOnTheDocumentsPaper) {
    document->SetPageSetup(PaperSetup("A3", Orientation::kLandscape));
    QPrinter printer(QPrinterInfo(), QPrinter::HighResolution);
    const struct {
        const char* name;
        bool range;
        int from, to;
        const char* pages;
        bool general;  // the first page's title is in the file
    } cases[] = {
        {"AllPages", false, 0, 0, "Pages:           2\n", true},
        {"TheSecondOnly", true, 2, 2, "Pages:           1\n", false},
        {"ARangePastTheEnd", true, 2, 9, "Pages:           1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer.setPrintRange(c.range ? QPrinter::PageRange : QPrinter::AllPages);
        printer.setFromTo(c.from, c.to);
        const std::string path = folder.File(std::string(c.name) + ".pdf");
        ASSERT_EQ(PaintJobFile(*document, *faces, PageRange(printer, document->PageCount()), path), "");
        const std::string info = testing::RunTool("pdfinfo '" + path + "'");
        EXPECT_NE(info.find(c.pages), std::string::npos) << info;
        EXPECT_NE(info.find("Page size:       1191 x 842 pts"), std::string::npos) << info;
        const std::string text = testing::RunTool("pdftotext '" + path + "' -");
        EXPECT_EQ(text.find("General") != std::string::npos, c.general) << text;
        EXPECT_NE(text.find("Page 2 of 2"), std::string::npos) << text;
    }
}

// The file is made new: a missing folder, a file already there or a link in its place is told, naming
// the file, and nothing is written through it.
TEST_F(PagePrinterTest, TheJobsFileIsMadeNewOrNotAtAll) {
    const std::string taken = folder.File("taken.pdf");
    std::ofstream(taken) << "the user's";
    const std::string target = folder.File("target");
    std::ofstream(target) << "another file";
    const std::string link = folder.File("link.pdf");
    std::filesystem::create_symlink(target, link);
    for (const std::string& path : {folder.File("no such folder/pages.pdf"), taken, link}) {
        SCOPED_TRACE(path);
        const std::string why = PaintJobFile(*document, *faces, {1, 2}, path);
        EXPECT_EQ(why.rfind("The pages could not be written into " + path + ": ", 0), 0u) << why;
    }
    EXPECT_EQ(testing::ReadFile(taken), "the user's");
    EXPECT_EQ(testing::ReadFile(target), "another file");
}

// The setup confirmed in the page setup dialog is the printer's paper and orientation; a paper the
// pages cannot be laid out on is refused, naming it, and the printer takes the earlier paper back.
TEST_F(PagePrinterTest, TheSetupChosenIsTakenUnlessThePagesCannotBeLaidOutOnItsPaper) {
    const PageSetup earlier = PaperSetup("A4");
    const struct {
        const char* name;
        QPageSize paper;
        QPageLayout::Orientation orientation;
        std::string refused;
        const char* paperTaken;
    } cases[] = {
        {"A3Landscape", QPageSize(QPageSize::A3), QPageLayout::Landscape, "", "A3"},
        {"A6", QPageSize(QPageSize::A6), QPageLayout::Portrait,
         "The pages cannot be laid out on the paper \"A6\" (105 x 148 mm): they need a paper of at least 148 "
         "x "
         "210 mm with no side longer than 5000 mm. The pages stay on \"A4\" (210 x 297 mm).",
         "A4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer(QPrinterInfo(), QPrinter::HighResolution);
        ApplySetup(earlier, printer);
        printer.setPageSize(c.paper);
        printer.setPageOrientation(c.orientation);
        PageSetup chosen;
        EXPECT_EQ(AcceptSetup(printer, earlier, chosen), c.refused);
        EXPECT_EQ(SetupFromPrinter(printer, earlier).paper, c.paperTaken);
        if (c.refused.empty()) {
            EXPECT_EQ(chosen.paper, "A3");
            EXPECT_EQ(chosen.orientation, Orientation::kLandscape);
            // The stored setup brings the same paper back on a fresh printer.
            QPrinter other(QPrinterInfo(), QPrinter::HighResolution);
            ApplySetup(chosen, other);
            EXPECT_EQ(other.pageLayout().pageSize().id(), QPageSize::A3);
            EXPECT_EQ(other.pageLayout().orientation(), QPageLayout::Landscape);
        }
    }
}

// A job asks the print system for the printer's own paper by its name, and for what the dialog set.
TEST_F(PagePrinterTest, AJobAsksForThePrintersPaperAndWhatTheDialogSet) {
    const QPageSize a2(QPageSize::A2);
    const struct {
        const char* name;
        int copies;
        bool collate;
        Orientation orientation;
        std::vector<JobOption> expected;
    } cases[] = {
        {"OneCopy", 1, true, Orientation::kPortrait, {{"media", "A2"}, {"sides", "one-sided"}}},
        {"CopiesCollatedLandscape",
         3,
         true,
         Orientation::kLandscape,
         {{"media", "A2"}, {"copies", "3"}, {"Collate", "True"}, {"sides", "one-sided"}, {"landscape", ""}}},
        {"CopiesNotCollated",
         2,
         false,
         Orientation::kPortrait,
         {{"media", "A2"}, {"copies", "2"}, {"sides", "one-sided"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer(QPrinterInfo(), QPrinter::HighResolution);
        printer.setCopyCount(c.copies);
        printer.setCollateCopies(c.collate);
        EXPECT_EQ(JobOptions(printer, a2, c.orientation), c.expected);
    }
}

}  // namespace
}  // namespace printengine
