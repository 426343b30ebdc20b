#include "platform/printengine/qt/print_service_answer.h"

#include <cups/cups.h>

namespace printengine {

namespace {

// Where the print system is looked for: "localhost:631", or its local socket.
std::string ServiceAddress() {
    const std::string server = cupsServer() != nullptr ? cupsServer() : "";
    return !server.empty() && server[0] == '/' ? server : server + ":" + std::to_string(ippPort());
}

}  // namespace

std::string ServiceFailureText(EPrintService service) {
    switch (service) {
        case EPrintService::kNotRunning:
            return "The print service is not running on this computer: nothing answers at " +
                   ServiceAddress() + ".";
        case EPrintService::kSilent:
            return "The print service at " + ServiceAddress() + " does not answer.";
        case EPrintService::kAnswered:
        case EPrintService::kStopped:
            break;
    }
    return {};
}

std::string WithFullStop(const std::string& text) {
    return text.empty() || text.back() == '.' ? text : text + ".";
}

}  // namespace printengine
