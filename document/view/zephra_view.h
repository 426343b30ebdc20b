// CZephraView: the program's one view, the right pane of the main frame. It does not draw pages: it
// owns the print-engine document of the current selection, shows it in the page preview, rebuilds it
// when the document announces a change, keeps the zoom fitted to the pane, turns clicks on compared
// airplanes into hints and, on the File tab, hides the preview and draws page thumbnails instead.
//
// The pages come from the document's page assembly: the view opens a fresh print-engine document,
// makes it the document's, and lets the document build its pages into it. Which page the preview
// shows is the document's choice too (GoToPage reaches the view through the showPage hook).
#pragma once

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "document/update_hint.h"
#include "platform/printengine/print_document.h"
#include "platform/printengine/qt/page_preview.h"
#include "widgets/top_bar.h"

class CZephraDoc;

class CZephraView : public QWidget, public CZephraDocObserver {
    Q_OBJECT

public:
    static constexpr int kThumbnailWidth = 300;  // pixels, where every row fits the pane
    static constexpr int kThumbnailGap = 5;      // pixels around and between thumbnails
    static constexpr int kResizeZoomDelayMs = 100;

    // Fills a freshly opened print-engine document with the pages of the document's selection.
    using PageBuilder = std::function<void(printengine::PrintDocument& pages)>;

    // The view observes the document while it lives and answers its showPage hook; fonts and faces
    // must outlive the view.
    CZephraView(CZephraDoc& doc, const printengine::FontSet& fonts, const printengine::QtFontFaces& faces,
                QWidget* parent = nullptr);
    ~CZephraView() override;

    // Replaces the document's page assembly (BuildPages with 10 mm margins) by another builder.
    void SetPageBuilder(PageBuilder builder) { m_pageBuilder = std::move(builder); }
    // Called after a Ctrl+wheel zoom so that the zoom list shows the new percent.
    void SetZoomComboRefresher(std::function<void()> refresh) { m_refreshZoomCombo = std::move(refresh); }

    void OnDocumentUpdate(int hint) override;

    // Closes the print-engine document and builds a new one, keeping the zoom factor.
    void RebuildDocument();
    // Fits the zoom to the pane (modes 0 width, 1 height; nothing in mode 2 or before the first
    // layout): the page spans the pane along that axis with no scroll bar on it.
    void ApplyZoom(bool repaint);
    void ApplyZoomToSize(int width, int height);
    void BuildThumbnails();
    void FreeThumbnails();
    // Makes the preview's canvas at the size the preview takes in the pane, ahead of the first page
    // (see PagePreview::PrepareCanvas). Nothing shows.
    void PreparePreviewCanvas();

    // Where the File tab draws each thumbnail: left to right from (5, 5), 5 pixels apart, a new row
    // before a thumbnail that would pass the client width; all as high as the first one's shape
    // gives. They are 300 pixels wide where every row fits the client height, else as wide as lets
    // them all show at once (the column count that gives the widest).
    static std::vector<QRect> ThumbnailPlaces(const std::vector<QSize>& thumbnails, QSize client);

    printengine::PrintDocument* Pages() { return m_pages.get(); }
    // The notice over the empty pane when the picked object could not be loaded.
    const QLabel& Notice() const { return *m_notice; }
    printengine::PagePreview& Preview() { return *m_preview; }
    const std::vector<QImage>& Thumbnails() const { return m_thumbnails; }
    // Whether the zoom is still to be fitted to a new size of the pane (the re-zoom timer runs).
    bool IsZoomPending() const { return m_resizeTimer.isActive(); }

    // The zoom step of one Ctrl+wheel notch: 1.05 up, 0.95 down, kept within the preview's range.
    static double WheelZoom(double factor, int delta);

signals:
    // The zoom has followed a new size of the pane (the re-zoom after a resize has run).
    void ZoomFollowedPane();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnObjectClicked(int clickId);
    void OnPageLayoutChanged(QRect pageBox);
    // Page Down and Page Up at the bottom and the top of the page shown, and Home and End at its top
    // and bottom, turn to the next, previous, first and last page through the document's page
    // commands; Home and End elsewhere go to the top and the bottom of the page. True when the key
    // was used.
    bool TurnPageByKey(const QKeyEvent* event);
    // True when the wheel event was a Ctrl zoom (then it is used up).
    bool HandleWheel(QWheelEvent* event);
    // The document's showPage hook: page n (from 1) of the current pages.
    void ShowPage(int pageNumber);
    void SetPreviewVisible(bool visible);
    // Shows the document's selection failure in the empty pane, or hides the notice.
    void UpdateNotice();

    CZephraDoc& m_doc;
    const printengine::FontSet& m_fonts;
    const printengine::QtFontFaces& m_faces;
    printengine::PagePreview* m_preview;  // child widget
    QLabel* m_notice;                     // child widget, over the grey pane
    std::unique_ptr<printengine::PrintDocument> m_pages;
    PageBuilder m_pageBuilder;
    std::function<void()> m_refreshZoomCombo;
    QRect m_rcPage;  // page box in preview pixels at the last layout; empty before the first
    std::vector<QImage> m_thumbnails;
    QSize m_thumbnailSize;
    QTimer m_resizeTimer;
    bool m_building = false;  // the pages are being built; the preview does not show them yet
    int m_pageToShow = 1;     // the page the document chose while it built
};
