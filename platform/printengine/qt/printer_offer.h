// What the print system (CUPS) offers the user to print on: its printers, the user's default printer,
// and for one printer its papers (named as the printer names them, with their sizes), the range of
// custom sizes it takes, how many copies and which sides it prints, and the queue's own defaults of
// those. The print and printer setup dialogs show these; a print checks its paper against them before
// any job is sent.
//
// AskPrinters and AskPrinterOffer wait on the print system (print_connection.h): they never run on
// the user-interface thread. Their stop may be null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/printengine/page_setup.h"
#include "platform/printengine/qt/print_service_answer.h"
#include "platform/printengine/qt/question_stop.h"

namespace printengine {

// The printers of the print system as the user meets them.
struct SPrinterList {
    EPrintService service = EPrintService::kAnswered;
    std::vector<std::string> offered;  // the queues the user may print on, in the print system's order
    std::vector<std::string> all;      // every queue, also those the user may not print on
    std::string defaultPrinter;        // the user's default among `offered` ("" for none)
};
SPrinterList AskPrinters(CQuestionStop* stop);

// The user's own choice of default printer, without asking the print system: LPDEST, else PRINTER
// (but "lp"), else the "Default" line of the user's lpoptions (~/.cups/lpoptions), else of the
// system's (lpoptions in CUPS_SERVERROOT, else in /etc/cups), as the print system's own tools take it;
// "" for none. The instance part of a name ("Plotter/draft") is dropped: the dialogs offer queues, not
// instances, on purpose (print_dialogs.h).
std::string UsersDefaultPrinter();

// A paper a printer offers.
struct SOfferedPaper {
    std::string key;   // as the printer names it in a job ("A4", "Roll36")
    std::string name;  // as the printer shows it ("Roll 36 in")
    PaperSize size;    // as the printer defines it, 0.1 mm: width across, height along the feed
};

// The sizes of the papers of the user's own that a printer takes, each side within its range.
struct SCustomRange {
    PaperSize smallest;  // 0.1 mm
    PaperSize largest;   // 0.1 mm
};

// The sides a printer prints.
enum class ESides : std::uint8_t { kOneSided, kLongEdge, kShortEdge };
// The sides as the print system names them in a job ("two-sided-long-edge").
const char* SidesKeyword(ESides sides);

// What one printer offers. Without a list of papers (a queue that hands the data on as it is) the
// printer takes any paper.
struct SPrinterOffer {
    EPrintService service = EPrintService::kAnswered;
    std::string queue;
    bool exists = true;                  // false: the print system has no such printer
    std::string model;                   // its make and model, or its description; may be empty
    std::string location;                // where it stands; may be empty
    std::vector<SOfferedPaper> papers;   // in the printer's order; empty: any paper
    std::optional<SCustomRange> custom;  // none: no papers of the user's own size
    std::string defaultPaper;            // the key of the printer's default paper; may be empty
    int maxCopies = 1;
    std::vector<ESides> sides{ESides::kOneSided};  // what it prints, one-sided first
    // The queue's own defaults, which a job leaves to it where the user changed nothing.
    int defaultCopies = 1;
    ESides defaultSides = ESides::kOneSided;
};
SPrinterOffer AskPrinterOffer(const std::string& queue, CQuestionStop* stop);
// Whether the printer takes any paper: it names no papers and no range of the user's own sizes.
bool TakesAnyPaper(const SPrinterOffer& offer);

// The paper a printer is asked for in a job of pages laid out for the setup's paper: among those it
// offers the one of that name and size, else one of that size (within a millimetre, either way
// round); else, where the printer takes papers of the user's own size and the setup's paper is within
// its range, that paper as the print system names custom sizes ("Custom.400x600mm"); else none, and
// `why` names the paper, the printer, what it offers and the range it takes.
struct SPaperMatch {
    std::string media;  // the job's "media"; "" when refused
    std::string why;
};
SPaperMatch MatchPaper(const PageSetup& setup, const SPrinterOffer& offer);

// The range as the user reads it, in the unit: "from 100 x 100 mm to 914.4 x 15240 mm", "from 4 x 4 in
// to 36 x 600 in".
std::string RangeText(const SCustomRange& range, LengthUnit unit = LengthUnit::kMillimetre);

// The sizes of the user's own that the printer setup takes for the pages: what the pages can be laid
// out on (PaperTakesPages) and, where a printer's range is given, what it takes (none: a queue that
// takes any size). In portrait terms, a size being taken either way round: `smallest` and `largest`
// hold the shorter side as their width. None when no size is both.
std::optional<SCustomRange> OwnSizeRange(const std::optional<SCustomRange>& printer);
// Whether the size, either way round, lies within such a range.
bool TakesOwnSize(const SCustomRange& range, PaperSize size);

}  // namespace printengine
