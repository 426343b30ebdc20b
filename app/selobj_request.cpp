#include "app/selobj_request.h"

#include <cctype>
#include <climits>

#include "platform/paths/ascii_text.h"

namespace {

constexpr std::string_view kOption = "selobj=";

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::uint32_t ParseSelobjRequest(std::string_view rawCommandLine) {
    const std::string line = paths::AsciiLowered(rawCommandLine);
    const size_t at = line.find(kOption);
    if (at == std::string::npos) {
        return 0;
    }
    std::string_view rest(line);
    rest.remove_prefix(at + kOption.size());
    while (!rest.empty() && IsBlank(rest.front())) {
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // Digits are read with a bound, so that a long number cannot wrap round to a valid id.
    long long value = 0;
    bool digits = false;
    for (char c : rest) {
        if (c < '0' || c > '9') {
            break;
        }
        digits = true;
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            return 0;
        }
    }
    if (!digits || negative) {
        return 0;
    }
    return static_cast<std::uint32_t>(value);
}

std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

bool IsAcceptedArgument(std::string_view arg) {
    const std::string lower = paths::AsciiLowered(arg);
    std::string_view form(lower);
    if (form.substr(0, 2) == "--") {
        form.remove_prefix(2);
    } else if (!form.empty() && (form.front() == '/' || form.front() == '-')) {
        form.remove_prefix(1);
    }
    return form.substr(0, kOption.size()) == kOption;
}

std::optional<std::string> FindRefusedArgument(int argc, char** argv) {
    // Whatever follows the request's "=" is its value: only the first argument is checked.
    if (argc > 1 && !IsAcceptedArgument(argv[1])) {
        return std::string(argv[1]);
    }
    return std::nullopt;
}
