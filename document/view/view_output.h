// The program's desktop side of printing, printer setup and PDF export (document/doc_output.h): the
// printer with the print and setup dialogs, the PDF save dialog and the message box.
#pragma once

#include <QObject>
#include <QPrinter>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/doc_output.h"
#include "platform/printengine/qt/page_printer.h"
#include "platform/printengine/qt/print_queue.h"
#include "platform/registry/settings_hive.h"

class QWidget;

// The program's PDF save dialog (title "Save As PDF File", asks before replacing a file). What the
// dialog remembers between runs (its folder, recent folders and view) is kept as the user value
// kStateValue, written when the user chooses a file; a session that saves nothing keeps none.
class CQtPdfSaveDialog : public IPdfSaveDialog {
public:
    static constexpr const char* kStateValue = "PdfDialogState";

    // `userHive` must outlive this object.
    CQtPdfSaveDialog(QWidget* parent, settings::Hive& userHive) : m_parent(parent), m_hive(userHive) {}
    std::optional<std::string> AskPdfPath(const std::string& proposedName) override;

private:
    QWidget* m_parent;
    settings::Hive& m_hive;
};

// The program's message box, one OK button.
class CQtOutputMessages : public IOutputMessages {
public:
    void ShowError(const std::string& text) override;
};

// Asks the user, in the program's message box, whether to print on a queue that has stopped: "Print"
// or "Cancel", which dismissing the box answers.
bool AskPrintOnStoppedQueue(const std::string& question);

// Prints pages on a QPrinter through the preview's renderer, asking through the dialogs given (the
// program's QtPrintDialogs, a test's stand-in). The printer is made on first use and kept, so the
// next print starts from the printer chosen last. A job handed to a queue is followed in the
// background (CJobWatch) for kFollowLimit; ending the printer ends every watch at once.
class CQtPagePrinter : public IPagePrinter {
public:
    static constexpr std::chrono::milliseconds kFollowPoll{500};
    static constexpr std::chrono::minutes kFollowLimit{10};

    // Both must outlive this object.
    CQtPagePrinter(const printengine::QtFontFaces& faces, printengine::PrintDialogs& dialogs);
    ~CQtPagePrinter() override;
    CQtPagePrinter(const CQtPagePrinter&) = delete;
    CQtPagePrinter& operator=(const CQtPagePrinter&) = delete;
    printengine::PrintResult PrintWithDialog(const printengine::PrintDocument& pages,
                                             FailedLater failedLater) override;
    printengine::PrintResult RunPrinterSetup(printengine::PrintDocument& pages) override;

private:
    QPrinter& Printer();

    const printengine::QtFontFaces& m_faces;
    printengine::PrintDialogs& m_dialogs;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QObject> m_context;  // what the watches' outcomes are posted to; outlives them
    std::vector<std::unique_ptr<printengine::CJobWatch>> m_watches;
};
