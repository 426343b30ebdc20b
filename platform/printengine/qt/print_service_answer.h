// How the print system (CUPS) took a question, and what the user is told of it: why it did not answer,
// and its own texts as sentences of ours. Every question to it reports this (print_connection.h),
// whichever asks: the queues and jobs (print_queue.h), a printer's offer (printer_offer.h), the watch
// on a job (job_watch.h).
#pragma once

#include <string>

namespace printengine {

// How the print system took a question.
enum class EPrintService {
    kAnswered,    // it answered, whatever it said
    kNotRunning,  // nothing takes connections where the print system is looked for
    kNotAllowed,  // its local socket refuses this user the connection (its permissions)
    kSilent,      // it took the connection and gave no answer in time
    kStopped,     // the question was given up because its stop flag was set
};

// Why the print system could not be asked, as a sentence for the user (naming where it was looked
// for); "" for kAnswered and kStopped.
std::string ServiceFailureText(EPrintService service);

// A text with the print system's in it (a queue's message, a job's state, a refusal) as a sentence of
// ours: with its full stop, which the print system's texts may or may not have.
std::string WithFullStop(const std::string& text);

}  // namespace printengine
