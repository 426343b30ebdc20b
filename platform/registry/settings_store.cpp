#include "platform/registry/settings_store.h"

#include "platform/registry/settings_paths.h"

namespace settings {

Store Store::OpenFromEnvironment() {
    return Store(Hive::LoadReadOnly(MachineSettingsPath()), Hive::LoadWritable(UserSettingsPath()));
}

}  // namespace settings
