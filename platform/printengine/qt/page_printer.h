// Printing a print-engine document on the desktop's printers and the printer setup that decides the
// document's paper: the steps of both, each on the side of the thread it belongs to. The steps that
// ask the print system (Qt's printer support asks it too) take a stop flag and run off the
// user-interface thread (CPrintSystemWorker); the dialogs and the painting run on it. The dialogs sit
// behind an interface so that tests can answer them.
#pragma once

#include <QPageSize>
#include <QPrinter>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/printengine/print_document.h"
#include "platform/printengine/qt/print_queue.h"
#include "platform/printengine/qt/qt_fonts.h"

class QWidget;

namespace printengine {

// What the print system names a job of the program's, and the title of its pages' file.
inline constexpr const char* kJobName = "Zephra 3";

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

// --- Off the user-interface thread: these ask the print system. ---------------------------------

// The desktop's printer made ready for a dialog: the print system is asked first (refused at once
// when it does not run, given up when it does not answer or `stop` is set), then whether it offers
// the user a printer; the printer object is made when there is none (Qt asks the print system for
// its default printer) and takes the setup's printer, paper and orientation where the print system
// still has that printer. Its `why` says why there is nothing to print on: the print service does
// not run or answer, no printer is set up, or the print system lets the user print on none of its
// printers (naming them); "" when the dialog can show.
struct SReadyPrinter {
    std::shared_ptr<QPrinter> printer;  // the printer object, made or kept
    std::string why;
    bool stopped = false;  // `stop` was set: nothing is to be told
};
SReadyPrinter ReadyPrinter(std::shared_ptr<QPrinter> printer, const PageSetup& setup, CQuestionStop& stop);

// What the print system says about printing the document's paper on the printer chosen in the print
// dialog, before any job is sent. The paper is looked up in the printer's own list: a printer that
// does not offer it is refused, naming the paper, the printer and the papers it offers. The queue is
// asked how it stands: one removed, closed to the user or taking no jobs is refused with the cause;
// one that has stopped brings a question for the user.
struct SQueueCheck {
    std::string why;                 // "" when the pages may go
    std::optional<QPageSize> paper;  // the printer's own page size of the paper
    std::string stoppedQuestion;     // the queue has stopped: whether to print all the same
    bool stopped = false;            // `stop` was set
};
SQueueCheck CheckQueue(const std::string& queue, const PageSetup& setup, CQuestionStop& stop);

// Hands the job's file to the queue. A job the print system refuses is told with its answer, or as a
// queue removed, or closed to the user, since it was asked.
struct SHandOver {
    std::string why;                // "" when the print system took the job
    std::optional<SHandedJob> job;  // the job taken, to follow
    bool stopped = false;           // `stop` was set
};
SHandOver HandOverJob(const std::string& queue, const std::string& file,
                      const std::vector<JobOption>& options, bool waitingAccepted, CQuestionStop& stop);

// Puts a setup's printer, paper and orientation on a printer: the printer's own paper of that name
// and size, else one of that size. The printer's name is only set to one in `offered`; Qt asks the
// print system about a printer whose name it is given.
void ApplySetup(const PageSetup& setup, QPrinter& printer, const std::vector<std::string>& offered = {});

// --- On the user-interface thread: no question to the print system. -----------------------------

// Reads printer, paper (its name and size) and orientation back; without a valid page size the
// paper stays the setup's current one.
PageSetup SetupFromPrinter(const QPrinter& printer, const PageSetup& current);
// The setup chosen in the page setup dialog on `printer`: "" when the pages can be laid out on its
// paper (PaperTakesPages); else why not, naming the paper, and `printer` takes `earlier` back.
std::string AcceptSetup(QPrinter& printer, const PageSetup& earlier, PageSetup& chosen);
// The size of a page size in 0.1 mm, as Qt gives it (portrait for a standard size).
PaperSize SizeOf(const QPageSize& pageSize);
// The paper as the user reads it: "A2" (420 x 594 mm).
std::string PaperText(const PageSetup& setup);
// The pages of the document the printer's page range names (all when none is set), first and last.
std::pair<int, int> PageRange(const QPrinter& printer, int pageCount);

// Paints the pages of `range` into the PDF file at `path` (a new file: one already there is not
// written), each page whole from the sheet's corner on a sheet of the document's paper and
// orientation: the data of a print job. "" when written; else why not, naming the file.
std::string PaintJobFile(const PrintDocument& document, const QtFontFaces& fonts, std::pair<int, int> range,
                         const std::string& path);

// The options a job of the printer's dialog asks the print system for: its paper, copies, collation,
// sides and orientation, and what the dialog set for the print system itself.
std::vector<JobOption> JobOptions(const QPrinter& printer, const QPageSize& paper, Orientation orientation);

}  // namespace printengine
