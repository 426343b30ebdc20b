#include "document/view/top_bar_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>

#include "widgets/top_bar.h"
#include "widgets/tt_combo_box.h"

namespace {

QComboBox* List(CTopBar& bar, int id) {
    return qobject_cast<QComboBox*>(bar.Control(id));
}

}  // namespace

CQtSearchTimer::CQtSearchTimer() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_fire) {
            m_fire();
        }
    });
}

void CQtSearchTimer::Start(int milliseconds, std::function<void()> fire) {
    m_fire = std::move(fire);
    m_timer.start(milliseconds);
}

void CQtSearchTimer::Stop() {
    m_timer.stop();
}

void CTopBarControls::Connect(CTopBar& bar, CTopBarLogic& logic) {
    QObject::connect(&bar, &CTopBar::TabSelChanged, &bar,
                     [&logic](int index) { logic.OnTabSelChange(index); });
    QObject::connect(&bar, &CTopBar::PageSelected, &bar, [&logic](int) { logic.OnPageComboSelect(); });
    QObject::connect(&bar, &CTopBar::ZoomSelected, &bar, [&logic](int) { logic.OnZoomComboSelect(); });
    QObject::connect(&bar, &CTopBar::FillSelected, &bar, [&logic](int) { logic.OnOutlineComboSelect(); });
    QObject::connect(&bar, &CTopBar::HistoryClicked, &bar, [&logic] { logic.OnHistoryButton(); });
    QObject::connect(&bar, &CTopBar::SearchSelected, &bar, [&logic](int) { logic.OnSearchSelect(); });
    QObject::connect(&bar, &CTopBar::SearchEditChanged, &bar,
                     [&logic](const QString&) { logic.OnSearchEditChange(); });
}

int CTopBarControls::TabCount() {
    return m_bar.Tabs()->count();
}

void CTopBarControls::InsertTabs(const std::vector<std::string>& names, int selected) {
    const QSignalBlocker block(m_bar.Tabs());
    for (const std::string& name : names) {
        m_bar.Tabs()->addTab(QString::fromStdString(name));
    }
    m_bar.Tabs()->setCurrentIndex(selected);
}

void CTopBarControls::Show(int id, bool show) {
    if (QWidget* control = m_bar.Control(id)) {
        control->setVisible(show);
    }
}

void CTopBarControls::Enable(int id, bool enable) {
    if (QWidget* control = m_bar.Control(id)) {
        control->setEnabled(enable);
    }
}

void CTopBarControls::ClearList(int id) {
    if (QComboBox* list = List(m_bar, id)) {
        const QSignalBlocker block(list);
        const QString text = list->isEditable() ? list->currentText() : QString();
        list->clear();
        if (list->isEditable()) {
            list->setEditText(text);
        }
    }
}

void CTopBarControls::AddEntry(int id, const std::string& text, int data) {
    if (id == IDC_TOPBAR_SEARCH) {
        const QSignalBlocker block(m_bar.SearchBox());
        m_bar.SearchBox()->AddString(QString::fromStdString(text), data);
        return;
    }
    if (QComboBox* list = List(m_bar, id)) {
        const QSignalBlocker block(list);
        list->addItem(QString::fromStdString(text), data);
    }
}

void CTopBarControls::AddEntries(int id, const std::vector<std::pair<std::string, int>>& entries) {
    if (id != IDC_TOPBAR_SEARCH) {
        ITopBarControls::AddEntries(id, entries);
        return;
    }
    // The search box takes a whole result list in one step.
    CTTComboBox& box = *m_bar.SearchBox();
    const QSignalBlocker block(box);
    const CTTComboBox::CFill fill(box);
    for (const auto& [text, data] : entries) {
        box.AddString(QString::fromStdString(text), data);
    }
}

int CTopBarControls::EntryCount(int id) {
    QComboBox* list = List(m_bar, id);
    return list != nullptr ? list->count() : 0;
}

void CTopBarControls::Select(int id, int index) {
    if (QComboBox* list = List(m_bar, id)) {
        const QSignalBlocker block(list);
        list->setCurrentIndex(index);
    }
}

int CTopBarControls::SelectedData(int id) {
    QComboBox* list = List(m_bar, id);
    if (list == nullptr || list->currentIndex() < 0) {
        return -1;
    }
    bool ok = false;
    const int data = list->currentData().toInt(&ok);
    return ok ? data : -1;
}

std::string CTopBarControls::Text(int id) {
    QComboBox* list = List(m_bar, id);
    return list != nullptr ? list->currentText().toStdString() : std::string();
}

void CTopBarControls::SetText(int id, const std::string& text) {
    QComboBox* list = List(m_bar, id);
    if (list == nullptr || !list->isEditable()) {
        return;
    }
    const QSignalBlocker block(list);
    list->setEditText(QString::fromStdString(text));
    list->lineEdit()->deselect();
    list->lineEdit()->end(false);
}

void CTopBarControls::ShowDropDown(int id, bool show) {
    if (QComboBox* list = List(m_bar, id)) {
        if (show) {
            list->showPopup();
        } else {
            list->hidePopup();
        }
    }
}

int CTopBarControls::TextWidth(int id, const std::string& text) {
    QWidget* control = m_bar.Control(id);
    return control != nullptr ? control->fontMetrics().horizontalAdvance(QString::fromStdString(text)) : 0;
}

void CTopBarControls::SetArrowCursor() {
    if (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}
