// `zph-lib tree`: the object tree of a library as the program files it (BuildObjectTree over the
// program's reader), printed as an indented listing. Under each entry, folders come first in the
// order the tree was built, then objects in the order of their ranking keys, as the tree control
// sorts them; ranked objects show their ranking value formatted by the unit server in the chosen
// length unit, plain objects their library id.
#pragma once

#include <filesystem>
#include <string>

struct STreeOptions {
    std::filesystem::path library;  // the library folder (or its file)
    std::string key;                // empty: an unencrypted library
    int regulation = 0;             // class labels: 0 ICAO, 1 FAA, 4 EASA
    int lengthUnit = 1;             // unit server code: 1 metres, 2 feet
};

bool ListObjectTree(const STreeOptions& options, std::string& listing, std::string& error);
