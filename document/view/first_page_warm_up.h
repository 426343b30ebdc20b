// CFirstPageWarmUp: the work the first page after start-up does once for the whole run, done ahead
// while the program waits for the user's first pick. Qt's raster engine starts the threads it fills
// with, the footer logo is drawn, the cursor shown while pages are built is read from the desktop's
// cursor theme (on a window made for it and never shown), the preview's canvas is made and written
// once at the pane's size, and the glyphs of the first page's text styles are rasterised at the zoom
// the page will be shown at (the last two once the zoom has followed the pane's size). Each step runs
// on a turn of the event loop of its own, a few milliseconds, so that a click waits for one step at
// most. Nothing is painted and nothing the user sees changes. The steps stop when an object has
// been selected (its page is built then) and when this object goes.
//
// Every new size of the pane (the window maximised, made full screen or resized) takes a new canvas
// and a new zoom: once the zoom has followed it, the canvas and the glyphs are made again the same
// way, also after picks, so that the first pick after it finds them in place.
#pragma once

#include <QObject>
#include <QWindow>
#include <cstddef>
#include <memory>

class CZephraDoc;
class CZephraView;

class CFirstPageWarmUp : public QObject {
    Q_OBJECT

public:
    // The view and the document must outlive this object; `busyCursor` is the cursor shown while
    // pages are built.
    CFirstPageWarmUp(CZephraView& view, const CZephraDoc& doc, Qt::CursorShape busyCursor);

    // Runs the steps from the next turn of the event loop on.
    void Start();
    static std::size_t StepCount();

signals:
    void Finished();

private:
    friend struct SFirstPageWarmUpPeer;  // the tests' view (document/view/testing/peers.h)
    void RunNextStep();
    void Finish();
    // The pane has a new size and the zoom has followed it: the canvas and the glyphs again.
    void PrepareForNewSize();

    CZephraView& m_view;
    const CZephraDoc& m_doc;
    Qt::CursorShape m_busyCursor;
    std::unique_ptr<QWindow> m_cursorWindow;  // made in one step, given the cursor in the next
    std::size_t m_stepsRun = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_forNewSize = false;  // the steps run for a new size of the pane: a selection does not stop them
};
