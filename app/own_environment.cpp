#include "app/own_environment.h"

#include "platform/paths/own_folder.h"

extern char** environ;

namespace own_environment {

namespace {

constexpr std::string_view kSeparators = ":;,=| \t\n";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// True when a relative path has a ".." part: it leads out of whatever folder it is looked up in.
bool Climbs(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        if (path.substr(start, slash - start) == "..") {
            return true;
        }
        start = slash + 1;
    }
    return false;
}

// A time zone named by a file's path rather than by its name: the C library reads that file wherever
// it is.
bool NamesATimeZoneFile(std::string_view zone) {
    if (StartsWith(zone, ":")) {
        zone.remove_prefix(1);
    }
    return StartsWith(zone, "/") || Climbs(zone);
}

}  // namespace

std::string WhyNotOwn(std::string_view name, std::string_view value) {
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find_first_of(kSeparators, start);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        const std::string_view part = value.substr(start, end - start);
        start = end + 1;
        if (part.empty()) {
            continue;
        }
        if (part[0] == '/') {
            if (const std::string why = paths::WhyNotOwnPath(std::string(part)); !why.empty()) {
                return std::string(name) + " names " + std::string(part) + ": " + why;
            }
        } else if (Climbs(part)) {
            return std::string(name) + " names " + std::string(part) +
                   ", which leads out of the folders it is looked up in";
        }
    }
    return {};
}

std::string WhyNotOwnEnvironment(const std::vector<std::string>& variables) {
    for (const std::string& variable : variables) {
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string_view text = variable;
        if (std::string why = WhyNotOwn(text.substr(0, equals), text.substr(equals + 1)); !why.empty()) {
            return why;
        }
    }
    return {};
}

bool IsKeptAsGiven(std::string_view name, std::string_view value) {
    const bool noPath = value.find('/') == std::string_view::npos;
    bool kept = false;
    if (name == "DISPLAY" || name == "TMPDIR" || StartsWith(name, "ZEPHRA_")) {
        kept = true;
    } else if (name == "LANG" || name == "LANGUAGE" || StartsWith(name, "LC_") || name == "TERM" ||
               name == "COLORTERM") {
        kept = noPath;
    } else if (name == "TZ") {
        kept = !NamesATimeZoneFile(value);
    } else if (name == "QT_QPA_PLATFORM") {
        kept = value == "xcb" || value == "wayland" || value == "offscreen";
    }
    return kept && WhyNotOwn(name, value).empty();
}

std::vector<std::string> CurrentVariables() {
    std::vector<std::string> variables;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    return variables;
}

}  // namespace own_environment
