#include "platform/printengine/qt/print_connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace printengine::print_system {

namespace {

// Connections are tried in short steps, so that a question asked to stop stops at once; a refusal
// comes within a connection step's first half.
constexpr int kConnectStepMilliseconds = 100;
constexpr auto kRefusedWithin = std::chrono::milliseconds(kConnectStepMilliseconds / 2);
// The print system's client waits for an answer in steps of this length, asking KeepWaiting after
// each, but for the body of an answer whose head has come it waits one step only, asking nothing: a
// step shorter than the whole wait would give up on a service that sends the body a moment after the
// head. A stop does not wait for the step: it shuts the connection.
constexpr double kWaitStepSeconds = std::chrono::duration<double>(kAnswerWait).count();

// How a local socket of the print system takes this user, once the print system's client found it
// refusing: kNotAllowed where its permissions keep the user out, else kNotRunning (nothing listens).
// Asked with a connection of its own, which a local socket takes or refuses at once.
EPrintService RefusedLocally() {
    const char* server = cupsServer();
    sockaddr_un address{};
    const std::size_t length = server != nullptr ? std::strlen(server) : 0;
    if (length == 0 || server[0] != '/' || length >= sizeof address.sun_path) {
        return EPrintService::kNotRunning;
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return EPrintService::kNotRunning;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, server, length);
    const bool denied = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                        (errno == EACCES || errno == EPERM);
    ::close(probe);
    return denied ? EPrintService::kNotAllowed : EPrintService::kNotRunning;
}

int KeepWaiting(http_t* /*http*/, void* data) {
    const auto* bound = static_cast<const SWaitBound*>(data);
    return !bound->Stopped() && !bound->TimedOut() ? 1 : 0;
}

}  // namespace

Connection::Connection(http_t* http, CQuestionStop* stop) : m_http(http), m_stop(stop) {
    if (m_stop != nullptr) {
        m_stop->Watch(httpGetFd(m_http));
    }
}

Connection::~Connection() {
    if (m_http == nullptr) {
        return;
    }
    if (m_stop != nullptr) {
        m_stop->Forget(httpGetFd(m_http));
    }
    httpClose(m_http);
}

Connection Connect(SWaitBound& bound, EPrintService& service) {
    // The connection is taken within the wait, however long the requests before it took.
    bound.Progressed();
    for (;;) {
        if (bound.Stopped()) {
            service = EPrintService::kStopped;
            return {};
        }
        const Clock::time_point tried = Clock::now();
        int cancel = 0;
        if (http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                        kConnectStepMilliseconds, &cancel)) {
            httpSetTimeout(http, kWaitStepSeconds, KeepWaiting, &bound);
            service = EPrintService::kAnswered;
            return Connection(http, bound.stop);
        }
        // A connection that is neither taken nor refused uses up its whole step.
        if (Clock::now() - tried < kRefusedWithin) {
            service = RefusedLocally();
            return {};
        }
        if (bound.TimedOut()) {
            service = EPrintService::kSilent;
            return {};
        }
    }
}

http_t* CPrintQuestion::Http() {
    // A stopped question sends nothing more: the print system's client would take the shut connection
    // for a broken one and make another, which the stop does not shut.
    if (m_service == EPrintService::kAnswered && m_bound.Stopped()) {
        m_service = EPrintService::kStopped;
    }
    if (m_service != EPrintService::kAnswered) {
        return nullptr;
    }
    if (!m_http) {
        m_http.emplace(Connect(m_bound, m_service));
    }
    return m_http->get();
}

IppAnswer CPrintQuestion::Ask(ipp_t* request, bool namingTheUser) {
    http_t* http = Http();
    if (http == nullptr) {
        ippDelete(request);
        return nullptr;
    }
    if (namingTheUser) {
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    }
    // Each request is answered within the wait from when it is sent: the answers before it were
    // progress. cupsDoRequest takes the request and frees it.
    m_bound.Progressed();
    IppAnswer answer(cupsDoRequest(http, request, "/"));
    if (answer == nullptr) {
        m_service = m_bound.Stopped() ? EPrintService::kStopped : EPrintService::kSilent;
    }
    return answer;
}

EFetched CPrintQuestion::Fetch(const std::string& resource, std::size_t maxBytes, std::string& body) {
    body.clear();
    http_t* http = Http();
    if (http == nullptr) {
        return EFetched::kFailed;
    }
    const auto failed = [this] {
        if (m_bound.Stopped() || m_bound.TimedOut()) {
            m_service = m_bound.Stopped() ? EPrintService::kStopped : EPrintService::kSilent;
        }
        // What is left of the answer is not read: the connection goes (a later request makes another).
        m_http.reset();
        return EFetched::kFailed;
    };
    httpClearFields(http);
    m_bound.Progressed();
    if (httpGet(http, resource.c_str()) != 0) {
        return failed();
    }
    http_status_t status = HTTP_STATUS_CONTINUE;
    while (status == HTTP_STATUS_CONTINUE) {
        status = httpUpdate(http);
    }
    if (status == HTTP_STATUS_NOT_FOUND) {
        httpFlush(http);
        return EFetched::kNotFound;
    }
    if (status != HTTP_STATUS_OK) {
        return failed();
    }
    std::array<char, 16 * 1024> piece{};
    for (;;) {
        const ssize_t got = httpRead2(http, piece.data(), piece.size());
        if (got == 0) {
            break;
        }
        if (got < 0 || body.size() + static_cast<std::size_t>(got) > maxBytes) {
            return failed();
        }
        body.append(piece.data(), static_cast<std::size_t>(got));
        m_bound.Progressed();
    }
    if (m_bound.Stopped() || m_bound.TimedOut()) {
        return failed();
    }
    return EFetched::kGot;
}

std::string WithoutInstance(const std::string& queue) {
    return queue.substr(0, queue.find('/'));
}

bool AddPrinterUri(ipp_t* request, const std::string& queue) {
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         WithoutInstance(queue).c_str()) != HTTP_URI_STATUS_OK) {
        return false;
    }
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    return true;
}

std::string PpdResource(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    char scheme[32];
    char user[256];
    char host[256];
    char resource[HTTP_MAX_URI];
    int port = 0;
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s.ppd", WithoutInstance(queue).c_str()) != HTTP_URI_STATUS_OK ||
        httpSeparateURI(HTTP_URI_CODING_NONE, uri, scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
        return {};
    }
    return resource;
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

}  // namespace printengine::print_system
