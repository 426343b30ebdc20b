#include "platform/registry/settings_paths.h"

#include <cstdlib>

namespace settings {

namespace {

// The variable's text when it is set and starts with "/", else "".
std::string AbsolutePathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string MachineSettingsPath() {
    const char* configured = std::getenv("ZEPHRA_MACHINE_CONFIG");
    if (configured != nullptr && configured[0] != '\0') {
        return configured;
    }
    return "/etc/zephra/machine.json";
}

std::string UserSettingsPath() {
    std::string base = AbsolutePathFromEnvironment("XDG_CONFIG_HOME");
    if (base.empty()) {
        base = AbsolutePathFromEnvironment("HOME");
        if (base.empty()) {
            return {};
        }
        base += "/.config";
    }
    return base + "/zephra/user.json";
}

}  // namespace settings
