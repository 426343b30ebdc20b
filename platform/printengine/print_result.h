// How printing a print-engine document (or setting up its printer) ended, for the callers on either
// side of the printer.
#pragma once

#include <string>

namespace printengine {

// How a print ended; `cause` says why when it failed, in a sentence for the user.
struct PrintResult {
    enum class EOutcome { kPrinted, kCancelled, kFailed };  // kPrinted: a printer setup was confirmed
    EOutcome outcome = EOutcome::kPrinted;
    std::string cause;

    bool Printed() const { return outcome == EOutcome::kPrinted; }
};

}  // namespace printengine
