// Draws recorded pages with QPainter: the preview, page images and the printer all go through here.
// The painter's current transform places the page's top-left corner; `pixelsPerTenth` says how many
// device pixels one 0.1 mm is. Pens thinner than a device pixel are drawn one pixel wide.
#pragma once

#include <QImage>
#include <QPainter>

#include "platform/printengine/print_document.h"
#include "platform/printengine/qt/qt_fonts.h"

namespace printengine {

// With `area` (page units), objects whose ink cannot reach into it are passed over: for a painter
// clipped to that part of the page.
void RenderPage(QPainter& painter, const PrintDocument& document, int page, const QtFontFaces& fonts,
                double pixelsPerTenth, const QRectF* area = nullptr);

// The page on a white image at `dpi` dots per inch (the image carries that resolution).
QImage RenderPageImage(const PrintDocument& document, int page, const QtFontFaces& fonts, double dpi);

// Rasterises the printable ASCII glyphs of the style into Qt's glyph cache as RenderPage draws them
// on an image at `pixelsPerTenth`, at every horizontal quarter pixel the cache keeps a glyph by, so
// that texts in that style drawn later at that scale copy their glyphs. Nothing drawn is kept.
void WarmGlyphCache(const QtFontFaces& fonts, const TextStyle& style, double pixelsPerTenth);

// Starts the threads of Qt's raster engine: it splits a fill of more than about a hundred rows (a
// scroll bar, a large image) over a thread pool that starts its threads on first use and retires
// them after 30 s without work.
void StartRasterThreads();

}  // namespace printengine
