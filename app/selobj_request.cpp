#include "app/selobj_request.h"

std::uint32_t ParseSelobjRequest(std::string_view /*rawCommandLine*/) {
    return 0;
}

std::string JoinCommandLine(int /*argc*/, char** /*argv*/) {
    return {};
}

bool IsAcceptedArgument(std::string_view /*arg*/) {
    return false;
}
