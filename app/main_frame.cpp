#include "app/main_frame.h"

#include <QApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "app/about_dialog.h"
#include "app/left_form.h"
#include "app/settings_dialog.h"
#include "app/status_bar.h"
#include "document/zephra_doc.h"

// --- Splitter ------------------------------------------------------------------------------------

CMinSplitter::CMinSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setChildrenCollapsible(false);
}

void CMinSplitter::SetMinimumFirstWidth(int pixels) {
    if (count() > 0) {
        widget(0)->setMinimumWidth(pixels);
    }
}

// --- Frame ---------------------------------------------------------------------------------------

std::string MainFrameTitle(const std::string& versionText) {
    const std::size_t first = versionText.find('.');
    const std::size_t second =
        first == std::string::npos ? std::string::npos : versionText.find('.', first + 1);
    return "Zephra " + (second == std::string::npos ? std::string() : versionText.substr(0, second));
}

CMainFrame::CMainFrame(CZephraDoc& doc, QWidget* view, const std::string& versionText,
                       std::shared_ptr<IObjectTreeSource> treeSource)
    : m_doc(doc) {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_splitter = new CMinSplitter(central);
    m_statusBar = new CStatusBarACT(this);
    m_topBar = new CTopBar(this, central);
    layout->addWidget(m_topBar);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);
    setStatusBar(m_statusBar);
    m_statusBar->SetUpPanes();
    setWindowTitle(QString::fromStdString(MainFrameTitle(versionText)));

    m_leftForm = new CLeftForm(doc, m_splitter, std::move(treeSource));
    m_view = view != nullptr ? view : new QWidget();
    m_splitter->addWidget(m_leftForm);
    m_splitter->addWidget(m_view);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kLeftPaneWidth, 100});
    m_splitter->SetMinimumFirstWidth(kLeftPaneMinimumWidth);
    // "H" and the lists stand over the preview pane: it never gets narrower than they are wide.
    m_view->setMinimumWidth(m_topBar->PreviewControlsWidth());

    connect(m_splitter, &QSplitter::splitterMoved, m_topBar, &CTopBar::Layout);
    connect(m_leftForm, &CLeftForm::Moved, m_topBar, &CTopBar::Layout);

    m_leftForm->SetCommandHandler(CLeftForm::ID_SETTINGS, [this] {
        CSettingsDlg dialog(m_doc, m_leftForm);
        if (dialog.exec() == QDialog::Accepted) {
            m_doc.UpdateAllViews(HINT_SETTINGS_CHANGED);
        }
    });
    m_leftForm->SetCommandHandler(CLeftForm::ID_ABOUT, [] { RunAboutBox(nullptr); });

    // F1 is the document's help command, once per press: a held key's repeats open nothing (Qt's
    // own flag for them fails on a busy machine, see CKeyPresses). F6 and Shift+F6 move the focus
    // between the two panes.
    qApp->installEventFilter(this);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setAutoRepeat(false);
    connect(help, &QShortcut::activated, this, [this] {
        if (m_helpKey.LastPressWasNew()) {
            m_doc.OnCommand(CZephraDoc::ID_HELP);
        }
    });
    connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this,
            &CMainFrame::FocusOtherPane);
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this), &QShortcut::activated, this,
            &CMainFrame::FocusOtherPane);
    // The desktop's usual keys: Ctrl+Tab and Ctrl+Page Down to the next tab, Ctrl+Shift+Tab and
    // Ctrl+Page Up to the one before (the tabs themselves never take the focus), Ctrl+P prints and
    // Ctrl+Q ends the program, as the File tab's "Print..." and "Exit" do.
    const auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* key = new QShortcut(keys, this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, action);
    };
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}) {
        shortcut(keys, [this] { StepTab(1); });
    }
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
        shortcut(keys, [this] { StepTab(-1); });
    }
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        if (m_doc.HasSelection()) {
            m_leftForm->OnFileCommand(CLeftForm::ID_FILE_PRINT);
        }
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q),
             [this] { m_leftForm->OnFileCommand(CLeftForm::ID_APP_EXIT); });

    m_doc.AddObserver(this);
    m_leftForm->InitialUpdate();
    UpdateStatusPanes();
}

CMainFrame::~CMainFrame() {
    m_doc.RemoveObserver(this);
}

int CMainFrame::PreviewLeftEdge() const {
    return m_view->mapToGlobal(QPoint(0, 0)).x();
}

void CMainFrame::UpdateStatusPanes() {
    for (const int id :
         {CStatusBarACT::kRegulationPaneId, CStatusBarACT::kUnitPaneId, CStatusBarACT::kLibraryPaneId}) {
        m_statusBar->SetPaneText(m_statusBar->PaneIndexOf(id), StatusPaneText(m_doc, id));
    }
}

void CMainFrame::OnDocumentUpdate(int) {
    UpdateStatusPanes();
}

void CMainFrame::PlaceOnScreen(QSize preferred) {
    // Until the window manager has framed the window its frame is unknown: the style's title bar and
    // edges stand in for it, for the window's size and for its place, so that the window is mapped
    // with its frame inside the screen (frameGeometry() is the bare window until it is framed).
    const int edge = std::max(style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this), 1);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QMargins frame(edge, title + edge, edge, edge);
    resize(preferred.expandedTo(minimumSizeHint()));
    FitFrameIntoScreen(frame);
    const QRect area = screen()->availableGeometry();
    const QSize framed = size().grownBy(frame);
    move(area.x() + std::max(0, (area.width() - framed.width()) / 2),
         area.y() + std::max(0, (area.height() - framed.height()) / 2));
    m_fitAfterFraming = true;
}

void CMainFrame::FitFrameIntoScreen(QMargins frame) {
    const QRect area = screen()->availableGeometry();
    // Under a fractional scale (150 %) every edge is rounded to whole device pixels: one pixel more
    // on each side keeps the rounded frame inside.
    const qreal ratio = devicePixelRatioF();
    if (ratio != std::floor(ratio)) {
        frame += QMargins(1, 1, 1, 1);
    }
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    FitMinimumWidthInto(room.width());
    const QSize size = this->size().boundedTo(room).expandedTo(minimumSize());
    if (size != this->size()) {
        resize(size);
    }
    // move() places the frame's corner.
    const int frameWidth = size.width() + frame.left() + frame.right();
    const int frameHeight = size.height() + frame.top() + frame.bottom();
    const int x = std::clamp(pos().x(), area.left(), std::max(area.left(), area.right() + 1 - frameWidth));
    const int y = std::clamp(pos().y(), area.top(), std::max(area.top(), area.bottom() + 1 - frameHeight));
    if (QPoint(x, y) != pos()) {
        move(x, y);
    }
}

void CMainFrame::FitMinimumWidthInto(int width) {
    int excess = minimumSizeHint().width() - width;
    if (excess <= 0) {
        return;
    }
    // The preview pane gives up its room first: the top bar's lists over it then move left over the
    // search box's room, while every pane, the close box and the status bar stay on the screen.
    const int viewCut = std::min(excess, m_view->minimumWidth());
    m_view->setMinimumWidth(m_view->minimumWidth() - viewCut);
    excess -= viewCut;
    if (excess > 0) {
        QWidget* left = m_splitter->widget(0);
        left->setMinimumWidth(std::max(0, left->minimumWidth() - excess));
    }
    // Before the window is first shown its panes count as hidden, and Qt passes a hidden widget's
    // new minimum to no layout: the window would be mapped at its old minimum width, wider than the
    // screen, and only then fitted.
    m_splitter->updateGeometry();
    centralWidget()->layout()->invalidate();
    centralWidget()->updateGeometry();
    if (layout() != nullptr) {
        layout()->invalidate();
        layout()->activate();
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            m_helpKey.Take(*static_cast<QKeyEvent*>(event));
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The window manager reports the frame it gave the window with the window's first move.
    const QWindow* window = windowHandle();
    // A maximised or full-screen window has the size the window manager gave it for the screen.
    const bool screenSized = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    if (m_fitAfterFraming && !screenSized && isVisible() && window != nullptr &&
        !window->frameMargins().isNull()) {
        // The window manager may place the framed window once more after it first reports the
        // frame (its own placement policy): every move of the first second is fitted, later moves
        // are the user's.
        if (!m_framingSettles) {
            m_framingSettles = true;
            QTimer::singleShot(1000, this, [this] { m_fitAfterFraming = false; });
        }
        FitFrameIntoScreen(window->frameMargins());
    }
}

void CMainFrame::StepTab(int step) {
    QTabBar& tabs = *m_topBar->Tabs();
    if (tabs.count() > 0) {
        tabs.setCurrentIndex((tabs.currentIndex() + step + tabs.count()) % tabs.count());
    }
}

void CMainFrame::FocusOtherPane() {
    if (m_leftForm->isAncestorOf(QApplication::focusWidget())) {
        m_view->setFocus(Qt::OtherFocusReason);
    } else {
        m_leftForm->Tree().setFocus(Qt::OtherFocusReason);
    }
}
