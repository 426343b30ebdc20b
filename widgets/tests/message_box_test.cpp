/*
 * Tests CMessageBoxDlg and the AskOkCancel and AskYesNoCancel functions that run it as a modal
 * question: which buttons each style shows and which is default, what each way of ending a box
 * returns, how the check box state comes back, how message and caption size the box, and that
 * texts show literally. ButtonRow and DefaultButton read the shown buttons back by their end
 * codes. Modal tests first arm OnNextModal with a callback that acts on the box once it is shown,
 * and only then call what runs the box, because that call blocks until the box ends.
 */
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "htmlui/window_frame.h"
#include "widgets/dialog_units.h"
#include "widgets/message_box_dlg.h"
#include "widgets/testing/widget_test_support.h"

namespace {

using widget_test::ButtonWithText;
using widget_test::OnNextModal;
using widget_test::WidgetTest;

// The shown buttons' end codes from left to right.
std::vector<int> ButtonRow(const CMessageBoxDlg& box) {
    // Pairs are (x, code), so sorting orders by x first and gives the buttons left to right.
    std::vector<std::pair<int, int>> placed;
    for (const int code :
         {CMessageBoxDlg::kOk, CMessageBoxDlg::kCancel, CMessageBoxDlg::kYes, CMessageBoxDlg::kNo}) {
        // Hidden buttons are left out whatever their position.
        if (!box.Button(code)->isHidden()) {
            placed.emplace_back(box.Button(code)->x(), code);
        }
    }
    std::sort(placed.begin(), placed.end());
    std::vector<int> codes;
    for (const auto& entry : placed) {
        codes.push_back(entry.second);
    }
    return codes;
}

// The first shown button marked default, looked at in the order OK, Cancel, Yes, No; 0 when none
// is.
int DefaultButton(const CMessageBoxDlg& box) {
    for (const int code :
         {CMessageBoxDlg::kOk, CMessageBoxDlg::kCancel, CMessageBoxDlg::kYes, CMessageBoxDlg::kNo}) {
        if (!box.Button(code)->isHidden() && box.Button(code)->isDefault()) {
            return code;
        }
    }
    return 0;
}

using MessageBoxTest = WidgetTest;

TEST_F(MessageBoxTest, ButtonSetsAndDefaultButtonByStyle) {
    // One-letter names keep the table rows short.
    constexpr int O = CMessageBoxDlg::kOk, C = CMessageBoxDlg::kCancel, Y = CMessageBoxDlg::kYes,
                  N = CMessageBoxDlg::kNo;
    // Each style with its expected row and default, e.g. 0x43, 0x143 and 0x243 all show Yes, No,
    // Cancel, with Yes, No and Cancel as default in turn.
    const struct {
        unsigned style;
        std::vector<int> row;
        int defaultButton;
    } cases[] = {
        {0x30, {O}, O},        {0x130, {O}, O},    {0x230, {O}, O},      {0x41, {O, C}, O},
        {0x141, {O, C}, C},    {0x241, {O, C}, O}, {0x43, {Y, N, C}, Y}, {0x143, {Y, N, C}, N},
        {0x243, {Y, N, C}, C}, {0x44, {Y, N}, Y},  {0x144, {Y, N}, N},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        CMessageBoxDlg box;
        box.SetStyle(c.style);
        box.SetMessage("Message");
        box.show();
        EXPECT_EQ(ButtonRow(box), c.row);
        EXPECT_EQ(DefaultButton(box), c.defaultButton);
        // Focus starts on the default button.
        EXPECT_EQ(box.focusWidget(), box.Button(c.defaultButton));
        // All buttons one size, 6 pixels apart, the row centred.
        const QPushButton* first = box.Button(c.row.front());
        const QPushButton* last = box.Button(c.row.back());
        // Centring: the space left of the first button and the space right of the last may differ
        // by at most one pixel, for an odd pixel left over.
        EXPECT_LE(std::abs(first->x() - (box.width() - (last->x() + last->width()))), 1);
        if (c.row.size() > 1) {
            // The second button starts 6 pixels after the first ends.
            EXPECT_EQ(box.Button(c.row[1])->x(), first->x() + first->width() + 6);
        }
        EXPECT_TRUE(box.HelpButton()->isHidden());
        box.close();
    }
}

// Each way of ending a question: its buttons, Esc, and the close box (the window system's close, as
// the desktop's close key sends it too).
TEST_F(MessageBoxTest, EntryFunctionsAnswerByButton) {
    struct SCase {
        const char* name;
        int style;  // 0x41, 0x43, or 0x143: 0x43 dismissed as No
        QString press;
        int expected;
    };
    // Answers count buttons from the left: 0, 1, 2. Under 0x143, Esc and the close box answer 1
    // (No), while the Cancel button still answers 2.
    const SCase cases[] = {
        {"ok", 0x41, "Install now", 0},
        {"cancel", 0x41, "Install later", 1},
        {"esc on ok/cancel", 0x41, "<Esc>", 1},
        {"close box on ok/cancel", 0x41, "<Close>", 1},
        {"yes", 0x43, "Install now", 0},
        {"no", 0x43, "Install later", 1},
        {"cancel of three", 0x43, "Show release notes", 2},
        {"esc on three", 0x43, "<Esc>", 2},
        {"cancel of three dismissed as no", 0x143, "Show release notes", 2},
        {"esc on three dismissed as no", 0x143, "<Esc>", 1},
        {"close box on three dismissed as no", 0x143, "<Close>", 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Armed before the Ask call, which blocks in the box's modal loop until the callback ends
        // it.
        OnNextModal([&c](QWidget* modal) {
            if (c.press == "<Esc>") {
                QTest::keyClick(modal, Qt::Key_Escape);
            } else if (c.press == "<Close>") {
                // Closes through the window handle, as the window system would, rather than
                // through any button.
                modal->windowHandle()->close();
            } else {
                QAbstractButton* button = ButtonWithText(modal, c.press);
                ASSERT_NE(button, nullptr);
                button->click();
            }
        });
        bool checked = false;
        // Both functions take button texts, check box text, the checked flag by reference,
        // caption, parent and message; AskYesNoCancel's last argument decides here whether Esc and
        // the close box answer 1 (kNo) or 2 (kCancel).
        const int answer =
            c.style == 0x41
                ? AskOkCancel("Install now", "Install later", "", checked, "New Object Library", nullptr,
                              "Text")
                : AskYesNoCancel("Install now", "Install later", "Show release notes", "", checked,
                                 "New Object Library", nullptr, "Text",
                                 c.style == 0x143 ? CMessageBoxDlg::kNo : CMessageBoxDlg::kCancel);
        EXPECT_EQ(answer, c.expected);
    }
}

// A box without a Cancel button is dismissed as well: an OK-only box ends with OK, a Yes/No box with
// No, by Esc and by the close box alike.
TEST_F(MessageBoxTest, BoxesWithoutCancelAreDismissedByEscAndTheCloseBox) {
    const struct {
        const char* name;
        unsigned style;
        bool escape;  // else the close box
        int expected;
    } cases[] = {{"ok, esc", 0x30, true, CMessageBoxDlg::kOk},
                 {"ok, close box", 0x30, false, CMessageBoxDlg::kOk},
                 {"yes/no, esc", 0x44, true, CMessageBoxDlg::kNo},
                 {"yes/no, close box", 0x44, false, CMessageBoxDlg::kNo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts true so a callback that never runs fails the check.
        bool stillOpen = true;
        OnNextModal([&](QWidget* modal) {
            if (c.escape) {
                QTest::keyClick(modal, Qt::Key_Escape);
            } else {
                modal->windowHandle()->close();
            }
            // Read inside the callback right after Esc or the close, so the box must hide at once.
            stillOpen = modal->isVisible();
        });
        CMessageBoxDlg box;
        box.SetStyle(c.style);
        box.SetMessage("The library was not installed.");
        // exec returns the code of the button dismissal stands for: OK for an OK-only box, No for
        // Yes/No.
        EXPECT_EQ(box.exec(), c.expected);
        EXPECT_FALSE(stillOpen);
    }
}

TEST_F(MessageBoxTest, CheckStateComesBackWhateverEndsTheBox) {
    // The check box shows as checked, since true is passed in, sits below the message, and is then
    // unchecked before Cancel ends the box.
    OnNextModal([](QWidget* modal) {
        auto* box = qobject_cast<CMessageBoxDlg*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->CheckBox()->isHidden());
        EXPECT_TRUE(box->CheckBox()->isChecked());
        EXPECT_GT(box->CheckBox()->y(), box->MessageField()->geometry().bottom());
        box->CheckBox()->click();
        ButtonWithText(modal, "Cancel")->click();
    });
    bool checked = true;
    // Answer 1 is Cancel; the unchecked state comes back although the box was cancelled.
    EXPECT_EQ(AskOkCancel("", "", "Do not ask again", checked, "Caption", nullptr, "Question?"), 1);
    EXPECT_FALSE(checked);
}

// A question's title is its caption as given, for both kinds of question.
TEST_F(MessageBoxTest, CaptionsOfQuestionsShowAsGiven) {
    // An empty QString too, to show an empty caption stays empty.
    for (const QString& caption : {QStringLiteral("New Object Library"), QString()}) {
        for (const bool threeButtons : {false, true}) {
            SCOPED_TRACE(caption.toStdString() + (threeButtons ? ", yes/no/cancel" : ", ok/cancel"));
            // A start value no caption here has, so a callback that never runs fails.
            QString title = "unset";
            OnNextModal([&](QWidget* modal) {
                title = modal->windowTitle();
                QTest::keyClick(modal, Qt::Key_Escape);
            });
            bool checked = false;
            if (threeButtons) {
                AskYesNoCancel("", "", "", "", checked, caption, nullptr, "Text");
            } else {
                AskOkCancel("", "", "", checked, caption, nullptr, "Text");
            }
            EXPECT_EQ(title, caption);
        }
    }
}

class MessageBoxSizeTest : public WidgetTest {
protected:
    // Both built from the dialog's font, so expected pixel sizes are measured as the box measures
    // them.
    MessageBoxSizeTest() : metrics(DialogFont()), base(DialogBaseUnits(DialogFont())) {}
    QFontMetrics metrics;
    SDialogBaseUnits base;
};

TEST_F(MessageBoxSizeTest, ThreeLinesGrowTheFieldAndOneShortLineIsCentred) {
    CMessageBoxDlg three;
    three.SetStyle(0x30);
    // Mixed CRLF and LF breaks: the field shows LF only, is three lines high and as wide as the
    // longest line.
    three.SetMessage("First line\r\nSecond line\nThird, the longest line of the three");
    three.show();
    EXPECT_EQ(three.MessageField()->height(), 3 * metrics.height());
    EXPECT_EQ(three.MessageField()->y(), 10);
    EXPECT_EQ(three.MessageField()->width(),
              metrics.horizontalAdvance("Third, the longest line of the three"));
    EXPECT_EQ(three.MessageField()->text(), "First line\nSecond line\nThird, the longest line of the three");

    CMessageBoxDlg one;
    one.SetStyle(0x30);
    one.SetMessage("Short");
    one.show();
    // The one-line field is 18 dialog units high with the text centred in it, e.g. a field of 24
    // pixels and a line of 16 give offset 4, top 14 and height 20.
    const int fieldHeight = DialogUnitsToPixelsY(18, base);
    ASSERT_LT(metrics.height(), fieldHeight);
    const int offset = (fieldHeight - metrics.height()) / 2;
    EXPECT_EQ(one.MessageField()->y(), 10 + offset);
    // The top moves down by the offset and the height shrinks by it, so the field's bottom stays
    // at 10 + fieldHeight.
    EXPECT_EQ(one.MessageField()->height(), fieldHeight - offset);
    EXPECT_GT(three.height(), one.height());
    // The message sits right of the icon column.
    EXPECT_EQ(one.MessageField()->x(), one.IconField()->width() + 20 + 10);
}

// The caption widens the box as far as the title bar needs to show it whole: in the title bars' bold
// face beside the window's buttons, and never less than its width in the box's font + 40.
TEST_F(MessageBoxSizeTest, LongCaptionWidensTheBox) {
    const QString caption = "A caption much longer than the message and the one button below it";
    CMessageBoxDlg box;
    box.SetStyle(0x30);
    box.SetMessage("Short");
    box.SetCaption(caption);
    box.show();
    // The width the title bar needs for the caption, by its bold face and window buttons.
    const int titleBar = WidthForWindowTitle(caption, &box);
    // Makes sure this case takes the title-bar width over the box font's width + 40.
    EXPECT_GT(titleBar, metrics.horizontalAdvance(caption) + 40);
    // Box width = max(caption in the box's font + 40, title bar width) + 20.
    EXPECT_EQ(box.width(), std::max(metrics.horizontalAdvance(caption) + 40, titleBar) + 20);
    EXPECT_EQ(box.windowTitle(), caption);
}

// Texts are not read as markup: the message is plain text, a '&' in check box and button texts is
// doubled so it shows as itself, and an empty button text keeps "&No".
TEST_F(MessageBoxSizeTest, TextsShowAsTheyStand) {
    CMessageBoxDlg box;
    box.SetStyle(0x43);
    box.SetMessage("<b>x</b> & Zph32.205.libupg.zip");
    box.SetCheckBox("Keep <i>this</i> & that", false);
    box.SetButtonTexts("", "", "Save & close", "");
    box.show();
    EXPECT_EQ(box.MessageField()->textFormat(), Qt::PlainText);
    EXPECT_EQ(box.MessageField()->text(), "<b>x</b> & Zph32.205.libupg.zip");
    EXPECT_EQ(box.CheckBox()->text(), "Keep <i>this</i> && that");
    EXPECT_EQ(box.Button(CMessageBoxDlg::kYes)->text(), "Save && close");
    EXPECT_EQ(box.Button(CMessageBoxDlg::kNo)->text(), "&No");
}

TEST_F(MessageBoxSizeTest, LongMessagesWrapAndTheBoxWithItsButtonsStaysOnTheScreen) {
    // A 240-character path built by repeating a name and cutting it.
    QString name = "/home/planner/";
    while (name.size() < 240) {
        name += "ZephraLibraryReleaseNotes";
    }
    name.truncate(240);
    QString manyLines;
    for (int line = 0; line < 200; ++line) {
        manyLines += QString("Line %1 of a long report\n").arg(line);
    }
    const struct {
        const char* name;
        QString message;
        unsigned style;
    } cases[] = {
        {"a 240-character file name", "Can not open help file:\n" + name, 0x30},
        {"a long sentence", QString("The library package could not be read. ").repeated(12), 0x43},
        {"two hundred lines", manyLines, 0x41},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxDlg box;
        box.SetStyle(c.style);
        box.SetMessage(c.message);
        box.SetCaption("Zephra");
        box.show();
        // Available geometry leaves out the desktop's panels; the whole frame must fit inside it.
        EXPECT_TRUE(screen.contains(box.frameGeometry()))
            << box.frameGeometry().width() << "x" << box.frameGeometry().height() << " on " << screen.width()
            << "x" << screen.height();
        for (const int code : ButtonRow(box)) {
            const QPushButton* button = box.Button(code);
            // Each button must lie both on the screen and within the box.
            EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()))) << code;
            EXPECT_TRUE(box.rect().contains(button->geometry())) << code;
        }
        // Every shown line fits the field, and nothing of the message is lost on the way. A line is no
        // wider than a readable line of 90 characters, also where the screen would hold it.
        const QLabel* field = box.MessageField();
        // Lines are capped at 90 average characters even where the screen is wider.
        EXPECT_LE(field->width(), 90 * metrics.averageCharWidth());
        for (const QString& line : field->text().split('\n')) {
            EXPECT_LE(metrics.horizontalAdvance(line), field->width()) << line.toStdString();
        }
        // Whitespace is dropped before comparing, since wrapping changes breaks; every other
        // character must survive.
        const auto letters = [](QString text) { return text.remove(QRegularExpression("\\s")); };
        EXPECT_EQ(letters(field->text()), letters(c.message));
        const QRect fieldOnScreen(field->mapTo(&box, QPoint(0, 0)), field->size());
        // The field ends inside the box.
        EXPECT_LE(fieldOnScreen.right(), box.width());
        box.close();
    }
}

TEST(MessageText, LineBreaksBecomeCrLf) {
    // LF becomes CRLF, an existing CRLF stays single, and text without breaks is unchanged.
    EXPECT_EQ(NormaliseLineBreaks("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(NormaliseLineBreaks("one"), "one");
}

}  // namespace
