#include "platform/printengine/qt/print_service_answer.h"

#include <cups/cups.h>
#include <pwd.h>
#include <unistd.h>

#include <array>

namespace printengine {

namespace {

// Where the print system is looked for: "localhost:631", or its local socket.
std::string ServiceAddress() {
    const std::string server = cupsServer() != nullptr ? cupsServer() : "";
    return !server.empty() && server[0] == '/' ? server : server + ":" + std::to_string(ippPort());
}

// The user this process runs as, by name (its number where the user database has none).
std::string ThisUser() {
    std::array<char, 16384> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return std::to_string(::geteuid());
}

}  // namespace

std::string ServiceFailureText(EPrintService service) {
    switch (service) {
        case EPrintService::kNotRunning:
            return "The print service is not running on this computer: nothing answers at " +
                   ServiceAddress() + ".";
        case EPrintService::kNotAllowed:
            return "The print service at " + ServiceAddress() + " may not be used by this user (\"" +
                   ThisUser() + "\").";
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
