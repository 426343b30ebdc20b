// What the print system (CUPS) says about its queues, the hand-over of a job to one, and the
// cancelling of a job handed over. Every question goes over a connection of its own with bounded
// waits and gives up at once when its stop flag is set: a print system that refuses the connection
// (not running) is answered at once, one that takes it and says nothing is given up on after a few
// seconds without progress. A job handed over is followed by a CJobWatch (job_watch.h).
//
// These questions wait on the print system (print_connection.h): none of them runs on the
// user-interface thread (CPrintSystemWorker asks them off it). Their stop (CQuestionStop) may be null.
#pragma once

#include <optional>
#include <string>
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

}  // namespace printengine
