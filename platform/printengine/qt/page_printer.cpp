#include "platform/printengine/qt/page_printer.h"

#include <QFile>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/printengine/qt/page_renderer.h"

namespace printengine {

namespace {

// The resolution the job's pages are painted at: their glyphs and lines are vectors in the PDF, so
// this only sets how finely positions are written.
constexpr int kJobResolution = 1200;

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

// The paper's name as the printer gives it: its key ("Roll36"), else its name.
std::string PaperName(const QPageSize& pageSize) {
    return (pageSize.key().isEmpty() ? pageSize.name() : pageSize.key()).toStdString();
}

// The page size of the setup's paper as the program knows it: the standard paper of that size, else
// one of that size under the setup's name.
QPageSize OwnPageSize(const PageSetup& setup) {
    const QPageSize standard(Millimetres(PortraitSize(setup.paperSize)), QPageSize::Millimeter, QString(),
                             QPageSize::FuzzyMatch);
    if (standard.id() != QPageSize::Custom) {
        return standard;
    }
    return QPageSize(Millimetres(PortraitSize(setup.paperSize)), QPageSize::Millimeter,
                     QString::fromStdString(setup.paper), QPageSize::ExactMatch);
}

// The printer's own page size for the setup's paper among those it offers: the one of that name and
// size, else one of that size; none when it offers no such paper.
std::optional<QPageSize> OfferedPaper(const PageSetup& setup, const QList<QPageSize>& offered) {
    for (const bool byName : {true, false}) {
        for (const QPageSize& pageSize : offered) {
            if (IsPaper(pageSize, setup.paperSize) && (!byName || PaperName(pageSize) == setup.paper)) {
                return pageSize;
            }
        }
    }
    return std::nullopt;
}

// Paper and orientation only: the pages were laid out for them, whichever printer prints them. Qt's
// printer takes the printer's own paper of that size where it has one.
void ApplyPaper(const PageSetup& setup, QPrinter& printer) {
    printer.setPageSize(OwnPageSize(setup));
    printer.setPageOrientation(setup.orientation == Orientation::kLandscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
}

// The print system's text as a sentence of ours: with its full stop.
std::string WithFullStop(const std::string& text) {
    return text.empty() || text.back() == '.' ? text : text + ".";
}

// Names in quotes, joined as a sentence lists them: "A", "B" and "C".
std::string ListText(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

// Why the print system has nothing for the user to print on, where it answers: no queue at all, or
// none the user may print on (naming them).
std::string NoPrinterText(const std::vector<std::string>& queues) {
    if (queues.empty()) {
        return "No printer is set up on this computer.";
    }
    std::vector<std::string> quoted;
    for (const std::string& queue : queues) {
        quoted.push_back("\"" + queue + "\"");
    }
    return "The print system does not let the user \"" + PrintUser() + "\" print on " +
           (queues.size() == 1 ? "its printer " : "any of its printers ") + ListText(quoted) + ".";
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

// Why the printer cannot print the setup's paper, naming the papers it offers.
std::string PaperRefusal(const std::string& queue, const PageSetup& setup, const QList<QPageSize>& offered) {
    std::vector<std::string> papers;
    for (const QPageSize& pageSize : offered) {
        PageSetup paper;
        paper.paper = PaperName(pageSize);
        paper.paperSize = PortraitSize(SizeOf(pageSize));
        papers.push_back(PaperText(paper));
    }
    return "The pages are laid out for the paper " + PaperText(setup) + ", which the printer \"" + queue +
           "\" does not offer: it offers " + ListText(papers) +
           ". Choose one of its papers in Print setup... and print again.";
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

SReadyPrinter ReadyPrinter(std::shared_ptr<QPrinter> printer, const PageSetup& setup, CQuestionStop& stop) {
    SReadyPrinter ready;
    ready.printer = std::move(printer);
    // A question of ours first: it tells a print system that does not run or does not answer, and
    // gives up at the stop flag. Qt's own questions after it go to a print system that has just
    // answered.
    const SQueueNames queues = AllQueues(&stop);
    if (queues.service == EPrintService::kStopped) {
        ready.stopped = true;
        return ready;
    }
    if (queues.service != EPrintService::kAnswered) {
        ready.why = ServiceFailureText(queues.service);
        return ready;
    }
    // The print system offers a user only the printers that user may print on. Without one the dialog
    // would offer an empty printer that prints nothing.
    const QStringList offeredNames = QPrinterInfo::availablePrinterNames();
    if (offeredNames.isEmpty()) {
        ready.why = NoPrinterText(queues.names);
        return ready;
    }
    if (!ready.printer || ready.printer->outputFormat() != QPrinter::NativeFormat) {
        ready.printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    }
    std::vector<std::string> offered;
    for (const QString& name : offeredNames) {
        offered.push_back(name.toStdString());
    }
    ApplySetup(setup, *ready.printer, offered);
    ready.stopped = stop.IsSet();
    return ready;
}

SQueueCheck CheckQueue(const std::string& queue, const PageSetup& setup, CQuestionStop& stop) {
    SQueueCheck check;
    EPrintService service = EPrintService::kAnswered;
    const std::optional<SQueueState> state = AskQueue(queue, &stop, &service);
    if (service == EPrintService::kStopped) {
        check.stopped = true;
        return check;
    }
    if (service != EPrintService::kAnswered) {
        check.why = ServiceFailureText(service);
        return check;
    }
    if (state) {
        if (check.why = WhyQueueRefuses(queue, *state); !check.why.empty()) {
            return check;
        }
        if (state->stopped) {
            check.stoppedQuestion =
                WithFullStop("The printer \"" + queue + "\" has stopped" +
                             (state->message.empty() ? std::string() : ": " + state->message)) +
                "\nPrint all the same? The pages then wait in its queue until the printer is started again.";
        }
    }
    // The pages are laid out for their paper: on another they would be cut off or shrunk. The printer's
    // own list decides (Qt asks the print system for it); a printer that lists no papers takes any.
    const QList<QPageSize> offered =
        QPrinterInfo::printerInfo(QString::fromStdString(queue)).supportedPageSizes();
    check.paper =
        offered.isEmpty() ? std::optional<QPageSize>(OwnPageSize(setup)) : OfferedPaper(setup, offered);
    if (!check.paper) {
        check.why = PaperRefusal(queue, setup, offered);
    }
    check.stopped = stop.IsSet();
    return check;
}

SHandOver HandOverJob(const std::string& queue, const std::string& file,
                      const std::vector<JobOption>& options, bool waitingAccepted, CQuestionStop& stop) {
    SHandOver handOver;
    const SSubmission submission = SubmitJob(queue, file, kJobName, options, &stop);
    if (submission.service == EPrintService::kStopped) {
        handOver.stopped = true;
        return handOver;
    }
    const std::string printer = "the printer \"" + queue + "\"";
    if (!submission.fileProblem.empty()) {
        handOver.why = "The pages could not be handed to " + printer + ": " + submission.fileProblem + ".";
    } else if (submission.service != EPrintService::kAnswered) {
        handOver.why = ServiceFailureText(submission.service);
    } else if (submission.id == 0) {
        // A queue removed, or closed to the user, since it was asked is told as such.
        if (const std::optional<SQueueState> state = AskQueue(queue, &stop)) {
            handOver.why = WhyQueueRefuses(queue, *state);
        }
        if (handOver.why.empty()) {
            handOver.why =
                WithFullStop("The print system refused the job for " + printer + ": " + submission.refusal);
        }
    } else {
        handOver.job = SHandedJob{queue, submission.id, waitingAccepted};
    }
    handOver.stopped = stop.IsSet();
    return handOver;
}

void ApplySetup(const PageSetup& setup, QPrinter& printer, const std::vector<std::string>& offered) {
    if (!setup.printer.empty() && printer.outputFormat() == QPrinter::NativeFormat &&
        std::find(offered.begin(), offered.end(), setup.printer) != offered.end()) {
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
        setup.paper = PaperName(pageSize);
        setup.paperSize = PortraitSize(SizeOf(pageSize));
    }
    setup.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? Orientation::kLandscape
                                                                                     : Orientation::kPortrait;
    return setup;
}

std::string AcceptSetup(QPrinter& printer, const PageSetup& earlier, PageSetup& chosen) {
    chosen = SetupFromPrinter(printer, earlier);
    if (PaperTakesPages(chosen.paperSize)) {
        return {};
    }
    // The printer object keeps the earlier paper too, for the next print.
    ApplyPaper(earlier, printer);
    return "The pages cannot be laid out on the paper " + PaperText(chosen) +
           ": they need a paper of at least " + MillimetreText(kSmallestPaper.width) + " x " +
           MillimetreText(kSmallestPaper.height) + " mm with no side longer than " +
           MillimetreText(kLongestPaperSide) + " mm. The pages stay on " + PaperText(earlier) + ".";
}

std::pair<int, int> PageRange(const QPrinter& printer, int pageCount) {
    int first = 1;
    int last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, std::max(first, printer.toPage()));
    }
    return {first, last};
}

std::string PaintJobFile(const PrintDocument& document, const QtFontFaces& fonts, std::pair<int, int> range,
                         const std::string& path) {
    // Only a file made here: never one that is there already, nor one a link leads to.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return "The pages could not be written into " + path + ": " + file.errorString().toStdString();
    }
    const Orientation orientation = document.GetPageSetup().orientation;
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(kJobResolution);
        pdf.setTitle(QString::fromUtf8(kJobName));
        pdf.setPageLayout(QPageLayout(
            OwnPageSize(document.GetPageSetup()),
            orientation == Orientation::kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return "The pages could not be written into " + path + ".";
        }
        const double pixelsPerTenth = kJobResolution / 254.0;
        for (int n = range.first; n <= range.second; ++n) {
            if (n > range.first && !pdf.newPage()) {
                painter.end();
                return "Page " + std::to_string(n) + " could not be written into " + path + ".";
            }
            RenderPage(painter, document, n, fonts, pixelsPerTenth);
        }
        painter.end();
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        return "The pages could not be written into " + path + ": " + file.errorString().toStdString();
    }
    return {};
}

std::vector<JobOption> JobOptions(const QPrinter& printer, const QPageSize& paper, Orientation orientation) {
    std::vector<JobOption> options;
    options.emplace_back("media", PaperName(paper));
    const int copies = printer.copyCount();
    if (copies > 1) {
        options.emplace_back("copies", std::to_string(copies));
        if (printer.collateCopies()) {
            options.emplace_back("Collate", "True");
        }
    }
    const bool landscape = orientation == Orientation::kLandscape;
    switch (printer.duplex()) {
        case QPrinter::DuplexNone:
            options.emplace_back("sides", "one-sided");
            break;
        case QPrinter::DuplexAuto:
            options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
            break;
        case QPrinter::DuplexLongSide:
            options.emplace_back("sides", "two-sided-long-edge");
            break;
        case QPrinter::DuplexShortSide:
            options.emplace_back("sides", "two-sided-short-edge");
            break;
    }
    if (landscape) {
        options.emplace_back("landscape", "");
    }
    // What the dialog set for the print system (a printer's own options, banners, page sets), kept by
    // Qt's printer as name and value in turn.
    const QStringList dialogOptions =
        printer.printEngine() != nullptr
            ? printer.printEngine()->property(QPrintEngine::PPK_CustomBase).toStringList()
            : QStringList();
    for (qsizetype i = 0; i + 1 < dialogOptions.size(); i += 2) {
        options.emplace_back(dialogOptions[i].toStdString(), dialogOptions[i + 1].toStdString());
    }
    return options;
}

}  // namespace printengine
