#include "tools/zph-lib/library_key.h"

#include "platform/registry/settings_paths.h"
#include "platform/registry/settings_store.h"

bool ReadLibraryKey(settings::Hive& machine, std::string& key, std::string& error) {
    settings::Key cad;
    settings::Result result = machine.OpenKey(kApplicationKeyPath, cad);
    if (result == settings::Result::kOk) {
        result = cad.ReadString(kLibraryKeyValue, key);
    }
    if (result != settings::Result::kOk) {
        error = std::string("the machine setting ") + kApplicationKeyPath + "\\" + kLibraryKeyValue +
                " cannot be read: " + settings::ResultText(result);
        return false;
    }
    if (key.empty()) {
        error =
            std::string("the machine setting ") + kApplicationKeyPath + "\\" + kLibraryKeyValue + " is empty";
        return false;
    }
    return true;
}

bool ReadLibraryKeyFromSettings(std::string& key, std::string& error) {
    settings::Store store = settings::Store::OpenFromEnvironment();
    settings::Hive& machine = store.Machine();
    if (machine.LoadResult() != settings::Result::kOk) {
        error = "the machine settings cannot be loaded: " + machine.LoadError();
        return false;
    }
    return ReadLibraryKey(machine, key, error);
}
