#include "document/view/qt_page_printer.h"

#include <QDir>
#include <cstdio>
#include <functional>
#include <utility>

// What a print keeps from one step to the next.
struct CQtPagePrinter::SPrint {
    Pages pages;
    JobName name;
    SPrintTold told;
    printengine::PageSetup setup;  // of the pages when the print was asked for
    printengine::SPrintChoice choice;
    std::string jobName;  // of the pages chosen
    std::string file;     // the job's pages, painted
};

CQtPagePrinter::CQtPagePrinter(const printengine::QtFontFaces& faces, printengine::PrintDialogs& dialogs)
    : m_faces(faces),
      m_dialogs(dialogs),
      m_context(std::make_unique<QObject>()),
      m_worker(std::make_unique<printengine::CPrintSystemWorker>(m_context.get())) {}

// The questions and watches end first, at once; what they posted and nobody took goes with the
// context.
CQtPagePrinter::~CQtPagePrinter() {
    Stop();
    m_watches.clear();
    m_cancels.clear();
    m_offerWorker.reset();
    m_givenUp.clear();
    m_worker.reset();
    m_jobFolder.reset();
}

void CQtPagePrinter::Stop() {
    m_stopped = true;
    m_worker->Stop();
    if (m_offerWorker) {
        m_offerWorker->Stop();
    }
    for (const auto& cancel : m_cancels) {
        cancel->Stop();
    }
    for (const auto& watch : m_watches) {
        watch->Stop();
    }
}

void CQtPagePrinter::End(const Failed& failed, const std::string& why) {
    if (!why.empty() && failed) {
        failed(why, {});
    }
    m_busy = false;
}

void CQtPagePrinter::AskOffer(const std::string& printer,
                              std::function<void(const printengine::SPrinterOffer&)> answer) {
    if (m_stopped) {
        return;
    }
    std::erase_if(m_givenUp, [](const auto& worker) { return worker->QuestionEnded(); });
    EndOfferQuestion();
    if (!m_offerWorker) {
        m_offerWorker = std::make_unique<printengine::CPrintSystemWorker>(m_context.get());
    }
    m_offerWorker->Ask<printengine::SPrinterOffer>(
        [printer](printengine::CQuestionStop& stop) { return printengine::AskPrinterOffer(printer, &stop); },
        std::move(answer));
}

void CQtPagePrinter::EndOfferQuestion() {
    if (m_offerWorker && m_offerWorker->Asking()) {
        m_offerWorker->Stop();
        m_givenUp.push_back(std::move(m_offerWorker));
    }
}

void CQtPagePrinter::PrintWithDialog(Pages pages, JobName name, SPrintTold told) {
    const printengine::PrintDocument* shown = pages ? pages() : nullptr;
    if (m_busy || m_stopped || shown == nullptr) {
        return;
    }
    auto print = std::make_shared<SPrint>();
    print->pages = std::move(pages);
    print->name = std::move(name);
    print->told = std::move(told);
    print->setup = shown->GetPageSetup();
    const std::string preferred = !print->setup.printer.empty() ? print->setup.printer : m_lastPrinter;
    m_busy = m_worker->Ask<printengine::SReadyDialog>(
        [preferred](printengine::CQuestionStop& stop) { return printengine::ReadyDialog(preferred, stop); },
        [this, print](const printengine::SReadyDialog& ready) { ShowPrintDialog(print, ready); });
}

void CQtPagePrinter::ShowPrintDialog(const std::shared_ptr<SPrint>& print,
                                     const printengine::SReadyDialog& ready) {
    if (!ready.why.empty()) {
        // Nothing to print on: told as such where the document listens for it (the pages can still be
        // saved), the print under way until that is answered.
        if (print->told.nothingToPrintOn) {
            print->told.nothingToPrintOn(ready.why);
            End();
        } else {
            End(print->told.failed, ready.why);
        }
        return;
    }
    const printengine::PrintDocument* shown = print->pages();
    if (ready.stopped || shown == nullptr) {
        End();
        return;
    }
    const std::optional<printengine::SPrintChoice> choice =
        m_dialogs.AskPrint(ready.start, shown->PageCount(), std::bind_front(&CQtPagePrinter::AskOffer, this));
    EndOfferQuestion();
    if (!choice || m_stopped) {
        End();
        return;
    }
    print->choice = *choice;
    m_lastPrinter = choice->printer;
    // Painted now, while these are the pages the dialog offered: the pages may be built anew while the
    // print system is asked. Into a folder of the print's own, which goes once the job is handed over.
    m_jobFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zephra-print-XXXXXX");
    const printengine::PrintDocument* pages = print->pages();
    std::string why;
    if (!m_jobFolder->isValid()) {
        why = "The pages could not be written for the printer: no folder could be made in " +
              QDir::tempPath().toStdString() + ": " + m_jobFolder->errorString().toStdString();
    } else if (pages == nullptr) {
        why = "The pages are no longer there to print.";
    } else {
        print->file = m_jobFolder->filePath(QStringLiteral("pages.pdf")).toStdString();
        print->jobName = print->name ? print->name(choice->pages) : std::string("Zephra");
        why = printengine::PaintJobFile(*pages, m_faces, choice->pages, print->jobName, print->file);
    }
    if (!why.empty()) {
        m_jobFolder.reset();
        End(print->told.failed, why);
        return;
    }
    print->setup = pages->GetPageSetup();
    m_worker->Ask<printengine::SQueueCheck>(
        [queue = choice->printer, setup = print->setup](printengine::CQuestionStop& stop) {
            return printengine::CheckQueue(queue, setup, stop);
        },
        [this, print](const printengine::SQueueCheck& check) { PrintOnCheckedQueue(print, check); });
}

void CQtPagePrinter::PrintOnCheckedQueue(const std::shared_ptr<SPrint>& print,
                                         const printengine::SQueueCheck& check) {
    if (!check.why.empty() || check.stopped) {
        m_jobFolder.reset();
        End(print->told.failed, check.why);
        return;
    }
    // Where the queue has stopped, the pages would wait in it: only when the user says so.
    const bool waitingAccepted = !check.stoppedQuestion.empty();
    if (waitingAccepted && (!m_dialogs.AskPrintOnStoppedQueue(check.stoppedQuestion) || m_stopped)) {
        m_jobFolder.reset();
        End();
        return;
    }
    m_worker->Ask<printengine::SHandOver>(
        [queue = print->choice.printer, file = print->file, name = print->jobName,
         options = printengine::JobOptions(print->choice, check.media),
         waitingAccepted](printengine::CQuestionStop& stop) {
            return printengine::HandOverJob(queue, file, name, options, waitingAccepted, stop);
        },
        [this, print](const printengine::SHandOver& handOver) { HandedOver(print, handOver); });
}

void CQtPagePrinter::HandedOver(const std::shared_ptr<SPrint>& print,
                                const printengine::SHandOver& handOver) {
    m_jobFolder.reset();
    if (handOver.job) {
        if (print->told.handedOver) {
            print->told.handedOver("The pages went to the printer \"" + handOver.job->queue +
                                   "\" as print job " + std::to_string(handOver.job->id) + ".");
        }
        Follow(*handOver.job, print->told.failed);
    }
    End(print->told.failed, handOver.why);
}

void CQtPagePrinter::Follow(const printengine::SHandedJob& job, const Failed& failed) {
    std::erase_if(m_watches, [](const auto& watch) { return watch->Ended(); });
    QObject* context = m_context.get();
    // Told on this thread; a job left waiting in its queue comes with the offer to cancel it.
    auto tell = [this, context, failed](const printengine::SJobTrouble& trouble) {
        QMetaObject::invokeMethod(
            context,
            [this, failed, trouble] {
                if (!failed) {
                    return;
                }
                if (trouble.waits) {
                    failed(trouble.text, [this, failed, job = trouble.job] { Cancel(job, failed); });
                } else {
                    failed(trouble.text, {});
                }
            },
            Qt::QueuedConnection);
    };
    auto log = [](const std::string& line) { std::fprintf(stderr, "zephra: %s\n", line.c_str()); };
    m_watches.push_back(std::make_unique<printengine::CJobWatch>(job, kFollowPoll, kFollowLimit,
                                                                 std::move(tell), std::move(log)));
}

void CQtPagePrinter::Cancel(const printengine::SHandedJob& job, const Failed& failed) {
    if (m_stopped) {
        return;
    }
    std::erase_if(m_cancels, [](const auto& cancel) { return !cancel->Asking(); });
    auto cancel = std::make_unique<printengine::CPrintSystemWorker>(m_context.get());
    cancel->Ask<std::string>(
        [job](printengine::CQuestionStop& stop) { return printengine::CancelJob(job.queue, job.id, &stop); },
        [job, failed](const std::string& why) {
            if (why.empty()) {
                std::fprintf(stderr, "zephra: print job %d on the printer \"%s\" cancelled\n", job.id,
                             job.queue.c_str());
            } else if (failed) {
                failed("The print job " + std::to_string(job.id) + " on the printer \"" + job.queue +
                           "\" could not be cancelled: " + why,
                       {});
            }
        });
    m_cancels.push_back(std::move(cancel));
}

void CQtPagePrinter::RunPrinterSetup(const printengine::PageSetup& current, bool paperChosen,
                                     SetupChosen chosen, Failed failed) {
    if (m_busy || m_stopped) {
        return;
    }
    const std::string preferred = !current.printer.empty() ? current.printer : m_lastPrinter;
    m_busy = m_worker->Ask<printengine::SReadyDialog>(
        [preferred](printengine::CQuestionStop& stop) { return printengine::ReadyDialog(preferred, stop); },
        [this, current, paperChosen, chosen = std::move(chosen),
         failed = std::move(failed)](const printengine::SReadyDialog& ready) {
            ShowSetupDialog(current, paperChosen, chosen, failed, ready);
        });
}

void CQtPagePrinter::ShowSetupDialog(const printengine::PageSetup& current, bool paperChosen,
                                     const SetupChosen& chosen, const Failed& failed,
                                     const printengine::SReadyDialog& ready) {
    if (ready.stopped) {
        End();
        return;
    }
    // Without a printer to ask (no print service, no printer for the user) the paper of the pages and
    // PDFs is still chosen: the dialog says why no printer is asked and offers the common papers.
    printengine::SDialogStart start = ready.start;
    if (!ready.why.empty()) {
        start = printengine::SDialogStart{};
        start.noPrinter = ready.why;
    }
    const std::optional<printengine::SSetupChoice> choice =
        m_dialogs.AskSetup(start, current, paperChosen, std::bind_front(&CQtPagePrinter::AskOffer, this));
    EndOfferQuestion();
    if (!choice || m_stopped) {
        End();
        return;
    }
    if (const std::string why = printengine::AcceptSetup(*choice, current); !why.empty()) {
        End(failed, why);
        return;
    }
    chosen(choice->setup);
    End();
}
