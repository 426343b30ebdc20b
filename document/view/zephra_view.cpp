#include "document/view/zephra_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "document/zephra_doc.h"
#include "platform/printengine/qt/page_renderer.h"

namespace {

constexpr QRgb kDeskGrey = 0x808080;
constexpr double kMillimetresPerInch = 25.4;

}  // namespace

CZephraView::CZephraView(CZephraDoc& doc, const printengine::FontSet& fonts,
                         const printengine::QtFontFaces& faces, QWidget* parent)
    : QWidget(parent),
      m_doc(doc),
      m_fonts(fonts),
      m_faces(faces),
      m_preview(new printengine::PagePreview(faces, this)),
      m_notice(new QLabel(this)) {
    setFocusPolicy(Qt::StrongFocus);
    // The view holds the keyboard for the preview and hands it the keys (keyPressEvent); a click on
    // the page gives the view the focus, so no key reaches the preview twice.
    m_preview->setFocusPolicy(Qt::NoFocus);
    m_preview->hide();
    m_notice->hide();
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: white; font-size: 12pt;"));
    m_preview->viewport()->setMouseTracking(true);
    m_preview->viewport()->installEventFilter(this);
    connect(m_preview, &printengine::PagePreview::ObjectClicked, this, &CZephraView::OnObjectClicked);
    connect(m_preview, &printengine::PagePreview::PageLayoutChanged, this, &CZephraView::OnPageLayoutChanged);
    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setInterval(kResizeZoomDelayMs);
    connect(&m_resizeTimer, &QTimer::timeout, this, [this] {
        ApplyZoomToSize(width(), height());
        emit ZoomFollowedPane();
    });
    // The document builds into m_hVpeDoc, which RebuildDocument has pointed at the fresh pages.
    m_pageBuilder = [this](printengine::PrintDocument& /*pages*/) { m_doc.BuildPages(SPageMargins{}); };
    m_doc.Hooks().showPage = [this](int pageNumber) { ShowPage(pageNumber); };
    m_doc.AddObserver(this);
}

CZephraView::~CZephraView() {
    m_doc.RemoveObserver(this);
    m_doc.Hooks().showPage = nullptr;
    if (m_doc.m_hVpeDoc == m_pages.get()) {
        m_doc.m_hVpeDoc = nullptr;
    }
    m_preview->SetDocument(nullptr);
}

void CZephraView::OnDocumentUpdate(int hint) {
    switch (hint) {
        case HINT_SELECTION_CHANGED:
        case HINT_COMPARE_STYLE_CHANGED:
        case HINT_MODE_CHANGED:
            RebuildDocument();
            ApplyZoom(false);
            // On the File tab the new pages show as thumbnails; the preview stays hidden.
            if (m_doc.IsFileTabShown()) {
                SetPreviewVisible(false);
                BuildThumbnails();
            }
            break;
        case HINT_PAGE_CHANGED:
        case HINT_ZOOM_CHANGED:
            ApplyZoom(true);
            break;
        case HINT_PRINTER_SETUP_CHANGED:
        case HINT_SETTINGS_CHANGED:
            RebuildDocument();
            SetPreviewVisible(false);
            BuildThumbnails();
            break;
        case HINT_FILE_TAB_SHOWN:
            SetPreviewVisible(false);
            BuildThumbnails();
            UpdateNotice();
            break;
        case HINT_FILE_TAB_LEFT:
            FreeThumbnails();
            SetPreviewVisible(m_doc.HasSelection());
            UpdateNotice();
            break;
        default:
            break;
    }
}

void CZephraView::RebuildDocument() {
    // The preview's page area does not paint while the old pages go and the new ones are built, so
    // nothing flickers; afterwards it alone is painted again, not the view with the scroll bars.
    QWidget* pageArea = m_preview->viewport();
    const bool wasEnabled = pageArea->updatesEnabled();
    pageArea->setUpdatesEnabled(false);
    const double keptZoom = m_pages ? m_preview->Zoom() : 1.0;
    // The old pages stay until the preview has the new ones, so that its layout and scroll bars do
    // not pass through "no document" on the way.
    auto pages = std::make_unique<printengine::PrintDocument>(m_fonts);
    m_doc.m_hVpeDoc = pages.get();
    // The document names the page to show while it builds (GoToPage); the preview takes the pages,
    // and that page, once they are complete.
    m_pageToShow = 1;
    m_building = true;
    if (m_pageBuilder) {
        m_pageBuilder(*pages);
    }
    m_building = false;
    m_preview->SetDocument(pages.get());
    m_pages = std::move(pages);
    m_preview->ShowPage(m_pageToShow);
    m_preview->SetZoom(keptZoom);
    SetPreviewVisible(m_doc.HasSelection());
    UpdateNotice();
    pageArea->setUpdatesEnabled(wasEnabled);
}

void CZephraView::UpdateNotice() {
    const std::optional<SSelectionFailure>& failure = m_doc.GetSelectionFailure();
    const bool show = failure && !m_doc.HasSelection() && !m_doc.IsFileTabShown();
    m_notice->setText(show ? QString::fromStdString(failure->message) : QString());
    m_notice->setGeometry(rect().adjusted(40, 40, -40, -40));
    m_notice->setVisible(show);
}

void CZephraView::ShowPage(int pageNumber) {
    m_pageToShow = pageNumber;
    if (!m_building && m_pages) {
        m_preview->ShowPage(pageNumber);
    }
}

void CZephraView::SetPreviewVisible(bool visible) {
    m_preview->setVisible(visible);
    if (visible) {
        m_preview->setGeometry(rect());
    }
}

void CZephraView::ApplyZoom(bool repaint) {
    if (repaint) {
        m_preview->viewport()->update();
    }
    ApplyZoomToSize(width(), height());
}

void CZephraView::ApplyZoomToSize(int clientWidth, int clientHeight) {
    // The preview fills the view, so the client size is the preview's; the zoom is the one that fits
    // the page along the mode's axis without a scroll bar on it.
    if (m_doc.m_nZoomMode == 2 || m_rcPage.isEmpty()) {
        return;
    }
    const auto axis = m_doc.m_nZoomMode == 1 ? printengine::PagePreview::FitAxis::kHeight
                                             : printengine::PagePreview::FitAxis::kWidth;
    const double zoom = m_preview->FitZoom(axis, QSize(clientWidth, clientHeight));
    if (zoom > 0.0 && zoom != m_preview->Zoom()) {
        m_preview->SetZoom(zoom);
    }
}

void CZephraView::OnPageLayoutChanged(QRect pageBox) {
    if (!pageBox.isEmpty()) {
        m_rcPage = pageBox;
    }
}

void CZephraView::OnObjectClicked(int clickId) {
    if (m_doc.GetMode() != CZephraDoc::MODE_COMPARE || clickId < 1 ||
        clickId > static_cast<int>(CZephraDoc::kMaxCompared)) {
        return;
    }
    m_doc.UpdateAllViews(HINT_FILE_TAB_LEFT + clickId);
}

double CZephraView::WheelZoom(double factor, int delta) {
    const double next = factor * (delta > 0 ? 1.05 : 0.95);
    return std::clamp(next, printengine::PagePreview::kMinZoom, printengine::PagePreview::kMaxZoom);
}

bool CZephraView::HandleWheel(QWheelEvent* event) {
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (event->modifiers() & Qt::ControlModifier) {
        if (!m_pages) {
            return true;
        }
        const double zoom = WheelZoom(m_preview->Zoom(), delta);
        if (zoom == m_preview->Zoom()) {
            // At the largest or the smallest zoom: nothing changes, so nothing is painted or refilled.
            event->accept();
            return true;
        }
        m_preview->SetZoom(zoom);
        m_doc.m_nZoomMode = 2;
        // A hair above the product keeps 1.05 at 105 rather than 104.99999.
        m_doc.m_nZoomPercent = static_cast<unsigned>(std::floor(zoom * 100.0 + 1e-9));
        if (m_refreshZoomCombo) {
            m_refreshZoomCombo();
        }
        event->accept();
        return true;
    }
    if (m_pages) {
        using Step = printengine::PagePreview::ScrollStep;
        if (event->modifiers() & Qt::ShiftModifier) {
            m_preview->Scroll(delta > 0 ? Step::kLeft : Step::kRight);
        } else {
            m_preview->Scroll(delta > 0 ? Step::kUp : Step::kDown);
        }
        event->accept();
        return true;
    }
    return false;
}

bool CZephraView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_preview->viewport()) {
        switch (event->type()) {
            case QEvent::MouseMove: {
                m_doc.m_bMouseOverTree = false;
                if (!hasFocus() && !CTopBar::IsSearchFocused()) {
                    setFocus(Qt::MouseFocusReason);
                }
                return false;
            }
            case QEvent::MouseButtonPress:
                // The preview has no context menu: right clicks end here.
                return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
            case QEvent::Wheel:
                return HandleWheel(static_cast<QWheelEvent*>(event));
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CZephraView::wheelEvent(QWheelEvent* event) {
    if (!HandleWheel(event)) {
        QWidget::wheelEvent(event);
    }
}

bool CZephraView::TurnPageByKey(const QKeyEvent* event) {
    if (event->modifiers() != Qt::NoModifier) {
        return false;
    }
    QScrollBar& bar = *m_preview->verticalScrollBar();
    const bool atTop = bar.value() <= bar.minimum();
    const bool atBottom = bar.value() >= bar.maximum();
    const int count = m_pages->PageCount();  // sheets: a page may continue on further ones
    const int current = m_preview->CurrentPage();
    int page = 0;
    bool fromBottom = false;  // the new page shows from its bottom (going back a page at a time)
    switch (event->key()) {
        case Qt::Key_PageDown:
            page = atBottom ? current + 1 : 0;
            break;
        case Qt::Key_PageUp:
            page = atTop ? current - 1 : 0;
            fromBottom = true;
            break;
        case Qt::Key_Home:
            if (!atTop) {
                bar.setValue(bar.minimum());
                return true;
            }
            page = 1;
            break;
        case Qt::Key_End:
            if (!atBottom) {
                bar.setValue(bar.maximum());
                return true;
            }
            page = count;
            fromBottom = true;
            break;
        default:
            return false;
    }
    if (page == 0) {
        return false;  // the preview scrolls the rest of the page into view
    }
    if (page >= 1 && page <= count && page != current) {
        // A sheet of another page: the page's command makes that page current and shows its first
        // sheet, as the page list does, and the top bar follows; a page's further sheets show as they are.
        const SBuiltPage* target = m_doc.BuiltPageOfSheet(page);
        if (target != nullptr && target != m_doc.BuiltPageOfSheet(current) &&
            !m_doc.OnCommand(CZephraDoc::PageCommandOf(target->id))) {
            return true;
        }
        if (target != nullptr && m_preview->CurrentPage() != page) {
            m_preview->ShowPage(page);
        }
        if (m_preview->CurrentPage() == page) {
            bar.setValue(fromBottom ? bar.maximum() : bar.minimum());
        }
    }
    return true;
}

void CZephraView::keyPressEvent(QKeyEvent* event) {
    // The preview gets the key handed over directly, once: a key sent to it as an event would come
    // back to the view, its parent, whenever the preview does not use it. A key it leaves goes on to
    // the view's parents, as any unused key does. Page Up, Page Down, Home and End turn pages where
    // the page shown has no more to scroll.
    if (m_pages && m_preview->isVisible() && (TurnPageByKey(event) || m_preview->ScrollByKey(event))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CZephraView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_notice->setGeometry(rect().adjusted(40, 40, -40, -40));
    if (m_pages) {
        m_preview->setGeometry(rect());
        m_resizeTimer.start();
    }
}

void CZephraView::PreparePreviewCanvas() {
    // The preview covers the pane when it shows; hidden, it takes that size now for its canvas.
    m_preview->setGeometry(rect());
    m_preview->PrepareCanvas();
}

void CZephraView::FreeThumbnails() {
    m_thumbnails.clear();
    m_thumbnailSize = QSize();
}

void CZephraView::BuildThumbnails() {
    if (!m_pages) {
        return;
    }
    FreeThumbnails();
    // Rendered straight at the drawn width, so no file and no rescaling of a large image.
    const double dpi = kThumbnailWidth * kMillimetresPerInch * 10.0 / std::max(1, m_pages->PageWidth());
    for (int n = 1; n <= m_pages->PageCount(); ++n) {
        m_thumbnails.push_back(printengine::RenderPageImage(*m_pages, n, m_faces, dpi));
    }
    if (!m_thumbnails.empty()) {
        m_thumbnailSize = m_thumbnails.front().size();
    }
    update();
}

namespace {

// Thumbnails `width` wide and `height` high in rows from (5, 5), a new row before one that would
// pass `clientWidth`; a row always takes at least one, however narrow the pane.
std::vector<QRect> ThumbnailRows(std::size_t count, int width, int height, int clientWidth) {
    constexpr int kGap = CZephraView::kThumbnailGap;
    std::vector<QRect> places;
    int x = kGap;
    int y = kGap;
    for (std::size_t i = 0; i < count; ++i) {
        if (x > kGap && x + width > clientWidth) {
            x = kGap;
            y += height + kGap;
        }
        places.emplace_back(x, y, width, height);
        x += width + kGap;
    }
    return places;
}

}  // namespace

std::vector<QRect> CZephraView::ThumbnailPlaces(const std::vector<QSize>& thumbnails, QSize client) {
    if (thumbnails.empty() || thumbnails.front().width() <= 0) {
        return {};
    }
    const QSize first = thumbnails.front();
    const auto heightFor = [&first](int width) {
        return static_cast<int>(static_cast<long long>(first.height()) * width / first.width());
    };
    const std::size_t count = thumbnails.size();
    std::vector<QRect> places =
        ThumbnailRows(count, kThumbnailWidth, heightFor(kThumbnailWidth), client.width());
    if (places.back().y() + places.back().height() <= client.height()) {
        return places;
    }
    // Too many rows for the pane: the widest thumbnails that all show, over every column count.
    int best = 1;
    for (std::size_t columns = 1; columns <= count; ++columns) {
        const int rows = static_cast<int>((count + columns - 1) / columns);
        const int byWidth = (client.width() - kThumbnailGap) / static_cast<int>(columns) - kThumbnailGap;
        const int rowHeight = (client.height() - kThumbnailGap) / rows - kThumbnailGap;
        const int byHeight =
            first.height() > 0
                ? static_cast<int>(static_cast<long long>(rowHeight) * first.width() / first.height())
                : kThumbnailWidth;
        best = std::max(best, std::min({kThumbnailWidth, byWidth, byHeight}));
    }
    return ThumbnailRows(count, best, heightFor(best), client.width());
}

void CZephraView::paintEvent(QPaintEvent* /*event*/) {
    if (!m_pages) {
        return;
    }
    QPainter painter(this);
    if (!m_doc.HasSelection() || m_thumbnails.empty()) {
        painter.fillRect(rect(), QColor(kDeskGrey));
        return;
    }
    if (!m_doc.IsFileTabShown()) {
        return;
    }
    painter.fillRect(rect(), QColor(kDeskGrey));
    std::vector<QSize> sizes;
    sizes.reserve(m_thumbnails.size());
    for (const QImage& image : m_thumbnails) {
        sizes.push_back(image.size());
    }
    const std::vector<QRect> places = ThumbnailPlaces(sizes, size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < places.size(); ++i) {
        painter.drawImage(places[i], m_thumbnails[i]);
    }
}
