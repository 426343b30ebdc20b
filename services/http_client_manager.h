// The program's HTTP client: one process-wide object that the update check uses to send an HTTPS
// GET or a JSON POST and receive the answer text. It speaks through platform/http (libcurl): HTTPS
// only, certificates verified, at most 3 https redirects, 5 s to connect, 15 s per request, answers
// up to 1 MiB, no cookies. A request with a deadline has until then, connection included, when that
// comes first: a service that accepts the connection and says nothing ends it at the deadline.
//
// Nothing is sent until the program has bound the client at start-up, and there is no default host:
// every address comes from the installation's settings.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/http/https_client.h"

struct SHttpClientPeer;

namespace Hv::Http {

class CHvHttpClientManager {
public:
    CHvHttpClientManager() = default;
    virtual ~CHvHttpClientManager() = default;
    CHvHttpClientManager(const CHvHttpClientManager&) = delete;
    CHvHttpClientManager& operator=(const CHvHttpClientManager&) = delete;

    // Makes the client usable: initialises libcurl and marks the client bound; nothing is loaded, so
    // the folder is not used. Always true. Call before other threads start.
    bool Bind(const std::string& folder);
    bool IsBound() const { return m_bound; }
    // "": no host is built in.
    std::string GetDefaultHost() const { return {}; }

    using Clock = std::chrono::steady_clock;

    // The time limit that ended a request.
    enum class ELimit {
        kNone,      // no limit passed
        kConnect,   // the limit for the connection
        kRequest,   // the request's own limit
        kDeadline,  // the caller's deadline
    };

    // Why a request gave no answer to use.
    struct SFailure {
        http::EHttpError error = http::EHttpError::kNone;  // kNone: an answer came, with `status`
        long status = 0;                                   // the answer's HTTP status, not 200
        std::string detail;                                // the transfer's own words, if any
        ELimit limit = ELimit::kNone;                      // kTimeout: which limit passed
        long limitMs = 0;                                  // kTimeout: that limit's length
    };

    // True only when the client is bound and the answer's status is 200; the answer text is then
    // copied into `answer` (left unchanged otherwise). The request ends at `deadline` at the latest;
    // one that is past already is not sent. Raising `cancel` (any thread) ends it as the program's
    // Cancel does. On false, `failure` (when given) says why. Any thread, once bound.
    bool Get(const std::string& url, std::string& answer,
             Clock::time_point deadline = Clock::time_point::max(), SFailure* failure = nullptr,
             const std::atomic<bool>* cancel = nullptr);
    // As Get, sending `body` with the content type "application/json".
    bool PostJson(const std::string& url, const std::string& body, std::string& answer);

    // POST of `body` as "application/octet-stream" from any thread, ended early when `cancel` is
    // raised or the program cancels. Needs libcurl initialised (http::InitializeHttp) before the
    // calling thread started, not Bind: the usage delivery runs before the program binds the client.
    // True only on status 200.
    bool PostBytes(const std::string& url, const std::string& body, std::string& answer,
                   const std::atomic<bool>& cancel);

    // Ends the running request and refuses every later one (the program is closing). Any thread,
    // and safe inside a signal handler (one lock-free store), so that a quit signal ends at once the
    // request an update check waits for.
    void Cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }
    // Takes requests again: a run of the program that starts after an earlier one ended in this
    // process (tests) may ask the update service. Call before the run's quit signals can cancel.
    void Resume() noexcept { m_cancelled.store(false, std::memory_order_relaxed); }

private:
    friend struct ::SHttpClientPeer;  // the tests' options (services/testing/peers.h)
    static_assert(std::atomic<bool>::is_always_lock_free, "Cancel() must be safe in a signal handler");

    // The one POST of both kinds: refused once cancelled; ended by Cancel or by `cancel` (when given).
    bool Post(const std::string& url, const char* contentType, const std::string& body, std::string& answer,
              const std::atomic<bool>* cancel);
    bool Finish(const http::SHttpResponse& response, std::string& answer, SFailure* failure = nullptr) const;
    http::SRequestOptions Options();

    bool m_bound = false;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;               // guards m_options
    http::SRequestOptions m_options;  // its cancel pointer is set per request
};

// The process's client, created on first use and never destroyed.
CHvHttpClientManager& GetHttpClientManager();

}  // namespace Hv::Http
