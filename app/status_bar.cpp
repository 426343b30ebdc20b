/*
 * Builds the main window's status bar from a fixed table of panes, one label each, and keeps a
 * record per pane of its id, label, flags and own cursor. Pane indices follow the table's order,
 * and every setter checks the index first. Presses and double clicks are hit-tested against the
 * labels and become a PaneCommand signal only when the pane's flags allow that kind of click and
 * that button. StatusPaneText builds the texts for the three id panes.
 */
#include "app/status_bar.h"

#include <QMouseEvent>
#include <QPixmap>

#include "document/view/view_top_bar_logic.h"
#include "document/zephra_doc.h"
#include "services/product_version.h"
#include "vehicles/library/aerodrome_codes.h"

namespace {

struct SPaneRow {
    int id;
    const char* tip;
    unsigned flags;
    const char* cursor;  // resource name; "" for none
};

// Row order gives the pane indices: 0 is the stretching message pane with id 0, and 1 to 3 are the
// fixed panes. No row has kSendCommand, so clicks on them never signal.
constexpr SPaneRow kPaneTable[] = {
    {0, "", 0, ""},
    {CStatusBarACT::kRegulationPaneId, "Regulation", CStatusBarACT::kFitWidth, ""},
    {CStatusBarACT::kUnitPaneId, "Unit", CStatusBarACT::kFitWidth, ""},
    {CStatusBarACT::kLibraryPaneId, "Library version", CStatusBarACT::kFitWidth, ""},
};

}  // namespace

CStatusBarACT::CStatusBarACT(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

bool CStatusBarACT::SetUpPanes() {
    // Labels of an earlier set-up are deleted first, so a second call rebuilds the four panes
    // rather than adding four more.
    for (const SPane& pane : m_panes) {
        delete pane.label;
    }
    m_panes.clear();
    for (const SPaneRow& row : kPaneTable) {
        // Only the fixed panes start with "-". The message pane starts empty and stretches (factor
        // 1), while the others are permanent widgets at the right.
        auto* label = new QLabel(row.id == 0 ? QString() : QStringLiteral("-"), this);
        label->setTextFormat(Qt::PlainText);
        if (row.id == 0) {
            addWidget(label, 1);
        } else {
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            addPermanentWidget(label);
        }
        // The record is stored before the setters run, because each of them looks the pane up by
        // its index.
        m_panes.push_back({row.id, label, 0, std::nullopt});
        const int index = static_cast<int>(m_panes.size()) - 1;
        SetPaneTip(index, row.tip);
        SetPaneFlags(index, row.flags);
        SetPaneCursor(index, std::string(row.cursor));
    }
    return true;
}

// Linear search; with duplicate ids the first pane wins.
int CStatusBarACT::PaneIndexOf(int id) const {
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

CStatusBarACT::SPane* CStatusBarACT::PaneAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_panes.size()) {
        return nullptr;
    }
    return &m_panes[static_cast<std::size_t>(index)];
}

QLabel* CStatusBarACT::Pane(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_panes.size()) {
        return nullptr;
    }
    return m_panes[static_cast<std::size_t>(index)].label;
}

bool CStatusBarACT::SetPaneText(int index, const std::string& text) {
    QLabel* label = Pane(index);
    if (label == nullptr) {
        return false;
    }
    // Example: "Units: Metres - Knots\nSet per document" shows the part before the line feed and
    // makes the rest the tip; a text without a line feed leaves the tip as it was.
    const std::size_t lf = text.find('\n');
    label->setText(QString::fromStdString(text.substr(0, lf)));
    // Fitting comes after setText because the size hint follows the new text.
    if ((GetPaneFlags(index) & kFitWidth) != 0) {
        FitPaneWidth(index);
    }
    if (lf != std::string::npos) {
        SetPaneTip(index, text.substr(lf + 1));
    }
    return true;
}

void CStatusBarACT::FitPaneWidth(int index) {
    // A label's size hint follows its text (the part before a line feed, which is all it shows) in
    // its font, the bar's: the bar only has to keep the label from stretching. Its tip moves with it.
    if (QLabel* label = Pane(index)) {
        label->setFixedWidth(label->sizeHint().width());
    }
}

bool CStatusBarACT::SetPaneTip(int index, const std::string& tip) {
    QLabel* label = Pane(index);
    if (label == nullptr) {
        return false;
    }
    label->setToolTip(QString::fromStdString(tip));
    return true;
}

bool CStatusBarACT::SetPaneFlags(int index, unsigned flags) {
    SPane* pane = PaneAt(index);
    if (pane == nullptr) {
        return false;
    }
    // 0x0F00 holds the click bits and 0xF000 the button bits: flags 0x0001 (kFitWidth) are stored
    // as 0x1101, a double click with the left button.
    if ((flags & 0x0F00u) == 0) {
        flags |= kOnDoubleClick;
    }
    if ((flags & 0xF000u) == 0) {
        flags |= kLeftButton;
    }
    pane->flags = flags;
    ShowPaneCursor(index);
    return true;
}

unsigned CStatusBarACT::GetPaneFlags(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_panes.size()) {
        return 0;
    }
    return m_panes[static_cast<std::size_t>(index)].flags;
}

bool CStatusBarACT::SetPaneCursor(int index, const std::optional<QCursor>& cursor) {
    SPane* pane = PaneAt(index);
    if (pane == nullptr) {
        return false;
    }
    pane->cursor = cursor;
    ShowPaneCursor(index);
    return true;
}

bool CStatusBarACT::SetPaneCursor(int index, const std::string& resourceName) {
    if (PaneAt(index) == nullptr) {
        return false;
    }
    if (resourceName.empty()) {
        return SetPaneCursor(index, std::nullopt);
    }
    const QPixmap image(QString::fromLatin1(kCursorResourceFolder) + QString::fromStdString(resourceName) +
                        QStringLiteral(".png"));
    // A missing image gives a null pixmap: the call answers false and short-circuits, so the pane
    // keeps its cursor.
    return !image.isNull() && SetPaneCursor(index, QCursor(image));
}

std::optional<QCursor> CStatusBarACT::GetPaneCursor(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_panes.size()) {
        return std::nullopt;
    }
    return m_panes[static_cast<std::size_t>(index)].cursor;
}

void CStatusBarACT::ShowPaneCursor(int index) {
    // The pointer shows a widget's cursor over it: over a pane, the pane's label's.
    QLabel* label = Pane(index);
    // Without a cursor of its own the label unsets its cursor, and the bar's shows.
    if (const std::optional<QCursor> own = GetPaneCursor(index)) {
        label->setCursor(*own);
    } else {
        label->unsetCursor();
    }
}

int CStatusBarACT::HitTest(const QPoint& point) const {
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        // Hidden labels are skipped; the first visible label whose geometry, in the bar's
        // coordinates, holds the point is the pane.
        if (m_panes[i].label->isVisible() && m_panes[i].label->geometry().contains(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CStatusBarACT::OnPaneClick(const QPoint& point, Qt::MouseButton button, bool doubleClick) {
    const int index = HitTest(point);
    if (index < 0 || parentWidget() == nullptr) {
        return;
    }
    const unsigned flags = GetPaneFlags(index);
    // The pane must send commands at all, and the click kind must match: kOnDoubleClick for a
    // double click, kOnClick for a single press.
    if ((flags & kSendCommand) == 0 || (flags & (doubleClick ? kOnDoubleClick : kOnClick)) == 0) {
        return;
    }
    // Any other button maps to 0 and so never matches.
    const unsigned buttonBit = button == Qt::LeftButton     ? kLeftButton
                               : button == Qt::RightButton  ? kRightButton
                               : button == Qt::MiddleButton ? kMiddleButton
                                                            : 0u;
    if ((flags & buttonBit) == 0) {
        return;
    }
    emit PaneCommand(m_panes[static_cast<std::size_t>(index)].id);
}

void CStatusBarACT::mousePressEvent(QMouseEvent* event) {
    OnPaneClick(event->position().toPoint(), event->button(), false);
    // The base handler still runs, whether or not a command was emitted.
    QStatusBar::mousePressEvent(event);
}

void CStatusBarACT::mouseDoubleClickEvent(QMouseEvent* event) {
    OnPaneClick(event->position().toPoint(), event->button(), true);
    QStatusBar::mouseDoubleClickEvent(event);
}

std::string StatusPaneText(const CZephraDoc& doc, int id) {
    const SDocSettings& s = doc.Settings();
    switch (id) {
        case CStatusBarACT::kLibraryPaneId:
            return "Library: 3." + GetLibraryVersionText() + " (" + GetLibraryBuildText() + ")";
        case CStatusBarACT::kRegulationPaneId:
            return "Regulation: " + GetRegulationSettingName(s.m_nRegulation);
        case CStatusBarACT::kUnitPaneId:
            return "Units: " + GetLengthUnitLongName(s.m_nDistUnit) + " - " +
                   GetSpeedUnitLongName(s.m_nVelUnit);
        // Any other id, the message pane's 0 included, gets an empty text.
        default:
            return {};
    }
}
