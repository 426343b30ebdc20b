// What the print system offers the user, asked with bounded waits, on a print service of the test's
// own: its printers and the user's default (the environment's, the user's lpoptions, the print
// system's), and for each printer its papers as it names them, the sizes of one's own it takes and the
// sides it prints; and the paper a job of the setup's paper asks a printer for, or why it cannot.
#include "platform/printengine/qt/printer_offer.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/printengine/qt/print_queue.h"
#include "platform/printengine/testing/print_service.h"
#include "platform/printengine/testing/stalling_print_service.h"
#include "platform/printengine/testing/test_ppd.h"
#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"

namespace printengine {
namespace {

// A print service with a plotter (papers, a range of one's own sizes, two-sided by default), an office
// printer (two papers, no range, three copies by default, the print system's default) and a queue
// without a PPD.
class PrinterOfferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(service.Error(), "");
        ASSERT_TRUE(folder.Ok());
        const std::string plotter = folder.File("plotter.ppd");
        testing::WriteTestPpd(
            plotter, "Test Plotter",
            {{"A4", "A4", 595, 842}, {"A2", "A2", 1191, 1684}, {"Roll36", "Roll 36 in", 2592, 3456}},
            testing::STestCustomRange{288, 288, 2592, 43200}, testing::ETestSides::kTwoSidedByDefault);
        const std::string office = folder.File("office.ppd");
        testing::WriteTestPpd(office, "Test Office Printer",
                              {{"Letter", "US Letter", 612, 792}, {"A4", "A4", 595, 842}});
        ASSERT_EQ(service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-P", plotter, "-E"}),
                  "")
            << service.Log();
        ASSERT_EQ(service.Tool({"lpadmin", "-p", "Office", "-v", "file:///dev/null", "-P", office, "-o",
                                "copies-default=3", "-E"}),
                  "");
        ASSERT_EQ(service.Tool({"lpadmin", "-p", "Raw", "-v", "file:///dev/null", "-E"}), "");
        ASSERT_EQ(service.Tool({"lpadmin", "-d", "Office"}), "");
        service.ServeThisProcess();
    }

    testing::CPrintService service;
    CTempFolder folder;
};

TEST_F(PrinterOfferTest, APrintersPapersRangeSidesAndDefaultsComeAsItNamesThem) {
    const SPrinterOffer plotter = AskPrinterOffer("Plotter", nullptr);
    ASSERT_EQ(plotter.service, EPrintService::kAnswered);
    EXPECT_TRUE(plotter.exists);
    EXPECT_EQ(plotter.model, "Test Plotter");
    ASSERT_EQ(plotter.papers.size(), 3u);
    // A standard paper by its own definition, not the printer's points; any other by its points.
    const struct {
        const char* key;
        const char* name;
        PaperSize size;
    } papers[] = {
        {"A4", "A4", {2100, 2970}}, {"A2", "A2", {4200, 5940}}, {"Roll36", "Roll 36 in", {9144, 12192}}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(papers[i].key);
        EXPECT_EQ(plotter.papers[i].key, papers[i].key);
        EXPECT_EQ(plotter.papers[i].name, papers[i].name);
        EXPECT_EQ(plotter.papers[i].size.width, papers[i].size.width);
        EXPECT_EQ(plotter.papers[i].size.height, papers[i].size.height);
    }
    EXPECT_EQ(plotter.defaultPaper, "A4");
    ASSERT_TRUE(plotter.custom);
    EXPECT_EQ(RangeText(*plotter.custom), "from 101.6 x 101.6 mm to 914.4 x 15240 mm");
    EXPECT_EQ(plotter.sides, (std::vector<ESides>{ESides::kOneSided, ESides::kLongEdge, ESides::kShortEdge}));
    EXPECT_GE(plotter.maxCopies, 99);
    // The queue's own defaults, which a job leaves to it.
    EXPECT_EQ(plotter.defaultSides, ESides::kLongEdge);
    EXPECT_EQ(plotter.defaultCopies, 1);

    const SPrinterOffer office = AskPrinterOffer("Office", nullptr);
    EXPECT_EQ(office.papers.size(), 2u);
    EXPECT_FALSE(office.custom);
    EXPECT_EQ(office.sides, std::vector<ESides>{ESides::kOneSided});
    EXPECT_EQ(office.defaultSides, ESides::kOneSided);
    EXPECT_EQ(office.defaultCopies, 3);
    // A queue without a PPD names no papers: it takes any.
    const SPrinterOffer raw = AskPrinterOffer("Raw", nullptr);
    EXPECT_EQ(raw.service, EPrintService::kAnswered);
    EXPECT_TRUE(raw.papers.empty());
    EXPECT_FALSE(raw.custom);
    EXPECT_FALSE(AskPrinterOffer("Gone", nullptr).exists);
}

// A print service that answers every request, each after a while, is not taken for one that says
// nothing: the wait is for the print system's next answer, not for the whole question (the printer
// list takes three requests: all queues, the user's, the default; answered 2 s late, 6 s in all, more
// than one answer may take). Nor is one whose answers' bodies come a while after their heads, as a
// busy or distant service's do. A job handed to either is taken, not told as refused.
TEST_F(PrinterOfferTest, ASlowServiceThatAnswersEveryRequestIsWaitedFor) {
    const std::string pages = folder.File("pages.pdf");
    std::ofstream(pages) << "%PDF-1.4\n%%EOF\n";
    const struct {
        const char* name;
        std::chrono::milliseconds delay;
        testing::ELate late;
    } cases[] = {
        {"EveryAnswerLate", std::chrono::seconds(2), testing::ELate::kEveryPiece},
        {"TheBodyAfterTheHead", std::chrono::milliseconds(500), testing::ELate::kBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::CStallingPrintService slow(service.Socket(), 1000, c.delay, c.late);
        ASSERT_EQ(slow.Error(), "");
        const CScopedEnvironment server("CUPS_SERVER", slow.Socket());
        cupsSetServer(slow.Socket().c_str());
        const SPrinterList list = AskPrinters(nullptr);
        const SSubmission job = SubmitJob("Raw", pages, c.name, {}, nullptr);
        service.ServeThisProcess();
        EXPECT_EQ(list.service, EPrintService::kAnswered);
        EXPECT_EQ(list.offered, (std::vector<std::string>{"Office", "Plotter", "Raw"}));
        EXPECT_EQ(list.defaultPrinter, "Office");
        EXPECT_EQ(job.service, EPrintService::kAnswered);
        EXPECT_EQ(job.refusal, "");
        EXPECT_GT(job.id, 0);
    }
}

// The dialogs start on the user's default: LPDEST, else PRINTER (but "lp"), else the user's lpoptions
// (never one a link stands for), else the print system's; an instance counts as its queue.
TEST_F(PrinterOfferTest, TheUsersDefaultPrinterComesBeforeThePrintSystems) {
    std::filesystem::create_directories(folder.Path() / "home/.cups");
    std::filesystem::create_directories(folder.Path() / "linked/.cups");
    std::ofstream(folder.Path() / "home/.cups/lpoptions")
        << "Dest Office sides=one-sided\nDefault Plotter/draft\n";
    std::ofstream(folder.Path() / "elsewhere") << "Default Plotter\n";
    std::filesystem::create_directories(folder.Path() / "system");
    std::ofstream(folder.Path() / "system/lpoptions") << "Default Raw\n";
    std::filesystem::create_symlink(folder.Path() / "elsewhere", folder.Path() / "linked/.cups/lpoptions");
    const struct {
        const char* name;
        const char* lpdest;
        const char* printer;
        const char* home;
        const char* serverRoot;  // of the print system's own files, lpoptions among them
        const char* expected;
    } cases[] = {
        {"ThePrintSystems", nullptr, nullptr, "none", "none", "Office"},
        {"Lpdest", "Plotter", "Office", "home", "system", "Plotter"},
        {"Printer", nullptr, "Raw", "home", "system", "Raw"},
        {"PrinterLpCountsForNothing", nullptr, "lp", "none", "none", "Office"},
        {"TheUsersLpoptions", nullptr, nullptr, "home", "system", "Plotter"},
        {"TheSystemsLpoptions", nullptr, nullptr, "none", "system", "Raw"},
        {"LpoptionsThroughALink", nullptr, nullptr, "linked", "none", "Office"},
        {"ANameThePrintSystemDoesNotOffer", "Gone", nullptr, "none", "none", "Office"},
    };
    const auto value = [](const char* text) {
        return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CScopedEnvironment lpdest("LPDEST", value(c.lpdest));
        const CScopedEnvironment printer("PRINTER", value(c.printer));
        const CScopedEnvironment home("HOME", (folder.Path() / c.home).string());
        const CScopedEnvironment serverRoot("CUPS_SERVERROOT", (folder.Path() / c.serverRoot).string());
        const SPrinterList list = AskPrinters(nullptr);
        ASSERT_EQ(list.service, EPrintService::kAnswered);
        EXPECT_EQ(list.offered, (std::vector<std::string>{"Office", "Plotter", "Raw"}));
        EXPECT_EQ(list.all, list.offered);
        EXPECT_EQ(list.defaultPrinter, c.expected);
    }
}

TEST(MatchedPaper, ThePrintersOwnPaperElseASizeWithinItsRangeElseWhyNot) {
    SPrinterOffer plotter;
    plotter.queue = "Plotter";
    plotter.papers = {{"A4.Transverse", "A4 across", {2970, 2100}}, {"A2", "A2", {4200, 5940}}};
    plotter.custom = SCustomRange{{1016, 1016}, {9144, 152400}};
    SPrinterOffer office;
    office.queue = "Office";
    office.papers = {{"A4", "A4", {2100, 2970}}, {"Letter", "US Letter", {2159, 2794}}};
    SPrinterOffer raw;
    raw.queue = "Raw";
    const auto setup = [](const char* paper, PaperSize size) {
        PageSetup set;
        set.paper = paper;
        set.paperSize = PortraitSize(size);
        return set;
    };
    const struct {
        const char* name;
        PageSetup setup;
        const SPrinterOffer& offer;
        const char* media;
        std::string why;
    } cases[] = {
        {"ByName", setup("A2", {4200, 5940}), plotter, "A2", ""},
        {"BySizeUnderAnotherName", setup("A4", {2100, 2970}), plotter, "A4.Transverse", ""},
        {"OwnSizeAsGiven", setup("Custom.400x600mm", {4000, 6000}), plotter, "Custom.400x600mm", ""},
        {"OwnSizeTurnedToFitTheRoll", setup("Custom.1000x400mm", {4000, 10000}), plotter, "Custom.400x1000mm",
         ""},
        {"InchesAsGiven", setup("Custom.11.5x17in", {2921, 4318}), plotter, "Custom.11.5x17in", ""},
        {"AStandardPaperNotOfferedButWithinTheRange", setup("B4", {2570, 3640}), plotter, "Custom.257x364mm",
         ""},
        {"AnyPaperOnAQueueThatNamesNone", setup("Custom.400x600mm", {4000, 6000}), raw, "Custom.400x600mm",
         ""},
        {"OwnSizeBeyondTheRange", setup("Custom.1000x1000mm", {10000, 10000}), plotter, "",
         "The pages are laid out for the paper \"Custom\" (1000 x 1000 mm), which the printer \"Plotter\" "
         "does "
         "not offer.\nIt offers \"A4.Transverse\" (210 x 297 mm) and \"A2\" (420 x 594 mm), and papers of a "
         "size "
         "of your own from 101.6 x 101.6 mm to 914.4 x 15240 mm.\nChoose one of its papers in Print setup... "
         "and "
         "print again."},
        {"OwnSizeOnAPrinterThatTakesNone", setup("Custom.400x600mm", {4000, 6000}), office, "",
         "The pages are laid out for the paper \"Custom\" (400 x 600 mm), which the printer \"Office\" does "
         "not "
         "offer.\nIt offers \"A4\" (210 x 297 mm) and \"Letter\" (215.9 x 279.4 mm), and no paper of a size "
         "of "
         "your own.\nChoose one of its papers in Print setup... and print again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SPaperMatch match = MatchPaper(c.setup, c.offer);
        EXPECT_EQ(match.media, c.media);
        EXPECT_EQ(match.why, c.why);
    }
}

}  // namespace
}  // namespace printengine
