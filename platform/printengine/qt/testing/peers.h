// The tests' view of what the page preview keeps for itself: the canvas it paints into.
#pragma once

#include <QSize>

#include "platform/printengine/qt/page_preview.h"

namespace printengine {

struct SPagePreviewPeer {
    // The canvas's size in device pixels (empty before the first paint or PrepareCanvas).
    static QSize CanvasSize(const PagePreview& o) { return o.m_canvas.size(); }
};

}  // namespace printengine
