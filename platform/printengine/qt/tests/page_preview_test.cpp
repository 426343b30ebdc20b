#include "platform/printengine/qt/page_preview.h"

#include <gtest/gtest.h>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include "platform/printengine/qt/page_renderer.h"

#include "platform/printengine/qt/testing/peers.h"
#include "platform/printengine/qt/tests/qt_test_support.h"

namespace printengine {
namespace {

class PagePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        faces = testing::TestQtFonts();
        ASSERT_NE(faces, nullptr);
        document = std::make_unique<PrintDocument>(*testing::SharedFonts());
        testing::BuildSamplePages(*document);
        preview = std::make_unique<PagePreview>(*faces);
        preview->resize(1000, 700);
        preview->show();
    }
    const QtFontFaces* faces = nullptr;
    std::unique_ptr<PrintDocument> document;
    std::unique_ptr<PagePreview> preview;
};

TEST_F(PagePreviewTest, ZoomOneIsThePhysicalSizeAndZoomIsClamped) {
    QSignalSpy layouts(preview.get(), &PagePreview::PageLayoutChanged);
    preview->SetDocument(document.get());
    ASSERT_GE(layouts.count(), 1);
    const double dpi = preview->logicalDpiX();
    const QRect box = preview->PageBox();
    EXPECT_EQ(box.width(), qRound(2100 / 254.0 * dpi));
    EXPECT_EQ(box.height(), qRound(2970 / 254.0 * dpi));
    EXPECT_EQ(layouts.last().at(0).toRect(), box);

    const struct {
        double asked;
        double kept;
    } zooms[] = {{0.01, 0.1}, {0.5, 0.5}, {1.05, 1.05}, {20.0, 8.0}};
    for (const auto& zoom : zooms) {
        preview->SetZoom(zoom.asked);
        EXPECT_DOUBLE_EQ(preview->Zoom(), zoom.kept);
        EXPECT_EQ(preview->PageBox().width(), qRound(2100 / 254.0 * dpi * zoom.kept));
    }
}

TEST_F(PagePreviewTest, ClicksReportTheClickIdUnderTheMouse) {
    preview->SetDocument(document.get());
    preview->SetZoom(0.5);
    QSignalSpy clicks(preview.get(), &PagePreview::ObjectClicked);
    const double pixelsPerTenth = preview->logicalDpiX() / 254.0 * 0.5;
    // Find the header cell with id 2 on page 1.
    PageBox cell;
    for (const PageObject& object : document->GetPage(1).objects) {
        if (object.clickId == 2) {
            cell = object.box;
        }
    }
    ASSERT_GT(cell.Width(), 0);
    const QPoint inside =
        preview->PageBox().topLeft() + QPoint(qRound((cell.left + cell.right) / 2 * pixelsPerTenth),
                                              qRound((cell.top + cell.bottom) / 2 * pixelsPerTenth));
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, inside);
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, preview->PageBox().topLeft() + QPoint(5, 5));
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 0);
}

TEST_F(PagePreviewTest, PagesAreTurnedOnlyByTheOwner) {
    preview->SetDocument(document.get());
    EXPECT_FALSE(preview->ShowPage(3));
    EXPECT_EQ(preview->CurrentPage(), 1);
    QTest::keyClick(preview.get(), Qt::Key_PageDown);
    QTest::keyClick(preview.get(), Qt::Key_End);
    EXPECT_EQ(preview->CurrentPage(), 1);
    EXPECT_TRUE(preview->ShowPage(2));
    EXPECT_EQ(preview->CurrentPage(), 2);
    // The keys above scrolled to the page's end; scrolling moves the page box, not the page.
    const int before = preview->PageBox().top();
    EXPECT_LT(before, 0);
    preview->Scroll(PagePreview::ScrollStep::kUp);
    EXPECT_GT(preview->PageBox().top(), before);
    EXPECT_EQ(preview->CurrentPage(), 2);
}

// The largest difference of a colour channel between the viewport as painted and the page rendered
// whole at the same zoom, over the part of the page the viewport shows.
int WorstDifferenceFromWholePage(PagePreview& preview, const PrintDocument& document,
                                 const QtFontFaces& faces) {
    const QImage shown = preview.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole =
        RenderPageImage(document, preview.CurrentPage(), faces, preview.logicalDpiX() * preview.Zoom());
    const QRect page = preview.PageBox();
    const QRect visible = page.intersected(preview.viewport()->rect());
    int worst = 0;
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = whole.pixel(x - page.x(), y - page.y());
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return worst;
}

// Only the visible part is rendered, and scrolling moves the kept pixels and renders what comes into
// view: at every zoom and after scrolling either way, the viewport shows the page as a whole render
// of it does (lines cut at the viewport's edge may differ in their antialiasing by a few levels).
TEST_F(PagePreviewTest, ZoomedAndScrolledViewShowsThePageAsAWholeRender) {
    preview->SetDocument(document.get());
    for (const double zoom : {0.5, 1.9, 3.95, 8.0}) {
        SCOPED_TRACE(zoom);
        preview->SetZoom(zoom);
        preview->horizontalScrollBar()->setValue(preview->horizontalScrollBar()->maximum() / 3);
        preview->verticalScrollBar()->setValue(preview->verticalScrollBar()->maximum() / 4);
        EXPECT_LE(WorstDifferenceFromWholePage(*preview, *document, *faces), 16);
        using Step = PagePreview::ScrollStep;
        for (const Step step :
             {Step::kDown, Step::kRight, Step::kDown, Step::kUp, Step::kLeft, Step::kLeft}) {
            preview->Scroll(step);
            EXPECT_LE(WorstDifferenceFromWholePage(*preview, *document, *faces), 16);
        }
    }
    // Another page at the same zoom is rendered anew, not taken from the kept pixels.
    ASSERT_TRUE(preview->ShowPage(2));
    EXPECT_LE(WorstDifferenceFromWholePage(*preview, *document, *faces), 16);
}

// A scroll bar comes at the zoom where the page outgrows the page area, and takes its width from
// it; it goes again on the way back. The canvas the page is rendered into stays the same all the
// way (a new one would be written into fresh memory within the notch), and what a bar leaves
// uncovered shows the page.
TEST_F(PagePreviewTest, ScrollBarsComingAndGoingKeepTheCanvas) {
    preview->SetDocument(document.get());
    const double ratio = preview->devicePixelRatioF();
    const QSize largest = preview->contentsRect().size();
    const QSize canvas(qRound(largest.width() * ratio), qRound(largest.height() * ratio));
    const struct {
        double zoom;
        bool vertical;  // whether the page is taller than the page area, and wider
        bool horizontal;
    } steps[] = {
        {0.5, false, false}, {0.8, true, false}, {2.0, true, true}, {0.8, true, false}, {0.5, false, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.zoom);
        preview->SetZoom(step.zoom);
        QApplication::processEvents();  // the bars show or hide on a posted event
        ASSERT_EQ(preview->verticalScrollBar()->isVisible(), step.vertical);
        ASSERT_EQ(preview->horizontalScrollBar()->isVisible(), step.horizontal);
        EXPECT_LE(WorstDifferenceFromWholePage(*preview, *document, *faces), 16);
        EXPECT_EQ(SPagePreviewPeer::CanvasSize(*preview), canvas);
    }
}

// The fitted zoom of either axis spans the page and the desk's margins across the page area with
// no bar on that axis, from a zoom that showed both bars: also where the page then fits both ways
// exactly, where bars that only held each other up would stay.
TEST_F(PagePreviewTest, FitZoomLeavesNoBarOnItsAxis) {
    preview->SetDocument(document.get());
    const QSize frame = preview->size() - preview->maximumViewportSize();
    const double pageWidth = 2100 / 254.0 * preview->logicalDpiX();
    const double pageHeight = 2970 / 254.0 * preview->logicalDpiX();
    const int exactWidth = qRound((700 - frame.height() - 20) * pageWidth / pageHeight) + 20 + frame.width();
    const QSize sizes[] = {{1000, 700}, {exactWidth, 700}, {400, 900}, {900, 300}};
    for (const QSize& size : sizes) {
        for (const auto axis : {PagePreview::FitAxis::kWidth, PagePreview::FitAxis::kHeight}) {
            const bool height = axis == PagePreview::FitAxis::kHeight;
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                         (height ? " height" : " width"));
            preview->resize(size);
            preview->SetZoom(2.0);
            QApplication::processEvents();  // the bars show or hide on a posted event
            ASSERT_TRUE(preview->verticalScrollBar()->isVisible() &&
                        preview->horizontalScrollBar()->isVisible());
            preview->SetZoom(preview->FitZoom(axis, size));
            QApplication::processEvents();
            const QScrollBar* bar = height ? preview->verticalScrollBar() : preview->horizontalScrollBar();
            EXPECT_FALSE(bar->isVisible());
            const QRect page = preview->PageBox();
            const int along = height ? page.height() : page.width();
            const int room = height ? preview->viewport()->height() : preview->viewport()->width();
            EXPECT_EQ(along + 20, room);
        }
    }
}

// Prepared ahead, the canvas is the one the first paint uses, also when the widget is hidden.
TEST_F(PagePreviewTest, APreparedCanvasIsTheOneThePagePaintsInto) {
    PagePreview hidden(*faces);
    hidden.resize(800, 600);
    EXPECT_TRUE(SPagePreviewPeer::CanvasSize(hidden).isEmpty());
    hidden.PrepareCanvas();
    const QSize prepared = SPagePreviewPeer::CanvasSize(hidden);
    const double ratio = hidden.devicePixelRatioF();
    EXPECT_EQ(prepared, QSize(qRound(hidden.contentsRect().width() * ratio),
                              qRound(hidden.contentsRect().height() * ratio)));
    hidden.SetDocument(document.get());
    hidden.SetZoom(0.5);
    hidden.show();
    EXPECT_LE(WorstDifferenceFromWholePage(hidden, *document, *faces), 16);
    EXPECT_EQ(SPagePreviewPeer::CanvasSize(hidden), prepared);
}

}  // namespace
}  // namespace printengine
