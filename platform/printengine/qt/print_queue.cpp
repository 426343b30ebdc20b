#include "platform/printengine/qt/print_queue.h"

#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>

namespace printengine {

namespace {

using Clock = std::chrono::steady_clock;

// The print system answers a question at once; a service that takes the connection and says
// nothing is given up on after this long. A connection is tried in short steps, so that a watch
// asked to stop stops at once.
constexpr auto kAnswerWait = std::chrono::seconds(5);
constexpr int kConnectStepMilliseconds = 250;
constexpr double kWaitStepSeconds = 0.1;

// IPP job states (RFC 8011 5.3.7).
enum EJobState : int {
    kPending = 3,
    kHeld = 4,
    kProcessing = 5,
    kProcessingStopped = 6,
    kCancelled = 7,
    kAborted = 8,
    kCompleted = 9,
};
constexpr int kPrinterStopped = 5;  // printer-state

struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppAnswer = std::unique_ptr<ipp_t, IppDelete>;

// How long a connection waits for its answer, and the watch's stop flag (none on the caller's
// thread): the print system's client asks the callback at every step of its wait.
struct SWaitBound {
    const std::atomic<bool>* stop = nullptr;
    Clock::time_point deadline;
};

int KeepWaiting(http_t* /*http*/, void* data) {
    const auto* bound = static_cast<const SWaitBound*>(data);
    return (bound->stop == nullptr || !*bound->stop) && Clock::now() < bound->deadline ? 1 : 0;
}

// One question to the print system over a connection of its own.
class CPrintQuestion {
public:
    explicit CPrintQuestion(const std::atomic<bool>* stop = nullptr) {
        m_bound.stop = stop;
        m_bound.deadline = Clock::now() + kAnswerWait;
    }
    CPrintQuestion(const CPrintQuestion&) = delete;
    CPrintQuestion& operator=(const CPrintQuestion&) = delete;

    // Sends the request (which it takes) and returns the answer; none when the print system could not
    // be reached or did not answer in time. The thread's last answer is the print system's. A question
    // about the user's jobs names the user; one about the queues does not, since the print system then
    // leaves out the queues the user may not print on.
    IppAnswer Ask(ipp_t* request, bool aboutTheUsersJobs = false) {
        http_t* http = nullptr;
        while (http == nullptr && KeepWaiting(nullptr, &m_bound) != 0) {
            int cancel = 0;
            http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectStepMilliseconds, &cancel);
        }
        if (http == nullptr) {
            ippDelete(request);
            return nullptr;
        }
        httpSetTimeout(http, kWaitStepSeconds, KeepWaiting, &m_bound);
        if (aboutTheUsersJobs) {
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                         cupsUser());
        }
        // cupsDoRequest takes the request and frees it.
        IppAnswer answer(cupsDoRequest(http, request, "/"));
        httpClose(http);
        return answer;
    }

private:
    SWaitBound m_bound;
};

// The request's printer: the queue's name without an instance ("Plotter" of "Plotter/draft").
bool AddPrinterUri(ipp_t* request, const std::string& queue) {
    const std::string name = queue.substr(0, queue.find('/'));
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         name.c_str()) != HTTP_URI_STATUS_OK) {
        return false;
    }
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    return true;
}

template <std::size_t N>
void AskFor(ipp_t* request, const std::array<const char*, N>& attributes) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(N),
                  nullptr, attributes.data());
}

bool Granted() {
    return cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}

std::string TextOf(ipp_t* answer, const char* name) {
    ipp_attribute_t* attribute = ippFindAttribute(answer, name, IPP_TAG_ZERO);
    const char* text = attribute != nullptr ? ippGetString(attribute, 0, nullptr) : nullptr;
    return text != nullptr ? text : "";
}

std::vector<std::string> TextsOf(ipp_t* answer, const char* name) {
    std::vector<std::string> texts;
    if (ipp_attribute_t* attribute = ippFindAttribute(answer, name, IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(attribute); ++i) {
            if (const char* text = ippGetString(attribute, i, nullptr)) {
                texts.emplace_back(text);
            }
        }
    }
    return texts;
}

// Whether the user belongs to the group, as its primary group or one of its others.
bool InGroup(const std::string& user, const std::string& groupName) {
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
    return std::any_of(users.begin(), users.end(), [&](const std::string& entry) {
        return entry == user || (entry.size() > 1 && entry[0] == '@' && InGroup(user, entry.substr(1)));
    });
}

// The reasons the print system gives for a job's state, as the user reads them: those that say why in
// words of ours, any other as the print system names it; those that only say the job is on its way
// are left out.
std::string ReasonText(const std::vector<std::string>& reasons) {
    static constexpr std::array<std::pair<const char*, const char*>, 8> kWords = {{
        {"job-canceled-by-user", "by its user"},
        {"job-canceled-by-operator", "by an operator of the print system"},
        {"job-canceled-at-device", "at the printer"},
        {"aborted-by-system", "by the print system"},
        {"job-hold-until-specified", "until a given time or until it is released"},
        {"resources-are-not-ready", "the printer is not ready"},
        {"printer-stopped", "the printer has stopped"},
        {"document-unprintable-error", "the printer cannot print the pages"},
    }};
    static constexpr std::array<const char*, 7> kOnTheirWay = {
        "none",         "processing-to-stop-point", "job-incoming", "job-queued", "job-printing",
        "job-spooling", "job-transforming"};
    std::string text;
    for (const std::string& reason : reasons) {
        if (std::find(kOnTheirWay.begin(), kOnTheirWay.end(), reason) != kOnTheirWay.end()) {
            continue;
        }
        const auto words = std::find_if(kWords.begin(), kWords.end(),
                                        [&](const auto& entry) { return reason == entry.first; });
        text +=
            (text.empty() ? "" : ", ") + std::string(words != kWords.end() ? words->second : reason.c_str());
    }
    return text;
}

// The print system's text for the job's state: its message about the job, or the reasons it gives.
std::string Reason(ipp_t* answer) {
    const std::string message = TextOf(answer, "job-printer-state-message");
    return !message.empty() ? message : ReasonText(TextsOf(answer, "job-state-reasons"));
}

// The print system's text as a sentence of ours: with its full stop.
std::string Sentence(const std::string& text) {
    return text.empty() || text.back() == '.' ? text : text + ".";
}

struct SJobState {
    int state = 0;
    std::string reason;
};

// The job's state; none when the print system cannot be asked, state 0 when it no longer knows the job.
std::optional<SJobState> AskJob(const std::string& queue, int id, const std::atomic<bool>& stop) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    if (!AddPrinterUri(request, queue)) {
        ippDelete(request);
        return std::nullopt;
    }
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    static constexpr std::array<const char*, 3> kAsked = {"job-state", "job-state-reasons",
                                                          "job-printer-state-message"};
    AskFor(request, kAsked);
    CPrintQuestion question(&stop);
    const IppAnswer answer = question.Ask(request, true);
    if (answer == nullptr) {
        return std::nullopt;
    }
    SJobState job;
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        return job;
    }
    if (!Granted()) {
        return std::nullopt;
    }
    if (ipp_attribute_t* state = ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM)) {
        job.state = ippGetInteger(state, 0);
    }
    job.reason = Reason(answer.get());
    return job;
}

// The user's jobs on the queue, each id with its name; with `after`, only those with a higher id.
std::vector<std::pair<int, std::string>> UsersJobs(const std::string& queue, int after,
                                                   const std::atomic<bool>* stop) {
    std::vector<std::pair<int, std::string>> jobs;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    if (!AddPrinterUri(request, queue)) {
        ippDelete(request);
        return jobs;
    }
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    if (after > 0) {
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id", after + 1);
    }
    static constexpr std::array<const char*, 2> kAsked = {"job-id", "job-name"};
    AskFor(request, kAsked);
    CPrintQuestion question(stop);
    const IppAnswer answer = question.Ask(request, true);
    if (answer == nullptr || !Granted()) {
        return jobs;
    }
    // Each job is a group of attributes; a nameless separator ends it.
    int id = 0;
    std::string name;
    const auto keep = [&] {
        if (id > after) {
            jobs.emplace_back(id, name);
        }
        id = 0;
        name.clear();
    };
    for (ipp_attribute_t* attribute = ippFirstAttribute(answer.get()); attribute != nullptr;
         attribute = ippNextAttribute(answer.get())) {
        const char* attributeName = ippGetName(attribute);
        if (attributeName == nullptr) {
            keep();
        } else if (ippGetGroupTag(attribute) == IPP_TAG_JOB && std::string(attributeName) == "job-id") {
            id = ippGetInteger(attribute, 0);
        } else if (ippGetGroupTag(attribute) == IPP_TAG_JOB && std::string(attributeName) == "job-name") {
            const char* text = ippGetString(attribute, 0, nullptr);
            name = text != nullptr ? text : "";
        }
    }
    keep();
    return jobs;
}

std::string QueueName(const std::string& queue) {
    return "the printer \"" + queue.substr(0, queue.find('/')) + "\"";
}

// AskQueue, given up at once when `stop` (none on the caller's thread) is set.
std::optional<SQueueState> AskQueueState(const std::string& queue, const std::atomic<bool>* stop) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    if (!AddPrinterUri(request, queue)) {
        ippDelete(request);
        return std::nullopt;
    }
    static constexpr std::array<const char*, 5> kAsked = {
        "printer-is-accepting-jobs", "printer-state", "printer-state-message", "requesting-user-name-allowed",
        "requesting-user-name-denied"};
    AskFor(request, kAsked);
    CPrintQuestion question(stop);
    const IppAnswer answer = question.Ask(request);
    if (answer == nullptr) {
        return std::nullopt;
    }
    SQueueState state;
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        state.exists = false;
        return state;
    }
    if (!Granted()) {
        return std::nullopt;
    }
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
    state.userAllowed = !Names(denied, user) && (allowed.empty() || Names(allowed, user));
    return state;
}

}  // namespace

std::optional<SQueueState> AskQueue(const std::string& queue) {
    return AskQueueState(queue, nullptr);
}

std::vector<std::string> AllQueues() {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static constexpr std::array<const char*, 1> kAsked = {"printer-name"};
    AskFor(request, kAsked);
    CPrintQuestion question;
    const IppAnswer answer = question.Ask(request);
    std::vector<std::string> names;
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

std::string PrintUser() {
    const char* user = cupsUser();
    return user != nullptr ? user : "";
}

std::optional<std::string> LastRefusal() {
    if (Granted()) {
        return std::nullopt;
    }
    const char* text = cupsLastErrorString();
    return std::string(text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError()));
}

int LastJobId(const std::string& queue) {
    int last = 0;
    for (const auto& [id, name] : UsersJobs(queue, 0, nullptr)) {
        last = std::max(last, id);
    }
    return last;
}

CJobWatch::CJobWatch(SHandedJob job, std::chrono::milliseconds poll, std::chrono::milliseconds limit,
                     Teller tell, Logger log)
    : m_job(std::move(job)),
      m_poll(poll),
      m_limit(limit),
      m_tell(std::move(tell)),
      m_log(std::move(log)),
      m_thread([this] { Run(); }) {}

CJobWatch::~CJobWatch() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool CJobWatch::Sleep(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, time, [this] { return m_stop.load(); });
}

void CJobWatch::Run() {
    const Clock::time_point end = Clock::now() + m_limit;
    const std::string printer = QueueName(m_job.queue);
    const auto finish = [this](const std::string& failure) {
        if (!failure.empty() && !m_stop) {
            m_tell(failure);
        }
        m_ended = true;
    };
    // The job as the print system lists it among the user's jobs.
    int id = 0;
    while (id == 0) {
        for (const auto& [listed, name] : UsersJobs(m_job.queue, m_job.after, &m_stop)) {
            if (name == m_job.name) {
                id = listed;
                break;
            }
        }
        if (id == 0 && (Clock::now() >= end || !Sleep(m_poll))) {
            m_log("the print job on " + printer + " could not be found to follow it");
            finish({});
            return;
        }
    }
    const std::string job = "The print job " + std::to_string(id) + " on " + printer;
    m_log("following print job " + std::to_string(id) + " on " + printer);
    for (;;) {
        if (const std::optional<SJobState> state = AskJob(m_job.queue, id, m_stop)) {
            switch (state->state) {
                case kCompleted:
                    m_log("print job " + std::to_string(id) + " on " + printer + " has printed");
                    finish({});
                    return;
                case kCancelled:
                    finish(Sentence(job + " was cancelled" +
                                    (state->reason.empty() ? "" : ": " + state->reason)));
                    return;
                case kAborted:
                    finish(Sentence(job + " was aborted" +
                                    (state->reason.empty() ? "" : " (" + state->reason + ")")));
                    return;
                case kHeld:
                    finish(Sentence(job + " is held by the print system" +
                                    (state->reason.empty() ? "" : ": " + state->reason)));
                    return;
                case kProcessingStopped:
                    finish(
                        Sentence(job + " has stopped" + (state->reason.empty() ? "" : ": " + state->reason)));
                    return;
                case kPending:
                    if (!m_job.waitingAccepted) {
                        if (const std::optional<SQueueState> queue = AskQueueState(m_job.queue, &m_stop);
                            queue && queue->exists && queue->stopped) {
                            finish(Sentence(job + " waits: the printer has stopped" +
                                            (queue->message.empty() ? "" : ": " + queue->message)));
                            return;
                        }
                    }
                    break;
                case 0: {
                    const std::optional<SQueueState> queue = AskQueueState(m_job.queue, &m_stop);
                    finish(queue && !queue->exists
                               ? job + " is lost: the printer has been removed from the print system."
                               : job + " is no longer known to the print system.");
                    return;
                }
                default:
                    break;
            }
        }
        if (Clock::now() >= end) {
            m_log("stopped following print job " + std::to_string(id) + " on " + printer +
                  ": it has not printed yet");
            finish({});
            return;
        }
        if (!Sleep(m_poll)) {
            finish({});
            return;
        }
    }
}

}  // namespace printengine
