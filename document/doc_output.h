// What the document's printing, printer setup and PDF export need from the desktop: the print and
// printer setup dialogs with the printer behind them, the PDF save dialog and the messages. The
// document holds no widget, so the program hands in its own (document/view/view_output.h) and tests
// answer them. Also the file name the PDF save dialog proposes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/printengine/print_result.h"

namespace printengine {
class PrintDocument;
}
namespace shell {
class ShellOpener;
}

// Prints pages and sets up the printer through the desktop's dialogs.
class IPagePrinter {
public:
    // A job handed to the print system that does not print: why, in a sentence for the user. Called on
    // the user-interface thread, while the printer lives.
    using FailedLater = std::function<void(const std::string& cause)>;

    virtual ~IPagePrinter() = default;
    // Every page through the print dialog. A job the print system takes is followed for a while
    // after it has been handed over, and `failedLater` told when it does not print.
    virtual printengine::PrintResult PrintWithDialog(const printengine::PrintDocument& pages,
                                                     FailedLater failedLater) = 0;
    // The printer setup dialog; when the user confirms, the pages take the chosen setup (kPrinted). It
    // fails with its cause when there is no printer to set up.
    virtual printengine::PrintResult RunPrinterSetup(printengine::PrintDocument& pages) = 0;
};

// Asks where to save the PDF; nothing when the user cancelled.
class IPdfSaveDialog {
public:
    virtual ~IPdfSaveDialog() = default;
    virtual std::optional<std::string> AskPdfPath(const std::string& proposedName) = 0;
};

// Tells the user that something failed.
class IOutputMessages {
public:
    virtual ~IOutputMessages() = default;
    virtual void ShowError(const std::string& text) = 0;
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
