// How printing a print-engine document (or setting up its printer) ended, for the callers on either
// side of the printer.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace printengine {

// A job handed to a queue of the print system, to be found among the user's jobs there: the first
// with an id above `after` named `name`.
struct SHandedJob {
    std::string queue;
    int after = 0;
    std::string name;
    bool waitingAccepted = false;  // the user chose to print on a stopped queue: the job may wait
};

// How a print ended; `cause` says why when it failed, in a sentence for the user.
struct PrintResult {
    enum class EOutcome { kPrinted, kCancelled, kFailed };  // kPrinted: a printer setup was confirmed
    EOutcome outcome = EOutcome::kPrinted;
    std::string cause;
    // A job handed to the print system, which prints it, or not, later (CJobWatch follows it).
    std::optional<SHandedJob> job;

    bool Printed() const { return outcome == EOutcome::kPrinted; }
    static PrintResult Cancelled() { return WithOutcome(EOutcome::kCancelled, {}); }
    static PrintResult Failure(std::string why) { return WithOutcome(EOutcome::kFailed, std::move(why)); }

private:
    static PrintResult WithOutcome(EOutcome outcome, std::string why) {
        PrintResult result;
        result.outcome = outcome;
        result.cause = std::move(why);
        return result;
    }
};

}  // namespace printengine
