// Extracts a checked package into the staging folder of an install inside the library folder (same
// file system, so the swap is a rename); the installer has made sure the disk has room for it
// (CheckRoomForPackage).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/zip/zip_archive.h"

// Extracts every entry of the open package (whose entries CheckPackageEntries accepted) into the
// existing staging folder, each file created anew, never through a link. progress receives 0..100 as
// bytes are written and answers false to stop. `names` receives the files extracted, in package order.
// False with an error naming the step when an entry cannot be extracted in full with its declared size
// and CRC (a write that failed names the staged file), or progress stopped it; what was extracted stays for
// the caller to remove with the folder.
bool ExtractPackage(ziparchive::ZipReader& package, const std::string& stagingFolder,
                    const std::function<bool(int percent)>& progress, std::vector<std::string>& names,
                    std::string& error);
