// CMessageBoxDlg: the program's own message box. Unlike the desktop's it takes button texts of the
// caller's choice and an optional check box, and sizes itself to its message: the icon column, the
// widest line, the buttons, the caption and the check box each claim their width, and the message
// field grows with its lines. Messages may carry package, folder and file names, so every text is
// shown as plain text.
//
// End codes: 1 OK, 2 Cancel, 6 Yes, 7 No. OK and Cancel end the box only while their button is
// shown. Every box can be dismissed: Esc, the window's close box and the desktop's close key answer
// the box's dismiss code, which is Cancel when the box shows it, OK in an OK-only box and No in a
// Yes/No box, unless the caller names another (a question whose Cancel means something else).
//
// The box never grows past the available area of its screen: a line wider than a readable line (90
// average characters) or than the screen allows wraps (a word wider than a line, such as a long file
// name, breaks inside), and a message taller than the room above the buttons scrolls, so that the
// buttons always stay on screen.
#pragma once

#include <QDialog>
#include <QMargins>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

class CMessageBoxDlg : public QDialog {
    Q_OBJECT
public:
    enum EEndCode : int { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };
    // Style word: low 4 bits the buttons (0 OK; 1 OK, Cancel; 3 Yes, No, Cancel; 4 Yes, No), bits
    // 0xF0 the icon (0x10 stop, 0x20 question, 0x40 information, anything else exclamation), 0x100 /
    // 0x200 the second / third button is the default.
    static constexpr unsigned kButtonMask = 0xF;
    static constexpr unsigned kIconMask = 0xF0;
    static constexpr unsigned kDefaultSecond = 0x100;
    static constexpr unsigned kDefaultThird = 0x200;

    explicit CMessageBoxDlg(QWidget* parent = nullptr);

    void SetStyle(unsigned style) { m_style = style; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    // Lines are separated by LF or CR LF.
    void SetMessage(const QString& message) { m_message = message; }
    // An empty text keeps the button's own ("&OK", "&Cancel", "&Yes", "&No").
    void SetButtonTexts(const QString& ok, const QString& cancel, const QString& yes, const QString& no);
    // No check box without a text.
    void SetCheckBox(const QString& text, bool checked);
    // What dismissing the box answers (an end code of a button it shows); 0: by its buttons.
    void SetDismissCode(int endCode) { m_dismissCode = endCode; }
    int DismissCode() const;

    // The check box's state, kept up to date while the box runs and after it ended.
    bool IsChecked() const { return m_checked; }

    // The parts, for the program's tests.
    QPushButton* Button(int endCode) const;
    QPushButton* HelpButton() const { return m_help; }
    QLabel* MessageField() const { return m_messageField; }
    // The message as it was given, before the box wrapped its lines.
    const QString& Message() const { return m_message; }
    QLabel* IconField() const { return m_iconField; }
    QCheckBox* CheckBox() const { return m_checkBox; }

    void setVisible(bool visible) override;
    void reject() override;

private:
    void InitDialog();
    // The frame the window gets around its content, at least as large as the style's.
    QMargins FrameMargins();
    QPushButton* AddButton(const QString& text, int endCode);

    unsigned m_style = 0;
    QString m_caption;
    QString m_message;
    QString m_checkText;
    bool m_checked = false;
    int m_helpId = 0;
    int m_dismissCode = 0;  // 0: Cancel when shown, else OK, else No
    QString m_okText, m_cancelText, m_yesText, m_noText;
    bool m_initialised = false;

    QLabel* m_iconField;
    QLabel* m_messageField;
    QScrollArea* m_messageScroll;  // holds the message field when the message is too tall
    QCheckBox* m_checkBox;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_yes;
    QPushButton* m_no;
    QPushButton* m_help;
};

// Every line break becomes CR LF (CR LF and lone LF alike).
QString NormaliseLineBreaks(const QString& message);

// Exclamation icon and OK; no parent window unless an `owner` is given, which the window system keeps
// the box above (a top-most splash). Returns the end code. A box without a check box whose caption
// and message are those of a box still open is not shown again: OK is returned at once.
int ShowMessageBox(const QString& message, const QString& caption, const QString& checkText, bool& checked,
                   QWidget* owner = nullptr);
int ShowMessageBoxNoCheck(const QString& message, const QString& caption, QWidget* owner = nullptr);
// Information icon with OK and Cancel: 0 for OK, 1 otherwise. The caption shows as it is given.
int AskOkCancel(const QString& okText, const QString& cancelText, const QString& checkText, bool& checked,
                const QString& caption, QWidget* parent, const QString& message);
// Information icon with Yes, No and Cancel: 0 for Yes, 1 for No, 2 otherwise. Dismissing the box
// answers as the button of `dismissCode` does (Cancel unless named).
int AskYesNoCancel(const QString& yesText, const QString& noText, const QString& cancelText,
                   const QString& checkText, bool& checked, const QString& caption, QWidget* parent,
                   const QString& message, int dismissCode = CMessageBoxDlg::kCancel);
