// CQtPagePrinter: the program's printer (document/doc_output.h) on the desktop's print system.
#pragma once

#include <QObject>
#include <QPrinter>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document/doc_output.h"
#include "platform/printengine/qt/page_printer.h"
#include "platform/printengine/qt/print_queue.h"
#include "platform/printengine/qt/print_worker.h"

// Prints pages on the desktop's printers through the preview's renderer, and sets the printer up,
// through the dialogs given (the program's QtPrintDialogs, a test's stand-in), without the
// user-interface thread waiting on the print system: a CPrintSystemWorker asks it, the dialogs show
// once it has answered, the pages are painted into a file of the print's own and handed over off the
// thread. The printer object is made on first use and kept, so the next print starts from the
// printer chosen last. A job handed to a queue is followed in the background (CJobWatch) for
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
    void PrintWithDialog(Pages pages, Failed failed) override;
    void RunPrinterSetup(const printengine::PageSetup& current, SetupChosen chosen, Failed failed) override;

    // A print or printer setup is under way: the print system is asked, or its dialog shows.
    bool Busy() const { return m_busy; }
    // Gives up every question to the print system and every job followed, and starts none after.
    void Stop();

private:
    struct SPrint;  // one print under way
    void ShowPrintDialog(const std::shared_ptr<SPrint>& print, const printengine::SReadyPrinter& ready);
    void PrintOnCheckedQueue(const std::shared_ptr<SPrint>& print, const printengine::SQueueCheck& check);
    void HandedOver(const std::shared_ptr<SPrint>& print, const printengine::SHandOver& handOver);
    void Follow(const printengine::SHandedJob& job, const Failed& failed);
    void Cancel(const printengine::SHandedJob& job, const Failed& failed);
    // The print or setup under way has ended.
    void End();

    const printengine::QtFontFaces& m_faces;
    printengine::PrintDialogs& m_dialogs;
    std::shared_ptr<QPrinter> m_printer;  // made by the worker, used here while no question is out
    std::unique_ptr<QObject> m_context;   // what answers and outcomes are posted to; outlives the askers
    std::unique_ptr<printengine::CPrintSystemWorker> m_worker;
    std::vector<std::unique_ptr<printengine::CPrintSystemWorker>> m_cancels;  // one per job cancelled
    std::vector<std::unique_ptr<printengine::CJobWatch>> m_watches;
    std::unique_ptr<QTemporaryDir> m_jobFolder;  // the file of the job being handed over
    bool m_busy = false;
    bool m_stopped = false;
};
