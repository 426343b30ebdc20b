#include "platform/http/https_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/paths/ascii_text.h"

namespace http {

namespace {

// State of one transfer, seen by the callbacks.
struct STransfer {
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
    const std::atomic<bool>* cancelToo = nullptr;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<STransfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->cap) {
        transfer->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A cancel flag of the transfer is raised.
bool Raised(const STransfer& transfer) {
    const auto raised = [](const std::atomic<bool>* flag) { return flag != nullptr && flag->load(); };
    return raised(transfer.cancel) || raised(transfer.cancelToo);
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return Raised(*static_cast<const STransfer*>(user)) ? 1 : 0;
}

// curl_easy_perform, but a raised cancel flag ends the transfer within kCancelPollMs: the progress
// callback alone is called only about once a second while nothing arrives.
CURLcode PerformCancellable(CURL* handle, const STransfer& transfer) {
    constexpr int kCancelPollMs = 50;
    using MultiHandle = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;
    MultiHandle multi(curl_multi_init(), &curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode code = CURLE_OK;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
        if (running > 0 && Raised(transfer)) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (running > 0 && curl_multi_poll(multi.get(), nullptr, 0, kCancelPollMs, nullptr) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
    }
    if (running == 0) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
                code = message->data.result;
            }
        }
    }
    curl_multi_remove_handle(multi.get(), handle);
    return code;
}

bool IsHttpsUrl(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    return url.size() > kScheme.size() && paths::StartsWithIgnoringAsciiCase(url, kScheme);
}

EHttpError MapCurlError(CURLcode code, const STransfer& transfer) {
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return EHttpError::kTooLarge;
    }
    switch (code) {
        case CURLE_OK:
            return EHttpError::kNone;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return EHttpError::kConnect;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            return EHttpError::kTls;
        case CURLE_OPERATION_TIMEDOUT:
            return EHttpError::kTimeout;
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return EHttpError::kRedirect;
        case CURLE_ABORTED_BY_CALLBACK:
            return EHttpError::kCancelled;
        default:
            return EHttpError::kOther;
    }
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

SHttpResponse Perform(const std::string& url, const std::string* contentType, const std::string* body,
                      const SRequestOptions& options) {
    SHttpResponse response;
    if (!IsHttpsUrl(url)) {
        response.error = EHttpError::kBadUrl;
        response.detail = "only https addresses are requested";
        return response;
    }
    InitializeHttp();
    CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        response.detail = "curl_easy_init failed";
        return response;
    }
    STransfer transfer;
    transfer.cap = options.maxAnswerBytes;
    transfer.cancel = options.cancel;
    transfer.cancelToo = options.cancelToo;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    HeaderList headers(nullptr, &curl_slist_free_all);

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxAnswerBytes));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // timeouts must not raise SIGALRM in a threaded program
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    if (body != nullptr) {
        headers.reset(curl_slist_append(nullptr, ("Content-Type: " + *contentType).c_str()));
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }

    const CURLcode code = PerformCancellable(handle, transfer);
    response.error = MapCurlError(code, transfer);
    if (response.error == EHttpError::kTimeout) {
        // Until the TLS connection stands, the shorter of the two limits applies.
        curl_off_t connected = 0;
        curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &connected);
        response.connectLimit = connected == 0 && options.connectTimeoutMs < options.totalTimeoutMs;
        response.limitMs = response.connectLimit ? options.connectTimeoutMs : options.totalTimeoutMs;
    }
    if (response.error != EHttpError::kNone) {
        response.detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
        return response;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
    return response;
}

}  // namespace

void InitializeHttp() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

SHttpResponse HttpsGet(const std::string& url, const SRequestOptions& options) {
    return Perform(url, nullptr, nullptr, options);
}

SHttpResponse HttpsPost(const std::string& url, const std::string& contentType, const std::string& body,
                        const SRequestOptions& options) {
    return Perform(url, &contentType, &body, options);
}

}  // namespace http
