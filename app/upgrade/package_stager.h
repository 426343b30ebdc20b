// Extracts a checked package into a new staging folder inside the library folder (same file system,
// so the swap is a rename), after making sure the disk has room for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/zip/zip_archive.h"

struct SStagedPackage {
    std::string stagingName;         // ".upgrade-XXXXXX" inside the library folder
    std::vector<std::string> names;  // the files extracted, in package order
};

// Extracts every entry of the open package (whose entries CheckPackageEntries accepted) into a new
// folder of mode 0700. progress receives 0..100 as bytes are written and answers false to stop. False
// with an error naming the step when the disk lacks room, the folder cannot be made, an entry cannot
// be extracted in full with its declared size and CRC, or progress stopped it; the staging folder is
// then removed again.
bool StagePackage(ziparchive::ZipReader& package, const std::string& libraryFolder,
                  const std::function<bool(int percent)>& progress, SStagedPackage& staged,
                  std::string& error);

// Removes the staging folder and everything in it.
void RemoveStagedPackage(const std::string& libraryFolder, const SStagedPackage& staged);
