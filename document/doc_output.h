// What the document's printing, printer setup and PDF export need from the desktop: the print and
// printer setup dialogs with the printer behind them, the PDF save dialog and the messages. The
// document holds no widget, so the program hands in its own (document/view/view_output.h) and tests
// answer them. Also the file name the PDF save dialog proposes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/paths/writes_under_way.h"
#include "platform/printengine/page_setup.h"

namespace printengine {
class PrintDocument;
}
namespace shell {
class ShellOpener;
}

// Prints pages and sets up the printer through the desktop's dialogs. The print system is asked off
// the user-interface thread: each operation returns at once, its dialog shows once the print system
// has answered, and what comes of it is told later on the user-interface thread, while the printer
// lives. A print or printer setup still under way takes no second one.
class IPagePrinter {
public:
    // Why a print or setup failed, in a sentence for the user. `cancel`, when given, cancels the job the
    // failure is about (one the print system holds or has stopped: it stays in the queue otherwise).
    using Failed = std::function<void(const std::string& cause, const std::function<void()>& cancel)>;
    // The pages as they are now: asked for when the print dialog has been answered (the pages may have
    // been built anew while the print system was asked); null when there are none.
    using Pages = std::function<const printengine::PrintDocument*()>;
    // What the print system is to name the job of the pages chosen (first and last): what they hold, in
    // at most 255 bytes.
    using JobName = std::function<std::string(std::pair<int, int> pages)>;
    // The setup the user confirmed.
    using SetupChosen = std::function<void(const printengine::PageSetup& setup)>;
    // What a print tells, each when it comes; any may be empty.
    struct SPrintTold {
        // Why the pages could not be printed, at once or later.
        Failed failed;
        // Why there is nothing to print on (the print service does not run, answer or let the user in;
        // no printer for the user), instead of `failed`: the pages can still be saved as PDF.
        std::function<void(const std::string& why)> nothingToPrintOn;
        // The print system took the job: a sentence naming the printer and the job's number.
        std::function<void(const std::string& news)> handedOver;
    };

    virtual ~IPagePrinter() = default;
    // Every page through the print dialog, as a job named `name`. A job the print system takes is
    // followed for a while after it has been handed over; `told` hears how the print went, at once
    // or later.
    virtual void PrintWithDialog(Pages pages, JobName name, SPrintTold told) = 0;
    // The printer setup dialog, starting from `current` (from the printer's default paper where the
    // paper was never chosen: `paperChosen` false), also where no printer can be asked (it then
    // offers the common papers); `chosen` gets the setup the user confirmed, `failed` why the chosen
    // paper cannot take the pages.
    virtual void RunPrinterSetup(const printengine::PageSetup& current, bool paperChosen, SetupChosen chosen,
                                 Failed failed) = 0;
};

// Where the user chose to save the PDF. A confirmed PDF is a write under way from the user's
// confirmation until its file is in place, with whatever the dialog writes of its own on the way (its
// remembered state): a quit that comes meanwhile lets all of it end. `confirmed` holds that write from
// the moment the dialog took the answer (null where nothing needs holding before the PDF's own write).
struct SChosenPdf {
    std::string path;
    std::unique_ptr<paths::CWriteUnderWay> confirmed;
};

// Asks where to save the PDF; nothing when the user cancelled.
class IPdfSaveDialog {
public:
    virtual ~IPdfSaveDialog() = default;
    virtual std::optional<SChosenPdf> AskPdfPath(const std::string& proposedName) = 0;
};

// Tells the user that something failed.
class IOutputMessages {
public:
    virtual ~IOutputMessages() = default;
    virtual void ShowError(const std::string& text) = 0;
    // Tells a failure that left a print job waiting in its queue and asks whether to cancel it: true
    // to cancel, false to keep it (also when the question is dismissed).
    virtual bool OfferToCancel(const std::string& text) = 0;
    // Tells why nothing can be printed and offers to save the pages as PDF instead: true to save them,
    // false (also when the question is dismissed) not.
    virtual bool OfferPdf(const std::string& text) = 0;
    // Tells news that asks for no answer where the user sees it in passing (the status bar).
    virtual void ShowNews(const std::string& text) = 0;
};

// The desktop side of the document's output; each pointer must outlive its use. Without a printer
// nothing prints, without a dialog no PDF is written.
struct SDocumentOutput {
    IPagePrinter* printer = nullptr;
    IPdfSaveDialog* pdfDialog = nullptr;
    IOutputMessages* messages = nullptr;
    shell::ShellOpener* shell = nullptr;  // opens the written PDF; null: the process's opener
    // The creation date written into a PDF; the system clock when empty.
    std::function<std::chrono::system_clock::time_point()> pdfClock;
};

// Removes control characters and < > " | : / \, keeps at most 255 bytes with the ".pdf" ending (cut
// on a character boundary); an empty name becomes "Data sheet.pdf".
std::string SafePdfFileName(const std::string& stem);
// The chosen path with ".pdf" appended unless it already ends so (any letter case).
std::string WithPdfEnding(const std::string& path);
