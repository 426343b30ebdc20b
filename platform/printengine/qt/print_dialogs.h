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
// What those set stays as the queue's defaults, which the print system's own tools change; the
// dialogs start on the queue's defaults of what they offer too (copies, sides; the paper where the
// setup names none), and a job asks for nothing the user left at the queue's default (JobOptions).
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "platform/printengine/qt/page_printer.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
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
    // The dialog can be confirmed once the printer's offer is known and its own fields allow it.
    void UpdateConfirm();
    // Grows the dialog to hold its lines as they wrap at its width, after a line changed.
    void FitContent();
    void showEvent(QShowEvent* event) override;
    // Whether the dialog's own fields hold what can be confirmed.
    virtual bool Confirmable() const { return true; }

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
// Copies and sides start on the queue's defaults and follow the printer chosen until the user changes
// them.
class PrintDialog : public PrinterDialog {
    Q_OBJECT
public:
    PrintDialog(const SDialogStart& start, int pageCount, OfferAsker ask, QWidget* parent = nullptr);
    SPrintChoice Choice() const;

private:
    void ShowOffer(const SPrinterOffer* offer) override;
    ESides ShownSides() const;

    int m_pageCount;
    QRadioButton* m_allPages;
    QRadioButton* m_somePages;
    QSpinBox* m_from;
    QSpinBox* m_to;
    QSpinBox* m_copies;
    QCheckBox* m_collate;
    QComboBox* m_sides;
    bool m_copiesChanged = false;  // by the user: a printer chosen after keeps them
    bool m_sidesChanged = false;
};

// "Print Setup": printer, paper (one the printer offers, or a size of the user's own) and orientation.
// It opens on the setup's paper as it is stored, a size of one's own with its sides as given, with a
// printer and without; where the printer chosen does not offer that paper, a line under the list says
// so. A size of one's own is taken as it is typed: the line under its fields states the sizes the
// setup takes (OwnSizeRangeText, the rule AcceptSetup applies), and a size that is no number or lies
// outside them is told under it, the dialog then not confirmed; nothing typed is changed.
class PrinterSetupDialog : public PrinterDialog {
    Q_OBJECT
public:
    // `paperChosen` false: the setup's paper is only the pages' default, never chosen; the dialog then
    // starts on the printer's default paper.
    PrinterSetupDialog(const SDialogStart& start, const PageSetup& current, bool paperChosen, OfferAsker ask,
                       QWidget* parent = nullptr);
    // Its paper is not checked here: AcceptSetup checks it against the pages and the printer's range.
    SSetupChoice Choice() const;

private:
    void ShowOffer(const SPrinterOffer* offer) override;
    bool Confirmable() const override;
    bool OwnSizeChosen() const;
    LengthUnit Unit() const;
    // The size fields: the size of one's own as typed, or greyed with the size of the paper chosen.
    void ShowCustomFields();
    // The line under the size fields: the sizes of one's own the setup takes, in the unit chosen, or
    // that the printer takes none.
    void ShowRange();
    // The line under that: what is wrong with the size of one's own as typed, when it is chosen.
    void CheckOwnSize();
    // The size of one's own as typed: none where a side is no number of the unit (`problem` says why).
    std::optional<CustomPaper> TypedOwnSize(std::string* problem = nullptr) const;

    PageSetup m_current;
    bool m_paperChosen;
    QString m_ownWidth;   // the size of one's own as typed, in the unit chosen
    QString m_ownHeight;  //
    QComboBox* m_papers;
    QLabel* m_paperNote;  // the printer does not offer the setup's paper
    QWidget* m_customRow;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QComboBox* m_unit;
    QLabel* m_range;
    QLabel* m_sizeProblem;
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
                                         bool paperChosen, const OfferAsker& ask) override;
    bool AskPrintOnStoppedQueue(const std::string& question) override { return m_ask && m_ask(question); }

private:
    QWidget* m_parent;
    Question m_ask;
};

}  // namespace printengine
