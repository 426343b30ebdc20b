// What the print system says about a queue and about the job last handed to it. Qt hands a print job
// to the print system (CUPS) when the painting ends, on the thread that paints, and keeps its answer
// to itself: the print system keeps its last answer per thread, which is read here.
#pragma once

#include <optional>
#include <string>

namespace printengine {

// How a queue stands, as the print system tells it.
struct SQueueState {
    bool takesJobs = true;  // false once the queue refuses new jobs (cupsreject)
    std::string message;    // the print system's message about the queue; may be empty
};

// Asks the print system about the queue (its name without an instance, "Plotter" of "Plotter/draft"),
// waiting at most a few seconds; none when it cannot be asked. The answer becomes this thread's last
// answer from the print system, so that a job handed over afterwards leaves its own.
std::optional<SQueueState> AskQueue(const std::string& queue);

// The print system's text for its last answer on this thread when that answer refused what was
// asked; none when it was granted.
std::optional<std::string> LastRefusal();

}  // namespace printengine
