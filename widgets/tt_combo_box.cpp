#include "widgets/tt_combo_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "widgets/combo_list_model.h"
#include "widgets/tt_tip_window.h"

namespace {

// Shared by every instance: the tip window and how many instances use it.
CTTTipWindow* g_tipWindow = nullptr;
int g_instances = 0;

// Paints blocked entries without the selection highlight, everything else as the list's own
// delegate does.
class CBlockedEntryDelegate : public QStyledItemDelegate {
public:
    CBlockedEntryDelegate(const CTTComboBox& owner, QAbstractItemDelegate* inner, QObject* parent)
        : QStyledItemDelegate(parent), m_owner(owner), m_inner(inner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        if (m_owner.IsEntryBlocked(index.row())) {
            plain.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
        }
        m_inner->paint(painter, plain, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return m_inner->sizeHint(option, index);
    }

private:
    const CTTComboBox& m_owner;
    QAbstractItemDelegate* m_inner;  // owned by the view's widgets, lives as long as the view
};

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

CTTTipWindow* CTTComboBox::SharedTipWindow() {
    return g_tipWindow;
}

void CTTComboBox::BlockEntry(unsigned index) {
    if (index >= static_cast<unsigned>(count())) {
        return;
    }
    WatchList();
    if (m_blocked.empty()) {
        view()->setItemDelegate(new CBlockedEntryDelegate(*this, view()->itemDelegate(), view()));
    }
    m_blocked.push_back(index);
}

bool CTTComboBox::IsEntryBlocked(int index) const {
    return index >= 0 &&
           std::find(m_blocked.begin(), m_blocked.end(), static_cast<unsigned>(index)) != m_blocked.end();
}

void CTTComboBox::SetTipText(int index, const QString& text) {
    if (index >= 0 && index < count()) {
        m_tipTexts.insert(index, text);
    }
}

QString CTTComboBox::TipTextOf(int index) const {
    return m_tipTexts.value(index);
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
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                if (IsEntryBlocked(
                        view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row())) {
                    return true;
                }
                break;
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

void CTTComboBox::wheelEvent(QWheelEvent* event) {
    QComboBox::wheelEvent(event);
    if (currentIndex() < 0) {
        return;
    }
    // A blocked entry is passed over in the wheel's direction: down the list for steps towards the user.
    const int step = event->angleDelta().y() < 0 ? 1 : -1;
    for (const unsigned blocked : m_blocked) {
        if (static_cast<unsigned>(currentIndex()) == blocked) {
            const int next = currentIndex() + step;
            if (next >= 0 && next < count()) {
                setCurrentIndex(next);
            }
        }
    }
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
    const int boxWidth = width();
    const int listWidth = std::max(m_droppedWidth, boxWidth);
    popup->resize(listWidth, popup->height());
    int x = mapToGlobal(QPoint(0, 0)).x();
    if (m_listAlignment == kListRight) {
        x -= listWidth - boxWidth;
    } else if (m_listAlignment == kListCentred) {
        x -= (listWidth - boxWidth) / 2;
    }
    popup->move(x, popup->y());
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
    const QString tip = TipTextOf(currentIndex());
    const QString text = tip.isEmpty() ? currentText() : tip;
    const int width = TextWidth(text);
    if (!tip.isEmpty() || width > available.width()) {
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
    const QString tip = TipTextOf(entry);
    const QString text = tip.isEmpty() ? itemText(entry) : tip;
    QWidget* viewport = view()->viewport();
    const QRect entryRect = view()->visualRect(model()->index(entry, modelColumn(), rootModelIndex()));
    const int width = TextWidth(text);
    if (!tip.isEmpty() || width > entryRect.width()) {
        const QRect measured(entryRect.left(), entryRect.top(), width,
                             QFontMetrics(g_tipWindow->TipFont()).height());
        g_tipWindow->ShowTip(
            text, QRect(viewport->mapToGlobal(measured.topLeft()), measured.size()).adjusted(-2, -2, 2, 2));
    } else {
        HideTip();
    }
}
