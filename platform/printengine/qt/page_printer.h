// Printing a print-engine document with QPrinter through the same renderer as the preview, and the
// printer setup that decides the document's paper. The dialogs sit behind an interface so that
// tests and headless callers can answer them.
#pragma once

#include <QPrinter>
#include <functional>
#include <string>

#include "platform/printengine/print_document.h"
#include "platform/printengine/print_result.h"
#include "platform/printengine/qt/qt_fonts.h"

class QWidget;

namespace printengine {

class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // Lets the user choose printer and pages; false when cancelled.
    virtual bool AskPrint(QPrinter& printer, int pageCount) = 0;
    // Lets the user choose printer, paper and orientation; false when cancelled.
    virtual bool AskSetup(QPrinter& printer) = 0;
    // Asks whether to hand the job to a queue that has stopped, where it would wait; the question
    // names the queue and why it stopped. False: nothing is printed.
    virtual bool AskPrintOnStoppedQueue(const std::string& question) = 0;
};

// The standard Qt print and page-setup dialogs; the print dialog offers printers only, no printing
// to a file. The question about a stopped queue goes to the program's own question box, `ask`
// (without one, nothing is printed on a stopped queue).
class QtPrintDialogs : public PrintDialogs {
public:
    using Question = std::function<bool(const std::string& question)>;
    explicit QtPrintDialogs(QWidget* parent, Question ask = {}) : m_parent(parent), m_ask(std::move(ask)) {}
    bool AskPrint(QPrinter& printer, int pageCount) override;
    bool AskSetup(QPrinter& printer) override;
    bool AskPrintOnStoppedQueue(const std::string& question) override { return m_ask && m_ask(question); }

private:
    QWidget* m_parent;
    Question m_ask;
};

// Puts a setup's printer, paper and orientation on a printer: the printer's own paper of that name
// and size, else one of that size.
void ApplySetup(const PageSetup& setup, QPrinter& printer);
// Reads printer, paper (its name and size) and orientation back; without a valid page size the
// paper stays the setup's current one.
PageSetup SetupFromPrinter(const QPrinter& printer, const PageSetup& current);
// The size of a page size in 0.1 mm, as Qt gives it (portrait for a standard size).
PaperSize SizeOf(const QPageSize& pageSize);
// The paper as the user reads it: "A2" (420 x 594 mm).
std::string PaperText(const PageSetup& setup);

// Prints the pages in the printer's page range (all when none is set) on the document's paper and
// orientation, on whichever printer the printer object names; fails, naming the printer, when it does
// not offer the paper the pages are laid out for, when the printer could not start, a page could not
// begin or the job could not be finished. For a queue of the print system, before the pages are
// drawn: fails naming the queue and the cause when it has been removed, does not let the user print
// or takes no jobs, and asks (`dialogs`; without them, nothing is printed) whether to print on a
// queue that has stopped; after the job is handed over, fails with the print system's refusal. A
// job handed to a queue comes back in the result, for a CJobWatch to follow.
PrintResult PrintPages(const PrintDocument& document, const QtFontFaces& fonts, QPrinter& printer,
                       PrintDialogs* dialogs = nullptr);

// Why the printer object has nothing to print on: it prints to the desktop's printers (no output file
// named) and the desktop offers none, because none is set up or the print system lets the user print
// on none of its printers (naming them). "" when it has.
std::string WhyNoPrinter(const QPrinter& printer);

// Printing with the print dialog. A printer without anything to print on (WhyNoPrinter) fails before
// the dialog, which would offer an empty printer that prints nothing.
PrintResult PrintWithDialog(const PrintDocument& document, const QtFontFaces& fonts, QPrinter& printer,
                            PrintDialogs& dialogs);

// The printer setup dialog: when confirmed, the document takes the chosen setup (kPrinted). A paper
// the pages cannot be laid out on (PaperTakesPages) fails, naming it, and the document and the
// printer keep the earlier paper. A printer without anything to print on fails before the dialog,
// as printing does.
PrintResult RunPrinterSetup(PrintDocument& document, QPrinter& printer, PrintDialogs& dialogs);

}  // namespace printengine
