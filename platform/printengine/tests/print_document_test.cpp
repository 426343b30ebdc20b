#include "platform/printengine/print_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/display_text/display_text.h"
#include "platform/printengine/testing/model_dump.h"
#include "platform/printengine/testing/sample_pages.h"
#include "testing/golden_file.h"
#include "testing/same_bytes.h"

namespace printengine {
namespace {

class PrintDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        fonts = testing::SharedFonts(&error);
        ASSERT_NE(fonts, nullptr) << error;
        doc = std::make_unique<PrintDocument>(*fonts);
        doc->Set(KeptPos::kLeftMargin, 100);
        doc->Set(KeptPos::kTopMargin, 100);
        doc->Set(KeptPos::kRightMargin, 2000);
        doc->Set(KeptPos::kBottomMargin, 2870);
    }
    const PageObject& LastObject() const { return doc->GetPage(doc->CurrentPage()).objects.back(); }
    const FontSet* fonts = nullptr;
    std::unique_ptr<PrintDocument> doc;
};

TEST_F(PrintDocumentTest, MeasuringXqSetsOnlyTheMeasuredSize) {
    doc->Line(10, 20, 30, 40);
    const TextSize size =
        doc->Measure(KeptPos::kLeftMargin, KeptPos::kTopMargin, Coord::Auto(), Coord::Auto(), "Xq");
    EXPECT_EQ(size.width, 44);
    EXPECT_EQ(size.height, 41);
    EXPECT_EQ(doc->Get(KeptPos::kMeasuredWidth), 44);
    EXPECT_EQ(doc->Get(KeptPos::kMeasuredHeight), 41);
    EXPECT_EQ(doc->LastObject(), (PageBox{10, 20, 30, 40}));
    EXPECT_EQ(doc->GetPage(1).objects.size(), 1u);
    // A framed cell measures with its padding.
    const TextSize cell = doc->Measure(0, 0, Coord::Auto(), Coord::Auto(), "Xq", true);
    EXPECT_EQ(cell.width, 44 + 2 * kCellPadX);
    EXPECT_EQ(cell.height, 41 + 2 * kCellPadY);
}

TEST_F(PrintDocumentTest, CoordinatesAreTyped) {
    // A real negative coordinate is a place left of the page, never the code of a kept position.
    doc->Line(-4, -8, -2, -7);
    EXPECT_EQ(doc->LastObject(), (PageBox{-4, -8, -2, -7}));
    doc->Line(KeptPos::kLeftMargin, KeptPos::kTopMargin, KeptPos::kRightMargin, KeptPos::kLastBottom);
    EXPECT_EQ(LastObject().points[0], (PagePoint{100, 100}));
    EXPECT_EQ(LastObject().points[1], (PagePoint{2000, -7}));
    doc->Line(500, 600, Coord::Extent(300), Coord::Extent(0));
    EXPECT_EQ(doc->LastObject(), (PageBox{500, 600, 800, 600}));
    doc->WriteBox(KeptPos::kLastRight, KeptPos::kLastBottom, Coord::Extent(400), Coord::Extent(120), "x");
    EXPECT_EQ(doc->LastObject(), (PageBox{800, 600, 1200, 720}));
    doc->PlacePicture(0, 0, 0, 0, 1);  // unknown picture: nothing, last box kept
    EXPECT_EQ(doc->LastObject(), (PageBox{800, 600, 1200, 720}));
}

TEST_F(PrintDocumentTest, EveryOutputSetsTheLastObjectBox) {
    const PagePoint triangle[] = {{300, 400}, {500, 350}, {450, 700}};
    doc->Polygon(triangle);
    EXPECT_EQ(doc->LastObject(), (PageBox{300, 350, 500, 700}));
    doc->Polyline(std::span(triangle, 2));
    EXPECT_EQ(doc->LastObject(), (PageBox{300, 350, 500, 400}));
    EXPECT_EQ(doc->Print(200, 300, "Xq"), 341);
    EXPECT_EQ(doc->LastObject(), (PageBox{200, 300, 244, 341}));
    EXPECT_EQ(doc->WriteFramed(200, 300, Coord::Auto(), Coord::Auto(), "Xq"), 349);
    EXPECT_EQ(doc->LastObject(), (PageBox{200, 300, 264, 349}));
    Picture logo{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255)};
    doc->RegisterPicture(141, std::make_shared<const Picture>(logo));
    EXPECT_TRUE(doc->PlacePicture(1620, 2800, Coord::Extent(380), Coord::Auto(), 141));
    EXPECT_EQ(doc->LastObject(), (PageBox{1620, 2800, 2000, 2990}));
    // One point is no polyline: nothing is drawn and the last box stays.
    doc->Polyline(std::span(triangle, 1));
    EXPECT_EQ(doc->LastObject(), (PageBox{1620, 2800, 2000, 2990}));
}

TEST_F(PrintDocumentTest, SharedPictureIsKeptByReferenceAndNullForgetsTheId) {
    const auto logo = std::make_shared<const Picture>(Picture{2, 1, std::vector<std::uint8_t>(2 * 1 * 4, 7)});
    doc->RegisterPicture(5, logo);
    EXPECT_EQ(doc->FindPicture(5), logo.get());
    doc->RegisterPicture(5, std::shared_ptr<const Picture>());
    EXPECT_EQ(doc->FindPicture(5), nullptr);
    EXPECT_FALSE(doc->PlacePicture(100, 100, Coord::Auto(), Coord::Auto(), 5));
}

TEST_F(PrintDocumentTest, BoxesWrapAndAlignInsideTheirEdges) {
    doc->WriteBox(KeptPos::kLeftMargin, KeptPos::kTopMargin, KeptPos::kRightMargin, Coord::Auto(),
                  "[N R]Page 2 of 2");
    const PlacedText& page = *LastObject().text;
    EXPECT_EQ(LastObject().box, (PageBox{100, 100, 2000, 141}));
    EXPECT_NEAR(page.lines[0].x + page.layout->lines[0].width, 2000.0, 1e-9);
    doc->WriteBox(100, 200, 500, Coord::Auto(), "[N CE]centred");
    const PlacedText& centred = *LastObject().text;
    EXPECT_NEAR(centred.lines[0].x - 100, 500 - (centred.lines[0].x + centred.layout->lines[0].width), 1e-9);
    // A box with a right edge wraps; its height follows the lines, each a whole line height.
    const std::int32_t bottom =
        doc->WriteBox(100, 300, 400, Coord::Auto(), "A door sill height is measured from the ground.");
    const PlacedText& wrapped = *LastObject().text;
    EXPECT_GT(wrapped.layout->lines.size(), 1u);
    EXPECT_EQ(bottom, 300 + 41 * static_cast<std::int32_t>(wrapped.layout->lines.size()));
    for (std::size_t i = 0; i < wrapped.lines.size(); ++i) {
        EXPECT_LE(wrapped.layout->lines[i].width, 300.0);
        EXPECT_NEAR(wrapped.lines[i].baseline - wrapped.lines[0].baseline, 41.0 * static_cast<double>(i),
                    1e-9);
    }
    // A framed cell keeps its padding on every side.
    doc->WriteFramed(100, 500, 400, Coord::Extent(60), "[N R]4.71");
    const PlacedText& cell = *LastObject().text;
    EXPECT_NEAR(cell.lines[0].x + cell.layout->lines[0].width, 400.0 - kCellPadX, 1e-9);
    EXPECT_NEAR(cell.lines[0].baseline, 500 + kCellPadY + cell.layout->ascent, 1e-9);
    EXPECT_EQ(LastObject().box, (PageBox{100, 500, 400, 560}));
}

TEST_F(PrintDocumentTest, AttributesComeBackUnderTheirTag) {
    doc->SetPenWidth(1);
    doc->SetFontSize(10);
    doc->SaveAttributes(103423454);
    doc->SetPenWidth(5);
    doc->SetFillMode(FillMode::kSolid);
    doc->SaveAttributes(98734);
    doc->SetFontSize(8);
    EXPECT_FALSE(doc->RestoreAttributes(4711));  // unknown tag: nothing changes
    EXPECT_EQ(doc->FontSize(), 8);
    EXPECT_EQ(doc->PenWidth(), 5);
    EXPECT_TRUE(doc->RestoreAttributes(98734));
    EXPECT_EQ(doc->FontSize(), 10);
    EXPECT_EQ(doc->PenWidth(), 5);
    doc->DropAttributes(98734);
    EXPECT_FALSE(doc->RestoreAttributes(98734));
    EXPECT_TRUE(doc->RestoreAttributes(103423454));
    EXPECT_EQ(doc->PenWidth(), 1);
    EXPECT_EQ(doc->GetFillMode(), FillMode::kNone);
    // Flags change one text only; the document's size stays.
    doc->Print(100, 100, "[N B S14]Notes:");
    EXPECT_EQ(LastObject().text->layout->points, 14);
    EXPECT_EQ(doc->FontSize(), 10);
}

TEST_F(PrintDocumentTest, OverflowIsKeptAsLaidOutAndWarnedAbout) {
    doc->SetAutoPageBreak(false);
    doc->Print(100, 2860, "footer");
    EXPECT_TRUE(doc->Warnings().empty());
    doc->SetAutoPageBreak(true);
    doc->Print(100, 2860, "long table row");
    EXPECT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(doc->GetPage(1).objects.size(), 2u);
    ASSERT_EQ(doc->Warnings().size(), 1u);
    EXPECT_EQ(doc->Warnings()[0], "page 1: Print reaches y 2901 below the bottom margin 2870");
}

TEST_F(PrintDocumentTest, PagesOutlineAndClickIds) {
    doc->AddOutline("General");
    doc->NewPage();
    doc->SetClickId(3);
    doc->WriteFramed(100, 100, 300, Coord::Extent(50), "A340");
    doc->SetClickId(0);
    doc->Line(100, 100, 300, 100);
    doc->AddOutline("Doors");
    EXPECT_EQ(doc->PageCount(), 2);
    EXPECT_FALSE(doc->SetCurrentPage(3));
    EXPECT_EQ(doc->CurrentPage(), 2);
    ASSERT_EQ(doc->Outline().size(), 2u);
    EXPECT_EQ(doc->Outline()[1].page, 2);
    EXPECT_EQ(doc->HitTest(2, PagePoint{200, 120}), 3);
    EXPECT_EQ(doc->HitTest(2, PagePoint{200, 200}), 0);
    EXPECT_EQ(doc->HitTest(1, PagePoint{200, 120}), 0);
}

TEST_F(PrintDocumentTest, SetupBytesCarryPaperAndOrientation) {
    PageSetup setup = PaperSetup("A3", Orientation::kLandscape);
    setup.printer = "Office \"3rd floor\"";
    doc->SetPageSetup(setup);
    EXPECT_EQ(doc->PageWidth(), 4200);
    EXPECT_EQ(doc->PageHeight(), 2970);
    EXPECT_EQ(doc->Get(KeptPos::kRightMargin), 4100);  // keeps its distance from the right edge
    const std::string bytes = doc->SaveSetupBytes();

    PrintDocument other(*fonts);
    EXPECT_TRUE(other.LoadSetupBytes(bytes));
    EXPECT_EQ(other.GetPageSetup().printer, setup.printer);
    EXPECT_EQ(other.PageWidth(), 4200);

    // Any paper a printer names is kept by its name and size, either way round; what earlier versions
    // stored (a known paper's name alone) reads with that paper's size.
    const struct {
        std::string bytes;
        const char* paper;
        std::int32_t width, height;  // of the page
    } read[] = {
        {R"({"printer":"Plotter","paper":"Roll36","width":9144,"height":12192,"orientation":"portrait"})",
         "Roll36", 9144, 12192},
        {R"({"printer":"p","paper":"B4","width":3530,"height":2500,"orientation":"landscape"})", "B4", 3530,
         2500},
        {R"({"printer":"p","paper":"Legal","orientation":"portrait"})", "Legal", 2159, 3556},
        {R"({"orientation":"landscape","paper":"A5","printer":""})", "A5", 2100, 1480},
    };
    for (const auto& r : read) {
        SCOPED_TRACE(r.bytes);
        PrintDocument target(*fonts);
        ASSERT_TRUE(target.LoadSetupBytes(r.bytes));
        EXPECT_EQ(target.GetPageSetup().paper, r.paper);
        EXPECT_EQ(target.PageWidth(), r.width);
        EXPECT_EQ(target.PageHeight(), r.height);
        PrintDocument again(*fonts);
        ASSERT_TRUE(again.LoadSetupBytes(target.SaveSetupBytes()));
        EXPECT_EQ(again.PageWidth(), r.width);
    }

    const std::string rejected[] = {
        "",
        "not json",
        R"({"printer":"p","paper":"B9","orientation":"portrait"})",
        R"({"printer":"p","paper":"A6","width":1050,"height":1480,"orientation":"portrait"})",
        R"({"printer":"p","paper":"Roll","width":9144,"height":60000,"orientation":"portrait"})",
        R"({"printer":"p","paper":"A4","width":"2100","height":2970,"orientation":"portrait"})",
        R"({"printer":"p","paper":"A4","width":2100,"orientation":"portrait"})",
        R"({"printer":"p","paper":"A4","width":-2100,"height":2970,"orientation":"portrait"})",
        R"({"printer":"p","paper":"A4","orientation":"sideways"})",
        R"({"printer":1,"paper":"A4","orientation":"portrait"})",
        R"({"printer":")" + std::string(kMaxSetupBytes, 'x') + R"(","paper":"A4","orientation":"portrait"})",
        std::string(5000, '['),
    };
    for (const std::string& bad : rejected) {
        EXPECT_FALSE(other.LoadSetupBytes(bad)) << bad.substr(0, 60);
        EXPECT_EQ(other.PageWidth(), 4200);
    }
}

TEST_F(PrintDocumentTest, SamplePagesDumpAsReviewed) {
    PrintDocument sample(*fonts);
    testing::BuildSamplePages(sample);
    ExpectMatchesGolden(DumpModel(sample), "platform/printengine/tests/golden/sample_pages.txt");
}

// A document built again through the cache of the last one (as rebuilt pages are) records exactly
// what a document with a fresh cache records; a cache made for other fonts is refused.
TEST_F(PrintDocumentTest, SharedLayoutCacheRecordsTheSamePages) {
    PrintDocument first(*fonts);
    testing::BuildSamplePages(first);
    auto shared = std::make_shared<TextLayoutCache>(*fonts);
    for (int build = 0; build < 2; ++build) {
        PrintDocument again(*fonts);
        ASSERT_TRUE(again.ShareLayoutCache(shared));
        testing::BuildSamplePages(again);
        EXPECT_SAME_BYTES(DumpModel(again), DumpModel(first)) << "build " << build;
    }
    EXPECT_GT(shared->Size(), 0u);

    std::string error;
    const std::unique_ptr<FontSet> other =
        FontSet::LoadFiles(fonts->FilePath(FontStyle::kRegular), fonts->FilePath(FontStyle::kBold), &error);
    ASSERT_NE(other, nullptr) << error;
    EXPECT_FALSE(doc->ShareLayoutCache(std::make_shared<TextLayoutCache>(*other)));
    EXPECT_FALSE(doc->ShareLayoutCache(nullptr));
}

// Writing a framed text with what its measure kept records exactly what a plain write records:
// in a box it fits, into which it must wrap, and after the font size changed in between.
TEST_F(PrintDocumentTest, WriteOfAMeasuredTextRecordsWhatAPlainWriteRecords) {
    struct Case {
        const char* text;
        std::int32_t right;  // of the box, from x 100
        int pointsAtWrite;   // the document's size when writing (measured at 10)
        bool layoutTaken;    // the measured layout stands for the written one
    };
    const Case cases[] = {
        {"[N CE S9B TO BCRGB 230 230 230 RGB 0 0 0 ]Wing span", 800, 10, true},
        {"[N R RGB 10 20 30 ]Length of the fuselage over all", 300, 10, false},
        {"Plain text, no group", 800, 10, true},
        {"[N L RGB 0 0 0 ]Height", 800, 12, false},
    };
    for (const Case& c : cases) {
        PrintDocument plain(*fonts);
        PrintDocument kept(*fonts);
        MeasuredText measured;
        kept.Measure(KeptPos::kLeftMargin, KeptPos::kTopMargin, Coord::Auto(), Coord::Auto(), c.text, true,
                     &measured);
        ASSERT_NE(measured.layout, nullptr) << c.text;
        plain.SetFontSize(c.pointsAtWrite);
        kept.SetFontSize(c.pointsAtWrite);
        plain.WriteFramed(100, 200, c.right, Coord::Auto(), c.text);
        kept.WriteFramed(100, 200, c.right, Coord::Auto(), c.text, measured);
        EXPECT_SAME_BYTES(DumpModel(kept), DumpModel(plain)) << c.text;
        const PlacedText& a = *plain.GetPage(1).objects.back().text;
        const PlacedText& b = *kept.GetPage(1).objects.back().text;
        ASSERT_EQ(a.lines.size(), b.lines.size()) << c.text;
        for (std::size_t i = 0; i < a.lines.size(); ++i) {
            EXPECT_EQ(a.lines[i].x, b.lines[i].x) << c.text;
            EXPECT_EQ(a.lines[i].baseline, b.lines[i].baseline) << c.text;
        }
        EXPECT_EQ(b.layout == measured.layout, c.layoutTaken) << c.text;
    }
}

// A text longer than a page shows (a library text of a megabyte) is laid out and placed with its
// first characters only, its flags kept, whether it is written at once or measured first.
TEST_F(PrintDocumentTest, ALongTextShowsItsFirstCharacters) {
    const std::string body(1 << 20, 'x');
    const std::string text = "[N CE ]" + body;
    const std::string shown = display_text::Shortened(body, display_text::kMaxPageCharacters);
    doc->WriteBox(100, 200, 1900, Coord::Auto(), text);
    const PlacedText& written = *LastObject().text;
    EXPECT_EQ(written.shown, shown);
    EXPECT_EQ(written.align, TextAlign::kCentre);

    PrintDocument kept(*fonts);
    MeasuredText measured;
    kept.Measure(0, 0, Coord::Auto(), Coord::Auto(), text, false, &measured);
    kept.WriteBox(100, 200, Coord::Auto(), Coord::Auto(), text, measured);
    EXPECT_EQ(kept.GetPage(1).objects.back().text->shown, shown);
}

}  // namespace
}  // namespace printengine
