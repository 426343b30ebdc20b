#include "services/http_client_manager.h"

#include <algorithm>

namespace Hv::Http {

bool CHvHttpClientManager::Bind(const std::string&) {
    http::InitializeHttp();
    m_bound = true;
    return true;
}

bool CHvHttpClientManager::Get(const std::string& url, std::string& answer, Clock::time_point deadline,
                               SFailure* failure, const std::atomic<bool>* cancel) {
    const auto fail = [failure](http::EHttpError error, const char* detail, ELimit limit = ELimit::kNone) {
        if (failure != nullptr) {
            *failure = {error, 0, detail, limit, 0};
        }
        return false;
    };
    if (!m_bound) {
        return fail(http::EHttpError::kOther, "the HTTP client is not bound");
    }
    if (m_cancelled || (cancel != nullptr && cancel->load())) {
        return fail(http::EHttpError::kCancelled, "the request was cancelled");
    }
    http::SRequestOptions options = Options();
    options.cancelToo = cancel;
    bool deadlineFirst = false;
    if (deadline != Clock::time_point::max()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return fail(http::EHttpError::kTimeout, "no time was left for the request", ELimit::kDeadline);
        }
        deadlineFirst = left <= options.totalTimeoutMs;
        options.totalTimeoutMs = std::min<long>(options.totalTimeoutMs, static_cast<long>(left));
        options.connectTimeoutMs = options.totalTimeoutMs;
    }
    const http::SHttpResponse response = http::HttpsGet(url, options);
    if (!Finish(response, answer, failure)) {
        if (failure != nullptr && response.error == http::EHttpError::kTimeout) {
            failure->limit = response.connectLimit ? ELimit::kConnect
                             : deadlineFirst       ? ELimit::kDeadline
                                                   : ELimit::kRequest;
            failure->limitMs = response.limitMs;
        }
        return false;
    }
    return true;
}

bool CHvHttpClientManager::PostJson(const std::string& url, const std::string& body, std::string& answer) {
    return m_bound && Post(url, "application/json", body, answer, nullptr);
}

bool CHvHttpClientManager::PostBytes(const std::string& url, const std::string& body, std::string& answer,
                                     const std::atomic<bool>& cancel) {
    return Post(url, "application/octet-stream", body, answer, &cancel);
}

bool CHvHttpClientManager::Post(const std::string& url, const char* contentType, const std::string& body,
                                std::string& answer, const std::atomic<bool>* cancel) {
    if (m_cancelled || (cancel != nullptr && cancel->load())) {
        return false;
    }
    http::SRequestOptions options = Options();
    options.cancelToo = cancel;
    return Finish(http::HttpsPost(url, contentType, body, options), answer);
}

bool CHvHttpClientManager::Finish(const http::SHttpResponse& response, std::string& answer,
                                  SFailure* failure) const {
    if (response.error != http::EHttpError::kNone || response.status != 200) {
        if (failure != nullptr) {
            *failure = {response.error, response.status, response.detail, ELimit::kNone, 0};
        }
        return false;
    }
    answer = response.body;
    return true;
}

http::SRequestOptions CHvHttpClientManager::Options() {
    std::lock_guard lock(m_mutex);
    http::SRequestOptions options = m_options;
    options.cancel = &m_cancelled;
    return options;
}

CHvHttpClientManager& GetHttpClientManager() {
    static CHvHttpClientManager* manager = new CHvHttpClientManager;  // never destroyed
    return *manager;
}

}  // namespace Hv::Http
