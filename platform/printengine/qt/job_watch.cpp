#include "platform/printengine/qt/job_watch.h"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/printengine/qt/print_connection.h"

namespace printengine {

namespace {

using print_system::AddPrinterUri;
using print_system::AskFor;
using print_system::Clock;
using print_system::CPrintQuestion;
using print_system::Granted;
using print_system::IppAnswer;
using print_system::TextOf;
using print_system::TextsOf;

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

struct SJobState {
    int state = 0;
    std::string reason;
};

// The job's state; none when the print system cannot be asked, state 0 when it no longer knows the job.
std::optional<SJobState> AskJob(const std::string& queue, int id, CQuestionStop& stop) {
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

// The print system's text in brackets within a sentence of ours, which ends with the sentence's own
// full stop: "(The device reported a hardware fault)".
std::string Bracketed(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) {
        text.pop_back();
    }
    return " (" + text + ")";
}

std::string QueueName(const std::string& queue) {
    return "the printer \"" + queue.substr(0, queue.find('/')) + "\"";
}

}  // namespace

CJobWatch::CJobWatch(SHandedJob job, std::chrono::milliseconds poll, std::chrono::milliseconds limit,
                     Teller tell, Logger log)
    : m_job(std::move(job)),
      m_poll(poll),
      m_limit(limit),
      m_tell(std::move(tell)),
      m_log(std::move(log)),
      m_thread([this] { Run(); }) {}

CJobWatch::~CJobWatch() {
    Stop();
    m_thread.join();
}

void CJobWatch::Stop() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.Set();
    }
    m_wake.notify_all();
}

bool CJobWatch::Sleep(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, time, [this] { return m_stop.IsSet(); });
}

void CJobWatch::Run() {
    const Clock::time_point end = Clock::now() + m_limit;
    const std::string printer = QueueName(m_job.queue);
    const std::string number = std::to_string(m_job.id);
    const auto finish = [this](std::string failure, bool waits) {
        if (!failure.empty() && !m_stop.IsSet()) {
            m_tell(SJobTrouble{std::move(failure), waits, m_job});
        }
        m_ended = true;
    };
    const std::string job = "The print job " + number + " on " + printer;
    m_log("following print job " + number + " on " + printer);
    for (;;) {
        if (const std::optional<SJobState> state = AskJob(m_job.queue, m_job.id, m_stop)) {
            const std::string reason = state->reason;
            switch (state->state) {
                case kCompleted:
                    m_log("print job " + number + " on " + printer + " has printed");
                    finish({}, false);
                    return;
                case kCancelled:
                    finish(WithFullStop(job + " was cancelled" + (reason.empty() ? "" : ": " + reason)),
                           false);
                    return;
                case kAborted:
                    finish(WithFullStop(job + " was aborted" + (reason.empty() ? "" : Bracketed(reason))),
                           false);
                    return;
                case kHeld:
                    finish(WithFullStop(job + " is held by the print system" +
                                        (reason.empty() ? "" : ": " + reason)),
                           true);
                    return;
                case kProcessingStopped:
                    finish(WithFullStop(job + " has stopped" + (reason.empty() ? "" : ": " + reason)), true);
                    return;
                case kPending:
                    if (!m_job.waitingAccepted) {
                        if (const std::optional<SQueueState> queue = AskQueue(m_job.queue, &m_stop);
                            queue && queue->exists && queue->stopped) {
                            finish(WithFullStop(job + " waits: the printer has stopped" +
                                                (queue->message.empty() ? "" : ": " + queue->message)),
                                   true);
                            return;
                        }
                    }
                    break;
                case 0: {
                    const std::optional<SQueueState> queue = AskQueue(m_job.queue, &m_stop);
                    finish(queue && !queue->exists
                               ? job + " is lost: the printer has been removed from the print system."
                               : job + " is no longer known to the print system.",
                           false);
                    return;
                }
                default:
                    break;
            }
        }
        if (Clock::now() >= end) {
            m_log("stopped following print job " + number + " on " + printer + ": it has not printed yet");
            finish({}, false);
            return;
        }
        if (!Sleep(m_poll)) {
            finish({}, false);
            return;
        }
    }
}

}  // namespace printengine
