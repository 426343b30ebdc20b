// Printing a print-engine document on the desktop's printers and the printer setup that decides the
// document's paper: the steps of both, each on the side of the thread it belongs to. The steps that
// ask the print system take a stop flag and run off the user-interface thread (CPrintSystemWorker);
// the dialogs, which are the program's own (print_dialogs.h), and the painting run on it. Nothing
// here asks the print system through Qt: Qt's printer support would ask it on the thread it runs on,
// without a time limit. The dialogs sit behind an interface so that tests can answer them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/printengine/print_document.h"
#include "platform/printengine/qt/print_queue.h"
#include "platform/printengine/qt/printer_offer.h"
#include "platform/printengine/qt/qt_fonts.h"

namespace printengine {

// The printers a dialog offers, and the one it starts on.
struct SDialogStart {
    std::vector<std::string> printers;  // offered to the user, in the print system's order
    std::string defaultPrinter;         // the user's default among them; "" for none
    std::string chosen;                 // the printer the dialog starts on
    // Why no printer can be asked (no print service, no printer the user may print on); "" when
    // `printers` holds some. The printer setup then offers the common papers for the pages and PDFs.
    std::string noPrinter;
};

// What the user chose in the print dialog, beside the queue's own defaults that the dialog started on.
struct SPrintChoice {
    std::string printer;
    int copies = 1;
    bool collate = true;  // copies page by page, each copy whole
    ESides sides = ESides::kOneSided;
    std::pair<int, int> pages{1, 1};  // first and last page printed
    int queueCopies = 1;              // the queue's default
    ESides queueSides = ESides::kOneSided;
};

// What the user chose in the printer setup dialog, with what its printer offers.
struct SSetupChoice {
    PageSetup setup;
    SPrinterOffer offer;
};

// Asks the print system what a printer offers while a dialog shows, off the user-interface thread:
// `answer` gets it on the user-interface thread, unless the dialog asked about another printer
// meanwhile or was given up.
using OfferAsker =
    std::function<void(const std::string& printer, std::function<void(const SPrinterOffer& offer)> answer)>;

// The print and printer setup dialogs: the program's own (OwnPrintDialogs), or a test's stand-in.
class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // Lets the user choose printer, pages, copies and sides; none when cancelled.
    virtual std::optional<SPrintChoice> AskPrint(const SDialogStart& start, int pageCount,
                                                 const OfferAsker& ask) = 0;
    // Lets the user choose printer, paper and orientation, starting from `current` (from the printer's
    // default paper where the paper was never chosen: `paperChosen` false); none when cancelled.
    virtual std::optional<SSetupChoice> AskSetup(const SDialogStart& start, const PageSetup& current,
                                                 bool paperChosen, const OfferAsker& ask) = 0;
    // Asks whether to hand the job to a queue that has stopped, where it would wait; the question
    // names the queue and why it stopped. False: nothing is printed.
    virtual bool AskPrintOnStoppedQueue(const std::string& question) = 0;
};

// --- Off the user-interface thread: these ask the print system. ---------------------------------

// The printers for a dialog: the print system is asked first (refused at once when it does not run,
// given up when it does not answer or `stop` is set), then whether it offers the user a printer. The
// dialog starts on the `preferred` printer (the setup's, or the one chosen last) where the print
// system still offers it, else on the user's default, else on the first. Its `why` says why there is nothing
// to print on: the print service does not run or answer, no printer is set up, or the print system lets the
// user print on none of its printers (naming them); "" when the dialog can show.
struct SReadyDialog {
    SDialogStart start;
    std::string why;
    bool stopped = false;  // `stop` was set: nothing is to be told
};
SReadyDialog ReadyDialog(const std::string& preferred, CQuestionStop& stop);

// What the print system says about printing the document's paper on the printer chosen in the print
// dialog, before any job is sent. The paper is matched with what the printer offers (MatchPaper): a
// printer that does not offer it, nor takes it as a paper of the user's own size, is refused, naming
// the paper, the printer, its papers and the sizes it takes. The queue is asked how it stands: one
// removed, closed to the user or taking no jobs is refused with the cause; one that has stopped brings
// a question for the user.
struct SQueueCheck {
    std::string why;              // "" when the pages may go
    std::string media;            // the paper the job asks the printer for
    std::string stoppedQuestion;  // the queue has stopped: whether to print all the same
    bool stopped = false;         // `stop` was set
};
SQueueCheck CheckQueue(const std::string& queue, const PageSetup& setup, CQuestionStop& stop);

// Hands the job's file to the queue as the job named `name`. A job the print system refuses is told
// with its answer, or as a queue removed, or closed to the user, since it was asked.
struct SHandOver {
    std::string why;                // "" when the print system took the job
    std::optional<SHandedJob> job;  // the job taken, to follow
    bool stopped = false;           // `stop` was set
};
SHandOver HandOverJob(const std::string& queue, const std::string& file, const std::string& name,
                      const std::vector<JobOption>& options, bool waitingAccepted, CQuestionStop& stop);

// --- On the user-interface thread: no question to the print system. -----------------------------

// The setup chosen in the printer setup dialog: "" when the pages can be laid out on its paper
// (PaperTakesPages) and, for a paper of the user's own size, the sizes of one's own the setup takes
// for the pages on its printer hold it (OwnSizeRange); else why not, naming the paper (and that range),
// and that the pages stay on `earlier`.
std::string AcceptSetup(const SSetupChoice& chosen, const PageSetup& earlier);
// The sizes of one's own the setup takes for the pages on the printer offered, as the user reads them
// in the unit: "from 148 x 210 mm to 914.4 x 5000 mm, either way round"; "" where it takes none.
std::string OwnSizeRangeText(const SPrinterOffer& offer, LengthUnit unit);
// Paints the pages of `range` (those the document has) into the PDF file at `path` (a new file: one
// already there is not written), titled `title`, each page whole from the sheet's corner on a sheet of
// the document's paper and orientation: the data of a print job. "" when written; else why not, naming
// the file.
std::string PaintJobFile(const PrintDocument& document, const QtFontFaces& fonts, std::pair<int, int> range,
                         const std::string& title, const std::string& path);

// The options a job asks the print system for: the printer's paper, and the copies, collation and
// sides where the user changed them from the queue's defaults: where the dialog still shows a
// default, the queue's own stands. Each page as painted: the job's pages are painted the way round
// they are laid out (PaintJobFile), and a queue whose default orientation is another (landscape,
// reverse portrait) would turn them again. Nothing else on purpose (pages per sheet, odd or even
// pages, banners, colour mode: print_dialogs.h): the queue's defaults stand.
std::vector<JobOption> JobOptions(const SPrintChoice& choice, const std::string& media);

}  // namespace printengine
