// What the print system (CUPS) says about itself, its queues and the jobs handed to it, and the
// hand-over of a job. Every question goes over a connection of its own with bounded waits and gives
// up at once when its stop flag is set: a print system that refuses the connection (not running) is
// answered at once, one that takes it and says nothing is given up on after a few seconds without
// progress. A CJobWatch follows a handed job in the background until it has printed, failed or been
// held, cancelled or stopped.
//
// These questions wait on the print system (print_connection.h): none of them runs on the
// user-interface thread (CPrintSystemWorker asks them off it). Their stop (CQuestionStop) may be null.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/printengine/qt/print_service_answer.h"
#include "platform/printengine/qt/question_stop.h"

namespace printengine {

// A job handed to a queue of the print system.
struct SHandedJob {
    std::string queue;             // the queue's name without an instance
    int id = 0;                    // the print system's id of the job
    bool waitingAccepted = false;  // the user chose to print on a stopped queue: the job may wait
};

// How a queue stands, as the print system tells it.
struct SQueueState {
    bool exists = true;       // false: the print system has no queue of this name (any more)
    bool takesJobs = true;    // false once the queue refuses new jobs (cupsreject)
    bool stopped = false;     // the queue holds its jobs instead of printing them (cupsdisable)
    bool userAllowed = true;  // the user the print system knows this process by may print on it
    std::string message;      // the print system's message about the queue; may be empty
};

// Asks the print system about the queue (its name without an instance, "Plotter" of "Plotter/draft");
// none when it cannot be asked or does not answer the question (`service`, when given, says how it
// took the question). `stop` may be null.
std::optional<SQueueState> AskQueue(const std::string& queue, CQuestionStop* stop,
                                    EPrintService* service = nullptr);

// The user the print system knows this process by.
std::string PrintUser();

// A job option as the print system takes it ("media", "A4").
using JobOption = std::pair<std::string, std::string>;

// How a hand-over ended: the job's id when the print system took it, else why not.
struct SSubmission {
    EPrintService service = EPrintService::kAnswered;
    int id = 0;               // the job's id once taken
    std::string refusal;      // the print system's text when it refused the job (service answered)
    std::string fileProblem;  // the file could not be read
};

// Hands the PDF file to the queue as a job named `title` with the options.
SSubmission SubmitJob(const std::string& queue, const std::string& file, const std::string& title,
                      const std::vector<JobOption>& options, CQuestionStop* stop);

// Cancels the job: "" once the print system has cancelled it, else why not.
std::string CancelJob(const std::string& queue, int id, CQuestionStop* stop);

// What a watch tells about a job that does not print.
struct SJobTrouble {
    std::string text;    // a sentence for the user, naming the job and the printer
    bool waits = false;  // the job stays in the queue (held, stopped): it can be cancelled
    SHandedJob job;      // the job it is about
};

// Follows a handed job on a thread of its own, asking the print system every `poll` for at most
// `limit`, and tells a job that does not print once: cancelled, aborted, held, stopped, waiting on a
// queue that stopped (unless the user accepted that), or gone with its queue. A job that prints, or
// still waits when the limit has passed, is told nothing. Ending the object ends the watch at once.
class CJobWatch {
public:
    // Called on the watch's thread, at most once.
    using Teller = std::function<void(const SJobTrouble& trouble)>;
    // Called on the watch's thread with a line for the log.
    using Logger = std::function<void(const std::string& line)>;

    CJobWatch(SHandedJob job, std::chrono::milliseconds poll, std::chrono::milliseconds limit, Teller tell,
              Logger log);
    ~CJobWatch();
    CJobWatch(const CJobWatch&) = delete;
    CJobWatch& operator=(const CJobWatch&) = delete;

    // True once the watch has ended: told, printed, or given up.
    bool Ended() const { return m_ended; }
    // Ends the watch at once, telling nothing more, without waiting for its thread (the object's end
    // does).
    void Stop();

private:
    void Run();
    // Waits `time` or until the watch is stopped; false when stopped.
    bool Sleep(std::chrono::milliseconds time);

    const SHandedJob m_job;
    const std::chrono::milliseconds m_poll;
    const std::chrono::milliseconds m_limit;
    const Teller m_tell;
    const Logger m_log;
    CQuestionStop m_stop;
    std::atomic<bool> m_ended{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;  // last: starts once everything it uses is there
};

}  // namespace printengine
