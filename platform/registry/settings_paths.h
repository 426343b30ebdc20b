// Where the two settings files live, from the environment of the process.
//
// Machine settings: $ZEPHRA_MACHINE_CONFIG when it is set and not empty, else /etc/zephra/machine.json.
// User settings: $XDG_CONFIG_HOME/zephra/user.json when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/zephra/user.json; "" when HOME is not an absolute path either.
#pragma once

#include <string>

namespace settings {

std::string MachineSettingsPath();
std::string UserSettingsPath();

}  // namespace settings
