#include "platform/printengine/qt/page_printer.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/printengine/qt/page_renderer.h"
#include "platform/printengine/qt/print_queue.h"

namespace printengine {

namespace {

// A paper size in millimetres, as Qt gives page sizes.
QSizeF Millimetres(const PaperSize& size) {
    return QSizeF(size.width / 10.0, size.height / 10.0);
}

// Whether a page size of the printer is the paper of the setup: the same size within a millimetre.
bool IsPaper(const QPageSize& pageSize, const PaperSize& paper) {
    const PaperSize size = PortraitSize(SizeOf(pageSize));
    const PaperSize wanted = PortraitSize(paper);
    return std::abs(size.width - wanted.width) <= 10 && std::abs(size.height - wanted.height) <= 10;
}

// The printer's page size for the setup's paper: the one the printer offers under that name or at
// that size (with the printer's own name and margins), else a page size of that size.
QPageSize PageSizeFor(const PageSetup& setup, const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const QList<QPageSize> offered = QPrinterInfo(printer).supportedPageSizes();
        for (const bool byName : {true, false}) {
            for (const QPageSize& pageSize : offered) {
                if (IsPaper(pageSize, setup.paperSize) &&
                    (!byName || pageSize.key().toStdString() == setup.paper)) {
                    return pageSize;
                }
            }
        }
    }
    const QPageSize standard(Millimetres(PortraitSize(setup.paperSize)), QPageSize::Millimeter, QString(),
                             QPageSize::FuzzyMatch);
    if (standard.id() != QPageSize::Custom) {
        return standard;
    }
    return QPageSize(Millimetres(PortraitSize(setup.paperSize)), QPageSize::Millimeter,
                     QString::fromStdString(setup.paper), QPageSize::ExactMatch);
}

// Paper and orientation only: the pages were laid out for them, whichever printer prints them.
void ApplyPaper(const PageSetup& setup, QPrinter& printer) {
    printer.setPageSize(PageSizeFor(setup, printer));
    printer.setPageOrientation(setup.orientation == Orientation::kLandscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
}

// What the print system names a job of the program's.
constexpr const char* kJobName = "Zephra 3";

// The print system's text as a sentence of ours: with its full stop.
std::string WithFullStop(const std::string& text) {
    return text.empty() || text.back() == '.' ? text : text + ".";
}

// Why the queue takes no job from this user: removed, closed to the user or refusing jobs; "" when
// it takes them.
std::string WhyQueueRefuses(const std::string& queue, const SQueueState& state) {
    const std::string printer = "The printer \"" + queue + "\"";
    if (!state.exists) {
        return printer +
               " is no longer set up on this computer: it was removed from the print system after it "
               "was chosen.";
    }
    if (!state.userAllowed) {
        return printer + " does not let the user \"" + PrintUser() + "\" print on it.";
    }
    if (!state.takesJobs) {
        return WithFullStop(printer + " does not accept print jobs" +
                            (state.message.empty() ? std::string() : ": " + state.message));
    }
    return {};
}

// A length of 0.1 mm in millimetres, with its tenth where it has one.
std::string MillimetreText(std::int32_t tenths) {
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "");
}

// The printer as the user knows it: its name, or where it writes.
std::string PrinterLabel(const QPrinter& printer) {
    if (!printer.outputFileName().isEmpty()) {
        return "the file " + printer.outputFileName().toStdString();
    }
    return "the printer \"" + printer.printerName().toStdString() + "\"";
}

PrintResult Failed(std::string cause) {
    return PrintResult::Failure(std::move(cause));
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

PaperSize SizeOf(const QPageSize& pageSize) {
    // A standard paper by its own definition, in millimetres or inches (A2 is 420 x 594 mm, whatever a
    // printer rounds it to in points); any other from points, the unit printers define their papers in
    // (3456 pt are 1219.2 mm).
    if (pageSize.id() != QPageSize::Custom) {
        const QPageSize::Unit unit = QPageSize::definitionUnits(pageSize.id());
        if (unit == QPageSize::Millimeter || unit == QPageSize::Inch) {
            const double tenthsPerUnit = unit == QPageSize::Inch ? 254.0 : 10.0;
            const QSizeF defined = QPageSize::definitionSize(pageSize.id());
            return PaperSize{static_cast<std::int32_t>(std::lround(defined.width() * tenthsPerUnit)),
                             static_cast<std::int32_t>(std::lround(defined.height() * tenthsPerUnit))};
        }
    }
    const QSizeF points = pageSize.size(QPageSize::Point);
    const auto tenths = [](double point) {
        return static_cast<std::int32_t>(std::lround(point * 254.0 / 72.0));
    };
    return PaperSize{tenths(points.width()), tenths(points.height())};
}

std::string PaperText(const PageSetup& setup) {
    const PaperSize size = PortraitSize(setup.paperSize);
    return "\"" + setup.paper + "\" (" + MillimetreText(size.width) + " x " + MillimetreText(size.height) +
           " mm)";
}

PageSetup SetupFromPrinter(const QPrinter& printer, const PageSetup& current) {
    PageSetup setup = current;
    setup.printer = printer.printerName().toStdString();
    const QPageSize pageSize = printer.pageLayout().pageSize();
    if (pageSize.isValid()) {
        setup.paper = (pageSize.key().isEmpty() ? pageSize.name() : pageSize.key()).toStdString();
        setup.paperSize = PortraitSize(SizeOf(pageSize));
    }
    setup.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? Orientation::kLandscape
                                                                                     : Orientation::kPortrait;
    return setup;
}

PrintResult PrintPages(const PrintDocument& document, const QtFontFaces& fonts, QPrinter& printer,
                       PrintDialogs* dialogs) {
    const PageSetup& setup = document.GetPageSetup();
    ApplyPaper(setup, printer);
    // The pages are laid out for their paper: on another they would be cut off or shrunk.
    if (!IsPaper(printer.pageLayout().pageSize(), setup.paperSize)) {
        return Failed(WithFullStop("The pages are laid out for the paper " + PaperText(setup) + ", which " +
                                   PrinterLabel(printer) +
                                   " does not offer; choose one of its papers in Print setup..."));
    }
    printer.setFullPage(true);
    int first = 1;
    int last = document.PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, std::max(first, printer.toPage()));
    }
    const bool toQueue = printer.outputFileName().isEmpty();
    const std::string queueName = printer.printerName().toStdString();
    if (toQueue && queueName.empty()) {
        return Failed("No printer is chosen.");
    }
    // What keeps the queue from printing is told before the pages are drawn. Asking leaves the print
    // system's last answer on this thread fresh, so that the answer read after the painting is the
    // job's.
    SHandedJob job;
    if (toQueue) {
        job.queue = queueName;
        if (const std::optional<SQueueState> queue = AskQueue(queueName)) {
            if (std::string why = WhyQueueRefuses(queueName, *queue); !why.empty()) {
                return Failed(std::move(why));
            }
            if (queue->stopped) {
                // The job would wait in the queue: only when the user says so.
                const std::string question =
                    WithFullStop("The printer \"" + queueName + "\" has stopped" +
                                 (queue->message.empty() ? std::string() : ": " + queue->message)) +
                    "\nPrint all the same? The pages then wait in its queue until the printer is started "
                    "again.";
                if (dialogs == nullptr || !dialogs->AskPrintOnStoppedQueue(question)) {
                    return PrintResult::Cancelled();
                }
                job.waitingAccepted = true;
            }
        }
        // The print system lists the job under the program's name, after the user's jobs so far.
        if (printer.docName().isEmpty()) {
            printer.setDocName(QString::fromUtf8(kJobName));
        }
        job.name = printer.docName().toStdString();
        job.after = LastJobId(queueName);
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
    if (!toQueue) {
        return {};
    }
    // Qt has handed the job to the print system as the painting ended, and ignored its answer. A queue
    // removed, or closed to the user, since it was asked is told as such.
    if (const std::optional<std::string> refusal = LastRefusal()) {
        if (const std::optional<SQueueState> queue = AskQueue(queueName)) {
            if (std::string why = WhyQueueRefuses(queueName, *queue); !why.empty()) {
                return Failed(std::move(why));
            }
        }
        return Failed(
            WithFullStop("The print system refused the job for " + PrinterLabel(printer) + ": " + *refusal));
    }
    PrintResult handed;
    handed.job = std::move(job);
    return handed;
}

std::string WhyNoPrinter(const QPrinter& printer) {
    // Qt gives a printer object PDF output when the desktop has no printer; only the caller names a
    // file to print into.
    if (!printer.outputFileName().isEmpty() || !QPrinterInfo::availablePrinterNames().isEmpty()) {
        return {};
    }
    // The print system offers a user only the printers that user may print on.
    const std::vector<std::string> queues = AllQueues();
    if (queues.empty()) {
        return "No printer is set up on this computer.";
    }
    std::string names;
    for (std::size_t i = 0; i < queues.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == queues.size() ? " and " : ", ") + ("\"" + queues[i] + "\"");
    }
    return "The print system does not let the user \"" + PrintUser() + "\" print on " +
           (queues.size() == 1 ? "its printer " : "any of its printers ") + names + ".";
}

PrintResult PrintWithDialog(const PrintDocument& document, const QtFontFaces& fonts, QPrinter& printer,
                            PrintDialogs& dialogs) {
    if (std::string why = WhyNoPrinter(printer); !why.empty()) {
        return Failed(std::move(why));
    }
    ApplySetup(document.GetPageSetup(), printer);
    if (!dialogs.AskPrint(printer, document.PageCount())) {
        return PrintResult::Cancelled();
    }
    return PrintPages(document, fonts, printer, &dialogs);
}

PrintResult RunPrinterSetup(PrintDocument& document, QPrinter& printer, PrintDialogs& dialogs) {
    if (std::string why = WhyNoPrinter(printer); !why.empty()) {
        return Failed(std::move(why));
    }
    const PageSetup earlier = document.GetPageSetup();
    ApplySetup(earlier, printer);
    if (!dialogs.AskSetup(printer)) {
        return PrintResult::Cancelled();
    }
    const PageSetup chosen = SetupFromPrinter(printer, earlier);
    if (!PaperTakesPages(chosen.paperSize)) {
        // The printer object keeps the earlier paper too, for the next print.
        ApplySetup(earlier, printer);
        return Failed("The pages cannot be laid out on the paper " + PaperText(chosen) +
                      ": they need a paper of at least " + MillimetreText(kSmallestPaper.width) + " x " +
                      MillimetreText(kSmallestPaper.height) + " mm with no side longer than " +
                      MillimetreText(kLongestPaperSide) + " mm. The pages stay on " + PaperText(earlier) +
                      ".");
    }
    document.SetPageSetup(chosen);
    return {};
}

}  // namespace printengine
