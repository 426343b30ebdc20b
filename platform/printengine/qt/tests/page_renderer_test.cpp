/*
 * Tests that the Qt page renderer draws pages that match, within a tolerance, the same pages in
 * PDFs from the PDF writer and from the print-job painter, each rasterised by poppler's pdftoppm
 * at 100 dpi. SetUp loads the test fonts, checks the temporary folder and builds the sample pages.
 * ExpectMatchesRaster renders each page and compares it with its raster through
 * WorstCellDifference. The print-job test also reads the PDF's text back with pdftotext.
 */
#include "platform/printengine/qt/page_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/printengine/qt/page_printer.h"
#include "platform/printengine/qt/tests/qt_test_support.h"
#include "platform/printengine/testing/tool_output.h"
#include "testing/temp_folder.h"

namespace printengine {
namespace {

// Largest difference in mean grey between two images over 4 x 4 pixel cells of their common area.
int WorstCellDifference(const QImage& a, const QImage& b, QPoint* where) {
    // Rounds down to a multiple of 4 so every cell lies inside both images; widths 827 and 828
    // give 824, leaving the last columns unchecked.
    const int width = std::min(a.width(), b.width()) / 4 * 4;
    const int height = std::min(a.height(), b.height()) / 4 * 4;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    int worst = 0;
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            int sum = 0;
            for (int dy = 0; dy < 4; ++dy) {
                const uchar* ra = ga.constScanLine(y + dy);
                const uchar* rb = gb.constScanLine(y + dy);
                for (int dx = 0; dx < 4; ++dx) {
                    // Signed differences are summed, so a pixel shifted within a cell largely
                    // cancels and only a change in the cell's mean grey counts.
                    sum += ra[x + dx] - rb[x + dx];
                }
            }
            // Dividing by the 16 pixels gives a mean grey difference from 0 to 255; a sum of -320
            // gives 20.
            const int difference = std::abs(sum) / 16;
            // Only a strictly larger difference moves where, so ties keep the first cell found,
            // and identical images leave where as it was passed in.
            if (difference > worst) {
                worst = difference;
                *where = QPoint(x, y);
            }
        }
    }
    return worst;
}

// The pages of a PDF rasterised by poppler at 100 dpi, page n at index n - 1.
std::vector<QImage> RasterisePdf(const CTempFolder& folder, const std::string& pdf, const std::string& stem,
                                 int pages) {
    testing::RunTool("pdftoppm -r 100 -png '" + pdf + "' '" + folder.File(stem) + "'");
    std::vector<QImage> images;
    for (int n = 1; n <= pages; ++n) {
        // A file pdftoppm did not write loads as a null image, which ExpectMatchesRaster reports.
        images.emplace_back(QString::fromStdString(folder.File(stem + "-" + std::to_string(n) + ".png")));
    }
    return images;
}

class PageRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        faces = testing::TestQtFonts();
        ASSERT_NE(faces, nullptr);
        ASSERT_TRUE(folder.Ok());
        document = std::make_unique<PrintDocument>(*testing::SharedFonts());
        testing::BuildSamplePages(*document);
    }
    void ExpectMatchesRaster(const std::vector<QImage>& raster, const char* what) {
        // Equal counts are required before the raster is indexed by page.
        ASSERT_EQ(static_cast<int>(raster.size()), document->PageCount());
        for (int n = 1; n <= document->PageCount(); ++n) {
            const QImage image = RenderPageImage(*document, n, *faces, 100);
            ASSERT_FALSE(raster[static_cast<std::size_t>(n - 1)].isNull()) << what << " page " << n;
            // A difference of one pixel in either dimension is tolerated.
            EXPECT_LE(std::abs(image.width() - raster[static_cast<std::size_t>(n - 1)].width()), 1);
            EXPECT_LE(std::abs(image.height() - raster[static_cast<std::size_t>(n - 1)].height()), 1);
            QPoint where;
            const int worst = WorstCellDifference(image, raster[static_cast<std::size_t>(n - 1)], &where);
            std::printf("%s page %d: worst 4x4 cell differs by %d grey levels at %d, %d\n", what, n, worst,
                        where.x(), where.y());
            // A cell may differ by up to 64 grey levels, a quarter of the range.
            EXPECT_LE(worst, 64) << what << " page " << n << " differs most at " << where.x() << ", "
                                 << where.y();
        }
    }
    const QtFontFaces* faces = nullptr;
    CTempFolder folder;
    std::unique_ptr<PrintDocument> document;
};

TEST_F(PageRendererTest, ImageHasThePhysicalPageSize) {
    const QImage image = RenderPageImage(*document, 1, *faces, 100);
    // A4 (210 x 297 mm) at 100 dpi: 210 / 25.4 * 100 = 826.8 rounds to 827, and 297 gives 1169.3,
    // so 1169; 3937 dots per metre is 100 dpi.
    EXPECT_EQ(image.size(), QSize(827, 1169));
    EXPECT_EQ(image.dotsPerMeterX(), 3937);
    // The title rule at y = 141 (0.1 mm) is drawn dark across the page at row 55 or 56.
    const int row = static_cast<int>(141 * 100 / 254.0);
    // The lighter of the two rows is ignored, since the rule may fall mostly in either; grey below
    // 160 counts as dark.
    const int darkest = std::min(qGray(image.pixel(400, row)), qGray(image.pixel(400, row + 1)));
    EXPECT_LT(darkest, 160);
}

TEST_F(PageRendererTest, ImageMatchesThePdfFromCairo) {
    const std::string pdf = folder.File("cairo.pdf");
    PdfInfo info;
    info.title = "Zephra 3";
    ASSERT_TRUE(WritePdf(*document, pdf, info).ok);
    ExpectMatchesRaster(RasterisePdf(folder, pdf, "cairo", document->PageCount()), "cairo PDF");
}

// The pages a print job hands to the print system.
TEST_F(PageRendererTest, PrintJobPdfMatchesAndKeepsItsText) {
    const std::string pdf = folder.File("printer.pdf");
    // An empty string from PaintJobFile means the file was written.
    ASSERT_EQ(PaintJobFile(*document, *faces, {1, document->PageCount()}, "Zephra: sample pages", pdf), "");
    ExpectMatchesRaster(RasterisePdf(folder, pdf, "printer", document->PageCount()), "printer PDF");
    const std::string text = testing::RunTool("pdftotext -layout '" + pdf + "' -");
    // With -layout the header and page number stay on one line, and " +" allows any spacing
    // between them.
    EXPECT_TRUE(std::regex_search(text, std::regex("Zephra 3 - Doors +Page 2 of 2"))) << text;
}

}  // namespace
}  // namespace printengine
