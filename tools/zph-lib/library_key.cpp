#include "tools/zph-lib/library_key.h"

#include <fstream>
#include <iostream>
#include <memory>

#include "platform/registry/settings_hive.h"
#include "platform/registry/settings_paths.h"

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
    // The key is a machine setting: the user's settings file is not read at all.
    const std::unique_ptr<settings::Hive> machine =
        settings::Hive::LoadReadOnly(settings::MachineSettingsPath());
    if (machine->LoadResult() != settings::Result::kOk) {
        error = "the machine settings cannot be loaded: " + machine->LoadError();
        return false;
    }
    return ReadLibraryKey(*machine, key, error);
}

bool ReadLibraryKeyFromStream(std::istream& in, const std::string& source, std::string& key,
                              std::string& error) {
    key.clear();
    std::getline(in, key);
    if (!key.empty() && key.back() == '\r') {
        key.pop_back();
    }
    if (in.bad() || key.empty()) {
        key.clear();
        error = "no library key in " + source + " (the key is its first line)";
        return false;
    }
    return true;
}

bool ReadLibraryKeyFromFile(const std::string& path, std::string& key, std::string& error) {
    if (path == "-") {
        return ReadLibraryKeyFromStream(std::cin, "standard input", key, error);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "the key file " + path + " cannot be opened";
        return false;
    }
    return ReadLibraryKeyFromStream(file, "the key file " + path, key, error);
}
