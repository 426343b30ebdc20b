// The program's print and printer setup dialogs: modal windows of the application, laid out for the
// keyboard (every field has its letter; Enter confirms, Esc cancels) and small enough for a screen of
// 1024 x 768. They never ask the print system themselves: what the chosen printer offers (its papers
// and the sizes of the user's own it takes, copies, sides) comes through an OfferAsker, off the
// user-interface thread, and while it is asked the dialog says so, goes on painting and taking input,
// and cannot be confirmed.
//
// They are the program's own on purpose: Qt's print dialogs ask the print system on the
// user-interface thread without a time limit, and cannot be made to ask off it. Also on purpose,
// they offer what a job asks the print system for (printer, pages, copies, collation, sides, paper:
// JobOptions) and no more: no pages of the printer driver's own options, no lpoptions instances
// ("Plotter/draft": the list offers queues), no pages per sheet (each page is laid out for a whole
// sheet, its texts at a legible size), no odd or even pages only, no banner pages, no colour mode.
// What those set stays as the queue's defaults, which the print system's own tools change.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "platform/printengine/qt/page_printer.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace printengine {

// What both dialogs share: the printer list, the line that tells what is asked or what the printer
// is (with "Ask again" where the question failed), and the question about the printer chosen. The
// list's closed box cuts a long printer name in the middle, so that names that differ at their end
// stay told apart; the list and the box's tooltip show it whole. Without a printer to ask
// (SDialogStart::noPrinter) the line says why and the dialog offers the common papers.
class PrinterDialog : public QDialog {
    Q_OBJECT
public:
    // "" where there is no printer to ask (SDialogStart::noPrinter).
    std::string Printer() const;
    // Null while the printer is asked or when its offer could not be had: the dialog cannot be
    // confirmed then.
    const SPrinterOffer* Offer() const { return m_offer ? &*m_offer : nullptr; }
    // What is asked, what the printer is, or why it could not be asked.
    QString Status() const;
    // Cut in the middle where the name is longer than the closed list is wide.
    QString ShownPrinter() const;

protected:
    PrinterDialog(const SDialogStart& start, OfferAsker ask, QWidget* parent);
    // Asks about the printer the list shows; the dialog's own constructor calls it last, after
    // EndRows.
    void AskAboutChosen();
    // Adds the buttons under the dialog's rows, so that Tab goes down the rows and then to them.
    void EndRows();
    // Fills the dialog's own fields from the offer; null: none to be had (asked, or failed).
    virtual void ShowOffer(const SPrinterOffer* offer) = 0;
    QFormLayout* Form() const { return m_form; }
    // Only once EndRows has made the buttons.
    QPushButton* ConfirmButton() const;
    void SetConfirmEnabled(bool enabled);

private:
    void TakeOffer(const SPrinterOffer& offer);

    OfferAsker m_ask;
    std::string m_noPrinter;  // SDialogStart::noPrinter
    QFormLayout* m_form;
    QComboBox* m_printers;
    QLabel* m_status;
    QPushButton* m_askAgain;                // shown where the question about the printer failed
    QDialogButtonBox* m_buttons = nullptr;  // made by EndRows
    std::string m_asked;                    // the printer whose offer is awaited
    std::optional<SPrinterOffer> m_offer;
};

// "Print": printer, pages, copies, collation and sides; nothing of the job beside them (see above).
class PrintDialog : public PrinterDialog {
    Q_OBJECT
public:
    PrintDialog(const SDialogStart& start, int pageCount, OfferAsker ask, QWidget* parent = nullptr);
    SPrintChoice Choice() const;

private:
    void ShowOffer(const SPrinterOffer* offer) override;

    int m_pageCount;
    QRadioButton* m_allPages;
    QRadioButton* m_somePages;
    QSpinBox* m_from;
    QSpinBox* m_to;
    QSpinBox* m_copies;
    QCheckBox* m_collate;
    QComboBox* m_sides;
};

// "Print Setup": printer, paper (one the printer offers, or a size of the user's own within the
// printer's range) and orientation.
class PrinterSetupDialog : public PrinterDialog {
    Q_OBJECT
public:
    PrinterSetupDialog(const SDialogStart& start, const PageSetup& current, OfferAsker ask,
                       QWidget* parent = nullptr);
    // Its paper is not checked here: AcceptSetup checks it against the pages and the printer's range.
    SSetupChoice Choice() const;

private:
    void ShowOffer(const SPrinterOffer* offer) override;
    // The size fields: a size of one's own to give, or greyed with the size of the paper chosen.
    void ShowCustomFields();
    // The line under the size fields: the printer's range of sizes of one's own in the unit chosen, or
    // that it takes any size or none.
    void ShowRange();

    PageSetup m_current;
    std::optional<SCustomRange> m_customRange;  // of the printer asked; none: no size of one's own
    bool m_anySize = false;                     // the printer names no papers: it takes any size
    QComboBox* m_papers;
    QWidget* m_customRow;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QComboBox* m_unit;
    QLabel* m_range;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
};

// The program's own print and printer setup dialogs (PrintDialog, PrinterSetupDialog), each modal with
// `parent` under it; the question about a stopped queue goes to the program's own question box, `ask`
// (without one, nothing is printed on a stopped queue).
class OwnPrintDialogs : public PrintDialogs {
public:
    using Question = std::function<bool(const std::string& question)>;
    explicit OwnPrintDialogs(QWidget* parent, Question ask = {}) : m_parent(parent), m_ask(std::move(ask)) {}
    std::optional<SPrintChoice> AskPrint(const SDialogStart& start, int pageCount,
                                         const OfferAsker& ask) override;
    std::optional<SSetupChoice> AskSetup(const SDialogStart& start, const PageSetup& current,
                                         const OfferAsker& ask) override;
    bool AskPrintOnStoppedQueue(const std::string& question) override { return m_ask && m_ask(question); }

private:
    QWidget* m_parent;
    Question m_ask;
};

}  // namespace printengine
