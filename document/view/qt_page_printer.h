// CQtPagePrinter: the program's printer (document/doc_output.h) on the desktop's print system.
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document/doc_output.h"
#include "platform/printengine/qt/job_watch.h"
#include "platform/printengine/qt/page_printer.h"
#include "platform/printengine/qt/print_queue.h"
#include "platform/printengine/qt/print_worker.h"

// Prints pages on the desktop's printers through the preview's renderer, and sets the printer up,
// through the dialogs given (the program's OwnPrintDialogs, a test's stand-in), without the
// user-interface thread waiting on the print system: a CPrintSystemWorker asks it, the dialogs show
// once it has named its printers and ask what the printer chosen offers on a worker of their own, the
// pages are painted into a file of the print's own and handed over off the thread, and the job
// handed over is told with its printer and number. Where the print system has no printer to offer (or
// does not run), a print is refused naming why, and the printer setup shows all the same, offering the
// common papers for the pages and PDFs. The next print starts on the printer of the setup, else on the
// one chosen last. A job handed to a queue is followed in the background (CJobWatch) for
// kFollowLimit. Stop() (a quit) gives up every question and watch at once; ending the printer does
// too.
class CQtPagePrinter : public IPagePrinter {
public:
    static constexpr std::chrono::milliseconds kFollowPoll{500};
    static constexpr std::chrono::minutes kFollowLimit{10};

    // Both must outlive this object.
    CQtPagePrinter(const printengine::QtFontFaces& faces, printengine::PrintDialogs& dialogs);
    ~CQtPagePrinter() override;
    CQtPagePrinter(const CQtPagePrinter&) = delete;
    CQtPagePrinter& operator=(const CQtPagePrinter&) = delete;
    void PrintWithDialog(Pages pages, JobName name, SPrintTold told) override;
    void RunPrinterSetup(const printengine::PageSetup& current, bool paperChosen, SetupChosen chosen,
                         Failed failed) override;

    // A print or printer setup is under way: the print system is asked, its dialog shows, or the
    // message that ends it shows.
    bool Busy() const { return m_busy; }
    // Gives up every question to the print system and every job followed, and starts none after.
    void Stop();

private:
    struct SPrint;  // one print under way
    void ShowPrintDialog(const std::shared_ptr<SPrint>& print, const printengine::SReadyDialog& ready);
    void PrintOnCheckedQueue(const std::shared_ptr<SPrint>& print, const printengine::SQueueCheck& check);
    void HandedOver(const std::shared_ptr<SPrint>& print, const printengine::SHandOver& handOver);
    void ShowSetupDialog(const printengine::PageSetup& current, bool paperChosen, const SetupChosen& chosen,
                         const Failed& failed, const printengine::SReadyDialog& ready);
    void Follow(const printengine::SHandedJob& job, const Failed& failed);
    void Cancel(const printengine::SHandedJob& job, const Failed& failed);
    // For a dialog that shows: what `printer` offers, asked on the dialog's worker; a question still
    // out about another printer is given up.
    void AskOffer(const std::string& printer, std::function<void(const printengine::SPrinterOffer&)> answer);
    // The dialog has closed: its question still out is given up.
    void EndOfferQuestion();
    // The print or setup under way ends: its failure, when it has one, is told first, so that the
    // command has ended only once its message has been shown and answered.
    void End(const Failed& failed = {}, const std::string& why = {});

    const printengine::QtFontFaces& m_faces;
    printengine::PrintDialogs& m_dialogs;
    std::string m_lastPrinter;           // chosen in the last print dialog
    std::unique_ptr<QObject> m_context;  // what answers and outcomes are posted to; outlives the askers
    std::unique_ptr<printengine::CPrintSystemWorker> m_worker;
    std::unique_ptr<printengine::CPrintSystemWorker> m_offerWorker;           // the dialog's questions
    std::vector<std::unique_ptr<printengine::CPrintSystemWorker>> m_givenUp;  // until their threads end
    std::vector<std::unique_ptr<printengine::CPrintSystemWorker>> m_cancels;  // one per job cancelled
    std::vector<std::unique_ptr<printengine::CJobWatch>> m_watches;
    std::unique_ptr<QTemporaryDir> m_jobFolder;  // the file of the job being handed over
    bool m_busy = false;
    bool m_stopped = false;
};
