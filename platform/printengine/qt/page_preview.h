// The preview: one page of a print-engine document on a grey desk, scrollable. Zoom 1.0 shows the
// page at its physical size at the screen's logical resolution; the zoom is kept within 0.1-8. The
// widget never turns pages itself: its owner chooses the page. A click reports the click id of the
// object under the mouse (0 for none); every layout change reports the page's box in pixels.
//
// Only the visible part of the page is rendered, into a canvas of the largest size the viewport
// takes (without scroll bars) that is kept from paint to paint (also across documents, pages, zooms
// and scroll bars coming and going): scrolling moves the kept pixels and renders the strip that
// comes into view; a new zoom, page or document renders the visible part again. So a paint costs at
// most one viewport of rendering, memory stays the same at any zoom, and only a new size of the
// widget makes a new canvas.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>
#include <QRegion>

#include "platform/printengine/print_document.h"
#include "platform/printengine/qt/qt_fonts.h"

class QKeyEvent;

namespace printengine {

class PagePreview : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 8.0;

    PagePreview(const QtFontFaces& fonts, QWidget* parent = nullptr);

    // The document to show (not owned; null shows nothing). Shows its page 1 from the top left.
    void SetDocument(const PrintDocument* document);
    // Shows page n; false when the document has no such page.
    bool ShowPage(int n);
    int CurrentPage() const { return m_page; }
    void SetZoom(double zoom);
    double Zoom() const { return m_zoom; }
    // The page's box in viewport pixels; empty without a document.
    QRect PageBox() const;

    enum class FitAxis { kWidth, kHeight };
    // The zoom at which the page, with the desk's margins, spans the viewport along the axis when the
    // widget is `widgetSize`, so that no scroll bar shows on that axis: less a scroll bar across it
    // where the page then needs one on the other axis (the larger of the two fits that keep that
    // axis free). Kept within the zoom range; 0 without a document.
    double FitZoom(FitAxis axis, QSize widgetSize) const;

    // Rasterises the glyphs of texts in the style at the scale a page is shown at now, so that the
    // next page to be painted at this zoom need not (see WarmGlyphCache). Paints nothing.
    void WarmGlyphs(const TextStyle& style) const;
    // Makes the canvas at the widget's present size and writes it once, so that the first page to
    // be painted at this size finds its memory in place. Paints nothing; hidden, the widget may be.
    void PrepareCanvas();

    enum class ScrollStep { kLeft, kRight, kUp, kDown };
    // Scrolls one step, as the mouse wheel would.
    void Scroll(ScrollStep step);
    // Scrolls as the key would on the preview (an arrow one step, Page Up and Page Down a page) and
    // accepts it; any other key is left unaccepted and false returned, for the caller to pass on.
    bool ScrollByKey(QKeyEvent* key);

signals:
    void ObjectClicked(int clickId);
    void PageLayoutChanged(QRect pageBox);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend struct SPagePreviewPeer;  // the tests' view (platform/printengine/qt/testing/peers.h)
    double PixelsPerTenth() const;
    QSize PageSizePixels() const;
    void UpdateLayout();
    // The viewport the scroll bars will leave for a page of `desk` pixels with the desk's margins.
    QSize ViewportForPage(QSize desk) const;
    // The canvas no longer shows the page as it is now (another document, page or zoom).
    void DropCanvas() { m_canvasValid = QRegion(); }
    // Makes a new canvas when the widget's size or pixel ratio asks for another; true when it did.
    bool EnsureCanvas();
    // Brings the canvas up to date for the page at `page` (viewport pixels): moves the kept pixels
    // with the page and renders the visible part of the page that it does not hold.
    void UpdateCanvas(const QRect& page);

    const QtFontFaces& m_fonts;
    const PrintDocument* m_document = nullptr;
    int m_page = 1;
    double m_zoom = 1.0;
    QImage m_canvas;             // the largest viewport in device pixels; where the page is, its pixels
    QRegion m_canvasValid;       // canvas pixels that hold the page as it is shown now
    QPoint m_canvasPageOrigin;   // the page's top-left corner in the canvas (device pixels)
    double m_canvasRatio = 1.0;  // device pixels per viewport pixel when the canvas was rendered
};

}  // namespace printengine
