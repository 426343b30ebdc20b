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

}  // namespace printengine
