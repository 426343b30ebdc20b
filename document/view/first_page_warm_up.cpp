#include "document/view/first_page_warm_up.h"

#include <QTimer>
#include <algorithm>

#include "document/page_logo.h"
#include "document/page_text_styles.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "platform/printengine/qt/page_renderer.h"

namespace {

// The steps before the canvas do not depend on the pane's size; the canvas and the glyphs (at the
// zoom that follows the pane's size) do.
constexpr std::size_t kThreadsStep = 0;
constexpr std::size_t kLogoStep = 1;
constexpr std::size_t kCursorWindowStep = 2;
constexpr std::size_t kCursorStep = 3;
constexpr std::size_t kCanvasStep = 4;
constexpr std::size_t kFirstGlyphStep = 5;

}  // namespace

CFirstPageWarmUp::CFirstPageWarmUp(CZephraView& view, const CZephraDoc& doc, Qt::CursorShape busyCursor)
    : m_view(view), m_doc(doc), m_busyCursor(busyCursor) {
    connect(&view, &CZephraView::ZoomFollowedPane, this, &CFirstPageWarmUp::PrepareForNewSize);
}

std::size_t CFirstPageWarmUp::StepCount() {
    return kFirstGlyphStep + FirstPageTextStyles().size();
}

void CFirstPageWarmUp::Start() {
    if (m_started) {
        return;
    }
    m_started = true;
    // Timers with this object as their context end with it.
    QTimer::singleShot(0, this, &CFirstPageWarmUp::RunNextStep);
}

void CFirstPageWarmUp::PrepareForNewSize() {
    if (!m_started) {
        return;  // the first run, when it starts, prepares for the size the pane has then
    }
    m_forNewSize = true;
    m_stepsRun = std::min(m_stepsRun, kCanvasStep);
    if (m_finished) {
        m_finished = false;
        QTimer::singleShot(0, this, &CFirstPageWarmUp::RunNextStep);
    }
}

void CFirstPageWarmUp::RunNextStep() {
    if ((m_doc.HasSelection() && !m_forNewSize) || m_stepsRun >= StepCount()) {
        Finish();
        return;
    }
    if (m_stepsRun >= kCanvasStep && m_view.IsZoomPending()) {
        // The canvas is wanted at the pane's new size, the glyphs at the zoom that size gives.
        QTimer::singleShot(CZephraView::kResizeZoomDelayMs, this, &CFirstPageWarmUp::RunNextStep);
        return;
    }
    if (m_stepsRun == kThreadsStep) {
        printengine::StartRasterThreads();
    } else if (m_stepsRun == kLogoStep) {
        (void)LogoPicture();
    } else if (m_stepsRun == kCursorWindowStep) {
        m_cursorWindow = std::make_unique<QWindow>();
        m_cursorWindow->create();
    } else if (m_stepsRun == kCursorStep) {
        // The window system keeps the cursor it has read once for every later window.
        m_cursorWindow->setCursor(m_busyCursor);
        m_cursorWindow.reset();
    } else if (m_stepsRun == kCanvasStep) {
        m_view.PreparePreviewCanvas();
    } else {
        m_view.Preview().WarmGlyphs(FirstPageTextStyles()[m_stepsRun - kFirstGlyphStep]);
    }
    ++m_stepsRun;
    QTimer::singleShot(0, this, &CFirstPageWarmUp::RunNextStep);
}

void CFirstPageWarmUp::Finish() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (m_cursorWindow) {
        // A pick stopped the steps between the two for the cursor: the window goes, and steps run
        // again for a new size make it again before they read the cursor on it.
        m_cursorWindow.reset();
        m_stepsRun = kCursorWindowStep;
    }
    emit Finished();
}
