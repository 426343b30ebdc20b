/*
 * Asks the print system (CUPS) how a queue stands, hands a PDF file to a queue as one Print-Job
 * request, and cancels a job. AskQueue sends Get-Printer-Attributes through a CPrintQuestion and
 * turns the answer into an SQueueState, checking the print user against the queue's allowed and
 * denied lists with Names and InGroup. SubmitJob opens the file with CReadOnlyFile before it
 * connects, then streams it in pieces under an SWaitBound that ends on the stop flag or a timeout.
 * CancelJob connects the same way and returns its failure as text, empty on success.
 */
#include "platform/printengine/qt/print_queue.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/printengine/qt/print_connection.h"

namespace printengine {

namespace {

using print_system::AddPrinterUri;
using print_system::AskFor;
using print_system::Connect;
using print_system::Connection;
using print_system::CPrintQuestion;
using print_system::Granted;
using print_system::IppAnswer;
using print_system::SWaitBound;
using print_system::TextOf;
using print_system::TextsOf;
using print_system::WithoutInstance;

// A job's data goes over in pieces of this size.
constexpr std::size_t kJobDataPiece = 64 * 1024;

// The IPP printer-state value for stopped; idle (3) and processing (4) both count as not stopped.
constexpr int kPrinterStopped = 5;  // printer-state

// Whether the user belongs to the group, as its primary group or one of its others.
bool InGroup(const std::string& user, const std::string& groupName) {
    // An entry larger than this buffer makes the lookup fail, and the user then counts as not in
    // the group.
    std::array<char, 16384> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return false;
    }
    const gid_t primary = found->pw_gid;
    std::array<char, 16384> groupBuffer{};
    struct group groupEntry {};
    struct group* named = nullptr;
    if (::getgrnam_r(groupName.c_str(), &groupEntry, groupBuffer.data(), groupBuffer.size(), &named) != 0 ||
        named == nullptr) {
        return false;
    }
    // A group's member list names only its secondary members, so the user's primary group id is
    // compared first.
    if (named->gr_gid == primary) {
        return true;
    }
    for (char** member = named->gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (user == *member) {
            return true;
        }
    }
    return false;
}

// Whether a queue's list of users ("name" or "@group" entries) names the user.
bool Names(const std::vector<std::string>& users, const std::string& user) {
    // "@lp" checks membership of the group lp; a lone "@" is only compared with the user name as
    // it stands.
    return std::any_of(users.begin(), users.end(), [&](const std::string& entry) {
        return entry == user || (entry.size() > 1 && entry[0] == '@' && InGroup(user, entry.substr(1)));
    });
}

// A file opened for reading, never through a link, closed with the object.
class CReadOnlyFile {
public:
    // O_NOFOLLOW makes the open fail when the path's last part is a link, and that failure becomes
    // m_error.
    explicit CReadOnlyFile(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {
        struct stat status {};
        if (m_fd < 0 || ::fstat(m_fd, &status) != 0) {
            m_error = std::strerror(errno);
        } else if (!S_ISREG(status.st_mode)) {
            m_error = "it is not a regular file";
        } else {
            // The size is taken once here; SubmitJob announces it in the request's length.
            m_size = static_cast<std::size_t>(status.st_size);
        }
    }
    ~CReadOnlyFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    // Ok is false whenever the open, the stat or the regular-file check failed.
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    std::size_t Size() const { return m_size; }
    // The next bytes into `buffer`: their count, 0 at the end, -1 on an error (errno).
    ssize_t Read(std::vector<char>& buffer) const {
        // A read interrupted by a signal is retried, so EINTR never reaches the caller.
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    }

private:
    int m_fd;
    std::size_t m_size = 0;
    std::string m_error;
};

}  // namespace

std::optional<SQueueState> AskQueue(const std::string& queue, CQuestionStop* stop, EPrintService* service) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    if (!AddPrinterUri(request, queue)) {
        // The request has not been handed to a question yet, so it is deleted here.
        ippDelete(request);
        return std::nullopt;
    }
    static constexpr std::array<const char*, 5> kAsked = {
        "printer-is-accepting-jobs", "printer-state", "printer-state-message", "requesting-user-name-allowed",
        "requesting-user-name-denied"};
    AskFor(request, kAsked);
    CPrintQuestion question(stop);
    const IppAnswer answer = question.Ask(request);
    // The service is reported even when no answer came, so the caller can tell a silent system
    // from a refused one.
    if (service != nullptr) {
        *service = question.Service();
    }
    if (answer == nullptr) {
        return std::nullopt;
    }
    SQueueState state;
    // Checked before Granted, so a missing queue yields a state with exists false rather than
    // none.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        state.exists = false;
        return state;
    }
    if (!Granted()) {
        return std::nullopt;
    }
    // An attribute that is absent leaves the field at its default in SQueueState.
    if (ipp_attribute_t* accepting =
            ippFindAttribute(answer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        state.takesJobs = ippGetBoolean(accepting, 0) != 0;
    }
    if (ipp_attribute_t* printerState = ippFindAttribute(answer.get(), "printer-state", IPP_TAG_ENUM)) {
        state.stopped = ippGetInteger(printerState, 0) == kPrinterStopped;
    }
    state.message = TextOf(answer.get(), "printer-state-message");
    const std::string user = PrintUser();
    const std::vector<std::string> allowed = TextsOf(answer.get(), "requesting-user-name-allowed");
    const std::vector<std::string> denied = TextsOf(answer.get(), "requesting-user-name-denied");
    // Denial wins, and an empty allowed list allows everyone. With allowed {"@staff"} and denied
    // {}, only a member of staff may print; with denied {"bob"}, bob never may.
    state.userAllowed = !Names(denied, user) && (allowed.empty() || Names(allowed, user));
    return state;
}

std::string PrintUser() {
    const char* user = cupsUser();
    return user != nullptr ? user : "";
}

SSubmission SubmitJob(const std::string& queue, const std::string& file, const std::string& title,
                      const std::vector<JobOption>& options, CQuestionStop* stop) {
    SSubmission submission;
    // The file is checked before any connection, so an unreadable file is reported without asking
    // the print system.
    const CReadOnlyFile data(file);
    if (!data.Ok()) {
        submission.fileProblem = "the pages' file " + file + " could not be read: " + data.Error();
        return submission;
    }
    SWaitBound bound;
    bound.stop = stop;
    const Connection http = Connect(bound, submission.service);
    // Connect has already set submission.service to say why there is no connection.
    if (http == nullptr) {
        return submission;
    }
    // One Print-Job request with the data: a hand-over that does not end leaves no job behind.
    const IppAnswer request(ippNewRequest(IPP_OP_PRINT_JOB));
    if (!AddPrinterUri(request.get(), queue)) {
        submission.refusal = "the printer's name cannot be put in a request";
        return submission;
    }
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_PDF);
    std::vector<cups_option_t> cupsOptions;
    cupsOptions.reserve(options.size());
    for (const auto& [option, value] : options) {
        // The pointers point into `options`, which outlives both encode calls; the fields are only
        // read.
        cupsOptions.push_back({const_cast<char*>(option.c_str()), const_cast<char*>(value.c_str())});
    }
    // Encoded once per group tag, since each call adds only the options that belong to that group.
    cupsEncodeOptions2(request.get(), static_cast<int>(cupsOptions.size()), cupsOptions.data(),
                       IPP_TAG_OPERATION);
    cupsEncodeOptions2(request.get(), static_cast<int>(cupsOptions.size()), cupsOptions.data(), IPP_TAG_JOB);

    // The length the request announces counts the request itself and the data after it.
    http_status_t status =
        cupsSendRequest(http.get(), request.get(), "/", ippLength(request.get()) + data.Size());
    std::vector<char> piece(kJobDataPiece);
    // The loop ends when the server stops asking for more, at the end of the file, or when the
    // stop flag is set.
    while (status == HTTP_STATUS_CONTINUE && !bound.Stopped()) {
        const ssize_t got = data.Read(piece);
        if (got < 0) {
            submission.fileProblem =
                "the pages' file " + file + " could not be read: " + std::strerror(errno);
            return submission;
        }
        if (got == 0) {
            break;
        }
        status = cupsWriteRequestData(http.get(), piece.data(), static_cast<std::size_t>(got));
        // Marks progress for the wait bound, so a slow hand-over that still moves is not timed
        // out.
        bound.Progressed();
    }
    // The response is read only when the whole file went over.
    const IppAnswer answer(
        status == HTTP_STATUS_CONTINUE && !bound.Stopped() ? cupsGetResponse(http.get(), "/") : nullptr);
    // Checked before the answer, so an ended or silent hand-over reports its service and no
    // refusal text.
    if (bound.Stopped() || bound.TimedOut()) {
        submission.service = bound.Stopped() ? EPrintService::kStopped : EPrintService::kSilent;
        return submission;
    }
    if (answer == nullptr || !Granted()) {
        const char* text = cupsLastErrorString();
        // Where CUPS leaves no text, the name of its last status is used.
        submission.refusal = text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
        return submission;
    }
    if (ipp_attribute_t* id = ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER)) {
        submission.id = ippGetInteger(id, 0);
    }
    // A taken job without a positive id is reported as refused, with id 0.
    if (submission.id <= 0) {
        submission.id = 0;
        submission.refusal = "the print system named no job for the pages";
    }
    return submission;
}

std::string CancelJob(const std::string& queue, int id, CQuestionStop* stop) {
    SWaitBound bound;
    bound.stop = stop;
    EPrintService service = EPrintService::kAnswered;
    const Connection http = Connect(bound, service);
    if (http == nullptr) {
        return service == EPrintService::kStopped ? "the program was asked to end"
                                                  : ServiceFailureText(service);
    }
    // Statuses up to OK_CONFLICTING are the successful ones; the queue is named without its
    // instance, as jobs belong to the queue.
    if (cupsCancelJob2(http.get(), WithoutInstance(queue).c_str(), id, 0) <= IPP_STATUS_OK_CONFLICTING) {
        return {};
    }
    // A stop or timeout during the cancel is told apart from a refusal by the print system.
    if (bound.Stopped() || bound.TimedOut()) {
        return bound.Stopped() ? "the program was asked to end" : ServiceFailureText(EPrintService::kSilent);
    }
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

}  // namespace printengine
