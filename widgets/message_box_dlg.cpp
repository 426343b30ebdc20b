#include "widgets/message_box_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "htmlui/window_frame.h"
#include "widgets/dialog_units.h"

namespace {

// The box's template in dialog units: buttons 50 x 14, the check box 10 x 10 at 14,32, the icon at
// 7,7, the message field 199 x 18 at 36,7, the help button 13 x 11.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kCheckWidth = 10;
constexpr int kCheckHeight = 10;
constexpr int kIconLeft = 7;
constexpr int kIconTop = 7;
constexpr int kMessageHeight = 18;
constexpr int kHelpWidth = 13;
constexpr int kHelpHeight = 11;
// A message line reads as one line up to about this many characters; a longer one wraps, also on a
// screen that would hold it (a sentence 1,200 pixels wide is read as no sentence is).
constexpr int kReadableCharacters = 90;

constexpr unsigned kOkOnly = 0;
constexpr unsigned kOkCancel = 1;
constexpr unsigned kYesNoCancel = 3;
constexpr unsigned kYesNo = 4;

QStyle::StandardPixmap IconOfStyle(unsigned style) {
    switch (style & CMessageBoxDlg::kIconMask) {
        case 0x10:
            return QStyle::SP_MessageBoxCritical;
        case 0x20:
            return QStyle::SP_MessageBoxQuestion;
        case 0x40:
            return QStyle::SP_MessageBoxInformation;
        default:
            return QStyle::SP_MessageBoxWarning;
    }
}

// The line cut into pieces no wider than `width`: at blanks where it can, anywhere inside a word that
// is wider than the line (a long file name). The blanks at a break are dropped.
QStringList WrapLine(const QString& line, const QFont& font, int width) {
    if (line.isEmpty()) {
        return {line};
    }
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList pieces;
    layout.beginLayout();
    for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine()) {
        piece.setLineWidth(width);
        QString text = line.mid(piece.textStart(), piece.textLength());
        while (text.size() > 1 && text.back().isSpace()) {
            text.chop(1);
        }
        pieces << text;
    }
    layout.endLayout();
    return pieces;
}

// The screen the box opens on: its parent's, else the one under the mouse, as the dialog centres.
QRect AvailableScreenArea(const QWidget* parent) {
    QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

// A button or check-box text shown as it stands: "&" is no mnemonic there.
QString Literal(const QString& text) {
    QString literal = text;
    return literal.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

QString NormaliseLineBreaks(const QString& message) {
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

CMessageBoxDlg::CMessageBoxDlg(QWidget* parent)
    : QDialog(parent),
      m_iconField(new QLabel(this)),
      m_messageField(new QLabel(this)),
      m_messageScroll(new QScrollArea(this)),
      m_checkBox(new QCheckBox(QStringLiteral("-"), this)),
      m_ok(AddButton(QStringLiteral("&OK"), kOk)),
      m_cancel(AddButton(QStringLiteral("&Cancel"), kCancel)),
      m_yes(AddButton(QStringLiteral("&Yes"), kYes)),
      m_no(AddButton(QStringLiteral("&No"), kNo)),
      m_help(new QPushButton(QStringLiteral("?"), this)) {
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("Dialog"));
    m_messageField->setTextFormat(Qt::PlainText);
    m_messageField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_messageField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_messageScroll->setFrameShape(QFrame::NoFrame);
    m_messageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_messageScroll->hide();
    m_checkBox->hide();
    m_help->setAutoDefault(false);
    m_help->hide();
    connect(m_checkBox, &QCheckBox::toggled, this, [this](bool checked) { m_checked = checked; });
}

QPushButton* CMessageBoxDlg::AddButton(const QString& text, int endCode) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    button->hide();
    connect(button, &QPushButton::clicked, this, [this, button, endCode] {
        if ((endCode != kOk && endCode != kCancel) || !button->isHidden()) {
            done(endCode);
        }
    });
    return button;
}

void CMessageBoxDlg::SetButtonTexts(const QString& ok, const QString& cancel, const QString& yes,
                                    const QString& no) {
    m_okText = ok;
    m_cancelText = cancel;
    m_yesText = yes;
    m_noText = no;
}

void CMessageBoxDlg::SetCheckBox(const QString& text, bool checked) {
    m_checkText = text;
    m_checked = checked;
}

QPushButton* CMessageBoxDlg::Button(int endCode) const {
    switch (endCode) {
        case kOk:
            return m_ok;
        case kCancel:
            return m_cancel;
        case kYes:
            return m_yes;
        case kNo:
            return m_no;
        default:
            return nullptr;
    }
}

int CMessageBoxDlg::DismissCode() const {
    if (m_dismissCode != 0) {
        return m_dismissCode;
    }
    switch (m_style & kButtonMask) {
        case kOkCancel:
        case kYesNoCancel:
            return kCancel;
        case kYesNo:
            return kNo;
        default:
            return kOk;
    }
}

void CMessageBoxDlg::reject() {
    // Esc, the close box and the desktop's close key: a box nobody can close would hold the program.
    done(DismissCode());
}

void CMessageBoxDlg::setVisible(bool visible) {
    if (visible && !m_initialised) {
        m_initialised = true;
        InitDialog();
    }
    QDialog::setVisible(visible);
}

QMargins CMessageBoxDlg::FrameMargins() {
    const int edge = std::max(style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this), 1);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    QMargins margins(edge, title + edge, edge, edge);
    create();  // the platform's window, which knows the frame it gets
    if (const QWindow* window = windowHandle()) {
        const QMargins known = window->frameMargins();
        margins =
            QMargins(std::max(margins.left(), known.left()), std::max(margins.top(), known.top()),
                     std::max(margins.right(), known.right()), std::max(margins.bottom(), known.bottom()));
    }
    return margins;
}

void CMessageBoxDlg::InitDialog() {
    setWindowTitle(m_caption);
    const QFontMetrics metrics(font());
    const SDialogBaseUnits base = DialogBaseUnits(font());

    // Icon.
    const QStyle::StandardPixmap iconKind = IconOfStyle(m_style);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_iconField->setPixmap(style()->standardIcon(iconKind, nullptr, this).pixmap(iconSize, iconSize));
    m_iconField->setGeometry(DialogUnitsToPixelsX(kIconLeft, base), DialogUnitsToPixelsY(kIconTop, base),
                             iconSize, iconSize);
    const int iconWidth = iconSize;
    const int iconHeight = iconSize;

    // The box stays inside the screen's available area, its frame included. Until the window manager
    // has framed the window its frame may be unknown; the style's title bar and edges stand in then.
    const QRect screenArea = AvailableScreenArea(parentWidget());
    const QMargins frame = FrameMargins();
    const int maxWidth = screenArea.width() - frame.left() - frame.right() - 20;
    const int maxHeight = screenArea.height() - frame.top() - frame.bottom();
    const int iconColumn = iconWidth > 0 ? iconWidth + 20 : 0;

    // Buttons of the style, in their order on the row. An unknown button set shows OK, so that the
    // box can always be closed.
    std::vector<std::pair<QPushButton*, QString>> buttons;
    switch (m_style & kButtonMask) {
        case kOkCancel:
            buttons = {{m_ok, m_okText}, {m_cancel, m_cancelText}};
            break;
        case kYesNoCancel:
            buttons = {{m_yes, m_yesText}, {m_no, m_noText}, {m_cancel, m_cancelText}};
            break;
        case kYesNo:
            buttons = {{m_yes, m_yesText}, {m_no, m_noText}};
            break;
        case kOkOnly:
        default:
            buttons = {{m_ok, m_okText}};
            break;
    }
    int widestText = 0;
    for (auto& [button, text] : buttons) {
        if (!text.isEmpty()) {
            button->setText(Literal(text));
        }
        widestText = std::max(widestText, metrics.horizontalAdvance(button->text().remove(QLatin1Char('&'))));
    }
    const int buttonWidth = std::max(DialogUnitsToPixelsX(kButtonWidth, base), widestText + 20);
    const int buttonHeight = DialogUnitsToPixelsY(kButtonHeight, base);
    const int step = buttonWidth + 6;
    const int rowWidth = static_cast<int>(buttons.size()) * step - 6;

    // Check box, caption.
    int checkHeight = 0;
    int checkWidth = 0;
    if (!m_checkText.isEmpty()) {
        checkHeight = DialogUnitsToPixelsY(kCheckHeight, base);
        checkWidth = DialogUnitsToPixelsX(kCheckWidth, base) + metrics.horizontalAdvance(m_checkText) + 40;
    }
    // The caption shows in the window manager's title bar, in its bold face beside the window's
    // buttons: the box is as wide as that needs, not only the caption's width in the dialog font.
    const int captionWidth =
        std::max(metrics.horizontalAdvance(m_caption) + 40, WidthForWindowTitle(m_caption, this));
    const int checkBlock = checkHeight > 0 ? checkHeight + 10 : 0;

    // Message: lines wider than a readable line, or than the screen allows, wrap; then the widest line
    // and the lines' heights. A short message beside the icon is centred vertically in the field's own
    // height; one taller than the room left above the buttons scrolls.
    const int maxTextHeight = maxHeight - buttonHeight - checkBlock - 30;
    const auto wrap = [&](int wrapWidth, QStringList& lines, int& textWidth) {
        lines.clear();
        textWidth = 0;
        for (const QString& line : NormaliseLineBreaks(m_message).split(QStringLiteral("\r\n"))) {
            for (const QString& piece : WrapLine(line, font(), std::max(wrapWidth, 1))) {
                lines << piece;
                textWidth = std::max(
                    textWidth, metrics.horizontalAdvance(piece.isEmpty() ? QStringLiteral(" ") : piece));
            }
        }
        return static_cast<int>(lines.size()) * metrics.height();
    };
    QStringList lines;
    int textWidth = 0;
    const int readableWidth = kReadableCharacters * metrics.averageCharWidth();
    int textHeight = wrap(std::min(maxWidth - iconColumn, readableWidth), lines, textWidth);
    const bool scrolls = textHeight > maxTextHeight;
    const int scrollBarWidth = scrolls ? m_messageScroll->verticalScrollBar()->sizeHint().width() : 0;
    if (scrolls) {
        textHeight = wrap(std::min(maxWidth - iconColumn - scrollBarWidth, readableWidth), lines, textWidth);
    }
    const int fieldHeight = DialogUnitsToPixelsY(kMessageHeight, base);
    int offset = 0;
    if (textHeight < fieldHeight && iconHeight > 0) {
        offset = (fieldHeight - textHeight) / 2;
        textHeight = fieldHeight;
    }
    const int shownTextHeight = scrolls ? std::max(maxTextHeight, metrics.height()) : textHeight;

    const int width =
        std::min(std::max({iconColumn + textWidth + scrollBarWidth, rowWidth, captionWidth, checkWidth}),
                 std::max(maxWidth, rowWidth));
    setFixedSize(width + 20, buttonHeight + shownTextHeight + checkBlock + 30);

    m_messageField->setText(lines.join(QLatin1Char('\n')));
    if (scrolls) {
        m_messageField->resize(textWidth, textHeight);
        m_messageScroll->setWidget(m_messageField);
        m_messageScroll->setGeometry(iconColumn + 10, 10, textWidth + scrollBarWidth, shownTextHeight);
        m_messageScroll->show();
    } else {
        m_messageField->setGeometry(iconColumn + 10, offset + 10, textWidth, textHeight - offset);
    }
    int bottom = (scrolls ? m_messageScroll->geometry().bottom() : m_messageField->geometry().bottom()) + 1;
    if (!m_checkText.isEmpty()) {
        m_checkBox->setGeometry(20, bottom + 10, width, checkHeight);
        m_checkBox->setText(Literal(m_checkText));
        m_checkBox->setChecked(m_checked);
        m_checkBox->show();
        bottom = m_checkBox->geometry().bottom() + 1;
    }
    const int rowY = bottom + 10;
    int x = (width + 20) / 2 - rowWidth / 2;

    if (m_helpId > 0) {
        m_help->resize(DialogUnitsToPixelsX(kHelpWidth, base), DialogUnitsToPixelsY(kHelpHeight, base));
        m_help->move(width + 20 - m_help->width(), rowY);
        m_help->show();
    } else {
        m_help->hide();
    }

    for (auto& entry : buttons) {
        entry.first->setGeometry(x, rowY, buttonWidth, buttonHeight);
        entry.first->show();
        x += step;
    }
    std::size_t defaultIndex = 0;
    if ((m_style & kDefaultThird) != 0 && buttons.size() >= 3) {
        defaultIndex = 2;
    } else if ((m_style & kDefaultSecond) != 0 && buttons.size() >= 2) {
        defaultIndex = 1;
    }
    buttons[defaultIndex].first->setDefault(true);
    buttons[defaultIndex].first->setFocus();
    QApplication::beep();
}

namespace {

// The messages of the boxes without a check box that are open now, caption first.
QList<QStringList>& OpenMessages() {
    static QList<QStringList> open;
    return open;
}

}  // namespace

int ShowMessageBox(const QString& message, const QString& caption, const QString& checkText, bool& checked,
                   QWidget* owner) {
    // A failure told again while its box is still open (a link followed twice whose opener fails
    // both times) is not stacked on top as a second, identical box: the open one tells it.
    const QStringList told{caption, NormaliseLineBreaks(message)};
    const bool plain = checkText.isEmpty();
    if (plain && OpenMessages().contains(told)) {
        return CMessageBoxDlg::kOk;
    }
    if (plain) {
        OpenMessages().append(told);
    }
    CMessageBoxDlg box(owner);
    box.SetStyle(0x30);
    box.SetMessage(NormaliseLineBreaks(message));
    box.SetCaption(caption);
    box.SetCheckBox(checkText, checked);
    const int result = box.exec();
    checked = box.IsChecked();
    if (plain) {
        OpenMessages().removeOne(told);
    }
    return result;
}

int ShowMessageBoxNoCheck(const QString& message, const QString& caption, QWidget* owner) {
    bool checked = false;
    return ShowMessageBox(message, caption, QString(), checked, owner);
}

namespace {

int RunQuestion(unsigned style, const QString& ok, const QString& cancel, const QString& yes,
                const QString& no, const QString& checkText, bool& checked, const QString& caption,
                QWidget* parent, const QString& message, int dismissCode = 0) {
    CMessageBoxDlg box(parent);
    box.SetStyle(style);
    box.SetDismissCode(dismissCode);
    box.SetMessage(NormaliseLineBreaks(message));
    box.SetCaption(caption);
    box.SetButtonTexts(ok, cancel, yes, no);
    box.SetCheckBox(checkText, checked);
    const int result = box.exec();
    checked = box.IsChecked();
    return result;
}

}  // namespace

int AskOkCancel(const QString& okText, const QString& cancelText, const QString& checkText, bool& checked,
                const QString& caption, QWidget* parent, const QString& message) {
    const int result =
        RunQuestion(0x41, okText, cancelText, {}, {}, checkText, checked, caption, parent, message);
    return result == CMessageBoxDlg::kOk ? 0 : 1;
}

int AskYesNoCancel(const QString& yesText, const QString& noText, const QString& cancelText,
                   const QString& checkText, bool& checked, const QString& caption, QWidget* parent,
                   const QString& message, int dismissCode) {
    const int result = RunQuestion(0x43, {}, cancelText, yesText, noText, checkText, checked, caption, parent,
                                   message, dismissCode);
    if (result == CMessageBoxDlg::kYes) {
        return 0;
    }
    return result == CMessageBoxDlg::kNo ? 1 : 2;
}
