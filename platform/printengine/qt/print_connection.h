// One question to the print system (CUPS) over a connection of its own, with bounded waits: the
// connection is refused at once when the print system does not run or its local socket keeps the user
// out (told apart: EPrintService), a wait on it gives up once the
// print system has made no progress for kAnswerWait (seen at the end of a step as long, so within
// twice that), and the question's stop shuts the connection, which ends its wait (CQuestionStop).
// The questions of print_queue.h, printer_offer.h and job_watch.h are made of these; none of them
// runs on the user-interface thread.
#pragma once

#include <cups/cups.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/printengine/qt/print_service_answer.h"
#include "platform/printengine/qt/question_stop.h"

namespace printengine::print_system {

using Clock = std::chrono::steady_clock;

// The print system answers a question at once; a service that takes the connection and says
// nothing is given up on once it has made no progress for this long.
inline constexpr auto kAnswerWait = std::chrono::seconds(5);

struct SIppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppAnswer = std::unique_ptr<ipp_t, SIppDelete>;

// How long a connection waits for its answer, and its stop flag: the print system's client asks the
// callback at every step of a wait.
struct SWaitBound {
    CQuestionStop* stop = nullptr;
    std::atomic<Clock::rep> lastProgress{Clock::now().time_since_epoch().count()};

    bool Stopped() const { return stop != nullptr && stop->IsSet(); }
    bool TimedOut() const {
        return Clock::now() - Clock::time_point(Clock::duration(lastProgress.load())) >= kAnswerWait;
    }
    void Progressed() { lastProgress = Clock::now().time_since_epoch().count(); }
};

// A connection to the print system, closed with the object; its stop shuts it while it is open.
class Connection {
public:
    Connection() = default;
    Connection(http_t* http, CQuestionStop* stop);
    ~Connection();
    Connection(Connection&& other) noexcept
        : m_http(std::exchange(other.m_http, nullptr)), m_stop(other.m_stop) {}
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* get() const { return m_http; }
    bool operator==(std::nullptr_t) const { return m_http == nullptr; }

private:
    http_t* m_http = nullptr;
    CQuestionStop* m_stop = nullptr;
};

// A connection to the print system with the bound's waits; none when the print system refused it
// (not running, or not to this user), did not take it in time, or the bound's stop flag was set
// (`service` says which).
Connection Connect(SWaitBound& bound, EPrintService& service);

// How a file the print system serves came back.
enum class EFetched {
    kGot,       // whole
    kNotFound,  // the print system has no such file
    kFailed,    // another answer, or more than the bound allows; Service() tells a silence or a stop
};

// One question to the print system: its requests go over one connection, made at the first.
class CPrintQuestion {
public:
    explicit CPrintQuestion(CQuestionStop* stop) { m_bound.stop = stop; }
    CPrintQuestion(const CPrintQuestion&) = delete;
    CPrintQuestion& operator=(const CPrintQuestion&) = delete;

    // Sends the request (which it takes) and returns the answer; none when the print system could not
    // be reached or did not answer in time (Service() says which), also after an earlier request of
    // the question failed so. The thread's last answer is the print system's. A question about the
    // user's jobs or the queues offered to the user names the user; one about all queues does not,
    // since the print system then leaves out the queues the user may not print on.
    IppAnswer Ask(ipp_t* request, bool namingTheUser = false);
    // The file at `resource` ("/printers/Plotter.ppd") into `body`, at most `maxBytes` of it.
    EFetched Fetch(const std::string& resource, std::size_t maxBytes, std::string& body);
    EPrintService Service() const { return m_service; }

private:
    // The question's connection; null when there is none to be had.
    http_t* Http();

    SWaitBound m_bound;
    EPrintService m_service = EPrintService::kAnswered;
    std::optional<Connection> m_http;
};

// The queue's name without an instance ("Plotter" of "Plotter/draft"), as the print system takes it
// in a request.
std::string WithoutInstance(const std::string& queue);
// The request's printer; false when the name cannot be put in an address.
bool AddPrinterUri(ipp_t* request, const std::string& queue);
// The path of the printer's PPD on the print system: "/printers/Plotter.ppd".
std::string PpdResource(const std::string& queue);

template <std::size_t N>
void AskFor(ipp_t* request, const std::array<const char*, N>& attributes) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(N),
                  nullptr, attributes.data());
}

// Whether the thread's last answer granted the request.
bool Granted();
std::string TextOf(ipp_t* answer, const char* name);
std::vector<std::string> TextsOf(ipp_t* answer, const char* name);

}  // namespace printengine::print_system
