#include "platform/printengine/qt/page_printer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/printengine/qt/tests/qt_test_support.h"
#include "platform/printengine/testing/print_service.h"
#include "platform/printengine/testing/test_ppd.h"
#include "platform/printengine/testing/tool_output.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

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
        ASSERT_EQ(PaintJobFile(*document, *faces, c.range, "Zephra: sample pages", path), "");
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
        const std::string why = PaintJobFile(*document, *faces, {1, 2}, "Zephra: sample pages", path);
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
         "The paper \"Custom\" (1000 x 950 mm) cannot be set up: the pages and the printer \"Plotter\" take "
         "papers of a size of your own from 148 x 210 mm to 914.4 x 5000 mm, either way round." +
             stay},
        {"OwnSizeThatFitsTheRollTurned", own(1000, 600, LengthUnit::kMillimetre), plotter, ""},
        // Within the printer's range, but not what the pages take.
        {"OwnSizeTooSmallForThePages", own(120, 120, LengthUnit::kMillimetre), plotter,
         "The paper \"Custom\" (120 x 120 mm) cannot be set up: the pages and the printer \"Plotter\" take "
         "papers of a size of your own from 148 x 210 mm to 914.4 x 5000 mm, either way round." +
             stay},
        {"OwnSizeLongerThanThePagesTake", own(600, 6000, LengthUnit::kMillimetre), plotter,
         "The paper \"Custom\" (600 x 6000 mm) cannot be set up: the pages and the printer \"Plotter\" take "
         "papers of a size of your own from 148 x 210 mm to 914.4 x 5000 mm, either way round." +
             stay},
        {"OwnSizeOnAPrinterThatTakesNone", own(400, 600, LengthUnit::kMillimetre), office,
         "The printer \"Office\" takes no paper of a size of your own." + stay},
        {"OwnSizeOnAQueueThatTakesAny", own(400, 600, LengthUnit::kMillimetre), raw, ""},
        {"OwnSizeOnAQueueThatTakesAnyTooNarrowForThePages", own(297, 5, LengthUnit::kMillimetre), raw,
         "The paper \"Custom\" (297 x 5 mm) cannot be set up: the pages take papers of a size of your own "
         "from 148 x 210 mm to 5000 x 5000 mm, either way round." +
             stay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AcceptSetup(SSetupChoice{c.setup, c.offer}, earlier), c.refused);
    }
}

// A job asks the print system for the printer's paper by its name, for each page as it is painted,
// and for what the user changed in the dialog from the queue's defaults: a default the dialog still
// shows is left to the queue.
TEST(JobOptionsOfAPrint, ThePrintersPaperThePagesAsPaintedAndWhatTheUserChanged) {
    const JobOption a2{"media", "A2"};
    const JobOption asPainted{"orientation-requested", "3"};
    const struct {
        const char* name;
        int copies;
        bool collate;
        ESides sides;
        int queueCopies;
        ESides queueSides;
        std::vector<JobOption> expected;
    } cases[] = {
        {"TheQueuesDefaults", 1, true, ESides::kOneSided, 1, ESides::kOneSided, {a2, asPainted}},
        {"CopiesCollated",
         3,
         true,
         ESides::kOneSided,
         1,
         ESides::kOneSided,
         {a2, asPainted, {"copies", "3"}, {"Collate", "True"}}},
        {"CopiesNotCollated",
         2,
         false,
         ESides::kOneSided,
         1,
         ESides::kOneSided,
         {a2, asPainted, {"copies", "2"}}},
        {"TheQueuesDefaultCopies", 2, false, ESides::kOneSided, 2, ESides::kOneSided, {a2, asPainted}},
        {"LongEdge",
         1,
         true,
         ESides::kLongEdge,
         1,
         ESides::kOneSided,
         {a2, asPainted, {"sides", "two-sided-long-edge"}}},
        {"ShortEdge",
         1,
         true,
         ESides::kShortEdge,
         1,
         ESides::kOneSided,
         {a2, asPainted, {"sides", "two-sided-short-edge"}}},
        {"TheQueuesDefaultLongEdge", 1, true, ESides::kLongEdge, 1, ESides::kLongEdge, {a2, asPainted}},
        {"OneSidedOnAQueueThatPrintsBothByDefault",
         1,
         true,
         ESides::kOneSided,
         1,
         ESides::kLongEdge,
         {a2, asPainted, {"sides", "one-sided"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SPrintChoice choice;
        choice.copies = c.copies;
        choice.collate = c.collate;
        choice.sides = c.sides;
        choice.queueCopies = c.queueCopies;
        choice.queueSides = c.queueSides;
        EXPECT_EQ(JobOptions(choice, "A2"), c.expected);
    }
}

// How a page of a PDF the backend received comes out on its sheet: the sheet's shape as it is shown
// (its size turned by its /Rotate), and how the page's title ("Zephra 3 - ...", at its top left) stands
// to its number ("Page n of m", at its top right) on it.
std::string HowPagesComeOut(const std::string& pdf) {
    const std::string info = testing::RunTool("pdfinfo -f 1 -l 9 '" + pdf + "'");
    const std::string words = testing::RunTool("pdftotext -bbox '" + pdf + "' -");
    // What follows `key` in `text` ("" where it is not there).
    const auto after = [](const std::string& text, const std::string& key) {
        const std::size_t found = text.find(key);
        return found == std::string::npos ? std::string() : text.substr(found + key.size());
    };
    std::string told;
    std::size_t at = 0;
    for (int page = 1; words.find("<page ", at) != std::string::npos; ++page) {
        const std::size_t start = words.find("<page ", at);
        at = words.find("</page>", start);
        const std::string box = words.substr(start, at - start);
        char number[16];
        std::snprintf(number, sizeof number, "Page %4d ", page);
        double width = 0;
        double height = 0;
        int rotation = 0;
        std::sscanf(after(info, std::string(number) + "size:").c_str(), " %lf x %lf", &width, &height);
        std::sscanf(after(info, std::string(number) + "rot:").c_str(), " %d", &rotation);
        const bool portraitSheet = (width < height) != (rotation % 180 != 0);
        // Where pdftotext places a word on the sheet as it is shown: xMin, yMin, xMax, yMax.
        const auto wordBox = [&](const char* word) {
            std::array<double, 4> corners{};
            const std::size_t found = box.find(std::string(">") + word + "<");
            if (found != std::string::npos) {
                std::sscanf(box.c_str() + box.rfind("<word", found),
                            "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &corners[0],
                            &corners[1], &corners[2], &corners[3]);
            }
            return corners;
        };
        const std::array<double, 4> title = wordBox("Zephra");
        const std::array<double, 4> pageNumber = wordBox("Page");
        // Turned left, the page's top lies along the sheet's left edge: its title at the sheet's foot.
        const bool across = title[2] - title[0] > title[3] - title[1];
        const char* how = across ? (title[0] < pageNumber[0] ? "upright" : "upside down")
                                 : (title[1] > pageNumber[1] ? "turned left" : "turned right");
        told += std::string(portraitSheet ? "portrait" : "landscape") + " sheet, page " + how + "\n";
    }
    return told;
}

// Every page prints the way round it is laid out, on every queue whatever its default orientation: the
// pages the backend receives through the print system's own filter, as a driver's chain has them. A
// portrait page stands upright on its sheet; a landscape page lies across a portrait sheet turned a
// quarter to the left (its top at the sheet's left edge), as it does on a queue set to portrait.
TEST_F(PagePrinterTest, EveryPageComesOutTheWayRoundItIsLaidOutOnEveryQueue) {
    testing::CPrintService service;
    ASSERT_EQ(service.Error(), "");
    const std::string jobs = folder.File("jobs");
    std::filesystem::create_directories(jobs);
    // Each job's pages, written aside and renamed once whole, under the job's number.
    ASSERT_EQ(service.AddBackend("pages", "[ $# -eq 0 ] && exit 0\ncat \"${6:-/dev/stdin}\" >'" + jobs +
                                              "/part' && mv '" + jobs + "/part' '" + jobs + "/'\"$1\".pdf\n"),
              "");
    const std::string ppd = folder.File("office.ppd");
    testing::WriteTestPpd(ppd, "Test Office Printer", {{"A4", "A4", 595, 842}}, std::nullopt,
                          testing::ETestSides::kOneSided, testing::ETestChain::kPdfFilter);
    const char* orientations[] = {"portrait", "landscape", "reverse-landscape", "reverse-portrait"};
    for (int value = 3; value <= 6; ++value) {
        ASSERT_EQ(service.Tool({"lpadmin", "-p", orientations[value - 3], "-v", "pages:/", "-P", ppd, "-o",
                                "orientation-requested-default=" + std::to_string(value), "-E"}),
                  "")
            << service.Log();
    }
    service.ServeThisProcess();
    const std::string portraitPages = folder.File("portrait.pdf");
    const std::string landscapePages = folder.File("landscape.pdf");
    ASSERT_EQ(PaintJobFile(*document, *faces, {1, 2}, "Zephra: portrait pages", portraitPages), "");
    PrintDocument landscape(*testing::SharedFonts());
    landscape.SetPageSetup(PaperSetup("A4", Orientation::kLandscape));
    testing::BuildSamplePages(landscape);
    ASSERT_EQ(PaintJobFile(landscape, *faces, {1, 2}, "Zephra: landscape pages", landscapePages), "");
    const std::vector<JobOption> options = JobOptions(SPrintChoice{}, "A4");
    for (const char* queue : orientations) {
        for (const auto& [pages, expected] :
             {std::pair{portraitPages, "portrait sheet, page upright\nportrait sheet, page upright\n"},
              std::pair{landscapePages,
                        "portrait sheet, page turned left\nportrait sheet, page turned left\n"}}) {
            SCOPED_TRACE(std::string(queue) + ": " + pages);
            CQuestionStop stop;
            const SHandOver handed = HandOverJob(queue, pages, "Zephra: pages", options, false, stop);
            ASSERT_EQ(handed.why, "");
            ASSERT_TRUE(handed.job);
            const std::string received = jobs + "/" + std::to_string(handed.job->id) + ".pdf";
            ASSERT_TRUE(test_waits::PollUntil([&] { return std::filesystem::exists(received); }))
                << service.Log();
            EXPECT_EQ(HowPagesComeOut(received), expected);
        }
    }
}

}  // namespace
}  // namespace printengine
