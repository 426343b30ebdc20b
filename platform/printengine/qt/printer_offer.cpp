#include "platform/printengine/qt/printer_offer.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/printengine/qt/print_connection.h"

namespace printengine {

namespace {

using print_system::AddPrinterUri;
using print_system::AskFor;
using print_system::CPrintQuestion;
using print_system::EFetched;
using print_system::Granted;
using print_system::IppAnswer;
using print_system::TextOf;
using print_system::TextsOf;

// A printer's PPD is read up to this size (the largest drivers' are a few hundred kilobytes), an
// lpoptions file up to this one.
constexpr std::size_t kMaxPpdBytes = 8 * 1024 * 1024;
constexpr std::size_t kMaxLpoptionsBytes = 256 * 1024;

std::int32_t TenthsOfPoints(double points) {
    return static_cast<std::int32_t>(std::lround(points * 254.0 / 72.0));
}

std::int32_t TenthsOfHundredths(int hundredths) {
    return static_cast<std::int32_t>(std::lround(hundredths / 10.0));
}

// The names of the queues the print system answers a CUPS-Get-Printers with; the user named or not.
std::vector<std::string> QueueNames(CPrintQuestion& question, bool offeredToTheUser) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static constexpr std::array<const char*, 1> kAsked = {"printer-name"};
    AskFor(request, kAsked);
    const IppAnswer answer = question.Ask(request, offeredToTheUser);
    std::vector<std::string> names;
    // The print system answers a question about queues when it has none with "not found".
    if (answer == nullptr || !Granted()) {
        return names;
    }
    for (ipp_attribute_t* name = ippFindAttribute(answer.get(), "printer-name", IPP_TAG_NAME);
         name != nullptr; name = ippFindNextAttribute(answer.get(), "printer-name", IPP_TAG_NAME)) {
        if (const char* text = ippGetString(name, 0, nullptr)) {
            names.emplace_back(text);
        }
    }
    return names;
}

// The print system's own default queue; "" for none.
std::string ServersDefault(CPrintQuestion& question) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    static constexpr std::array<const char*, 1> kAsked = {"printer-name"};
    AskFor(request, kAsked);
    const IppAnswer answer = question.Ask(request);
    return answer != nullptr && Granted() ? TextOf(answer.get(), "printer-name") : std::string();
}

// The "Default" line of an lpoptions file: its queue without an instance; "" when there is none or
// the file cannot be read. Only a regular file of its owner or root is read, never through a link, and
// nothing waits on a file that is not regular.
std::string LpoptionsDefault(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    struct stat status {};
    std::string text;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_uid == ::geteuid() || status.st_uid == 0) &&
        static_cast<std::size_t>(status.st_size) <= kMaxLpoptionsBytes) {
        text.resize(static_cast<std::size_t>(status.st_size));
        const ssize_t got = ::read(fd, text.data(), text.size());
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(fd);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        std::string queue;
        if (words >> keyword >> queue && keyword.size() == 7 &&
            ::strncasecmp(keyword.c_str(), "Default", 7) == 0) {
            return print_system::WithoutInstance(queue);
        }
    }
    return {};
}

// A PPD as libcups reads it, closed with the object. libcups marks its PPD functions deprecated in
// favour of the IPP attributes, which carry neither the printer's own names of its papers nor their
// texts: the program names papers as the printer does, so it reads the PPD, as Qt's printer support
// did.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class CPpd {
public:
    // Reads the PPD's text from memory, without a file of its own.
    explicit CPpd(const std::string& text) {
        const int fd = ::memfd_create("printer.ppd", MFD_CLOEXEC);
        if (fd < 0) {
            return;
        }
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t wrote = ::write(fd, text.data() + written, text.size() - written);
            if (wrote <= 0) {
                ::close(fd);
                return;
            }
            written += static_cast<std::size_t>(wrote);
        }
        ::lseek(fd, 0, SEEK_SET);
        cups_file_t* file = cupsFileOpenFd(fd, "r");
        if (file == nullptr) {
            ::close(fd);
            return;
        }
        m_ppd = ppdOpen2(file);
        cupsFileClose(file);  // closes fd
    }
    ~CPpd() {
        if (m_ppd != nullptr) {
            ppdClose(m_ppd);
        }
    }
    CPpd(const CPpd&) = delete;
    CPpd& operator=(const CPpd&) = delete;

    bool Read() const { return m_ppd != nullptr; }

    // The papers, their texts, the default and the custom range into the offer.
    void Papers(SPrinterOffer& offer) const {
        ppd_option_t* pageSize = ppdFindOption(m_ppd, "PageSize");
        for (int i = 0; i < m_ppd->num_sizes; ++i) {
            const ppd_size_t& size = m_ppd->sizes[i];
            if (std::strcmp(size.name, "Custom") == 0 || size.width <= 0 || size.length <= 0) {
                continue;
            }
            const ppd_choice_t* choice = pageSize != nullptr ? ppdFindChoice(pageSize, size.name) : nullptr;
            const std::string text = choice != nullptr && choice->text[0] != '\0' ? choice->text : size.name;
            // A standard paper by its own definition (A4 is 210 x 297 mm, whatever the printer rounds it
            // to in points); any other as the printer defines it.
            PaperSize tenths{TenthsOfPoints(size.width), TenthsOfPoints(size.length)};
            if (const pwg_media_t* standard = pwgMediaForPPD(size.name)) {
                const PaperSize defined{TenthsOfHundredths(standard->width),
                                        TenthsOfHundredths(standard->length)};
                if (std::abs(defined.width - tenths.width) <= 10 &&
                    std::abs(defined.height - tenths.height) <= 10) {
                    tenths = defined;
                }
            }
            offer.papers.push_back(SOfferedPaper{size.name, text, tenths});
        }
        if (pageSize != nullptr) {
            offer.defaultPaper = pageSize->defchoice;
        }
        if (m_ppd->variable_sizes != 0 && m_ppd->custom_max[0] > 0 && m_ppd->custom_max[1] > 0) {
            offer.custom = SCustomRange{
                PaperSize{TenthsOfPoints(m_ppd->custom_min[0]), TenthsOfPoints(m_ppd->custom_min[1])},
                PaperSize{TenthsOfPoints(m_ppd->custom_max[0]), TenthsOfPoints(m_ppd->custom_max[1])}};
        }
    }

private:
    ppd_file_t* m_ppd = nullptr;
};
#pragma GCC diagnostic pop

// The papers of a printer without a PPD from its IPP media names ("iso_a4_210x297mm", and
// "custom_min_..."/"custom_max_..." for its range of the user's own sizes).
void MediaPapers(ipp_t* answer, SPrinterOffer& offer) {
    std::optional<PaperSize> smallest;
    std::optional<PaperSize> largest;
    for (const std::string& media : TextsOf(answer, "media-supported")) {
        const pwg_media_t* pwg = pwgMediaForPWG(media.c_str());
        if (pwg == nullptr || pwg->width <= 0 || pwg->length <= 0) {
            continue;
        }
        const PaperSize size{TenthsOfHundredths(pwg->width), TenthsOfHundredths(pwg->length)};
        if (media.rfind("custom_min_", 0) == 0) {
            smallest = size;
        } else if (media.rfind("custom_max_", 0) == 0) {
            largest = size;
        } else {
            offer.papers.push_back(SOfferedPaper{media, pwg->ppd != nullptr ? pwg->ppd : media, size});
        }
    }
    if (smallest && largest) {
        offer.custom = SCustomRange{*smallest, *largest};
    }
    offer.defaultPaper = TextOf(answer, "media-default");
}

// Whether a printer's paper is the paper wanted: the same size within a millimetre, either way round.
bool IsPaper(PaperSize offered, PaperSize wanted) {
    offered = PortraitSize(offered);
    wanted = PortraitSize(wanted);
    return std::abs(offered.width - wanted.width) <= 10 && std::abs(offered.height - wanted.height) <= 10;
}

bool Within(PaperSize size, const SCustomRange& range) {
    return size.width >= range.smallest.width && size.width <= range.largest.width &&
           size.height >= range.smallest.height && size.height <= range.largest.height;
}

// Names in quotes, joined as a sentence lists them: "A", "B" and "C".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

}  // namespace

std::string UsersDefaultPrinter() {
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0' &&
            !(std::strcmp(variable, "PRINTER") == 0 && std::strcmp(value, "lp") == 0)) {
            return print_system::WithoutInstance(value);
        }
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        if (std::string own = LpoptionsDefault(std::string(home) + "/.cups/lpoptions"); !own.empty()) {
            return own;
        }
    }
    const char* serverRoot = std::getenv("CUPS_SERVERROOT");
    return LpoptionsDefault(
        std::string(serverRoot != nullptr && *serverRoot == '/' ? serverRoot : "/etc/cups") + "/lpoptions");
}

SPrinterList AskPrinters(CQuestionStop* stop) {
    SPrinterList list;
    CPrintQuestion question(stop);
    list.all = QueueNames(question, false);
    list.offered = QueueNames(question, true);
    const std::string serversDefault = ServersDefault(question);
    list.service = question.Service();
    if (list.service != EPrintService::kAnswered) {
        return SPrinterList{list.service, {}, {}, {}};
    }
    const auto offered = [&](const std::string& name) {
        return std::find(list.offered.begin(), list.offered.end(), name) != list.offered.end();
    };
    const std::string users = UsersDefaultPrinter();
    list.defaultPrinter = offered(users) ? users : offered(serversDefault) ? serversDefault : std::string();
    return list;
}

SPrinterOffer AskPrinterOffer(const std::string& queue, CQuestionStop* stop) {
    SPrinterOffer offer;
    offer.queue = queue;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    if (!AddPrinterUri(request, queue)) {
        ippDelete(request);
        offer.exists = false;
        return offer;
    }
    static constexpr std::array<const char*, 9> kAsked = {
        "printer-info",    "printer-make-and-model", "printer-location", "copies-supported", "copies-default",
        "sides-supported", "sides-default",          "media-supported",  "media-default"};
    AskFor(request, kAsked);
    CPrintQuestion question(stop);
    const IppAnswer answer = question.Ask(request, true);
    offer.service = question.Service();
    if (answer == nullptr) {
        return offer;
    }
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        offer.exists = false;
        return offer;
    }
    const bool granted = Granted();
    if (granted) {
        offer.model = TextOf(answer.get(), "printer-make-and-model");
        if (offer.model.empty()) {
            offer.model = TextOf(answer.get(), "printer-info");
        }
        offer.location = TextOf(answer.get(), "printer-location");
        if (ipp_attribute_t* copies = ippFindAttribute(answer.get(), "copies-supported", IPP_TAG_RANGE)) {
            int upper = 1;
            ippGetRange(copies, 0, &upper);  // gives the lower value, and the upper through `upper`
            offer.maxCopies = std::max(1, upper);
        }
        if (ipp_attribute_t* copies = ippFindAttribute(answer.get(), "copies-default", IPP_TAG_INTEGER)) {
            offer.defaultCopies = std::clamp(ippGetInteger(copies, 0), 1, offer.maxCopies);
        }
        const std::vector<std::string> sides = TextsOf(answer.get(), "sides-supported");
        for (const ESides printed : {ESides::kLongEdge, ESides::kShortEdge}) {
            if (std::find(sides.begin(), sides.end(), SidesKeyword(printed)) != sides.end()) {
                offer.sides.push_back(printed);
            }
        }
        const std::string sidesDefault = TextOf(answer.get(), "sides-default");
        for (const ESides printed : offer.sides) {
            if (sidesDefault == SidesKeyword(printed)) {
                offer.defaultSides = printed;
            }
        }
    }
    // The papers as the printer names them, from its PPD; a printer without one by their IPP names; a
    // queue that names none takes any paper.
    std::string ppd;
    switch (question.Fetch(print_system::PpdResource(queue), kMaxPpdBytes, ppd)) {
        case EFetched::kGot:
            if (const CPpd read(ppd); read.Read()) {
                read.Papers(offer);
            }
            break;
        case EFetched::kNotFound:
            if (granted) {
                MediaPapers(answer.get(), offer);
            }
            break;
        case EFetched::kFailed:
            offer.service = question.Service();
            break;
    }
    return offer;
}

std::string RangeText(const SCustomRange& range, LengthUnit unit) {
    const std::string name = unit == LengthUnit::kInch ? " in" : " mm";
    return "from " + LengthText(range.smallest.width, unit) + " x " +
           LengthText(range.smallest.height, unit) + name + " to " + LengthText(range.largest.width, unit) +
           " x " + LengthText(range.largest.height, unit) + name;
}

bool TakesAnyPaper(const SPrinterOffer& offer) {
    return offer.papers.empty() && !offer.custom;
}

std::optional<SCustomRange> OwnSizeRange(const std::optional<SCustomRange>& printer) {
    // What the pages take, shorter side first.
    SCustomRange range{kSmallestPaper, {kLongestPaperSide, kLongestPaperSide}};
    if (printer) {
        // The printer's range as it takes a size either way round: the way round whose longer side
        // reaches farther (a roll: its width across, any length along), shorter side first.
        const bool across = printer->largest.width <= printer->largest.height;
        const auto shorter = [across](PaperSize size) { return across ? size.width : size.height; };
        const auto longer = [across](PaperSize size) { return across ? size.height : size.width; };
        range.smallest = {std::max(range.smallest.width, shorter(printer->smallest)),
                          std::max(range.smallest.height, longer(printer->smallest))};
        range.largest = {std::min(range.largest.width, shorter(printer->largest)),
                         std::min(range.largest.height, longer(printer->largest))};
    }
    if (range.smallest.width > range.largest.width || range.smallest.height > range.largest.height) {
        return std::nullopt;
    }
    return range;
}

bool TakesOwnSize(const SCustomRange& range, PaperSize size) {
    return Within(PortraitSize(size), range);
}

const char* SidesKeyword(ESides sides) {
    switch (sides) {
        case ESides::kLongEdge:
            return "two-sided-long-edge";
        case ESides::kShortEdge:
            return "two-sided-short-edge";
        case ESides::kOneSided:
            break;
    }
    return "one-sided";
}

SPaperMatch MatchPaper(const PageSetup& setup, const SPrinterOffer& offer) {
    SPaperMatch match;
    if (TakesAnyPaper(offer)) {
        match.media = setup.paper;  // the queue takes any paper
        return match;
    }
    for (const bool byName : {true, false}) {
        for (const SOfferedPaper& paper : offer.papers) {
            if (IsPaper(paper.size, setup.paperSize) && (!byName || paper.key == setup.paper)) {
                match.media = paper.key;
                return match;
            }
        }
    }
    // A paper of the user's own size as it was given, another by its size.
    const std::optional<CustomPaper> custom = CustomPaperOf(setup.paper);
    const PaperSize given = custom ? SizeOf(*custom) : PortraitSize(setup.paperSize);
    if (offer.custom) {
        const PaperSize turned{given.height, given.width};
        if (Within(given, *offer.custom) || Within(turned, *offer.custom)) {
            const bool asGiven = Within(given, *offer.custom);
            if (custom) {
                match.media = asGiven
                                  ? setup.paper
                                  : CustomPaperName(CustomPaper{custom->height, custom->width, custom->unit});
            } else {
                const PaperSize size = asGiven ? given : turned;
                match.media =
                    "Custom." + MillimetreText(size.width) + "x" + MillimetreText(size.height) + "mm";
            }
            return match;
        }
    }
    std::vector<std::string> papers;
    for (const SOfferedPaper& paper : offer.papers) {
        PageSetup offered;
        offered.paper = paper.key;
        offered.paperSize = paper.size;
        papers.push_back(PaperText(offered));
    }
    const std::string printer = "the printer \"" + offer.queue + "\"";
    std::string offers;
    if (!papers.empty()) {
        offers = "It offers " + Listed(papers) +
                 (offer.custom ? ", and papers of a size of your own " + RangeText(*offer.custom)
                               : ", and no paper of a size of your own") +
                 ".";
    } else {
        offers = "It takes papers of a size of your own " + RangeText(*offer.custom) + ".";
    }
    match.why = "The pages are laid out for the paper " + PaperText(setup) + ", which " + printer +
                (offer.custom && papers.empty() ? " does not take." : " does not offer.") + "\n" + offers +
                "\nChoose one of its papers in Print setup... and print again.";
    return match;
}

}  // namespace printengine
