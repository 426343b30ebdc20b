#include "platform/printengine/qt/page_printer.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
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

}  // namespace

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
    // The pages are laid out for their paper: on another they would be cut off or shrunk. What the
    // printer offers decides; a printer that names no papers takes any.
    const SPrinterOffer offer = AskPrinterOffer(queue, &stop);
    if (offer.service == EPrintService::kStopped) {
        check.stopped = true;
        return check;
    }
    if (offer.service != EPrintService::kAnswered) {
        check.why = ServiceFailureText(offer.service);
        return check;
    }
    if (!offer.exists) {
        SQueueState removed;
        removed.exists = false;
        check.why = WhyQueueRefuses(queue, removed);
        return check;
    }
    SPaperMatch match = MatchPaper(setup, offer);
    check.media = std::move(match.media);
    check.why = std::move(match.why);
    check.stopped = stop.IsSet();
    return check;
}

SHandOver HandOverJob(const std::string& queue, const std::string& file, const std::string& name,
                      const std::vector<JobOption>& options, bool waitingAccepted, CQuestionStop& stop) {
    SHandOver handOver;
    const SSubmission submission = SubmitJob(queue, file, name, options, &stop);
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

SReadyDialog ReadyDialog(const std::string& preferred, CQuestionStop& stop) {
    SReadyDialog ready;
    // It tells a print system that does not run or does not answer, and gives up at the stop flag.
    const SPrinterList printers = AskPrinters(&stop);
    if (printers.service == EPrintService::kStopped) {
        ready.stopped = true;
        return ready;
    }
    if (printers.service != EPrintService::kAnswered) {
        ready.why = ServiceFailureText(printers.service);
        return ready;
    }
    // The print system offers a user only the printers that user may print on. Without one the dialog
    // would offer an empty printer that prints nothing.
    if (printers.offered.empty()) {
        ready.why = NoPrinterText(printers.all);
        return ready;
    }
    ready.start.printers = printers.offered;
    ready.start.defaultPrinter = printers.defaultPrinter;
    const auto offered = [&](const std::string& name) {
        return std::find(printers.offered.begin(), printers.offered.end(), name) != printers.offered.end();
    };
    ready.start.chosen = offered(preferred)                 ? preferred
                         : !printers.defaultPrinter.empty() ? printers.defaultPrinter
                                                            : printers.offered.front();
    ready.stopped = stop.IsSet();
    return ready;
}

std::string OwnSizeRangeText(const SPrinterOffer& offer, LengthUnit unit) {
    if (!offer.custom && !TakesAnyPaper(offer)) {
        return {};
    }
    const std::optional<SCustomRange> range = OwnSizeRange(offer.custom);
    return range ? RangeText(*range, unit) + ", either way round" : std::string();
}

std::string AcceptSetup(const SSetupChoice& chosen, const PageSetup& earlier) {
    const std::string stay = " The pages stay on " + PaperText(earlier) + ".";
    // A size of one's own: within what the pages and the printer take, the one rule the dialog tells
    // where the size is typed.
    if (const std::optional<CustomPaper> own = CustomPaperOf(chosen.setup.paper)) {
        const std::string printer = "The printer \"" + chosen.offer.queue + "\"";
        const std::string range = OwnSizeRangeText(chosen.offer, own->unit);
        if (range.empty()) {
            return printer +
                   (chosen.offer.custom
                        ? " takes no paper of a size of your own that the pages can be laid out on."
                        : " takes no paper of a size of your own.") +
                   stay;
        }
        if (!TakesOwnSize(*OwnSizeRange(chosen.offer.custom), chosen.setup.paperSize)) {
            const std::string takers = TakesAnyPaper(chosen.offer)
                                           ? "the pages take"
                                           : "the pages and the printer \"" + chosen.offer.queue + "\" take";
            return "The paper " + PaperText(chosen.setup) + " cannot be set up: " + takers +
                   " papers of a size of your own " + range + "." + stay;
        }
        return {};
    }
    if (!PaperTakesPages(chosen.setup.paperSize)) {
        return "The pages cannot be laid out on the paper " + PaperText(chosen.setup) +
               ": they need a paper of at least " + MillimetreText(kSmallestPaper.width) + " x " +
               MillimetreText(kSmallestPaper.height) + " mm with no side longer than " +
               MillimetreText(kLongestPaperSide) + " mm." + stay;
    }
    // A paper of the printer's own list always matches.
    if (const SPaperMatch match = MatchPaper(chosen.setup, chosen.offer); !match.why.empty()) {
        return "The printer \"" + chosen.offer.queue + "\" does not offer the paper " +
               PaperText(chosen.setup) + "." + stay;
    }
    return {};
}

std::string PaintJobFile(const PrintDocument& document, const QtFontFaces& fonts, std::pair<int, int> range,
                         const std::string& title, const std::string& path) {
    // Only a file made here: never one that is there already, nor one a link leads to.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return "The pages could not be written into " + path + ": " + file.errorString().toStdString();
    }
    const Orientation orientation = document.GetPageSetup().orientation;
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(kJobResolution);
        pdf.setTitle(QString::fromStdString(title));
        pdf.setPageLayout(QPageLayout(
            OwnPageSize(document.GetPageSetup()),
            orientation == Orientation::kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return "The pages could not be written into " + path + ".";
        }
        const double pixelsPerTenth = kJobResolution / 254.0;
        const int last = std::min(range.second, document.PageCount());
        for (int n = range.first; n <= last; ++n) {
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

std::vector<JobOption> JobOptions(const SPrintChoice& choice, const std::string& media) {
    std::vector<JobOption> options;
    options.emplace_back("media", media);
    // The pages as painted: "portrait" turns no page, where a queue's own default orientation would.
    options.emplace_back("orientation-requested", "3");
    if (choice.copies != choice.queueCopies) {
        options.emplace_back("copies", std::to_string(choice.copies));
    }
    if (choice.copies > 1 && choice.collate) {
        options.emplace_back("Collate", "True");
    }
    if (choice.sides != choice.queueSides) {
        options.emplace_back("sides", SidesKeyword(choice.sides));
    }
    return options;
}

}  // namespace printengine
