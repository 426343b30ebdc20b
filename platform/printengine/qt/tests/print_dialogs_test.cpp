// The program's print and printer setup dialogs: while what the chosen printer offers is asked they
// say so, stay live and cannot be confirmed, and an answer about a printer no longer chosen is
// dropped; they are used with the keyboard alone (keys go through the window, as the desktop's do) and
// fit a screen of 1024 x 768.
#include "platform/printengine/qt/print_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QWindow>

#include <functional>
#include <map>
#include <optional>

#include "platform/printengine/qt/tests/qt_test_support.h"
#include "testing/test_waits.h"

namespace printengine {
namespace {

// Answers nothing until the test does: the questions the dialog asked, by printer, the last one kept.
struct SAsked {
    std::map<std::string, std::function<void(const SPrinterOffer&)>> answers;
    std::vector<std::string> order;
    OfferAsker Asker() {
        return [this](const std::string& printer, std::function<void(const SPrinterOffer&)> answer) {
            order.push_back(printer);
            answers[printer] = std::move(answer);
        };
    }
    void Answer(const SPrinterOffer& offer) { answers.at(offer.queue)(offer); }
};

SPrinterOffer Plotter() {
    SPrinterOffer offer;
    offer.queue = "Plotter";
    offer.model = "Test Plotter";
    offer.location = "Hangar 2";
    offer.papers = {{"A4", "A4", {2100, 2970}}, {"Roll36", "Roll 36 in", {9144, 12192}}};
    offer.custom = SCustomRange{{1016, 1016}, {9144, 152400}};
    offer.defaultPaper = "Roll36";
    offer.maxCopies = 9;
    offer.sides = {ESides::kOneSided, ESides::kLongEdge};
    return offer;
}

SPrinterOffer Office() {
    SPrinterOffer offer;
    offer.queue = "Office";
    offer.papers = {{"A4", "A4", {2100, 2970}}};
    return offer;
}

const SDialogStart kStart{{"Office", "Plotter"}, "Office", "Plotter", ""};

QPushButton* Confirm(QDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// A key as the desktop gives it: through the dialog's window, so that its letters and Enter work.
void Key(QDialog& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(dialog.windowHandle(), key, modifiers);
}

// A radio button's letter: the button is pressed as a click is, which takes its moment.
void Choose(QDialog& dialog, Qt::Key letter, const char* button) {
    Key(dialog, letter, Qt::AltModifier);
    auto* radio = dialog.findChild<QRadioButton*>(button);
    ASSERT_NE(radio, nullptr) << button;
    EXPECT_TRUE(QTest::qWaitFor([&] { return radio->isChecked(); }, test_waits::kWaitMs)) << button;
}

class PrintDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApplication(); }
};

TEST_F(PrintDialogsTest, WhileThePrinterIsAskedTheDialogSaysSoAndCannotBeConfirmed) {
    SAsked asked;
    PrintDialog dialog(kStart, 5, asked.Asker());
    dialog.show();
    ASSERT_EQ(asked.order, std::vector<std::string>{"Plotter"});
    EXPECT_EQ(dialog.Status(), "Asking the print system about the printer \"Plotter\"...");
    EXPECT_FALSE(Confirm(dialog)->isEnabled());
    EXPECT_EQ(dialog.findChild<QComboBox*>("printers")->currentText(), "Plotter");

    // Another printer chosen while it asks: the late answer about the first is dropped.
    dialog.findChild<QComboBox*>("printers")->setCurrentIndex(0);
    EXPECT_EQ(dialog.findChild<QComboBox*>("printers")->currentText(), "Office (default)");
    asked.Answer(Plotter());
    EXPECT_EQ(dialog.Offer(), nullptr);
    EXPECT_FALSE(Confirm(dialog)->isEnabled());
    asked.Answer(Office());
    ASSERT_NE(dialog.Offer(), nullptr);
    EXPECT_EQ(dialog.Offer()->queue, "Office");
    EXPECT_EQ(dialog.Status(), "Ready");
    EXPECT_TRUE(Confirm(dialog)->isEnabled());

    // A print service that stops answering is told in the dialog, which cannot be confirmed.
    dialog.findChild<QComboBox*>("printers")->setCurrentIndex(1);
    SPrinterOffer silent;
    silent.queue = "Plotter";
    silent.service = EPrintService::kSilent;
    asked.Answer(silent);
    EXPECT_TRUE(dialog.Status().endsWith(" does not answer.")) << dialog.Status().toStdString();
    EXPECT_FALSE(Confirm(dialog)->isEnabled());
}

// Printer, pages, copies and sides chosen with the keyboard alone; Enter prints.
TEST_F(PrintDialogsTest, ThePrintDialogIsUsedWithTheKeyboardAlone) {
    SAsked asked;
    PrintDialog dialog(kStart, 5, asked.Asker());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test_waits::kWaitMs));
    asked.Answer(Plotter());
    EXPECT_EQ(dialog.Status(), "Test Plotter, Hangar 2");
    Choose(dialog, Qt::Key_G, "somePages");  // "Pages"
    Key(dialog, Qt::Key_Tab);                // its first page
    Key(dialog, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "2");
    Key(dialog, Qt::Key_Tab);  // its last page
    Key(dialog, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "3");
    Key(dialog, Qt::Key_I, Qt::AltModifier);  // "Copies"
    Key(dialog, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "4");
    Key(dialog, Qt::Key_T, Qt::AltModifier);  // "Two-sided"
    Key(dialog, Qt::Key_Down);
    Key(dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const SPrintChoice choice = dialog.Choice();
    EXPECT_EQ(choice.printer, "Plotter");
    EXPECT_EQ(choice.pages, (std::pair<int, int>{2, 3}));
    EXPECT_EQ(choice.copies, 4);
    EXPECT_TRUE(choice.collate);
    EXPECT_EQ(choice.sides, ESides::kLongEdge);
}

// A paper of one's own size, landscape, with the keyboard alone; the printer's range is named.
TEST_F(PrintDialogsTest, ThePrinterSetupTakesASizeOfOnesOwnWithTheKeyboardAlone) {
    SAsked asked;
    PrinterSetupDialog dialog(kStart, PaperSetup("A4"), true, asked.Asker());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test_waits::kWaitMs));
    asked.Answer(Plotter());
    auto* papers = dialog.findChild<QComboBox*>("papers");
    EXPECT_EQ(papers->currentText(), "A4  (210 x 297 mm)");  // the setup's paper
    EXPECT_EQ(papers->itemText(papers->count() - 1), "A size of your own");
    EXPECT_EQ(dialog.findChild<QLabel*>("customRange")->text(),
              "Sizes from 148 x 210 mm to 914.4 x 5000 mm, either way round.");
    Key(dialog, Qt::Key_A, Qt::AltModifier);  // "Paper"
    Key(dialog, Qt::Key_End);
    Key(dialog, Qt::Key_S, Qt::AltModifier);  // "Size": its width
    Key(dialog, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "400");
    Key(dialog, Qt::Key_Tab);  // its height
    Key(dialog, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "600");
    Choose(dialog, Qt::Key_L, "landscape");
    Key(dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const SSetupChoice choice = dialog.Choice();
    EXPECT_EQ(choice.setup.printer, "Plotter");
    EXPECT_EQ(choice.setup.paper, "Custom.400x600mm");
    EXPECT_EQ(choice.setup.paperSize.width, 4000);
    EXPECT_EQ(choice.setup.paperSize.height, 6000);
    EXPECT_EQ(choice.setup.orientation, Orientation::kLandscape);
    EXPECT_EQ(PaperText(choice.setup), "\"Custom\" (400 x 600 mm)");
    EXPECT_EQ(choice.offer.queue, "Plotter");
}

// Tab goes down the rows from the printer, then to the buttons, confirming one first, in both dialogs.
TEST_F(PrintDialogsTest, TabGoesDownTheRowsThenToTheButtons) {
    SAsked printAsked;
    SAsked setupAsked;
    PrintDialog print(kStart, 5, printAsked.Asker());
    PrinterSetupDialog setup(kStart, PaperSetup("A4"), true, setupAsked.Asker());
    for (QDialog* dialog : std::initializer_list<QDialog*>{&print, &setup}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, test_waits::kWaitMs));
        (dialog == &print ? printAsked : setupAsked).Answer(Plotter());
        auto* printers = dialog->findChild<QComboBox*>("printers");
        printers->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return printers->hasFocus(); }, test_waits::kWaitMs));
        std::vector<QWidget*> visited{printers};
        for (int i = 0; i < 20; ++i) {
            Key(*dialog, Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (focus == printers) {
                break;
            }
            visited.push_back(focus);
        }
        std::string order;
        for (QWidget* widget : visited) {
            order += (widget->objectName().isEmpty() ? std::string(widget->metaObject()->className())
                                                     : widget->objectName().toStdString()) +
                     " ";
        }
        QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_GE(visited.size(), 4u) << order;
        EXPECT_EQ(visited[visited.size() - 2], buttons->button(QDialogButtonBox::Ok)) << order;
        EXPECT_EQ(visited.back(), buttons->button(QDialogButtonBox::Cancel)) << order;
        int top = -1;
        for (std::size_t i = 0; i + 2 < visited.size(); ++i) {
            const int y = visited[i]->mapTo(dialog, QPoint(0, 0)).y();
            EXPECT_GE(y, top) << "Tab goes up the rows: " << order;
            top = y;
        }
        // Every row with a field that takes the keyboard is visited: the printer, the pages, the
        // copies and the sides; the printer, the paper and the orientation.
        EXPECT_EQ(visited.size(), dialog == &print ? 6u : 5u) << order;
        dialog->reject();
    }
}

// A printer whose question failed is asked again where it stands: "Ask again" shows beside the line
// that says why, and takes its letter.
TEST_F(PrintDialogsTest, AFailedQuestionIsAskedAgainInPlace) {
    SAsked asked;
    PrinterSetupDialog dialog(kStart, PaperSetup("A4"), true, asked.Asker());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test_waits::kWaitMs));
    auto* again = dialog.findChild<QPushButton*>("askAgain");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isVisible());
    SPrinterOffer silent;
    silent.queue = "Plotter";
    silent.service = EPrintService::kSilent;
    asked.Answer(silent);
    EXPECT_TRUE(again->isVisible());
    EXPECT_FALSE(Confirm(dialog)->isEnabled());
    Key(dialog, Qt::Key_K, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.order.size() == 2; }, test_waits::kWaitMs));
    EXPECT_EQ(asked.order, (std::vector<std::string>{"Plotter", "Plotter"}));
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(dialog.Status(), "Asking the print system about the printer \"Plotter\"...");
    asked.Answer(Plotter());
    EXPECT_TRUE(Confirm(dialog)->isEnabled());
    EXPECT_FALSE(again->isVisible());
}

// Long printer names that differ at their end stay told apart in the closed list: cut in the middle,
// whole in the list and the tooltip.
TEST_F(PrintDialogsTest, LongPrinterNamesAreCutInTheMiddle) {
    const std::string stem = "Engineering_Department_Building_7_Second_Floor_Large_Format_Printer_Number_";
    const SDialogStart start{{stem + "3", stem + "39"}, "", stem + "3", ""};
    SAsked asked;
    PrintDialog dialog(start, 5, asked.Asker());
    dialog.resize(dialog.sizeHint());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, test_waits::kWaitMs));
    auto* printers = dialog.findChild<QComboBox*>("printers");
    for (int i = 0; i < 2; ++i) {
        printers->setCurrentIndex(i);
        const std::string name = stem + (i == 0 ? "3" : "39");
        const QString shown = dialog.ShownPrinter();
        EXPECT_LT(shown.size(), static_cast<qsizetype>(name.size())) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QString::fromStdString("Number_" + name.substr(stem.size()))))
            << shown.toStdString();
        EXPECT_TRUE(shown.startsWith("Engineering")) << shown.toStdString();
        EXPECT_EQ(printers->toolTip().toStdString(), name);
        EXPECT_EQ(printers->itemText(i).toStdString(), name);
    }
    EXPECT_LE(dialog.width(), 1000);
}

// The range of sizes of one's own reads in the unit chosen, and the size typed follows the unit; greyed,
// the size fields show the size of the paper chosen in that unit, never a size given for another paper.
TEST_F(PrintDialogsTest, TheRangeReadsInTheUnitChosenAndGreyedFieldsShowThePaperChosen) {
    SAsked asked;
    PrinterSetupDialog dialog(kStart, PaperSetup("A4"), true, asked.Asker());
    dialog.show();
    asked.Answer(Plotter());
    auto* papers = dialog.findChild<QComboBox*>("papers");
    auto* unit = dialog.findChild<QComboBox*>("customUnit");
    auto* width = dialog.findChild<QLineEdit*>("customWidth");
    auto* height = dialog.findChild<QLineEdit*>("customHeight");
    auto* range = dialog.findChild<QLabel*>("customRange");
    papers->setCurrentIndex(papers->count() - 1);  // a size of one's own
    width->setText("400");
    height->setText("600");
    unit->setCurrentIndex(unit->findText("in"));
    EXPECT_EQ(range->text(), "Sizes from 5.83 x 8.27 in to 36 x 196.85 in, either way round.");
    EXPECT_EQ(width->text(), "15.75");
    EXPECT_EQ(height->text(), "23.62");
    unit->setCurrentIndex(unit->findText("mm"));
    EXPECT_EQ(range->text(), "Sizes from 148 x 210 mm to 914.4 x 5000 mm, either way round.");
    const struct {
        const char* paper;
        const char* unit;
        const char* width;
        const char* height;
    } cases[] = {
        {"Roll36", "mm", "914.4", "1219.2"}, {"A4", "in", "8.27", "11.69"}, {"Roll36", "in", "36", "48"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " in " + c.unit);
        papers->setCurrentIndex(papers->count() - 1);
        unit->setCurrentIndex(unit->findText(c.unit));
        width->setText("123");
        papers->setCurrentIndex(papers->findData(QString::fromLatin1(c.paper)));
        EXPECT_FALSE(width->isEnabled());
        EXPECT_EQ(width->text(), c.width);
        EXPECT_EQ(height->text(), c.height);
        // The size of one's own comes back as it was typed.
        papers->setCurrentIndex(papers->count() - 1);
        EXPECT_EQ(width->text(), "123");
    }
}

// Without a printer to ask (no print service, no printer), the printer setup still chooses the paper
// of the pages and PDFs: its line says why no printer is asked, it offers the common papers, a size of
// one's own and both orientations, and the setup keeps its printer.
TEST_F(PrintDialogsTest, WithoutAPrinterTheSetupOffersTheCommonPapers) {
    SDialogStart start;
    start.noPrinter = "The print service is not running on this computer: nothing answers at localhost:631.";
    PageSetup current = PaperSetup("A4");
    current.printer = "Office";
    bool asked = false;
    PrinterSetupDialog dialog(start, current, true, [&](const std::string&, auto) { asked = true; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test_waits::kWaitMs));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(dialog.Status().startsWith(QString::fromStdString(start.noPrinter)))
        << dialog.Status().toStdString();
    EXPECT_TRUE(Confirm(dialog)->isEnabled());
    auto* papers = dialog.findChild<QComboBox*>("papers");
    QStringList offered;
    for (int i = 0; i < papers->count(); ++i) {
        offered << papers->itemText(i);
    }
    for (const char* paper :
         {"A0  (841 x 1189 mm)", "A3  (297 x 420 mm)", "A5  (148 x 210 mm)", "B0  (1000 x 1414 mm)",
          "B4  (250 x 353 mm)", "B5  (176 x 250 mm)", "Letter  (215.9 x 279.4 mm)",
          "Legal  (215.9 x 355.6 mm)", "Tabloid  (279.4 x 431.8 mm)", "A size of your own"}) {
        EXPECT_TRUE(offered.contains(paper)) << paper << " in " << offered.join(", ").toStdString();
    }
    EXPECT_EQ(papers->currentText(), "A4  (210 x 297 mm)");
    Key(dialog, Qt::Key_A, Qt::AltModifier);  // "Paper"
    Key(dialog, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) {
        Key(dialog, Qt::Key_Down);  // A0, A1, A2, A3
    }
    Choose(dialog, Qt::Key_L, "landscape");
    Key(dialog, Qt::Key_Return);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const SSetupChoice choice = dialog.Choice();
    EXPECT_EQ(choice.setup.paper, "A3");
    EXPECT_EQ(choice.setup.paperSize.width, 2970);
    EXPECT_EQ(choice.setup.paperSize.height, 4200);
    EXPECT_EQ(choice.setup.orientation, Orientation::kLandscape);
    EXPECT_EQ(choice.setup.printer, "Office");
    EXPECT_EQ(AcceptSetup(choice, current), "");
}

// The printer setup opens on exactly what is stored, for every kind of paper, with a printer and
// without: a size of one's own with its sides as given (in its unit), a printer's own paper, a common
// one; where the printer does not offer the paper stored, a line under the list says so. Changing only
// the orientation and confirming keeps the paper. A setup whose paper was never chosen starts on the
// printer's default paper.
TEST_F(PrintDialogsTest, ThePrinterSetupOpensOnWhatIsStored) {
    SDialogStart noPrinter;
    noPrinter.noPrinter = "No printer is set up on this computer.";
    const auto stored = [](const char* paper, PaperSize size) {
        PageSetup setup = PaperSetup("A4", Orientation::kLandscape);
        setup.paper = paper;
        setup.paperSize = size;
        return setup;
    };
    const struct {
        const char* name;
        const SDialogStart& start;
        std::optional<SPrinterOffer> offer;  // none: no printer to ask
        PageSetup stored;
        bool paperChosen;
        const char* shown;  // the paper chosen in the list
        const char* width;  // the size fields
        const char* height;
        const char* unit;
        const char* note;    // under the list; "" none
        const char* chosen;  // the paper of the setup confirmed with only the orientation changed
    } cases[] = {
        {"OwnSizeOnAPrinter", kStart, Plotter(), stored("Custom.400x600mm", {4000, 6000}), true,
         "A size of your own", "400", "600", "mm", "", "Custom.400x600mm"},
        {"OwnSizeInInchesOnAPrinter", kStart, Plotter(), stored("Custom.11.5x17in", {2921, 4318}), true,
         "A size of your own", "11.5", "17", "in", "", "Custom.11.5x17in"},
        {"OwnSizeWithoutAPrinter", noPrinter, std::nullopt, stored("Custom.1000x3000mm", {10000, 30000}),
         true, "A size of your own", "1000", "3000", "mm", "", "Custom.1000x3000mm"},
        {"APrintersOwnPaperWithoutAPrinter", noPrinter, std::nullopt, stored("Roll36", {9144, 12192}), true,
         "Roll36  (914.4 x 1219.2 mm)", "914.4", "1219.2", "mm", "", "Roll36"},
        {"ACommonPaperWithoutAPrinter", noPrinter, std::nullopt, stored("B4", {2500, 3530}), true,
         "B4  (250 x 353 mm)", "250", "353", "mm", "", "B4"},
        {"APrintersOwnPaperOnIt", kStart, Plotter(), stored("Roll36", {9144, 12192}), true,
         "Roll 36 in  (914.4 x 1219.2 mm)", "914.4", "1219.2", "mm", "", "Roll36"},
        {"APaperThePrinterLacksButTakesAsOwnSize", kStart, Plotter(), stored("A3", {2970, 4200}), true,
         "A size of your own", "297", "420", "mm",
         "The printer \"Plotter\" does not offer the paper \"A3\" (297 x 420 mm) of the pages: its size is "
         "given as a size of your own.",
         "Custom.297x420mm"},
        {"APaperThePrinterLacks", kStart, Office(), stored("A3", {2970, 4200}), true, "A4  (210 x 297 mm)",
         "210", "297", "mm",
         "The printer \"Office\" does not offer the paper \"A3\" (297 x 420 mm) of the pages: choose one of "
         "its papers.",
         "A4"},
        {"OwnSizeOnAPrinterThatTakesNone", kStart, Office(), stored("Custom.400x600mm", {4000, 6000}), true,
         "A4  (210 x 297 mm)", "210", "297", "mm",
         "The printer \"Office\" takes no paper of a size of your own, such as the paper \"Custom\" (400 x "
         "600 "
         "mm) of the pages: choose one of its papers.",
         "A4"},
        {"NoPaperChosenYet", kStart, Plotter(), PaperSetup("A4", Orientation::kLandscape), false,
         "Roll 36 in  (914.4 x 1219.2 mm)", "914.4", "1219.2", "mm", "", "Roll36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SAsked asked;
        SDialogStart start = c.start;
        if (c.offer) {
            start.chosen = c.offer->queue;
        }
        PrinterSetupDialog dialog(start, c.stored, c.paperChosen, asked.Asker());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test_waits::kWaitMs));
        if (c.offer) {
            asked.Answer(*c.offer);
        }
        EXPECT_EQ(dialog.findChild<QComboBox*>("papers")->currentText(), c.shown);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("customWidth")->text(), c.width);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("customHeight")->text(), c.height);
        EXPECT_EQ(dialog.findChild<QComboBox*>("customUnit")->currentText(), c.unit);
        auto* note = dialog.findChild<QLabel*>("paperNote");
        EXPECT_EQ(note->text(), c.note);
        EXPECT_EQ(note->isVisible(), *c.note != '\0');
        Choose(dialog, Qt::Key_P, "portrait");
        Key(dialog, Qt::Key_Return);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        const SSetupChoice choice = dialog.Choice();
        EXPECT_EQ(choice.setup.paper, c.chosen);
        EXPECT_EQ(choice.setup.orientation, Orientation::kPortrait);
        if (std::string(c.chosen) == c.stored.paper) {
            EXPECT_EQ(choice.setup.paperSize.width, c.stored.paperSize.width);
            EXPECT_EQ(choice.setup.paperSize.height, c.stored.paperSize.height);
        }
        EXPECT_EQ(AcceptSetup(choice, c.stored), "");
    }
}

// A size of one's own is taken as it is typed: the line under its fields states the sizes the setup
// takes, with a printer and without, and a size that is no number or lies outside them is told under
// that line, the dialog then not confirmed; nothing typed is changed.
TEST_F(PrintDialogsTest, ASizeOfOnesOwnIsToldWhereItIsTypedAndNeverChanged) {
    SDialogStart noPrinter;
    noPrinter.noPrinter = "No printer is set up on this computer.";
    const std::string any = "Sizes from 148 x 210 mm to 5000 x 5000 mm, either way round.";
    const std::string plotter = "Sizes from 148 x 210 mm to 914.4 x 5000 mm, either way round.";
    const struct {
        const char* name;
        bool printer;  // the plotter, else no printer to ask
        const char* width;
        const char* height;
        const char* problem;  // "" where the size is taken
    } cases[] = {
        {"Zero", false, "0", "600", "0 x 600 mm is outside these sizes."},
        {"Negative", false, "-5", "600", "-5 x 600 mm is outside these sizes."},
        {"LongerThanThePagesTake", false, "10000", "600", "10000 x 600 mm is outside these sizes."},
        {"FarBeyondAnyPaper", false, "1e9", "600", "1e9 x 600 mm is outside these sizes."},
        {"Letters", false, "abc", "600", "The width \"abc\" is not a number."},
        {"Missing", false, "400", "", "The height is missing."},
        {"MoreDecimalsThanTheUnitTakes", false, "400.25", "600",
         "The width 400.25 mm has more than one decimal."},
        {"TooNarrowForThePages", false, "297", "5", "297 x 5 mm is outside these sizes."},
        {"TakenWithoutAPrinter", false, "1000", "3000", ""},
        {"WiderThanTheRollEitherWayRound", true, "1000", "950", "1000 x 950 mm is outside these sizes."},
        {"WithinTheRollTurned", true, "1000", "600", ""},
        {"WithinThePrintersRangeButTooSmallForThePages", true, "120", "120",
         "120 x 120 mm is outside these sizes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SAsked asked;
        PrinterSetupDialog dialog(c.printer ? kStart : noPrinter, PaperSetup("A4"), true, asked.Asker());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test_waits::kWaitMs));
        if (c.printer) {
            asked.Answer(Plotter());
        }
        Key(dialog, Qt::Key_A, Qt::AltModifier);  // "Paper"
        Key(dialog, Qt::Key_End);                 // "A size of your own"
        auto* width = dialog.findChild<QLineEdit*>("customWidth");
        auto* height = dialog.findChild<QLineEdit*>("customHeight");
        ASSERT_TRUE(QTest::qWaitFor([&] { return width->isEnabled(); }, test_waits::kWaitMs));
        Key(dialog, Qt::Key_S, Qt::AltModifier);  // "Size": its width
        Key(dialog, Qt::Key_A, Qt::ControlModifier);
        Key(dialog, Qt::Key_Delete);
        QTest::keyClicks(QApplication::focusWidget(), c.width);
        Key(dialog, Qt::Key_Tab);  // its height
        Key(dialog, Qt::Key_A, Qt::ControlModifier);
        Key(dialog, Qt::Key_Delete);
        QTest::keyClicks(QApplication::focusWidget(), c.height);
        Key(dialog, Qt::Key_Tab);  // the unit: the fields keep what was typed when they lose the keyboard
        EXPECT_EQ(width->text(), c.width);
        EXPECT_EQ(height->text(), c.height);
        EXPECT_EQ(dialog.findChild<QLabel*>("customRange")->text().toStdString(), c.printer ? plotter : any);
        auto* problem = dialog.findChild<QLabel*>("customProblem");
        EXPECT_EQ(problem->text(), c.problem);
        EXPECT_EQ(problem->isVisible(), *c.problem != '\0');
        EXPECT_EQ(Confirm(dialog)->isEnabled(), *c.problem == '\0');
        Key(dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, *c.problem == '\0');
        dialog.reject();
    }
}

// The print dialog starts on the queue's defaults (copies, sides) and a job then asks for neither: the
// queue's own stand. What the user changes is asked for, and stays when another printer is chosen
// that prints it; a printer chosen while the user changed nothing shows its own defaults.
TEST_F(PrintDialogsTest, ThePrintDialogStartsOnTheQueuesDefaults) {
    SPrinterOffer duplex = Plotter();
    duplex.defaultCopies = 2;
    duplex.defaultSides = ESides::kLongEdge;
    SPrinterOffer office = Office();
    office.maxCopies = 9;
    SAsked asked;
    PrintDialog dialog(kStart, 5, asked.Asker());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test_waits::kWaitMs));
    asked.Answer(duplex);
    auto* copies = dialog.findChild<QSpinBox*>("copies");
    auto* sides = dialog.findChild<QComboBox*>("sides");
    auto* printers = dialog.findChild<QComboBox*>("printers");
    EXPECT_EQ(copies->value(), 2);
    EXPECT_EQ(sides->currentText(), "Long edge");
    const std::vector<JobOption> defaults{
        {"media", "A4"}, {"orientation-requested", "3"}, {"Collate", "True"}};
    EXPECT_EQ(JobOptions(dialog.Choice(), "A4"), defaults);
    // Another printer while nothing was changed: its defaults.
    printers->setCurrentIndex(printers->findData(QStringLiteral("Office")));
    asked.Answer(office);
    EXPECT_EQ(copies->value(), 1);
    EXPECT_EQ(sides->currentText(), "Off");
    // The sides changed by the user are asked for, and stay on a printer that prints them.
    printers->setCurrentIndex(printers->findData(QStringLiteral("Plotter")));
    asked.Answer(duplex);
    Key(dialog, Qt::Key_T, Qt::AltModifier);  // "Two-sided"
    Key(dialog, Qt::Key_Up);
    EXPECT_EQ(sides->currentText(), "Off");
    printers->setCurrentIndex(printers->findData(QStringLiteral("Office")));
    asked.Answer(office);
    printers->setCurrentIndex(printers->findData(QStringLiteral("Plotter")));
    asked.Answer(duplex);
    EXPECT_EQ(sides->currentText(), "Off");
    EXPECT_EQ(copies->value(), 2);
    const std::vector<JobOption> oneSided{
        {"media", "A4"}, {"orientation-requested", "3"}, {"Collate", "True"}, {"sides", "one-sided"}};
    EXPECT_EQ(JobOptions(dialog.Choice(), "A4"), oneSided);
}

// Both dialogs fit a screen of 1024 x 768, with long printer and paper names.
TEST_F(PrintDialogsTest, BothDialogsFitA1024By768Screen) {
    SAsked printAsked;
    SAsked setupAsked;
    SDialogStart start = kStart;
    start.printers.push_back("A-printer-with-a-long-queue-name-on-the-third-floor");
    SPrinterOffer plotter = Plotter();
    plotter.papers.push_back(
        {"Roll42", "Roll 42 in, heavy coated paper for the large plotter", {10668, 15240}});
    PrintDialog print(start, 12, printAsked.Asker());
    PrinterSetupDialog setup(start, PaperSetup("A4"), true, setupAsked.Asker());
    printAsked.Answer(plotter);
    setupAsked.Answer(plotter);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&print, &setup}) {
        const QSize size = dialog->sizeHint();
        EXPECT_LE(size.width(), 1000) << dialog->windowTitle().toStdString();
        EXPECT_LE(size.height(), 700) << dialog->windowTitle().toStdString();
    }
}

}  // namespace
}  // namespace printengine
