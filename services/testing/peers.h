// The tests' view of what the services keep for themselves: the usage report manager's state and
// its sending task, whether a signal-safe text ran out of room, and the HTTP client's request
// limits and trusted certificates, which a test replaces to trust its own server.
#pragma once

#include <mutex>

#include "platform/http/https_client.h"
#include "services/http_client_manager.h"
#include "services/signal_safe_text.h"
#include "services/usage_report_manager.h"

struct SUsageManagerPeer {
    static bool IsCollecting(const CHvsUsageReportManagerBase& o) { return o.m_collecting; }
    static bool IsAsking(const CHvsUsageReportManagerBase& o) { return o.m_ask; }
    // True while a sending task runs.
    static bool IsSending(const CHvsUsageReportManagerBase& o) { return o.m_sending; }
    // Waits for the sending task to end on its own (the program cancels it instead).
    static void WaitForSending(CHvsUsageReportManagerBase& o) {
        if (o.m_sendingTask.joinable()) {
            o.m_sendingTask.join();
        }
    }
};

struct SSignalSafeTextPeer {
    static bool Overflowed(const CSignalSafeText& o) { return o.m_overflow; }
};

struct SHttpClientPeer {
    // Replaces the request limits and trusted certificates of the client's requests.
    static void SetRequestOptions(Hv::Http::CHvHttpClientManager& o, const http::SRequestOptions& options) {
        std::lock_guard lock(o.m_mutex);
        o.m_options = options;
    }
};
