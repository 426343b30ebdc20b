// A page painted as its dialog window paints it, into an image of the page's view size on white:
// what the tests and benchmarks of the pages look at.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include "platform/htmlengine/html_page.h"
#include "platform/htmlengine/testing/peers.h"

namespace htmlengine {

inline QImage PaintPageImage(HtmlPage& page) {
    const QRect view(0, 0, SHtmlPagePeer::ViewWidth(page), SHtmlPagePeer::ViewHeight(page));
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.Paint(painter, view);
    painter.end();
    return image;
}

}  // namespace htmlengine
