#include "platform/printengine/qt/page_printer.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/printengine/qt/page_renderer.h"
#include "platform/printengine/qt/print_queue.h"

namespace printengine {

namespace {

struct PaperId {
    const char* id;
    QPageSize::PageSizeId qt;
};

constexpr PaperId kPaperIds[] = {
    {"A3", QPageSize::A3},         {"A4", QPageSize::A4},       {"A5", QPageSize::A5},
    {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal},
};

// Paper and orientation only: the pages were laid out for them, whichever printer prints them.
void ApplyPaper(const PageSetup& setup, QPrinter& printer) {
    QPageSize::PageSizeId size = QPageSize::A4;
    for (const PaperId& paper : kPaperIds) {
        if (setup.paper == paper.id) {
            size = paper.qt;
        }
    }
    printer.setPageSize(QPageSize(size));
    printer.setPageOrientation(setup.orientation == Orientation::kLandscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
}

// The printer as the user knows it: its name, or where it writes.
std::string PrinterLabel(const QPrinter& printer) {
    if (!printer.outputFileName().isEmpty()) {
        return "the file " + printer.outputFileName().toStdString();
    }
    return "the printer \"" + printer.printerName().toStdString() + "\"";
}

PrintResult Failed(std::string cause) {
    return {PrintResult::EOutcome::kFailed, std::move(cause)};
}

// The print system's text as a sentence of ours: with its full stop.
std::string WithFullStop(const std::string& text) {
    return text.empty() || text.back() == '.' ? text : text + ".";
}

}  // namespace

bool QtPrintDialogs::AskPrint(QPrinter& printer, int pageCount) {
    QPrintDialog dialog(&printer, m_parent);
    // Files are written by the PDF export alone, which makes them as every file the program saves is
    // made; Qt's print to file would write wherever its own file chooser points, through links too.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setMinMax(1, pageCount);
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrintDialogs::AskSetup(QPrinter& printer) {
    QPageSetupDialog dialog(&printer, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

void ApplySetup(const PageSetup& setup, QPrinter& printer) {
    if (!setup.printer.empty() && printer.outputFormat() == QPrinter::NativeFormat) {
        printer.setPrinterName(QString::fromStdString(setup.printer));
    }
    ApplyPaper(setup, printer);
}

PageSetup SetupFromPrinter(const QPrinter& printer, const PageSetup& current) {
    PageSetup setup = current;
    setup.printer = printer.printerName().toStdString();
    const QPageSize::PageSizeId size = printer.pageLayout().pageSize().id();
    for (const PaperId& paper : kPaperIds) {
        if (size == paper.qt) {
            setup.paper = paper.id;
        }
    }
    setup.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? Orientation::kLandscape
                                                                                     : Orientation::kPortrait;
    return setup;
}

PrintResult PrintPages(const PrintDocument& document, const QtFontFaces& fonts, QPrinter& printer) {
    ApplyPaper(document.GetPageSetup(), printer);
    printer.setFullPage(true);
    int first = 1;
    int last = document.PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, std::max(first, printer.toPage()));
    }
    const bool toQueue = printer.outputFileName().isEmpty();
    if (toQueue && printer.printerName().isEmpty()) {
        return Failed("No printer is chosen.");
    }
    // A queue that takes no jobs is told before the pages are drawn. Asking leaves the print system's
    // last answer on this thread fresh, so that the answer read after the painting is the job's.
    if (toQueue) {
        if (const std::optional<SQueueState> queue = AskQueue(printer.printerName().toStdString());
            queue && !queue->takesJobs) {
            return Failed(WithFullStop("The printer \"" + printer.printerName().toStdString() +
                                       "\" does not accept print jobs" +
                                       (queue->message.empty() ? std::string() : ": " + queue->message)));
        }
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return Failed("The print job could not be started on " + PrinterLabel(printer) + ".");
    }
    const double pixelsPerTenth = printer.resolution() / 254.0;
    for (int n = first; n <= last; ++n) {
        if (n > first && !printer.newPage()) {
            painter.end();
            return Failed("Page " + std::to_string(n) + " could not be started on " + PrinterLabel(printer) +
                          ".");
        }
        RenderPage(painter, document, n, fonts, pixelsPerTenth);
    }
    if (!painter.end()) {
        return Failed("The print job could not be finished on " + PrinterLabel(printer) + ".");
    }
    // Qt has handed the job to the print system as the painting ended, and ignored its answer.
    if (toQueue) {
        if (const std::optional<std::string> refusal = LastRefusal()) {
            return Failed(WithFullStop("The print system refused the job for " + PrinterLabel(printer) +
                                       ": " + *refusal));
        }
    }
    return {};
}

std::string WhyNoPrinter(const QPrinter& printer) {
    // Qt gives a printer object PDF output when the desktop has no printer; only the caller names a
    // file to print into.
    if (printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        return "No printer is set up on this computer.";
    }
    return {};
}

PrintResult PrintWithDialog(const PrintDocument& document, const QtFontFaces& fonts, QPrinter& printer,
                            PrintDialogs& dialogs) {
    if (std::string why = WhyNoPrinter(printer); !why.empty()) {
        return Failed(std::move(why));
    }
    ApplySetup(document.GetPageSetup(), printer);
    if (!dialogs.AskPrint(printer, document.PageCount())) {
        return {PrintResult::EOutcome::kCancelled, {}};
    }
    return PrintPages(document, fonts, printer);
}

PrintResult RunPrinterSetup(PrintDocument& document, QPrinter& printer, PrintDialogs& dialogs) {
    if (std::string why = WhyNoPrinter(printer); !why.empty()) {
        return Failed(std::move(why));
    }
    ApplySetup(document.GetPageSetup(), printer);
    if (!dialogs.AskSetup(printer)) {
        return {PrintResult::EOutcome::kCancelled, {}};
    }
    document.SetPageSetup(SetupFromPrinter(printer, document.GetPageSetup()));
    return {};
}

}  // namespace printengine
