#include "platform/printengine/qt/print_queue.h"

#include <cups/cups.h>

namespace printengine {

namespace {

// The print system answers a question about a queue at once; a service that takes the connection
// and says nothing is given up on after this long.
constexpr int kConnectMilliseconds = 5000;
constexpr double kAnswerSeconds = 5.0;

}  // namespace

std::optional<SQueueState> AskQueue(const std::string& queue) {
    const std::string name = queue.substr(0, queue.find('/'));
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         name.c_str()) != HTTP_URI_STATUS_OK) {
        return std::nullopt;
    }
    // A connection of its own, so that the wait for the answer is bounded.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectMilliseconds, nullptr);
    if (http == nullptr) {
        return std::nullopt;
    }
    httpSetTimeout(http, kAnswerSeconds, nullptr, nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kAsked[] = {"printer-is-accepting-jobs", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kAsked);
    // cupsDoRequest takes the request and frees it.
    ipp_t* response = cupsDoRequest(http, request, "/");
    httpClose(http);
    if (response == nullptr || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        return std::nullopt;
    }
    SQueueState state;
    if (ipp_attribute_t* accepting =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        state.takesJobs = ippGetBoolean(accepting, 0) != 0;
    }
    if (ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_ZERO)) {
        const char* text = ippGetString(message, 0, nullptr);
        state.message = text != nullptr ? text : "";
    }
    ippDelete(response);
    return state;
}

std::optional<std::string> LastRefusal() {
    if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        return std::nullopt;
    }
    const char* text = cupsLastErrorString();
    return std::string(text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError()));
}

}  // namespace printengine
