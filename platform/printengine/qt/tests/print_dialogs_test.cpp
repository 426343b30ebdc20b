// The program's print and printer setup dialogs: while what the chosen printer offers is asked they
// say so, stay live and cannot be confirmed, and an answer about a printer no longer chosen is
// dropped; they are used with the keyboard alone (keys go through the window, as the desktop's do) and
// fit a screen of 1024 x 768.
#include "platform/printengine/qt/print_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <functional>
#include <map>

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

const SDialogStart kStart{{"Office", "Plotter"}, "Office", "Plotter"};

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
    PrinterSetupDialog dialog(kStart, PaperSetup("A4"), asked.Asker());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test_waits::kWaitMs));
    asked.Answer(Plotter());
    auto* papers = dialog.findChild<QComboBox*>("papers");
    EXPECT_EQ(papers->currentText(), "A4  (210 x 297 mm)");  // the setup's paper
    EXPECT_EQ(papers->itemText(papers->count() - 1), "A size of your own");
    EXPECT_EQ(dialog.findChild<QLabel*>("customRange")->text(),
              "Sizes from 101.6 x 101.6 mm to 914.4 x 15240 mm.");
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
    PrinterSetupDialog setup(start, PaperSetup("A4"), setupAsked.Asker());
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
