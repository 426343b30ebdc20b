#include "platform/printengine/qt/page_printer.h"

#include <gtest/gtest.h>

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
    const struct {
        const char* name;
        std::pair<int, int> range;
        const char* pages;
        bool general;  // the first page's title is in the file
    } cases[] = {
        {"AllPages", {1, 2}, "Pages:           2\n", true},
        {"TheSecondOnly", {2, 2}, "Pages:           1\n", false},
        {"ARangePastTheEnd", {2, 9}, "Pages:           1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(std::string(c.name) + ".pdf");
        ASSERT_EQ(PaintJobFile(*document, *faces, c.range, path), "");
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

// The setup confirmed in the printer setup dialog is taken when the pages can be laid out on its paper
// and, for a size of the user's own, the printer takes it; else it is refused, naming the paper (and
// the printer's range), and the pages stay on the earlier paper.
TEST(AcceptedSetup, ThePagesPaperAndThePrintersRangeDecide) {
    const PageSetup earlier = PaperSetup("A4");
    SPrinterOffer plotter;
    plotter.queue = "Plotter";
    plotter.papers = {{"A3", "A3", {2970, 4200}}, {"A6", "A6", {1050, 1480}}};
    plotter.custom = SCustomRange{{1016, 1016}, {9144, 152400}};
    SPrinterOffer office;
    office.queue = "Office";
    office.papers = {{"A4", "A4", {2100, 2970}}};
    SPrinterOffer raw;
    raw.queue = "Raw";
    const auto own = [](double width, double height, LengthUnit unit) {
        PageSetup setup = PaperSetup("A4");
        const CustomPaper paper{width, height, unit};
        setup.paper = CustomPaperName(paper);
        setup.paperSize = PortraitSize(SizeOf(paper));
        return setup;
    };
    PageSetup a6 = PaperSetup("A4");
    a6.paper = "A6";
    a6.paperSize = {1050, 1480};
    const std::string stay = " The pages stay on \"A4\" (210 x 297 mm).";
    const struct {
        const char* name;
        PageSetup setup;
        const SPrinterOffer& offer;
        std::string refused;
    } cases[] = {
        {"APaperOfTheList", PaperSetup("A3", Orientation::kLandscape), plotter, ""},
        {"TooSmallForThePages", a6, plotter,
         "The pages cannot be laid out on the paper \"A6\" (105 x 148 mm): they need a paper of at least 148 "
         "x "
         "210 mm with no side longer than 5000 mm." +
             stay},
        {"OwnSizeWithinTheRange", own(400, 600, LengthUnit::kMillimetre), plotter, ""},
        {"OwnSizeInInchesWithinTheRange", own(11.5, 17, LengthUnit::kInch), plotter, ""},
        {"OwnSizeWiderThanTheRollEitherWayRound", own(1000, 950, LengthUnit::kMillimetre), plotter,
         "The printer \"Plotter\" takes papers of a size of your own from 101.6 x 101.6 mm to 914.4 x 15240 "
         "mm, "
         "not \"Custom\" (1000 x 950 mm)." +
             stay},
        {"OwnSizeThatFitsTheRollTurned", own(1000, 600, LengthUnit::kMillimetre), plotter, ""},
        {"OwnSizeOnAPrinterThatTakesNone", own(400, 600, LengthUnit::kMillimetre), office,
         "The printer \"Office\" takes no paper of a size of your own." + stay},
        {"OwnSizeOnAQueueThatTakesAny", own(400, 600, LengthUnit::kMillimetre), raw, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AcceptSetup(SSetupChoice{c.setup, c.offer}, earlier), c.refused);
    }
}

// A job asks the print system for the printer's paper by its name, and for what the dialog set.
TEST(JobOptionsOfAPrint, ThePrintersPaperAndWhatTheDialogSet) {
    const struct {
        const char* name;
        int copies;
        bool collate;
        ESides sides;
        std::vector<JobOption> expected;
    } cases[] = {
        {"OneCopy", 1, true, ESides::kOneSided, {{"media", "A2"}, {"sides", "one-sided"}}},
        {"CopiesCollated",
         3,
         true,
         ESides::kOneSided,
         {{"media", "A2"}, {"copies", "3"}, {"Collate", "True"}, {"sides", "one-sided"}}},
        {"CopiesNotCollated",
         2,
         false,
         ESides::kOneSided,
         {{"media", "A2"}, {"copies", "2"}, {"sides", "one-sided"}}},
        {"LongEdge", 1, true, ESides::kLongEdge, {{"media", "A2"}, {"sides", "two-sided-long-edge"}}},
        {"ShortEdge", 1, true, ESides::kShortEdge, {{"media", "A2"}, {"sides", "two-sided-short-edge"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SPrintChoice choice;
        choice.copies = c.copies;
        choice.collate = c.collate;
        choice.sides = c.sides;
        EXPECT_EQ(JobOptions(choice, "A2"), c.expected);
    }
}

}  // namespace
}  // namespace printengine
