// The settings store: the program's two hives, in place of the machine and user roots of a
// registry. Include this header to use the store; the parts are described in settings_hive.h (keys
// and values), settings_json.h (the file format) and settings_paths.h (where the files live).
//
// The machine hive is read-only and holds what the installation sets, among it the library
// password `LibraryKey` (a text); the store never writes a value into a message or a log.
// The user hive is created on the first change, with mode 0600 in a folder of mode 0700.
#pragma once

#include <memory>
#include <utility>

#include "platform/registry/settings_hive.h"

namespace settings {

class Store {
public:
    // Loads the machine hive (read-only) and the user hive (writable) from the paths of
    // settings_paths.h. Loading never fails: a hive whose file is missing or bad reads as empty and
    // says why in its LoadError().
    static Store OpenFromEnvironment();

    Store(std::unique_ptr<Hive> machine, std::unique_ptr<Hive> user)
        : machine_(std::move(machine)), user_(std::move(user)) {}

    Hive& Machine() { return *machine_; }
    Hive& User() { return *user_; }

private:
    std::unique_ptr<Hive> machine_;  // never null
    std::unique_ptr<Hive> user_;     // never null
};

}  // namespace settings
