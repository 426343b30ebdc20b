#include "platform/paths/user_variables.h"

#include <cstdlib>
#include <map>

namespace paths {

namespace {

// Filled before any other thread runs and only read afterwards.
std::map<std::string, std::optional<std::string>>& KeptVariables() {
    static auto* kept = new std::map<std::string, std::optional<std::string>>;  // read until the end
    return *kept;
}

std::optional<std::string> CurrentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

std::optional<std::string> UserVariable(const std::string& name) {
    const auto& kept = KeptVariables();
    if (const auto found = kept.find(name); found != kept.end()) {
        return found->second;
    }
    return CurrentValue(name);
}

void KeepUserVariable(const std::string& name) {
    KeptVariables().emplace(name, CurrentValue(name));
}

namespace {

// Set before any other thread runs and only read afterwards.
std::string& NothingSavedReason() {
    static auto* why = new std::string;  // read until the end
    return *why;
}

}  // namespace

void SaveNothingInThisRun(const std::string& why) {
    NothingSavedReason() = why;
}

const std::string& WhyNothingIsSaved() {
    return NothingSavedReason();
}

}  // namespace paths
