#include "services/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : std::string();
}

// The platform names Qt tries in order, without their options ("xcb:option" is "xcb").
std::vector<std::string> PlatformNames(const std::string& spec) {
    std::vector<std::string> names;
    std::string_view rest = spec;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (!name.empty()) {
            names.emplace_back(name);
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return names;
}

// Whether an X client can connect to the display: the server answers and lets this user in.
bool DisplayAnswers(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

}  // namespace

std::string DescribeMissingDisplay(const std::string& whyDisplayDropped) {
    std::vector<std::string> names = PlatformNames(Variable("QT_QPA_PLATFORM"));
    if (names.empty()) {
        names.emplace_back("xcb");  // Qt's platform on Linux, the one the program is installed with
    }
    const std::string display = Variable("DISPLAY");
    for (const std::string& name : names) {
        if (name != "xcb" || (!display.empty() && DisplayAnswers(display))) {
            return std::string();
        }
    }
    if (display.empty()) {
        return whyDisplayDropped.empty() ? "DISPLAY is not set" : whyDisplayDropped;
    }
    return "the display \"" + display + "\" does not answer";
}
