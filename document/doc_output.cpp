// The document's printing, printer setup and PDF export. Every page the user sees lives in the
// print-engine document m_hVpeDoc, so printing and the PDF hand that same document on; the printer
// setup the user confirms is kept as bytes under the user's application key and given to every
// fresh print-engine document before its pages are built.
#include "document/doc_output.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "document/zephra_doc.h"
#include "platform/paths/ascii_text.h"
#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/shell/shell_open.h"
#include "vehicles/library/data_base.h"

namespace {

constexpr const char* kPrinterSetupValue = "PrinterSetup";  // the setup's bytes, user value
constexpr const char* kPdfTitle = "Zephra 3";               // title and author of every PDF
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::size_t kMaxJobNameBytes = 255;  // the longest name the print system takes
constexpr std::string_view kPdfEnding = ".pdf";

bool IsForbiddenInName(unsigned char c) {
    return (c >= 1 && c <= 31) || c == '<' || c == '>' || c == '"' || c == '|' || c == ':' || c == '/' ||
           c == '\\';
}

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
std::string CutOnCharacter(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// What the print system names the job of the sheets chosen, by what they hold: "Zephra: A320-200,
// General page", "Zephra: A320-200, B737-800, Compare Aircraft page", "Zephra: A320-200, General, Doors
// and Service points pages"; cut to what the print system takes.
std::string JobNameOf(const CZephraDoc& doc, std::pair<int, int> sheets, int sheetCount) {
    std::string name = "Zephra: ";
    const std::vector<std::shared_ptr<CSODefDataBase>> shown = doc.GetSelectedObjects();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        name += (i == 0 ? "" : ", ") + shown[i]->m_objectInfo.Name;
    }
    std::vector<std::string> pages;
    for (int sheet = std::max(1, sheets.first); sheet <= std::min(sheets.second, sheetCount); ++sheet) {
        const SBuiltPage* page = doc.BuiltPageOfSheet(sheet);
        if (page != nullptr && (pages.empty() || pages.back() != page->name)) {
            pages.push_back(page->name);
        }
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        name += (i == 0 ? ", " : i + 1 == pages.size() ? " and " : ", ") + pages[i];
    }
    return CutOnCharacter(pages.empty() ? name : name + (pages.size() == 1 ? " page" : " pages"),
                          kMaxJobNameBytes);
}

}  // namespace

std::string SafePdfFileName(const std::string& stem) {
    std::string clean;
    for (const char c : stem) {
        if (!IsForbiddenInName(static_cast<unsigned char>(c))) {
            clean.push_back(c);
        }
    }
    if (clean.empty()) {
        clean = "Data sheet";
    }
    return CutOnCharacter(clean, kMaxFileNameBytes - kPdfEnding.size()) + std::string(kPdfEnding);
}

std::string WithPdfEnding(const std::string& path) {
    if (path.size() >= kPdfEnding.size() &&
        paths::EqualsIgnoringAsciiCase(std::string_view(path).substr(path.size() - kPdfEnding.size()),
                                       kPdfEnding)) {
        return path;
    }
    return path + std::string(kPdfEnding);
}

void CZephraDoc::SetOutput(SDocumentOutput output) {
    m_output = std::move(output);
}

void CZephraDoc::OnFilePrint() {
    if (m_hVpeDoc == nullptr || m_output.printer == nullptr) {
        return;
    }
    // A failure is told when it comes: once the print system has answered, or when it gives up the job
    // later; a job left waiting in its queue is offered to be cancelled.
    IOutputMessages* messages = m_output.messages;
    IPagePrinter::SPrintTold told;
    told.failed = [messages](const std::string& cause, const std::function<void()>& cancel) {
        if (messages == nullptr) {
            return;
        }
        // A job the print system holds or has stopped has not failed: it waits in its queue, and its
        // message says so.
        if (!cancel) {
            messages->ShowError("The pages could not be printed:\n" + cause);
        } else if (messages->OfferToCancel(cause + "\nCancel the print job? Otherwise it stays in the "
                                                   "printer's queue.")) {
            cancel();
        }
    };
    // With nothing to print on, the pages can still be saved.
    told.nothingToPrintOn = [this, messages](const std::string& why) {
        if (messages != nullptr &&
            messages->OfferPdf("The pages could not be printed:\n" + why +
                               "\nThey can be saved as a PDF file with \"Create PDF...\" instead.")) {
            CreatePdf();
        }
    };
    told.handedOver = [messages](const std::string& news) {
        if (messages != nullptr) {
            messages->ShowNews(news);
        }
    };
    m_output.printer->PrintWithDialog([this] { return m_hVpeDoc; },
                                      [this](std::pair<int, int> sheets) {
                                          return JobNameOf(*this, sheets,
                                                           m_hVpeDoc != nullptr ? m_hVpeDoc->PageCount() : 0);
                                      },
                                      std::move(told));
}

void CZephraDoc::OnFilePrintSetup() {
    if (m_hVpeDoc == nullptr || m_output.printer == nullptr) {
        return;
    }
    // A paper was chosen once a setup is stored that the pages take; else the pages are on the default
    // paper, and the dialog starts on the printer's.
    settings::Bytes stored;
    const bool paperChosen =
        m_settingsKey.ReadBytes(kPrinterSetupValue, stored) == settings::Result::kOk &&
        printengine::SetupFromBytes(
            std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()))
            .has_value();
    IOutputMessages* messages = m_output.messages;
    m_output.printer->RunPrinterSetup(
        m_hVpeDoc->GetPageSetup(), paperChosen,
        [this](const printengine::PageSetup& setup) {
            if (m_hVpeDoc == nullptr) {
                return;
            }
            // A setup that cannot be stored leaves the stored one (the hive tells the failed write); the
            // pages are rebuilt all the same.
            m_hVpeDoc->SetPageSetup(setup);
            SavePrinterSetup();
            UpdateAllViews(HINT_PRINTER_SETUP_CHANGED);
        },
        [messages](const std::string& cause, const std::function<void()>&) {
            if (messages != nullptr) {
                messages->ShowError("The printer could not be set up:\n" + cause);
            }
        });
}

bool CZephraDoc::SavePrinterSetup() {
    if (m_hVpeDoc == nullptr) {
        return false;
    }
    const std::string bytes = m_hVpeDoc->SaveSetupBytes();
    return m_settingsKey.WriteBytes(kPrinterSetupValue, settings::Bytes(bytes.begin(), bytes.end())) ==
           settings::Result::kOk;
}

bool CZephraDoc::LoadPrinterSetup() {
    settings::Bytes bytes;
    if (m_hVpeDoc == nullptr || m_settingsKey.ReadBytes(kPrinterSetupValue, bytes) != settings::Result::kOk) {
        return false;
    }
    return m_hVpeDoc->LoadSetupBytes(std::string(bytes.begin(), bytes.end()));
}

bool CZephraDoc::CreatePdf() {
    if (m_hVpeDoc == nullptr || m_output.pdfDialog == nullptr) {
        return false;
    }
    const std::string proposed = m_nMode == MODE_COMPARE ? std::string("Aircraft comparison.pdf")
                                                         : SafePdfFileName(GetFirstDesignation());
    std::optional<SChosenPdf> chosen = m_output.pdfDialog->AskPdfPath(proposed);
    if (!chosen || chosen->path.empty()) {
        return false;
    }
    // The shell opens what was written, so the file always carries the PDF ending.
    const std::string path = WithPdfEnding(chosen->path);
    printengine::PdfInfo info;
    info.title = kPdfTitle;
    info.author = kPdfTitle;
    info.clock = m_output.pdfClock;
    const printengine::PdfResult result = printengine::WritePdf(*m_hVpeDoc, path, info);
    // What the user confirmed is written, or failed: a quit waits no longer, and never for an answer to
    // the messages below.
    chosen->confirmed.reset();
    IOutputMessages* messages = m_output.messages;
    if (!result.ok) {
        if (messages != nullptr) {
            messages->ShowError("The PDF file could not be written:\n" + result.error);
        }
        return false;
    }
    shell::ShellOpener& opener = m_output.shell != nullptr ? *m_output.shell : shell::GetShellOpener();
    opener.AllowFile(path);
    // The desktop's viewer may tell seconds later that it cannot show the file.
    const auto tell = [messages, path](const std::string& why) {
        if (messages != nullptr) {
            messages->ShowError("The PDF file was saved but can not be opened:\n" + path + "\n\n" + why);
        }
    };
    if (std::string why; opener.Open(path, &why, tell) != shell::OpenResult::kOpened) {
        tell(why);
    }
    return true;
}
