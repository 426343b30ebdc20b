// The program's desktop side of printing, printer setup and PDF export (document/doc_output.h): the
// PDF save dialog and the message box; the printer is qt_page_printer.h.
#pragma once

#include <QPointer>
#include <optional>
#include <string>

#include "document/doc_output.h"
#include "platform/registry/settings_hive.h"

class QWidget;

// The program's PDF save dialog (title "Save As PDF File", asks before replacing a file). What the
// dialog remembers between runs (its folder, recent folders and view) is kept as the user value
// kStateValue, written when the user chooses a file; a session that saves nothing keeps none. The
// PDF's write counts as under way from the user's confirmation on (SChosenPdf).
class CQtPdfSaveDialog : public IPdfSaveDialog {
public:
    static constexpr const char* kStateValue = "PdfDialogState";

    // `userHive` must outlive this object.
    CQtPdfSaveDialog(QWidget* parent, settings::Hive& userHive) : m_parent(parent), m_hive(userHive) {}
    std::optional<SChosenPdf> AskPdfPath(const std::string& proposedName) override;

private:
    QWidget* m_parent;
    settings::Hive& m_hive;
};

// The program's message box: one OK button, the offer to cancel a print job or to save the pages as PDF;
// news in the main window's status bar.
class CQtOutputMessages : public IOutputMessages {
public:
    // News goes to the status bar of `mainWindow` while it lives (null: nowhere).
    explicit CQtOutputMessages(QWidget* mainWindow = nullptr) : m_mainWindow(mainWindow) {}
    void ShowError(const std::string& text) override;
    // "Cancel the job" or "Keep it", which dismissing the box answers.
    bool OfferToCancel(const std::string& text) override;
    // "Create PDF..." or "Close", which dismissing the box answers.
    bool OfferPdf(const std::string& text) override;
    // In the status bar until other news replaces it.
    void ShowNews(const std::string& text) override;

private:
    QPointer<QWidget> m_mainWindow;
};

// Asks the user, in the program's message box, whether to print on a queue that has stopped: "Print"
// or "Cancel", which dismissing the box answers.
bool AskPrintOnStoppedQueue(const std::string& question);
