// How the print system (CUPS) took a question, and what the user is told when it did not answer. Every
// question to it reports this (print_connection.h), whichever asks: the queues and jobs
// (print_queue.h), a printer's offer (printer_offer.h), the watch on a job (job_watch.h).
#pragma once

#include <string>

namespace printengine {

// How the print system took a question.
enum class EPrintService {
    kAnswered,    // it answered, whatever it said
    kNotRunning,  // nothing takes connections where the print system is looked for
    kSilent,      // it took the connection and gave no answer in time
    kStopped,     // the question was given up because its stop flag was set
};

// Why the print system could not be asked, as a sentence for the user (naming where it was looked
// for); "" for kAnswered and kStopped.
std::string ServiceFailureText(EPrintService service);

}  // namespace printengine
