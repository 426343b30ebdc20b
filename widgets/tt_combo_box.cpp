#include "widgets/tt_combo_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QStyleOptionComboBox>

#include "widgets/combo_list_model.h"
#include "widgets/tt_tip_window.h"

namespace {

// Shared by every instance: the tip window and how many instances use it.
CTTTipWindow* g_tipWindow = nullptr;
int g_instances = 0;

int TextWidth(const QString& text) {
    return QFontMetrics(g_tipWindow->TipFont()).horizontalAdvance(text);
}

}  // namespace

CTTComboBox::CTTComboBox(QWidget* parent) : QComboBox(parent), m_list(new CComboListModel(this)) {
    setModel(m_list);
    if (g_tipWindow == nullptr) {
        g_tipWindow = new CTTTipWindow();
    }
    ++g_instances;
    WatchLineEdit();
}

void CTTComboBox::WatchList() {
    // The list's viewport reports entry moves, clicks and leaving; this filter is installed after
    // the popup's own, so it sees those events first. The list is made when first needed: until
    // then, filling the box costs no list updates.
    if (!m_listWatched) {
        m_listWatched = true;
        view()->viewport()->installEventFilter(this);
        view()->viewport()->setMouseTracking(true);
        // A search may list thousands of entries: the list drops down once the first hundred are
        // laid out, and lays out the rest while the event loop turns.
        if (auto* list = qobject_cast<QListView*>(view())) {
            list->setLayoutMode(QListView::Batched);
        }
    }
}

CTTComboBox::~CTTComboBox() {
    if (--g_instances == 0) {
        delete g_tipWindow;
        g_tipWindow = nullptr;
    } else if (m_shownEntry >= 0 || g_tipWindow->isVisible()) {
        g_tipWindow->HideTip();
    }
}

int CTTComboBox::AddString(const QString& text, const QVariant& itemData) {
    return m_list->AddEntry(text, itemData, m_sorted);
}

void CTTComboBox::BeginFill() {
    m_list->BeginFill();
}

void CTTComboBox::EndFill() {
    m_list->EndFill();
}

void CTTComboBox::WatchLineEdit() {
    if (lineEdit() != nullptr) {
        lineEdit()->removeEventFilter(this);
        lineEdit()->installEventFilter(this);
    }
}

bool CTTComboBox::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildPolished:
            // An editable box gets its field after construction; it is watched once it is whole.
            WatchLineEdit();
            break;
        case QEvent::ToolTip:
            ShowSelectionTip();
            return true;
        case QEvent::Leave:
            HideTip();
            break;
        default:
            break;
    }
    return QComboBox::event(event);
}

bool CTTComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (lineEdit() != nullptr && watched == lineEdit()) {
        if (event->type() == QEvent::ToolTip) {
            ShowEditTip();
            return true;
        }
        if (event->type() == QEvent::Leave) {
            m_shownEntry = -1;
            HideTip();
        }
        return QComboBox::eventFilter(watched, event);
    }
    if (m_listWatched && watched == view()->viewport()) {
        switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::ToolTip: {
                const QPoint at = event->type() == QEvent::MouseMove
                                      ? static_cast<QMouseEvent*>(event)->position().toPoint()
                                      : static_cast<QHelpEvent*>(event)->pos();
                ShowListTip(view()->indexAt(at).row());
                if (event->type() == QEvent::ToolTip) {
                    return true;
                }
                break;
            }
            case QEvent::Leave:
                m_shownEntry = -1;
                HideTip();
                break;
            default:
                break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CTTComboBox::showPopup() {
    WatchList();
    QComboBox::showPopup();
    AlignList();
}

void CTTComboBox::hidePopup() {
    m_shownEntry = -1;
    HideTip();
    QComboBox::hidePopup();
}

void CTTComboBox::AlignList() {
    QWidget* popup = view()->window();
    if (popup == window()) {
        return;
    }
    popup->resize(width(), popup->height());
    popup->move(mapToGlobal(QPoint(0, 0)).x(), popup->y());
}

void CTTComboBox::HideTip() {
    if (g_tipWindow != nullptr) {
        g_tipWindow->HideTip();
    }
}

void CTTComboBox::ShowSelectionTip() {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect button =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    QRect available = rect().adjusted(2, 2, -2, -2);
    available.setRight(available.right() - button.width());
    const QString text = currentText();
    const int width = TextWidth(text);
    if (width > available.width()) {
        const QRect measured(available.left(), available.top(), width, available.height());
        g_tipWindow->ShowTip(text,
                             QRect(mapToGlobal(measured.topLeft()), measured.size()).adjusted(-2, -2, 2, 2));
    } else {
        HideTip();
    }
}

void CTTComboBox::ShowEditTip() {
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const QRect available = edit->rect();
    const int width = TextWidth(text);
    if (width > available.width()) {
        const QRect measured(available.left(), available.top(), width, available.height());
        g_tipWindow->ShowTip(
            text, QRect(edit->mapToGlobal(measured.topLeft()), measured.size()).adjusted(-2, -2, 2, 2));
    } else {
        HideTip();
    }
}

void CTTComboBox::ShowListTip(int entry) {
    if (entry < 0 || entry >= count() || entry == m_shownEntry) {
        return;
    }
    m_shownEntry = entry;
    const QString text = itemText(entry);
    QWidget* viewport = view()->viewport();
    const QRect entryRect = view()->visualRect(model()->index(entry, modelColumn(), rootModelIndex()));
    const int width = TextWidth(text);
    if (width > entryRect.width()) {
        const QRect measured(entryRect.left(), entryRect.top(), width,
                             QFontMetrics(g_tipWindow->TipFont()).height());
        g_tipWindow->ShowTip(
            text, QRect(viewport->mapToGlobal(measured.topLeft()), measured.size()).adjusted(-2, -2, 2, 2));
    } else {
        HideTip();
    }
}
